/*
 * Exercises the POSIX registry, which keeps hives as SQLite files under the prefix's registry
 * folder. Keys are created or opened from a root key with an access mask that may carry a 32- or
 * 64-bit view flag. The RegistryKey handles they return read, write, list and delete values and
 * report errors as kReg codes. The helpers Create and Text wrap CreateKey and OpenKey. A
 * PrefixPlatform built from a profile string decides whether the machine's user may write
 * machine-wide keys.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/platform/platform_fixture.h"

namespace quillset::platform::posix {
namespace {

// Profile making the user an administrator, needed for writes under HKLM and the other
// machine-wide roots.
const char* const kAdmin = "administrator=TRUE\n";

// Creates or opens a key with full access, or-ing in view flags when given. When CreateKey does
// not return kRegOk, it records a test failure naming the path.
std::unique_ptr<RegistryKey> Create(Registry& registry, RootKey root, const std::string& path, uint32_t view = 0) {
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(registry.CreateKey(root, path, kKeyAllAccess | view, &key), kRegOk) << path;
  return key;
}

// Reads one value's data for comparison and ignores its type. It returns the markers <no key> or
// <no value> so a test can tell which lookup failed.
std::string Text(Registry& registry, RootKey root, const std::string& path, const std::string& name, uint32_t view = 0) {
  std::unique_ptr<RegistryKey> key;
  if (registry.OpenKey(root, path, kKeyRead | view, &key) != kRegOk) return "<no key>";
  RegistryValue value;
  if (key->QueryValue(name, &value) != kRegOk) return "<no value>";
  return value.data;
}

TEST(RegistryTest, ValuesOfEveryTypeRoundTripAcrossProcesses) {
  PrefixPlatform platform(kAdmin);
  // One value of each type, in the order they are set. DWORD and QWORD data are their raw 4 and 8
  // bytes. The binary and multi-string data hold zero bytes, so their lengths are given explicitly
  // to keep them.
  const std::vector<RegistryValue> values = {
      {"", kRegSz, "default"},
      {"Text", kRegSz, "C:\\Program Files\\App"},
      {"Expand", kRegExpandSz, "%SystemRoot%\\x"},
      {"Number", kRegDword, std::string("\x78\x56\x34\x12", 4)},
      {"Binary", kRegBinary, std::string("\0\xFF\x01", 3)},
      {"Multi", kRegMultiSz, std::string("a\0bc\0\0", 6)},
      {"Big", kRegQword, std::string("\1\2\3\4\5\6\7\x80", 8)},
      {"Empty", kRegBinary, ""},
  };
  auto key = Create(platform->registry, RootKey::kLocalMachine, "SOFTWARE\\Vendor\\App");
  for (const auto& value : values) ASSERT_EQ(key->SetValue(value), kRegOk) << value.name;

  auto other = platform.Reopen();  // a second connection sees every committed write
  std::unique_ptr<RegistryKey> read;
  ASSERT_EQ(other->platform().registry.OpenKey(RootKey::kLocalMachine, "SOFTWARE\\Vendor\\App", kKeyRead, &read), kRegOk);
  std::vector<RegistryValue> listed;
  ASSERT_EQ(read->EnumValues(&listed), kRegOk);
  // EnumValues lists values in the order they were first set, so they compare position by position
  // with the default value first.
  ASSERT_EQ(listed.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(listed[i].name, values[i].name);
    EXPECT_EQ(listed[i].type, values[i].type) << values[i].name;
    EXPECT_EQ(listed[i].data, values[i].data) << values[i].name;
  }
  RegistryValue missing;
  // A missing value reports kRegFileNotFound.
  EXPECT_EQ(read->QueryValue("None", &missing), kRegFileNotFound);
  EXPECT_EQ(read->SetValue({"x", kRegSz, "y"}), kRegAccessDenied);  // opened for reading
}

// Another process is creating the same hive and holds its write lock: while the file still has
// a rollback journal (it is switching it to WAL), or once it is in WAL without the schema. The
// first write here waits for that lock instead of failing.
TEST(RegistryTest, CreatingAHiveWaitsForAnotherCreator) {
  // Runs the scenario twice: once with the other connection still using a rollback journal, and
  // once after it has switched to WAL but before any table exists.
  for (bool wal : {false, true}) {
    SCOPED_TRACE(wal ? "WAL, no schema yet" : "rollback journal");
    PrefixPlatform platform(kAdmin);
    std::filesystem::create_directories(platform.prefix() / "registry");
    sqlite3* creator = nullptr;
    // A raw SQLite connection stands in for the other process and opens the file the registry uses
    // for HKLM.
    ASSERT_EQ(sqlite3_open((platform.prefix() / "registry/local_machine.db").c_str(), &creator), SQLITE_OK);
    if (wal) {
      ASSERT_EQ(sqlite3_exec(creator, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // BEGIN IMMEDIATE takes the write lock at once, so the registry's first write meets a busy
    // database.
    ASSERT_EQ(sqlite3_exec(creator, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
      // The commit after 300 ms releases the lock, and the registry must wait that long rather
      // than fail. The jthread joins at the end of the block, so the commit is done before the
      // connection is closed.
      std::jthread finish([creator] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(creator, "COMMIT", nullptr, nullptr, nullptr);
      });
      auto key = Create(platform->registry, RootKey::kLocalMachine, "SOFTWARE\\Waited");
      ASSERT_TRUE(key);
      EXPECT_EQ(key->SetValue({"v", kRegSz, "x"}), kRegOk);
    }
    sqlite3_close(creator);
    // A new connection confirms that the value reached the file.
    EXPECT_EQ(Text(platform.Reopen()->platform().registry, RootKey::kLocalMachine, "SOFTWARE\\Waited", "v"), "x");
  }
}

TEST(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  PrefixPlatform platform;
  Registry& registry = platform->registry;
  auto key = Create(registry, RootKey::kCurrentUser, "Software\\MixedCase\\Key");
  ASSERT_EQ(key->SetValue({"ValueName", kRegSz, "one"}), kRegOk);
  ASSERT_EQ(key->SetValue({"Other", kRegSz, "two"}), kRegOk);
  // Writing VALUENAME replaces ValueName and changes its type to DWORD, so the key still holds two
  // values.
  ASSERT_EQ(key->SetValue({"VALUENAME", kRegDword, std::string(4, '\0')}), kRegOk);
  // These two create subkeys of the same key through differently cased paths.
  Create(registry, RootKey::kCurrentUser, "SOFTWARE\\MIXEDCASE\\KEY\\sub");
  Create(registry, RootKey::kCurrentUser, "software\\mixedcase\\key\\Alpha");

  std::unique_ptr<RegistryKey> again;
  // The trailing backslash is accepted, and the mixed case still finds the key.
  ASSERT_EQ(registry.OpenKey(RootKey::kCurrentUser, "SOFTWARE\\mixedcase\\KEY\\", kKeyRead, &again), kRegOk);
  std::vector<RegistryValue> values;
  ASSERT_EQ(again->EnumValues(&values), kRegOk);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, "ValueName");  // updated in place: first spelling, first position
  EXPECT_EQ(values[0].type, kRegDword);
  std::vector<std::string> subkeys;
  ASSERT_EQ(again->EnumSubKeys(&subkeys), kRegOk);
  // Subkeys come back in name order, each with the spelling it was created with.
  EXPECT_EQ(subkeys, (std::vector<std::string>{"Alpha", "sub"}));
  std::vector<std::string> top;
  std::unique_ptr<RegistryKey> software;
  ASSERT_EQ(registry.OpenKey(RootKey::kCurrentUser, "software", kKeyRead, &software), kRegOk);
  ASSERT_EQ(software->EnumSubKeys(&top), kRegOk);
  EXPECT_EQ(top, (std::vector<std::string>{"Microsoft", "MixedCase"}));  // Microsoft: a fresh hive's
  EXPECT_EQ(again->DeleteValue("other"), kRegAccessDenied);  // read access only
  EXPECT_EQ(key->DeleteValue("OTHER"), kRegOk);
  // The value is gone whatever case names it, and a second delete reports kRegFileNotFound.
  EXPECT_EQ(key->DeleteValue("other"), kRegFileNotFound);
}

TEST(RegistryTest, SoftwareHasA32BitViewUnderWow6432Node) {
  PrefixPlatform platform(kAdmin);
  Registry& registry = platform->registry;
  // On a 64-bit machine no view flag means the 32-bit view, so this writes under Wow6432Node.
  Create(registry, RootKey::kLocalMachine, "SOFTWARE\\Vendor")->SetValue({"v", kRegSz, "32"});
  // The 64-bit view holds its own SOFTWARE\Vendor beside the 32-bit one.
  Create(registry, RootKey::kLocalMachine, "SOFTWARE\\Vendor", kKeyWow64_64Key)->SetValue({"v", kRegSz, "64"});
  // SYSTEM is not split by view, so both views see the one value; HKCU below is not split either.
  Create(registry, RootKey::kLocalMachine, "SYSTEM\\Shared")->SetValue({"v", kRegSz, "shared"});
  Create(registry, RootKey::kCurrentUser, "Software\\Vendor")->SetValue({"v", kRegSz, "user"});

  const auto hklm = RootKey::kLocalMachine;
  EXPECT_EQ(Text(registry, hklm, "SOFTWARE\\Vendor", "v"), "32");  // no view bit: 32-bit
  EXPECT_EQ(Text(registry, hklm, "software\\vendor", "v", kKeyWow64_32Key), "32");
  EXPECT_EQ(Text(registry, hklm, "SOFTWARE\\Vendor", "v", kKeyWow64_64Key), "64");
  // Naming Wow6432Node in the path reaches the 32-bit key from either view.
  EXPECT_EQ(Text(registry, hklm, "SOFTWARE\\Wow6432Node\\Vendor", "v", kKeyWow64_64Key), "32");
  EXPECT_EQ(Text(registry, hklm, "SOFTWARE\\Wow6432Node\\Vendor", "v", kKeyWow64_32Key), "32");
  EXPECT_EQ(Text(registry, hklm, "SYSTEM\\Shared", "v", kKeyWow64_64Key), "shared");
  EXPECT_EQ(Text(registry, hklm, "SYSTEM\\Shared", "v", kKeyWow64_32Key), "shared");
  EXPECT_EQ(Text(registry, RootKey::kCurrentUser, "Software\\Vendor", "v", kKeyWow64_64Key), "user");
  std::unique_ptr<RegistryKey> key;
  // Asking for both views at once is refused as an invalid parameter.
  EXPECT_EQ(registry.OpenKey(hklm, "SOFTWARE", kKeyRead | kKeyWow64_32Key | kKeyWow64_64Key, &key), kRegInvalidParameter);

  // The program files folders the engine reads from either view.
  const std::string current_version = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  // A new hive already holds CurrentVersion, with a ProgramFilesDir of its own in each view.
  EXPECT_EQ(Text(registry, hklm, current_version, "ProgramFilesDir"), "C:\\Program Files (x86)");
  EXPECT_EQ(Text(registry, hklm, current_version, "ProgramFilesDir", kKeyWow64_64Key), "C:\\Program Files");

  // HKEY_CLASSES_ROOT shows SOFTWARE\Classes of the same view.
  Create(registry, RootKey::kClassesRoot, ".qst")->SetValue({"", kRegSz, "Quillset.File"});
  // HKCR followed the default 32-bit view, so the key exists in that view's SOFTWARE\Classes and
  // not in the 64-bit one.
  EXPECT_EQ(Text(registry, hklm, "SOFTWARE\\Classes\\.qst", ""), "Quillset.File");
  EXPECT_EQ(Text(registry, hklm, "SOFTWARE\\Classes\\.qst", "", kKeyWow64_64Key), "<no key>");

  // Without a 64-bit system there are no views.
  PrefixPlatform x86("administrator=TRUE\nis_64bit=FALSE\n");
  Create(x86->registry, hklm, "SOFTWARE\\Vendor")->SetValue({"v", kRegSz, "only"});
  // With is_64bit=FALSE the 64-bit flag reaches the same key, and ProgramFilesDir is plain Program
  // Files.
  EXPECT_EQ(Text(x86->registry, hklm, "SOFTWARE\\Vendor", "v", kKeyWow64_64Key), "only");
  EXPECT_EQ(Text(x86->registry, hklm, current_version, "ProgramFilesDir"), "C:\\Program Files");
}

TEST(RegistryTest, MachineKeysAreReadOnlyWithoutElevatedAdministrator) {
  // Two profiles that both lack elevation: a plain user, and an administrator running unelevated.
  for (const char* profile : {"administrator=FALSE\n", "administrator=TRUE\nelevated=FALSE\n"}) {
    SCOPED_TRACE(profile);
    PrefixPlatform platform(profile);
    Registry& registry = platform->registry;
    std::unique_ptr<RegistryKey> key;
    // Each machine-wide root refuses both creating a key and opening its root for writing.
    for (RootKey root : {RootKey::kLocalMachine, RootKey::kClassesRoot, RootKey::kCurrentConfig}) {
      EXPECT_EQ(registry.CreateKey(root, "New", kKeyAllAccess, &key), kRegAccessDenied);
      EXPECT_EQ(registry.OpenKey(root, "", kKeyWrite, &key), kRegAccessDenied);
    }
    // The .DEFAULT profile under HKEY_USERS counts as machine data too and refuses writes.
    EXPECT_EQ(registry.CreateKey(RootKey::kUsers, ".DEFAULT\\Software\\X", kKeyAllAccess, &key), kRegAccessDenied);
    EXPECT_EQ(registry.DeleteTree(RootKey::kLocalMachine, "SOFTWARE\\Classes", 0), kRegAccessDenied);
    // Reading stays possible, also through CreateKey of an existing key with read access.
    EXPECT_EQ(Text(registry, RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"),
              "C:\\Program Files (x86)");
    ASSERT_EQ(registry.CreateKey(RootKey::kLocalMachine, "SOFTWARE", kKeyRead, &key), kRegOk);
    // The handle from CreateKey carries only the read access asked for, so writes through it fail.
    EXPECT_EQ(key->SetValue({"x", kRegSz, "y"}), kRegAccessDenied);
    // The user's own hive is writable.
    ASSERT_EQ(registry.CreateKey(RootKey::kCurrentUser, "Software\\Mine", kKeyAllAccess, &key), kRegOk);
    EXPECT_EQ(key->SetValue({"x", kRegSz, "y"}), kRegOk);
  }
}

TEST(RegistryTest, DeletingKeys) {
  PrefixPlatform platform(kAdmin);
  Registry& registry = platform->registry;
  const auto hkcu = RootKey::kCurrentUser;
  Create(registry, hkcu, "Software\\Tree\\A\\B")->SetValue({"v", kRegSz, "deep"});
  Create(registry, hkcu, "Software\\Tree\\C")->SetValue({"v", kRegSz, "c"});
  Create(registry, hkcu, "Software\\Treetop")->SetValue({"v", kRegSz, "keep"});
  // A second handle to B, kept open to see what it reports after its key is deleted.
  auto held = Create(registry, hkcu, "Software\\Tree\\A\\B");

  EXPECT_EQ(registry.DeleteKey(hkcu, "Software\\Tree", 0), kRegAccessDenied);  // has sub-keys
  // DeleteKey removes a key without subkeys even though it holds a value; a second call finds
  // nothing.
  EXPECT_EQ(registry.DeleteKey(hkcu, "Software\\Tree\\C", 0), kRegOk);
  EXPECT_EQ(registry.DeleteKey(hkcu, "Software\\Tree\\C", 0), kRegFileNotFound);
  // DeleteTree removes the key and all below it and finds it through the upper-case path. Treetop
  // shares the text Tree but is a sibling and stays.
  EXPECT_EQ(registry.DeleteTree(hkcu, "SOFTWARE\\TREE", 0), kRegOk);
  EXPECT_EQ(Text(registry, hkcu, "Software\\Tree\\A\\B", "v"), "<no key>");
  EXPECT_EQ(Text(registry, hkcu, "Software\\Tree", "v"), "<no key>");
  EXPECT_EQ(Text(registry, hkcu, "Software\\Treetop", "v"), "keep");
  EXPECT_EQ(registry.DeleteTree(hkcu, "Software\\Tree", 0), kRegFileNotFound);
  EXPECT_EQ(registry.DeleteTree(hkcu, "", 0), kRegAccessDenied);  // a root key stays

  // A handle to a deleted key says so, and writing through it does not bring it back.
  RegistryValue value;
  EXPECT_EQ(held->QueryValue("v", &value), kRegKeyDeleted);
  EXPECT_EQ(held->SetValue({"v", kRegSz, "again"}), kRegKeyDeleted);
  // Creating the key again makes a new, empty key; the old value does not return.
  Create(registry, hkcu, "Software\\Tree\\A\\B");
  EXPECT_EQ(Text(registry, hkcu, "Software\\Tree\\A\\B", "v"), "<no value>");

  // The 32-bit view deletes below Wow6432Node.
  Create(registry, RootKey::kLocalMachine, "SOFTWARE\\Gone");
  // The key went into the 32-bit view, so the 64-bit view finds no SOFTWARE\Gone and must name
  // Wow6432Node instead.
  EXPECT_EQ(registry.DeleteTree(RootKey::kLocalMachine, "SOFTWARE\\Gone", kKeyWow64_64Key), kRegFileNotFound);
  EXPECT_EQ(registry.DeleteTree(RootKey::kLocalMachine, "SOFTWARE\\Wow6432Node\\Gone", kKeyWow64_64Key), kRegOk);
}

TEST(RegistryTest, UsersHoldsTheDefaultProfileAndTheCurrentUser) {
  PrefixPlatform platform(kAdmin);
  Registry& registry = platform->registry;
  std::unique_ptr<RegistryKey> users;
  ASSERT_EQ(registry.OpenKey(RootKey::kUsers, "", kKeyRead, &users), kRegOk);
  std::vector<std::string> names;
  ASSERT_EQ(users->EnumSubKeys(&names), kRegOk);
  // HKEY_USERS lists two profiles, .DEFAULT first and then the current user's, whose name the test
  // reads rather than assumes.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], ".DEFAULT");
  Create(registry, RootKey::kCurrentUser, "Software\\Seen")->SetValue({"v", kRegSz, "me"});
  // HKEY_CURRENT_USER is the current user's entry under HKEY_USERS, so a value written through one
  // is read through the other.
  EXPECT_EQ(Text(registry, RootKey::kUsers, names[1] + "\\Software\\Seen", "v"), "me");
  // .default in lower case reaches .DEFAULT, whose value stays separate from the current user's.
  Create(registry, RootKey::kUsers, ".default\\Software\\Seen")->SetValue({"v", kRegSz, "default"});
  EXPECT_EQ(Text(registry, RootKey::kUsers, ".DEFAULT\\Software\\Seen", "v"), "default");
  EXPECT_EQ(Text(registry, RootKey::kCurrentUser, "Software\\Seen", "v"), "me");
  std::unique_ptr<RegistryKey> key;
  // An unknown user name does not exist, and even an administrator may not add a new entry at the
  // top of HKEY_USERS.
  EXPECT_EQ(registry.OpenKey(RootKey::kUsers, "S-1-5-21-9-9-9-9", kKeyRead, &key), kRegFileNotFound);
  EXPECT_EQ(registry.CreateKey(RootKey::kUsers, "Someone", kKeyAllAccess, &key), kRegAccessDenied);
  // users was opened with read access only.
  EXPECT_EQ(users->SetValue({"v", kRegSz, "x"}), kRegAccessDenied);
}

TEST(RegistryTest, OverlongKeyNamesAreInvalid) {
  PrefixPlatform platform;
  std::unique_ptr<RegistryKey> key;
  // A key name of 256 characters is invalid, while 255 is accepted.
  EXPECT_EQ(platform->registry.CreateKey(RootKey::kCurrentUser, "Software\\" + std::string(256, 'k'), kKeyAllAccess, &key),
            kRegInvalidParameter);
  EXPECT_EQ(platform->registry.CreateKey(RootKey::kCurrentUser, "Software\\" + std::string(255, 'k'), kKeyAllAccess, &key),
            kRegOk);
}

}  // namespace
}  // namespace quillset::platform::posix
