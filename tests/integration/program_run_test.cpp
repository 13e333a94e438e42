// Programs started by a setup running as a process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/setup_fixture.h"

namespace quillset::testing {
namespace {

namespace fs = std::filesystem;

std::string WindowsName(const std::string& host_path) {
  std::string name = "Z:" + host_path;
  for (char& c : name) c = c == '/' ? '\\' : c;
  return name;
}

// The light-mode setup is this engine with the script file; it runs with the given arguments,
// its exit code comes back, and the script file's folder is left as it was. A script file that
// does not exist gives -1.
TEST(ProgramRun, ALightModeSetupRunsAndLeavesItsScriptFileAsItWas) {
  TempDir root, prefix;
  const std::string light_folder = root / "light";
  fs::create_directories(light_folder);
  // The exit code comes from the command line the light setup was given.
  const std::string inner = ScriptOf({ExitWith("$CHOSEN$")}, "{0B6F3A2C-1D4E-4A5B-9C8D-7E6F5A4B3C2D}");
  WriteFile(light_folder + "/light.qss", inner);
  const std::string outer = ScriptOf(
      {{"Run Light Mode Setup", {WindowsName(light_folder + "/light.qss"), "LIGHT", "/s CHOSEN=42", "TRUE"}},
       {"Run Light Mode Setup", {WindowsName(light_folder + "/missing.qss"), "MISSING", "/s", "TRUE"}},
       If("MISSING", "-1"), ExitWith("$LIGHT$"), End(), ExitWith("1")});
  SetupFolder setup(root, outer);
  // Each setup needs its resource archive and package, named after it.
  setup.AddResources({{"readme.txt", "r"}});
  setup.AddFile("setup.msi", "package");
  fs::copy_file(setup.folder() + "/setup.res", light_folder + "/light.res");
  WriteFile(light_folder + "/light.msi", "package");
  EngineRun run = RunSetup(setup, prefix.path(), {"/s"});
  EXPECT_EQ(run.process.exit_code, 42) << run.process.err << run.trace;
  EXPECT_EQ(ReadFile(light_folder + "/light.qss"), inner);
  std::vector<fs::path> left(fs::directory_iterator(light_folder), fs::directory_iterator{});
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{light_folder + "/light.msi", light_folder + "/light.qss",
                                         light_folder + "/light.res"}));
}

}  // namespace
}  // namespace quillset::testing
