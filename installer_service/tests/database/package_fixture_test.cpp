// The test-package fixture: wixl builds, SQL edits land in the package.
#include "tests/support/packages/package_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "installer_service/database/package_database.h"
#include "installer_service/tests/database/test_package.h"
#include "tests/support/test_support.h"

namespace quillset::testing {
namespace {

namespace db = installer_service;

TEST(PackageFixture, BuildsWithFilesAndTakesConditions) {
  TempDir dir;
  std::string package = BuildTestPackage(dir, "fixture");
  SetComponentCondition(package, "Sometimes", "FLAG=\"TRUE\" AND NAME<>'x'");
  // Two conditions on the same feature, at levels 0 and 2.
  AddFeatureCondition(package, "Main", 0, "NOT INSTALLED");
  AddFeatureCondition(package, "Main", 2, "FLAG");

  auto database = db::PackageDatabase::Open(package, db::PackageDatabase::Mode::kReadOnly);
  auto rows = database->Select("SELECT `Condition` FROM `Component` WHERE `Component`='Sometimes'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Text(0), "FLAG=\"TRUE\" AND NAME<>'x'");
  rows = database->Select("SELECT `Feature_`, `Level`, `Condition` FROM `Condition`");
  ASSERT_EQ(rows.size(), 2u);
  // Adding the two levels gives 2 whatever order Select returns the rows in.
  EXPECT_EQ(rows[0].Integer(1) + rows[1].Integer(1), 2);
  std::string cabinet = dir / "data.cab";
  // ExtractStream writes the named stream to the file and reports whether the stream existed.
  // "MSCF" is the cabinet file signature, and a name with no stream returns false.
  ASSERT_TRUE(database->ExtractStream("data.cab", cabinet));
  EXPECT_EQ(ReadFile(cabinet).substr(0, 4), "MSCF");
  EXPECT_FALSE(database->ExtractStream("missing.cab", cabinet));
}

// Folders open around the components in their listed order, which is also the order of the
// files' sequence numbers; a folder that is not declared is a standard one below TARGETDIR.
TEST(PackageFixture, ProductFoldersNestAroundTheirComponents) {
  TempDir dir;
  TestProduct product{
      .product_code = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B61}",
      .upgrade_code = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B62}",
      .name = "Nested",
      .directories = {{"TOOLSDIR", "INSTALLDIR", "Tools"}, {"BINDIR", "TOOLSDIR", "Bin"}},
      .components = {{.id = "Bin",
                      .guid = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B63}",
                      .directory = "BINDIR",
                      .files = {{"ToolFile", "bin/tool.exe", "t"}}},
                     {.id = "Tools",
                      .guid = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B64}",
                      .directory = "TOOLSDIR",
                      .files = {{"ReadmeFile", "tools/readme.txt", "r"}}},
                     {.id = "Core",
                      .guid = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B65}",
                      .files = {{"CoreFile", "core.txt", "c"}}},
                     {.id = "Menu",
                      .guid = "{6E1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B66}",
                      .directory = "ProgramMenuFolder",
                      .registry_values = {{"HKCU", "Software\\Nested", "menu", "integer", "1"}}}},
      .features = {{"All", {"Bin", "Tools", "Core", "Menu"}}}};
  std::string package = product.Build(dir.path(), "nested");
  auto database = db::PackageDatabase::Open(package, db::PackageDatabase::Mode::kReadOnly);
  // Joins the first three fields of each row and sorts the result, so the expectations do not
  // depend on the order the query returns rows in.
  auto rows = [&](const std::string& sql) {
    std::vector<std::string> joined;
    for (const db::Row& row : database->Select(sql))
      joined.push_back(row.Text(0) + "|" + row.Text(1) + "|" + row.Text(2));
    std::sort(joined.begin(), joined.end());
    return joined;
  };
  // INSTALLDIR sits under ProgramFilesFolder. The standard folders ProgramFilesFolder and
  // ProgramMenuFolder hang from TARGETDIR with DefaultDir ".", and TARGETDIR has no parent.
  EXPECT_EQ(rows("SELECT `Directory`, `Directory_Parent`, `DefaultDir` FROM `Directory`"),
            (std::vector<std::string>{"BINDIR|TOOLSDIR|Bin", "INSTALLDIR|ProgramFilesFolder|Nested",
                                      "ProgramFilesFolder|TARGETDIR|.", "ProgramMenuFolder|TARGETDIR|.",
                                      "TARGETDIR||SourceDir", "TOOLSDIR|INSTALLDIR|Tools"}));
  // Attribute 4: the registry value is the key path of a component without files.
  EXPECT_EQ(rows("SELECT `Component`, `Directory_`, `Attributes` FROM `Component`"),
            (std::vector<std::string>{"Bin|BINDIR|0", "Core|INSTALLDIR|0", "Menu|ProgramMenuFolder|4",
                                      "Tools|TOOLSDIR|0"}));
  // Sequence numbers follow the order the components are listed in: Bin 1, Tools 2, Core 3. Menu
  // has only a registry value, so it has no File row. Core names no directory and lands in
  // INSTALLDIR.
  EXPECT_EQ(rows("SELECT `File`, `FileName`, `Sequence` FROM `File`"),
            (std::vector<std::string>{"CoreFile|core.txt|3", "ReadmeFile|readme.txt|2", "ToolFile|tool.exe|1"}));
}

TEST(PackageFixture, WixlFailureCarriesItsOutput) {
  TempDir dir;
  try {
    // The XML is unfinished, so the build has to throw. The message must contain "wixl failed".
    BuildPackage(dir.path(), "broken", "<Wix>");
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("wixl failed"), std::string::npos);
  }
}

}  // namespace
}  // namespace quillset::testing
