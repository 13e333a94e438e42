// The controls' model built from a dialog file: properties by name as text, lists and their
// item state, the component tree, tab order, and what a window showing the form is told.
#include "ui/model/form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/ui/headless_renderer.h"
#include "ui/forms/form_reader.h"
#include "ui/model/control.h"

namespace quillset::ui::model {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// The file gives ItemIndex before the items, as the designer writes it.
constexpr std::string_view kDialog = R"(object dlgTest: TSetupForm
  Left = 200
  Caption = 'Test dialog'
  OnCreate = FormCreate
  object lblTitle: TLabel
    Left = 16
    Caption = 'Welcome'
    Font.Style = [fsBold]
  end
  object pnlOptions: TPanel
    TabOrder = 3
    object chkDesktop: TRzCheckBox
      Caption = 'Desktop icon'
    end
    object edtName: TEdit
      TabOrder = 0
      Text = 'abc'
    end
  end
  object cboType: TComboBox
    ItemIndex = 1
    Items.Strings = (
      'Typical'
      'Complete'
      'Custom')
  end
  object memLicense: TMemo
    Lines.Strings = (
      'line one'
      'line two')
    TabOrder = 1
  end
  object clbParts: TCheckListBox
    Items.Strings = (
      'Program'
      'Help'
      'Samples')
  end
  object imgLogo: TImage
    Picture.Data = {0102FF}
  end
  object ggCopy: TGauge
    Progress = 40
  end
  object btnNext: TButton
    Tag = 7
    Caption = '&Next >'
    Visible = False
    OnClick = btnNextClick
  end
end
)";

// The default argument is evaluated on each call, so each call parses kDialog afresh and builds a
// new, independent Form. Tests can also pass a tree they have edited.
std::unique_ptr<Form> MakeForm(const forms::Component& tree = forms::ReadForm(kDialog, "test.dfm")) {
  return std::make_unique<Form>(tree);
}

// The form itself by its own name, any other control by its name.
Control& Named(Form& form, std::string_view name) {
  // The root is compared exactly; Find handles every other control and ignores letter case, as the
  // EDTNAME lookup shows.
  if (form.root().name() == name) return form.root();
  if (Control* control = form.Find(name)) return *control;
  throw std::runtime_error("no control " + std::string(name));
}

TEST(FormModel, PropertiesReadWithoutRegardToCaseAndDefaultWhereTheFileIsSilent) {
  struct Case {
    std::string_view control, property;
    std::optional<std::string> text;
  };
  // Get returns the property as text, or nullopt. List lines are joined with \r\n, binary data is
  // given as upper-case hex, and class defaults fill in what the file leaves out.
  const Case cases[] = {
      // as the file gives them, however the name is spelled
      {"dlgTest", "caption", "Test dialog"}, {"dlgTest", "LEFT", "200"}, {"lblTitle", "font.style", "[fsBold]"},
      {"btnNext", "Tag", "7"}, {"btnNext", "visible", "False"}, {"edtName", "Text", "abc"},
      {"imgLogo", "Picture.Data", "0102FF"}, {"memLicense", "lines", "line one\r\nline two"},
      // defaults of the class
      {"btnNext", "Enabled", "True"}, {"edtName", "MaxLength", "0"}, {"ggCopy", "MaxValue", "100"},
      {"lblTitle", "Font.Name", "MS Sans Serif"}, {"edtName", "Anchors", "[akLeft,akTop]"},
      {"dlgTest", "PixelsPerInch", "96"}, {"chkDesktop", "Checked", "False"}, {"edtName", "Name", "edtName"},
      // given by the file though the class does not publish it
      {"btnNext", "onclick", "btnNextClick"}, {"dlgTest", "OnCreate", "FormCreate"},
      // neither published nor given
      {"btnNext", "Items", std::nullopt}, {"lblTitle", "TabOrder", std::nullopt}, {"edtName", "Nonsense", std::nullopt},
  };
  // One form serves every case, because Get changes nothing.
  auto form = MakeForm();
  for (const Case& c : cases)
    EXPECT_EQ(Named(*form, c.control).Get(c.property), c.text) << c.control << "." << c.property;
  // Binary returns the raw bytes behind the hex text.
  EXPECT_EQ(Named(*form, "imgLogo").Binary("picture.data"), "\x01\x02\xFF");
}

TEST(FormModel, SetConvertsTextToItsKindOrRefusesIt) {
  struct Case {
    std::string_view control, property, text;
    bool accepted;
    std::optional<std::string> after;
  };
  // Set returns whether the text was accepted, and a refused text leaves the old value in place.
  // For example, "$1F" is read as hex and gives 31; "12x" is refused, so Tag keeps its default 0.
  // "ABC" is refused because it has an odd number of hex digits, so the data stays 0102FF. Set
  // text is stored without spaces.
  const Case cases[] = {
      {"edtName", "Tag", "$1F", true, "31"},
      {"edtName", "tag", "-12", true, "-12"},
      {"edtName", "Tag", "12x", false, "0"},
      {"edtName", "Tag", "", false, "0"},
      {"edtName", "Enabled", "false", true, "False"},
      {"edtName", "ENABLED", "TRUE", true, "True"},
      {"btnNext", "Visible", "yes", false, "False"},
      {"edtName", "Anchors", "[ akLeft, akRight ]", true, "[akLeft,akRight]"},
      {"edtName", "Anchors", "akLeft", false, "[akLeft,akTop]"},
      {"edtName", "Text", " any text ", true, " any text "},
      {"edtName", "Color", "clRed", true, "clRed"},
      {"imgLogo", "Picture.Data", "0aFf", true, "0AFF"},
      {"imgLogo", "Picture.Data", "ABC", false, "0102FF"},
      {"edtName", "NoSuchProperty", "1", false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh form, so "after" reflects only this case's Set and not an earlier
    // one.
    auto form = MakeForm();
    Control& control = Named(*form, c.control);
    EXPECT_EQ(control.Set(c.property, c.text), c.accepted) << c.property << " = " << c.text;
    EXPECT_EQ(control.Get(c.property), c.after) << c.property << " = " << c.text;
  }
}

TEST(FormModel, ListsComeFromTheFileAndTextSplitsAtAnyLineBreak) {
  auto form = MakeForm();
  EXPECT_THAT(Named(*form, "cboType").items(), ElementsAre("Typical", "Complete", "Custom"));
  EXPECT_THAT(Named(*form, "memLicense").items(), ElementsAre("line one", "line two"));
  // A control with nothing in the file for its items has an empty list.
  EXPECT_TRUE(Named(*form, "btnNext").items().empty());

  struct Case {
    std::string_view text;
    std::vector<std::string> items;
  };
  // \r\n, a lone \n and a lone \r each end a line. A line break at the very end adds no empty
  // item, so "a\r\n" gives one item while "\n" gives one empty item and "" gives none.
  const Case cases[] = {
      {"a\r\nb", {"a", "b"}},     {"a\nb\rc", {"a", "b", "c"}}, {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\n", {"a"}},           {"", {}},                     {"\n", {""}},
  };
  for (const Case& c : cases) {
    // The same combo box is reused because each Set of Items replaces the whole list.
    Control& combo = Named(*form, "cboType");
    EXPECT_TRUE(combo.Set("items", c.text));
    EXPECT_EQ(combo.items(), c.items) << ::testing::PrintToString(c.text);
  }
}

TEST(FormModel, ItemIndexAndItemStateFollowTheItems) {
  auto form = MakeForm();
  Control& combo = Named(*form, "cboType");
  // The file's index survives the items that follow it.
  EXPECT_EQ(combo.item_index(), 1);
  EXPECT_TRUE(combo.selected(1));

  // By name or by number, one item is selected; an index beyond the items selects none.
  EXPECT_TRUE(combo.Set("ItemIndex", "2"));
  EXPECT_EQ(combo.item_index(), 2);
  EXPECT_FALSE(combo.selected(1));
  EXPECT_TRUE(combo.selected(2));
  combo.SetItemIndex(0);
  EXPECT_EQ(combo.Get("ItemIndex"), "0");
  EXPECT_TRUE(combo.selected(0));
  EXPECT_FALSE(combo.selected(2));
  // With three items, index 3 is out of range, so the index becomes -1.
  combo.SetItemIndex(3);
  EXPECT_EQ(combo.item_index(), -1);
  // Setting ItemIndex by text to an out-of-range number is still accepted; it simply selects
  // nothing.
  EXPECT_TRUE(combo.Set("ItemIndex", "3"));
  EXPECT_EQ(combo.item_index(), -1);
  EXPECT_FALSE(combo.selected(0));

  // New items, set either way, leave nothing selected.
  combo.SetItemIndex(2);
  // Changing the items clears the selection, whether they are set as text here or through SetItems
  // below.
  EXPECT_TRUE(combo.Set("Items", "one\r\ntwo"));
  EXPECT_EQ(combo.item_index(), -1);
  EXPECT_FALSE(combo.selected(1));
  combo.SetItemIndex(1);
  combo.SetItems({"x"});
  EXPECT_EQ(combo.item_index(), -1);
  EXPECT_EQ(combo.Get("ItemIndex"), "-1");

  // Check marks: one per item, cleared and resized when the items change.
  Control& parts = Named(*form, "clbParts");
  // clbParts has three items, so index 3 is past the end.
  parts.SetChecked(2, true);
  parts.SetChecked(3, true);  // beyond the items: ignored
  EXPECT_TRUE(parts.checked(2));
  EXPECT_FALSE(parts.checked(3));
  // The list grows to four items; the check mark on item 2 is cleared, not carried over.
  EXPECT_TRUE(parts.Set("Items", "a\r\nb\r\nc\r\nd"));
  EXPECT_FALSE(parts.checked(2));
  parts.SetChecked(3, true);
  parts.SetSelected(3, true);
  EXPECT_TRUE(parts.checked(3));
  EXPECT_TRUE(parts.selected(3));
  // Shrinking the list to one item leaves no state at index 3.
  parts.SetItems({"only"});
  EXPECT_FALSE(parts.checked(3));
  EXPECT_FALSE(parts.selected(3));
}

TEST(FormModel, ComponentsInCreationOrderBelowTheFormWithoutTheDesignersComponent) {
  forms::Component tree = forms::ReadForm(kDialog, "test.dfm");
  // The reader drops the designer's component too; the model must not rely on it.
  forms::Component designer{.class_name = "TFormDesigner", .name = "CMPFORMDESIGNER"};
  designer.children.push_back({.class_name = "TLabel", .name = "lblDesigner"});
  // Putting it at position 1, between lblTitle and pnlOptions, checks that the controls on either
  // side keep their order.
  tree.children.insert(tree.children.begin() + 1, designer);
  auto form = MakeForm(tree);

  EXPECT_EQ(form->root().ClassName(), "TSetupForm");
  EXPECT_EQ(form->root().control_class(), ControlClass::kForm);
  EXPECT_EQ(form->root().parent(), nullptr);
  std::vector<std::pair<std::string, std::string>> placed;
  // components() lists every control below the form depth first, in file order. Each of them has a
  // parent, so parent() is dereferenced here without a check.
  for (const Control* control : form->components()) placed.emplace_back(control->name(), control->parent()->name());
  EXPECT_THAT(placed, ElementsAre(Pair("lblTitle", "dlgTest"), Pair("pnlOptions", "dlgTest"),
                                  Pair("chkDesktop", "pnlOptions"), Pair("edtName", "pnlOptions"),
                                  Pair("cboType", "dlgTest"), Pair("memLicense", "dlgTest"),
                                  Pair("clbParts", "dlgTest"), Pair("imgLogo", "dlgTest"), Pair("ggCopy", "dlgTest"),
                                  Pair("btnNext", "dlgTest")));
  const Control& panel = Named(*form, "pnlOptions");
  ASSERT_EQ(panel.ChildCount(), 2u);
  // Child indexes follow file order: chkDesktop is 0 and edtName is 1.
  EXPECT_EQ(panel.Child(1).Name(), "edtName");
  EXPECT_EQ(form->Find("EDTNAME"), &Named(*form, "edtName"));
  EXPECT_EQ(form->Find("lblDesigner"), nullptr);
  EXPECT_EQ(Named(*form, "btnNext").control_class(), ControlClass::kButton);
}

// A tree view's designed nodes as the class library streams them ("Items.Data").
std::string Int32Bytes(int32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
  return bytes;
}
// One node's record: its size, then image, selected-image, state and overlay indexes, data,
// child count and the text as a short string; its children follow it.
std::string NodeRecord(std::string_view text, int32_t image, int32_t children) {
  // The selected image is always image + 1, which is where Outline's second number comes from. The
  // size prefix counts only the bytes after it; for "Classic" that is six 4-byte fields, 1 length
  // byte and 7 text bytes, 32 in all.
  std::string record = Int32Bytes(image) + Int32Bytes(image + 1) + Int32Bytes(-1) + Int32Bytes(-1) + Int32Bytes(0) +
                       Int32Bytes(children) + static_cast<char>(text.size()) + std::string(text);
  return Int32Bytes(static_cast<int32_t>(record.size())) + record;
}

// Prints each node as text[image,selected], then its children in parentheses, with a space after
// every node.
std::string Outline(const std::vector<platform::TreeNode>& nodes) {
  std::string outline;
  for (const platform::TreeNode& node : nodes) {
    outline += node.text + "[" + std::to_string(node.image_index) + "," + std::to_string(node.selected_image_index) +
               "]";
    if (!node.children.empty()) outline += "(" + Outline(node.children) + ")";
    outline += " ";
  }
  return outline;
}

TEST(FormModel, TreeNodesComeFromTheStreamedItemsAndABrokenStreamGivesNone) {
  // The leading count, 2, counts top-level nodes only. Modern's child count of 1 makes Dark its
  // child rather than a third top-level node.
  const std::string nested = Int32Bytes(2) + NodeRecord("Classic", 3, 0) + NodeRecord("Modern", 1, 1) +
                             NodeRecord("Dark", 5, 0);
  struct Case {
    std::string data;
    std::string outline;
  } cases[] = {
      {nested, "Classic[3,4] Modern[1,2](Dark[5,6] ) "},
      {"", ""},
      {nested.substr(0, nested.size() - 1), ""},                     // ends early
      {Int32Bytes(1) + NodeRecord("x", 0, -1), ""},                   // a negative child count
      {Int32Bytes(1) + Int32Bytes(10) + std::string(10, '\0'), ""},  // a record too short
      {Int32Bytes(0x7FFFFFFF) + NodeRecord("x", 0, 0), ""},           // more nodes than data
  };
  for (const Case& c : cases) {
    forms::Component tree{.class_name = "TForm", .name = "dlgTree"};
    tree.children.push_back({.class_name = "TTreeView",
                             .name = "tvItems",
                             .properties = {{"Items.Data", forms::Value{forms::Binary{c.data}}}}});
    auto form = MakeForm(tree);
    // Each broken stream gives no nodes at all, not the nodes read before the fault.
    EXPECT_EQ(Outline(Named(*form, "tvItems").nodes()), c.outline) << c.outline;
  }
}

TEST(FormModel, ControlsWithoutATabOrderFollowTheGivenOnesOfTheirParent) {
  struct Case {
    std::string_view control;
    std::optional<std::string> tab_order;
  };
  // The given orders (memLicense 1, pnlOptions 3) come first. The form's other windowed controls
  // then follow the highest given order in file order: cboType gets 4, clbParts 5, btnNext 6.
  // Inside the panel, edtName has 0 given, so chkDesktop gets 1.
  const Case cases[] = {
      // given, then the others of the form after them in file order
      {"pnlOptions", "3"}, {"memLicense", "1"}, {"cboType", "4"}, {"clbParts", "5"}, {"btnNext", "6"},
      // the panel's own sequence
      {"edtName", "0"}, {"chkDesktop", "1"},
      // not windowed
      {"lblTitle", std::nullopt}, {"ggCopy", std::nullopt},
  };
  auto form = MakeForm();
  for (const Case& c : cases) EXPECT_EQ(Named(*form, c.control).Get("TabOrder"), c.tab_order) << c.control;
}

TEST(FormModel, TheWindowHearsOfRealChangesOnly) {
  auto form = MakeForm();
  quillset::testing::HeadlessRenderer renderer;
  platform::InertInput input;  // input is not under test here
  std::unique_ptr<platform::Window> window = renderer.CreateWindow(form->root(), input);
  // Only after Attach does the form report changes to the window.
  form->Attach(window.get());
  const quillset::testing::HeadlessWindow& seen = renderer.WindowOf(window->Handle());

  // The values they already hold, in other spellings.
  Control& next = Named(*form, "btnNext");
  EXPECT_TRUE(next.Set("caption", "&Next >"));
  EXPECT_TRUE(next.Set("Tag", "$7"));
  EXPECT_TRUE(next.Set("Enabled", "true"));
  EXPECT_TRUE(Named(*form, "cboType").Set("Items", "Typical\nComplete\nCustom"));
  EXPECT_TRUE(Named(*form, "imgLogo").Set("Picture.Data", "0102ff"));
  Named(*form, "imgLogo").SetBinary("Picture.Data", "\x01\x02\xFF");
  // Item 0 is already unchecked, so this is not a change either.
  Named(*form, "clbParts").SetChecked(0, false);
  // Refused.
  EXPECT_FALSE(next.Set("Tag", "seven"));
  // Setting a value the control already holds, in any spelling, or a refused text, reports nothing
  // to the window.
  EXPECT_TRUE(seen.changes().empty());
  EXPECT_EQ(seen.content_changes(), 0);

  EXPECT_TRUE(next.Set("caption", "&Finish"));
  Named(*form, "edtName").SetBool("Enabled", false);
  EXPECT_TRUE(Named(*form, "memLicense").Set("LINES", "other"));
  EXPECT_TRUE(form->root().Set("Caption", "Done"));
  Named(*form, "clbParts").SetChecked(0, true);
  // Changes are reported with the property's own spelling ("Caption", "Lines") even though they
  // were set as "caption" and "LINES", and in the order they were made.
  EXPECT_THAT(seen.changes(), ElementsAre(Pair("btnNext", "Caption"), Pair("edtName", "Enabled"),
                                          Pair("memLicense", "Lines"), Pair("dlgTest", "Caption")));
  // The one change to a check mark counts as a content change, not as a property change.
  EXPECT_EQ(seen.content_changes(), 1);
}

}  // namespace
}  // namespace quillset::ui::model
