// The accessibility harness against a real GTK window (the probe): what a window test does with
// it, and what it says when a lookup fails.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/atspi/accessible.h"
#include "tests/support/test_support.h"

namespace quillset::testing::atspi {
namespace {

// The fixture starts the probe_window program and attaches an AccessibleApp to it, so each test
// drives the probe's controls over the accessibility bus by id, or by role and name. Actions
// return before the probe has handled them, so changed state is polled with WaitUntil rather than
// read at once. The probe prints one line of its final state and the answer it got, which the
// tests compare whole. If a test fails, TearDown adds the probe's stderr to the output.
class ProbeWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The stderr is printed only after a failure, so passing runs stay quiet.
    if (HasFailure()) std::cerr << "probe's stderr:\n" << probe_.Err();
  }

  RunningProgram probe_{{BinPath("probe_window")}};
  // app_ is built from probe_, so probe_ must stay declared first; members are built in
  // declaration order.
  AccessibleApp app_{probe_};
};

TEST_F(ProbeWindowTest, InputReachesTheProgramAndYesEndsIt) {
  ASSERT_EQ(app_.Window("Probe").Role(), "frame");

  Element name = app_.Find("edtName");
  name.SetText("Test User");
  EXPECT_EQ(name.Text(), "Test User");

  Element option = app_.Find("chkOption");
  EXPECT_EQ(option.Name(), "Option");
  EXPECT_FALSE(option.Checked());
  option.Click();
  WaitUntil([&] { return option.Checked(); }, kDefaultTimeout, "the option to be checked");

  Element language = app_.Find("cbLanguage");
  EXPECT_EQ(language.Name(), "English");
  // Index 1 is the second entry. The name changes only once the program has handled the selection,
  // hence the wait.
  language.SelectChild(1);
  WaitUntil([&] { return language.Name() == "Deutsch"; }, kDefaultTimeout, "the language to change");

  Element speed = app_.Find("tbSpeed");
  speed.SetValue(7);
  EXPECT_EQ(speed.Value(), 7);

  // The click returns before the program blocks in the modal question.
  app_.Find("btnNext").Click();
  // The Yes button's name carries its mnemonic mark, so it is looked up as "_Yes"; the No button
  // in the next test has none.
  app_.FindByName("push button", "_Yes").Click();

  EXPECT_EQ(probe_.WaitForExit(), 0);
  // The tree is left alone here, so every row reads off and selected is empty.
  EXPECT_EQ(probe_.Out(),
            "name=Test User option=on language=Deutsch speed=7 items: Alpha=off Alpha child=off Beta=off selected= "
            "answer=yes\n");
}

TEST_F(ProbeWindowTest, TreeRowsExpandAndCheckAndNoKeepsTheWindow) {
  Element items = app_.Find("tvItems");
  constexpr int kCheckColumn = 0, kLabelColumn = 1;
  EXPECT_THROW(items.Cell("Alpha child", kLabelColumn), std::runtime_error);  // the row is closed

  Element alpha = items.Cell("Alpha", kLabelColumn);
  EXPECT_FALSE(alpha.Expanded());
  alpha.SetExpanded(true);
  WaitUntil([&] { return alpha.Expanded(); }, kDefaultTimeout, "the row Alpha to open");
  // The child row can be found only after its parent is expanded; the throw above shows the closed
  // case.
  Element child_check = items.Cell("Alpha child", kCheckColumn);
  child_check.MouseClick();
  WaitUntil([&] { return child_check.Checked(); }, kDefaultTimeout, "the row Alpha child to be checked");
  EXPECT_FALSE(items.Cell("Beta", kCheckColumn).Checked());
  items.SelectRow("Beta");
  WaitUntil([&] { return items.Cell("Beta", kLabelColumn).Selected(); }, kDefaultTimeout, "the row Beta to be selected");

  app_.Find("btnNext").Click();
  app_.FindByName("push button", "No").Click();
  // After No the probe does not exit, so WaitForExit cannot be used and its output is polled for
  // the answer instead.
  WaitUntil([&] { return probe_.Out().find("answer=no") != std::string::npos; }, kDefaultTimeout, "the probe's answer");
  EXPECT_EQ(probe_.Out(),
            "name= option=off language=English speed=0 items: Alpha=off Alpha child=on Beta=off selected=Beta answer=no\n");
  // The question window closes on its own time, after the answer is printed; only the main window
  // should be left.
  WaitUntil([&] { return app_.Windows().size() == 1; }, kDefaultTimeout, "the question to close");
  EXPECT_EQ(app_.Windows().front().Name(), "Probe");
}

TEST_F(ProbeWindowTest, ProgressAndGeometryAreRead) {
  Element progress = app_.Find("pbMain");
  // The bar fills while the probe runs, so the test waits until its value reaches the maximum.
  WaitUntil([&] { return progress.Value() == progress.Maximum(); }, kDefaultTimeout, "the progress bar to fill");

  Rect window = app_.Window("Probe").Extents();
  Rect next = app_.Find("btnNext").Extents();
  Rect name = app_.Find("edtName").Extents();
  EXPECT_GT(next.width, 0);
  EXPECT_GT(next.height, 0);
  EXPECT_GE(next.x, 0);
  // The button's box must fit inside the window's: with a window 400 wide, a button at x 300 may
  // be at most 100 wide.
  EXPECT_LE(next.x + next.width, window.width);
  EXPECT_LE(next.y + next.height, window.height);
  EXPECT_LT(name.y + name.height, next.y);  // the entry is packed above the button
}

TEST_F(ProbeWindowTest, FailedLookupsSayWhatWasWantedAndWhatWasThere) {
  // A short timeout keeps each failing lookup to a fifth of a second instead of the default wait.
  constexpr Seconds kShort{0.2};
  // A process that never opens a window. The last case expects the error to name its pid and to
  // list the probe as a process that has windows.
  RunningProgram no_window{{"/bin/sleep", "30"}};
  struct Case {
    const char* lookup;
    std::function<void()> run;
    std::vector<std::string> mentioned;
  };
  const Case cases[] = {
      {"an unknown id", [&] { app_.Find("btnMissing", kShort); }, {"'btnMissing'", "btnNext", "edtName", "tvItems"}},
      {"an unknown caption", [&] { app_.Window("Setup", kShort); }, {"'Setup'", "frame 'Probe'"}},
      {"an unknown button", [&] { app_.FindByName("push button", "Cancel", kShort); }, {"'Cancel'", "'Next'"}},
      {"an unknown action", [&] { app_.Find("chkOption").DoAction("open"); }, {"'open'", "id=chkOption", "click"}},
      {"an unknown row", [&] { app_.Find("tvItems").Cell("Gamma", 0); }, {"'Gamma'", "'Alpha'", "'Beta'"}},
      {"a missing interface", [&] { app_.Find("btnNext").SetText("x"); }, {"id=btnNext", "editable text"}},
      {"a process without windows",
       [&] { AccessibleApp(no_window.Pid(), kShort); },
       {std::to_string(no_window.Pid()), "probe_window (" + std::to_string(probe_.Pid()) + ")"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lookup);
    try {
      c.run();
      // Reached only when the lookup threw nothing.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      // Each expected fragment must appear in the message; on a miss, the whole message and the
      // missing fragment are printed.
      for (const auto& part : c.mentioned) EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what() << "\nlacks " << part;
    }
  }
}

}  // namespace
}  // namespace quillset::testing::atspi
