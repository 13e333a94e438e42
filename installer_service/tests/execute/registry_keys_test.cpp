// Registry keys named by Registry rows without a value ("+", "*", "-"), and the RemoveRegistry
// table's values and keys deleted when their component installs.
#include <gtest/gtest.h>

#include "installer_service/tests/execute/installer_fixture.h"
#include "tests/support/packages/package_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

// The key the demo package's own values go under. Its "Main" value holds the install folder.
constexpr char kKey[] = "Software\\Maker\\Demo";

// Writes a string value under HKLM with the 32-bit view flag, as a user would. A failed ASSERT
// here returns from this helper only, not from the test.
void SetValue(InstallerFixture& f, const std::string& key, const std::string& name, const std::string& data) {
  std::unique_ptr<RegistryKey> open;
  ASSERT_EQ(f.host->platform().registry.CreateKey(RootKey::kLocalMachine, key, kKeyWrite | kKeyWow64_32Key, &open), kRegOk);
  ASSERT_EQ(open->SetValue({name, kRegSz, data}), kRegOk);
}

TEST(RegistryKeys, TheNameOfARowWithoutValueDecidesWhatInstallationMakesAndRemovalTakes) {
  // "+" is made and outlives removal. "*" is made and taken with its subtree. "-" is not made but
  // is taken at removal. A row without a Name is made and taken.
  struct Case {
    const char* name;  // the row's Name
    std::string key;
    bool made;        // the key is there after the installation
    bool mine_below;  // then a value is put in a sub-key of it, as a user would
    bool kept;        // the key (and so Software\Maker) is there after the removal
  };
  for (const Case& c : {Case{"+", kKey, true, false, true},  // the key the product's values go in
                        Case{"+", std::string(kKey) + "\\Kept", true, false, true},
                        Case{"*", std::string(kKey) + "\\Owned", true, true, false},
                        Case{"-", std::string(kKey) + "\\Stale", false, true, false},
                        Case{"", std::string(kKey) + "\\Empty", true, false, false}}) {
    SCOPED_TRACE(std::string("\"") + c.name + "\" " + c.key);
    InstallerFixture f;
    std::string package = f.Package();
    // For the empty name the Name column is left out entirely, so the row's Name is null. Root 2
    // is HKLM in the Registry table's numbering.
    std::string insert = *c.name ? "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES "
                                   "('marked', 2, '" + c.key + "', '" + c.name + "', 'Main')"
                                 : "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Component_`) VALUES "
                                   "('marked', 2, '" + c.key + "', 'Main')";
    ASSERT_NO_THROW(testing::EditPackage(f.HostOf(package), {insert}));

    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
    EXPECT_EQ(f.KeyExists(c.key), c.made);
    // The package's own value is written whatever the marked row says.
    EXPECT_EQ(f.ReadRegistry(kKey, "Main"), f.InstallDir());
    // A user's value in a sub-key. Removal still takes "*" and "-" keys with it.
    if (c.mine_below) SetValue(f, c.key + "\\Mine", "Data", "mine");

    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL"), msi::kSuccess);
    EXPECT_EQ(f.KeyExists(c.key), c.kept);
    // Software\Maker stays exactly when the marked key does, since nothing else keeps it.
    EXPECT_EQ(f.KeyExists("Software\\Maker"), c.kept);
    if (c.kept) {
      // A kept key still loses the product's own value.
      EXPECT_EQ(f.ReadRegistry(kKey, "Main"), "<no value>");
    }
  }
}

// The rows remove a formatted value name, a whole tree ("-"), the default value (no Name), and a
// value whose component never installs.
TEST(RegistryKeys, RemoveRegistryDeletesValuesAndTreesWhenItsComponentInstalls) {
  InstallerFixture f;
  std::string package = f.Package();
  // EXTRA is never set, so the Extra component stays absent and its 'notnow' row does nothing.
  ASSERT_NO_THROW(testing::SetComponentCondition(f.HostOf(package), "Extra", "EXTRA"));
  ASSERT_NO_THROW(testing::EditPackage(
      f.HostOf(package),
      {"CREATE TABLE `RemoveRegistry` (`RemoveRegistry` CHAR(72) NOT NULL, `Root` SHORT NOT NULL, `Key` CHAR(255) NOT "
       "NULL LOCALIZABLE, `Name` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `RemoveRegistry`)",
       "INSERT INTO `RemoveRegistry` (`RemoveRegistry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('stale', 2, "
       "'Software\\Old', '[STALE]', 'Main')",
       "INSERT INTO `RemoveRegistry` (`RemoveRegistry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('tree', 2, "
       "'Software\\Old\\Tree', '-', 'Main')",
       "INSERT INTO `RemoveRegistry` (`RemoveRegistry`, `Root`, `Key`, `Component_`) VALUES ('default', 2, "
       "'Software\\Old', 'Main')",
       "INSERT INTO `RemoveRegistry` (`RemoveRegistry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('notnow', 2, "
       "'Software\\Old', 'Kept', 'Extra')"}));
  // The values are put there before installation, as if left by something else.
  SetValue(f, "Software\\Old", "Stale", "old");
  SetValue(f, "Software\\Old", "", "the default value");
  SetValue(f, "Software\\Old", "Kept", "kept");
  SetValue(f, "Software\\Old\\Tree\\Below", "Deep", "deep");

  // STALE=Stale is how the row's '[STALE]' name formats to "Stale".
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL STALE=Stale"), msi::kSuccess);
  EXPECT_EQ(f.ReadRegistry("Software\\Old", "Stale"), "<no value>");
  EXPECT_EQ(f.ReadRegistry("Software\\Old", ""), "<no value>");
  EXPECT_EQ(f.ReadRegistry("Software\\Old", "Kept"), "kept");  // its component stays absent
  // The whole tree goes, including the deeper Below key and its value.
  EXPECT_FALSE(f.KeyExists("Software\\Old\\Tree"));

  // Removal puts nothing back and takes nothing more.
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "REMOVE=ALL"), msi::kSuccess);
  // Removal does not recreate what RemoveRegistry deleted.
  EXPECT_EQ(f.ReadRegistry("Software\\Old", "Stale"), "<no value>");
  EXPECT_EQ(f.ReadRegistry("Software\\Old", "Kept"), "kept");
  // The product's own key goes at removal as usual.
  EXPECT_FALSE(f.KeyExists(kKey));
}

}  // namespace
}  // namespace quillset::installer_service
