// The web media's retry forms in real windows, each shown alone by a probe and answered through
// the accessibility bus by its controls' designed names: the typed proxy fields and the chosen
// way to go on come back as the answer, and each proxy label names its edit. With
// QUILLSET_SCREENSHOTS set to a folder, a picture of each form is saved there.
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
    std::vector<std::string> argv = {BinPath("retry_form_probe")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    RunningProgram probe(argv, {{"QUILLSET_PREFIX", prefix.path()}});
    AccessibleApp app(probe);
    SavePicture(app.Window(c.caption), "retry-" + c.arguments.front());
    c.answer(app);
    EXPECT_EQ(probe.WaitForExit(), 0) << probe.Err();
    EXPECT_EQ(probe.Out(), c.printed);
  }
}

}  // namespace
}  // namespace quillset::testing::atspi
