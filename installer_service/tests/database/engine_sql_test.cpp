// The package edits and queries the engine runs, with its SQL texts as it writes them.
#include <gtest/gtest.h>

#include "installer_service/tests/database/test_package.h"

namespace quillset::testing {
namespace {

namespace msi = platform::msi;
using platform::MSIHANDLE;

// Fetches every row of a one-field view, lets change() rewrite field 1, writes it back.
void UpdateEach(DatabaseApi& api, MSIHANDLE database, const std::string& sql,
                const std::function<void(MSIHANDLE record)>& change) {
  // ASSERT_EQ inside a void helper returns only from the helper, so a failed open or execute ends
  // this call while the calling test goes on.
  MSIHANDLE view = 0, record = 0;
  ASSERT_EQ(api.f.MsiDatabaseOpenViewA(database, sql.c_str(), &view), 0u);
  ASSERT_EQ(api.f.MsiViewExecute(view, 0), 0u);
  platform::UINT r;
  // The loop stops at the first nonzero fetch result, and the check after it requires that result
  // to be kErrorNoMoreItems, so an error partway through shows up as a failure instead of a
  // shorter pass.
  while ((r = api.f.MsiViewFetch(view, &record)) == 0) {
    change(record);
    // Each record is written back through the same view that fetched it, then closed before the
    // next fetch.
    EXPECT_EQ(api.f.MsiViewModify(view, msi::kModifyUpdate, record), 0u);
    api.f.MsiCloseHandle(record);
  }
  EXPECT_EQ(r, msi::kErrorNoMoreItems);
  EXPECT_EQ(api.f.MsiViewClose(view), 0u);
  EXPECT_EQ(api.f.MsiCloseHandle(view), 0u);
}

TEST(EngineSql, PendingPropertiesComponentIdsAndAttributesPersist) {
  TempDir dir;
  std::string package = BuildTestPackage(dir);
  DatabaseApi api;
  MSIHANDLE database = api.Open(package, msi::kDbOpenDirect);
  ASSERT_NE(database, 0u);

  // Counts the rows seen. The fixture has three components, so the new ids end in 1, 2 and 3. The
  // last group keeps twelve digits only while the count is a single digit.
  int renewed = 0;
  UpdateEach(api, database, "SELECT `ComponentId` FROM `Component`", [&](MSIHANDLE record) {
    std::string id = "{00000000-0000-0000-0000-00000000000" + std::to_string(++renewed) + "}";
    api.f.MsiRecordSetStringA(record, 1, id.c_str());
  });
  EXPECT_EQ(renewed, 3);
  // ORs 0x100 into every component's Attributes. The readback expects 256 for Always and Sometimes
  // (0 | 0x100) and 260 for Menu (4 | 0x100), where 4 is the registry key path attribute.
  UpdateEach(api, database, "SELECT `Attributes` FROM `Component`", [&](MSIHANDLE record) {
    api.f.MsiRecordSetInteger(record, 1, api.f.MsiRecordGetInteger(record, 1) | 0x100);
  });

  // An existing key: the INSERT fails, the UPDATE sets it. A new name: the INSERT creates it.
  auto write = [&](const std::string& name, const std::string& value) {
    // The values are pasted into the SQL unescaped, so a quote in a value ends the literal early.
    // The returned pair shows which of the two statements took effect.
    platform::UINT insert = api.Run(database, "INSERT INTO `Property` ( `Property` , `Value` ) VALUES ( '" + name +
                                                  "' , '" + value + "' )");
    platform::UINT update =
        api.Run(database, "UPDATE `Property` SET `Value`='" + value + "' WHERE `Property`='" + name + "'");
    return std::make_pair(insert, update);
  };
  EXPECT_EQ(write("COLOR", "blue"), std::make_pair(msi::kErrorFunctionFailed, msi::kSuccess));
  // A new key with a line break in its value: the INSERT creates the row, and the UPDATE then sets
  // the same value again.
  EXPECT_EQ(write("MSINTEMP", "it$QUOTE$s\r\nnext"), std::make_pair(msi::kSuccess, msi::kSuccess));
  EXPECT_EQ(write("MSINTEMP", "later"), std::make_pair(msi::kErrorFunctionFailed, msi::kSuccess));
  // The apostrophe closes the literal inside the value, which makes both statements malformed.
  // Neither changes the table.
  EXPECT_EQ(write("QUOTED", "it's"), std::make_pair(msi::kErrorBadQuerySyntax, msi::kErrorBadQuerySyntax));
  EXPECT_EQ(api.Run(database, "UPDATE `Property` SET `Value`='{6E1F0C3B-0000-0000-0000-000000000001}' WHERE "
                              "`Property`='ProductCode'"),
            0u);
  // Only the Menu component's shortcut lies in ProgramMenuFolder. The two updates together give
  // the single row "Neu|Startet" read back below.
  EXPECT_EQ(api.Run(database, "UPDATE `Shortcut` SET `Name`='Neu' WHERE `Directory_`='ProgramMenuFolder'"), 0u);
  EXPECT_EQ(api.Run(database, "UPDATE `Shortcut` SET `Description`='Startet' WHERE `Directory_`='ProgramMenuFolder'"),
            0u);
  // A package without file types: the statement fails and changes nothing.
  EXPECT_EQ(api.Run(database, "UPDATE `ProgId` SET `Description`='x' WHERE `ProgId`='a'"), msi::kErrorBadQuerySyntax);
  // Changes reach the file only through this commit. ChangesWithoutCommitAreLost shows that
  // closing without it throws them away.
  ASSERT_EQ(api.f.MsiDatabaseCommit(database), 0u);
  ASSERT_EQ(api.f.MsiCloseHandle(database), 0u);

  // Reopened read-only, so the rows below come from the committed file, not from the edited
  // handle.
  database = api.Open(package, msi::kDbOpenReadOnly);
  ASSERT_NE(database, 0u);
  EXPECT_EQ(api.Rows(database, "SELECT `Component`, `ComponentId`, `Attributes` FROM  `Component`"),
            (std::vector<std::string>{"Always|{00000000-0000-0000-0000-000000000001}|256",
                                      "Sometimes|{00000000-0000-0000-0000-000000000002}|256",
                                      "Menu|{00000000-0000-0000-0000-000000000003}|260"}));
  // The vector comparison is ordered, so this also fixes the order in which the engine returns the
  // three rows.
  EXPECT_EQ(api.Rows(database, "SELECT `Value` FROM `Property` WHERE `Property`='COLOR' OR `Property`='MSINTEMP' "
                               "OR `Property`='ProductCode'"),
            (std::vector<std::string>{"blue", "{6E1F0C3B-0000-0000-0000-000000000001}", "later"}));
  EXPECT_EQ(api.Rows(database, "SELECT `Name`, `Description` FROM `Shortcut`"),
            (std::vector<std::string>{"Neu|Startet"}));
  api.f.MsiCloseHandle(database);
}

TEST(EngineSql, AssemblyQueriesWithTwoBlanksAfterFrom) {
  TempDir dir;
  std::string package = BuildTestPackage(dir);
  DatabaseApi api;
  MSIHANDLE database = api.Open(package, msi::kDbOpenReadOnly);
  MSIHANDLE view = 0;
  // No assembly table: the view cannot be opened, and the engine runs no tool.
  EXPECT_EQ(api.f.MsiDatabaseOpenViewA(database, "SELECT * FROM  `MsiAssembly`", &view), msi::kErrorBadQuerySyntax);
  // A failed open leaves the output handle at 0.
  EXPECT_EQ(view, 0u);
  api.f.MsiCloseHandle(database);

  // The read-only handle is closed before the package is edited, and the package is opened again
  // afterwards to read the new tables.
  EditPackage(package, {
      "CREATE TABLE `MsiAssembly` (`Component_` CHAR(72) NOT NULL, `Feature_` CHAR(38) NOT NULL, "
      "`File_Manifest` CHAR(72), `File_Application` CHAR(72), `Attributes` SHORT PRIMARY KEY `Component_`)",
      "CREATE TABLE `MsiAssemblyName` (`Component_` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL, "
      "`Value` CHAR(255) NOT NULL PRIMARY KEY `Component_`, `Name`)",
      "INSERT INTO `MsiAssembly` (`Component_`, `Feature_`, `Attributes`) VALUES ('Always', 'Main', 0)",
      "INSERT INTO `MsiAssembly` (`Component_`, `Feature_`, `Attributes`) VALUES ('Sometimes', 'Main', 0)",
      "INSERT INTO `MsiAssemblyName` (`Component_`, `Name`, `Value`) VALUES ('Always', 'Name', 'Lib')",
      "INSERT INTO `MsiAssemblyName` (`Component_`, `Name`, `Value`) VALUES ('Always', 'Version', '1.0.0.0')",
      "INSERT INTO `MsiAssemblyName` (`Component_`, `Name`, `Value`) VALUES ('Sometimes', 'Name', 'Other')",
      "INSERT INTO `MsiAssemblyName` (`Component_`, `Name`, `Value`) VALUES ('Sometimes', 'Culture', 'neutral')",
  });
  database = api.Open(package, msi::kDbOpenReadOnly);
  // File_Manifest and File_Application are never inserted, so they read as empty text between the
  // separators.
  EXPECT_EQ(api.Rows(database, "SELECT * FROM  `MsiAssembly`"),
            (std::vector<std::string>{"Always|Main|||0", "Sometimes|Main|||0"}));
  auto name_rows = [&](const std::string& component, const std::string& name) {
    return api.Rows(database, "SELECT `Value` FROM  `MsiAssemblyName` WHERE `Component_`='" + component +
                                  "' AND `Name`='" + name + "'");
  };
  EXPECT_EQ(name_rows("Always", "Name"), std::vector<std::string>{"Lib"});
  EXPECT_EQ(name_rows("Always", "Version"), std::vector<std::string>{"1.0.0.0"});
  // Sometimes has no Version row, so the result is no rows rather than one empty value.
  EXPECT_EQ(name_rows("Sometimes", "Version"), std::vector<std::string>{});
  api.f.MsiCloseHandle(database);
}

}  // namespace
}  // namespace quillset::testing
