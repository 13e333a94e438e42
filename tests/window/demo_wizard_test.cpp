// The demo setup's wizard in real windows, walked to the end: Escape asks whether to cancel,
// the window menu offers the About box, the licence must be accepted before Next works, the
// folder browser opens where the target is, a component's image opens its menu, the product is
// installed, the finish page closes the setup. The localized demo asks for its language first
// and then speaks it on every page and in its messages. With QUILLSET_SCREENSHOTS set to a
// folder, a picture of every page is saved there (the pictures of the documentation are made
// this way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "tests/support/atspi/accessible.h"
#include "tests/support/test_support.h"

namespace quillset::testing {
namespace {

namespace fs = std::filesystem;
using atspi::AccessibleApp;
using atspi::Element;
using atspi::RunningProgram;
using atspi::WaitUntil;

// The leak check at exit stops every thread of the process; the toolkit's file chooser leaves
// threads of its own that the check's tracer crashes on. Silent runs check the engine's leaks.
constexpr const char* kNoLeakCheck = "detect_leaks=0";

class DemoWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = RunProcess({"/bin/bash", SourcePath(build_script_), BinPath(""), out_.path()}, {}, 300);
    ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
    fs::create_directories(out_ / "prefix");
    program_ = std::make_unique<RunningProgram>(
        std::vector<std::string>{out_ / "setup/setup", "/l=" + (out_ / "trace.log")},
        std::map<std::string, std::string>{{"QUILLSET_PREFIX", out_ / "prefix"}, {"ASAN_OPTIONS", kNoLeakCheck}});
    app_ = std::make_unique<AccessibleApp>(*program_);
  }
  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "engine's stderr:\n" << program_->Err();
  }

  // Waits for the page captioned so (the wizard adds its own name to the caption) and saves its
  // picture when asked to.
  Element Page(const std::string& caption, const std::string& picture) {
    std::optional<Element> page;
    WaitUntil(
        [&] {
          for (const Element& window : app_->Windows())
            if (window.Name().starts_with(caption) && window.Showing()) page = window;
          return page.has_value();
        },
        atspi::kDefaultTimeout, "the page '" + caption + "'");
    if (const char* folder = std::getenv("QUILLSET_SCREENSHOTS")) {
      atspi::Rect box = page->ScreenExtents();
      // A moment for the window to be drawn before it is pictured.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      auto taken = RunProcess({BinPath("screenshot"), std::string(folder) + "/" + picture + ".png", std::to_string(box.x),
                               std::to_string(box.y), std::to_string(box.width), std::to_string(box.height)});
      EXPECT_EQ(taken.exit_code, 0) << taken.err;
    }
    return *page;
  }

  std::string build_script_ = "examples/demo/build.sh";
  TempDir out_;
  std::unique_ptr<RunningProgram> program_;
  std::unique_ptr<AccessibleApp> app_;
};

TEST_F(DemoWizard, WalksToTheEndAndInstalls) {
  Page("Welcome to Quillset Demo", "1-welcome");
  // Escape is the Cancel button's key; the user thinks better of it. (A click first: a display
  // without a window manager gives the keyboard to the window under the pointer.)
  app_->Find("lblWelcome").MouseClick();
  constexpr unsigned kEscape = 0xff1b;
  atspi::PressKey(kEscape);
  app_->FindByName("push button", "No").Click();
  // The window menu's About item tells what drew the wizard.
  app_->Find("lblWelcome").MouseClick(3);
  app_->FindByName("menu item", "About Quillset Wizard...").Click();
  Element about = app_->Window("Quillset Wizard");
  EXPECT_TRUE(about.Showing());
  app_->FindByName("push button", "OK").Click();
  app_->Find("btnNext").Click();

  Page("License Agreement", "2-license");
  Element next = app_->Find("btnNext");
  EXPECT_FALSE(next.Enabled());
  app_->Find("rbAccept").Click();
  WaitUntil([&] { return next.Enabled(); }, atspi::kDefaultTimeout, "Next to be enabled by the accepted licence");
  next.Click();

  Page("Destination Folder", "3-destination");
  Element target = app_->Find("edtTarget");
  EXPECT_EQ(target.Text(), "C:\\Program Files (x86)\\Quillset Demo\\");
  // The folder browser opens at the nearest folder of the target that exists; choosing it keeps
  // the product's own folder below it.
  app_->Find("btnBrowse").Click();
  Element shown_folder = app_->FindByName("toggle button", "Program Files (x86)");
  WaitUntil([&] { return shown_folder.Checked(); }, atspi::kDefaultTimeout, "the browser to open at Program Files (x86)");
  app_->FindByName("push button", "OK").Click();
  WaitUntil([&] { return target.Text() == "C:\\Program Files (x86)\\Quillset Demo\\"; }, atspi::kDefaultTimeout,
            "the target to keep its product folder");
  app_->Find("btnNext").Click();

  Page("Select Features", "4-components");
  // A click on a component's image opens its menu; the menu's choices set the component's state,
  // which its check box tells.
  Element features = app_->Find("tvFeatures");
  constexpr int kChoiceColumn = 0, kImageColumn = 1;
  features.Cell("Program", kImageColumn).MouseClick();
  app_->FindByName("menu item", "Entire feature will be unavailable").Click();
  WaitUntil([&] { return !features.Cell("Program", kChoiceColumn).Checked(); }, atspi::kDefaultTimeout,
            "Program not to be installed");
  features.Cell("Program", kImageColumn).MouseClick();
  app_->FindByName("menu item", "Will be installed on local hard drive").Click();
  WaitUntil([&] { return features.Cell("Program", kChoiceColumn).Checked(); }, atspi::kDefaultTimeout,
            "Program to be installed again");
  app_->Find("btnNext").Click();

  Page("Completing the Quillset Demo Setup", "5-finish");
  app_->Find("btnFinish").Click();
  EXPECT_EQ(program_->WaitForExit(), 0);
  EXPECT_TRUE(fs::exists(out_ / "prefix/drive_c/Program Files (x86)/Quillset Demo/readme.txt"));
}

class LocalizedDemoWizard : public DemoWizard {
 protected:
  LocalizedDemoWizard() { build_script_ = "examples/demo-localized/build.sh"; }
};

TEST_F(LocalizedDemoWizard, SpeaksTheLanguageChosenFirst) {
  Page("Select Setup Language", "de-0-language");
  Element languages = app_->Find("LangCombo");
  languages.SelectChild(2);  // English, French, German
  app_->Find("BitBtn1").Click();

  Page("Willkommen bei Quillset Demo", "de-1-welcome");
  EXPECT_EQ(app_->Find("btnNext").Name(), "Weiter >");
  // The engine's messages come from the German message file.
  app_->Find("btnCancel").Click();
  app_->FindByName("label", "Möchten Sie die Installation wirklich abbrechen?");
  app_->FindByName("push button", "No").Click();  // the buttons of a message box are the system's
  app_->Find("btnNext").Click();

  Page("Lizenzvertrag", "de-2-license");
  app_->Find("rbAccept").Click();
  Element next = app_->Find("btnNext");
  WaitUntil([&] { return next.Enabled(); }, atspi::kDefaultTimeout, "Next to be enabled by the accepted licence");
  next.Click();
  Page("Zielordner", "de-3-destination");
  EXPECT_EQ(app_->Find("btnBrowse").Name(), "Durchsuchen...");
  app_->Find("btnNext").Click();
  Page("Funktionen auswählen", "de-4-components");
  app_->Find("btnNext").Click();
  Page("Fertigstellen des Setups von Quillset Demo", "de-5-finish");
  app_->Find("btnFinish").Click();
  EXPECT_EQ(program_->WaitForExit(), 0);
  EXPECT_TRUE(fs::exists(out_ / "prefix/drive_c/Program Files (x86)/Quillset Demo/readme.txt"));
}

}  // namespace
}  // namespace quillset::testing
