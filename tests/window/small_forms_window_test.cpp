// The engine's small forms in real windows, each shown alone by a probe and answered through the
// accessibility bus by its controls' designed names: the retry forms of web media (the typed
// proxy fields and the chosen way to go on come back as the answer, and each proxy label names
// its edit) and the language selection in a translation's code page. With QUILLSET_SCREENSHOTS
// set to a folder, a picture of each form is saved there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/atspi/accessible.h"
#include "tests/support/test_support.h"

namespace quillset::testing::atspi {
namespace {

void SavePicture(const Element& window, const std::string& picture) {
  const char* folder = std::getenv("QUILLSET_SCREENSHOTS");
  if (!folder) return;
  Rect box = window.ScreenExtents();
  // A moment for the window to be drawn before it is pictured.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto taken = RunProcess({BinPath("screenshot"), std::string(folder) + "/" + picture + ".png", std::to_string(box.x),
                           std::to_string(box.y), std::to_string(box.width), std::to_string(box.height)});
  EXPECT_EQ(taken.exit_code, 0) << taken.err;
}

TEST(RetryFormWindows, TheUsersAnswerComesBack) {
  struct Case {
    std::vector<std::string> arguments;
    const char* caption;
    std::function<void(const AccessibleApp&)> answer;
    const char* printed;
  } cases[] = {
      {{"proxy", "old.proxy", "8080", "ann", "secret"}, "Retry Download?",
       [](const AccessibleApp& app) {
         Element server = app.Find("Server");
         EXPECT_EQ(server.Text(), "old.proxy");
         // Each label names its edit for a screen reader.
         for (const char* edit : {"Server", "Port", "User", "Password"}) {
           std::vector<Element> labels = app.Find(edit).LabelledBy();
           ASSERT_EQ(labels.size(), 1u) << edit;
           EXPECT_EQ(labels[0].Id(), std::string("lbl") + edit);
         }
         server.SetText("proxy.example");
         app.Find("Port").SetText("3128");
         app.Find("btnYes").Click();
       },
       "retry server=proxy.example port=3128 user=ann password=secret\n"},
      {{"broken"}, "Retry Download?",
       [](const AccessibleApp& app) {
         EXPECT_TRUE(app.Find("Resume").Checked());
         app.Find("NewCopy").Click();
         app.Find("btnOK").Click();
       },
       "new copy\n"},
      {{"extraction"}, "Retry Extraction?",
       [](const AccessibleApp& app) {
         EXPECT_TRUE(app.Find("Download").Checked());
         app.Find("Extract").Click();
         app.Find("btnOK").Click();
       },
       "extract\n"},
  };
  TempDir prefix;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> argv = {BinPath("small_form_probe")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    RunningProgram probe(argv, {{"QUILLSET_PREFIX", prefix.path()}});
    AccessibleApp app(probe);
    SavePicture(app.Window(c.caption), "retry-" + c.arguments.front());
    c.answer(app);
    EXPECT_EQ(probe.WaitForExit(), 0) << probe.Err();
    EXPECT_EQ(probe.Out(), c.printed);
  }
}

// A retry form over the wizard window it belongs to: centred on it, and the wizard takes no
// input (a screen reader sees its controls disabled, a click does nothing) until the question
// is answered; then the wizard's controls work again, and its edit has the focus when the
// wizard has it again.
TEST(RetryFormWindows, TheWizardBehindTakesNoInputUntilTheAnswer) {
  TempDir prefix;
  RunningProgram probe({BinPath("small_form_probe"), "owned", "extraction"}, {{"QUILLSET_PREFIX", prefix.path()}});
  AccessibleApp app(probe);
  Element question = app.Window("Retry Extraction?");
  // The probe's wizard is 500 x 360 at 100, 80; the form 393 x 185.
  Rect box = question.ScreenExtents();
  EXPECT_EQ(box.x, 100 + (500 - 393) / 2);
  EXPECT_EQ(box.y, 80 + (360 - 185) / 2);
  Element name = app.Find("edtName"), next = app.Find("btnNext");
  EXPECT_FALSE(name.Enabled());
  EXPECT_FALSE(next.Enabled());
  // The bus answers an action before the program takes it: what tells is that the probe,
  // which ends at a click on Next, still runs once the wizard takes input again.
  next.Click();

  app.Find("Extract").Click();
  app.Find("btnOK").Click();
  WaitUntil([&] { return !probe.Out().empty(); }, kDefaultTimeout, "the answer");
  WaitUntil([&] { return name.Enabled() && next.Enabled(); }, kDefaultTimeout, "the wizard to take input again");
  EXPECT_EQ(probe.Out(), "extract\n");
  // A display without a window manager gives the keyboard to the window under the pointer.
  app.Window("Setup Wizard").MouseClick();
  WaitUntil([&] { return name.Focused(); }, kDefaultTimeout, "the wizard's edit to have the focus back");
  next.Click();
  EXPECT_EQ(probe.WaitForExit(), 0) << probe.Err();
  EXPECT_EQ(probe.Out(), "extract\nnext\n");
}

// The language form of a Russian setup: its texts come from a message file in Windows-1251 and
// reach the screen (and a screen reader) as the Cyrillic they are.
TEST(LanguageFormWindow, ShowsTheMessagesInTheirCodePageAndAnswersTheChoice) {
  TempDir prefix;
  std::string messages;
  for (int line = 1; line <= 115; ++line) {
    if (line == 38) messages += "\xCE\xCA";  // "ОК"
    if (line == 39) messages += "\xCE\xF2\xEC\xE5\xED\xE0";  // "Отмена"
    if (line == 89) messages += "\xC2\xFB\xE1\xEE\xF0 \xFF\xE7\xFB\xEA\xE0 \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8";
    if (line == 90) messages += "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xFF\xE7\xFB\xEA \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8:";
    messages += "\r\n";
  }
  WriteFile(prefix / "messages.ru", messages);
  RunningProgram probe({BinPath("small_form_probe"), "language", "1251", prefix / "messages.ru", "English", "Russian"},
                       {{"QUILLSET_PREFIX", prefix.path()}});
  AccessibleApp app(probe);
  Element window = app.Window("Выбор языка установки");
  SavePicture(window, "language-ru");
  EXPECT_EQ(app.Find("Label1").Name(), "Выберите язык установки:");
  EXPECT_EQ(app.Find("BitBtn2").Name(), "Отмена");
  app.Find("LangCombo").SelectChild(1);
  app.Find("BitBtn1").Click();
  EXPECT_EQ(probe.WaitForExit(), 0) << probe.Err();
  EXPECT_EQ(probe.Out(), "Russian\n");
}

}  // namespace
}  // namespace quillset::testing::atspi
