/*
 * Checks how an uninstall command line yields its program path: UninstallProgram takes a stored
 * string apart, and UninstallCommand builds one that it must read back whole. The fixture then
 * writes UninstallString values under the current user's uninstall key with Register. It reads
 * them back through RegisteredUninstallProgram, where the value's type decides whether a path
 * comes out.
 */
#include "commands/uninstall_entry.h"

#include <gtest/gtest.h>

#include "tests/commands/command_fixture.h"

namespace quillset::commands {
namespace {

// The registered command line quotes the engine's path and appends switches; the program path
// is what lies between the first double quote and the next one, with any text before the
// first quote kept.
TEST(UninstallEntry, TheProgramIsTheFirstQuotedPath) {
  struct Case {
    const char* uninstall_string;
    const char* program;
  };
  for (const Case& c : {
           Case{"\"C:\\cache\\{R}\\setup.exe\" REMOVE=TRUE MODIFY=FALSE", "C:\\cache\\{R}\\setup.exe"},
           Case{"C:\\cache\\{R}\\setup.exe", "C:\\cache\\{R}\\setup.exe"},
           Case{"\"C:\\cache\\{R}\\setup.exe", "C:\\cache\\{R}\\setup.exe"},
           Case{"C:\\cache\\\"{R}\\setup.exe\" /x", "C:\\cache\\{R}\\setup.exe"},
           Case{"\"\" REMOVE=TRUE", ""},
           Case{"", ""},
       })
    EXPECT_EQ(UninstallProgram(c.uninstall_string), c.program) << c.uninstall_string;
  // A space in the folder must survive the round trip, so the quoting must keep it inside the
  // path.
  EXPECT_EQ(UninstallProgram(UninstallCommand("C:\\My Cache\\{R}\\setup.exe")), "C:\\My Cache\\{R}\\setup.exe");
}

class UninstallEntryTest : public CommandFixture {
 protected:
  void Register(const std::string& title, platform::RegistryValue value) {
    std::unique_ptr<platform::RegistryKey> key;
    // Each title gets its own subkey, and any registry failure stops the test.
    ASSERT_EQ(platform().registry.CreateKey(platform::RootKey::kCurrentUser, platform::kUninstallKey + title,
                                            platform::kKeyWrite, &key),
              platform::kRegOk);
    ASSERT_EQ(key->SetValue(value), platform::kRegOk);
  }
  std::string Program(const std::string& title) {
    return RegisteredUninstallProgram(platform().registry, platform::RootKey::kCurrentUser, title);
  }
};

TEST_F(UninstallEntryTest, OnlyAStringValueNamesTheProgram) {
  Register("Plain", {"UninstallString", platform::kRegSz, "\"C:\\c\\setup.exe\" REMOVE=TRUE"});
  Register("Expandable", {"UninstallString", platform::kRegExpandSz, "C:\\c\\setup.exe"});
  // A four-byte number gives "", the same answer as a title that was never registered.
  Register("Number", {"UninstallString", platform::kRegDword, std::string("\x01\x00\x00\x00", 4)});
  EXPECT_EQ(Program("Plain"), "C:\\c\\setup.exe");
  EXPECT_EQ(Program("Expandable"), "C:\\c\\setup.exe");
  EXPECT_EQ(Program("Number"), "");
  EXPECT_EQ(Program("Missing"), "");
}

}  // namespace
}  // namespace quillset::commands
