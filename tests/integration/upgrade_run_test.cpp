// New releases of a setup as processes. A release of the same product with a new package code
// finds NEEDSUPGRADE and reinstalls the product from its own package; a release under a new
// product code is a major upgrade: its package removes the older product. Either way the
// machine keeps one product and one engine cache, and an older release is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/win_command_line.h"
#include "platform/win_path.h"
#include "tests/support/packages/test_product.h"
#include "tests/support/setup_fixture.h"

namespace quillset::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstProduct = "{4C1D2E3F-5A6B-4C7D-8E9F-0A1B2C3D4E5F}";
constexpr const char* kSecondProduct = "{5D2E3F4A-6B7C-4D8E-9FA0-1B2C3D4E5F60}";
constexpr const char* kFirstRevision = "{6E3F4A5B-7C8D-4E9F-A0B1-2C3D4E5F6071}";
constexpr const char* kSecondRevision = "{7F4A5B6C-8D9E-4FA0-B1C2-3D4E5F607182}";

struct Release {
  const char* product;
  const char* revision;  // the script's revision code and the package's code
  const char* version;
  const char* content;  // of the product's one file
};

// Exit codes tell what the script saw: 10 installed, 12 upgraded, 11 removed; 20 an unexpected
// maintenance run, 30, 31 and 32 the installer failed.
std::string ReleaseScript(const Release& release) {
  const Statement install = {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}};
  return ScriptOf({If("REMOVE", "TRUE"), {"Apply Changes", {"", "RESULT", "FALSE", "TRUE"}}, If("RESULT", "COMPLETE"),
                   ExitWith("11"), End(), ExitWith("31"), End(),
                   If("NEEDSUPGRADE", "TRUE"), install, If("RESULT", "COMPLETE"), ExitWith("12"), End(), ExitWith("32"),
                   End(),
                   If("MAINTENANCE", "TRUE"), ExitWith("20"), End(),
                   install, If("RESULT", "COMPLETE"), ExitWith("10"), End(), ExitWith("30")},
                  release.product, {}, 1, release.revision);
}

class Releases : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(prefix_ / "machine.profile", "administrator=FALSE\nuser=tester\n"); }

  // The setup of a release: its engine and script, resources and package.
  const SetupFolder& SetupOf(const Release& release) {
    roots_.push_back(std::make_unique<TempDir>());
    const TempDir& root = *roots_.back();
    TestProduct product = OneFileProduct(release.product, "Test Product");
    product.package_code = release.revision;
    product.version = release.version;
    product.File("main.txt").content = release.content;
    product.major_upgrade = true;
    const std::string package = product.Build(root.path(), "product");
    setups_.push_back(std::make_unique<SetupFolder>(root, ReleaseScript(release)));
    setups_.back()->AddResources({{"readme.txt", "r"}});
    setups_.back()->AddFile("setup.msi", ReadFile(package));
    return *setups_.back();
  }
  int Run(const Release& release) {
    EngineRun run = RunSetup(SetupOf(release), prefix_.path(), {"/s"});
    last_trace_ = run.trace;
    return run.process.exit_code;
  }
  std::unique_ptr<platform::posix::PosixPlatform> Host() const {
    return platform::posix::CreatePosixPlatform({prefix_.path(), {"/usr/bin/test"}});
  }
  fs::path HostPath(const std::string& windows) const { return Host()->paths().ToHost(windows).value_or(""); }

  // The engine cache folders of both cache roots: the folders that hold instance data.
  std::set<std::string> CacheFolders() const {
    auto host = Host();
    std::set<std::string> names;
    for (auto root : {platform::SpecialFolder::kCommonAppData, platform::SpecialFolder::kLocalAppData}) {
      const fs::path folder = HostPath(host->platform().system.SpecialFolderPath(root));
      if (!fs::is_directory(folder)) continue;
      for (const auto& entry : fs::directory_iterator(folder))
        if (fs::exists(entry.path() / "instance.dat")) names.insert(entry.path().filename());
    }
    return names;
  }
  // The products the installer keeps records of, per machine and per user.
  std::set<std::string> InstallerRecords() const {
    std::set<std::string> products;
    const fs::path records = prefix_ / "installer";
    if (!fs::is_directory(records)) return products;
    for (const auto& context : fs::directory_iterator(records)) {
      const std::string name = context.path().filename();
      if (name != "machine" && name.rfind("user-", 0) != 0) continue;
      for (const auto& record : fs::directory_iterator(context.path())) products.insert(record.path().filename());
    }
    return products;
  }
  // The entries of the list of installed programs, of the machine and of the user.
  std::set<std::string> UninstallEntries() const {
    auto host = Host();
    std::set<std::string> entries;
    for (auto root : {platform::RootKey::kLocalMachine, platform::RootKey::kCurrentUser}) {
      std::unique_ptr<platform::RegistryKey> key;
      std::vector<std::string> names;
      auto& registry = host->platform().registry;
      if (registry.OpenKey(root, platform::kUninstallKey, platform::kKeyRead, &key) == platform::kRegOk &&
          key->EnumSubKeys(&names) == platform::kRegOk)
        entries.insert(names.begin(), names.end());
    }
    return entries;
  }
  std::string UserValue(const std::string& key, const std::string& name) const {
    auto host = Host();
    return platform::ReadRegistryString(host->platform().registry, platform::RootKey::kCurrentUser, key, name);
  }
  // The name of the folder the product's identity registration names.
  std::string IdentityFolder(const std::string& product) const {
    const std::string folder = UserValue(std::string("SOFTWARE\\Orvandel\\Quillset\\Ident.Cache\\") + product, "");
    return platform::ExtractFileName(platform::ExcludeTrailingBackslash(folder));
  }
  std::string UninstallString() const {
    return UserValue(std::string(platform::kUninstallKey) + "Test Product", "UninstallString");
  }
  int ProductState(const std::string& product) const {
    return Host()->platform().installer.Bind()->MsiQueryProductStateA(product.c_str());
  }
  std::string PackageCode(const std::string& product) const {
    char code[64] = {};
    platform::DWORD size = sizeof code;
    Host()->platform().installer.Bind()->MsiGetProductInfoA(product.c_str(), "PackageCode", code, &size);
    return code;
  }
  std::string InstalledFile() const { return ReadFile(prefix_ / "drive_c/Program Files (x86)/Test Product/main.txt"); }

  TempDir prefix_;
  std::vector<std::unique_ptr<TempDir>> roots_;
  std::vector<std::unique_ptr<SetupFolder>> setups_;
  std::string last_trace_;
};

TEST_F(Releases, ANewReleaseOfTheProductUpgradesItAndLeavesOneCache) {
  const Release first{kFirstProduct, kFirstRevision, "1.0.0", "first"};
  const Release second{kFirstProduct, kSecondRevision, "1.0.1", "second"};
  ASSERT_EQ(Run(first), 10) << last_trace_;
  EXPECT_EQ(CacheFolders(), std::set<std::string>{kFirstRevision});

  ASSERT_EQ(Run(second), 12) << last_trace_;
  EXPECT_NE(last_trace_.find("Property(S): REINSTALLMODE = vomus"), std::string::npos) << last_trace_;
  EXPECT_EQ(InstalledFile(), "second");
  EXPECT_EQ(InstallerRecords(), std::set<std::string>{kFirstProduct});
  EXPECT_EQ(PackageCode(kFirstProduct), kSecondRevision);
  EXPECT_EQ(CacheFolders(), std::set<std::string>{kSecondRevision});
  EXPECT_EQ(IdentityFolder(kFirstProduct), kSecondRevision);
  EXPECT_EQ(UninstallEntries(), (std::set<std::string>{kFirstProduct, "Test Product"}));
  const std::string uninstall = UninstallString();
  EXPECT_NE(uninstall.find(std::string("\\") + kSecondRevision + "\\setup\""), std::string::npos) << uninstall;

  // The one entry removes the upgraded product and its one cache.
  std::vector<std::string> argv = platform::SplitCommandLine(uninstall);
  ASSERT_FALSE(argv.empty());
  argv[0] = HostPath(argv[0]);
  argv.push_back("/s");
  ProcessResult removal = RunProcess(argv, {{"QUILLSET_PREFIX", prefix_.path()}}, 300);
  EXPECT_EQ(removal.exit_code, 11) << removal.err;
  EXPECT_EQ(ProductState(kFirstProduct), platform::msi::kStateUnknown);
  EXPECT_EQ(CacheFolders(), std::set<std::string>());
  EXPECT_EQ(UninstallEntries(), std::set<std::string>());
}

TEST_F(Releases, AMajorUpgradeLeavesOneProductAndOneCacheAndRefusesTheOlderRelease) {
  const Release first{kFirstProduct, kFirstRevision, "1.0.0", "first"};
  const Release second{kSecondProduct, kSecondRevision, "2.0.0", "second"};
  ASSERT_EQ(Run(first), 10) << last_trace_;
  ASSERT_EQ(Run(second), 10) << last_trace_;
  EXPECT_EQ(ProductState(kFirstProduct), platform::msi::kStateUnknown);
  EXPECT_EQ(InstallerRecords(), std::set<std::string>{kSecondProduct});
  EXPECT_EQ(InstalledFile(), "second");
  EXPECT_EQ(CacheFolders(), std::set<std::string>{kSecondRevision});
  EXPECT_EQ(UninstallEntries(), (std::set<std::string>{kSecondProduct, "Test Product"}));
  EXPECT_EQ(IdentityFolder(kFirstProduct), "");
  EXPECT_EQ(IdentityFolder(kSecondProduct), kSecondRevision);

  // The first release again: its package finds the newer product and refuses to install.
  EXPECT_EQ(Run(first), 30) << last_trace_;
  EXPECT_EQ(InstallerRecords(), std::set<std::string>{kSecondProduct});
  EXPECT_EQ(CacheFolders(), std::set<std::string>{kSecondRevision});
  EXPECT_EQ(InstalledFile(), "second");
}

}  // namespace
}  // namespace quillset::testing
