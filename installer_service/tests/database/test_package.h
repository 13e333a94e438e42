// The package most database tests work on, and the installer table over it.
#pragma once

#include <string>

#include "platform/installer.h"
#include "installer_service/database/database_functions.h"
#include "installer_service/database/handle_table.h"
#include "platform/posix/paths/path_map.h"
#include "tests/support/packages/package_fixture.h"
#include "tests/support/packages/test_product.h"
#include "tests/support/test_support.h"

namespace quillset::testing {

// Two components in one feature, a property and a shortcut; template "Intel;1033".
inline TestProduct FixtureProduct() {
  // Always and Sometimes carry one file each, and Menu has a registry value and a shortcut in
  // ProgramMenuFolder. Other tests rely on the three components, on COLOR reading "red" and on the
  // data.cab stream.
  return {.product_code = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B51}",
          .upgrade_code = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B52}",
          .name = "Fixture",
          .manufacturer = "Quillset",
          .cabinet = "data.cab",
          .properties = {{"COLOR", "red"}},
          .components = {{.id = "Always",
                          .guid = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B53}",
                          .files = {{"AlwaysFile", "data/always.txt", "a"}}},
                         {.id = "Sometimes",
                          .guid = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B54}",
                          .files = {{"SometimesFile", "data/sometimes.txt", "s"}}},
                         {.id = "Menu",
                          .guid = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B55}",
                          .directory = "ProgramMenuFolder",
                          .registry_values = {{"HKCU", "Software\\Fixture", "menu", "integer", "1"}},
                          .shortcuts = {{"Start", "Fixture", "Starts", "[INSTALLDIR]always.txt"}}}},
          .features = {{"Main", {"Always", "Sometimes", "Menu"}}}};
}

// Returns the path of the built package inside dir, named "test" unless another name is given.
inline std::string BuildTestPackage(const TempDir& dir, const std::string& name = "test") {
  return FixtureProduct().Build(dir.path(), name);
}

// The installer table's database entries over a handle table; packages are named by their
// Windows paths on drive Z:, the host root.
class DatabaseApi {
 public:
  // Runs in the constructor body, after handles_ and paths_ are built, so f's entries are filled
  // with those two members.
  DatabaseApi() { installer_service::FillDatabaseFunctions(f, handles_, paths_); }
  // Prefixes Z: and turns slashes into backslashes: "/tmp/a.msi" becomes "Z:\tmp\a.msi".
  static std::string WindowsPath(const std::string& host) {
    std::string path = "Z:" + host;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  // The open mode travels as a small integer cast to a pointer. Handle 0 comes back on failure,
  // with the code stored in result only when one is asked for.
  platform::MSIHANDLE Open(const std::string& host, uintptr_t mode, platform::UINT* result = nullptr) {
    platform::MSIHANDLE database = 0;
    platform::UINT r = f.MsiOpenDatabaseA(WindowsPath(host).c_str(), reinterpret_cast<const char*>(mode), &database);
    if (result) *result = r;
    return database;
  }
  // Runs a statement without rows: the result of the view's execution, or of opening it.
  platform::UINT Run(platform::MSIHANDLE database, const std::string& sql) {
    platform::MSIHANDLE view = 0;
    platform::UINT r = f.MsiDatabaseOpenViewA(database, sql.c_str(), &view);
    // When the view does not open, there is no handle to close, so the open code is returned at
    // once.
    if (r != 0) return r;
    r = f.MsiViewExecute(view, 0);
    f.MsiViewClose(view);
    f.MsiCloseHandle(view);
    return r;
  }
  // Any failure reads as "<error>", including text too long for the 10240 chars. On success, size
  // is the text length.
  std::string String(platform::MSIHANDLE record, platform::UINT field) {
    char buffer[10240];
    platform::DWORD size = sizeof buffer;
    if (f.MsiRecordGetStringA(record, field, buffer, &size) != 0) return "<error>";
    return std::string(buffer, size);
  }
  // Every row of a query, fields joined by "|".
  std::vector<std::string> Rows(platform::MSIHANDLE database, const std::string& sql) {
    std::vector<std::string> rows;
    platform::MSIHANDLE view = 0, record = 0;
    if (f.MsiDatabaseOpenViewA(database, sql.c_str(), &view) != 0) return {"<no view>"};
    if (f.MsiViewExecute(view, 0) != 0) rows.push_back("<no execute>");
    while (f.MsiViewFetch(view, &record) == 0) {
      std::string row;
      for (platform::UINT i = 1; i <= f.MsiRecordGetFieldCount(record); ++i) row += (i > 1 ? "|" : "") + String(record, i);
      rows.push_back(row);
      f.MsiCloseHandle(record);
    }
    f.MsiViewClose(view);
    f.MsiCloseHandle(view);
    return rows;
  }
  // Public, so tests call the table's entries directly.
  platform::InstallerFunctions f;

 private:
  installer_service::HandleTable handles_;
  platform::posix::PathMap paths_{"", "/"};
};

}  // namespace quillset::testing
