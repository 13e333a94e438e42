// Setups with designed dialogs in real windows, driven through the accessibility bus by each
// control's designed name: what the user does ends in the bound variables, which a last page
// shows; Cancel asks first; the designed geometry holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/atspi/accessible.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/packages/test_product.h"
#include "tests/support/setup_fixture.h"
#include "tests/support/test_support.h"

namespace quillset::testing {
namespace {

using atspi::AccessibleApp;
using atspi::Element;
using atspi::RunningProgram;
using atspi::WaitUntil;

std::string Form(const std::string& name) { return ReadFile(SourcePath("tests/dialogs/forms/" + name + ".dfm")); }

// The last page shows the variables the wizard bound, one per line.
const char* kSummary =
    "object Summary: TPoolTemplate\r\n"
    "  Caption = 'Summary'\r\n"
    "  ClientHeight = 300\r\n"
    "  ClientWidth = 420\r\n"
    "  object lblSummary: TLabel\r\n"
    "    Left = 8\r\n    Top = 8\r\n    Width = 400\r\n    Height = 250\r\n"
    "    WordWrap = True\r\n"
    "    Caption = 'DESKTOPICON=$DESKTOPICON$;JUSTME=$JUSTME$;ALLUSERS=$ALLUSERS$;SETUPTYPE=$SETUPTYPE$;"
    "FULLNAME=$FULLNAME$;SERIAL=$SERIAL$;LEVEL=$LEVEL$;LANGUAGES=$LANGUAGES$;EXTRAS=$EXTRAS$;STYLE=$STYLE$;"
    "TARGETDIR=$TARGETDIR$;R=$R$'\r\n"
    "  end\r\n"
    "  object btnFinish: TButton\r\n"
    "    Tag = 1\r\n    Left = 336\r\n    Top = 268\r\n    Width = 75\r\n    Height = 23\r\n"
    "    Caption = '&Finish'\r\n"
    "  end\r\n"
    "end\r\n";

Statement Page(const std::string& name) { return {"Display Dialog", {name, "R", "", "", "", ""}}; }

class WizardWindow : public ::testing::Test {
 protected:
  void Start(const std::vector<Statement>& statements, const std::vector<std::string>& pages,
             const std::string& package = "package", const std::string& product_code = "") {
    setup_ = std::make_unique<SetupFolder>(root_, product_code.empty() ? ScriptOf(statements)
                                                                       : ScriptOf(statements, product_code));
    std::vector<std::pair<std::string, std::string>> resources;
    for (const std::string& page : pages) resources.emplace_back(page + ".dfm", page == "summary" ? kSummary : Form(page));
    resources.insert(resources.end(), extra_resources_.begin(), extra_resources_.end());
    setup_->AddResources(resources);
    setup_->AddFile("setup.msi", package);
    std::map<std::string, std::string> environment = {{"QUILLSET_PREFIX", prefix_.path()}};
    environment.insert(extra_environment_.begin(), extra_environment_.end());
    program_ = std::make_unique<RunningProgram>(
        std::vector<std::string>{setup_->engine(), "/l=" + prefix_.path() + "/trace.log"}, environment);
    app_ = std::make_unique<AccessibleApp>(*program_);
  }
  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "engine's stderr:\n" << program_->Err();
  }
  // Every control of the options page at the place and size options.dfm gives it.
  void ExpectDesignedGeometry() {
    std::regex object(R"(object (\w+): \w+)"), number(R"((Left|Top|Width|Height) = (\d+))");
    std::string current;
    std::map<std::string, std::map<std::string, int>> values;
    std::istringstream lines(Form("options"));
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (std::regex_search(line, match, object)) current = match[1];
      else if (std::regex_search(line, match, number)) values[current][match[1]] = std::stoi(match[2]);
    }
    // Lists and memos scroll inside a frame: the part a screen reader works with lies within it.
    const std::vector<std::string> framed = {"memNotes", "lbLanguages", "clbExtras", "tvStyle"};
    for (const auto& [id, box] : values) {
      if (id == "Options" || !box.count("Width")) continue;
      SCOPED_TRACE(id);
      atspi::Rect shown = app_->Find(id).Extents();
      const int frame = std::count(framed.begin(), framed.end(), id) ? 2 : 0;
      EXPECT_NEAR(shown.x, box.at("Left") + frame / 2.0, frame / 2.0);
      EXPECT_NEAR(shown.y, box.at("Top") + frame / 2.0, frame / 2.0);
      EXPECT_NEAR(shown.width, box.at("Width") - frame, frame);
      EXPECT_NEAR(shown.height, box.at("Height") - frame, frame);
    }
  }
  // Waits until the HTML viewer shows the document of that title.
  static void ExpectDocument(const Element& viewer, const std::string& title) {
    std::function<bool(const Element&)> titled = [&](const Element& element) {
      if (element.Role() == "document frame" && element.Name() == title) return true;
      for (const Element& child : element.Children())
        if (titled(child)) return true;
      return false;
    };
    WaitUntil([&] { return titled(viewer); }, atspi::kDefaultTimeout, "the document '" + title + "' in the viewer");
  }
  // Waits for the page whose caption starts so (the wizard adds its own name), and answers
  // its control of that id.
  Element On(const std::string& caption, const std::string& id) {
    WaitUntil(
        [&] {
          for (const Element& window : app_->Windows())
            if (window.Name().starts_with(caption) && window.Showing()) return true;
          return false;
        },
        atspi::kDefaultTimeout, "a window captioned '" + caption + "...'");
    return app_->Find(id);
  }

  TempDir root_, prefix_;
  // Support files beside the dialogs: pages, texts.
  std::vector<std::pair<std::string, std::string>> extra_resources_;
  std::map<std::string, std::string> extra_environment_;
  std::unique_ptr<SetupFolder> setup_;
  std::unique_ptr<RunningProgram> program_;
  std::unique_ptr<AccessibleApp> app_;
};

TEST_F(WizardWindow, AWalkForwardAndBackBindsWhatTheUserSets) {
  Start({{"Set Variable", {"TARGETDIR", "C:\\Program Files\\Acme\\"}},
         {"Wizard Loop", {}}, Page("welcome"), Page("options"), Page("destination"), Page("summary"), End()},
        {"welcome", "options", "destination", "summary"});

  On("Welcome to ", "btnNext").Click();

  On("Options", "chkDesktop").Click();
  app_->Find("rbJustMe").Click();
  app_->Find("cboType").SelectChild(1);
  app_->Find("edtName").SetText("Jane Doe");
  app_->Find("edtSerial").SetText("ABCDE");
  app_->Find("tbLevel").SetValue(3);
  Element languages = app_->Find("lbLanguages");
  languages.SelectRow("English");
  Element extras = app_->Find("clbExtras");
  extras.Cell("Sources", 0).MouseClick();
  Element style = app_->Find("tvStyle");
  style.Cell("Modern", 2).SetExpanded(true);  // after the check box and the image
  style.SelectRow("Dark");
  WaitUntil([&] { return app_->Find("rbJustMe").Checked() && !app_->Find("rbAllUsers").Checked(); },
            atspi::kDefaultTimeout, "the other radio button to be unchecked");
  WaitUntil([&] { return extras.Cell("Sources", 0).Checked(); }, atspi::kDefaultTimeout, "Sources to be checked");
  app_->Find("btnNext").Click();

  Element target = On("Destination Folder", "edtTarget");
  EXPECT_EQ(target.Text(), "C:\\Program Files\\Acme\\");
  target.SetText("C:\\Apps\\Acme\\");
  app_->Find("btnBack").Click();

  // The options page shows what was set, then the walk goes on to the end.
  Element desktop = On("Options", "chkDesktop");
  EXPECT_TRUE(desktop.Checked());
  EXPECT_EQ(app_->Find("edtName").Text(), "Jane Doe");
  EXPECT_EQ(app_->Find("cboType").Name(), "Complete");
  app_->Find("btnNext").Click();
  On("Destination Folder", "btnNext").Click();

  std::string summary = On("Summary", "lblSummary").Name();
  summary = std::regex_replace(summary, std::regex("\r?\n"), "/");
  EXPECT_EQ(summary,
            "DESKTOPICON=TRUE;JUSTME=TRUE;ALLUSERS=FALSE;SETUPTYPE=Complete;FULLNAME=Jane Doe;SERIAL=ABCDE;LEVEL=3;"
            "LANGUAGES=English/;EXTRAS=Sources/;STYLE=Dark;TARGETDIR=C:\\Apps\\Acme\\;R=NEXT");
  app_->Find("btnFinish").Click();
  EXPECT_EQ(program_->WaitForExit(), 0);
}

TEST_F(WizardWindow, CancelAsksRefusedThenConfirmed) {
  Start({{"Wizard Loop", {}}, Page("welcome"), End(), If("R", "CANCEL"), ExitWith("42"), End()}, {"welcome"});
  On("Welcome to ", "btnCancel").Click();
  Element no = app_->FindByName("push button", "No");
  // The page behind the question takes no input until it is answered.
  Element next = app_->Find("btnNext");
  EXPECT_FALSE(next.Enabled());
  no.Click();
  // Still there, and asked again.
  WaitUntil([&] { return next.Enabled(); }, atspi::kDefaultTimeout, "the page to take input again");
  On("Welcome to ", "btnCancel").Click();
  app_->FindByName("push button", "Yes").Click();
  EXPECT_EQ(program_->WaitForExit(), 42);
}

TEST_F(WizardWindow, ContentControlsShowTheSetupsPageAndRichText) {
  extra_resources_ = {
      {"readme.dfm",
       "object Readme: TPoolTemplate\r\n  Caption = 'Read Me'\r\n  ClientHeight = 300\r\n  ClientWidth = 420\r\n"
       "  object htmPage: THTMLViewer\r\n    Tag = 1\r\n    Left = 8\r\n    Top = 8\r\n    Width = 400\r\n"
       "    Height = 120\r\n  end\r\n"
       "  object rtfNotes: TRichEdit\r\n    Tag = 1\r\n    Left = 8\r\n    Top = 136\r\n    Width = 400\r\n"
       "    Height = 100\r\n    ReadOnly = True\r\n  end\r\n"
       "  object btnNext: TButton\r\n    Tag = 1\r\n    Left = 336\r\n    Top = 268\r\n    Width = 75\r\n"
       "    Height = 23\r\n    Caption = '&Next'\r\n  end\r\nend\r\n"},
      {"index.htm", "<html><head><title>About the product</title></head><body><h1>Hello</h1><p>Read me first.</p>"
                    "</body></html>"},
      {"readme.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\b Bold} words\\par caf\\'e9\\par}"},
  };
  Start({{"Display Dialog", {"readme", "R", "TRUE", "", "", ""}}}, {});
  // The page's document carries its title; the rich edit shows the text without the markup.
  ExpectDocument(On("Read Me", "htmPage"), "About the product");
  EXPECT_EQ(app_->Find("rtfNotes").Text(), "Bold words\ncaf\u00e9");
  app_->Find("btnNext").Click();
  EXPECT_EQ(program_->WaitForExit(), 0);
}

// A page that asks to be followed by another: after its delay the viewer shows the next page,
// whose title becomes the window's caption.
TEST_F(WizardWindow, APageThatRefreshesIsFollowedAfterItsDelay) {
  extra_resources_ = {
      {"tour.dfm",
       "object Tour: TPoolTemplate\r\n  Caption = 'Tour'\r\n  ClientHeight = 300\r\n  ClientWidth = 420\r\n"
       "  object htmPage: THTMLViewer\r\n    Tag = 1\r\n    Left = 8\r\n    Top = 8\r\n    Width = 400\r\n"
       "    Height = 240\r\n  end\r\n"
       "  object btnNext: TButton\r\n    Tag = 1\r\n    Left = 336\r\n    Top = 268\r\n    Width = 75\r\n"
       "    Height = 23\r\n    Caption = '&Next'\r\n  end\r\nend\r\n"},
      {"index.htm", "<html><head><title>First stop</title><meta http-equiv=\"refresh\" content=\"1; url=second.htm\">"
                    "</head><body><p>One moment.</p></body></html>"},
      {"second.htm", "<html><head><title>Second stop</title></head><body><p>Arrived.</p></body></html>"},
  };
  Start({{"Display Dialog", {"tour", "R", "TRUE", "", "", ""}}}, {});
  ExpectDocument(On("Second stop", "htmPage"), "Second stop");
  app_->Find("btnNext").Click();
  EXPECT_EQ(program_->WaitForExit(), 0);
}

// A glyph as a dialog file stores it: the bitmap file's size, then the file, in hexadecimal.
std::string GlyphData(const std::string& bitmap) {
  std::string bytes;
  for (size_t i = 0; i < 4; ++i) bytes += static_cast<char>((bitmap.size() >> (8 * i)) & 0xFF);
  bytes += bitmap;
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) hex += "\r\n      ";
    hex += kDigits[static_cast<uint8_t>(bytes[i]) >> 4];
    hex += kDigits[static_cast<uint8_t>(bytes[i]) & 0xF];
  }
  return "{" + hex + "}";
}

// A glyph shows the first of its images, its bottom-left colour transparent: of a strip of two
// 16 x 16 glyphs, a blue square on red and all green, only the blue square is seen.
TEST_F(WizardWindow, AButtonShowsTheFirstGlyphWithoutItsTransparentColour) {
  constexpr Colour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
  const std::string strip = BitmapFile(32, 16, [&](int x, int y) {
    if (x >= 16) return kGreen;
    return x >= 4 && x < 12 && y >= 4 && y < 12 ? kBlue : kRed;
  });
  extra_resources_ = {
      {"glyphs.dfm", "object Glyphs: TPoolTemplate\r\n  Caption = 'Glyphs'\r\n  ClientHeight = 120\r\n"
                     "  ClientWidth = 300\r\n"
                     "  object btnNext: TBitBtn\r\n    Tag = 1\r\n    Left = 100\r\n    Top = 40\r\n    Width = 100\r\n"
                     "    Height = 40\r\n    Caption = '&Go'\r\n    NumGlyphs = 2\r\n    Glyph.Data = " +
                         GlyphData(strip) + "\r\n  end\r\nend\r\n"},
  };
  Start({{"Display Dialog", {"glyphs", "R", "TRUE", "", "", ""}}}, {});
  Element button = On("Glyphs", "btnNext");
  const atspi::Rect box = button.ScreenExtents();
  WaitUntil(
      [&] {
        BitmapPixels shown = PictureOfScreen(box.x, box.y, box.width, box.height, prefix_ / "button.bmp");
        int blue = 0, red = 0, green = 0;
        for (int y = 0; y < shown.height(); ++y) {
          for (int x = 0; x < shown.width(); ++x) {
            const Colour pixel = shown.At(x, y);
            blue += pixel == kBlue;
            red += pixel == kRed;
            green += pixel == kGreen;
          }
        }
        if (blue == 64 && red == 0 && green == 0) return true;
        throw std::runtime_error("blue " + std::to_string(blue) + ", red " + std::to_string(red) + ", green " +
                                 std::to_string(green) + " pixels");
      },
      atspi::kDefaultTimeout, "the button to show the blue square alone");
  button.Click();
  EXPECT_EQ(program_->WaitForExit(), 0);
}

// A product of that many files of 16 KiB; with many its installation lasts some seconds.
std::string Package(const TempDir& work, const std::string& product_code, int file_count) {
  std::mt19937 random(11);
  std::vector<TestFile> files;
  for (int i = 0; i < file_count; ++i) {
    std::string content(16 << 10, '\0');
    for (char& c : content) c = static_cast<char>(random());
    files.push_back({"file" + std::to_string(i), "file" + std::to_string(i) + ".bin", content});
  }
  TestProduct product{.product_code = product_code,
                      .upgrade_code = "{3B1E2F30-4A5B-4C6D-8E9F-0A1B2C3D4E52}",
                      .name = "Followed",
                      .components = {{.id = "Main", .guid = "{3B1E2F30-4A5B-4C6D-8E9F-0A1B2C3D4E53}", .files = files}},
                      .features = {{"Complete", {"Main"}}}};
  return ReadFile(product.Build(work.path(), "followed"));
}

TEST_F(WizardWindow, AProgressDialogFollowsARealInstallation) {
  const std::string product = "{3B1E2F30-4A5B-4C6D-8E9F-0A1B2C3D4E51}";
  TempDir work;
  Start({{"Display Dialog", {"progress", "R", "FALSE", "", "", ""}},
         {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}},
         {"Hide Dialog", {}},
         If("RESULT", "COMPLETE"), ExitWith("42"), End()},
        {"progress"}, Package(work, product, 2500), product);
  Element bar = On("Installing ", "pbMain");
  Element status = app_->Find("txtStatus");
  std::set<double> positions;
  std::set<std::string> texts;
  // Watches the bar and the text until the setup ends.
  std::optional<int> exit_code;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!exit_code && std::chrono::steady_clock::now() < give_up) {
    try {
      positions.insert(bar.Value());
      texts.insert(status.Name());
    } catch (const std::runtime_error&) {  // the dialog is gone
    }
    try {
      exit_code = program_->WaitForExit(atspi::Seconds(0.05));
    } catch (const std::runtime_error&) {  // still running
    }
  }
  EXPECT_EQ(exit_code, 42);
  EXPECT_GE(std::count_if(positions.begin(), positions.end(), [](double p) { return p > 0; }), 1)
      << ::testing::PrintToString(positions);
  EXPECT_GE(texts.size(), 2u) << ::testing::PrintToString(texts);
}

// An installation over the installed product that lacks its sources asks for them in a folder
// browser over the progress dialog, which takes no input meanwhile. The folder above a "data"
// folder that holds the package is taken, and the installation goes on from there.
TEST_F(WizardWindow, MissingSourcesAreAskedForOverTheProgressDialog) {
  const std::string product = "{3B1E2F30-4A5B-4C6D-8E9F-0A1B2C3D4E61}";
  TempDir work, media;
  const std::string package = Package(work, product, 1);
  std::filesystem::create_directories(media / "data");
  WriteFile(media / "data/setup.msi", package);
  // The toolkit's file chooser leaves threads and memory of its own behind.
  extra_environment_ = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  Start({{"Display Dialog", {"progress", "R", "FALSE", "", "", ""}},
         {"Set Variable", {"MAINTENANCE", "TRUE"}},
         {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}},
         {"Hide Dialog", {}},
         If("RESULT", "COMPLETE"), ExitWith("42"), End()},
        {"progress"}, package, product);
  Element browser = app_->Window("Please locate your original setup sources to continue operation");
  Element cancel = On("Installing ", "btnCancel");
  EXPECT_FALSE(cancel.Enabled());
  // A "/" typed into the browser opens its location, which takes the folder.
  atspi::TypeText("/");
  Element location = app_->FindByName("text", "");
  WaitUntil([&] { return location.Text() == "/"; }, atspi::kDefaultTimeout, "the location to open");
  location.SetText(media.path() + "/");
  app_->FindByName("push button", "OK").Click();
  EXPECT_EQ(program_->WaitForExit(), 42);
}

// The wizard hides into the notification area and comes back. The display has neither a tray
// nor a notification service: the icon and the balloon are simply not seen.
TEST_F(WizardWindow, TheWizardHidesIntoTheTrayAndIsRestored) {
  Start({{"Display Dialog", {"welcome", "R", "FALSE", "", "", ""}},
         {"System Tray", {"TRUE", "FALSE", "FALSE", "FALSE"}},
         {"MessageBalloon", {"Acme", "Working in the background", "0", "10"}},
         {"MessageBox", {"Tray", "The wizard is in the tray", "0", "1", "R"}},
         {"System Tray", {"FALSE", "FALSE", "TRUE", "FALSE"}},
         {"MessageBox", {"Back", "The wizard is back", "0", "1", "R"}}},
        {"welcome"});
  auto welcome_showing = [&] {
    for (const Element& window : app_->Windows())
      if (window.Name().starts_with("Welcome to ") && window.Showing()) return true;
    return false;
  };
  WaitUntil([&] { return app_->FindByName("label", "The wizard is in the tray").Showing(); }, atspi::kDefaultTimeout,
            "the first box");
  EXPECT_FALSE(welcome_showing());
  app_->FindByName("push button", "OK").Click();
  WaitUntil([&] { return app_->FindByName("label", "The wizard is back").Showing(); }, atspi::kDefaultTimeout,
            "the second box");
  EXPECT_TRUE(welcome_showing());
  app_->FindByName("push button", "OK").Click();
  EXPECT_EQ(program_->WaitForExit(), 0);
}

TEST_F(WizardWindow, ControlsTakeTheirDesignedPlaceSizeAndTabOrder) {
  Start({{"Display Dialog", {"options", "R", "TRUE", "", "", ""}}}, {"options"});
  On("Options", "btnNext");
  ExpectDesignedGeometry();

  // Tab follows the designed order, not the places: Next (11) comes before Back (12).
  constexpr unsigned kTab = 0xff09;
  // A click: a display without a window manager gives the keyboard to the window under the pointer.
  app_->Find("tvStyle").MouseClick();
  WaitUntil([&] { return app_->Find("tvStyle").Focused(); }, atspi::kDefaultTimeout, "the tree to take the focus");
  atspi::PressKey(kTab);
  WaitUntil([&] { return app_->Find("btnNext").Focused(); }, atspi::kDefaultTimeout, "Tab to reach Next");
  atspi::PressKey(kTab);
  WaitUntil([&] { return app_->Find("btnBack").Focused(); }, atspi::kDefaultTimeout, "Tab to reach Back");
}

// On a screen of twice the density everything is drawn twice as large: in the window's own
// units the layout is the designed one.
TEST_F(WizardWindow, TwiceTheScaleKeepsTheDesignedLayout) {
  extra_environment_ = {{"GDK_SCALE", "2"}};
  Start({{"Display Dialog", {"options", "R", "TRUE", "", "", ""}}}, {"options"});
  On("Options", "btnNext");
  ExpectDesignedGeometry();
}

}  // namespace
}  // namespace quillset::testing
