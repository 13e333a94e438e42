// The actions beyond files and registry values: custom actions, launch conditions, cabinets
// beside the package, shortcuts, environment strings and INI files.
#include <gtest/gtest.h>

#include <filesystem>

#include "installer_service/execute/table_actions.h"
#include "installer_service/tests/execute/installer_fixture.h"
#include "tests/support/packages/package_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

namespace fs = std::filesystem;
// The key the demo package writes its values under; its "Main" value holds the installation
// folder, as the custom action test reads.
constexpr char kKey[] = "Software\\Maker\\Demo";

// Custom action type 51 sets a property and type 35 sets a folder, both from formatted text, while
// type 1 calls a DLL entry point from the Binary table and is expected only to be reported as
// skipped.
TEST(CustomActions, SetPropertiesAndFoldersAndSkipForeignCode) {
  InstallerFixture f;
  std::string package = f.Package();
  ASSERT_NO_THROW(testing::EditPackage(
      f.HostOf(package),
      {"INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SetGreeting', 51, 'GREETING', "
       "'hello [ProductName]')",
       "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('MoveIt', 35, 'INSTALLDIR', "
       "'[ProgramFilesFolder]Elsewhere')",
       "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('RunDll', 1, 'Binary1', 'Entry')",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('SetGreeting', 850)",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('MoveIt', 1010)",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RunDll', 'NOT Installed', 1020)",
       "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) VALUES ('greet', 2, "
       "'Software\\Maker\\Demo', 'Greeting', '[GREETING]', 'Main')"}));
  Recorder recorder;
  // The recorder keeps each message the install sends to the UI, so the skip notice for RunDll can
  // be looked up afterwards.
  f.msi->MsiSetExternalUIA(Recorder::Handler, 0x7FDF, &recorder);
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
  // ProgramFilesFolder resolves to the x86 program files path, which ends in a backslash, so
  // "Elsewhere\\" joins it without a separator.
  std::string elsewhere = f.host->platform().system.SpecialFolderPath(SpecialFolder::kProgramFilesX86) + "Elsewhere\\";
  EXPECT_TRUE(fs::exists(f.HostOf(elsewhere + "main.txt")));
  // Nothing may land in the default folder once MoveIt has redirected INSTALLDIR.
  EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
  // The registry value formatted from INSTALLDIR shows the new folder too, so the redirect applies
  // to the values as well as the files.
  EXPECT_EQ(f.ReadRegistry(kKey, "Main"), elsewhere);
  // SetGreeting at 850 runs before the registry is written, so "[GREETING]" formats to "hello
  // Demo".
  EXPECT_EQ(f.ReadRegistry(kKey, "Greeting"), "hello Demo");
  auto info = recorder.OfType(msi::kMessageInfo);
  EXPECT_TRUE(std::any_of(info.begin(), info.end(), [](const Message& message) {
    // Comparing find with 0 requires the message to start with this text, whatever follows it.
    return message.text.find("Custom action RunDll of type 1 is skipped") == 0;
  }));
}

// ALLOWED is not set on the first run, so the launch condition is false and its description,
// formatted, becomes the single error.
TEST(LaunchConditions, AFalseConditionEndsTheInstallationWithItsText) {
  InstallerFixture f;
  std::string package = f.Package();
  ASSERT_NO_THROW(testing::EditPackage(
      f.HostOf(package),
      {"INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES ('ALLOWED', '[ProductName] needs ALLOWED.')",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('LaunchConditions', 100)"}));
  Recorder recorder;
  f.msi->MsiSetExternalUIA(Recorder::Handler, 0x7FDF, &recorder);
  EXPECT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kErrorInstallFailure);
  auto errors = recorder.OfType(msi::kMessageError);
  ASSERT_EQ(errors.size(), 1u);
  // "[ProductName]" in the description is formatted before it is shown, giving "Demo needs
  // ALLOWED.".
  EXPECT_EQ(errors[0].text, "Demo needs ALLOWED.");
  EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
  // The same package succeeds once ALLOWED is set, so the launch condition was the only thing that
  // stopped the first run.
  EXPECT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL ALLOWED=1"), msi::kSuccess);
}

TEST(Cabinets, ACabinetBesideThePackageIsReadAndAMissingOneFails) {
  InstallerFixture f;
  testing::TestProduct demo = DemoProduct();
  // Without the embedded cabinet the package names an external demo.cab, and none exists yet, so
  // the first install must fail and leave no folder.
  demo.embed_cabinet = false;
  std::string package = f.Package(demo);
  // wixl writes no external cabinet; the entries are named by the File table's keys.
  EXPECT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kErrorInstallFailure);
  EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
  // gcab runs in the fixture's work folder, so demo.cab is created beside the package, holding
  // both files under their plain names.
  auto made = testing::RunProcess({"/usr/bin/gcab", "-c", "-n", "demo.cab", "main.txt", "extra.txt"}, {}, 60, f.work.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
  // Reading a file's contents rather than only checking that it exists shows the entry was really
  // extracted from the new cabinet.
  EXPECT_EQ(testing::ReadFile(f.HostOf(f.InstallDir() + "extra.txt")), "extra contents\n");
}

// The Remove actions are sequenced before the Write ones (3200 to 3400 against 4500 to 5200), and
// every row belongs to Main, so installing writes all three kinds of output and removing the
// product takes them away.
TEST(TableActions, ShortcutsEnvironmentAndIniFilesComeAndGoWithTheirComponent) {
  InstallerFixture f;
  std::string package = f.Package();
  ASSERT_NO_THROW(testing::EditPackage(
      f.HostOf(package),
      {"INSERT INTO `Shortcut` (`Shortcut`, `Directory_`, `Name`, `Component_`, `Target`, `Arguments`, `Description`, "
       "`WkDir`) VALUES ('app', 'INSTALLDIR', 'DEMOAPP|Demo App', 'Main', '[#main.txt]', '--go', 'Starts it', 'INSTALLDIR')",
       "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` "
       "CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)",
       "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('home', '=DEMO_HOME', "
       "'[INSTALLDIR]', 'Main')",
       "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('path', 'DEMO_PATH', "
       "'[~];[INSTALLDIR]bin', 'Main')",
       "CREATE TABLE `IniFile` (`IniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL LOCALIZABLE, `DirProperty` "
       "CHAR(72), `Section` CHAR(96) NOT NULL LOCALIZABLE, `Key` CHAR(128) NOT NULL LOCALIZABLE, `Value` CHAR(255) NOT "
       "NULL LOCALIZABLE, `Action` SHORT NOT NULL, `Component_` CHAR(72) NOT NULL PRIMARY KEY `IniFile`)",
       "INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, `Key`, `Value`, `Action`, `Component_`) "
       "VALUES ('ini', 'demo.ini', 'INSTALLDIR', 'Main', 'Home', '[INSTALLDIR]', 0, 'Main')",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('CreateShortcuts', 4500)",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveShortcuts', 3200)",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteIniValues', 5100)",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveIniValues', 3400)"}));
  Registry& registry = f.host->platform().registry;
  auto environment = [&](const std::string& name) {
    std::unique_ptr<RegistryKey> key;
    RegistryValue value;
    if (registry.OpenKey(RootKey::kCurrentUser, "Environment", kKeyRead, &key) != kRegOk) return std::string("<none>");
    return key->QueryValue(name, &value) == kRegOk ? value.data : std::string("<none>");
  };
  std::unique_ptr<RegistryKey> key;
  // DEMO_PATH is seeded with "C:\\before" so the "[~];" in its row has an existing value to append
  // to.
  ASSERT_EQ(registry.CreateKey(RootKey::kCurrentUser, "Environment", kKeyWrite, &key), kRegOk);
  ASSERT_EQ(key->SetValue({"DEMO_PATH", kRegSz, "C:\\before"}), kRegOk);
  // The handle is released before the install starts, which opens the same key itself.
  key.reset();

  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
  const std::string dir = f.InstallDir();
  // The shortcut's Name "DEMOAPP|Demo App" gives a short and a long name; the file is named after
  // the long one.
  const std::string desktop = testing::ReadFile(f.HostOf(dir + "Demo App.desktop"));
  EXPECT_NE(desktop.find("Name=Demo App\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("Exec=\"" + f.HostOf(dir + "main.txt") + "\" --go\n"), std::string::npos) << desktop;
  EXPECT_EQ(environment("DEMO_HOME"), dir);
  // "[~]" stands for the value already there, so "C:\\before" plus ";" plus INSTALLDIR plus "bin"
  // is what the variable should hold.
  EXPECT_EQ(environment("DEMO_PATH"), "C:\\before;" + dir + "bin");
  // IniFile Action 0 adds the line, and the new file is written with CRLF line ends.
  EXPECT_EQ(testing::ReadFile(f.HostOf(dir + "demo.ini")), "[Main]\r\nHome=" + dir + "\r\n");

  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL"), msi::kSuccess);
  // The folder is gone as a whole, which also removes the shortcut file and demo.ini.
  EXPECT_FALSE(fs::exists(f.HostOf(dir)));
  EXPECT_EQ(environment("DEMO_HOME"), "<none>");
  // Removal takes out only the part this product appended, leaving the seeded "C:\\before".
  EXPECT_EQ(environment("DEMO_PATH"), "C:\\before");
}

TEST(IniText, EditsKeepTheRestOfTheFile) {
  struct Case {
    std::string text, section, key, value;
    bool create_only;
    std::string expected;
  };
  // These cases cover four situations. An empty text gains both section and key. Section and key
  // match without regard to case, and the key is rewritten in the caller's spelling ("k=old"
  // becomes "K=v") while the section header stays "[s]". With create_only set, an existing key is
  // left alone. A new key goes at the end of its section, before "[B]".
  for (const Case& c : {Case{"", "S", "K", "v", false, "[S]\r\nK=v\r\n"},
                        Case{"[s]\r\nk=old\r\nother=1\r\n", "S", "K", "v", false, "[s]\r\nK=v\r\nother=1\r\n"},
                        Case{"[s]\r\nk=old\r\n", "S", "K", "v", true, "[s]\r\nk=old\r\n"},
                        Case{"[A]\r\nx=1\r\n[B]\r\n", "A", "y", "2", false, "[A]\r\nx=1\r\ny=2\r\n[B]\r\n"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IniSet(c.text, c.section, c.key, c.value, c.create_only), c.expected);
  }
  // The section and key match without regard to case, and the value matches, so the line goes;
  // section A then has no lines left, so its header goes too.
  EXPECT_EQ(IniRemove("[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "a", "X", "1"), "[B]\r\ny=2\r\n");
  // When the value differs, the line stays.
  EXPECT_EQ(IniRemove("[A]\r\nx=1\r\nz=3\r\n", "A", "x", "other"), "[A]\r\nx=1\r\nz=3\r\n");
  // With no value, the line is removed whatever it holds, and spaces around "=" still match the
  // key.
  EXPECT_EQ(IniRemove("[A]\r\nx = 1\r\nz=3\r\n", "A", "x", std::nullopt), "[A]\r\nz=3\r\n");
  struct Tag {
    std::string text, tag, expected;
  };
  // These tag cases cover three outcomes. For "a, b ,c", removing b trims the spaces and rejoins
  // the list as "a,c". A list left empty loses its line and then its empty section. A list without
  // the tag is returned untouched, spacing included.
  for (const Tag& c : {Tag{"[A]\r\nlist=a, b ,c\r\n", "b", "[A]\r\nlist=a,c\r\n"},
                       Tag{"[A]\r\nlist=b\r\n[B]\r\ny=2\r\n", "b", "[B]\r\ny=2\r\n"},
                       Tag{"[A]\r\nlist=a, c\r\n", "b", "[A]\r\nlist=a, c\r\n"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IniRemoveTag(c.text, "A", "LIST", c.tag), c.expected);
  }
}

// Extra is given the condition EXTRA, which is never set, so Extra does not install and its
// 'notnow' row, which would remove "a", must not apply.
TEST(TableActions, RemoveIniFileTakesLinesAndTagsAwayWhenItsComponentInstalls) {
  InstallerFixture f;
  std::string package = f.Package();
  ASSERT_NO_THROW(testing::SetComponentCondition(f.HostOf(package), "Extra", "EXTRA"));
  ASSERT_NO_THROW(testing::EditPackage(
      f.HostOf(package),
      {"CREATE TABLE `RemoveIniFile` (`RemoveIniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL LOCALIZABLE, "
       "`DirProperty` CHAR(72), `Section` CHAR(96) NOT NULL LOCALIZABLE, `Key` CHAR(128) NOT NULL LOCALIZABLE, `Value` "
       "CHAR(255) LOCALIZABLE, `Action` SHORT NOT NULL, `Component_` CHAR(72) NOT NULL PRIMARY KEY `RemoveIniFile`)",
       "INSERT INTO `RemoveIniFile` (`RemoveIniFile`, `FileName`, `Section`, `Key`, `Value`, `Action`, `Component_`) "
       "VALUES ('line', 'legacy.ini', 'Plugins', 'old', 'not what is there', 2, 'Main')",
       "INSERT INTO `RemoveIniFile` (`RemoveIniFile`, `FileName`, `Section`, `Key`, `Value`, `Action`, `Component_`) "
       "VALUES ('tag', 'legacy.ini', 'Plugins', 'list', '[PLUGIN]', 4, 'Main')",
       "INSERT INTO `RemoveIniFile` (`RemoveIniFile`, `FileName`, `Section`, `Key`, `Action`, `Component_`) "
       "VALUES ('section', 'legacy.ini', 'Other', 'only', 2, 'Main')",
       "INSERT INTO `RemoveIniFile` (`RemoveIniFile`, `FileName`, `Section`, `Key`, `Value`, `Action`, `Component_`) "
       "VALUES ('notnow', 'legacy.ini', 'Plugins', 'list', 'a', 4, 'Extra')",
       "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveIniValues', 3100)"}));
  // The rows have no DirProperty, so legacy.ini is looked for in the Windows folder.
  const std::string ini = f.HostOf(f.host->platform().system.SpecialFolderPath(SpecialFolder::kWindows) + "legacy.ini");
  testing::WriteFile(ini, "[Plugins]\r\nlist=a,demo,c\r\nold=1\r\n[Other]\r\nonly=x\r\n");

  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL PLUGIN=demo"), msi::kSuccess);
  // Working from the file written above, "demo" (the formatted [PLUGIN]) leaves the list, and
  // old=1 goes even though the row's Value does not match it. "only=x" also goes, and [Other], now
  // empty, goes with it.
  EXPECT_EQ(testing::ReadFile(ini), "[Plugins]\r\nlist=a,c\r\n");
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL"), msi::kSuccess);
  // Removing the product does not restore anything the RemoveIniFile rows took out.
  EXPECT_EQ(testing::ReadFile(ini), "[Plugins]\r\nlist=a,c\r\n");
}

}  // namespace
}  // namespace quillset::installer_service
