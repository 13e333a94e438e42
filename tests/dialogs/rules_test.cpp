// The control rules of a dialog's rules file, applied after every change the user makes.
#include <gtest/gtest.h>

#include "platform/renderer.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quillset::testing {
namespace {

// "TRUE" makes the display modal, and R receives the result.
Statement Modal(const std::string& name) { return {"Display Dialog", {name, "R", "TRUE", "", "", ""}}; }

TEST_F(DialogTest, RulesEnableDisableAndHideControlsAfterACheckBoxClick) {
  AddDialog("choice", R"(object Choice: TPoolTemplate
  Caption = 'Choice'
  ClientHeight = 200
  ClientWidth = 300
  object chkCustom: TRzCheckBox
    Caption = 'Choose the parts myself'
  end
  object edtParts: TEdit
    Text = 'all'
  end
  object lblWarning: TLabel
    Caption = 'Everything will be installed.'
  end
  object btnNext: TButton
    Tag = 1
    Caption = 'Next'
  end
end
)");
  // Each rule reads IF (condition) THEN target := value. The rules come in pairs, = True against
  // <> True or = False, so both states of the check box set each property.
  AddRules("choice",
           "IF (chkCustom.Checked = True)  THEN  edtParts.Enabled := True;\r\n"
           "IF (chkCustom.Checked <> True)  THEN  edtParts.Enabled := False;\r\n"
           "IF (chkCustom.Checked = True)  THEN  lblWarning.Visible := False;\r\n"
           "IF (chkCustom.Checked = False)  THEN  lblWarning.Visible := True;\r\n"
           "IF (chkCustom.Checked = True)  THEN  lblWarning.Caption := edtParts.Text;\r\n");
  std::vector<std::string> states;
  auto note = [&] {
    states.push_back(Shown("edtParts", "Enabled") + " " + Shown("lblWarning", "Visible") + " " +
                     Shown("lblWarning", "Caption"));
  };
  // Before any click the box is unchecked: edtParts is disabled and the warning is shown with its
  // design caption. The first Check turns the box on, enabling the edit, hiding the label and
  // copying "all" into it. The second Check turns it off again.
  renderer.Then([&](HeadlessRenderer& r) {
    note();  // preparation applied the rules
    r.Check("chkCustom");
    note();
    r.Check("chkCustom");
    note();
    r.Click("btnNext");
  });
  Run({Modal("choice")});
  // The last rule copies another control's property while it holds; nothing undoes it after.
  EXPECT_EQ(states, (std::vector<std::string>{"False True Everything will be installed.", "True False all",
                                              "False True all"}));
}

// A license with more lines than the memo shows at once.
std::string LongLicense() {
  std::string text;
  // Forty lines, each ending in CRLF, give the memo more text than one page shows.
  for (int line = 1; line <= 40; ++line) text += "Clause " + std::to_string(line) + "\r\n";
  return text;
}

// scroll_bars is spliced in as the memo's ScrollBars value.
std::string LicenseDialog(const std::string& scroll_bars) {
  return R"(object License: TPoolTemplate
  Caption = 'License'
  ClientHeight = 200
  ClientWidth = 300
  object memLicense: TMemo
    Tag = 2
    ScrollBars = )" + scroll_bars + R"(
  end
  object chkAgree: TRzCheckBox
    Caption = 'I accept'
  end
  object btnNext: TButton
    Tag = 1
    Caption = 'Next'
  end
end
)";
}

TEST_F(DialogTest, ARuleSeesTheLicenseReadOnlyOnceItsEndWasShown) {
  WriteFile(fixture.DriveC("support/license.txt"), LongLicense());
  // The rules take a MaxLength equal to the largest 32-bit signed integer as the sign that the end
  // of the license was shown.
  const std::string rules =
      "IF (memLicense.MaxLength = 2147483647)  THEN  chkAgree.Enabled := True;\r\n"
      "IF (memLicense.MaxLength <> 2147483647)  THEN  chkAgree.Enabled := False;\r\n";
  struct Case {
    const char* scroll_bars;
    const char* enabled_at_first;
  } cases[] = {
      {"ssVertical", "False"},  // the user has to scroll to the end first
      {"ssNone", "True"},       // no scroll bar: nothing to scroll
  };
  for (const Case& c : cases) {
    AddDialog("license", LicenseDialog(c.scroll_bars));
    AddRules("license", rules);
    std::vector<std::string> enabled;
    renderer.Then([&](HeadlessRenderer& r) {
      // Lines holds the file without its final CRLF, hence the last two characters are dropped.
      EXPECT_EQ(Shown("memLicense", "Lines"), LongLicense().substr(0, LongLicense().size() - 2));
      enabled.push_back(Shown("chkAgree", "Enabled"));
      const platform::ControlView& memo = r.Control("memLicense");
      // A scroll that stops short of the end leaves chkAgree as it was, so the second entry equals
      // the first.
      r.ShownWindow()->input().Scrolled(memo, 10, 40, HeadlessRenderer::kPageLines);  // halfway
      enabled.push_back(Shown("chkAgree", "Enabled"));
      r.ScrollToEnd("memLicense");
      enabled.push_back(Shown("chkAgree", "Enabled"));
      r.Click("btnNext");
    });
    Run({Modal("license")});
    const std::string first = c.enabled_at_first;
    // After ScrollToEnd the check box is enabled, whatever the scroll bars.
    EXPECT_EQ(enabled, (std::vector<std::string>{first, first, "True"})) << c.scroll_bars;
  }
}

}  // namespace
}  // namespace quillset::testing
