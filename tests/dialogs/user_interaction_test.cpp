// The statements that talk to the user: message boxes, balloons and the tray icon, over the
// headless renderer; and the restart requests, which end the script.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/dialogs.h"
#include "platform/registry.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quillset::testing {
namespace {

using platform::BalloonIcon;

class UserInteractionTest : public DialogTest {};

TEST_F(UserInteractionTest, MessageBoxShowsTheCodesStyleAndNamesTheAnswer) {
  // The style expected is the icon flag combined with the buttons flag. Icon codes 4 and -1 add no
  // icon flag. Buttons code 9 falls back to OK. A zero answer leaves the result variable empty.
  struct Case {
    const char* icon;
    const char* buttons;
    int answer;
    uint32_t style;
    const char* result;
  } cases[] = {
      {"0", "1", platform::kIdOk, platform::kMbIconInformation | platform::kMbOk, "OK"},
      {"1", "4", platform::kIdNo, platform::kMbIconQuestion | platform::kMbYesNo, "NO"},
      {"2", "0", platform::kIdIgnore, platform::kMbIconWarning | platform::kMbAbortRetryIgnore, "IGNORE"},
      {"3", "5", platform::kIdCancel, platform::kMbIconError | platform::kMbYesNoCancel, "CANCEL"},
      {"4", "3", platform::kIdRetry, platform::kMbRetryCancel, "RETRY"},  // no such icon: none
      {"-1", "2", platform::kIdOk, platform::kMbOkCancel, "OK"},
      {"0", "9", 0, platform::kMbIconInformation | platform::kMbOk, ""},  // a failed box names nothing
  };
  engine.variables.SetVariable("NAME", "Acme", "test");
  for (const Case& c : cases) {
    renderer.QueueAnswer(c.answer);
    // $NAME$ in the caption and the text is replaced by the variable's value before the box is
    // shown.
    Run({{"MessageBox", {"Setup of $NAME$", "Install $NAME$?", c.icon, c.buttons, "answer"}}});
    ASSERT_FALSE(renderer.message_boxes().empty());
    const MessageBoxRequest& box = renderer.message_boxes().back();
    EXPECT_EQ(box.caption, "Setup of Acme");
    EXPECT_EQ(box.text, "Install Acme?");
    EXPECT_EQ(box.style, c.style) << c.icon << "/" << c.buttons;
    EXPECT_EQ(Var("ANSWER"), c.result) << c.icon << "/" << c.buttons;
  }
}

// In a silent run the result variable keeps its earlier value and no box is recorded.
TEST_F(UserInteractionTest, MessageBoxInSilentRunsLeavesTheVariableAndShowsNothing) {
  engine.variables.SetVariable("ANSWER", "before", "test");
  engine.variables.SetSilent(true);
  Run({{"MessageBox", {"Caption", "Text", "0", "4", "ANSWER"}}});
  EXPECT_EQ(Var("ANSWER"), "before");
  EXPECT_TRUE(renderer.message_boxes().empty());
}

TEST_F(UserInteractionTest, CodesThatAreNoIntegersFailTheStatement) {
  // Each statement has a non-integer code: the icon "info", empty buttons, or the balloon icon
  // "x". The balloon's time "soon" in the next test does not throw, so only the icon code is
  // converted strictly.
  for (const Statement& statement : std::vector<Statement>{
           {"MessageBox", {"C", "T", "info", "1", "R"}},
           {"MessageBox", {"C", "T", "0", "", "R"}},
           {"MessageBalloon", {"C", "T", "x", "10"}},
       }) {
    EXPECT_THROW(fixture.Run({statement}), vars::IntegerConversionError) << statement.command;
  }
}

TEST_F(UserInteractionTest, BalloonTimeIsKeptBetweenTenAndThirtySecondsAndTheIconShowsTheTitle) {
  engine.variables.SetVariable("TITLE", "Acme Setup", "test");
  Run({{"MessageBalloon", {"Note", "Five", "0", "5"}},
       {"MessageBalloon", {"Note", "Sixty", "1", "60"}},
       {"MessageBalloon", {"Note", "Twenty", "2", "20"}},
       {"MessageBalloon", {"Note", "None", "7", "soon"}}});
  using std::chrono::seconds;
  // Times are clamped: 5 becomes 10, 60 becomes 30, 20 stays, and "soon" gives 10. Icon codes 0, 1
  // and 2 map to information, warning and error; 7 gives no icon.
  EXPECT_EQ(renderer.balloons(), (std::vector<HeadlessRenderer::Balloon>{
                                     {"Note", "Five", BalloonIcon::kInformation, seconds(10)},
                                     {"Note", "Sixty", BalloonIcon::kWarning, seconds(30)},
                                     {"Note", "Twenty", BalloonIcon::kError, seconds(20)},
                                     {"Note", "None", BalloonIcon::kNone, seconds(10)},
                                 }));
  // The tray icon's hint is TITLE.
  EXPECT_EQ(renderer.tray_hint(), "Acme Setup");

  engine.variables.SetSilent(true);
  Run({{"MessageBalloon", {"Note", "Silent", "0", "10"}}});
  // The silent balloon is not recorded, so the count stays at four.
  EXPECT_EQ(renderer.balloons().size(), 4u);
}

TEST_F(UserInteractionTest, TheWizardGoesIntoTheTrayAndComesBack) {
  AddDialog("progress");
  AddDialog("finish");
  engine.variables.SetVariable("TITLE", "Acme", "test");
  // A dialog displayed while the wizard is in the tray waits there too.
  Run({{"Display Dialog", {"progress", "R", "FALSE", "", "", ""}},
       {"System Tray", {"TRUE", "FALSE", "FALSE", "FALSE"}},
       {"Display Dialog", {"finish", "R", "FALSE", "", "", ""}}});
  // The windows behind the two non-modal dialogs, looked up by their ids.
  HeadlessWindow& progress = renderer.WindowOf(engine.dialogs.Find("0")->handle());
  HeadlessWindow& finish = renderer.WindowOf(engine.dialogs.Find("2")->handle());
  EXPECT_FALSE(progress.Visible());
  EXPECT_FALSE(finish.Visible());
  EXPECT_EQ(renderer.tray_hint(), "Acme");
  EXPECT_TRUE(engine.dialogs.minimized_to_tray());

  // Only the exact "TRUE" acts, so the lower-case values do nothing and finish stays hidden.
  fixture.Run({{"System Tray", {"FALSE", "FALSE", "true", "True"}}});  // only exactly "TRUE" acts
  EXPECT_FALSE(finish.Visible());

  // Clicking the tray icon brings back only the last displayed dialog, restoring it once.
  renderer.ClickTrayIcon();
  EXPECT_TRUE(finish.Visible());
  EXPECT_FALSE(progress.Visible());
  EXPECT_EQ(finish.restores(), 1);
  EXPECT_FALSE(engine.dialogs.minimized_to_tray());

  // With the icon shown, minimizing the window sends the wizard to the tray; the last
  // parameter takes the icon away and restores the wizard.
  renderer.Minimize(finish.Handle());
  EXPECT_FALSE(finish.Visible());
  // The fourth parameter removes the icon, so tray_hint becomes empty.
  fixture.Run({{"System Tray", {"FALSE", "FALSE", "FALSE", "TRUE"}}});
  EXPECT_TRUE(finish.Visible());
  EXPECT_FALSE(renderer.tray_hint());
  renderer.Minimize(finish.Handle());  // without the icon a minimized window stays where it is
  EXPECT_TRUE(finish.Visible());
}

TEST_F(UserInteractionTest, SilentRunsShowNoTrayIcon) {
  engine.variables.SetSilent(true);
  Run({{"System Tray", {"FALSE", "TRUE", "FALSE", "FALSE"}}});
  EXPECT_FALSE(renderer.tray_hint());
}

// Reads the file the fixture writes under its prefix, one line per restart request. A missing file
// gives empty text.
std::string RestartRequests(const EngineFixture& fixture) {
  std::ifstream in(fixture.prefix / "restart-requests");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(UserInteractionTest, ARestartRequestEndsTheScript) {
  // The restart ends the script, so the Set Variable after it never runs.
  Run({{"Reboot Computer", {}}, {"Set Variable", {"AFTER", "reached"}}});
  EXPECT_EQ(Var("AFTER"), "");
  EXPECT_EQ(RestartRequests(fixture), "restart\n");
}

TEST_F(UserInteractionTest, RebootAndResumeStartsTheSetupAgainAtTheNextLogon) {
  engine.variables.SetVariable("PRODUCTCODE", "{12345678-9ABC-DEF0-1234-56789ABCDEF0}", "test");
  engine.startup.engine_path = "C:\\setup\\acme.exe";
  engine.command_line.text = "/l=log.txt NAME=x";
  // The value name is the first group of the product code. The command is the media path when set,
  // otherwise the engine path, followed by the command line text. ALLUSERS "TRUE" writes under the
  // local machine root; otherwise it writes under the current user.
  const char* kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
  struct Case {
    const char* all_users;
    const char* media;
    platform::RootKey root;
    const char* command;
  } cases[] = {
      {"FALSE", "", platform::RootKey::kCurrentUser, "C:\\setup\\acme.exe /l=log.txt NAME=x"},
      {"TRUE", "d:\\media\\acme.exe", platform::RootKey::kLocalMachine, "d:\\media\\acme.exe /l=log.txt NAME=x"},
  };
  for (const Case& c : cases) {
    engine.variables.SetVariable("ALLUSERS", c.all_users, "test");
    engine.command_line.media_path = c.media;
    Run({{"Reboot and Resume", {}}, {"Set Variable", {"AFTER", "reached"}}});
    EXPECT_EQ(platform::ReadRegistryString(engine.platform.registry, c.root, kRun, "12345678"), c.command);
    EXPECT_EQ(Var("AFTER"), "");
  }
  // Each case made one restart request, so two lines are expected.
  EXPECT_EQ(RestartRequests(fixture), "restart\nrestart\n");
}

}  // namespace
}  // namespace quillset::testing
