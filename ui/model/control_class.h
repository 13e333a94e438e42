// The control classes a dialog may hold, what each is a kind of, and the published properties
// each offers with the values they start with when the dialog file does not set them (a file
// stores only properties that differ from their defaults, yet a control rule may read any
// published property).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillset::ui::model {

enum class ControlClass : uint8_t {
  kForm,  // the dialog form itself, whatever class its file names
  kLabel, kEdit, kMemo, kButton, kRzCheckBox, kRzRadioButton, kListBox, kComboBox, kGroupBox, kPanel,
  kBitBtn, kSpeedButton, kMaskEdit, kImage, kShape, kBevel, kStaticText, kGauge, kPageControl, kTabSheet,
  kRichEdit, kTrackBar, kProgressBar, kUpDown, kAnimate, kCheckListBox, kTreeView, kHtmlViewer,
  kFileListBox, kDirectoryListBox, kDriveComboBox, kFilterComboBox, kPtShellTree, kPtShellList,
  kPtShellCombo, kFlashFrame, kRzFormShape, kRzBmpButton, kVistaGlass,
};

// The registered class of that name (without regard to case); kForm for any other name.
ControlClass ClassNamed(std::string_view class_name);
std::string_view ClassName(ControlClass control_class);
// Whether a control of class `control_class` is a `base`: the class itself or a descendant
// (a bit button is a button).
bool IsA(ControlClass control_class, ControlClass base);

// How a property's text is read and written.
enum class PropertyKind : uint8_t {
  kInteger,     // decimal text; also "$" + hexadecimal when set
  kBoolean,     // "True" or "False"; set without regard to case
  kString,      // any text
  kIdentifier,  // an enumeration value or colour name: letters, digits and "_", or a number
  kSet,         // "[a,b]"
  kStrings,     // lines, joined by CR LF
  kBinary,      // bytes, as hexadecimal digits
  kFloat,       // decimal text
};

struct PublishedProperty {
  std::string_view name;
  PropertyKind kind;
  std::string_view default_text;
};

// The published properties of the class, the common ones first.
std::span<const PublishedProperty> PublishedProperties(ControlClass control_class);

// The events a control of the class fires.
enum class Event : uint8_t { kClick, kChange, kClickCheck, kMouseUp, kKeyUp, kHotSpotClick, kMetaRefresh };
inline constexpr size_t kEventCount = 7;
bool Fires(ControlClass control_class, Event event);

}  // namespace quillset::ui::model
