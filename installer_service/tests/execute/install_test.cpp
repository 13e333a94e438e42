// Installing, querying and removing a wixl-built package through the installer table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>

#include "installer_service/tests/execute/installer_fixture.h"
#include "installer_service/tests/execute/pe_image.h"
#include "tests/support/packages/package_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

namespace fs = std::filesystem;
// The key the demo product's components write their values into.
constexpr char kKey[] = "Software\\Maker\\Demo";
// The product's uninstall entry, named by its product code.
const std::string kUninstall = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProductCode;

// The members are initialised in declaration order: f must exist before package is built from it
// and before dir is asked of it.
class InstallTest : public ::testing::Test {
 protected:
  InstallerFixture f;
  std::string package = f.Package();
  std::string dir = f.InstallDir();

  UINT Install(const std::string& command_line) { return f.msi->MsiInstallProductA(package.c_str(), command_line.c_str()); }
  // Exists("") checks the install folder itself.
  bool Exists(const std::string& name) { return fs::exists(f.HostOf(dir + name)); }
  // A 64-byte buffer holds the package code. On failure the answer is "error N", so the test can
  // expect "error 1605" once the product is gone.
  std::string PackageCodeInfo() {
    char buffer[64] = {};
    DWORD size = sizeof buffer;
    UINT result = f.msi->MsiGetProductInfoA(kProductCode, "PackageCode", buffer, &size);
    return result == msi::kSuccess ? buffer : "error " + std::to_string(result);
  }
};

TEST_F(InstallTest, ThePropertyOnTheCommandLineSelectsTheConditionedComponent) {
  // Extra is installed only when EXTRA is "TRUE", and each case passes the value on the command
  // line.
  ASSERT_NO_THROW(testing::SetComponentCondition(f.HostOf(package), "Extra", "EXTRA = \"TRUE\""));
  struct Case {
    const char* value;
    bool extra;
  };
  for (const Case& c : {Case{"TRUE", true}, Case{"FALSE", false}}) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(Install(std::string("ADDLOCAL=ALL ALLUSERS=1 EXTRA=") + c.value), msi::kSuccess);
    EXPECT_EQ(testing::ReadFile(f.HostOf(dir + "main.txt")), "main contents\n");
    EXPECT_EQ(Exists("extra.txt"), c.extra);
    // The Main value holds the install folder's path.
    EXPECT_EQ(f.ReadRegistry(kKey, "Main"), dir);
    // The key is there in both cases because Main wrote to it, so a skipped Extra shows as "<no
    // value>" rather than "<no key>".
    EXPECT_EQ(f.ReadRegistry(kKey, "Extra"), c.extra ? "#7" : "<no value>");
    EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateDefault);
    EXPECT_EQ(PackageCodeInfo(), f.PackageCode(f.HostOf(package)));
    EXPECT_EQ(f.ReadRegistry(kUninstall, "DisplayName"), "Demo");

    // The removal gets the same EXTRA value, so the component's condition agrees with how it was
    // installed.
    ASSERT_EQ(Install(std::string("REMOVE=ALL ALLUSERS=1 EXTRA=") + c.value), msi::kSuccess);
    EXPECT_FALSE(Exists("main.txt"));
    EXPECT_FALSE(Exists("extra.txt"));
    // The install folder itself is gone, not only the files.
    EXPECT_FALSE(Exists(""));
    EXPECT_FALSE(f.KeyExists(kKey));
    EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);
    EXPECT_EQ(PackageCodeInfo(), "error 1605");
    EXPECT_FALSE(f.KeyExists(kUninstall));
  }
}

TEST_F(InstallTest, RemovalTakesOnlyWhatTheProductPutThere) {
  ASSERT_EQ(Install("ADDLOCAL=ALL"), msi::kSuccess);
  // Things of the user's beside the product's.
  testing::WriteFile(f.HostOf(dir + "notes.txt"), "mine");
  std::unique_ptr<RegistryKey> key;
  ASSERT_EQ(f.host->platform().registry.CreateKey(RootKey::kLocalMachine, kKey, kKeyWrite | kKeyWow64_32Key, &key), kRegOk);
  ASSERT_EQ(key->SetValue({"Other", kRegSz, "kept"}), kRegOk);
  key.reset();

  ASSERT_EQ(Install("REMOVE=ALL"), msi::kSuccess);
  EXPECT_FALSE(Exists("main.txt"));
  EXPECT_FALSE(Exists("extra.txt"));
  // The folder and the key stay because they still hold the user's things, while the product's own
  // value is gone.
  EXPECT_EQ(testing::ReadFile(f.HostOf(dir + "notes.txt")), "mine");
  EXPECT_EQ(f.ReadRegistry(kKey, "Other"), "kept");
  EXPECT_EQ(f.ReadRegistry(kKey, "Main"), "<no value>");
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);
}

// A second product of the same maker writes beside the first, under the key the first made;
// removed in the order they came, the last takes the shared key away.
TEST_F(InstallTest, AKeyTwoProductsShareGoesWithTheLastOfThem) {
  testing::TestProduct second = DemoProduct();
  // Keeps the first character and the length of each code but replaces the eight after it, so the
  // second product's codes differ from the first's.
  auto renamed = [](std::string code) { return code.replace(1, 8, "6D1B2F33"); };
  second.product_code = renamed(second.product_code);
  second.upgrade_code = renamed(second.upgrade_code);
  second.name = "Demo2";
  for (testing::TestComponent& component : second.components) {
    component.guid = renamed(component.guid);
    // The second product writes under its own key beside kKey, so both share Software\Maker only.
    for (auto& value : component.registry_values) value.key = "Software\\Maker\\Demo2";
  }
  std::string second_package = f.Package(second, "demo2");
  ASSERT_EQ(Install("ADDLOCAL=ALL"), msi::kSuccess);
  ASSERT_EQ(f.msi->MsiInstallProductA(second_package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
  ASSERT_EQ(f.ReadRegistry("Software\\Maker\\Demo2", "Extra"), "#7");

  ASSERT_EQ(Install("REMOVE=ALL"), msi::kSuccess);
  EXPECT_FALSE(f.KeyExists(kKey));
  // The first removal leaves the shared parent, because the second product still has a key below
  // it.
  EXPECT_TRUE(f.KeyExists("Software\\Maker"));
  ASSERT_EQ(f.msi->MsiInstallProductA(second_package.c_str(), "REMOVE=ALL"), msi::kSuccess);
  EXPECT_FALSE(f.KeyExists("Software\\Maker"));
}

// Every key below a root of one view, as paths: what the registry holds, values aside.
std::set<std::string> KeysBelow(Registry& registry, RootKey root, uint32_t view, const std::string& key = "") {
  std::set<std::string> keys;
  std::unique_ptr<RegistryKey> open;
  std::vector<std::string> subkeys;
  if (registry.OpenKey(root, key, kKeyRead | view, &open) != kRegOk || open->EnumSubKeys(&subkeys) != kRegOk) return keys;
  for (const std::string& subkey : subkeys) {
    const std::string path = key.empty() ? subkey : key + "\\" + subkey;
    keys.insert(path);
    // merge moves the subtree's paths into keys. Duplicates cannot arise because each path is
    // unique below the root.
    keys.merge(KeysBelow(registry, root, view, path));
  }
  return keys;
}

// Two products with their uninstall entries in the user's hive, removed in the order they came:
// the registry is left as it was before the first, with no emptied key behind.
TEST_F(InstallTest, TwoProductsRemovedInTheOrderTheyCameLeaveNoKeyBehind) {
  testing::TestProduct second = DemoProduct();
  auto renamed = [](std::string code) { return code.replace(1, 8, "6D1B2F33"); };
  second.product_code = renamed(second.product_code);
  second.upgrade_code = renamed(second.upgrade_code);
  second.name = "Demo2";
  for (testing::TestComponent& component : second.components) {
    component.guid = renamed(component.guid);
    for (auto& value : component.registry_values) value.key = "Software\\Maker\\Demo2";
  }
  const std::string second_package = f.Package(second, "demo2");
  Registry& registry = f.host->platform().registry;
  // Each path is prefixed with its root and view, so the same path in two hives or views counts as
  // two keys.
  auto keys = [&registry] {
    std::set<std::string> all;
    for (RootKey root : {RootKey::kCurrentUser, RootKey::kLocalMachine})
      for (uint32_t view : {kKeyWow64_32Key, kKeyWow64_64Key})
        for (const std::string& key : KeysBelow(registry, root, view))
          all.insert(std::to_string(static_cast<int>(root)) + "/" + std::to_string(view) + " " + key);
    return all;
  };
  const std::set<std::string> before = keys();
  ASSERT_EQ(Install("ADDLOCAL=ALL"), msi::kSuccess);
  ASSERT_EQ(f.msi->MsiInstallProductA(second_package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
  // Makes sure the installations changed the registry, so the final equality says something.
  ASSERT_NE(keys(), before);
  ASSERT_EQ(Install("REMOVE=ALL"), msi::kSuccess);
  ASSERT_EQ(f.msi->MsiInstallProductA(second_package.c_str(), "REMOVE=ALL"), msi::kSuccess);
  EXPECT_EQ(keys(), before);
}

// A second product that puts its files into the folder the first made: removed in the order
// they came, the last takes the folder away.
TEST_F(InstallTest, AFolderTwoProductsShareGoesWithTheLastOfThem) {
  testing::TestProduct second = DemoProduct();  // the same name: the same installation folder
  auto renamed = [](std::string code) { return code.replace(1, 8, "6D1B2F33"); };
  second.product_code = renamed(second.product_code);
  second.upgrade_code = renamed(second.upgrade_code);
  for (testing::TestComponent& component : second.components) {
    component.guid = renamed(component.guid);
    // No registry values, so the only thing the two products share is the install folder.
    component.registry_values.clear();
    // Id and source both get the prefix, so the second product's files do not collide with the
    // first's in the shared folder.
    for (testing::TestFile& file : component.files) file.id = file.source = "second_" + file.source;
  }
  std::string second_package = f.Package(second, "demo2");
  ASSERT_EQ(Install("ADDLOCAL=ALL"), msi::kSuccess);
  ASSERT_EQ(f.msi->MsiInstallProductA(second_package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
  ASSERT_TRUE(Exists("second_main.txt"));

  ASSERT_EQ(Install("REMOVE=ALL"), msi::kSuccess);
  EXPECT_FALSE(Exists("main.txt"));
  // The second product's file keeps the shared folder in place.
  EXPECT_TRUE(Exists("second_main.txt"));
  ASSERT_EQ(f.msi->MsiInstallProductA(second_package.c_str(), "REMOVE=ALL"), msi::kSuccess);
  EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
}

// Extra is installed with EXTRA=TRUE, but the removal does not set EXTRA, so its condition is
// false then.
TEST_F(InstallTest, AComponentWhoseConditionIsFalseAtRemovalStaysInstalled) {
  ASSERT_NO_THROW(testing::SetComponentCondition(f.HostOf(package), "Extra", "EXTRA = \"TRUE\""));
  ASSERT_EQ(Install("ADDLOCAL=ALL EXTRA=TRUE"), msi::kSuccess);
  ASSERT_EQ(Install("REMOVE=ALL"), msi::kSuccess);
  EXPECT_FALSE(Exists("main.txt"));
  // Extra stays with its file and value, though the product is no longer registered.
  EXPECT_TRUE(Exists("extra.txt"));
  EXPECT_EQ(f.ReadRegistry(kKey, "Extra"), "#7");
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);
}

TEST_F(InstallTest, FeatureLevelsAndTheConditionTableDecideWithoutAddLocal) {
  // Every feature is raised to level 3.
  ASSERT_NO_THROW(testing::EditPackage(f.HostOf(package), {"UPDATE `Feature` SET `Level`=3"}));
  // The Condition table row gives Complete level 1 when WANTED is set, bringing it within
  // INSTALLLEVEL.
  ASSERT_NO_THROW(testing::AddFeatureCondition(f.HostOf(package), "Complete", 1, "WANTED"));
  ASSERT_EQ(Install(""), msi::kSuccess);  // level 3 above INSTALLLEVEL 1: nothing to install
  EXPECT_FALSE(Exists("main.txt"));
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);
  // The same package, now with WANTED, installs Complete by its level alone, without ADDLOCAL.
  ASSERT_EQ(Install("WANTED=1"), msi::kSuccess);
  EXPECT_TRUE(Exists("main.txt"));
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateDefault);
}

TEST_F(InstallTest, AdvertisingRegistersWithoutFilesAndAFullInstallationFollows) {
  ASSERT_EQ(Install("ADVERTISE=ALL"), msi::kSuccess);
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateAdvertised);
  EXPECT_FALSE(Exists("main.txt"));
  // ADVERTISE="" clears it, so this run installs the files of the advertised product.
  ASSERT_EQ(Install("ADDLOCAL=ALL ADVERTISE=\"\""), msi::kSuccess);
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateDefault);
  EXPECT_TRUE(Exists("main.txt"));
}

TEST_F(InstallTest, ReinstallRestoresAMissingFileAndAllRewritesAChangedOne) {
  ASSERT_EQ(Install("ADDLOCAL=ALL"), msi::kSuccess);
  fs::remove(f.HostOf(dir + "main.txt"));
  // The user's change keeps the file's size. The "p" run below leaves it as it is and restores
  // only the missing main.txt.
  testing::WriteFile(f.HostOf(dir + "extra.txt"), "changed by the user, same size");
  ASSERT_EQ(Install("REINSTALL=ALL REINSTALLMODE=p"), msi::kSuccess);
  EXPECT_TRUE(Exists("main.txt"));
  EXPECT_EQ(testing::ReadFile(f.HostOf(dir + "extra.txt")), "changed by the user, same size");
  // With "a" every file is written again, so the user's change is lost.
  ASSERT_EQ(Install("REINSTALL=ALL REINSTALLMODE=vamus"), msi::kSuccess);
  EXPECT_EQ(testing::ReadFile(f.HostOf(dir + "extra.txt")), "extra contents\n");
  ASSERT_EQ(Install("REMOVE=ALL"), msi::kSuccess);
  EXPECT_FALSE(Exists(""));
}

TEST(InstallVersions, TheVersioningRulesDecideWhichFilesThereAreWritten) {
  // Builds a PE image with major version major. A trailer changes the file's bytes but not its
  // version.
  auto pe = [](uint16_t major, const std::string& trailer = "") {
    testing::PeImage image;
    image.version = {major, 0, 0, 0};
    image.trailer = trailer;
    return image.Build();
  };
  const std::string kExtra = "extra contents\n";  // the package's extra.txt
  struct Case {
    const char* name;
    const char* command_line;  // empty: a first installation over the files; else after one
    std::string main_package, main_version, main_there;
    std::string extra_version;
    std::optional<std::string> extra_there;  // nullopt: missing
    bool main_written, extra_written;
    std::string logged;  // follows "Not writing the file <folder>" in the log
  };
  // In the companion cases extra.txt's Version names main.txt, and it is written or kept along
  // with main.txt rather than by its own version.
  const Case cases[] = {
      {"newer over older; unversioned of the same size", "", pe(2), "2.0.0.0", pe(1), "", "EXTRA CONTENTS\n", true,
       false, "extra.txt: neither file has a version and both have the same size (15 bytes)."},
      {"older over newer; unversioned of another size", "", pe(2), "2.0.0.0", pe(3), "", "other size", false, true,
       "main.txt: the file there has a newer version (3.0.0.0) than the package's (2.0.0.0)."},
      {"versioned over unversioned", "", pe(2), "2.0.0.0", "main contents, unversioned\n", "", std::nullopt, true,
       true, ""},
      {"unversioned over versioned", "", "main contents\n", "", pe(1), "", std::nullopt, false, true,
       "main.txt: the file there has a version (1.0.0.0) and the package's has none."},
      {"a Version that is no version nor a file", "", pe(2), "2.x", pe(1), "", std::nullopt, false, true,
       "main.txt: the file there has a version (1.0.0.0)"},
      {"a companion stays with its parent", "", pe(2), "2.0.0.0", pe(3), "main.txt", "changed, of another size\n",
       false, false, "extra.txt: the file there has a newer version (3.0.0.0) than the package's (2.0.0.0) (its companion parent"},
      {"a missing companion is written", "", pe(2), "2.0.0.0", pe(3), "main.txt", std::nullopt, false, true, ""},
      {"a companion is written with its parent", "", pe(2), "2.0.0.0", pe(1), "main.txt", "EXTRA CONTENTS\n", true,
       true, ""},
      {"reinstall o keeps the same version", "REINSTALL=ALL REINSTALLMODE=vomus", pe(2), "2.0.0.0",
       pe(2, "changed by hand"), "", "EXTRA CONTENTS\n", false, false, "main.txt: the file there has the same version (2.0.0.0)."},
      {"reinstall e, in capitals, writes the same version", "REINSTALL=ALL REINSTALLMODE=VEMUS", pe(2), "2.0.0.0",
       pe(2, "changed by hand"), "", "EXTRA CONTENTS\n", true, false, ""},
      {"reinstall d writes an older version", "REINSTALL=ALL REINSTALLMODE=vdmus", pe(3), "3.0.0.0", pe(4), "",
       "EXTRA CONTENTS\n", true, false, ""},
      {"reinstall a writes everything", "REINSTALL=ALL REINSTALLMODE=vamus", pe(2), "2.0.0.0", pe(3), "main.txt",
       "EXTRA CONTENTS\n", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerFixture f;
    testing::TestProduct demo = DemoProduct();
    demo.File("main.txt").content = c.main_package;
    demo.File("extra.txt").content = kExtra;
    std::string package = f.Package(demo);
    ASSERT_NO_THROW(testing::EditPackage(
        f.HostOf(package), {"UPDATE `File` SET `Version`='" + c.main_version + "' WHERE `File`='main.txt'",
                            "UPDATE `File` SET `Version`='" + c.extra_version + "' WHERE `File`='extra.txt'"}));
    const std::string dir = f.InstallDir(), main = f.HostOf(dir + "main.txt"), extra = f.HostOf(dir + "extra.txt");
    // A non-empty command line is a reinstallation, so the product is installed first and its
    // files are then replaced by the case's.
    if (*c.command_line) {
      ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
    }
    // The folder is made before the files are written, since a first-installation case has
    // installed nothing.
    fs::create_directories(f.HostOf(dir));
    testing::WriteFile(main, c.main_there);
    fs::remove(extra);
    // With no extra_there, extra.txt is left missing.
    if (c.extra_there) testing::WriteFile(extra, *c.extra_there);

    const std::string log = f.work / "install.log";
    // The log is enabled for this installation only, and its path is given to the installer in
    // Windows form.
    ASSERT_EQ(f.msi->MsiEnableLogA(0x3FDF, f.host->paths().ToWindows(log).c_str(), 0), msi::kSuccess);
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), *c.command_line ? c.command_line : "ADDLOCAL=ALL"),
              msi::kSuccess);
    EXPECT_EQ(testing::ReadFile(main), c.main_written ? c.main_package : c.main_there);
    EXPECT_EQ(testing::ReadFile(extra), c.extra_written ? kExtra : c.extra_there.value_or("<missing>"));
    const std::string text = testing::ReadFile(log);
    if (!c.logged.empty()) {
      EXPECT_NE(text.find("Not writing the file " + dir + c.logged), std::string::npos) << text;
    }
    // One "Not writing" line per file kept: main when not written, extra when not written and
    // present. A missing extra that is not written logs nothing. In the first case, main is
    // written and extra is kept, so one line is expected.
    size_t kept = !c.main_written + (!c.extra_written && c.extra_there);
    size_t lines = 0;
    // Searching again from at + 1 counts every occurrence once.
    for (size_t at = text.find("Not writing the file "); at != std::string::npos; at = text.find("Not writing the file ", at + 1))
      ++lines;
    EXPECT_EQ(lines, kept);
  }
}

TEST_F(InstallTest, FailuresAnswerTheirCodesAndLeaveNothing) {
  // The first 3000 bytes of a real package, so the file exists but is no complete package.
  testing::WriteFile(f.work / "truncated.msi", testing::ReadFile(f.HostOf(package)).substr(0, 3000));
  struct Case {
    std::string package, command_line;
    UINT code;
  };
  // A quote left open on the command line, a package that is not there, and a truncated one. Each
  // answers its own code.
  for (const Case& c : {Case{package, "ADDLOCAL=ALL NAME=\"unterminated", msi::kErrorInvalidCommandLine},
                        Case{f.host->paths().ToWindows(f.work / "missing.msi"), "", msi::kErrorInstallPackageOpenFailed},
                        Case{f.host->paths().ToWindows(f.work / "truncated.msi"), "", msi::kErrorInstallPackageInvalid}}) {
    SCOPED_TRACE(c.package + " " + c.command_line);
    EXPECT_EQ(f.msi->MsiInstallProductA(c.package.c_str(), c.command_line.c_str()), c.code);
    EXPECT_FALSE(Exists(""));
    EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);
  }
  // A text that is no product code answers kStateInvalidArg, not kStateUnknown.
  EXPECT_EQ(f.msi->MsiQueryProductStateA("not a product code"), msi::kStateInvalidArg);
}

TEST_F(InstallTest, AnotherPackageOfTheInstalledProductNeedsTheReinstallModeV) {
  ASSERT_EQ(Install("ADDLOCAL=ALL"), msi::kSuccess);
  testing::TempDir other_folder;
  // The same product built again into another folder, as a second package of the installed
  // product.
  std::string other = f.host->paths().ToWindows(DemoProduct().Build(other_folder.path(), "demo"));
  // The plain installation is refused while the product is installed, and the "v" reinstallation
  // is accepted.
  EXPECT_EQ(f.msi->MsiInstallProductA(other.c_str(), "ADDLOCAL=ALL"), msi::kErrorProductVersion);
  EXPECT_EQ(f.msi->MsiInstallProductA(other.c_str(), "REINSTALL=ALL REINSTALLMODE=vomus"), msi::kSuccess);
  EXPECT_EQ(f.msi->MsiInstallProductA(other.c_str(), "REMOVE=ALL"), msi::kSuccess);
  EXPECT_FALSE(Exists(""));
}

TEST(InstallErrors, AnErrorRollsBackWhatWasDoneAndAnswers1603) {
  // A user who is no administrator cannot write HKEY_LOCAL_MACHINE; the files came first.
  InstallerFixture f("administrator=FALSE\n");
  std::string package = f.Package();
  Recorder recorder;
  f.msi->MsiSetExternalUIA(Recorder::Handler, 0x7FDF, &recorder);
  EXPECT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL ALLUSERS=1"), msi::kErrorInstallFailure);
  // The rollback takes the files away again, folder and all.
  EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);
  auto errors = recorder.OfType(msi::kMessageError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("Could not write value Main"), std::string::npos) << errors[0].text;
  // The low 24 bits of the message type carry the icon flags, and an error message has the error
  // icon.
  EXPECT_EQ(errors[0].type & 0xFFFFFF, msi::kMbIconError);
}

TEST(InstallErrors, RecordsThatCannotBeWrittenFailInsteadOfLookingBusy) {
  InstallerFixture f;
  std::string package = f.Package();
  // A plain file replaces the records folder, so the installer cannot store its records.
  fs::remove_all(f.prefix / "installer");
  testing::WriteFile(f.prefix / "installer", "a file where the records folder belongs");
  EXPECT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kErrorInstallFailure);
  // The failure comes before any file of the product is left behind.
  EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
}

// A File row whose name Windows forbids (in its long or its short form) would put the file
// elsewhere than its path says or under a name no removal finds: the package is refused before
// anything is written. A name with a blank and a short form beside it is an ordinary one.
TEST(InstallErrors, FileNamesWindowsForbidsAreRefusedBeforeAnythingIsWritten) {
  InstallerFixture f;
  const std::string built = f.HostOf(f.Package());
  // Each case is a FileName for extra.txt and whether the installation must accept it.
  const struct {
    std::string name;
    bool allowed;
  } cases[] = {
      {"a?b.txt", false},      {"a*b.txt", false},        {"bell\a.txt", false}, {"trailing.", false},
      {"sub/extra.txt", false}, {"a:b.txt", false},       {"..", false},          {"CON.txt", false},
      {"bad?~1.txt|extra.txt", false}, {"EXTRA~1.TXT|extra file.txt", true},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own numbered copy of the built package, so one case's edit never reaches
    // another.
    const std::string host_package = f.work / ("names" + std::to_string(++number) + ".msi");
    fs::copy_file(built, host_package);
    // Only extra.txt's FileName changes, and main.txt stays as built.
    ASSERT_NO_THROW(testing::EditPackage(host_package, {"UPDATE `File` SET `FileName`='" + c.name + "' WHERE `File`='extra.txt'"}));
    const std::string package = f.host->paths().ToWindows(host_package);
    Recorder recorder;
    f.msi->MsiSetExternalUIA(Recorder::Handler, 0x7FDF, &recorder);
    // The accepted case is installed and removed again, so the next case starts with nothing
    // installed.
    if (c.allowed) {
      ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
      EXPECT_EQ(testing::ReadFile(f.HostOf(f.InstallDir() + "extra file.txt")), "extra contents\n");
      ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL"), msi::kSuccess);
      EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
      continue;
    }
    EXPECT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kErrorInstallFailure);
    auto errors = recorder.OfType(msi::kMessageError);
    // The failing installation reports at least one error, and the first one names extra.txt.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].text.find("The file extra.txt has a name Windows does not allow"), std::string::npos)
        << errors[0].text;
    EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
    // Nothing of the product is in the registry either, though the registry values were not the
    // refused row.
    EXPECT_FALSE(f.KeyExists(kKey));
    EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);
  }
}

// The package's platform places the uninstall entry; with the component bit, its values.
TEST(InstallViews, TheTemplatePlatformAndTheComponentBitChooseTheRegistryView) {
  // The package's platform and the components' 64-bit bit, together with the view the values and
  // the uninstall entry are expected in.
  struct Case {
    bool x64;
    bool win64;
    uint32_t view;
    uint32_t entry_view;
  };
  for (const Case& c : {Case{false, false, kKeyWow64_32Key, kKeyWow64_32Key},
                        Case{true, true, kKeyWow64_64Key, kKeyWow64_64Key},
                        Case{true, false, kKeyWow64_32Key, kKeyWow64_64Key}}) {
    SCOPED_TRACE(std::string(c.x64 ? "x64" : "Intel") + (c.win64 ? " Win64" : ""));
    InstallerFixture f;
    testing::TestProduct demo = DemoProduct();
    demo.x64 = c.x64;
    // Every component gets the same bit.
    for (testing::TestComponent& component : demo.components) component.win64 = c.win64;
    std::string package = f.Package(demo);
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL ALLUSERS=1"), msi::kSuccess);
    // The view other than the one given, to check it stays empty.
    auto other = [](uint32_t view) { return view == kKeyWow64_32Key ? kKeyWow64_64Key : kKeyWow64_32Key; };
    EXPECT_EQ(f.ReadRegistry(kKey, "Extra", c.view), "#7");
    // Only the expected view has the key at all.
    EXPECT_EQ(f.ReadRegistry(kKey, "Extra", other(c.view)), "<no key>");
    EXPECT_EQ(f.ReadRegistry(kUninstall, "DisplayName", c.entry_view), "Demo");
    // In the third case the package is x64 but its components are not, so the values go into the
    // 32-bit view while the entry goes into the 64-bit one.
    EXPECT_FALSE(f.KeyExists(kUninstall, other(c.entry_view)));
  }
}

}  // namespace
}  // namespace quillset::installer_service
