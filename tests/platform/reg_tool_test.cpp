// quillset-reg as a process over a hermetic prefix.
#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <set>
#include <sstream>

#include "tests/support/test_support.h"

namespace quillset::testing {
namespace {

// Runs the quillset-reg binary as a child process with QUILLSET_PREFIX naming the fixture's
// prefix. SetUp makes that machine's user an administrator, so HKLM writes are allowed unless a
// test rewrites the profile.
class RegToolTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(prefix_ / "machine.profile", "administrator=TRUE\n"); }

  // Puts the binary's path in front of the arguments and runs it. An optional second TempDir lets
  // a test address another prefix, as the export and import test does with a fresh one.
  ProcessResult Reg(std::vector<std::string> arguments, const TempDir* prefix = nullptr) {
    arguments.insert(arguments.begin(), BinPath("quillset-reg"));
    return RunProcess(arguments, {{"QUILLSET_PREFIX", (prefix ? *prefix : prefix_).path()}});
  }
  // Fails the test when the command does not exit 0, printing the sub-command and its standard
  // error.
  void Ok(std::vector<std::string> arguments) {
    auto result = Reg(arguments);
    ASSERT_EQ(result.exit_code, 0) << arguments[0] << ": " << result.err;
  }

  // A fixture member, so each test gets its own.
  TempDir prefix_;
};

TEST_F(RegToolTest, AddQueryAndDelete) {
  Ok({"add", "HKLM\\SOFTWARE\\Vendor\\App", "/v", "Path", "/d", "C:\\Program Files\\App", "/reg:32"});
  // The long root name reaches the same key as HKLM. The DWORD given as 0x1f is stored as a number
  // and printed back in hex.
  Ok({"add", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App", "/v", "Count", "/t", "REG_DWORD", "/d", "0x1f", "/reg:32"});
  // \0 separates the strings of a REG_MULTI_SZ on the command line, and query prints them joined
  // the same way.
  Ok({"add", "HKLM\\SOFTWARE\\Vendor\\App", "/v", "List", "/t", "REG_MULTI_SZ", "/d", "one\\0two", "/reg:32"});
  // /ve sets the key's unnamed default value, which query lists as (Default).
  Ok({"add", "HKLM\\SOFTWARE\\Vendor\\App\\Sub", "/ve", "/d", "default", "/reg:32"});

  // The engine's default 32-bit view is Wow6432Node to a 64-bit reg command.
  auto query = Reg({"query", "hklm\\software\\wow6432node\\vendor\\app", "/s"});
  ASSERT_EQ(query.exit_code, 0) << query.err;
  // /s lists the key and every key below it, each after a blank line. The key line keeps the
  // spelling used in the query, and values come in the order they were added, separated by four
  // spaces.
  EXPECT_EQ(query.out,
            "\nHKEY_LOCAL_MACHINE\\software\\wow6432node\\vendor\\app\n"
            "    Path    REG_SZ    C:\\Program Files\\App\n"
            "    Count    REG_DWORD    0x1f\n"
            "    List    REG_MULTI_SZ    one\\0two\n"
            "\nHKEY_LOCAL_MACHINE\\software\\wow6432node\\vendor\\app\\Sub\n"
            "    (Default)    REG_SZ    default\n");
  EXPECT_EQ(Reg({"query", "HKLM\\SOFTWARE\\Vendor\\App"}).exit_code, 1);  // not in the 64-bit view
  // Value names match without regard to case: count finds Count, and the output keeps the stored
  // spelling.
  auto one = Reg({"query", "HKLM\\SOFTWARE\\Vendor\\App", "/v", "count", "/reg:32"});
  EXPECT_NE(one.out.find("Count    REG_DWORD    0x1f"), std::string::npos) << one.out;

  // Without /f an existing value is only replaced when the user agrees; there is no answer here.
  EXPECT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Vendor\\App", "/v", "Path", "/d", "new", "/reg:32"}).exit_code, 1);
  // /f overwrites without asking.
  Ok({"add", "HKLM\\SOFTWARE\\Vendor\\App", "/v", "Path", "/d", "new", "/f", "/reg:32"});
  // PATH finds Path, again ignoring case, and the query afterwards exits 1 because the value is
  // gone.
  Ok({"delete", "HKLM\\SOFTWARE\\Vendor\\App", "/v", "PATH", "/f", "/reg:32"});
  EXPECT_EQ(Reg({"query", "HKLM\\SOFTWARE\\Vendor\\App", "/v", "Path", "/reg:32"}).exit_code, 1);
  // /va removes only the key's own values. Without /s, the query then prints the key line and,
  // after a blank line, the full name of its one subkey Sub.
  Ok({"delete", "HKLM\\SOFTWARE\\Vendor\\App", "/va", "/f", "/reg:32"});
  auto empty = Reg({"query", "HKLM\\SOFTWARE\\Vendor\\App", "/reg:32"});
  EXPECT_EQ(empty.out, "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\n\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Sub\n");
  // Deleting a key takes everything below it, here App and Sub.
  Ok({"delete", "HKLM\\SOFTWARE\\Vendor", "/f", "/reg:32"});
  auto gone = Reg({"query", "HKLM\\SOFTWARE\\Vendor", "/reg:32"});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_EQ(gone.err, "ERROR: The system was unable to find the specified registry key or value.\n");
}

TEST_F(RegToolTest, BadCommandsFailWithAMessage) {
  // Each command is wrong in a different place: unknown command, unknown root, missing key, /v
  // without a name, unknown type, a DWORD of 0x100000000 (2^32, one past the largest 32-bit
  // value), trailing non-digits, binary data of three hex digits, and an import file that does not
  // exist.
  const std::vector<std::vector<std::string>> cases = {
      {"frobnicate", "HKLM\\X"},
      {"query", "HKXX\\SOFTWARE"},
      {"query"},
      {"add", "HKCU\\X", "/v"},
      {"add", "HKCU\\X", "/v", "n", "/t", "REG_WHATEVER", "/d", "1"},
      {"add", "HKCU\\X", "/v", "n", "/t", "REG_DWORD", "/d", "0x100000000"},
      {"add", "HKCU\\X", "/v", "n", "/t", "REG_DWORD", "/d", "12ab"},
      {"add", "HKCU\\X", "/v", "n", "/t", "REG_BINARY", "/d", "abc"},
      {"import", "/no/such/file.reg"},
  };
  for (const auto& arguments : cases) {
    auto result = Reg(arguments);
    EXPECT_EQ(result.exit_code, 1) << arguments[0];
    // rfind starting at position 0 only matches at the very start, so this checks that the message
    // begins with "ERROR: ".
    EXPECT_EQ(result.err.rfind("ERROR: ", 0), 0u) << result.err;
  }
  // Each Reg call is a new process, so the changed profile applies to the next call. HKLM is then
  // refused, while the user's own HKCU stays writable; no /f is needed there because the value is
  // new.
  WriteFile(prefix_ / "machine.profile", "administrator=FALSE\n");
  auto denied = Reg({"add", "HKLM\\SOFTWARE\\X", "/f"});
  EXPECT_EQ(denied.exit_code, 1);
  EXPECT_EQ(denied.err, "ERROR: Access is denied.\n");
  EXPECT_EQ(Reg({"add", "HKCU\\Software\\X", "/v", "n", "/d", "v"}).exit_code, 0);
}

TEST_F(RegToolTest, ExportThenImportReproducesTheHive) {
  // Quotes and backslashes in both the name and the data test the escaping of .reg text, which the
  // export must write as \" and \\.
  Ok({"add", "HKLM\\SOFTWARE\\Vendor", "/v", "Quote \"and\" back\\slash", "/d", "say \"hi\" C:\\", "/reg:64"});
  // An empty default value must also survive the round trip.
  Ok({"add", "HKLM\\SOFTWARE\\Vendor", "/ve", "/d", "", "/reg:64"});
  Ok({"add", "HKLM\\SOFTWARE\\Vendor", "/v", "Expand", "/t", "REG_EXPAND_SZ", "/d", "%TEMP%\\caf\xC3\xA9", "/reg:64"});
  // 18446744073709551615 is 2^64 - 1, the largest 64-bit unsigned value.
  Ok({"add", "HKLM\\SOFTWARE\\Vendor", "/v", "Q", "/t", "REG_QWORD", "/d", "18446744073709551615", "/reg:64"});
  Ok({"add", "HKLM\\SOFTWARE\\Vendor", "/v", "None", "/t", "REG_NONE", "/d", "0102", "/reg:64"});
  // 200 hex digits make 100 bytes. That is long enough for the export to wrap the hex line with a
  // trailing backslash, which a check below looks for.
  Ok({"add", "HKLM\\SOFTWARE\\Vendor\\Deep\\Er", "/v", "Long", "/t", "REG_BINARY", "/d", std::string(200, 'a'), "/reg:64"});
  // /s makes | the separator instead of \0, so the data is three strings, the last one being €.
  Ok({"add", "HKLM\\SOFTWARE\\Vendor", "/v", "Multi", "/t", "REG_MULTI_SZ", "/s", "|", "/d", "x|y z|\xE2\x82\xAC", "/reg:64"});
  Ok({"add", "HKLM\\SOFTWARE\\Vendor", "/v", "Lines", "/d", "", "/reg:64"});
  // Without /reg the tool uses the 64-bit view. These two lines therefore write different keys,
  // SOFTWARE\Vendor and SOFTWARE\Wow6432Node\Vendor, which is why the second add needs no /f.
  Ok({"add", "HKLM\\SOFTWARE\\Vendor", "/v", "Plain32", "/d", "in the 32-bit view"});
  Ok({"add", "HKLM\\SOFTWARE\\Vendor", "/v", "Plain32", "/d", "in the 32-bit view", "/reg:32"});
  std::string file = prefix_ / "vendor.reg";
  Ok({"export", "HKLM\\SOFTWARE", file});
  std::string text = ReadFile(file);
  // The file starts with the version 5 header, CRLF line ends and then the exported root key
  // itself.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n", 0), 0u);
  EXPECT_NE(text.find("\"Quote \\\"and\\\" back\\\\slash\"=\"say \\\"hi\\\" C:\\\\\"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(",\\\r\n  "), std::string::npos);  // long hex data wrapped
  EXPECT_EQ(Reg({"export", "HKLM\\SOFTWARE", file}).exit_code, 1);  // exists, no /y
  // /y allows overwriting the existing file.
  Ok({"export", "HKLM\\SOFTWARE", file, "/y"});

  // A second prefix with its own administrator profile takes the import, so only the .reg file
  // carries the data across.
  TempDir fresh;
  WriteFile(fresh / "machine.profile", "administrator=TRUE\n");
  auto imported = Reg({"import", file}, &fresh);
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  auto before = Reg({"query", "HKLM\\SOFTWARE", "/s"});
  auto after = Reg({"query", "HKLM\\SOFTWARE", "/s"}, &fresh);
  ASSERT_EQ(before.exit_code, 0);
  EXPECT_NE(before.out.find("Plain32"), std::string::npos);
  // The two full listings must match byte for byte, covering every type, the escapes and the
  // nested keys.
  EXPECT_EQ(after.out, before.out);
}

TEST_F(RegToolTest, ImportReadsUtf16AndRegedit4AndAppliesDeletions) {
  Ok({"add", "HKCU\\Software\\Old", "/v", "x", "/d", "1"});
  Ok({"add", "HKCU\\Software\\Keep", "/v", "gone", "/d", "1"});
  // A version 5 file with a comment line and a [-key] line that deletes Old with its subtree. It
  // also has a "name"=- line that deletes one value, a UTF-8 name and data, a dword, and an
  // expandable string written as hex(2) bytes.
  std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "; a comment\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Old]\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Keep]\r\n"
      "\"gone\"=-\r\n"
      "\"caf\xC3\xA9\"=\"cr\xC3\xA8me\"\r\n"
      "\"n\"=dword:0000002A\r\n"
      "\"e\"=hex(2):25,00,41,00,25,00,00,00\r\n";
  // FF FE is the UTF-16LE byte order mark; the loop appends each character as two bytes, low byte
  // first.
  std::string utf16 = "\xFF\xFE";
  for (size_t i = 0; i < text.size();) {
    // The text is ASCII except for two two-byte characters, which are below U+0800.
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte 110xxxxx carries five bits and the next byte six. For é (C3 A9) that gives (0x03
    // << 6) | 0x29 = 0xE9.
    uint32_t code = c < 0x80 ? c : ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
    i += c < 0x80 ? 1 : 2;
    utf16 += {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
  }
  WriteFile(prefix_ / "utf16.reg", utf16);
  Ok({"import", prefix_ / "utf16.reg"});
  EXPECT_EQ(Reg({"query", "HKCU\\Software\\Old"}).exit_code, 1);
  auto keep = Reg({"query", "HKCU\\Software\\Keep"});
  // The deleted value gone is not listed, the dword 0000002A prints as 0x2a, and the hex(2) data
  // comes back as the text %A%, unexpanded.
  EXPECT_EQ(keep.out,
            "\nHKEY_CURRENT_USER\\Software\\Keep\n"
            "    caf\xC3\xA9    REG_SZ    cr\xC3\xA8me\n"
            "    n    REG_DWORD    0x2a\n"
            "    e    REG_EXPAND_SZ    %A%\n");

  // A REGEDIT4 file uses LF line ends and one byte per character in hex(2), so 25,41,25,00 gives
  // the same %A%. The @ name sets the default value.
  WriteFile(prefix_ / "old.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Four]\n\"e\"=hex(2):25,41,25,00\n@=\"d\"\n");
  Ok({"import", prefix_ / "old.reg"});
  EXPECT_EQ(Reg({"query", "HKCU\\Software\\Four"}).out,
            "\nHKEY_CURRENT_USER\\Software\\Four\n    e    REG_EXPAND_SZ    %A%\n    (Default)    REG_SZ    d\n");
}

TEST_F(RegToolTest, MalformedRegFilesAreRejectedWithoutChanges) {
  // Zero bytes inside a key name and a value name. Building the string with sizeof minus one keeps
  // them and drops only the literal's final terminator.
  static const char kZeros[] = "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\A\0B]\r\n\"\0\"=hex:\r\n";
  const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Bad]\r\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", "the file is empty"},
      {"Not a registry file\r\n", "line 1: not a registry file"},
      {"Windows Registry Editor Version 5.00\r\n\"v\"=\"x\"\r\n", "line 2: a value before the first [key] line"},
      {header + "[HKEY_CURRENT_USER\\Software\\Unclosed\r\n", "line 4: a key line must end with \"]\""},
      {header + "\"v\"=\"open\r\n", "line 4: missing closing quote"},
      {header + "\"v\"=\"x\" extra\r\n", "line 4: text after the closing quote"},
      {header + "\"v\" \"x\"\r\n", "line 4: expected \"=\""},
      {header + "v=\"x\"\r\n", "line 4: expected \"name\"=value"},
      {header + "\"v\"=dword:123456789\r\n", "line 4: a dword needs 1 to 8 hex digits"},
      {header + "\"v\"=dword:xyz\r\n", "line 4: not a hex digit"},
      {header + "\"v\"=hex:01,,02\r\n", "line 4: expected hex bytes"},
      {header + "\"v\"=hex:01,0203\r\n", "line 4: expected hex bytes"},
      {header + "\"v\"=hex(zz):01\r\n", "line 4: not a hex digit"},
      {header + "\"v\"=hex(123456789):01\r\n", "line 4: bad value type"},
      {header + "\"v\"=hex:01,\\\r\n", "line 4: the data goes on past the end of the file"},
      {header + "\"v\"=str:abc\r\n", "line 4: unknown data form"},
      {header + "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n\"v\"=\"x\"\r\n", "line 5: a value below a key being deleted"},
      {header + "[]\r\n", "line 4: empty key name"},
      {header + "[HKEY_NOWHERE\\X]\r\n", "Invalid key name"},
      {"\xFF\xFE" "W\0", "line 1: not a registry file"},
      {"\xFF\xFE" "W", "line 1: not a registry file"},
      {std::string(kZeros, sizeof kZeros - 1), ""},
  };
  std::string file = prefix_ / "bad.reg";
  for (const auto& [text, message] : cases) {
    WriteFile(file, text);
    auto result = Reg({"import", file});
    if (message.empty()) continue;  // only that it does not crash
    EXPECT_EQ(result.exit_code, 1) << text;
    EXPECT_NE(result.err.find(message), std::string::npos) << text << "\n" << result.err;
  }
  // Several files above had a valid Software\Bad key line before their bad line, yet the key does
  // not exist, so a failing file changes nothing.
  EXPECT_EQ(Reg({"query", "HKCU\\Software\\Bad"}).exit_code, 1);
}

// Writers started together on a fresh prefix: the first of them create the hive while the
// others already want to write into it. Every value of every writer survives.
TEST_F(RegToolTest, ConcurrentWritersOnAFreshHiveLoseNothing) {
  // 16 writers with 200 values each give 3200 distinct names such as w3v17, all gathered in
  // expected.
  constexpr int kWriters = 16;
  constexpr int kValues = 200;
  std::set<std::string> expected;
  for (int writer = 0; writer < kWriters; ++writer) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Shared]\r\n";
    for (int i = 0; i < kValues; ++i) {
      std::string name = "w" + std::to_string(writer) + "v" + std::to_string(i);
      // to_string writes decimal digits that the dword form reads as hex; the largest, 199, is
      // well within 8 hex digits.
      text += "\"" + name + "\"=dword:" + std::to_string(i) + "\r\n";
      expected.insert(name);
    }
    WriteFile(prefix_ / ("w" + std::to_string(writer) + ".reg"), text);
  }
  // The latch opens only when all 16 threads have arrived, so the processes start close together
  // and race to create the hive.
  std::latch start(kWriters);
  std::vector<std::future<ProcessResult>> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    // writer is captured by value because the loop variable changes. prefix_ and start are
    // captured by reference and stay valid, because every future is read below before the test
    // ends.
    writers.push_back(std::async(std::launch::async, [&, writer] {
      start.arrive_and_wait();
      return Reg({"import", prefix_ / ("w" + std::to_string(writer) + ".reg")});
    }));
  }
  for (auto& writer : writers) {
    auto result = writer.get();
    EXPECT_EQ(result.exit_code, 0) << result.err;
  }

  auto query = Reg({"query", "HKLM\\SOFTWARE\\Shared"});
  ASSERT_EQ(query.exit_code, 0) << query.err;
  std::set<std::string> found;
  std::istringstream lines(query.out);
  // Value lines begin with four spaces and the name ends where "    REG_DWORD" starts, so substr
  // from 4 cuts out the name. Key lines hold no REG_DWORD and are skipped.
  for (std::string line; std::getline(lines, line);) {
    size_t type = line.find("    REG_DWORD");
    if (type != std::string::npos) found.insert(line.substr(4, type - 4));
  }
  // The sets differ if any writer's value is missing or an unexpected name appears.
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace quillset::testing
