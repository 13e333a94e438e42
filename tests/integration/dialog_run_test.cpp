// Setups with designed dialogs as processes: the dialogs are loaded at start-up in every run,
// silent runs answer them without showing anything, and a broken definition or a missing display
// ends the run with its message and leaves nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/forms/binary_form_writer.h"
#include "tests/support/setup_fixture.h"
#include "ui/forms/text_form_reader.h"

namespace fs = std::filesystem;

namespace quillset::testing {
namespace {

// The welcome dialog in its text form, read from the source tree, so every test loads the same
// definition.
std::string Welcome() { return ReadFile(SourcePath("tests/ui/forms/welcome.dfm")); }
// The options dialog is parsed from its text definition and written back out in binary form, so a
// run loads one dialog of each form.
std::string OptionsInBinaryForm() {
  return WriteBinaryForm(ui::forms::ReadTextForm(ReadFile(SourcePath("tests/ui/forms/options.dfm")), "options.dfm"));
}

// True when any entry whose name starts with zep remains in the per-user temporary folder under
// the prefix, the folder keyed by the test process's user id.
bool SupportFolderLeft(const TempDir& prefix) {
  // With an error code, a missing or unreadable folder yields an empty iteration instead of
  // throwing, so a run that never made the folder counts as leaving nothing.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(prefix / ("drive_c/tmp/quillset-" + std::to_string(getuid())), ignored))
    if (entry.path().filename().string().starts_with("zep")) return true;
  return false;
}

// Two dialogs, one modal and one not; the exit code tells what the statements stored.
std::string DialogScript() {
  // Exit 42 only when SHOWN reads exactly "NEXT NOTMODAL 6" and WINDOWHANDLE is "0" after Hide
  // Dialog, because the two Ifs are nested; anything else falls through to exit 1.
  return ScriptOf({{"Display Dialog", {"welcome", "R1", "TRUE", "", "", ""}},
                   {"Display Dialog", {"options", "R2", "FALSE", "", "", ""}},
                   {"Set Variable", {"SHOWN", "$R1$ $R2$ $WINDOWHANDLE$"}},
                   {"Hide Dialog", {}},
                   If("SHOWN", "NEXT NOTMODAL 6"),
                   If("WINDOWHANDLE", "0"),
                   ExitWith("42"),
                   End(),
                   End(),
                   ExitWith("1")});
}

TEST(DialogRun, SilentRunLoadsBothFormsAndAnswersWithoutShowing) {
  TempDir root, prefix;
  SetupFolder setup(root, DialogScript());
  setup.AddResources({{"welcome.dfm", Welcome()}, {"options.dfm", OptionsInBinaryForm()}});
  setup.AddFile("setup.msi", "package");
  // /s makes the run silent, so the dialogs are loaded and answered without a display.
  EngineRun run = RunSetup(setup, prefix.path(), {"/s"});
  EXPECT_EQ(run.process.exit_code, 42) << run.process.err << run.trace;
  EXPECT_EQ(run.process.err, "");
  EXPECT_FALSE(SupportFolderLeft(prefix));
}

TEST(DialogRun, BrokenDefinitionsEndTheRunWithTheirMessage) {
  std::string welcome = Welcome();
  // Each case gives the content of welcome.dfm and the text an interactive run must report; the
  // truncated binary case puts cut options bytes under the welcome name, so its message still
  // names welcome.dfm.
  struct Case {
    const char* name;
    std::string welcome;
    const char* message;
  } cases[] = {
      {"truncated text form", welcome.substr(0, welcome.size() / 2), "welcome.dfm: line "},
      {"unknown class", "object W: TPoolTemplate\r\n  object X: TWebBrowser\r\n  end\r\nend\r\n", "TWebBrowser"},
      {"truncated binary form", OptionsInBinaryForm().substr(0, 40), "welcome.dfm: byte "},
      {"missing file", "", "welcome.dfm"},
  };
  for (const auto& c : cases) {
    // Every case is run both silent and interactive, with a fresh folder and prefix each time.
    for (bool silent : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (silent ? " (silent)" : " (interactive)"));
      TempDir root, prefix;
      SetupFolder setup(root, DialogScript());
      std::vector<std::pair<std::string, std::string>> resources = {{"options.dfm", OptionsInBinaryForm()}};
      // An empty welcome leaves the resource out entirely, which is how the missing-file case is
      // made.
      if (!c.welcome.empty()) resources.emplace_back("welcome.dfm", c.welcome);
      setup.AddResources(resources);
      setup.AddFile("setup.msi", "package");
      std::vector<std::string> arguments;
      if (silent) arguments.push_back("/s");
      EngineRun run = RunSetup(setup, prefix.path(), arguments);
      EXPECT_FALSE(run.process.timed_out);
      EXPECT_EQ(run.process.exit_code, 11) << run.process.err;
      if (silent) {
        // A silent run still ends with 11 but writes nothing to the error stream.
        EXPECT_EQ(run.process.err, "");
      } else {
        EXPECT_NE(run.process.err.find("Runtime error in install: "), std::string::npos) << run.process.err;
        EXPECT_NE(run.process.err.find(c.message), std::string::npos) << run.process.err;
      }
      // std::count compares whole lines, so only a line exactly matching this indented closing tag
      // counts.
      EXPECT_EQ(std::count(run.trace_lines.begin(), run.trace_lines.end(), "    </Dialogs>"), 0) << run.trace;
      EXPECT_FALSE(SupportFolderLeft(prefix));
    }
  }
}

TEST(DialogRun, InteractiveRunWithoutADisplaySaysSoAndEnds) {
  TempDir root, prefix;
  SetupFolder setup(root, DialogScript());
  setup.AddResources({{"welcome.dfm", Welcome()}, {"options.dfm", OptionsInBinaryForm()}});
  setup.AddFile("setup.msi", "package");
  // No arguments makes the run interactive; without a display it ends with 17 and says why.
  EngineRun run = RunSetup(setup, prefix.path(), {});
  EXPECT_EQ(run.process.exit_code, 17) << run.process.err;
  EXPECT_NE(run.process.err.find("needs a display to draw them on (no display is set"), std::string::npos)
      << run.process.err;
  EXPECT_FALSE(SupportFolderLeft(prefix));
}

// The window system is the renderer library's alone, and only a run that shows windows loads
// it: a setup whose renderer is broken (or whose machine has no GTK) still runs silently.
TEST(DialogRun, OnlyRunsThatShowWindowsLoadTheRenderer) {
  // readelf -d prints the dynamic section, whose NEEDED entries name the libraries loaded at
  // start; matching by prefix catches any version of each.
  auto needed = RunProcess({"/usr/bin/readelf", "-d", BinPath("quillset")});
  ASSERT_EQ(needed.exit_code, 0) << needed.err;
  for (const char* library : {"libgtk", "libgdk", "libX11", "libxcb", "libwayland", "libatk", "libcairo", "libpango"})
    EXPECT_EQ(needed.out.find(library), std::string::npos) << library << " in\n" << needed.out;

  TempDir root;
  SetupFolder setup(root, DialogScript());
  setup.AddResources({{"welcome.dfm", Welcome()}, {"options.dfm", OptionsInBinaryForm()}});
  setup.AddFile("setup.msi", "package");
  // A file that is not a shared object, under the renderer's name in the setup folder.
  WriteFile(setup.folder() + "/quillset-ui-gtk.so", "not a library");
  // Separate prefixes keep what the silent run installs from changing the interactive run.
  TempDir silent_prefix, interactive_prefix;
  EngineRun silent = RunSetup(setup, silent_prefix.path(), {"/s"});
  EXPECT_EQ(silent.process.exit_code, 42) << silent.process.err;
  EngineRun interactive = RunSetup(setup, interactive_prefix.path(), {});
  // The failed load ends the interactive run with 17, the same code as a missing display, and
  // names the file.
  EXPECT_EQ(interactive.process.exit_code, 17);
  EXPECT_NE(interactive.process.err.find("quillset-ui-gtk.so could not be loaded"), std::string::npos)
      << interactive.process.err;
}

}  // namespace
}  // namespace quillset::testing
