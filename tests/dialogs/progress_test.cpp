// A dialog shown non-modally as the progress dialog: the statement goes on at once, the
// progress controls follow the progress values, "Hide Dialog" takes it away.
#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "tests/dialogs/dialog_fixture.h"
#include "ui/progress.h"

namespace quillset::testing {
namespace {

class ProgressDialogTest : public DialogTest {
 protected:
  // The range, position and style of the main bar.
  std::string MainBar() const {
    return Shown("pbMain", "Min") + " " + Shown("pbMain", "Max") + " " + Shown("pbMain", "Position") + " " +
           Shown("pbMain", "Style");
  }
};

TEST_F(ProgressDialogTest, NotModalDisplayFollowsSetVariableOfTheProgressAndHides) {
  AddDialog("progress");
  engine.variables.SetVariable("TITLE", "Acme", "test");
  Run({{"Display Dialog", {"progress", "R", "FALSE", "", "", ""}},
       {"Set Variable", {"PROGRESSTEXT", "Copying files"}},
       {"Set Variable", {"PROGRESS", "40"}},
       {"Comment", {"the loop reports the values before this statement"}}});

  EXPECT_EQ(Var("R"), "NOTMODAL");
  HeadlessWindow* shown = renderer.ShownWindow();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Handle(), engine.dialogs.Find("0")->handle());
  EXPECT_EQ(Var("WINDOWHANDLE"), std::to_string(shown->Handle()));
  EXPECT_EQ(Shown("txtStatus", "Caption"), "Copying files");
  EXPECT_EQ(MainBar(), "0 100 40 pbstNormal");
  EXPECT_EQ(engine.variables.GetVariable(ui::kProgressVariable), "40");
  EXPECT_EQ(engine.variables.GetVariable(ui::kProgressTextVariable), "Copying files");

  fixture.Run({{"Hide Dialog", {}}});
  EXPECT_FALSE(shown->Visible());
  EXPECT_EQ(Var("WINDOWHANDLE"), "0");
  EXPECT_FALSE(engine.dialogs.current_dialog());
}

TEST_F(ProgressDialogTest, RefreshShowsRangesTextsAndPercentages) {
  AddDialog("progress");
  engine.variables.SetVariable("TITLE", "Acme", "test");
  Run({{"Display Dialog", {"progress", "R", "FALSE", "", "", ""}}});
  struct Case {
    const char* mode;
    int64_t maximum, position;
    const char* download;  // the Tag-100 bar's variable
    const char* bar;
    const char* download_bar;
  } cases[] = {
      {"", 100, 25, "55", "0 100 25 pbstNormal", "55"},
      // Byte counts beyond the 32-bit range are shown in KiB.
      {"", 5'000'000'000, 2'500'000'000, "55", "0 4882812 2441406 pbstNormal", "55"},
      {"MARQUEE", 100, 70, "100", "0 4882812 2441406 pbstMarquee", "100"},
      {"marquee", 100, 70, "abc", "0 100 70 pbstNormal", "100"},  // only "MARQUEE"; no number fills
  };
  for (const Case& c : cases) {
    engine.variables.SetVariable("PROGRESSMODE", c.mode, "test");
    engine.variables.SetVariable("DOWNLOADPROGRESS", c.download, "test");
    EXPECT_FALSE(engine.dialogs.RefreshProgressDisplay("Step", false, 0, c.maximum, c.position));
    EXPECT_EQ(MainBar(), c.bar) << c.mode << " " << c.maximum;
    EXPECT_EQ(Shown("pbDownload", "Position"), c.download_bar) << c.download;
    EXPECT_EQ(Shown("txtStatus", "Caption"), "Step");
  }

  // Captions with variables are recomputed; "$KVOR$" takes the reserved variables, and the
  // cancel state is published when asked.
  engine.variables.SetVariable("TITLE", "Acme Tools", "test");
  engine.progress.Report("Registering", 0, 10, 5);
  renderer.QueueAnswer(platform::kIdYes);
  renderer.Click("btnCancel");
  EXPECT_TRUE(engine.dialogs.RefreshProgressDisplay("$KVOR$", true, 0, 0, 0));
  EXPECT_EQ(Shown("lblTitle", "Caption"), "Installing Acme Tools");
  EXPECT_EQ(Shown("txtStatus", "Caption"), "Registering");
  EXPECT_EQ(MainBar(), "0 10 5 pbstNormal");
  EXPECT_EQ(engine.variables.GetVariable(ui::kCancelledVariable), "TRUE");
}

}  // namespace
}  // namespace quillset::testing
