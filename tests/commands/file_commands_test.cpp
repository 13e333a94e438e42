// "Does File/Folder Exist", "Find All Files", "Delete Files Recursive", "Get File Version",
// "Check File Version" and "Check Disk Space" through the statement loop in a prefix.
#include "commands/file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>

#include "installer_service/tests/execute/pe_image.h"
#include "tests/commands/statement_loop_fixture.h"
#include "tests/support/test_support.h"

namespace quillset::commands {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;

// The tests run on the statement loop fixture, where paths on drive C map to a host folder reached
// through DriveC.
class FileCommandsTest : public StatementLoopTest {
 protected:
  void Touch(const std::string& relative, const std::string& data = "x") { WriteFile(DriveC(relative), data); }
  void Folder(const std::string& relative) { fs::create_directories(DriveC(relative)); }
  // Runs the search with FOUND as the result variable and returns its text, so each call replaces
  // the previous result.
  std::string Find(const std::string& pattern, const std::string& recurse, const std::string& folders) {
    Run({{"Find All Files", {pattern, recurse, folders, "FOUND"}}});
    return Var("FOUND");
  }
};

// The third argument picks what must exist: a file when true, a folder when false, so a path of
// the wrong kind answers FALSE.
TEST_F(FileCommandsTest, DoesFileOrFolderExistTellsFilesFromFolders) {
  Touch("data/a.txt");
  Folder("data/sub");
  SetVar("DIR", "C:\\data");
  struct Case {
    std::string path, is_file, expected;
  } cases[] = {
      {"C:\\data\\a.txt", "TRUE", "TRUE"},
      {"C:\\data\\a.txt", "FALSE", "FALSE"},
      {"C:\\data\\sub", "TRUE", "FALSE"},  // a folder is no file
      {"C:\\data\\sub", "FALSE", "TRUE"},
      {"C:\\data\\sub\\", "FALSE", "TRUE"},
      {"$DIR$\\\\a.txt", "true", "TRUE"},  // expanded, doubled backslashes collapsed; truth in any case
      {"$DIR$\\a.txt", "-1", "TRUE"},
      {"C:\\DATA\\A.TXT", "TRUE", "TRUE"},  // names without regard to case
      {"C:\\data\\missing.txt", "TRUE", "FALSE"},
      {"C:\\data\\missing", "FALSE", "FALSE"},
      {"C:\\data\\*.txt", "TRUE", "FALSE"},  // wildcards are not interpreted
      {"", "FALSE", "FALSE"},
      {"", "TRUE", "FALSE"},
  };
  for (const Case& c : cases) {
    // The lower-case result name "exists" is read back as EXISTS.
    Run({{"Does File/Folder Exist", {"exists", c.path, c.is_file}}});
    EXPECT_EQ(Var("EXISTS"), c.expected) << c.path << " " << c.is_file;
  }
}

// With recursion, each subfolder is searched before it is listed, and a folder's subfolders come
// before its own files, so the deepest matches come first. Folders are listed whatever the mask,
// and only when the third argument is true.
TEST_F(FileCommandsTest, FindAllFilesListsEachFoldersSubfoldersBeforeItsOwnFiles) {
  Touch("t/a.txt");
  Touch("t/sub/b.txt");
  Touch("t/sub/deeper/c.txt");
  Touch("t/sub/skip.dat");
  struct Case {
    std::string pattern, recurse, folders, expected;
  } cases[] = {
      {"C:\\t\\*.txt", "TRUE", "TRUE",
       "C:\\t\\sub\\deeper\\c.txt|C:\\t\\sub\\deeper|C:\\t\\sub\\b.txt|C:\\t\\sub|C:\\t\\a.txt"},
      {"C:\\t\\*.txt", "TRUE", "FALSE", "C:\\t\\sub\\deeper\\c.txt|C:\\t\\sub\\b.txt|C:\\t\\a.txt"},
      {"C:\\t\\*.txt", "FALSE", "TRUE", "C:\\t\\sub|C:\\t\\a.txt"},
      {"C:\\t\\*.txt", "FALSE", "FALSE", "C:\\t\\a.txt"},
      {"C:\\t\\*.TXT", "FALSE", "FALSE", "C:\\t\\a.txt"},
      {"c:\\T\\A.txt", "FALSE", "FALSE", "c:\\T\\a.txt"},  // the folder as given, the name as stored
      {"C:\\t\\sub\\*.dat", "TRUE", "FALSE", "C:\\t\\sub\\skip.dat"},
      {"C:\\t\\*.none", "TRUE", "FALSE", ""},
      {"C:\\t\\", "TRUE", "TRUE", "C:\\t\\sub\\deeper|C:\\t\\sub"},  // no mask: folders only
      {"C:\\missing\\*.*", "TRUE", "TRUE", ""},
  };
  for (const Case& c : cases) {
    // Paths are joined by bars with no trailing bar, and an empty result is the empty string.
    EXPECT_EQ(Find(c.pattern, c.recurse, c.folders), c.expected) << c.pattern << " " << c.recurse << c.folders;
  }
}

// Paths containing a blank, a quote or a bar are quoted, with inner quotes doubled, so that the
// bar-separated list can still be split.
TEST_F(FileCommandsTest, FindAllFilesQuotesPathsWithBlanksQuotesAndBars) {
  Touch("q/my file.txt");
  Touch("q/say \"hi\".txt");
  Touch("q/a|b.txt");
  Touch("q/tab\t.txt");
  Touch("q/plain.txt");
  std::set<std::string> items;
  std::string found = Find("C:\\q\\*.txt", "FALSE", "FALSE");
  // Split the delimited text back: quoted items run to their closing quote, "" inside is one.
  for (size_t at = 0; at < found.size();) {
    std::string item;
    // For a quoted item, skip the opening quote, take two quotes as one, and stop after the lone
    // closing quote.
    if (found[at] == '"') {
      for (++at; at < found.size(); ++at) {
        if (found[at] == '"' && at + 1 < found.size() && found[at + 1] == '"') {
          item += '"';
          ++at;
        } else if (found[at] == '"') {
          ++at;
          break;
        } else {
          item += found[at];
        }
      }
    } else {
      // An unquoted item runs to the next bar or to the end.
      size_t bar = found.find('|', at);
      item = found.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
      // Advancing by the item's length leaves at on the bar, which the step below skips.
      at += item.size();
    }
    items.insert(item);
    if (at < found.size()) ++at;  // the bar
  }
  EXPECT_EQ(items, (std::set<std::string>{"C:\\q\\my file.txt", "C:\\q\\say \"hi\".txt", "C:\\q\\a|b.txt",
                                          "C:\\q\\tab\t.txt", "C:\\q\\plain.txt"}));
  EXPECT_NE(found.find("\"C:\\q\\my file.txt\""), std::string::npos);
  EXPECT_NE(found.find("\"C:\\q\\say \"\"hi\"\".txt\""), std::string::npos);
  EXPECT_NE(found.find("\"C:\\q\\a|b.txt\""), std::string::npos);
  EXPECT_EQ(found.find("\"C:\\q\\plain.txt\""), std::string::npos);  // no quotes where none are needed
}

// Masks follow the rules the cases show: "*.*" also matches names without a dot, "*." matches only
// those, "?" may match nothing, and case is ignored.
TEST_F(FileCommandsTest, FindAllFilesMatchesMasksAsWindowsDoes) {
  for (const char* name : {"a.txt", "ab.txt", "abc.txt", "README", "x.txt.bak", "archive.tar.gz"})
    Touch(std::string("m/") + name);
  struct Case {
    std::string mask;
    std::set<std::string> expected;
  } cases[] = {
      {"*", {"a.txt", "ab.txt", "abc.txt", "README", "x.txt.bak", "archive.tar.gz"}},
      {"*.*", {"a.txt", "ab.txt", "abc.txt", "README", "x.txt.bak", "archive.tar.gz"}},
      {"*.", {"README"}},  // names without an extension
      {"a?.txt", {"a.txt", "ab.txt"}},  // "?" also matches nothing before the dot
      {"*.txt", {"a.txt", "ab.txt", "abc.txt"}},
      {"*.gz", {"archive.tar.gz"}},
      {"readme", {"README"}},
      {"*.t*", {"a.txt", "ab.txt", "abc.txt", "archive.tar.gz", "x.txt.bak"}},
  };
  for (const Case& c : cases) {
    std::string found = Find("C:\\m\\" + c.mask, "FALSE", "FALSE");
    std::set<std::string> names;
    // The empty check keeps an empty result from adding an empty name; each path is cut after its
    // last backslash.
    for (size_t at = 0; at <= found.size() && !found.empty();) {
      size_t bar = found.find('|', at);
      std::string path = found.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
      names.insert(path.substr(path.rfind('\\') + 1));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    EXPECT_EQ(names, c.expected) << c.mask;
  }
}

// A result argument written as "$FOUND$" still names the variable FOUND, not the value of FOUND.
TEST_F(FileCommandsTest, FindAllFilesTakesAReferenceForItsResultAndCyclesItsCounter) {
  Touch("c/x.txt");
  Touch("c/one/y.txt");
  Touch("c/two/z.txt");
  Run({{"Find All Files", {"C:\\c\\*.txt", "TRUE", "FALSE", "$FOUND$"}}});
  // Only the length is compared, which holds for any order of the three paths.
  EXPECT_EQ(Var("FOUND").size(), std::string("C:\\c\\one\\y.txt|C:\\c\\two\\z.txt|C:\\c\\x.txt").size());
  // The progress: the bar cycles once per folder searched, the text is the last file found.
  EXPECT_EQ(engine_.system_state.search_counter, 3);
  // Three folders are searched (c, one and two), so the counter and the progress variable read 3.
  EXPECT_EQ(Var(ui::kProgressVariable), "3");
  EXPECT_EQ(Var(ui::kProgressTextVariable), "C:\\c\\x.txt");
  // The background work flag is off again once the search returns.
  EXPECT_FALSE(engine_.progress.background_work());
  engine_.system_state.search_counter = 99;
  Run({{"Find All Files", {"C:\\c\\*.txt", "TRUE", "FALSE", "FOUND"}}});
  // Starting from 99, the three folders step the counter to 100, then 0, then 1, so it wraps after
  // 100.
  EXPECT_EQ(engine_.system_state.search_counter, 1);  // 100, 0, 1: it keeps its value between searches
}

// Cancelling keeps the paths gathered so far, in their usual order, instead of discarding them.
TEST_F(FileCommandsTest, CancelStopsTheSearchWithThePathsFoundSoFar) {
  for (int i = 0; i < 3; ++i) Touch("big/f" + std::to_string(i) + "/only.txt");
  Touch("big/top.txt");
  std::string all = Find("C:\\big\\*.*", "TRUE", "FALSE");
  // Three bars mean four files: one in each subfolder, plus top.txt.
  ASSERT_EQ(std::count(all.begin(), all.end(), '|'), 3);

  // Cancelled before it starts: the search stops after the first file it finds.
  engine_.progress.SetCancel(true);
  std::string cancelled = Find("C:\\big\\*.*", "TRUE", "FALSE");
  engine_.progress.SetCancel(false);
  EXPECT_EQ(cancelled, all.substr(0, all.find('|')));

  // Cancelled while the main thread waits: what was found up to then, in the same order.
  std::atomic<int> waits{0};
  // The hook runs while the main thread waits on the search, and its first call sets cancel.
  engine_.progress.wait_for_message = [&] {
    if (++waits == 1) engine_.progress.SetCancel(true);
    return false;
  };
  std::string partial = Find("C:\\big\\*.*", "TRUE", "FALSE");
  engine_.progress.wait_for_message = nullptr;
  engine_.progress.SetCancel(false);
  // How far the search got depends on timing, so only the prefix is checked.
  EXPECT_EQ(all.substr(0, partial.size()), partial);
}

// Links to folders are listed as folders but never entered, so neither the loop back into loop nor
// secret.txt behind away appears.
TEST_F(FileCommandsTest, FindAllFilesNeverFollowsALinkIntoAFolder) {
  Touch("loop/a.txt");
  Touch("outside/secret.txt");
  fs::create_directory_symlink(DriveC("loop"), DriveC("loop/self"));
  fs::create_directory_symlink(DriveC("outside"), DriveC("loop/away"));
  std::string found = Find("C:\\loop\\*.*", "TRUE", "TRUE");
  std::set<std::string> items;
  for (size_t at = 0;;) {
    size_t bar = found.find('|', at);
    items.insert(found.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  EXPECT_EQ(items, (std::set<std::string>{"C:\\loop\\self", "C:\\loop\\away", "C:\\loop\\a.txt"}));
}

// The mended fault: the guard is per thread, so the search's worker engages its own. Without it
// a 64-bit mode would search the 32-bit system folder under the native one's name.
TEST_F(FileCommandsTest, TheSearchWorkerSeesTheNativeSystemFolderInA64BitMode) {
  // The host tree holds the native folder as system32 and the 32-bit one as syswow64; which one
  // the name System32 reaches depends on the architecture mode.
  Touch("windows/system32/native.dll");
  Touch("windows/syswow64/wow.dll");
  struct Case {
    std::string mode, expected;
  } cases[] = {
      {"Win32", "C:\\Windows\\System32\\wow.dll"},
      {"x64", "C:\\Windows\\System32\\native.dll"},
      {"ia64", "C:\\Windows\\System32\\native.dll"},
  };
  for (const Case& c : cases) {
    engine_.run.records.architecture_mode = c.mode;
    // In Win32 mode System32 shows wow.dll under the System32 name, while x64 and ia64 show
    // native.dll.
    EXPECT_EQ(Find("C:\\Windows\\System32\\*.dll", "FALSE", "FALSE"), c.expected) << c.mode;
    // Does File/Folder Exist follows the same mapping.
    Run({{"Does File/Folder Exist", {"NATIVE", "C:\\Windows\\System32\\native.dll", "TRUE"}}});
    EXPECT_EQ(Var("NATIVE"), c.mode == "Win32" ? "FALSE" : "TRUE") << c.mode;
  }
}

// Matches are deleted in the folder and every subfolder, read-only files included, and each folder
// left empty afterwards is removed, even one that was empty before. Links are removed, never
// followed.
TEST_F(FileCommandsTest, DeleteFilesRecursiveDeletesMatchesAndTheFoldersLeftEmpty) {
  Touch("d/a.tmp");
  Touch("d/keep.txt");
  Touch("d/sub/b.tmp");
  Touch("d/sub/deeper/c.tmp");
  Touch("d/mixed/e.tmp");
  Touch("d/mixed/keep2.txt");
  Touch("d/readonly.tmp");
  Folder("d/empty");
  ASSERT_EQ(chmod(DriveC("d/readonly.tmp").c_str(), 0444), 0);
  Touch("elsewhere/f.tmp");
  fs::create_directory_symlink(DriveC("elsewhere"), DriveC("d/link"));

  SetVar("ROOT", "C:\\d");
  Run({{"Delete Files Recursive", {"$ROOT$\\*.tmp"}}});
  std::set<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(DriveC("d")))
    left.insert(fs::relative(entry.path(), DriveC("d")).string());
  // mixed stays because keep2.txt is still in it.
  EXPECT_EQ(left, (std::set<std::string>{"keep.txt", "mixed", "mixed/keep2.txt"}));
  EXPECT_TRUE(fs::exists(DriveC("elsewhere/f.tmp")));  // a link goes, never what lies behind it

  Run({{"Delete Files Recursive", {"C:\\d\\*.*"}}});
  // "*.*" empties d completely, but d itself, the folder of the pattern, is not removed.
  EXPECT_TRUE(fs::exists(DriveC("d")));  // the folder of the pattern stays
  EXPECT_TRUE(fs::is_empty(DriveC("d")));
  // A pattern in a missing folder does nothing and raises no error.
  Run({{"Delete Files Recursive", {"C:\\nowhere\\*.*"}}});
}

// The version is the four fields of the image's fixed file version joined by dots; a file that is
// no image, a missing file or a folder gives 0.0.0.0.
TEST_F(FileCommandsTest, GetFileVersionReadsTheFixedFileVersion) {
  testing::PeImage image;
  image.version = {1, 2, 3, 4};
  WriteFile(DriveC("bin/app.exe"), image.Build());
  // 65535 in the first and last fields checks that each field prints in full.
  image.version = {65535, 0, 10, 65535};
  WriteFile(DriveC("bin/big.dll"), image.Build());
  Touch("bin/plain.txt", "no image");
  SetVar("BIN", "C:\\bin");
  struct Case {
    std::string file, expected;
  } cases[] = {
      {"$BIN$\\app.exe", "1.2.3.4"},
      {"C:\\bin\\big.dll", "65535.0.10.65535"},
      {"C:\\bin\\plain.txt", "0.0.0.0"},
      {"C:\\bin\\missing.dll", "0.0.0.0"},
      {"C:\\bin", "0.0.0.0"},
  };
  for (const Case& c : cases) {
    Run({{"Get File Version", {c.file, "$version$"}}});
    EXPECT_EQ(Var("VERSION"), c.expected) << c.file;
  }
}

// The result is TRUE only when the file's version is strictly greater than the reference, compared
// field by field. With the by_file flag TRUE, the reference is the reference file's version and
// the reference text is ignored; a missing reference file gives TRUE.
TEST_F(FileCommandsTest, CheckFileVersionIsTrueOnlyForAGreaterFileVersion) {
  testing::PeImage image;
  image.version = {1, 2, 3, 4};
  WriteFile(DriveC("bin/app.exe"), image.Build());
  image.version = {1, 2, 3, 3};
  WriteFile(DriveC("bin/older.exe"), image.Build());
  struct Case {
    std::string file, by_file, reference_file, reference, expected;
  } cases[] = {
      {"C:\\bin\\app.exe", "FALSE", "", "1.2.3.4", "FALSE"},  // equal
      {"C:\\bin\\app.exe", "FALSE", "", "1.2.3", "TRUE"},     // the missing field counts as 0
      {"C:\\bin\\app.exe", "FALSE", "", "1.2.3.5", "FALSE"},
      {"C:\\bin\\app.exe", "FALSE", "", "1.2.4", "FALSE"},
      {"C:\\bin\\app.exe", "FALSE", "", "0.99", "TRUE"},
      {"C:\\bin\\app.exe", "FALSE", "", "1.2.3.-1", "FALSE"},  // -1 as unsigned is above every field
      {"C:\\bin\\app.exe", "FALSE", "", "1.2.3.4x", "TRUE"},  // a last field that is no integer is 0
      {"C:\\bin\\app.exe", "FALSE", "", "", "TRUE"},
      {"C:\\bin\\missing.exe", "FALSE", "", "0.0.0.0", "FALSE"},
      {"C:\\bin\\app.exe", "TRUE", "C:\\bin\\older.exe", "9.9", "TRUE"},
      {"C:\\bin\\older.exe", "TRUE", "C:\\bin\\app.exe", "", "FALSE"},
      {"C:\\bin\\app.exe", "TRUE", "C:\\bin\\missing.exe", "", "TRUE"},
  };
  for (const Case& c : cases) {
    // The arguments are the result name, the file, whether the reference is a file, the reference
    // file and the reference text.
    Run({{"Check File Version", {"newer", c.file, c.by_file, c.reference_file, c.reference}}});
    EXPECT_EQ(Var("NEWER"), c.expected) << c.file << " " << c.reference_file << c.reference;
  }
}

// A field that is no integer before the last field stops the loop with a runtime error naming the
// statement's line, here 2.
TEST_F(FileCommandsTest, CheckFileVersionFailsOnAReferenceCompareVersionsCannotRead) {
  testing::PeImage image;
  WriteFile(DriveC("bin/app.exe"), image.Build());
  interp::LoopResult result = RunLoop({{"Set Variable", {"X", "1"}},
                                       {"Check File Version", {"newer", "C:\\bin\\app.exe", "FALSE", "", "1.x.3"}}});
  EXPECT_TRUE(result.runtime_error);
  EXPECT_NE(result.error_text.find("Line 2: 'x' is not a valid integer value"), std::string::npos) << result.error_text;
  // The result variable already exists when the error strikes.
  EXPECT_TRUE(engine_.variables.Exists("NEWER"));  // created before the reference is read
}

// A third argument of FALSE asks for the volume's total bytes and TRUE for its free bytes; a
// folder that does not exist gives 0.
TEST_F(FileCommandsTest, CheckDiskSpaceAnswersTheVolumeOfAnExistingFolder) {
  Folder("space");
  struct statvfs volume;
  ASSERT_EQ(statvfs(DriveC("space").c_str(), &volume), 0);
  // The total is computed as statvfs reports it, block count times fragment size, so it must match
  // exactly; free space changes over time and is only bounded.
  const uint64_t total = static_cast<uint64_t>(volume.f_blocks) * volume.f_frsize;
  Run({{"Check Disk Space", {"$SIZE$", "C:\\space", "FALSE"}}, {"Check Disk Space", {"FREE", "C:\\space\\", "TRUE"}},
       {"Check Disk Space", {"NONE", "C:\\space\\missing", "TRUE"}}});
  EXPECT_EQ(Var("SIZE"), std::to_string(total));
  const uint64_t free = std::stoull(Var("FREE"));
  EXPECT_GT(free, 0u);
  EXPECT_LE(free, total);
  EXPECT_EQ(Var("NONE"), "0");
}

}  // namespace
}  // namespace quillset::commands
