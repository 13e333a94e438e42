// The clickable controls by role: Cancel with its confirmation, custom ends, and the folder
// browsers for the target folder and for a variable.
#include <gtest/gtest.h>

#include <optional>

#include "platform/dialogs.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quillset::testing {
namespace {

Statement Modal(const std::string& name, const std::string& result) {
  return {"Display Dialog", {name, result, "TRUE", "", "", ""}};
}

TEST_F(DialogTest, CancelAsksFirstAndOnYesEndsTheDialogAndAbortsTheWorkAfterIt) {
  AddDialog("welcome");
  struct Seen {
    std::string result, enabled;
    bool cancel = false;
  };
  std::vector<Seen> seen;
  renderer.Then([&](HeadlessRenderer& r) {
    auto& welcome = *engine.dialogs.Find("0");
    auto note = [&] {
      seen.push_back({std::to_string(welcome.result_code), Shown("btnCancel", "Enabled"),
                      engine.progress.cancel_requested()});
    };
    r.QueueAnswer(platform::kIdNo);
    r.Click("btnCancel");
    note();
    r.QueueAnswer(platform::kIdYes);
    r.Click("btnCancel");
    note();
  });
  renderer.Then([&](HeadlessRenderer& r) {
    seen.push_back({"", "", engine.progress.cancel_requested()});  // the next display cleared the flag
    r.Click("btnNext");
  });
  Run({Modal("welcome", "R"),
       {"Set Variable", {"ABORTED", "$ABORT$"}},
       Modal("welcome", "R2"),
       {"Set Variable", {"ABORTED2", "$ABORT$"}}});

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].result, "-1");  // No: the dialog goes on
  EXPECT_EQ(seen[0].enabled, "True");
  EXPECT_FALSE(seen[0].cancel);
  EXPECT_EQ(seen[1].result, "2");
  EXPECT_EQ(seen[1].enabled, "False");
  EXPECT_TRUE(seen[1].cancel);
  EXPECT_FALSE(seen[2].cancel);
  EXPECT_EQ(Var("R"), "CANCEL");
  EXPECT_EQ(Var("ABORTED"), "TRUE");
  EXPECT_EQ(Var("R2"), "NEXT");
  EXPECT_EQ(Var("ABORTED2"), "FALSE");
  ASSERT_EQ(renderer.message_boxes().size(), 2u);
  const MessageBoxRequest& question = renderer.message_boxes()[0];
  EXPECT_EQ(question.text, "Are you sure you want to cancel?");
  EXPECT_EQ(question.caption, "Quillset Wizard");
  EXPECT_EQ(question.style, platform::kMbYesNo | platform::kMbDefButton2 | platform::kMbIconQuestion);
  EXPECT_EQ(question.owner, engine.dialogs.Find("0")->handle());
}

const char* kBrowseDialog = R"(object Browse: TPoolTemplate
  Caption = 'Folders'
  ClientHeight = 200
  ClientWidth = 300
  object edtTarget: TEdit
    Tag = 2
    Hint = 'TARGETDIR'
  end
  object btnBrowse: TButton
    Tag = 4
    Caption = 'Browse...'
  end
  object spdBrowse: TSpeedButton
    Tag = 4
  end
  object btnDataFolder: TButton
    Tag = 6
    Caption = 'Data...'
  end
  object edtData: TEdit
    Tag = 100
    Hint = 'BTNDATAFOLDER'
  end
  object btnCustom: TButton
    Tag = 5
    Caption = 'Repair'
  end
end
)";

TEST_F(DialogTest, BrowsingForTheTargetKeepsTheProductSubFolder) {
  AddDialog("browse", kBrowseDialog);
  MakeFolders({"Program Files", "Tools"});
  engine.variables.SetVariable("TARGETDIR", "C:\\Program Files\\Acme\\App", "test");
  struct Case {
    const char* control;
    std::optional<std::string> folder;
    const char* target;
  } cases[] = {
      {"btnBrowse", std::nullopt, "C:\\Program Files\\Acme\\App"},  // cancelled
      {"btnBrowse", "C:\\Tools", "C:\\Tools\\Acme\\App"},
      {"btnBrowse", "C:\\", "C:\\Program Files\\Acme\\App"},  // the target lies below it already
      {"btnBrowse", "", "C:\\Program Files\\Acme\\App"},      // a button takes no item without a path
      {"spdBrowse", "", ""},                                 // the other controls do
  };
  std::vector<std::string> targets;
  renderer.Then([&](HeadlessRenderer& r) {
    for (const Case& c : cases) {
      r.QueueFolder(c.folder);
      r.Click(c.control);
      targets.push_back(Shown("edtTarget", "Text") + "|" + Var("TARGETDIR"));
    }
    r.Click("btnCustom");
  });
  Run({Modal("browse", "R")});

  ASSERT_EQ(targets.size(), std::size(cases));
  // The edit writes its bound variable.
  for (size_t i = 0; i < targets.size(); ++i)
    EXPECT_EQ(targets[i], std::string(cases[i].target) + "|" + cases[i].target) << i;
  // Owned by the dialog, each opens at the nearest existing folder of the target as it is then.
  std::vector<std::string> starts;
  for (const auto& request : renderer.folder_requests()) {
    EXPECT_EQ(request.owner, engine.dialogs.Find("0")->handle());
    starts.push_back(request.start_folder);
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"C:\\Program Files\\", "C:\\Program Files\\", "C:\\Tools\\",
                                              "C:\\Program Files\\", "C:\\Program Files\\"}));
  EXPECT_EQ(Var("R"), "BTNCUSTOM");  // a custom end: the control's name in upper case
}

TEST_F(DialogTest, BrowsingIntoAVariableNamedByTheControl) {
  AddDialog("browse", kBrowseDialog);
  MakeFolders({"Tools"});
  std::vector<std::string> shown;
  renderer.Then([&](HeadlessRenderer& r) {
    r.QueueFolder(std::nullopt);
    r.Click("btnDataFolder");
    shown.push_back(Var("BTNDATAFOLDER") + "|" + Shown("edtData", "Text"));
    r.QueueFolder("C:\\Tools");
    r.Click("btnDataFolder");
    shown.push_back(Var("BTNDATAFOLDER") + "|" + Shown("edtData", "Text"));
    r.Click("btnCustom");
  });
  Run({Modal("browse", "R")});
  // The Tag-100 edit bound to the variable follows it.
  EXPECT_EQ(shown, (std::vector<std::string>{"|", "C:\\Tools\\|C:\\Tools\\"}));
}

}  // namespace
}  // namespace quillset::testing
