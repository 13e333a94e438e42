// Major upgrades: a release with the same UpgradeCode and a higher version replaces the
// installed one, wherever its sequence removes the older product, and an older release is
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "installer_service/execute/install_run.h"
#include "installer_service/execute/related_products.h"
#include "installer_service/tests/execute/installer_fixture.h"
#include "tests/support/packages/package_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

namespace fs = std::filesystem;

// The upgrade code shared by every release. The product codes below differ from release to
// release.
constexpr char kUpgradeCode[] = "{7D1F3C20-5A4B-4C3D-8E2F-10A0B0C0D000}";
constexpr char kV1[] = "{7D1F3C20-5A4B-4C3D-8E2F-10A0B0C0D001}";
constexpr char kV2[] = "{7D1F3C20-5A4B-4C3D-8E2F-10A0B0C0D002}";
constexpr char kOlder[] = "{7D1F3C20-5A4B-4C3D-8E2F-10A0B0C0D005}";
constexpr char kKey[] = "Software\\Maker\\Upgraded";
// Each product's uninstall entry lies under this key, followed by its product code. The Expect
// helpers read DisplayVersion there.
const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Each release's text differs in size too, so that an unversioned file there is rewritten.
std::string Shared(const std::string& version) { return "shared " + version + (version == "2.0.0" ? " and later\n" : "\n"); }

// A release: shared.txt (the same component in every release) names its version; 1.x has
// old.txt, later releases new.txt instead.
testing::TestProduct Release(const std::string& code, const std::string& version) {
  // Versions that begin with "1." or "0." count as the first generation and carry Old, so the
  // 0.5.0 release used as the older one also has old.txt.
  const bool first = version.rfind("1.", 0) == 0 || version.rfind("0.", 0) == 0;
  testing::TestComponent own = first ? testing::TestComponent{.id = "Old",
                                                              .guid = "{7D1F3C20-5A4B-4C3D-8E2F-10A0B0C0D0F1}",
                                                              .files = {{"old.txt", "old.txt", "old only\n"}}}
                                     : testing::TestComponent{.id = "New",
                                                              .guid = "{7D1F3C20-5A4B-4C3D-8E2F-10A0B0C0D0F2}",
                                                              .files = {{"new.txt", "new.txt", "new only\n"}}};
  // Every release shares the Shared component's GUID, and its Complete feature holds Shared and
  // the release's own component. The Version value under kKey records which release wrote it last.
  return {.product_code = code,
          .upgrade_code = kUpgradeCode,
          .name = "Upgraded",
          .version = version,
          .major_upgrade = true,
          .components = {{.id = "Shared",
                          .guid = "{7D1F3C20-5A4B-4C3D-8E2F-10A0B0C0D0F0}",
                          .files = {{"shared.txt", "shared.txt", Shared(version)}},
                          .registry_values = {{"HKLM", kKey, "Version", "string", version}}},
                         own},
          .features = {{"Complete", {"Shared", own.id}}}};
}

// A machine of its own for each case.
struct Machine {
  InstallerFixture f;
  // The install folder as a Windows path under Program Files (x86). It ends in a backslash, so
  // file names can be appended directly.
  std::string dir = f.host->platform().system.SpecialFolderPath(SpecialFolder::kProgramFilesX86) + "Upgraded\\";

  std::string Build(const testing::TestProduct& product, const std::string& name) { return f.Package(product, name); }
  // Installs per machine by default. A caller's command line replaces the default entirely, as
  // with "REMOVE=ALL".
  UINT Install(const std::string& package, const std::string& command_line = "ALLUSERS=1") {
    return f.msi->MsiInstallProductA(package.c_str(), command_line.c_str());
  }
  // A product counts as installed only when its state is kStateDefault; any other state reads as
  // not installed.
  bool Installed(const char* code) { return f.msi->MsiQueryProductStateA(code) == msi::kStateDefault; }
  // Answers "<missing>" when the file is absent, so a missing file and its expected text compare
  // in the same way.
  std::string File(const std::string& name) {
    const std::string path = f.HostOf(dir + name);
    return fs::exists(path) ? testing::ReadFile(path) : "<missing>";
  }
  // Only v1 is installed, whole, with its own entry in the list of installed programs.
  void ExpectOnlyV1() {
    EXPECT_TRUE(Installed(kV1));
    EXPECT_FALSE(Installed(kV2));
    EXPECT_EQ(File("shared.txt"), "shared 1.0.0\n");
    EXPECT_EQ(File("old.txt"), "old only\n");
    EXPECT_EQ(File("new.txt"), "<missing>");
    EXPECT_EQ(f.ReadRegistry(kKey, "Version"), "1.0.0");
    EXPECT_EQ(f.ReadRegistry(kUninstall + kV1, "DisplayVersion"), "1.0.0");
    EXPECT_FALSE(f.KeyExists(kUninstall + kV2));
  }
  // The state after a successful upgrade: v1's registration, old.txt and uninstall entry are gone,
  // and shared.txt holds the longer 2.0.0 text.
  void ExpectOnlyV2() {
    EXPECT_FALSE(Installed(kV1));
    EXPECT_TRUE(Installed(kV2));
    EXPECT_EQ(File("shared.txt"), Shared("2.0.0"));
    EXPECT_EQ(File("old.txt"), "<missing>");
    EXPECT_EQ(File("new.txt"), "new only\n");
    EXPECT_EQ(f.ReadRegistry(kKey, "Version"), "2.0.0");
    EXPECT_FALSE(f.KeyExists(kUninstall + kV1));
    EXPECT_EQ(f.ReadRegistry(kUninstall + kV2, "DisplayVersion"), "2.0.0");
  }
};

// Mixes Machine into a gtest fixture, so each TEST_F gets a fresh InstallerFixture and can call
// the helpers unqualified.
class UpgradeTest : public ::testing::Test, public Machine {};

// v2 replaces v1. Then a 0.5.0 release with yet another product code is refused with a single
// error. Finally v2 is removed, and its folder and key go with it.
TEST_F(UpgradeTest, AHigherVersionReplacesTheInstalledOneAndALowerOneIsRefused) {
  const std::string v1 = Build(Release(kV1, "1.0.0"), "v1"), v2 = Build(Release(kV2, "2.0.0"), "v2");
  ASSERT_EQ(Install(v1), msi::kSuccess);
  ASSERT_EQ(Install(v2), msi::kSuccess);
  ExpectOnlyV2();

  // The older release finds the newer one (OnlyDetect) and its launch condition refuses it.
  Recorder recorder;
  // Only error messages reach the recorder, so the refused install must show exactly one message.
  f.msi->MsiSetExternalUIA(&Recorder::Handler, msi::FilterBit(msi::kMessageError), &recorder);
  EXPECT_EQ(Install(Build(Release(kOlder, "0.5.0"), "older")), msi::kErrorInstallFailure);
  ASSERT_EQ(recorder.OfType(msi::kMessageError).size(), 1u);
  EXPECT_EQ(recorder.OfType(msi::kMessageError)[0].text, "A newer version of Upgraded is already installed.");
  EXPECT_FALSE(Installed(kOlder));
  ExpectOnlyV2();

  ASSERT_EQ(Install(v2, "REMOVE=ALL"), msi::kSuccess);
  EXPECT_FALSE(fs::exists(f.HostOf(dir)));
  EXPECT_FALSE(f.KeyExists(kKey));
  EXPECT_FALSE(Installed(kV2));
}

// RemoveExistingProducts where authoring tools put it; a failure after it takes the whole
// upgrade back, except after InstallFinalize, where only the removal's own failure is undone.
TEST(Upgrade, EveryPlacementOfTheRemovalUpgradesAndRollsBack) {
  // How one case of v2's package is edited before the upgrade runs.
  struct Placement {
    const char* name;
    int sequence;  // RemoveExistingProducts'
    bool with_execute;  // InstallExecute just before it
  };
  // 1401 and 1510 fall just after InstallValidate and InstallInitialize, 6560 falls after an
  // InstallExecute inserted at 6550, and 6610 falls after InstallFinalize. Each placement runs
  // once succeeding and once failing.
  const Placement placements[] = {{"after InstallValidate", 1401, false},
                                  {"after InstallInitialize", 1510, false},
                                  {"after InstallExecute", 6560, true},
                                  {"after InstallFinalize", 6610, false}};
  for (const Placement& placement : placements) {
    for (bool fails : {false, true}) {
      SCOPED_TRACE(std::string(placement.name) + (fails ? ", failing" : ""));
      Machine m;
      InstallerFixture& f = m.f;

      const std::string v1 = m.Build(Release(kV1, "1.0.0"), "v1"), v2 = m.Build(Release(kV2, "2.0.0"), "v2");
      std::vector<std::string> edits = {"UPDATE `InstallExecuteSequence` SET `Sequence`=" +
                                        std::to_string(placement.sequence) + " WHERE `Action`='RemoveExistingProducts'"};
      if (placement.with_execute)
        edits.push_back("INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('InstallExecute', 6550)");
      ASSERT_NO_THROW(testing::EditPackage(f.HostOf(v2), edits));
      // A sequence above 6600 stands for "after InstallFinalize": there the failing action goes
      // into v1 at 6590. It is conditioned on UPGRADINGPRODUCTCODE, so it fires only when an
      // upgrade removes v1. Otherwise v2 gets a failing action right after the removal.
      if (fails && placement.sequence > 6600) {
        // After InstallFinalize the upgrade is done: the removal of v1 is what fails.
        ASSERT_NO_THROW(testing::AddFailingAction(f.HostOf(v1), "RefuseRemoval", 6590, "UPGRADINGPRODUCTCODE",
                                                  "v1 cannot be removed"));
      } else if (fails) {
        ASSERT_NO_THROW(testing::AddFailingAction(f.HostOf(v2), "FailAfterRemoval", placement.sequence + 1, "",
                                                  "the upgrade fails"));
      }
      ASSERT_EQ(m.Install(v1), msi::kSuccess);
      // Any failure makes the upgrade answer kErrorInstallFailure, whatever the placement.
      EXPECT_EQ(m.Install(v2), fails ? msi::kErrorInstallFailure : msi::kSuccess);
      if (!fails) {
        m.ExpectOnlyV2();
      } else if (placement.sequence > 6600) {
        // v2 stays installed; v1 is whole again.
        EXPECT_TRUE(m.Installed(kV1));
        // Both products end up registered at once, and v2's new.txt sits beside v1's restored
        // old.txt.
        EXPECT_TRUE(m.Installed(kV2));
        EXPECT_EQ(m.File("old.txt"), "old only\n");
        EXPECT_EQ(m.File("new.txt"), "new only\n");
        EXPECT_TRUE(f.KeyExists(kUninstall + kV1));
      } else {
        m.ExpectOnlyV1();
      }
      // Every run, failed or not, leaves no run folder behind.
      EXPECT_TRUE(fs::is_empty(f.host->InstallerFolder() + "/runs"));
    }
  }
}

// Plans v2's installation with PlanInstall without running it. The planned steps must include
// removing v1's old.txt and registry value and extracting v2's cabinet, and afterwards the machine
// still holds only v1.
TEST_F(UpgradeTest, APlannedUpgradeShowsTheOlderProductsRemovalAndChangesNothing) {
  ASSERT_EQ(Install(Build(Release(kV1, "1.0.0"), "v1")), msi::kSuccess);
  Platform& platform = f.host->platform();
  Host host{platform.files, platform.registry, platform.system, f.host->paths(), f.host->InstallerFolder()};
  Registrations registrations(host.records, platform.system.UserName());
  // The session is set to ALLUSERS=1, matching how v1 was installed.
  Session session(host, Build(Release(kV2, "2.0.0"), "v2"));
  session.properties.Set("ALLUSERS", "1");
  Messenger messenger({}, {}, platform.system);
  std::vector<std::string> changes;
  // Each planned change is flattened to its kind name, a blank, then its target, for example
  // RemoveFile followed by the Windows path of old.txt.
  for (const ScriptAction& action : PlanInstall(session, messenger, registrations))
    for (const ScriptStep& step : action.steps) changes.push_back(std::string(StepKindName(step.change.kind)) + " " + step.change.target);
  auto planned = [&changes](const std::string& change) {
    return std::find(changes.begin(), changes.end(), change) != changes.end();
  };
  EXPECT_TRUE(planned("RemoveFile " + dir + "old.txt"));
  EXPECT_TRUE(planned("RemoveRegistryValue HKLM\\" + std::string(kKey)));
  EXPECT_TRUE(planned("ExtractCabinet #product.cab"));
  ExpectOnlyV1();
}

// v1 carries an action that fails whenever an upgrade removes it. Both cases must still succeed
// and leave v1 installed.
TEST_F(UpgradeTest, DetectionOnlyAndIgnoredRemovalFailuresLeaveTheOlderProduct) {
  const std::string v1 = Build(Release(kV1, "1.0.0"), "v1");
  ASSERT_NO_THROW(testing::AddFailingAction(f.HostOf(v1), "RefuseRemoval", 6590, "UPGRADINGPRODUCTCODE",
                                            "v1 cannot be removed"));
  ASSERT_EQ(Install(v1), msi::kSuccess);

  struct Case {
    const char* name;
    int attributes;  // of the row that finds v1
  };
  // kUpgradeOnlyDetect finds v1 without removing it. kUpgradeIgnoreRemoveFailure lets the failing
  // removal pass without failing v2.
  for (const Case& c : {Case{"only detected", kUpgradeOnlyDetect}, Case{"removal failure ignored", kUpgradeIgnoreRemoveFailure}}) {
    SCOPED_TRACE(c.name);
    testing::TestProduct release = Release(kV2, "2.0.0");
    // The property the row sets is written where the test can see it.
    release.components[0].registry_values.push_back({"HKLM", kKey, "Found", "string", "[WIX_UPGRADE_DETECTED]"});
    const std::string v2 = Build(release, "v2");
    // Attributes is part of the row's key: the row is written anew.
    ASSERT_NO_THROW(testing::EditPackage(
        f.HostOf(v2), {"DELETE FROM `Upgrade` WHERE `ActionProperty`='WIX_UPGRADE_DETECTED'",
                       std::string("INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) "
                                   "VALUES ('") + kUpgradeCode + "', '2.0.0', " + std::to_string(c.attributes) +
                           ", 'WIX_UPGRADE_DETECTED')"}));
    ASSERT_EQ(Install(v2), msi::kSuccess);
    EXPECT_TRUE(Installed(kV1));
    EXPECT_TRUE(Installed(kV2));
    EXPECT_EQ(File("old.txt"), "old only\n");
    // Found holds v1's product code, so the row did detect v1 in both cases.
    EXPECT_EQ(f.ReadRegistry(kKey, "Found"), kV1);
    // Removing v2 between cases leaves only v1, so the next case starts from the same machine.
    ASSERT_EQ(Install(v2, "REMOVE=ALL"), msi::kSuccess);
  }
}

// v1 is installed with only Core. In v2, Legacy (now holding New) keeps v1's choice and stays out,
// so new.txt is missing. Added did not exist in v1 and installs by default.
TEST_F(UpgradeTest, TheUpgradeKeepsTheFeatureChoicesOfTheOlderProduct) {
  testing::TestProduct first = Release(kV1, "1.0.0"), second = Release(kV2, "2.0.0");
  first.features = {{"Core", {"Shared"}}, {"Legacy", {"Old"}}};
  second.components.push_back({.id = "Extra", .guid = "{7D1F3C20-5A4B-4C3D-8E2F-10A0B0C0D0F3}",
                               .files = {{"extra.txt", "extra.txt", "extra\n"}}});
  // Legacy was left out of v1; Added is new in v2 and takes its default.
  second.features = {{"Core", {"Shared"}}, {"Legacy", {"New"}}, {"Added", {"Extra"}}};
  ASSERT_EQ(Install(Build(first, "v1"), "ALLUSERS=1 ADDLOCAL=Core"), msi::kSuccess);
  ASSERT_EQ(File("old.txt"), "<missing>");
  ASSERT_EQ(Install(Build(second, "v2")), msi::kSuccess);
  EXPECT_FALSE(Installed(kV1));
  EXPECT_EQ(File("shared.txt"), Shared("2.0.0"));
  EXPECT_EQ(File("new.txt"), "<missing>");
  EXPECT_EQ(File("extra.txt"), "extra\n");
}

// UpgradeRow::Matches cases. The bounds are exclusive unless an inclusive attribute is set, a
// fourth version field is ignored, fields compare as numbers, text that is no version never
// matches, and a language matches by being in the list unless kUpgradeLanguagesExclusive turns
// that around.
TEST(UpgradeRows, VersionsAndLanguagesFallInTheRowsRange) {
  struct Case {
    UpgradeRow row;
    const char* version;
    const char* language;
    bool matches;
  };
  const Case cases[] = {
      {{.version_max = "2.0.0"}, "1.9.9", "1033", true},
      {{.version_max = "2.0.0"}, "2.0.0", "1033", false},
      {{.version_max = "2.0.0", .attributes = kUpgradeVersionMaxInclusive}, "2.0.0", "1033", true},
      {{.version_max = "2.0.0"}, "2.0.0.7", "1033", false},  // the fourth field does not count
      {{.version_min = "2.0.0"}, "2.0.0", "1033", false},
      {{.version_min = "2.0.0", .attributes = kUpgradeVersionMinInclusive}, "2.0.0", "1033", true},
      {{.version_min = "2.0.0"}, "10.0.0", "1033", true},  // fields compare as numbers
      {{.version_min = "1.0", .version_max = "1.5"}, "1.2.3", "1033", true},
      {{.version_min = "1.0", .version_max = "1.5"}, "no version", "1033", false},
      {{.version_max = "2.0.0", .language = "1031,1033"}, "1.0.0", "1033", true},
      {{.version_max = "2.0.0", .language = "1031"}, "1.0.0", "1033", false},
      {{.version_max = "2.0.0", .language = "1031", .attributes = kUpgradeLanguagesExclusive}, "1.0.0", "1033", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.version_min + ".." + c.row.version_max + " " + c.version + " " + c.row.language);
    EXPECT_EQ(c.row.Matches(c.version, c.language), c.matches);
  }
}

}  // namespace
}  // namespace quillset::installer_service
