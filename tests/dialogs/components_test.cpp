// The component tree and check list of a dialog: they show the setup's components, change
// their states, and the information labels follow the selection.
#include <gtest/gtest.h>

#include "tests/dialogs/dialog_fixture.h"

namespace quillset::testing {
namespace {

// Every test gets four components with sizes and an empty TARGETDIR, and then shows a dialog once
// they are defined.
class ComponentDialogTest : public DialogTest {
 protected:
  ComponentDialogTest() {
    // These are name and size pairs in bytes. The backslash makes Program\Help a child of Program,
    // which the tree and the check list both reflect.
    engine.components.SetDefinitions(
        {"Program", "2000000", "Program\\Help", "5000", "Extras", "3000", "Runtime", "1000"});
    // An empty target folder has no free space to tell: -1.
    engine.variables.SetVariable("TARGETDIR", "", "test");
  }

  // The components, the last one locked, and the dialog shown modally.
  void RunWith(const std::string& dialog) {
    // Extras starts unselected, so the starting states read 1101. Runtime's choice of FALSE locks
    // it without clearing its state.
    Run({{"Define Component", {"Program", "TRUE", "Main files"}},
         {"Define Component", {"Program\\Help", "TRUE", "Help files"}},
         {"Define Component", {"Extras", "FALSE", "Extra tools"}},
         {"Define Component", {"Runtime", "TRUE", "Shared runtime"}},
         {"Set Component Choice", {"Runtime", "FALSE"}},
         {"Display Dialog", {dialog, "R", "TRUE", "", "", ""}}});
  }

  // There is one digit per component in a fixed order, with 1 for selected: "1101" is everything
  // except Extras.
  std::string States() const {
    std::string states;
    for (const char* name : {"Program", "Program\\Help", "Extras", "Runtime"})
      states += engine.components.GetComponentState(name) ? "1" : "0";
    return states;
  }

  // The information labels, Tags 2 to 6.
  std::string Labels() const {
    std::string labels;
    for (const char* label : {"txtDescription", "txtSize", "txtRequired", "txtFree", "txtRemaining"})
      labels += Shown(label, "Caption") + "|";
    return labels;
  }
};

TEST_F(ComponentDialogTest, TreeSelectionShowsTheLabelsAndItsMenuSetsStates) {
  AddDialog("components");
  std::vector<std::string> labels, states;
  std::vector<int> help_images;
  size_t menus_before_locked = 0;
  renderer.Then([&](HeadlessRenderer& r) {
    auto note = [&] {
      labels.push_back(Labels());
      states.push_back(States());
    };
    note();  // the first node is selected at preparation
    r.SelectNode("tvFeatures", {0, 0});
    note();
    r.MouseUp("tvFeatures", false);  // not on the icon: no menu
    // Menu choices index the menu as shown, separator included, so 3 is "unavailable", 1 is the
    // entire feature and 0 is the node only.
    r.QueueMenuChoice(3);            // the node and below: not installed
    r.MouseUp("tvFeatures", true);
    note();
    help_images.push_back(r.Control("tvFeatures").Nodes()[0].children[0].image_index);
    r.SelectNode("tvFeatures", {0});
    r.QueueMenuChoice(1);  // the node and below: installed; from the keyboard's menu key
    r.KeyUp("tvFeatures", 93);
    help_images.push_back(r.Control("tvFeatures").Nodes()[0].children[0].image_index);
    r.SelectNode("tvFeatures", {1});
    r.QueueMenuChoice(0);  // the node only
    r.MouseUp("tvFeatures", true);
    note();
    // Three menus have opened so far, and the locked node must add none.
    menus_before_locked = r.menus().size();
    r.SelectNode("tvFeatures", {2});
    r.QueueMenuChoice(3);
    r.MouseUp("tvFeatures", true);  // a locked component opens no menu
    note();
    r.Click("btnNext");
  });
  RunWith("components");

  // Worked through for the first row: 2000000 + 5000 + 1000 = 2006000 selected bytes, and 2006000
  // / 1024 = 1958.98, shown as 1,958 KB. Remaining is the free -1 minus 2006000, that is
  // -2,006,001 bytes. With Help off the total is 2001000 bytes, shown as 1,954 KB.
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "Main files|1,953 KB|1,958 KB|-1 bytes|-2,006,001 bytes|",
                        "Help files|5,000 bytes|1,958 KB|-1 bytes|-2,006,001 bytes|",
                        "Help files|5,000 bytes|1,954 KB|-1 bytes|-2,001,001 bytes|",
                        "Extra tools|3,000 bytes|1,961 KB|-1 bytes|-2,009,001 bytes|",
                        "Shared runtime|1,000 bytes|1,961 KB|-1 bytes|-2,009,001 bytes|",
                    }));
  EXPECT_EQ(states, (std::vector<std::string>{"1101", "1101", "1001", "1111", "1111"}));
  EXPECT_EQ(help_images, (std::vector<int>{0, 1}));
  EXPECT_EQ(menus_before_locked, 3u);
  ASSERT_EQ(renderer.menus().size(), 3u);
  EXPECT_EQ(renderer.menus()[0],
            (std::vector<std::string>{"Will be &installed on local hard drive",
                                      "&Entire feature will be installed on local hard drive", "-",
                                      "Entire feature will be &unavailable"}));
}

TEST_F(ComponentDialogTest, CheckListMarksSetTheComponentsBelowThemButNotLockedOnes) {
  AddDialog("features", R"(object Features: TPoolTemplate
  Caption = 'Features'
  ClientHeight = 200
  ClientWidth = 300
  object clbFeatures: TCheckListBox
    Tag = 1
  end
  object txtDescription: TStaticText
    Tag = 2
  end
  object txtRequired: TStaticText
    Tag = 4
  end
  object btnNext: TButton
    Tag = 1
    Caption = 'Next'
  end
end
)");
  std::vector<std::string> items, marks, states, labels;
  renderer.Then([&](HeadlessRenderer& r) {
    const platform::ControlView& list = r.Control("clbFeatures");
    items = list.Items();
    auto note = [&] {
      std::string checks;
      for (size_t i = 0; i < list.Items().size(); ++i) checks += list.ItemChecked(i) ? "x" : "-";
      marks.push_back(checks);
      states.push_back(States());
      labels.push_back(Shown("txtDescription", "Caption") + "|" + Shown("txtRequired", "Caption"));
    };
    note();
    r.CheckItem("clbFeatures", 1, true);
    r.CheckItem("clbFeatures", 0, false);
    // Unchecking Program clears Help below it as well, giving 0011 with Extras now checked.
    note();
    // Runtime is locked, so the uncheck is undone and its state stays 1.
    r.CheckItem("clbFeatures", 2, false);  // locked: the mark comes back
    r.Select("clbFeatures", {1});
    note();
    r.Click("btnNext");
  });
  RunWith("features");

  EXPECT_EQ(items, (std::vector<std::string>{"Program", "Extras", "Runtime"}));  // top-level components only
  EXPECT_EQ(marks, (std::vector<std::string>{"x-x", "-xx", "-xx"}));
  EXPECT_EQ(states, (std::vector<std::string>{"1101", "0011", "0011"}));
  // The description stays empty until an item is selected. Required falls from 1,958 KB to 4,000
  // bytes, which is Extras plus Runtime.
  EXPECT_EQ(labels, (std::vector<std::string>{"|1,958 KB", "|4,000 bytes", "Extra tools|4,000 bytes"}));
}

}  // namespace
}  // namespace quillset::testing
