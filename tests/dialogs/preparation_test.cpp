// Texts prepared anew at every display: captions from their design-time text and the current
// variables, the wizard suffix of the dialog's caption, edits given paths.
#include <gtest/gtest.h>

#include "tests/dialogs/dialog_fixture.h"

namespace quillset::testing {
namespace {

Statement Modal(const std::string& name, const std::string& result = "R") {
  return {"Display Dialog", {name, result, "TRUE", "", "", ""}};
}

// A dialog of that caption whose controls are given as dialog-file text.
std::string DialogText(const std::string& caption, const std::string& controls) {
  return "object Dialog: TPoolTemplate\n  Caption = '" + caption +
         "'\n  ClientHeight = 200\n  ClientWidth = 300\n" + controls +
         "  object btnNext: TButton\n    Tag = 1\n    Caption = 'Next'\n  end\nend\n";
}

TEST_F(DialogTest, CaptionsFollowTheVariablesAtEveryDisplay) {
  AddDialog("welcome");
  std::vector<std::string> shown;
  auto note_and_next = [&](HeadlessRenderer& r) {
    shown.push_back(Shown("Welcome", "Caption") + " | " + Shown("lblWelcome", "Caption"));
    r.Click("btnNext");
  };
  renderer.Then(note_and_next).Then(note_and_next);
  // The same statement, and so the same form, displayed twice with TITLE changed between.
  Run({{"Set Variable", {"TITLE", "Alpha"}},
       {"Label", {"again"}},
       Modal("welcome"),
       If("TITLE", "Alpha"),
       {"Set Variable", {"TITLE", "Beta"}},
       {"GoTo Label", {"again"}},
       End()});
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Welcome to Alpha - Quillset Wizard | The wizard installs Alpha on this computer.",
                       "Welcome to Beta - Quillset Wizard | The wizard installs Beta on this computer.",
                   }));
}

TEST_F(DialogTest, WizardSuffixOfTheCaptionFollowsKvorlogo) {
  struct Case {
    const char* design;
    const char* logo;
    const char* caption;
  } cases[] = {
      {"Setup - Quillset Wizard", "TRUE", "Setup"},
      {"Setup", "TRUE", "Setup"},
      {"Setup", "FALSE", "Setup - Quillset Wizard"},
      {"Setup - Quillset Wizard", "", "Setup - Quillset Wizard"},  // never doubled
      {"Setup", "true", "Setup - Quillset Wizard"},                 // only "TRUE" drops it
  };
  for (const Case& c : cases) {
    AddDialog("plain", DialogText(c.design, ""));
    engine.variables.SetVariable("KVORLOGO", c.logo, "test");
    std::string caption;
    renderer.Then([&](HeadlessRenderer& r) {
      caption = Shown("Dialog", "Caption");
      r.Click("btnNext");
    });
    Run({Modal("plain")});
    EXPECT_EQ(caption, c.caption) << c.design << " with " << c.logo;
  }
}

TEST_F(DialogTest, EditsShowPathsWithDoubledBackslashesCollapsed) {
  AddDialog("paths", DialogText("Paths",
                                "  object edtTarget: TEdit\n    Tag = 2\n  end\n"
                                "  object edtData: TEdit\n    Hint = 'DATA'\n  end\n"
                                "  object edtShare: TEdit\n    Hint = '$SHARE$'\n  end\n"
                                "  object medData: TMaskEdit\n    Hint = 'DATA'\n  end\n"));
  engine.variables.SetVariable("TARGETDIR", "C:\\Program Files\\\\Acme\\\\", "test");
  engine.variables.SetVariable("DATA", "C:\\\\Data\\\\Files", "test");
  engine.variables.SetVariable("SHARE", "\\\\server\\\\share", "test");
  struct Case {
    const char* edit;
    const char* text;
  } cases[] = {
      {"edtTarget", "C:\\Program Files\\Acme\\"},  // Tag 2 without a variable: the target folder
      {"edtData", "C:\\Data\\Files"},
      {"edtShare", "\\\\server\\share"},  // a leading pair stays
      {"medData", "C:\\\\Data\\\\Files"},  // a masked edit shows the value as it is
  };
  std::vector<std::string> texts;
  renderer.Then([&](HeadlessRenderer& r) {
    for (const Case& c : cases) texts.push_back(Shown(c.edit, "Text"));
    r.Click("btnNext");
  });
  Run({Modal("paths")});
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], cases[i].text) << cases[i].edit;
}

}  // namespace
}  // namespace quillset::testing
