/*
 * Holds the fixed catalogue of control classes: for each one its class name, its own published
 * properties with their default texts, whether it is windowed and visual, and a bit mask of the
 * events it fires. Classes() lists the entries in enumerator order, so Info can index it directly
 * by a ControlClass value. Tables() builds each class's full property list once, from the common
 * groups followed by the class's own. ClassNamed, ClassName, IsA, PublishedProperties and Fires
 * answer their lookups from these two statics.
 */
#include "ui/model/control_class.h"

#include <array>
#include <vector>

#include "platform/text_case.h"

namespace quillset::ui::model {
namespace {

using enum PropertyKind;
using P = PublishedProperty;

// One row of the catalogue. `own` comes after the common groups, so a class's published list reads
// Name and Tag, then the control group if visual, then TabOrder and TabStop if windowed, then
// these.
struct ClassInfo {
  ControlClass control_class;
  std::string_view name;
  std::vector<P> own;  // besides the common ones
  bool windowed;       // takes the focus: has TabOrder and TabStop
  bool visual;         // a control on the form (a non-visual component has no position or state)
  uint8_t events;      // bit per Event
};

// The mask bit of an event, taken from its enumerator value: kClick is bit 0 (1) and kMetaRefresh
// is bit 6 (64). All seven events fit the uint8_t mask in ClassInfo::events, so kClick | kChange |
// kKeyUp is 1 | 2 | 16 = 19.
constexpr uint8_t Bit(Event e) { return static_cast<uint8_t>(1u << static_cast<unsigned>(e)); }
// Short names for each event's bit, used by the masks in the class table; a mask of 0 means the
// class fires no event, as for TForm and TBevel.
constexpr uint8_t kClick = Bit(Event::kClick), kChange = Bit(Event::kChange), kClickCheck = Bit(Event::kClickCheck),
                  kMouseUp = Bit(Event::kMouseUp), kKeyUp = Bit(Event::kKeyUp), kHotSpot = Bit(Event::kHotSpotClick),
                  kMeta = Bit(Event::kMetaRefresh);

// Every class publishes these, visual or not, and they always open its list.
const std::vector<P> kComponent = {{"Name", kString, ""}, {"Tag", kInteger, "0"}};
// The 21 properties of every visual class, placed after Name and Tag. Defaults are texts in their
// kind's form, so Font.Height starts as the string "-11" and Anchors as the set text
// "[akLeft,akTop]".
const std::vector<P> kControl = {
    {"Left", kInteger, "0"},          {"Top", kInteger, "0"},         {"Width", kInteger, "0"},
    {"Height", kInteger, "0"},        {"Visible", kBoolean, "True"},  {"Enabled", kBoolean, "True"},
    {"Hint", kString, ""},            {"ShowHint", kBoolean, "False"}, {"ParentShowHint", kBoolean, "True"},
    {"Cursor", kIdentifier, "crDefault"}, {"HelpContext", kInteger, "0"}, {"Align", kIdentifier, "alNone"},
    {"Anchors", kSet, "[akLeft,akTop]"}, {"Color", kIdentifier, "clBtnFace"}, {"ParentColor", kBoolean, "True"},
    {"Font.Charset", kIdentifier, "DEFAULT_CHARSET"}, {"Font.Color", kIdentifier, "clWindowText"},
    {"Font.Height", kInteger, "-11"}, {"Font.Name", kString, "MS Sans Serif"}, {"Font.Style", kSet, "[]"},
    {"ParentFont", kBoolean, "True"}};
// Only classes marked windowed get these. The default TabOrder of -1 is negative, and the form
// loader treats a negative TabOrder as not yet placed and gives it the next free position.
const std::vector<P> kWindowed = {{"TabOrder", kInteger, "-1"}, {"TabStop", kBoolean, "True"}};

// Own properties shared by TEdit and TMaskEdit; TMaskEdit appends EditMask after them.
const std::vector<P> kEditOwn = {{"Text", kString, ""},           {"MaxLength", kInteger, "0"},
                                 {"ReadOnly", kBoolean, "False"}, {"PasswordChar", kIdentifier, "#0"},
                                 {"CharCase", kIdentifier, "ecNormal"}, {"AutoSelect", kBoolean, "True"},
                                 {"AutoSize", kBoolean, "True"},  {"BorderStyle", kIdentifier, "bsSingle"}};
// Shared by TButton and TBitBtn; TBitBtn appends kGlyph and Kind after these.
const std::vector<P> kButtonOwn = {{"Caption", kString, ""},  {"Default", kBoolean, "False"},
                                   {"Cancel", kBoolean, "False"}, {"ModalResult", kInteger, "0"}};
// Glyph settings shared by TBitBtn and TSpeedButton; Glyph.Data is binary, so its default holds no
// bytes.
const std::vector<P> kGlyph = {{"Glyph.Data", kBinary, ""}, {"Layout", kIdentifier, "blGlyphLeft"},
                               {"NumGlyphs", kInteger, "1"}, {"Margin", kInteger, "-1"}, {"Spacing", kInteger, "4"}};
// Shared by TMemo and TRichEdit; a memo's list is Lines rather than Items.
const std::vector<P> kMemoOwn = {{"Lines", kStrings, ""},        {"MaxLength", kInteger, "0"},
                                 {"ReadOnly", kBoolean, "False"}, {"ScrollBars", kIdentifier, "ssNone"},
                                 {"WordWrap", kBoolean, "True"},  {"WantReturns", kBoolean, "True"},
                                 {"WantTabs", kBoolean, "False"}, {"Alignment", kIdentifier, "taLeftJustify"}};
// Shared by TListBox and TCheckListBox, each of which appends two properties of its own. ItemIndex
// starts at -1, meaning no item is selected.
const std::vector<P> kListOwn = {{"Items", kStrings, ""},       {"ItemIndex", kInteger, "-1"},
                                 {"Sorted", kBoolean, "False"},  {"Columns", kInteger, "0"},
                                 {"ItemHeight", kInteger, "13"}, {"Style", kIdentifier, "lbStandard"}};
// Min, Max and Position for TProgressBar and TUpDown. TTrackBar lists its own set instead, with a
// Max of 10 rather than 100.
const std::vector<P> kRangeOwn = {{"Min", kInteger, "0"}, {"Max", kInteger, "100"}, {"Position", kInteger, "0"}};

// Concatenates the groups in the order given and does not check for duplicate names. The entries
// are copied, and their names and defaults are views of string literals, so they stay valid.
std::vector<P> Join(std::initializer_list<std::vector<P>> parts) {
  std::vector<P> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

using enum ControlClass;

// The catalogue, built on the first call. Its entries must stay in ControlClass enumerator order,
// because Info reads entry N for enumerator N; the 40 entries run from kForm to kVistaGlass. The
// kForm row names TForm, but ClassNamed never returns it by that name.
const std::vector<ClassInfo>& Classes() {
  static const std::vector<ClassInfo> classes = {
      {kForm, "TForm",
       {{"Caption", kString, ""}, {"ClientWidth", kInteger, "0"}, {"ClientHeight", kInteger, "0"},
        {"BorderStyle", kIdentifier, "bsSizeable"}, {"BorderIcons", kSet, "[biSystemMenu,biMinimize,biMaximize]"},
        {"Position", kIdentifier, "poDesigned"}, {"FormStyle", kIdentifier, "fsNormal"},
        {"WindowState", kIdentifier, "wsNormal"}, {"KeyPreview", kBoolean, "False"}, {"AutoScroll", kBoolean, "True"},
        {"Scaled", kBoolean, "True"}, {"PixelsPerInch", kInteger, "96"}, {"TextHeight", kInteger, "13"},
        {"OldCreateOrder", kBoolean, "False"}, {"Icon.Data", kBinary, ""}},
       false, true, 0},
      {kLabel, "TLabel",
       {{"Caption", kString, ""}, {"AutoSize", kBoolean, "True"}, {"Alignment", kIdentifier, "taLeftJustify"},
        {"Layout", kIdentifier, "tlTop"}, {"WordWrap", kBoolean, "False"}, {"Transparent", kBoolean, "False"},
        {"FocusControl", kIdentifier, ""}, {"ShowAccelChar", kBoolean, "True"}},
       false, true, kClick | kMouseUp},
      {kEdit, "TEdit", kEditOwn, true, true, kClick | kChange | kMouseUp | kKeyUp},
      {kMemo, "TMemo", kMemoOwn, true, true, kClick | kChange | kMouseUp | kKeyUp},
      {kButton, "TButton", kButtonOwn, true, true, kClick | kMouseUp | kKeyUp},
      {kRzCheckBox, "TRzCheckBox",
       {{"Caption", kString, ""}, {"Checked", kBoolean, "False"}, {"State", kIdentifier, "cbUnchecked"},
        {"AllowGrayed", kBoolean, "False"}, {"Alignment", kIdentifier, "taRightJustify"}},
       true, true, kClick | kMouseUp | kKeyUp},
      {kRzRadioButton, "TRzRadioButton",
       {{"Caption", kString, ""}, {"Checked", kBoolean, "False"}, {"Alignment", kIdentifier, "taRightJustify"}},
       true, true, kClick | kMouseUp | kKeyUp},
      {kListBox, "TListBox",
       Join({kListOwn, {{"MultiSelect", kBoolean, "False"}, {"ExtendedSelect", kBoolean, "True"}}}), true, true,
       kClick | kMouseUp | kKeyUp},
      {kComboBox, "TComboBox",
       {{"Text", kString, ""}, {"Items", kStrings, ""}, {"ItemIndex", kInteger, "-1"},
        {"Style", kIdentifier, "csDropDown"}, {"Sorted", kBoolean, "False"}, {"MaxLength", kInteger, "0"},
        {"DropDownCount", kInteger, "8"}},
       true, true, kClick | kChange | kKeyUp},
      {kGroupBox, "TGroupBox", {{"Caption", kString, ""}}, true, true, kClick | kMouseUp},
      {kPanel, "TPanel",
       {{"Caption", kString, ""}, {"BevelInner", kIdentifier, "bvNone"}, {"BevelOuter", kIdentifier, "bvRaised"},
        {"BevelWidth", kInteger, "1"}, {"BorderStyle", kIdentifier, "bsNone"}, {"Alignment", kIdentifier, "taCenter"}},
       true, true, kClick | kMouseUp},
      {kBitBtn, "TBitBtn", Join({kButtonOwn, kGlyph, {{"Kind", kIdentifier, "bkCustom"}}}), true, true,
       kClick | kMouseUp | kKeyUp},
      {kSpeedButton, "TSpeedButton",
       Join({{{"Caption", kString, ""}, {"Down", kBoolean, "False"}, {"Flat", kBoolean, "False"},
              {"GroupIndex", kInteger, "0"}, {"AllowAllUp", kBoolean, "False"}},
             kGlyph}),
       false, true, kClick | kMouseUp},
      {kMaskEdit, "TMaskEdit", Join({kEditOwn, {{"EditMask", kString, ""}}}), true, true,
       kClick | kChange | kMouseUp | kKeyUp},
      {kImage, "TImage",
       {{"Picture.Data", kBinary, ""}, {"Stretch", kBoolean, "False"}, {"Center", kBoolean, "False"},
        {"Proportional", kBoolean, "False"}, {"Transparent", kBoolean, "False"}, {"AutoSize", kBoolean, "False"}},
       false, true, kClick | kMouseUp},
      {kShape, "TShape",
       {{"Shape", kIdentifier, "stRectangle"}, {"Brush.Color", kIdentifier, "clWhite"},
        {"Brush.Style", kIdentifier, "bsSolid"}, {"Pen.Color", kIdentifier, "clBlack"}, {"Pen.Width", kInteger, "1"},
        {"Pen.Style", kIdentifier, "psSolid"}},
       false, true, kMouseUp},
      {kBevel, "TBevel", {{"Shape", kIdentifier, "bsBox"}, {"Style", kIdentifier, "bsLowered"}}, false, true, 0},
      {kStaticText, "TStaticText",
       {{"Caption", kString, ""}, {"Alignment", kIdentifier, "taLeftJustify"}, {"AutoSize", kBoolean, "True"},
        {"BorderStyle", kIdentifier, "sbsNone"}, {"ShowAccelChar", kBoolean, "True"},
        {"Transparent", kBoolean, "True"}},
       true, true, kClick | kMouseUp},
      {kGauge, "TGauge",
       {{"MinValue", kInteger, "0"}, {"MaxValue", kInteger, "100"}, {"Progress", kInteger, "0"},
        {"Kind", kIdentifier, "gkHorizontalBar"}, {"ShowText", kBoolean, "True"},
        {"ForeColor", kIdentifier, "clBlack"}, {"BackColor", kIdentifier, "clWhite"},
        {"BorderStyle", kIdentifier, "bsSingle"}},
       false, true, kClick | kMouseUp},
      {kPageControl, "TPageControl",
       {{"ActivePage", kIdentifier, ""}, {"TabPosition", kIdentifier, "tpTop"}, {"MultiLine", kBoolean, "False"},
        {"Style", kIdentifier, "tsTabs"}},
       true, true, kChange | kMouseUp},
      {kTabSheet, "TTabSheet",
       {{"Caption", kString, ""}, {"PageIndex", kInteger, "0"}, {"TabVisible", kBoolean, "True"},
        {"ImageIndex", kInteger, "-1"}},
       true, true, kMouseUp},
      {kRichEdit, "TRichEdit", Join({kMemoOwn, {{"PlainText", kBoolean, "False"}, {"HideSelection", kBoolean, "True"}}}),
       true, true, kClick | kChange | kMouseUp | kKeyUp},
      {kTrackBar, "TTrackBar",
       {{"Min", kInteger, "0"}, {"Max", kInteger, "10"}, {"Position", kInteger, "0"}, {"Frequency", kInteger, "1"},
        {"Orientation", kIdentifier, "trHorizontal"}, {"PageSize", kInteger, "2"}, {"LineSize", kInteger, "1"},
        {"TickMarks", kIdentifier, "tmBottomRight"}, {"TickStyle", kIdentifier, "tsAuto"}},
       true, true, kChange | kKeyUp},
      {kProgressBar, "TProgressBar",
       Join({kRangeOwn, {{"Step", kInteger, "10"}, {"Smooth", kBoolean, "False"},
                         {"Orientation", kIdentifier, "pbHorizontal"}, {"Style", kIdentifier, "pbstNormal"},
                         {"MarqueeInterval", kInteger, "10"}}}),
       true, true, kMouseUp},
      {kUpDown, "TUpDown",
       Join({kRangeOwn, {{"Increment", kInteger, "1"}, {"Associate", kIdentifier, ""},
                         {"Orientation", kIdentifier, "udVertical"}, {"Wrap", kBoolean, "False"},
                         {"ArrowKeys", kBoolean, "True"}, {"Thousands", kBoolean, "True"}}}),
       true, true, kClick | kChange},
      {kAnimate, "TAnimate",
       {{"Active", kBoolean, "False"}, {"CommonAVI", kIdentifier, "aviNone"}, {"FileName", kString, ""},
        {"Repetitions", kInteger, "0"}, {"Center", kBoolean, "True"}, {"Transparent", kBoolean, "True"},
        {"StartFrame", kInteger, "1"}, {"StopFrame", kInteger, "0"}},
       true, true, 0},
      {kCheckListBox, "TCheckListBox", Join({kListOwn, {{"AllowGrayed", kBoolean, "False"}, {"Flat", kBoolean, "True"}}}),
       true, true, kClick | kClickCheck | kMouseUp | kKeyUp},
      {kTreeView, "TTreeView",
       {{"Items.Data", kBinary, ""}, {"ReadOnly", kBoolean, "False"}, {"ShowButtons", kBoolean, "True"},
        {"ShowLines", kBoolean, "True"}, {"ShowRoot", kBoolean, "True"}, {"HideSelection", kBoolean, "True"},
        {"AutoExpand", kBoolean, "False"}, {"RowSelect", kBoolean, "False"}, {"Indent", kInteger, "19"},
        {"SortType", kIdentifier, "stNone"}, {"Images", kIdentifier, ""}, {"StateImages", kIdentifier, ""}},
       true, true, kClick | kChange | kMouseUp | kKeyUp},
      {kHtmlViewer, "THTMLViewer",
       {{"DefFontName", kString, "Times New Roman"}, {"DefFontSize", kInteger, "12"},
        // The page shown, and the text shown instead when there is none.
        {"CurrentFile", kString, ""}, {"Caption", kString, ""},
        {"DefFontColor", kIdentifier, "clBtnText"}, {"DefBackground", kIdentifier, "clBtnFace"},
        {"BorderStyle", kIdentifier, "htFocused"}},
       true, true, kHotSpot | kMeta | kMouseUp | kKeyUp},
      {kFileListBox, "TFileListBox",
       {{"Directory", kString, ""}, {"FileName", kString, ""}, {"Mask", kString, "*.*"},
        {"FileType", kSet, "[ftNormal]"}, {"MultiSelect", kBoolean, "False"}, {"ShowGlyphs", kBoolean, "False"},
        {"FileEdit", kIdentifier, ""}, {"ItemHeight", kInteger, "13"}},
       true, true, kClick | kChange | kMouseUp | kKeyUp},
      {kDirectoryListBox, "TDirectoryListBox",
       {{"Directory", kString, ""}, {"DirLabel", kIdentifier, ""}, {"FileList", kIdentifier, ""},
        {"ItemHeight", kInteger, "16"}},
       true, true, kClick | kChange | kMouseUp | kKeyUp},
      {kDriveComboBox, "TDriveComboBox",
       {{"Drive", kIdentifier, "c"}, {"DirList", kIdentifier, ""}, {"TextCase", kIdentifier, "tcLowerCase"}},
       true, true, kClick | kChange | kKeyUp},
      {kFilterComboBox, "TFilterComboBox",
       {{"Filter", kString, "All files (*.*)|*.*"}, {"FileList", kIdentifier, ""}}, true, true,
       kClick | kChange | kKeyUp},
      {kPtShellTree, "TPTShellTree", {{"Path", kString, ""}}, true, true, kChange | kMouseUp | kKeyUp},
      {kPtShellList, "TPTShellList",
       {{"Path", kString, ""}, {"ViewStyle", kIdentifier, "vsIcon"}, {"MultiSelect", kBoolean, "False"}}, true,
       true, kChange | kMouseUp | kKeyUp},
      {kPtShellCombo, "TPTShellCombo", {{"Path", kString, ""}}, true, true, kChange | kKeyUp},
      {kFlashFrame, "TFlashFrame", {{"Caption", kString, ""}, {"Movie", kString, ""}}, true, true, 0},
      {kRzFormShape, "TRzFormShape", {{"Picture.Data", kBinary, ""}, {"Stretch", kBoolean, "False"}}, false, true,
       kMouseUp},
      {kRzBmpButton, "TRzBmpButton",
       {{"Caption", kString, ""}, {"ModalResult", kInteger, "0"}, {"Bitmaps.Up", kBinary, ""},
        {"Bitmaps.Down", kBinary, ""}, {"Bitmaps.Disabled", kBinary, ""}},
       true, true, kClick | kMouseUp | kKeyUp},
      {kVistaGlass, "TVistaGlass", {{"Active", kBoolean, "False"}}, false, false, 0},
  };
  return classes;
}

// One published list per class, stored at the index of its enumerator; the 40 slots match the 40
// enumerators.
struct ClassTables {
  std::array<std::vector<P>, 40> published;
};

// Built once, on the first call. Each list is a copy of kComponent, then the control group if the
// class is visual, then the windowed group if it is windowed, then the class's own properties.
// TButton, which is visual and windowed, ends with 2 + 21 + 2 + 4 = 29 entries; TVistaGlass, which
// is neither, ends with Name, Tag and Active only. The slot is chosen from each entry's
// control_class, so this step does not depend on the order of Classes().
const ClassTables& Tables() {
  static const ClassTables tables = [] {
    ClassTables t;
    for (const ClassInfo& info : Classes()) {
      std::vector<P> all = kComponent;
      if (info.visual) all.insert(all.end(), kControl.begin(), kControl.end());
      if (info.windowed) all.insert(all.end(), kWindowed.begin(), kWindowed.end());
      all.insert(all.end(), info.own.begin(), info.own.end());
      t.published[static_cast<size_t>(info.control_class)] = std::move(all);
    }
    return t;
  }();
  return tables;
}

// Depends on Classes() being in enumerator order; the value must be one of the enumerators, whose
// number indexes the matching entry.
const ClassInfo& Info(ControlClass control_class) { return Classes()[static_cast<size_t>(control_class)]; }

}  // namespace

// A linear, case-insensitive search of the class names that skips the kForm row. So "TEdit" or
// "tedit" gives kEdit, while "TForm" or an unregistered name gives kForm, and such a control then
// takes the form's published properties.
ControlClass ClassNamed(std::string_view class_name) {
  for (const ClassInfo& info : Classes())
    if (info.control_class != kForm && platform::EqualsIgnoreCase(info.name, class_name)) return info.control_class;
  return kForm;
}

std::string_view ClassName(ControlClass control_class) { return Info(control_class).name; }

// The only descent known here is TBitBtn from TButton. IsA(kBitBtn, kButton) is true, IsA(kButton,
// kBitBtn) is false, and every other class is a kind only of itself.
bool IsA(ControlClass control_class, ControlClass base) {
  return control_class == base || (control_class == kBitBtn && base == kButton);
}

// A view of the list that Tables() built. It stays valid for the rest of the program because the
// table is a function-local static.
std::span<const PublishedProperty> PublishedProperties(ControlClass control_class) {
  return Tables().published[static_cast<size_t>(control_class)];
}

// Tests the event's bit in the class mask. TLabel's mask is kClick | kMouseUp, so it fires kClick
// and kMouseUp but not kChange.
bool Fires(ControlClass control_class, Event event) { return (Info(control_class).events & Bit(event)) != 0; }

}  // namespace quillset::ui::model
