// "Extract 7Zip Archive" over the built zep.lib, with archives made by the 7z command.
#include "commands/archive_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/commands/command_fixture.h"
#include "ui/progress.h"

namespace quillset::commands {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// Builds the plain archive, with the docs folder and top.txt, and the locked archive, with a
// password and -mhe=on, before each test.
class ExtractArchiveTest : public CommandFixture {
 protected:
  ExtractArchiveTest() {
    // zep.lib maps drive C: by the process's prefix, as it does in a setup.
    setenv("QUILLSET_PREFIX", fixture_.prefix.path().c_str(), 1);
    WriteFile(source_ / "docs/readme.txt", "read me");
    WriteFile(source_ / "top.txt", "top");
    SevenZip({"a", "-bd", archive_ / "plain.7z", "docs", "top.txt"});
    SevenZip({"a", "-bd", "-psecret", "-mhe=on", archive_ / "locked.7z", "top.txt"});
  }
  // Runs /usr/bin/7z with the given arguments in the source folder and fails the test on a
  // non-zero exit.
  void SevenZip(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/usr/bin/7z"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto result = testing::RunProcess(argv, {}, 120, source_.path());
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  }
  // Removes the prefix variable so later tests do not inherit it.
  ~ExtractArchiveTest() override { unsetenv("QUILLSET_PREFIX"); }
  // Translates a host path into the Windows form the statements take.
  std::string Windows(const std::string& host) const { return fixture_.host->paths().ToWindows(host); }

  testing::TempDir source_;
  testing::TempDir archive_;
};

TEST_F(ExtractArchiveTest, ExtractsBelowANewFolderKeepingOrDroppingTheArchiveFolders) {
  engine_.variables.SetVariable("ARCHIVES", Windows(archive_.path()), "test");
  // The extra backslashes in the archive and destination paths are tolerated, and the missing
  // folders deep\new\kept are created. The last parameter, TRUE, keeps docs; "false" in the second
  // statement drops it, so readme.txt lands directly in flat.
  Run({{"Extract 7Zip Archive", {"$ARCHIVES$\\\\plain.7z", "C:\\\\deep\\new\\kept", "outcome", "", "TRUE", "TRUE"}},
       {"Extract 7Zip Archive", {"$ARCHIVES$\\plain.7z", "C:\\flat", "", "", "TRUE", "false"}}});
  EXPECT_EQ(ReadFile(DriveC("deep/new/kept/docs/readme.txt")), "read me");
  EXPECT_EQ(ReadFile(DriveC("deep/new/kept/top.txt")), "top");
  EXPECT_EQ(ReadFile(DriveC("flat/readme.txt")), "read me");
  EXPECT_FALSE(fs::exists(DriveC("flat/docs")));
  // The result variable did not exist: it is created under the upper-case name.
  EXPECT_EQ(Var("OUTCOME"), "SUCCESS");
  EXPECT_FALSE(engine_.progress.background_work());
  std::string last = Var(ui::kProgressTextVariable);
  // The last progress text names whichever file finished last, so either file is accepted, in the
  // form "name, 100% complete".
  EXPECT_TRUE(last == "readme.txt, 100% complete" || last == "top.txt, 100% complete") << last;
}

// $PW$ expands to the right password, a wrong one gives the cannot-open text, and a missing
// archive gives the not-found text.
TEST_F(ExtractArchiveTest, TheResultVariableReceivesTheArchiveErrorText) {
  engine_.variables.SetVariable("PW", "secret", "test");
  const std::string locked = Windows(archive_ / "locked.7z");
  Run({{"Extract 7Zip Archive", {locked, "C:\\right", "good", "$PW$", "TRUE", "TRUE"}},
       {"Extract 7Zip Archive", {locked, "C:\\wrong", "bad", "guess", "TRUE", "TRUE"}},
       {"Extract 7Zip Archive", {Windows(archive_ / "missing.7z"), "C:\\none", "gone", "", "TRUE", "TRUE"}}});
  EXPECT_EQ(Var("GOOD"), "SUCCESS");
  EXPECT_EQ(ReadFile(DriveC("right/top.txt")), "top");
  EXPECT_EQ(Var("BAD"), "The archive cannot be opened: unsupported archive or incorrect password");
  EXPECT_EQ(Var("GONE"), "The archive file was not found");
}

// The texts are the engine's resource strings: they speak the language the run applied.
TEST_F(ExtractArchiveTest, TheArchiveErrorTextSpeaksTheRunsLanguage) {
  const std::string missing = Windows(archive_ / "missing.7z");
  engine_.resources.SetLanguage("German");
  Run({{"Extract 7Zip Archive", {missing, "C:\\none", "german", "", "TRUE", "TRUE"}}});
  // Japanese has no column of its own, so it reads the English text.
  engine_.resources.SetLanguage("Japanese");  // no texts of its own: English
  Run({{"Extract 7Zip Archive", {missing, "C:\\none", "japanese", "", "TRUE", "TRUE"}}});
  EXPECT_EQ(Var("GERMAN"), "Die Archivdatei wurde nicht gefunden");
  EXPECT_EQ(Var("JAPANESE"), "The archive file was not found");
}

// With cancel set before the run, the result starts with '#', nothing is extracted and the
// background-work flag is cleared.
TEST_F(ExtractArchiveTest, ACancelStopsTheExtractionThroughTheLibrary) {
  engine_.progress.SetCancel(true);
  Run({{"Extract 7Zip Archive", {Windows(archive_ / "plain.7z"), "C:\\cancelled", "outcome", "", "TRUE", "TRUE"}}});
  EXPECT_EQ(Var("OUTCOME").substr(0, 1), "#");
  EXPECT_FALSE(fs::exists(DriveC("cancelled/top.txt")));
  EXPECT_FALSE(engine_.progress.background_work());
}

TEST(ExtractionProgress, PercentStartsAboveZeroAndNeverPassesAHundred) {
  struct Case {
    int64_t done, total, percent;
  } cases[] = {{0, 1000, 1}, {5, 1000, 1}, {10, 1000, 2}, {999, 1000, 100}, {1000, 1000, 100}, {0, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(ExtractionPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
  // Only the part after the last backslash is shown, followed by a comma, the percent and the
  // suffix.
  EXPECT_EQ(ExtractionProgressText("docs\\sub\\a.txt", 42, "% complete"), "a.txt, 42% complete");
}

}  // namespace
}  // namespace quillset::commands
