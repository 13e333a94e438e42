/*
 * Builds MSI packages for tests by writing a .wxs file and running wixl, and edits built packages
 * through installer_service's PackageDatabase opened in direct mode. Every editing helper opens
 * the package, runs its statements or summary change, and commits at the end, so Commit is reached
 * only when every earlier step succeeded. PackageError from the database layer is rethrown as
 * std::runtime_error, so tests need to catch only one exception type.
 */
#include "tests/support/packages/package_fixture.h"

#include <filesystem>
#include <stdexcept>

#include "installer_service/database/package_database.h"
#include "tests/support/test_support.h"

namespace quillset::testing {

namespace db = installer_service;

namespace {

// A string parameter for Query; the integer slot is unused and left 0.
db::Field Text(const std::string& text) { return {db::Field::Kind::kString, 0, text}; }

std::unique_ptr<db::PackageDatabase> OpenDirect(const std::string& package) {
  try {
    return db::PackageDatabase::Open(package, db::PackageDatabase::Mode::kDirect);
  } catch (const db::PackageError& error) {
    throw std::runtime_error(error.what());
  }
}

// Prefixes the message so a failure reads as a package edit rather than a bare database error.
void Run(db::PackageDatabase& database, const std::string& sql, const std::vector<db::Field>& parameters = {}) {
  try {
    database.Query(sql, parameters);
  } catch (const db::PackageError& error) {
    throw std::runtime_error(std::string("package edit failed: ") + error.what());
  }
}

}  // namespace

std::string BuildPackage(const std::string& folder, const std::string& name, const std::string& wxs,
                         const std::map<std::string, std::string>& files_to_create,
                         const std::vector<std::string>& wixl_arguments) {
  namespace fs = std::filesystem;
  for (const auto& [relative, content] : files_to_create) {
    fs::path path = fs::path(folder) / relative;
    // Creates intermediate folders for nested relative paths such as "sub/a.txt" before writing.
    fs::create_directories(path.parent_path());
    WriteFile(path.string(), content);
  }
  const std::string source = folder + "/" + name + ".wxs";
  const std::string package = folder + "/" + name + ".msi";
  WriteFile(source, wxs);
  // wixl's argument order is -o and the package path, then the extra arguments, with the source
  // last.
  std::vector<std::string> argv = {"/usr/bin/wixl", "-o", package};
  argv.insert(argv.end(), wixl_arguments.begin(), wixl_arguments.end());
  argv.push_back(source);
  ProcessResult result = RunProcess(argv, {}, 60, folder);
  // Both the exit code and the package's existence are checked; the message carries the exit code
  // and wixl's combined output.
  if (result.exit_code != 0 || !fs::exists(package))
    throw std::runtime_error("wixl failed (" + std::to_string(result.exit_code) + "): " + result.out + result.err);
  return package;
}

void EditPackage(const std::string& package, const std::vector<std::string>& statements) {
  auto database = OpenDirect(package);
  for (const std::string& sql : statements) Run(*database, sql);
  database->Commit();
}

void SetPackageCode(const std::string& package, const std::string& code) {
  constexpr uint32_t kRevisionNumber = 9;
  auto database = OpenDirect(package);
  try {
    // Summary property 9 is the one SetPackageCode is meant to change; the summary is persisted
    // before the database commit.
    database->SetSummaryString(kRevisionNumber, code);
    database->PersistSummary();
  } catch (const db::PackageError& error) {
    throw std::runtime_error(std::string("package code not set: ") + error.what());
  }
  database->Commit();
}

void SetComponentCondition(const std::string& package, const std::string& component,
                           const std::string& condition) {
  auto database = OpenDirect(package);
  // Checked first so that a missing component throws instead of the UPDATE silently leaving the
  // package unchanged.
  if (database->Select("SELECT `Component` FROM `Component` WHERE `Component`='" + component + "'").empty())
    throw std::runtime_error("no component " + component + " in " + package);
  // The condition is a bound parameter, so quotes inside it need no escaping.
  Run(*database, "UPDATE `Component` SET `Condition`=? WHERE `Component`=?", {Text(condition), Text(component)});
  database->Commit();
}

void AddFeatureCondition(const std::string& package, const std::string& feature, int level,
                         const std::string& condition) {
  auto database = OpenDirect(package);
  // Created only when absent; the primary key on Feature_ and Level makes a second row for the
  // same pair conflict.
  if (!database->HasTable("Condition"))
    Run(*database,
        "CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, "
        "`Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)");
  Run(*database, "INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES (?, ?, ?)",
      {Text(feature), {db::Field::Kind::kInteger, level, ""}, Text(condition)});
  database->Commit();
}

void AddFailingAction(const std::string& package, const std::string& action, int sequence, const std::string& condition,
                      const std::string& text) {
  auto database = OpenDirect(package);
  if (!database->HasTable("CustomAction"))
    Run(*database,
        "CREATE TABLE `CustomAction` (`Action` CHAR(72) NOT NULL, `Type` SHORT NOT NULL, `Source` CHAR(72), "
        "`Target` CHAR(255), `ExtendedType` LONG PRIMARY KEY `Action`)");
  // Source is set empty and Target carries the text; ExtendedType is left unset.
  Run(*database, "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES (?, 19, '', ?)",
      {Text(action), Text(text)});
  Run(*database, "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES (?, ?, ?)",
      {Text(action), Text(condition), {db::Field::Kind::kInteger, sequence, ""}});
  database->Commit();
}

}  // namespace quillset::testing
