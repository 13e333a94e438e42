// Where an installation goes: per machine or per user by ALLUSERS, MSIINSTALLPERUSER and the
// user's rights (records, the uninstall entry's hive, the program files folder), what the
// uninstall entry offers, and the user's environment in formatted text.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "installer_service/tests/execute/installer_fixture.h"
#include "installer_service/platform_names.h"
#include "platform/win_path.h"

namespace quillset::installer_service {
namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "{7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}";
// The product's uninstall entry, checked in both hives to tell a machine installation from a
// per-user one.
const std::string kEntry = std::string(kUninstallKey) + kCode;

// One file, and a per-user value that formats environment references.
testing::TestProduct EnvironmentProduct() {
  testing::TestProduct product = testing::OneFileProduct(kCode, "Ctx");
  // The formatted value is made of [%NAME] references read from the environment; [%NO_SUCH] names
  // no variable and formats to nothing, so the text ends with a bare "|".
  product.components[0].registry_values = {
      {"HKCU", "Software\\Maker\\Ctx", "Env", "string", "[%USERNAME]|[%appdata]|[%ProgramFiles]|[%TEMP]|[%NO_SUCH]"}};
  return product;
}

// Returns nullopt when the key or the value is missing. The key is opened in the 32-bit registry
// view, where the entry is expected. A DWORD is returned as "#" followed by its first byte in
// decimal, so a flag of 1 reads "#1".
std::optional<std::string> ReadValue(Registry& registry, RootKey root, const std::string& key, const std::string& name) {
  std::unique_ptr<RegistryKey> open;
  RegistryValue value;
  if (registry.OpenKey(root, key, kKeyRead | kKeyWow64_32Key, &open) != kRegOk || open->QueryValue(name, &value) != kRegOk)
    return std::nullopt;
  if (value.type == kRegDword) return "#" + std::to_string(static_cast<uint8_t>(value.data[0]));
  return value.data;
}

TEST(InstallContext, AllUsersTheUsersRightsAndMsiInstallPerUserChooseWhereTheProductGoes) {
  enum Where { kMachine, kUser, kFails };
  enum Programs { kProgramFiles, kUserPrograms };
  struct Case {
    bool administrator;
    const char* command_line;
    Where where;
    Programs programs;
  };
  // An administrator with no ALLUSERS still installs per user but keeps the x86 program files
  // folder. ALLUSERS=2 chooses the machine for an administrator unless MSIINSTALLPERUSER=1 is also
  // given, and always chooses the user's own Programs folder for a plain user.
  const Case cases[] = {
      {true, "", kUser, kProgramFiles},
      {true, "ALLUSERS=1", kMachine, kProgramFiles},
      {true, "ALLUSERS=2", kMachine, kProgramFiles},
      {true, "ALLUSERS=2 MSIINSTALLPERUSER=1", kUser, kUserPrograms},
      {false, "", kUser, kProgramFiles},
      {false, "ALLUSERS=1", kFails, kProgramFiles},  // the machine's hive refuses a plain user
      {false, "ALLUSERS=2", kUser, kUserPrograms},
      {false, "ALLUSERS=2 MSIINSTALLPERUSER=1", kUser, kUserPrograms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.administrator ? "administrator " : "user ") + c.command_line);
    // The fixture settings name the user alice, which gives the per-user records folder
    // "user-alice", and set whether she is an administrator.
    InstallerFixture f(std::string("user=alice\nadministrator=") + (c.administrator ? "TRUE" : "FALSE") + "\n");
    System& system = f.host->platform().system;
    Registry& registry = f.host->platform().registry;
    const std::string log = f.host->paths().ToWindows(f.work / "install.log");
    // The log is read after the install to check which ALLUSERS value the run settled on.
    ASSERT_EQ(f.msi->MsiEnableLogA(msi::FilterBit(msi::kMessageProgress), log.c_str(), 0), msi::kSuccess);
    const std::string package = f.Package(EnvironmentProduct(), "ctx");
    const UINT result = f.msi->MsiInstallProductA(package.c_str(), (std::string("ADDLOCAL=ALL ") + c.command_line).c_str());

    const std::string folder = c.programs == kUserPrograms
                                   ? system.SpecialFolderPath(SpecialFolder::kLocalAppData) + "Programs\\Ctx\\"
                                   : system.SpecialFolderPath(SpecialFolder::kProgramFilesX86) + "Ctx\\";
    // Each product's record sits under "machine" or "user-<name>", and only one of the two may
    // exist for a product.
    const fs::path records = f.prefix / "installer";
    if (c.where == kFails) {
      EXPECT_EQ(result, msi::kErrorInstallFailure);
      EXPECT_FALSE(fs::exists(f.HostOf(folder)));
      EXPECT_FALSE(fs::exists(records / "machine" / kCode));
      continue;
    }
    ASSERT_EQ(result, msi::kSuccess);
    const bool machine = c.where == kMachine;
    EXPECT_TRUE(fs::exists(f.HostOf(folder + "main.txt")));
    EXPECT_TRUE(fs::exists(records / (machine ? "machine" : "user-alice") / kCode));
    EXPECT_FALSE(fs::exists(records / (machine ? "user-alice" : "machine") / kCode));
    EXPECT_EQ(ReadValue(registry, machine ? RootKey::kLocalMachine : RootKey::kCurrentUser, kEntry, "DisplayName"), "Ctx");
    EXPECT_FALSE(ReadValue(registry, machine ? RootKey::kCurrentUser : RootKey::kLocalMachine, kEntry, "DisplayName"));
    // ALLUSERS=2 is settled for the run: 1, or empty (then no such property).
    const std::string properties = testing::ReadFile(f.HostOf(log));
    // A machine installation logs ALLUSERS as 1, and a per-user one logs no ALLUSERS line at all.
    EXPECT_EQ(properties.find("Property(S): ALLUSERS = 1\r\n") != std::string::npos, machine) << properties;
    EXPECT_EQ(properties.find("Property(S): ALLUSERS = 2"), std::string::npos);

    // Removal finds the product in its context, even when ALLUSERS=2 would now choose the other.
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL ALLUSERS=2"), msi::kSuccess);
    EXPECT_FALSE(fs::exists(f.HostOf(folder)));
    EXPECT_FALSE(ReadValue(registry, machine ? RootKey::kLocalMachine : RootKey::kCurrentUser, kEntry, "DisplayName"));
    // After removal the product is unknown in every context.
    EXPECT_EQ(f.msi->MsiQueryProductStateA(kCode), msi::kStateUnknown);
  }
}

// The product is installed per user by an administrator, one of its files is deleted, and a repair
// with REINSTALLMODE=p restores it to the same folder because the recorded context is kept.
TEST(InstallContext, AMaintenanceRunWithAllUsers2StaysInTheUsersPrograms) {
  InstallerFixture f("user=alice\nadministrator=TRUE\n");
  const std::string package = f.Package(EnvironmentProduct(), "ctx");
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ALLUSERS=2 MSIINSTALLPERUSER=1"), msi::kSuccess);
  const std::string file =
      f.host->platform().system.SpecialFolderPath(SpecialFolder::kLocalAppData) + "Programs\\Ctx\\main.txt";
  fs::remove(f.HostOf(file));
  // Without MSIINSTALLPERUSER an administrator's ALLUSERS=2 would choose the machine.
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ALLUSERS=2 REINSTALL=ALL REINSTALLMODE=p"), msi::kSuccess);
  EXPECT_TRUE(fs::exists(f.HostOf(file)));
  // The repair must not create a machine record either.
  EXPECT_FALSE(fs::exists(fs::path(f.prefix / "installer") / "machine" / kCode));
}

TEST(UninstallEntry, TheArpPropertiesChooseWhatTheEntryOffersAndItGoesWholeWithTheProduct) {
  const std::string maintenance = std::string("MsiExec.exe /I") + kCode, removal = std::string("MsiExec.exe /X") + kCode;
  struct Case {
    const char* properties;
    std::optional<std::string> uninstall, modify;
    std::string flags;  // the DWORD values 1 the properties add
  };
  // With no properties, both UninstallString and ModifyPath run /I. ARPNOMODIFY switches
  // UninstallString to /X and drops ModifyPath. ARPNOREMOVE drops UninstallString, and ARPNOREPAIR
  // only adds its flag. Each flag is a DWORD 1, read as "#1".
  const Case cases[] = {
      {"", maintenance, maintenance, ""},
      {"ARPNOMODIFY=1", removal, std::nullopt, "NoModify"},
      {"ARPNOREMOVE=1", std::nullopt, maintenance, "NoRemove"},
      {"ARPNOREPAIR=1", maintenance, maintenance, "NoRepair"},
      {"ARPNOMODIFY=1 ARPNOREMOVE=1", std::nullopt, std::nullopt, "NoModify NoRemove"},
  };
  InstallerFixture f;
  Registry& registry = f.host->platform().registry;
  const std::string package = f.Package(EnvironmentProduct(), "ctx");
  // Each case installs and removes in the same fixture, so every entry is checked fresh, with
  // nothing left over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), (std::string("ALLUSERS=1 ") + c.properties).c_str()),
              msi::kSuccess);
    EXPECT_EQ(ReadValue(registry, RootKey::kLocalMachine, kEntry, "UninstallString"), c.uninstall);
    EXPECT_EQ(ReadValue(registry, RootKey::kLocalMachine, kEntry, "ModifyPath"), c.modify);
    for (const char* flag : {"NoModify", "NoRemove", "NoRepair"})
      EXPECT_EQ(ReadValue(registry, RootKey::kLocalMachine, kEntry, flag),
                c.flags.find(flag) != std::string::npos ? std::optional<std::string>("#1") : std::nullopt)
          << flag;
    // The entry is the product's: a value another program wrote in it goes with it.
    std::unique_ptr<RegistryKey> key;
    // A value added after installation tests that removal deletes the whole key rather than only
    // the values it wrote.
    ASSERT_EQ(registry.OpenKey(RootKey::kLocalMachine, kEntry, kKeyWrite | kKeyWow64_32Key, &key), kRegOk);
    ASSERT_EQ(key->SetValue({"Comments", kRegSz, "written by the setup engine"}), kRegOk);
    key.reset();
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL"), msi::kSuccess);
    EXPECT_FALSE(f.KeyExists(kEntry));
  }
}

TEST(InstallEnvironment, FormattedTextSeesTheUsersWindowsEnvironmentNotTheHosts) {
  // The host's TEMP and APPDATA are set to Linux paths that must not appear in the formatted
  // result.
  testing::HostVariable temp("TEMP", "/tmp"), appdata("APPDATA", "/home/alice/.config");
  InstallerFixture f("user=alice\n");
  System& system = f.host->platform().system;
  const std::string package = f.Package(EnvironmentProduct(), "ctx");
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), ""), msi::kSuccess);
  // Each name resolves to the Windows side for alice: her roaming AppData folder, the x86 program
  // files folder, and the system temp folder without its trailing backslash.
  EXPECT_EQ(ReadValue(f.host->platform().registry, RootKey::kCurrentUser, "Software\\Maker\\Ctx", "Env"),
            "alice|C:\\users\\alice\\AppData\\Roaming|C:\\Program Files (x86)|" +
                ExcludeTrailingBackslash(system.TempFolder()) + "|");
}

}  // namespace
}  // namespace quillset::installer_service
