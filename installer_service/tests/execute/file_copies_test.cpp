// DuplicateFile and MoveFile rows: copies of the package's files that come and go with their
// component, files of the machine copied or moved at installation and left by removal, and a
// cancel that puts back what these and the other tables' removals changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "installer_service/tests/execute/installer_fixture.h"
#include "tests/support/packages/package_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

namespace fs = std::filesystem;

// The package that f.Package() builds gets this table only through EditPackage, so a test must
// send this statement before any DuplicateFile row. DestName and DestFolder may be null. The test
// below expects a row with no DestFolder to put its copy beside the file ('beside' gives dir +
// "main copy.txt"). It expects a row with no DestName to keep the file's own name ('elsewhere'
// gives copies + "main.txt").
constexpr char kDuplicateFileTable[] =
    "CREATE TABLE `DuplicateFile` (`FileKey` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `File_` CHAR(72) NOT "
    "NULL, `DestName` CHAR(255) LOCALIZABLE, `DestFolder` CHAR(72) PRIMARY KEY `FileKey`)";
// SourceName may be null, and then SourceFolder names a property that holds the file's full path
// (the 'single' row). In the tests, Options 0 leaves the source in place and Options 1 takes it
// away: after installation legacy still holds a.cfg and b.CFG, but notes.txt is gone.
constexpr char kMoveFileTable[] =
    "CREATE TABLE `MoveFile` (`FileKey` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `SourceName` CHAR(255) "
    "LOCALIZABLE, `DestName` CHAR(255) LOCALIZABLE, `SourceFolder` CHAR(72), `DestFolder` CHAR(72) NOT NULL, "
    "`Options` SHORT NOT NULL PRIMARY KEY `FileKey`)";

// Only Action and Sequence are given, and the action name is pasted between quotes unescaped, so a
// name with a quote would break the statement. The number decides where the action falls among the
// package's own sequenced actions.
std::string Sequenced(const std::string& action, int sequence) {
  return "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('" + action + "', " +
         std::to_string(sequence) + ")";
}

// The Windows path of the 32-bit Program Files folder with name and a trailing backslash, so
// callers append file names directly: ProgramFiles(f, "Legacy") + "a.cfg" names a file in that
// folder. The same form serves as a folder property's value on the command line.
std::string ProgramFiles(InstallerFixture& f, const std::string& name) {
  return f.host->platform().system.SpecialFolderPath(SpecialFolder::kProgramFilesX86) + name + "\\";
}

// Every file and folder below a host folder, with the files' contents.
std::map<std::string, std::string> Tree(const fs::path& root) {
  // Keys are relative to root, so a folder can be compared before and after as a whole. A folder
  // maps to "<folder>", so an emptied subfolder left behind still shows as a difference.
  std::map<std::string, std::string> tree;
  // Without an error_code, recursive_directory_iterator throws if root does not exist, so callers
  // only take the tree of a folder that is there.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    tree[fs::relative(entry.path(), root).string()] = entry.is_directory() ? "<folder>" : testing::ReadFile(entry.path());
  return tree;
}

// Two extra copies of main.txt belong to the Extra component, so they must follow Extra's feature
// and not the file they copy.
TEST(DuplicateFiles, CopiesOfAnInstalledFileComeAndGoWithTheirComponent) {
  for (bool sequenced : {true, false}) {  // without RemoveDuplicateFiles, RemoveFiles takes the copies
    SCOPED_TRACE(sequenced ? "RemoveDuplicateFiles sequenced" : "RemoveDuplicateFiles not sequenced");
    // A new fixture for each pass, so the second pass does not start with what the first
    // installed.
    InstallerFixture f;
    testing::TestProduct demo = DemoProduct();
    // Extra gets a feature of its own, so REMOVE=ExtraFeature takes away the copies' component
    // while Main, and main.txt itself, stay.
    demo.features = {{"Complete", {"Main"}}, {"ExtraFeature", {"Extra"}}};
    std::string package = f.Package(demo);
    // The 'beside' DestName has a short and a long form split by "|", and the checks below expect
    // the long one.
    std::vector<std::string> statements = {
        kDuplicateFileTable,
        "INSERT INTO `DuplicateFile` (`FileKey`, `Component_`, `File_`, `DestName`) VALUES ('beside', 'Extra', "
        "'main.txt', 'MAINCO~1.TXT|main copy.txt')",
        "INSERT INTO `DuplicateFile` (`FileKey`, `Component_`, `File_`, `DestFolder`) VALUES ('elsewhere', 'Extra', "
        "'main.txt', 'COPYDIR')",
        Sequenced("DuplicateFiles", 4210)};
    // Left out on the second pass, which shows that RemoveFiles alone still takes the copies away.
    if (sequenced) statements.push_back(Sequenced("RemoveDuplicateFiles", 3400));
    ASSERT_NO_THROW(testing::EditPackage(f.HostOf(package), statements));
    const std::string dir = f.InstallDir(), copies = ProgramFiles(f, "Demo Copies");

    // The quotes are needed because the copies folder's name has a blank in it.
    const std::string command_line = "ADDLOCAL=ALL COPYDIR=\"" + copies + "\"";
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), command_line.c_str()), msi::kSuccess);
    EXPECT_EQ(testing::ReadFile(f.HostOf(dir + "main copy.txt")), "main contents\n");
    EXPECT_EQ(testing::ReadFile(f.HostOf(copies + "main.txt")), "main contents\n");

    // The record takes the copies away, though COPYDIR is not set now.
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ExtraFeature"), msi::kSuccess);
    EXPECT_TRUE(fs::exists(f.HostOf(dir + "main.txt")));
    EXPECT_FALSE(fs::exists(f.HostOf(dir + "main copy.txt")));
    // The folder made for the copy goes with it, not only the file.
    EXPECT_FALSE(fs::exists(f.HostOf(copies)));

    // A full installation and removal after the partial one, so both paths to removing the copies
    // are exercised in each pass.
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), command_line.c_str()), msi::kSuccess);
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL"), msi::kSuccess);
    // The whole install folder is gone, so nothing the copies left remains in it.
    EXPECT_FALSE(fs::exists(f.HostOf(dir)));
    EXPECT_FALSE(fs::exists(f.HostOf(copies)));
  }
}

TEST(MoveFiles, FilesOfTheMachineAreCopiedOrMovedAndRemovalLeavesThem) {
  InstallerFixture f;
  std::string package = f.Package();
  const std::string legacy = ProgramFiles(f, "Legacy"), dir = f.InstallDir();
  // Each file holds its own name as contents, so the trees below show where every copy or moved
  // file came from.
  for (const char* name : {"a.cfg", "b.CFG", "notes.txt", "single.dat"}) testing::WriteFile(f.HostOf(legacy + name), name);
  ASSERT_NO_THROW(testing::EditPackage(
      f.HostOf(package),
      {kMoveFileTable,
       // A wildcard keeps the names of the files it finds, whatever DestName says.
       "INSERT INTO `MoveFile` (`FileKey`, `Component_`, `SourceName`, `DestName`, `SourceFolder`, `DestFolder`, "
       "`Options`) VALUES ('cfg', 'Main', '*.cfg', 'other.cfg', 'LEGACYDIR', 'INSTALLDIR', 0)",
       "INSERT INTO `MoveFile` (`FileKey`, `Component_`, `SourceName`, `DestName`, `SourceFolder`, `DestFolder`, "
       "`Options`) VALUES ('notes', 'Main', 'notes.txt', 'moved.txt', 'LEGACYDIR', 'INSTALLDIR', 1)",
       // Without a SourceName the property names the file itself.
       "INSERT INTO `MoveFile` (`FileKey`, `Component_`, `DestName`, `SourceFolder`, `DestFolder`, `Options`) VALUES "
       "('single', 'Main', 'single copy.dat', 'SINGLEFILE', 'INSTALLDIR', 0)",
       Sequenced("MoveFiles", 3800)}));

  // SINGLEFILE is the full path of one file, as the 'single' row has no SourceName.
  const std::string command_line = "ADDLOCAL=ALL LEGACYDIR=\"" + legacy + "\" SINGLEFILE=\"" + legacy + "single.dat\"";
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), command_line.c_str()), msi::kSuccess);
  // b.CFG arrives though the pattern is "*.cfg", so matching ignores case. Both cfg files keep
  // their names, not 'other.cfg'.
  const std::map<std::string, std::string> installed = {{"a.cfg", "a.cfg"},         {"b.CFG", "b.CFG"},
                                                        {"moved.txt", "notes.txt"}, {"single copy.dat", "single.dat"},
                                                        {"main.txt", "main contents\n"}, {"extra.txt", "extra contents\n"}};
  EXPECT_EQ(Tree(f.HostOf(dir)), installed);
  // The copied files (Options 0) stay here, while notes.txt, moved with Options 1, does not.
  const std::map<std::string, std::string> left = {{"a.cfg", "a.cfg"}, {"b.CFG", "b.CFG"}, {"single.dat", "single.dat"}};
  EXPECT_EQ(Tree(f.HostOf(legacy)), left);

  // Removal takes only the package's own two files. Everything copied or moved in stays, and so
  // does the folder that holds them.
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL"), msi::kSuccess);
  const std::map<std::string, std::string> after_removal = {
      {"a.cfg", "a.cfg"}, {"b.CFG", "b.CFG"}, {"moved.txt", "notes.txt"}, {"single copy.dat", "single.dat"}};
  EXPECT_EQ(Tree(f.HostOf(dir)), after_removal);
}

// A cancel at the script's last action undoes the copies, the moves (over a file that was
// there), the duplicate, a "+" key, and what RemoveRegistry and RemoveIniFile took away.
TEST(FileCopies, ACancelPutsTheMachineBackAsItWas) {
  InstallerFixture f;
  std::string package = f.Package();
  // Neither folder belongs to the package, so after the cancel both must match their earlier trees
  // exactly.
  const std::string legacy = ProgramFiles(f, "Legacy"), target = ProgramFiles(f, "Target");
  testing::WriteFile(f.HostOf(legacy + "a.cfg"), "a");
  testing::WriteFile(f.HostOf(legacy + "notes.txt"), "notes");
  // A file already at the move's destination, so the rollback must restore these contents and not
  // merely delete the moved file.
  testing::WriteFile(f.HostOf(target + "moved.txt"), "there before");
  const std::string windows = f.host->platform().system.SpecialFolderPath(SpecialFolder::kWindows);
  // The RemoveIniFile row below aims at the "old" entry of this section. The cancel must bring the
  // file back byte for byte, CRLFs included.
  testing::WriteFile(f.HostOf(windows + "legacy.ini"), "[Plugins]\r\nlist=a,b\r\nold=1\r\n");
  std::unique_ptr<RegistryKey> key;
  Registry& registry = f.host->platform().registry;
  // Both keys are in the 32-bit view of the local machine hive. The RemoveRegistry rows give Root
  // 2 for them, and the 'kept' Registry row uses that root too.
  ASSERT_EQ(registry.CreateKey(RootKey::kLocalMachine, "Software\\Old\\Tree", kKeyWrite | kKeyWow64_32Key, &key), kRegOk);
  ASSERT_EQ(key->SetValue({"Deep", kRegSz, "deep"}), kRegOk);
  ASSERT_EQ(registry.CreateKey(RootKey::kLocalMachine, "Software\\Old", kKeyWrite | kKeyWow64_32Key, &key), kRegOk);
  // The DWORD 7 is given as four little-endian bytes with an explicit length, since the embedded
  // zeros would end a C string. ReadRegistry reports it as "#7".
  ASSERT_EQ(key->SetValue({"Stale", kRegDword, std::string("\x07\0\0\0", 4)}), kRegOk);
  // Closes the last handle before the installer touches these keys.
  key.reset();
  ASSERT_NO_THROW(testing::EditPackage(
      f.HostOf(package),
      {kMoveFileTable, kDuplicateFileTable,
       "INSERT INTO `MoveFile` (`FileKey`, `Component_`, `SourceName`, `SourceFolder`, `DestFolder`, `Options`) VALUES "
       "('cfg', 'Main', '*.cfg', 'LEGACYDIR', 'TARGETFOLDER', 0)",
       "INSERT INTO `MoveFile` (`FileKey`, `Component_`, `SourceName`, `DestName`, `SourceFolder`, `DestFolder`, "
       "`Options`) VALUES ('notes', 'Main', 'notes.txt', 'moved.txt', 'LEGACYDIR', 'TARGETFOLDER', 1)",
       "INSERT INTO `DuplicateFile` (`FileKey`, `Component_`, `File_`, `DestFolder`) VALUES ('dup', 'Main', "
       "'main.txt', 'TARGETFOLDER')",
       "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('kept', 2, "
       "'Software\\Kept\\Key', '+', 'Main')",
       "CREATE TABLE `RemoveRegistry` (`RemoveRegistry` CHAR(72) NOT NULL, `Root` SHORT NOT NULL, `Key` CHAR(255) NOT "
       "NULL LOCALIZABLE, `Name` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `RemoveRegistry`)",
       "INSERT INTO `RemoveRegistry` (`RemoveRegistry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('stale', 2, "
       "'Software\\Old', 'Stale', 'Main')",
       "INSERT INTO `RemoveRegistry` (`RemoveRegistry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('tree', 2, "
       "'Software\\Old\\Tree', '-', 'Main')",
       "CREATE TABLE `RemoveIniFile` (`RemoveIniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL LOCALIZABLE, "
       "`DirProperty` CHAR(72), `Section` CHAR(96) NOT NULL LOCALIZABLE, `Key` CHAR(128) NOT NULL LOCALIZABLE, `Value` "
       "CHAR(255) LOCALIZABLE, `Action` SHORT NOT NULL, `Component_` CHAR(72) NOT NULL PRIMARY KEY `RemoveIniFile`)",
       "INSERT INTO `RemoveIniFile` (`RemoveIniFile`, `FileName`, `Section`, `Key`, `Action`, `Component_`) VALUES "
       "('old', 'legacy.ini', 'Plugins', 'old', 2, 'Main')",
       Sequenced("MoveFiles", 3800), Sequenced("DuplicateFiles", 4210), Sequenced("RemoveIniValues", 3100)}));
  // Snapshots taken after the package edit and before the installation, for comparison once the
  // cancel has rolled back.
  const auto legacy_before = Tree(f.HostOf(legacy)), target_before = Tree(f.HostOf(target));
  const std::string ini_before = testing::ReadFile(f.HostOf(windows + "legacy.ini"));

  Recorder recorder;
  // Counts the starts of InstallFinalize seen so far. The answer below cancels only on the second.
  int finalize = 0;
  recorder.answer = [&](const Message& message) {
    // The second start of InstallFinalize is the script's last action, after every other step.
    bool last = (message.type & msi::kMessageTypeMask) == msi::kMessageActionStart &&
                message.text.find(": InstallFinalize.") != std::string::npos && ++finalize == 2;
    // Cancelling here rolls back every step the script has already done, and the installation
    // answers kErrorInstallUserExit.
    return last ? msi::kIdCancel : msi::kIdOk;
  };
  f.msi->MsiSetExternalUIA(Recorder::Handler, 0x7FDF, &recorder);
  const std::string command_line = "ADDLOCAL=ALL LEGACYDIR=\"" + legacy + "\" TARGETFOLDER=\"" + target + "\"";
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), command_line.c_str()), msi::kErrorInstallUserExit);
  // Shows the cancel came at the second start and not earlier, so all the restoration checked
  // below follows steps that had actually run.
  ASSERT_EQ(finalize, 2);

  EXPECT_EQ(Tree(f.HostOf(legacy)), legacy_before);
  EXPECT_EQ(Tree(f.HostOf(target)), target_before);
  EXPECT_EQ(testing::ReadFile(f.HostOf(windows + "legacy.ini")), ini_before);
  EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
  // The key the '+' row created is gone entirely, up to Software\Kept.
  EXPECT_FALSE(f.KeyExists("Software\\Kept"));
  // Both values that RemoveRegistry deleted are back with their old data.
  EXPECT_EQ(f.ReadRegistry("Software\\Old", "Stale"), "#7");
  EXPECT_EQ(f.ReadRegistry("Software\\Old\\Tree", "Deep"), "deep");
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);
}

}  // namespace
}  // namespace quillset::installer_service
