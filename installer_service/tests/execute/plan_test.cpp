// Plans read without installing: which steps an installation would take, in which order, for
// a feature selection, the product as installed before and the files already there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "installer_service/execute/install_run.h"
#include "installer_service/execute/session.h"
#include "installer_service/tests/execute/installer_fixture.h"
#include "tests/support/packages/package_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

namespace fs = std::filesystem;

// Two features: Core (main.txt and a registry value) and Tools (Tools\extra.txt, and an empty
// Data folder whose *.log files go at removal: a RemoveFile row, which wixl does not write).
testing::TestProduct PlannedProduct() {
  // The product code is fixed here because the test queries the product state by that literal
  // code.
  return {.product_code = "{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F80}",
          .upgrade_code = "{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F81}",
          .name = "Planned",
          .cabinet = "planned.cab",
          .directories = {{"TOOLSDIR", "INSTALLDIR", "Tools"}, {"DATADIR", "INSTALLDIR", "Data"}},
          .components = {{.id = "Core",
                          .guid = "{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F82}",
                          .files = {{"main.txt", "main.txt", "main contents\n"}},
                          .registry_values = {{"HKLM", "Software\\Maker\\Planned", "Core", "string", "[INSTALLDIR]"}}},
                         {.id = "Tools",
                          .guid = "{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F83}",
                          .directory = "TOOLSDIR",
                          .files = {{"extra.txt", "extra.txt", "extra contents\n"}}},
                         {.id = "Logs", .guid = "{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F84}", .directory = "DATADIR"}},
          .features = {{"CoreFeature", {"Core"}}, {"ToolsFeature", {"Tools", "Logs"}}}};
}

// Adds to the Logs component a RemoveFile row for DATADIR\*.log with InstallMode 2, the row whose
// files go at removal.
std::string PlannedPackage(InstallerFixture& f) {
  std::string package = f.Package(PlannedProduct(), "planned");
  // The package is built first and then edited in place on the host side.
  testing::EditPackage(f.HostOf(package), {"INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, "
                                           "`DirProperty`, `InstallMode`) VALUES ('logs', 'Logs', '*.log', 'DATADIR', 2)"});
  return package;
}

// One planning scenario. Each case runs in a fresh InstallerFixture.
struct PlanCase {
  const char* name;
  // Each one is installed in order and must succeed before the plan is read.
  std::vector<std::string> installed_with;  // command lines installed for real before planning
  // Keys are relative, with backslashes, and are joined below the install folder with "\\".
  // Missing parent folders are created.
  std::map<std::string, std::string> files_there;  // below the install folder -> content
  // Set straight on the session, not passed as a command line.
  std::map<std::string, std::string> properties;
  // Compared after WithFolder has expanded {dir}.
  std::vector<std::string> steps;  // as Lines() writes them
};

// Whether a change is the package's own: its registry steps are below Software\Maker. The
// product's entry in the list of installed programs (and the keys made for it) is that entry's
// own tests' concern, and so is where it lives: its step is named by its kind alone.
bool PackagesOwn(const PlannedChange& change) {
  // Only the four registry kinds are filtered, by their target. Every other kind counts as the
  // package's own.
  switch (change.kind) {
    case StepKind::kCreateRegistryKey:
    case StepKind::kWriteRegistryValue:
    case StepKind::kRemoveRegistryValue:
    // The leading backslash needs a root before the path, as in "HKLM\\Software\\Maker\\Planned".
    // That covers both the Planned key and its Software\Maker parent at removal.
    case StepKind::kRemoveRegistryKey: return change.target.find("\\Software\\Maker") != std::string::npos;
    default: return true;
  }
}

// A line per step, "Action: Kind target | detail", and a line per part below it.
std::vector<std::string> Lines(const std::vector<ScriptAction>& script) {
  // Lines keep script order: actions, then steps within each action, then each step's parts
  // indented by two spaces.
  std::vector<std::string> lines;
  auto text = [](const PlannedChange& change) {
    std::string line(StepKindName(change.kind));
    // Only the kind is printed for this step, so where the product's registration lives never
    // enters the expected lines.
    if (change.kind == StepKind::kRegisterProduct) return line;
    if (!change.target.empty()) line += " " + change.target;
    // The detail follows " | " only when it is not empty, as in "WriteRegistryValue
    // HKLM\\Software\\Maker\\Planned | Core".
    return change.detail.empty() ? line : line + " | " + change.detail;
  };
  for (const ScriptAction& action : script)
    for (const ScriptStep& step : action.steps) {
      // Each planned step must have run false. A set flag would mean planning performed it.
      EXPECT_FALSE(step.run) << "a plan carries no deeds";
      // A filtered step drops its parts too, since the loop moves on before adding them.
      if (!PackagesOwn(step.change)) continue;
      lines.push_back(action.name + ": " + text(step.change));
      for (const PlannedChange& part : step.parts) lines.push_back("  " + text(part));
    }
  return lines;
}

// "{dir}" stands for the install folder, without its trailing backslash.
std::vector<std::string> WithFolder(std::vector<std::string> lines, const std::string& dir) {
  for (std::string& line : lines)
    for (size_t at; (at = line.find("{dir}")) != std::string::npos;) line.replace(at, 5, dir);
  return lines;
}

TEST(InstallPlan, StepsFollowTheSelectionTheRecordAndTheFilesThere) {
  // The text matches the package's main.txt in size. Neither file has a version, so the same size
  // gives KeepFile, while extra.txt of another size gives InstallFile.
  const std::string kSameSize = "main contents\n";  // the package's main.txt has this size
  // CreateFolder appears only for Data, which has a component but no files. The registry lines
  // appear only where Core is newly installed or removed.
  const PlanCase cases[] = {
      {"a fresh installation of everything", {}, {}, {{"ADDLOCAL", "ALL"}},
       {"CreateFolders: CreateFolder {dir}\\Data\\",
        "InstallFiles: ExtractCabinet #planned.cab",
        "  InstallFile {dir}\\main.txt",
        "  InstallFile {dir}\\Tools\\extra.txt",
        "WriteRegistryValues: WriteRegistryValue HKLM\\Software\\Maker\\Planned | Core",
        "PublishProduct: RegisterProduct",
        "InstallFinalize: RemoveEmptyFolders"}},
      {"one feature of two", {}, {}, {{"ADDLOCAL", "CoreFeature"}},
       {"InstallFiles: ExtractCabinet #planned.cab",
        "  InstallFile {dir}\\main.txt",
        "WriteRegistryValues: WriteRegistryValue HKLM\\Software\\Maker\\Planned | Core",
        "PublishProduct: RegisterProduct",
        "InstallFinalize: RemoveEmptyFolders"}},
      {"files there already: the same size stays, another is written", {},
       {{"main.txt", kSameSize}, {"Tools\\extra.txt", "not what the package has"}}, {{"ADDLOCAL", "ALL"}},
       {"CreateFolders: CreateFolder {dir}\\Data\\",
        "InstallFiles: ExtractCabinet #planned.cab",
        "  KeepFile {dir}\\main.txt",
        "  InstallFile {dir}\\Tools\\extra.txt",
        "WriteRegistryValues: WriteRegistryValue HKLM\\Software\\Maker\\Planned | Core",
        "PublishProduct: RegisterProduct",
        "InstallFinalize: RemoveEmptyFolders"}},
      {"a feature added to the installed product", {"ADDLOCAL=CoreFeature"}, {}, {{"ADDLOCAL", "ToolsFeature"}},
       {"CreateFolders: CreateFolder {dir}\\Data\\",
        "InstallFiles: ExtractCabinet #planned.cab",
        "  InstallFile {dir}\\Tools\\extra.txt",
        "PublishProduct: RegisterProduct",
        "InstallFinalize: RemoveEmptyFolders",
        "  RemoveFolder {dir}"}},
      {"a feature removed", {"ADDLOCAL=ALL"}, {}, {{"REMOVE", "ToolsFeature"}},
       {"RemoveFiles: RemoveFile {dir}\\Tools\\extra.txt",
        "RemoveFiles: RemoveFile {dir}\\Data\\*.log",
        "PublishProduct: RegisterProduct",
        "InstallFinalize: RemoveEmptyFolders",
        "  RemoveFolder {dir}\\Tools",
        "  RemoveFolder {dir}\\Data",
        "  RemoveFolder {dir}"}},
      {"the product removed", {"ADDLOCAL=ALL"}, {}, {{"REMOVE", "ALL"}},
       {"RemoveRegistryValues: RemoveRegistryValue HKLM\\Software\\Maker\\Planned | Core",
        "RemoveRegistryValues: RemoveRegistryKey HKLM\\Software\\Maker\\Planned",
        "RemoveRegistryValues: RemoveRegistryKey HKLM\\Software\\Maker",
        "RemoveFiles: RemoveFile {dir}\\main.txt",
        "RemoveFiles: RemoveFile {dir}\\Tools\\extra.txt",
        "RemoveFiles: RemoveFile {dir}\\Data\\*.log",
        "InstallFinalize: RemoveEmptyFolders",
        "  RemoveFolder {dir}\\Tools",
        "  RemoveFolder {dir}\\Data",
        "  RemoveFolder {dir}"}},
  };
  // A fresh fixture per case keeps earlier installs, files and records from reaching later cases.
  for (const PlanCase& each : cases) {
    SCOPED_TRACE(each.name);
    InstallerFixture f;
    const std::string package = PlannedPackage(f);
    // The expected install folder is the 32-bit Program Files folder joined with "Planned". It
    // replaces {dir} in the expected lines.
    const std::string dir = f.host->platform().system.SpecialFolderPath(SpecialFolder::kProgramFilesX86) + "Planned";
    // Real installations through the installer functions set up the product as installed before
    // the plan.
    for (const std::string& command_line : each.installed_with)
      ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), command_line.c_str()), msi::kSuccess);
    for (const auto& [name, content] : each.files_there) {
      fs::create_directories(fs::path(f.HostOf(dir + "\\" + name)).parent_path());
      testing::WriteFile(f.HostOf(dir + "\\" + name), content);
    }
    // The state and the presence of main.txt are taken before planning, so that the checks after
    // it can show planning changed neither.
    const INSTALLSTATE state = f.msi->MsiQueryProductStateA("{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F80}");
    const bool main_there = fs::exists(f.HostOf(dir + "\\main.txt"));

    Platform& platform = f.host->platform();
    // The Host is built from the fixture platform's own files, registry and system. The plan
    // therefore sees what the real installations above wrote.
    Host host{platform.files, platform.registry, platform.system, f.host->paths(), f.host->InstallerFolder()};
    // Registrations reads the records for the current user, which tells PlanInstall what is
    // already installed.
    Registrations registrations(host.records, platform.system.UserName());
    Session session(host, package);
    // The selection, such as ADDLOCAL=ALL or REMOVE=ToolsFeature, goes onto the session before
    // PlanInstall reads it.
    for (const auto& [name, value] : each.properties) session.properties.Set(name, value);
    Messenger messenger({}, {}, platform.system);
    // PlanInstall returns the script without running it. Lines filters and formats the script for
    // comparison.
    EXPECT_EQ(Lines(PlanInstall(session, messenger, registrations)), WithFolder(each.steps, dir));

    // Planning changed nothing.
    EXPECT_EQ(f.msi->MsiQueryProductStateA("{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F80}"), state);
    // A plan showing InstallFile or RemoveFile must still leave main.txt as it was.
    EXPECT_EQ(fs::exists(f.HostOf(dir + "\\main.txt")), main_there);
    // Without a prior install, the Data folder must not exist, although the plan lists
    // CreateFolder for it.
    if (each.installed_with.empty()) {
      EXPECT_FALSE(fs::exists(f.HostOf(dir + "\\Data")));
    }
  }
}

}  // namespace
}  // namespace quillset::installer_service
