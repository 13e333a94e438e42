// A product's life through the engine as processes: a silent first installation through the
// installer service, a maintenance run of the cached engine, and the removal that the uninstall
// entry starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/posix/posix_platform.h"
#include "platform/win_command_line.h"
#include "platform/win_path.h"
#include "tests/support/packages/package_fixture.h"
#include "tests/support/packages/test_product.h"
#include "tests/support/setup_fixture.h"

namespace quillset::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProduct = "{6A1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B5C}";
constexpr const char* kRevision = "{9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A}";
constexpr const char* kHeader = "ABCD0001";

// Main is laid down only when the script reaches its "Install Files" statement; Extra always.
std::string Package(const TempDir& work) {
  TestProduct product{
      .product_code = kProduct,
      .upgrade_code = "{6A1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B5D}",
      .package_code = kRevision,  // the script's revision code
      .name = "Test Product",
      .components = {{.id = "Main",
                      .guid = "{6A1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B60}",
                      .files = {{"main.txt", "main.txt", "main"}},
                      .registry_values = {{"HKLM", "Software\\Maker\\Test Product", "Main", "string", "[INSTALLDIR]"}}},
                     {.id = "Extra",
                      .guid = "{6A1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B61}",
                      .files = {{"extra.txt", "extra.txt", "extra"}}}},
      .features = {{"Complete", {"Main", "Extra"}}}};
  std::string package = product.Build(work.path(), "product");
  SetComponentCondition(package, "Main", std::string("A") + kHeader + "=\"TRUE\"");
  // The product goes to the engine's target folder, as the engine passes it on.
  EditPackage(package,
              {"INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
               "VALUES ('SetInstallFolder', 35, 'INSTALLDIR', '[ARPINSTALLLOCATION]')",
               "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
               "VALUES ('SetInstallFolder', 'ARPINSTALLLOCATION', 1001)"});
  return ReadFile(package);
}

const Statement kInstallMain = {"Install Files", {"*.*", "", "$TARGETDIR$"}, kHeader};

// A first run that installs without reaching Main's statement, so Main is left out; it keeps a
// component state for the maintenance run.
std::vector<Statement> FirstInstallation() {
  return {{"Define Component", {"Help", "TRUE", "Help files"}}, {"Set Component State", {"Help", "FALSE"}},
          {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}},
          If("RESULT", "COMPLETE"), ExitWith("10"), End(), ExitWith("30")};
}

std::vector<Statement> Advertisement() {
  return {{"Apply Changes", {"", "RESULT", "FALSE", "FALSE"}}, If("RESULT", "COMPLETE"), ExitWith("40"), End(),
          ExitWith("30")};
}

std::vector<Statement> FullInstallation() {
  return {kInstallMain, {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}}, If("RESULT", "COMPLETE"), ExitWith("10"),
          End(), ExitWith("30")};
}

// Exit codes tell what the script saw: 10 installed, 11 removed, 21 a maintenance run that found
// its saved choices and reinstalled, 40 advertised, 50 a new instance installed; 20, 30, 31 and
// 51 the checks or the installer failed.
std::string LifeScript(const std::vector<Statement>& first_run) {
  const Statement install = {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}};
  std::vector<Statement> statements = {
      // A removal reaches the statements of what it removes: their components' conditions hold then.
      If("REMOVE", "TRUE"), kInstallMain, {"Apply Changes", {"", "RESULT", "FALSE", "TRUE"}},
      If("RESULT", "COMPLETE"), ExitWith("11"), End(), ExitWith("31"), End(),
      If("NEWINSTANCE", "TRUE"), {"Transform Instance", {}}, {"Set Variable", {"TARGETDIR", "C:\\Second\\"}},
      {"Set Variable", {"TITLE", "Second Product"}}, install, If("RESULT", "COMPLETE"), ExitWith("50"), End(),
      ExitWith("51"), End(),
      If("MAINTENANCE", "TRUE"), {"Get Component State", {"Help", "HELP"}}, If("HELP", "FALSE"), If("KEPT", "blue"),
      kInstallMain, install, If("RESULT", "COMPLETE"), ExitWith("21"), End(), ExitWith("30"), End(), End(),
      ExitWith("20"), End(),
      // Every first run keeps a variable for the maintenance run.
      {"Set Variable", {"KEPT$KVOR$KVOR$TRUE", "blue"}}};
  statements.insert(statements.end(), first_run.begin(), first_run.end());
  // The installed engine finds its package through the uninstall entry, so a maintenance run
  // of the cached engine has its sources.
  return ScriptOf(statements, kProduct, {}, 3);
}

class ProductLife : public ::testing::Test {
 protected:
  void SetUp() override {
    package_ = Package(work_);
    setup_ = MakeSetup(root_, FirstInstallation());
  }
  std::unique_ptr<SetupFolder> MakeSetup(const TempDir& root, const std::vector<Statement>& first_run) {
    auto setup = std::make_unique<SetupFolder>(root, LifeScript(first_run));
    setup->AddResources({{"readme.txt", "r"}});
    setup->AddFile("setup.msi", package_);
    return setup;
  }
  std::unique_ptr<platform::posix::PosixPlatform> Host() const {
    return platform::posix::CreatePosixPlatform({prefix_.path(), {"/usr/bin/test"}});
  }
  std::string Installed(const std::string& name) const {
    return prefix_ / ("drive_c/Program Files (x86)/Test Product/" + name);
  }
  // A value of a product's uninstall entry, as the list of installed programs reads it.
  // The per-user entry, or when there is none the per-machine one.
  std::string UninstallValue(const std::string& name, const std::string& title = "Test Product") {
    const std::string key = platform::kUninstallKey + title;
    std::string value = MachineValue(key, name, platform::RootKey::kCurrentUser);
    return value.empty() ? MachineValue(key, name) : value;
  }
  // A string value of HKEY_LOCAL_MACHINE (or another root) as a 32-bit program sees it; "" when
  // there is none.
  std::string MachineValue(const std::string& path, const std::string& name,
                           platform::RootKey root = platform::RootKey::kLocalMachine) {
    auto host = Host();
    std::unique_ptr<platform::RegistryKey> key;
    if (host->platform().registry.OpenKey(root, path, platform::kKeyRead, &key) != platform::kRegOk) return "";
    platform::RegistryValue value;
    return key->QueryValue(name, &value) == platform::kRegOk ? value.data.substr(0, value.data.find('\0')) : "";
  }
  // Every key of the machine and user hives (HKLM in its 64-bit view, so that the 32-bit view
  // shows as Wow6432Node), to see what a product's life leaves behind.
  std::set<std::string> RegistryKeys() {
    auto host = Host();
    std::set<std::string> keys;
    std::function<void(platform::RootKey, const std::string&, const std::string&)> walk =
        [&](platform::RootKey root, const std::string& path, const std::string& shown) {
          std::unique_ptr<platform::RegistryKey> key;
          std::vector<std::string> names;
          if (host->platform().registry.OpenKey(root, path, platform::kKeyRead | platform::kKeyWow64_64Key, &key) !=
                  platform::kRegOk ||
              key->EnumSubKeys(&names) != platform::kRegOk)
            return;
          for (const std::string& name : names) {
            const std::string sub = path.empty() ? name : path + "\\" + name;
            keys.insert(shown + "\\" + sub);
            walk(root, sub, shown);
          }
        };
    walk(platform::RootKey::kLocalMachine, "", "HKLM");
    walk(platform::RootKey::kCurrentUser, "", "HKCU");
    return keys;
  }
  int ProductState(const std::string& product_code) {
    return Host()->platform().installer.Bind()->MsiQueryProductStateA(product_code.c_str());
  }
  // The host folder of a Windows path.
  fs::path HostPath(const std::string& windows) { return Host()->paths().ToHost(windows).value_or(""); }
  // Runs a Windows command line of the product under the prefix, silently, with a trace log.
  EngineRun RunCommand(const std::string& command) {
    std::vector<std::string> argv = platform::SplitCommandLine(command);
    const fs::path program = HostPath(argv.at(0));
    EXPECT_TRUE(fs::exists(program)) << argv[0];
    argv[0] = program;
    const std::string log = prefix_ / "command.log";
    fs::remove(log);
    argv.insert(argv.end(), {"/s", "/l=" + log});
    EngineRun run;
    run.process = RunProcess(argv, {{"QUILLSET_PREFIX", prefix_.path()}}, 300);
    run.trace = Utf16LeToUtf8(ReadFile(log));
    return run;
  }

  TempDir root_, prefix_, work_;
  std::string package_;
  std::unique_ptr<SetupFolder> setup_;
};

TEST_F(ProductLife, InstallMaintainAndRemove) {
  const std::set<std::string> keys_before = RegistryKeys();
  EngineRun first = RunSetup(*setup_, prefix_.path(), {"/s"});
  ASSERT_EQ(first.process.exit_code, 10) << first.trace << first.process.err;
  EXPECT_FALSE(fs::exists(Installed("main.txt")));
  EXPECT_EQ(ReadFile(Installed("extra.txt")), "extra");
  EXPECT_EQ(MachineValue("Software\\Maker\\Test Product", "Main"), "");
  EXPECT_EQ(ProductState(kProduct), platform::msi::kStateDefault);
  const std::string cached_engine = UninstallValue("ModifyPath");
  const std::string uninstall = UninstallValue("UninstallString");
  ASSERT_NE(uninstall.find("REMOVE=TRUE MODIFY=FALSE"), std::string::npos) << uninstall;
  const fs::path cache = HostPath(platform::ExtractFilePath(cached_engine));
  EXPECT_EQ(ReadFile(cache / "instance.dat"), std::string(kProduct) + "\r\n" + kRevision + "\r\nTest Product\r\n");

  // The cached engine started again: a maintenance run with the saved component state and
  // variable; it now reaches Main's statement, and the reinstallation adds Main.
  EngineRun maintenance = RunCommand("\"" + cached_engine + "\"");
  EXPECT_EQ(maintenance.process.exit_code, 21) << maintenance.trace;
  EXPECT_EQ(ReadFile(Installed("main.txt")), "main");
  EXPECT_EQ(MachineValue("Software\\Maker\\Test Product", "Main"), "C:\\Program Files (x86)\\Test Product\\");

  // The uninstall entry's command removes the product, its files and its entry.
  EngineRun removal = RunCommand(uninstall);
  EXPECT_EQ(removal.process.exit_code, 11) << removal.trace;
  EXPECT_FALSE(fs::exists(Installed("main.txt")));
  EXPECT_FALSE(fs::exists(Installed("extra.txt")));
  EXPECT_EQ(UninstallValue("UninstallString"), "");
  EXPECT_EQ(MachineValue("Software\\Maker\\Test Product", "Main"), "");
  EXPECT_EQ(ProductState(kProduct), platform::msi::kStateUnknown);
  EXPECT_FALSE(fs::exists(cache));
  // The engine's value in the installer's entry of the product went with that entry.
  EXPECT_EQ(MachineValue(std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProduct,
                         "UninstallString"), "");
  EXPECT_EQ(RegistryKeys(), keys_before);
}

// Two products (the second a new instance of the first) installed, then removed in the order
// they came, per machine and per user: the keys they share go with the last one.
class TwoProducts : public ProductLife, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    WriteFile(prefix_ / "machine.profile", GetParam());
    ProductLife::SetUp();
  }
};

TEST_P(TwoProducts, RemovedInTheOrderInstalledTheyLeaveNoKeys) {
  const std::set<std::string> keys_before = RegistryKeys();
  ASSERT_EQ(RunSetup(*setup_, prefix_.path(), {"/s"}).process.exit_code, 10);
  ASSERT_EQ(RunSetup(*setup_, prefix_.path(), {"/s"}).process.exit_code, 50);
  const std::string first = UninstallValue("UninstallString");
  const std::string second = UninstallValue("UninstallString", "Second Product");
  for (const std::string& command : {first, second}) {
    EngineRun removal = RunCommand(command);
    EXPECT_EQ(removal.process.exit_code, 11) << removal.trace;
  }
  std::set<std::string> left = RegistryKeys();
  for (const std::string& key : keys_before) left.erase(key);
  EXPECT_EQ(left, std::set<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Profiles, TwoProducts,
                         ::testing::Values("administrator=TRUE\n", "administrator=FALSE\nuser=tester\n"));

TEST_F(ProductLife, AdvertisementThenInstallation) {
  TempDir advertising_root, installing_root;
  EngineRun advertised = RunSetup(*MakeSetup(advertising_root, Advertisement()), prefix_.path(), {"/s"});
  ASSERT_EQ(advertised.process.exit_code, 40) << advertised.trace;
  EXPECT_EQ(ProductState(kProduct), platform::msi::kStateAdvertised);
  EXPECT_FALSE(fs::exists(Installed("extra.txt")));
  EXPECT_NE(advertised.trace.find("Property(S): ADVERTISE = ALL"), std::string::npos) << advertised.trace;
  const fs::path cache = HostPath(platform::ExtractFilePath(UninstallValue("ModifyPath")));
  EXPECT_TRUE(fs::is_directory(cache / "__ad"));

  EngineRun installed = RunSetup(*MakeSetup(installing_root, FullInstallation()), prefix_.path(), {"/s"});
  ASSERT_EQ(installed.process.exit_code, 10) << installed.trace;
  EXPECT_EQ(ProductState(kProduct), platform::msi::kStateDefault);
  EXPECT_EQ(ReadFile(Installed("main.txt")), "main");
  EXPECT_NE(installed.trace.find("Property(S): ADDLOCAL = ALL"), std::string::npos);
  EXPECT_FALSE(fs::exists(cache / "__ad"));
}

TEST_F(ProductLife, ANewInstanceInstallsBesideTheFirst) {
  ASSERT_EQ(RunSetup(*setup_, prefix_.path(), {"/s"}).process.exit_code, 10);
  // The setup started again over the installed product: a new instance.
  EngineRun second = RunSetup(*setup_, prefix_.path(), {"/s"});
  ASSERT_EQ(second.process.exit_code, 50) << second.trace;
  const fs::path second_cache = HostPath(platform::ExtractFilePath(UninstallValue("ModifyPath", "Second Product")));
  std::vector<std::string> instance = SplitCrLf(ReadFile(second_cache / "instance.dat"));
  ASSERT_EQ(instance.size(), 3u);
  const std::string second_product = instance[0];
  EXPECT_NE(second_product, kProduct);
  EXPECT_EQ(second_cache.filename(), instance[1]);
  EXPECT_EQ(instance[2], "Second Product");
  EXPECT_EQ(ProductState(kProduct), platform::msi::kStateDefault);
  EXPECT_EQ(ProductState(second_product), platform::msi::kStateDefault);
  EXPECT_EQ(ReadFile(prefix_ / "drive_c/Second/extra.txt"), "extra");

  // Removing the new instance leaves the first one as it was.
  EngineRun removal = RunCommand(UninstallValue("UninstallString", "Second Product"));
  EXPECT_EQ(removal.process.exit_code, 11) << removal.trace;
  EXPECT_EQ(ProductState(second_product), platform::msi::kStateUnknown);
  EXPECT_FALSE(fs::exists(prefix_ / "drive_c/Second/extra.txt"));
  EXPECT_FALSE(fs::exists(second_cache));
  EXPECT_EQ(ProductState(kProduct), platform::msi::kStateDefault);
  EXPECT_EQ(ReadFile(Installed("extra.txt")), "extra");
  EXPECT_NE(UninstallValue("UninstallString"), "");
}

// A damaged file of the engine cache: the file's name and what becomes of its content (null: the
// file is gone).
struct CacheDamage {
  const char* name;
  const char* file;
  std::string (*damage)(const std::string& content);
};

void PrintTo(const CacheDamage& damage, std::ostream* out) { *out << damage.name; }

std::string Emptied(const std::string&) { return ""; }
std::string CutInALine(const std::string& content) { return content.substr(0, content.size() / 2); }
// The middle third overwritten with bytes of every value: control characters, NUL, lone CRs and
// LFs, text bytes.
std::string Garbled(const std::string& content) {
  std::string garbled = content.size() < 30 ? std::string(30, 'x') : content;
  for (size_t i = garbled.size() / 3; i < 2 * garbled.size() / 3; ++i) garbled[i] = static_cast<char>(i * 37 + 11);
  return garbled;
}
// Every size of the component definitions (all "0" here) no integer.
std::string SizesNoIntegers(const std::string& content) {
  std::string text = content;
  for (size_t at = 0; (at = text.find("\r\n0\r\n", at)) != std::string::npos; at += 6)
    text.replace(at, 5, "\r\nzero\r\n");
  return text;
}

class DamagedCache : public ProductLife, public ::testing::WithParamInterface<CacheDamage> {};

// Whatever became of a cache file, the uninstall entry still removes the product, its files, its
// entry and its cache.
TEST_P(DamagedCache, TheProductCanStillBeRemoved) {
  ASSERT_EQ(RunSetup(*setup_, prefix_.path(), {"/s"}).process.exit_code, 10);
  const fs::path cache = HostPath(platform::ExtractFilePath(UninstallValue("ModifyPath")));
  const fs::path file = cache / GetParam().file;
  if (GetParam().damage) {
    const std::string before = fs::exists(file) ? ReadFile(file) : "";
    const std::string after = GetParam().damage(before);
    ASSERT_NE(after, before);
    WriteFile(file, after);
  } else {
    ASSERT_TRUE(fs::remove(file));
  }

  EngineRun removal = RunCommand(UninstallValue("UninstallString"));
  EXPECT_EQ(removal.process.exit_code, 11) << removal.trace << removal.process.err;
  // A damaged package is replaced by the installer's own copy, and the trace log says so.
  if (std::string(GetParam().file).ends_with(".msi")) {
    EXPECT_NE(removal.trace.find("cannot be used"), std::string::npos) << removal.trace;
  }
  EXPECT_EQ(ProductState(kProduct), platform::msi::kStateUnknown);
  EXPECT_FALSE(fs::exists(Installed("extra.txt")));
  EXPECT_EQ(UninstallValue("UninstallString"), "");
  EXPECT_FALSE(fs::exists(cache));
}

// A maintenance run of the cached engine whose package was damaged repairs with the installer's
// copy, and leaves a sound package in the cache for the runs after it.
TEST_F(ProductLife, AMaintenanceRunMendsADamagedCachedPackage) {
  ASSERT_EQ(RunSetup(*setup_, prefix_.path(), {"/s"}).process.exit_code, 10);
  const std::string cached_engine = UninstallValue("ModifyPath");
  const fs::path cached_package = HostPath(platform::ExtractFilePath(cached_engine)) / "setup.msi";
  WriteFile(cached_package, CutInALine(ReadFile(cached_package)));

  EngineRun maintenance = RunCommand("\"" + cached_engine + "\"");
  EXPECT_EQ(maintenance.process.exit_code, 21) << maintenance.trace;
  EXPECT_NE(maintenance.trace.find("The installer's copy"), std::string::npos) << maintenance.trace;
  EXPECT_EQ(ReadFile(Installed("main.txt")), "main");

  // The removal finds the cache's package sound again.
  EngineRun removal = RunCommand(UninstallValue("UninstallString"));
  EXPECT_EQ(removal.process.exit_code, 11) << removal.trace;
  EXPECT_EQ(removal.trace.find("cannot be used"), std::string::npos) << removal.trace;
  EXPECT_EQ(ProductState(kProduct), platform::msi::kStateUnknown);
}

INSTANTIATE_TEST_SUITE_P(
    CacheFiles, DamagedCache,
    ::testing::Values(CacheDamage{"DataEmptied", "setup.dat", Emptied},
                      CacheDamage{"DataCutInALine", "setup.dat", CutInALine},
                      CacheDamage{"DataGarbled", "setup.dat", Garbled},
                      CacheDamage{"DataSizesNoIntegers", "setup.dat", SizesNoIntegers},
                      CacheDamage{"ParametersEmptied", "setup.par", Emptied},
                      CacheDamage{"ParametersCutInALine", "setup.par", CutInALine},
                      CacheDamage{"ParametersGarbled", "setup.par", Garbled},
                      CacheDamage{"LanguageGarbled", "setup.lan", Garbled},
                      CacheDamage{"InstanceEmptied", "instance.dat", Emptied},
                      CacheDamage{"InstanceCutInALine", "instance.dat", CutInALine},
                      CacheDamage{"InstanceGarbled", "instance.dat", Garbled},
                      CacheDamage{"PackageGone", "setup.msi", nullptr},
                      CacheDamage{"PackageEmptied", "setup.msi", Emptied},
                      CacheDamage{"PackageCutInALine", "setup.msi", CutInALine},
                      CacheDamage{"PackageGarbled", "setup.msi", Garbled}),
    [](const ::testing::TestParamInfo<CacheDamage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillset::testing
