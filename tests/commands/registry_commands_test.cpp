// "Read Registry", "Check Registry" and "Delete Registry" through the statement loop, over the
// prefix's registry store, in both registry views.
#include "commands/registry_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "tests/commands/statement_loop_fixture.h"

namespace quillset::commands {
namespace {

using platform::RootKey;

class RegistryCommandsTest : public StatementLoopTest {
 protected:
  // Every test here runs with the settings text administrator=TRUE given to the statement-loop
  // fixture.
  RegistryCommandsTest() : StatementLoopTest("administrator=TRUE\n") {}

  // The view bits are combined with full access, so the same key path can hold different values in
  // the 32-bit and 64-bit views.
  void Put(RootKey root, const std::string& key, const platform::RegistryValue& value, uint32_t view = 0) {
    std::unique_ptr<platform::RegistryKey> opened;
    ASSERT_EQ(registry().CreateKey(root, key, platform::kKeyAllAccess | view, &opened), platform::kRegOk) << key;
    ASSERT_EQ(opened->SetValue(value), platform::kRegOk) << key;
  }
  bool KeyExists(RootKey root, const std::string& key, uint32_t view = 0) {
    std::unique_ptr<platform::RegistryKey> opened;
    return registry().OpenKey(root, key, platform::kKeyRead | view, &opened) == platform::kRegOk;
  }
  // True only when the key opens and the named value can be queried as well.
  bool ValueExists(RootKey root, const std::string& key, const std::string& name) {
    std::unique_ptr<platform::RegistryKey> opened;
    platform::RegistryValue value;
    return registry().OpenKey(root, key, platform::kKeyRead, &opened) == platform::kRegOk &&
           opened->QueryValue(name, &value) == platform::kRegOk;
  }
  // "Read Registry" and "Check Registry" of one value: both answers.
  std::pair<std::string, std::string> ReadBoth(const std::string& root, const std::string& key,
                                               const std::string& name) {
    // Read Registry leaves READ empty on any failure, while Check Registry stores a marker such as
    // NO$KEY or NO$VALUE in CHECKED.
    Run({{"Read Registry", {"READ", root, key, name}}, {"Check Registry", {"CHECKED", root, key, name}}});
    return {Var("READ"), Var("CHECKED")};
  }
  platform::Registry& registry() { return platform().registry; }
};

using Both = std::pair<std::string, std::string>;
constexpr const char* kKey = "Software\\Quillset Test";

TEST_F(RegistryCommandsTest, ValuesByTypeAndTheMarkersOfWhatIsNotThere) {
  Put(RootKey::kCurrentUser, kKey, {"Text", platform::kRegSz, "hello"});
  Put(RootKey::kCurrentUser, kKey, {"", platform::kRegSz, "the default"});
  Put(RootKey::kCurrentUser, kKey, {"Expand", platform::kRegExpandSz, "%TEMP%\\x"});
  Put(RootKey::kCurrentUser, kKey, {"Zeroed", platform::kRegSz, std::string("ab\0cd", 5)});
  // Four 0xFF bytes are the DWORD 4294967295, which is read as the signed 32-bit value -1.
  Put(RootKey::kCurrentUser, kKey, {"All", platform::kRegDword, std::string("\xFF\xFF\xFF\xFF", 4)});
  // Little-endian: the low byte 0x2A and three zero bytes read as 42.
  Put(RootKey::kCurrentUser, kKey, {"Answer", platform::kRegDword, std::string("\x2A\0\0\0", 4)});
  // Two bytes are still read little-endian: 0x01 + 0x01 * 256 = 257. Eight bytes are rejected with
  // READ$ERROR.
  Put(RootKey::kCurrentUser, kKey, {"Short", platform::kRegDword, std::string("\x01\x01", 2)});
  Put(RootKey::kCurrentUser, kKey, {"Long", platform::kRegDword, std::string(8, '\1')});
  Put(RootKey::kCurrentUser, kKey, {"Bytes", platform::kRegBinary, "\x01\x02"});
  // Multi-string and QWORD values are not read; Check Registry answers UNKNOWN$TYPE for them.
  Put(RootKey::kCurrentUser, kKey, {"Multi", platform::kRegMultiSz, std::string("a\0b\0\0", 5)});
  Put(RootKey::kCurrentUser, kKey, {"Quad", platform::kRegQword, std::string(8, '\0')});
  // Lets the "$KEY$" case show that the key path is expanded from variables.
  SetVar("KEY", kKey);
  // root is a number as text: "1" reads the current-user tree, "$1" is read as hexadecimal and "
  // 1" is accepted. Numbers without a root key, such as 5 and -1, read nothing. Key and value
  // names match regardless of case.
  struct Case {
    std::string root, key, name;
    Both expected;
  } cases[] = {
      {"1", kKey, "Text", {"hello", "hello"}},
      {"1", "$KEY$", "Text", {"hello", "hello"}},
      {"1", "software\\QUILLSET TEST", "TEXT", {"hello", "hello"}},
      {"1", kKey, "", {"the default", "the default"}},
      {"1", kKey, "Expand", {"%TEMP%\\x", "%TEMP%\\x"}},  // not expanded
      {"1", kKey, "Zeroed", {"ab", "ab"}},
      {"1", kKey, "All", {"-1", "-1"}},  // 4294967295 as a signed 32-bit number
      {"1", kKey, "Answer", {"42", "42"}},
      {"1", kKey, "Short", {"257", "257"}},
      {"1", kKey, "Long", {"", "READ$ERROR"}},
      {"1", kKey, "Bytes", {"", "BINARY$VALUE"}},
      {"1", kKey, "Multi", {"", "UNKNOWN$TYPE"}},
      {"1", kKey, "Quad", {"", "UNKNOWN$TYPE"}},
      {"1", kKey, "Missing", {"", "NO$VALUE"}},
      {"1", "Software\\Missing", "Text", {"", "NO$KEY"}},
      {"2", kKey, "Text", {"", "NO$KEY"}},   // another root
      {"$1", kKey, "Text", {"hello", "hello"}},  // the platform's integer conversion reads hex
      {" 1", kKey, "Text", {"hello", "hello"}},
      {"5", kKey, "Text", {"", "NO$KEY"}},   // no root key for the number: nothing is read
      {"-1", kKey, "Text", {"", "NO$KEY"}},
      {"1", std::string(10000, 'k'), "Text", {"", "NO$KEY"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadBoth(c.root, c.key, c.name), c.expected) << c.root << " " << c.key << " " << c.name;
}

TEST_F(RegistryCommandsTest, AKeyPathOfTenThousandCharactersIsAMissingKey) {
  std::string deep;
  while (deep.size() < 10000) deep += "Level\\";
  // The timing bound ensures that deep or oversized paths fail quickly instead of being walked at
  // length.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadBoth("2", deep, "v"), Both("", "NO$KEY"));
  // A path of 10000 backslashes reads as empty rather than failing the statement.
  EXPECT_EQ(ReadBoth("1", std::string(10000, '\\'), "v").first, "");
  // Deleting either the value or the key on the deep path fails silently.
  Run({{"Delete Registry", {"1", deep, "v", "TRUE"}}, {"Delete Registry", {"1", deep, "v", "FALSE"}}});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(RegistryCommandsTest, ARootThatIsNoIntegerFailsTheStatement) {
  for (const char* command : {"Read Registry", "Check Registry"}) {
    interp::LoopResult result = RunLoop({{command, {"fresh", "one", kKey, "v"}}});
    EXPECT_TRUE(result.runtime_error) << command;
    EXPECT_NE(result.error_text.find("Line 1: 'one' is not a valid integer value"), std::string::npos)
        << result.error_text;
    // The result variable already exists before the root is parsed, so a failed read still leaves
    // it created.
    EXPECT_TRUE(engine_.variables.Exists("FRESH"));  // created before the root is read
  }
}

TEST_F(RegistryCommandsTest, TheViewFollowsTheArchitectureMode) {
  // The same key holds different values in the two views, so the text that is read shows which
  // view was used.
  Put(RootKey::kLocalMachine, "SOFTWARE\\Vendor", {"v", platform::kRegSz, "64-bit"}, platform::kKeyWow64_64Key);
  Put(RootKey::kLocalMachine, "SOFTWARE\\Vendor", {"v", platform::kRegSz, "32-bit"}, platform::kKeyWow64_32Key);
  struct Case {
    std::string mode, expected;
  } cases[] = {{"Win32", "32-bit"}, {"x64", "64-bit"}, {"ia64", "64-bit"}};
  for (const Case& c : cases) {
    engine_.run.records.architecture_mode = c.mode;
    EXPECT_EQ(ReadBoth("2", "SOFTWARE\\Vendor", "v"), Both(c.expected, c.expected)) << c.mode;
    // Whatever the mode, the engine's registry view is back to the 32-bit view after each
    // statement.
    EXPECT_EQ(engine_.system_state.registry_view, platform::kKeyWow64_32Key);  // reset after the statement
  }
}

TEST_F(RegistryCommandsTest, DeleteRegistryDeletesAValueOrAKeyAndIgnoresEveryFailure) {
  Put(RootKey::kCurrentUser, "Software\\Gone\\Sub\\Deeper", {"v", platform::kRegSz, "x"});
  Put(RootKey::kCurrentUser, "Software\\Values", {"drop", platform::kRegSz, "x"});
  Put(RootKey::kCurrentUser, "Software\\Values", {"keep", platform::kRegSz, "x"});
  // With the fourth parameter "FALSE" only the named value is deleted; its sibling "keep" stays.
  Run({{"Delete Registry", {"1", "Software\\Values", "drop", "FALSE"}}});
  EXPECT_FALSE(ValueExists(RootKey::kCurrentUser, "Software\\Values", "drop"));
  EXPECT_TRUE(ValueExists(RootKey::kCurrentUser, "Software\\Values", "keep"));

  // Win32 mode: the key with everything below it.
  Run({{"Delete Registry", {"1", "Software\\Gone", "", "TRUE"}}});
  EXPECT_FALSE(KeyExists(RootKey::kCurrentUser, "Software\\Gone"));
  EXPECT_TRUE(KeyExists(RootKey::kCurrentUser, "Software"));

  // A number outside the table is HKEY_CURRENT_USER; failures pass quietly.
  Put(RootKey::kCurrentUser, "Software\\Nine", {"v", platform::kRegSz, "x"});
  // "9" falls back to the current-user tree. The root "one", missing keys and values, and an empty
  // or lone-backslash key path all pass quietly without deleting anything else.
  Run({{"Delete Registry", {"9", "Software\\Nine", "", "TRUE"}},
       {"Delete Registry", {"one", "Software\\Values", "keep", "FALSE"}},
       {"Delete Registry", {"1", "Software\\Missing", "v", "FALSE"}},
       {"Delete Registry", {"1", "Software\\Missing", "", "TRUE"}},
       {"Delete Registry", {"1", "", "", "TRUE"}},
       {"Delete Registry", {"1", "\\", "", "TRUE"}}});
  EXPECT_FALSE(KeyExists(RootKey::kCurrentUser, "Software\\Nine"));
  EXPECT_TRUE(ValueExists(RootKey::kCurrentUser, "Software\\Values", "keep"));
  EXPECT_TRUE(KeyExists(RootKey::kCurrentUser, "Software\\Values"));  // the root keeps its keys
}

TEST_F(RegistryCommandsTest, ASixtyFourBitModeDeletesOnlyAKeyWithoutSubkeysInThe64BitView) {
  engine_.run.records.architecture_mode = "x64";
  Put(RootKey::kLocalMachine, "SOFTWARE\\Tree\\Leaf", {"v", platform::kRegSz, "x"}, platform::kKeyWow64_64Key);
  Put(RootKey::kLocalMachine, "SOFTWARE\\Tree\\Leaf", {"v", platform::kRegSz, "x"}, platform::kKeyWow64_32Key);
  // In x64 mode a key that still has a sub-key is not deleted in the 64-bit view.
  Run({{"Delete Registry", {"2", "SOFTWARE\\Tree", "", "TRUE"}}});  // has a sub-key: stays
  EXPECT_TRUE(KeyExists(RootKey::kLocalMachine, "SOFTWARE\\Tree", platform::kKeyWow64_64Key));
  Run({{"Delete Registry", {"2", "SOFTWARE\\Tree\\Leaf", "", "TRUE"}}});
  EXPECT_FALSE(KeyExists(RootKey::kLocalMachine, "SOFTWARE\\Tree\\Leaf", platform::kKeyWow64_64Key));
  // Deleting in the 64-bit view leaves the 32-bit view's copy of the same key untouched.
  EXPECT_TRUE(KeyExists(RootKey::kLocalMachine, "SOFTWARE\\Tree\\Leaf", platform::kKeyWow64_32Key));
  // "SOFTWARE" has no backslash to split a parent key from, so nothing is deleted.
  Run({{"Delete Registry", {"2", "SOFTWARE", "", "TRUE"}}});  // no parent to split off: nothing
  EXPECT_TRUE(KeyExists(RootKey::kLocalMachine, "SOFTWARE\\Tree", platform::kKeyWow64_64Key));

  // Win32 mode: the 32-bit view's whole tree.
  engine_.run.records.architecture_mode = "Win32";
  // Back in Win32 mode the whole tree goes, but only in the 32-bit view.
  Run({{"Delete Registry", {"2", "SOFTWARE\\Tree", "", "TRUE"}}});
  EXPECT_FALSE(KeyExists(RootKey::kLocalMachine, "SOFTWARE\\Tree", platform::kKeyWow64_32Key));
  EXPECT_TRUE(KeyExists(RootKey::kLocalMachine, "SOFTWARE\\Tree", platform::kKeyWow64_64Key));
}

}  // namespace
}  // namespace quillset::commands
