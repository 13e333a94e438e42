// "Read from Text File", "Write to Text File" and "Get INI File Settings" through the statement
// loop in a prefix, with the bad inputs of issue 14: NUL bytes, no line ends, broken INI
// sections, a 1 GB file read line by line in bounded memory.
#include "commands/text_file_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/commands/statement_loop_fixture.h"
#include "tests/support/test_support.h"

namespace quillset::commands {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

class TextFileCommandsTest : public StatementLoopTest {
 protected:
  // One "Read from Text File" of the file: the text and the end-of-file flag.
  std::pair<std::string, std::string> ReadLine(const std::string& path) {
    Run({{"Read from Text File", {path, "LINE", "DONE"}}});
    return {Var("LINE"), Var("DONE")};
  }
  std::string Ini(const std::string& file, const std::string& section, const std::string& key) {
    Run({{"Get INI File Settings", {"VALUE", file, section, key}}});
    return Var("VALUE");
  }
};

using Read = std::pair<std::string, std::string>;

TEST_F(TextFileCommandsTest, ReadingATwoLineFileGoesOnFromLineToLineAndStartsAgainAtItsEnd) {
  WriteFile(DriveC("t/two.txt"), "first\r\nsecond\r\n");
  EXPECT_EQ(ReadLine("C:\\t\\two.txt"), Read("first", "FALSE"));
  EXPECT_EQ(ReadLine("C:\\t\\two.txt"), Read("second", "TRUE"));
  EXPECT_FALSE(engine_.system_state.read_file.IsOpen());
  EXPECT_EQ(ReadLine("C:\\t\\two.txt"), Read("first", "FALSE"));
  // The name compares without regard to case: the same open file goes on.
  EXPECT_EQ(ReadLine("c:\\T\\TWO.TXT"), Read("second", "TRUE"));
}

TEST_F(TextFileCommandsTest, LinesEndAtCrLfLfOrCr) {
  struct Case {
    std::string name, content;
    std::vector<std::string> lines;
  } cases[] = {
      {"crlf", "a\r\nb", {"a", "b"}},
      {"lf", "a\nb\n", {"a", "b"}},
      {"cr", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
      {"blank-last", "a\r\n\r\n", {"a", ""}},
      {"only-end", "\r\n", {""}},
      {"lf-cr", "a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
      {"no-ends", "one line without an end", {"one line without an end"}},
      {"nul", std::string("a\0b\nc\0", 6), {std::string("a\0b", 3), std::string("c\0", 2)}},
      {"ctrl-z", "a\x1a\nb", {"a\x1a", "b"}},  // no end-of-file mark: text like any other
  };
  for (const Case& c : cases) {
    WriteFile(DriveC("lines/" + c.name), c.content);
    for (size_t k = 0; k < c.lines.size(); ++k) {
      const bool last = k + 1 == c.lines.size();
      EXPECT_EQ(ReadLine("C:\\lines\\" + c.name), Read(c.lines[k], last ? "TRUE" : "FALSE")) << c.name << " line " << k;
    }
  }
}

TEST_F(TextFileCommandsTest, ReadAllJoinsTheRestWithNewlineMarkers) {
  WriteFile(DriveC("t/three.txt"), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(ReadLine("#READALL\\C:\\t\\three.txt"), Read("one$NEWLINE$two$NEWLINE$three", "TRUE"));
  // A file already open goes on from its current line.
  EXPECT_EQ(ReadLine("C:\\t\\three.txt"), Read("one", "FALSE"));
  EXPECT_EQ(ReadLine("#READALL\\C:\\t\\three.txt"), Read("two$NEWLINE$three", "TRUE"));
  // The prefix is exact, letter case included; expanded from a variable too.
  SetVar("ALL", "#READALL\\");
  EXPECT_EQ(ReadLine("$ALL$C:\\t\\three.txt"), Read("one$NEWLINE$two$NEWLINE$three", "TRUE"));
  EXPECT_EQ(ReadLine("#ReadAll\\C:\\t\\three.txt"), Read("one$NEWLINE$two$NEWLINE$three", "TRUE"));  // no such file
}

TEST_F(TextFileCommandsTest, AFileThatCannotBeReadEndsAtOnceAndKeepsTheText) {
  SetVar("LINE", "before");
  EXPECT_EQ(ReadLine("C:\\t\\missing.txt"), Read("before", "TRUE"));
  fs::create_directories(DriveC("t/folder"));
  EXPECT_EQ(ReadLine("C:\\t\\folder"), Read("before", "TRUE"));
  WriteFile(DriveC("t/empty.txt"), "");
  EXPECT_EQ(ReadLine("C:\\t\\empty.txt"), Read("before", "TRUE"));
  // Without an end-of-file variable only the text is assigned; a new variable is created.
  WriteFile(DriveC("t/one.txt"), "x\r\n");
  Run({{"Read from Text File", {"C:\\t\\one.txt", "fresh", ""}}});
  EXPECT_EQ(Var("FRESH"), "x");
}

TEST_F(TextFileCommandsTest, ReadingAnotherFileClosesTheFirst) {
  WriteFile(DriveC("t/a.txt"), "a1\r\na2\r\n");
  WriteFile(DriveC("t/b.txt"), "b1\r\nb2\r\n");
  EXPECT_EQ(ReadLine("C:\\t\\a.txt"), Read("a1", "FALSE"));
  EXPECT_EQ(ReadLine("C:\\t\\b.txt"), Read("b1", "FALSE"));
  EXPECT_EQ(ReadLine("C:\\t\\a.txt"), Read("a1", "FALSE"));
}

TEST_F(TextFileCommandsTest, WriteInsertsOrAppendsAndRewritesEveryLineWithCrLf) {
  struct Case {
    std::string name, before, text, insert, after;
  } cases[] = {
      {"insert", "l1\r\nl2\r\n", "new", "TRUE", "new\r\nl1\r\nl2\r\n"},
      {"append", "l1\r\nl2\r\n", "new", "FALSE", "l1\r\nl2\r\nnew\r\n"},
      {"append-lf", "l1\nl2\n", "new", "FALSE", "l1\r\nl2\r\nnew\r\n"},
      {"append-cr", "l1\rl2", "new", "FALSE", "l1\r\nl2\r\nnew\r\n"},
      {"append-unended", "l1\r\nl2", "new", "FALSE", "l1\r\nl2\r\nnew\r\n"},
      {"insert-lf", "l1\nl2", "new", "-1", "new\r\nl1\r\nl2\r\n"},
      {"empty", "", "new", "FALSE", "new\r\n"},
      {"empty-text", "l1\r\n", "", "FALSE", "l1\r\n\r\n"},
      {"several", "l1\r\n", "$MULTI$", "FALSE", "l1\r\na\r\nb\r\n"},  // written as it is: "a" CR LF "b"
      {"several-lf", "l1\r\n", "$LF$", "TRUE", "a\nb\r\nl1\r\n"},
      {"nul", std::string("a\0b\n", 4), "new", "FALSE", std::string("a\0b\r\nnew\r\n", 10)},
  };
  SetVar("MULTI", "a\r\nb");
  SetVar("LF", "a\nb");
  for (const Case& c : cases) {
    WriteFile(DriveC("w/" + c.name), c.before);
    Run({{"Write to Text File", {"C:\\w\\" + c.name, c.text, c.insert}}});
    EXPECT_EQ(ReadFile(DriveC("w/" + c.name)), c.after) << c.name;
  }
}

TEST_F(TextFileCommandsTest, WriteCreatesMissingFilesWritesReadOnlyOnesAndIgnoresFailures) {
  fs::create_directories(DriveC("w"));
  SetVar("T", "made");
  SetVar("INSERT", "TRUE");
  Run({{"Write to Text File", {"C:\\w\\new.txt", "$T$", "$INSERT$"}}});
  EXPECT_EQ(ReadFile(DriveC("w/new.txt")), "made\r\n");
  WriteFile(DriveC("w/ro.txt"), "l1\r\n");
  ASSERT_EQ(chmod(DriveC("w/ro.txt").c_str(), 0444), 0);
  Run({{"Write to Text File", {"C:\\w\\ro.txt", "l2", "FALSE"}}});
  EXPECT_EQ(ReadFile(DriveC("w/ro.txt")), "l1\r\nl2\r\n");
  Run({{"Write to Text File", {"C:\\nowhere\\x.txt", "l", "FALSE"}}});
  EXPECT_FALSE(fs::exists(DriveC("nowhere")));
}

TEST_F(TextFileCommandsTest, WritingTheOpenReadFileClosesIt) {
  WriteFile(DriveC("rw/f.txt"), "old1\r\nold2\r\n");
  EXPECT_EQ(ReadLine("C:\\rw\\f.txt"), Read("old1", "FALSE"));
  Run({{"Write to Text File", {"c:\\RW\\F.TXT", "new", "TRUE"}}});
  EXPECT_FALSE(engine_.system_state.read_file.IsOpen());
  EXPECT_EQ(ReadLine("C:\\rw\\f.txt"), Read("new", "FALSE"));
  // Writing another file leaves the open one as it is.
  Run({{"Write to Text File", {"C:\\rw\\other.txt", "x", "FALSE"}}});
  EXPECT_EQ(ReadLine("C:\\rw\\f.txt"), Read("old1", "FALSE"));
}

// Peak resident memory of this process, in bytes.
uint64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// A 1 GB file read line by line: one line at the start, one line of a gigabyte of NUL bytes
// (a file with no line ends, as far as the reader can tell), one at the end. The long line comes
// in pieces, and memory stays far below the file's size.
TEST_F(TextFileCommandsTest, AGigabyteFileIsReadLineByLineInBoundedMemory) {
  const uint64_t size = uint64_t{1} << 30;
  const std::string path = DriveC("huge/sparse.txt");
  WriteFile(path, "first\r\n");
  {
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size - 6)), 0);
    ASSERT_EQ(pwrite(fd, "\r\nlast", 6, static_cast<off_t>(size - 6)), 6);
    close(fd);
  }
  const uint64_t before = PeakResidentBytes();
  EXPECT_EQ(ReadLine("C:\\huge\\sparse.txt"), Read("first", "FALSE"));
  uint64_t pieces = 0, long_line = 0;
  for (;;) {
    Run({{"Read from Text File", {"C:\\huge\\sparse.txt", "LINE", "DONE"}}});
    const std::string line = Var("LINE");
    if (Var("DONE") == "TRUE") {
      EXPECT_EQ(line, "last");
      break;
    }
    ASSERT_LE(line.size(), TextLineReader::kMaxLineBytes);
    long_line += line.size();
    ASSERT_LT(++pieces, 200u);
  }
  EXPECT_EQ(long_line, size - 7 - 6);
  EXPECT_EQ(pieces, (long_line + TextLineReader::kMaxLineBytes - 1) / TextLineReader::kMaxLineBytes);
  // A few pieces at a time at most (the variable, its copies, a sanitizer's quarantine).
  EXPECT_LT(PeakResidentBytes() - before, uint64_t{512} << 20);
}

TEST_F(TextFileCommandsTest, GetIniFileSettingsReadsAsGetPrivateProfileString) {
  WriteFile(DriveC("ini/setup.ini"),
            "top=before any section\r\n"
            "[Setup]\r\n"
            "  Path = C:\\App  \r\n"
            "Quoted=\"quoted value\"\r\n"
            "Single='x'\r\n"
            "Unpaired=\"x'\r\n"
            "Empty=\r\n"
            "NoValue\r\n"
            "Dup\r\n"
            "Dup=after a line without =\r\n"
            "Equals=a=b\r\n"
            "\tTabbed\t=\tt\r\n"
            "[Broken\r\n"
            "AfterBroken=still setup\r\n"
            "[setup]\r\n"
            "Second=only in the second section of the name\r\n"
            "[Last]\r\n"
            "k=no line end at the end");
  struct Case {
    std::string section, key, expected;
  } cases[] = {
      {"Setup", "Path", "C:\\App"},
      {"SETUP", "path", "C:\\App"},
      {" Setup ", " Path ", "C:\\App"},
      {"Setup", "Quoted", "quoted value"},
      {"Setup", "Single", "x"},
      {"Setup", "Unpaired", "\"x'"},
      {"Setup", "Empty", ""},
      {"Setup", "NoValue", ""},
      {"Setup", "Equals", "a=b"},
      {"Setup", "Tabbed", "t"},
      {"Setup", "AfterBroken", "still setup"},  // "[Broken" is no header
      {"Setup", "Second", ""},                   // only the first section of a name is searched
      {"Setup", "Dup", "after a line without ="},
      {"Last", "k", "no line end at the end"},
      {"Setup", "Missing", ""},
      {"Missing", "Path", ""},
      {"", "top", ""},  // an empty section or key reads nothing
      {"Setup", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Ini("C:\\ini\\setup.ini", c.section, c.key), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(Ini("C:\\ini\\missing.ini", "Setup", "Path"), "");
  SetVar("INI", "C:\\ini");
  EXPECT_EQ(Ini("$INI$\\\\setup.ini", "Setup", "Path"), "C:\\App");
}

TEST_F(TextFileCommandsTest, GetIniFileSettingsSurvivesBadInput) {
  // A name without a folder lies in the Windows folder.
  WriteFile(DriveC("windows/app.ini"), "[S]\nk=in windows\n");
  EXPECT_EQ(Ini("app.ini", "S", "k"), "in windows");
  // UTF-16 with a byte-order mark; lone CR line ends; a NUL ends the answer.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[S]\r\nk=wide\r\n")) utf16 += std::string{c, '\0'};
  WriteFile(DriveC("ini/wide.ini"), utf16);
  EXPECT_EQ(Ini("C:\\ini\\wide.ini", "S", "k"), "wide");
  WriteFile(DriveC("ini/cr.ini"), "[S]\rk=cr\r");
  EXPECT_EQ(Ini("C:\\ini\\cr.ini", "S", "k"), "cr");
  WriteFile(DriveC("ini/nul.ini"), std::string("[S]\nk=ab\0cd\n", 13));
  EXPECT_EQ(Ini("C:\\ini\\nul.ini", "S", "k"), "ab");
  // At most 25999 characters come back.
  WriteFile(DriveC("ini/long.ini"), "[S]\nk=" + std::string(30000, 'v') + "\n");
  EXPECT_EQ(Ini("C:\\ini\\long.ini", "S", "k"), std::string(25999, 'v'));
  // Broken sections and binary noise give "not found", never a failure.
  for (const std::string& noise : {std::string("[[[[\n]]]]\n[\n]\n=\n==\n[S"), std::string(100000, '['),
                                   std::string("\0\0\0[S]\0k=1", 11), std::string(70000, '\n') + "[S]\nk=late"}) {
    WriteFile(DriveC("ini/noise.ini"), noise);
    std::string value = Ini("C:\\ini\\noise.ini", "S", "k");
    EXPECT_TRUE(value.empty() || value == "late") << value;
  }
  EXPECT_EQ(Ini("C:\\ini\\noise.ini", "S", "k"), "late");
}

}  // namespace
}  // namespace quillset::commands
