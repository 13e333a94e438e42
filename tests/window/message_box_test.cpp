// The renderer's message boxes on their own: every button set shows its buttons, the default
// one takes Enter, and the answer is the one of the button the user chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "tests/support/atspi/accessible.h"
#include "tests/support/test_support.h"

namespace quillset::testing::atspi {
namespace {

// The buttons of a window, in the order a screen reader meets them; mnemonic marks removed.
void CollectButtons(const Element& element, std::vector<std::string>& names) {
  for (const Element& child : element.Children()) {
    if (child.Role() == "push button") {
      std::string name = child.Name();
      std::erase(name, '_');
      names.push_back(name);
    }
    CollectButtons(child, names);
  }
}

TEST(MessageBoxWindow, EachButtonSetShowsItsButtonsAndAnswersTheChosenOne) {
  using namespace platform;
  struct Case {
    uint32_t style;
    std::vector<std::string> buttons;
    const char* chosen;
    int answer;
  } cases[] = {
      {kMbOk | kMbIconInformation, {"OK"}, "OK", kIdOk},
      {kMbOkCancel | kMbIconWarning, {"OK", "Cancel"}, "Cancel", kIdCancel},
      {kMbAbortRetryIgnore | kMbIconError, {"Abort", "Retry", "Ignore"}, "Retry", kIdRetry},
      {kMbYesNoCancel | kMbIconQuestion, {"Yes", "No", "Cancel"}, "No", kIdNo},
      {kMbYesNo | kMbIconQuestion, {"Yes", "No"}, "Yes", kIdYes},
      {kMbRetryCancel | kMbIconError, {"Retry", "Cancel"}, "Retry", kIdRetry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    RunningProgram probe({BinPath("renderer_probe"), BinPath("quillset-ui-gtk.so"), std::to_string(c.style), "Question",
                          "Go on?"});
    AccessibleApp app(probe);
    Element box = app.Window("Question");
    std::vector<std::string> buttons;
    WaitUntil(
        [&] {
          buttons.clear();
          CollectButtons(box, buttons);
          return buttons.size() == c.buttons.size();
        },
        kDefaultTimeout, "the box's buttons");
    std::sort(buttons.begin(), buttons.end());
    std::vector<std::string> expected = c.buttons;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(buttons, expected);
    app.FindByName("push button", c.chosen).Click();
    EXPECT_EQ(probe.WaitForExit(), 0) << probe.Err();
    EXPECT_EQ(probe.Out(), "answer=" + std::to_string(c.answer) + "\n");
  }
}

TEST(MessageBoxWindow, EnterChoosesTheDefaultButton) {
  using namespace platform;
  RunningProgram probe({BinPath("renderer_probe"), BinPath("quillset-ui-gtk.so"),
                        std::to_string(kMbYesNoCancel | kMbDefButton2), "Question", "Go on?"});
  AccessibleApp app(probe);
  app.Window("Question");
  // A display without a window manager gives the keyboard to the window under the pointer.
  app.FindByName("label", "Go on?").MouseClick();
  Element chosen = app.FindByName("push button", "No");
  WaitUntil([&] { return chosen.Focused(); }, kDefaultTimeout, "the default button to have the focus");
  constexpr unsigned kReturn = 0xff0d;
  PressKey(kReturn);
  EXPECT_EQ(probe.WaitForExit(), 0) << probe.Err();
  EXPECT_EQ(probe.Out(), "answer=" + std::to_string(kIdNo) + "\n");
}

}  // namespace
}  // namespace quillset::testing::atspi
