/*
 * Builds the whole posix platform from a prefix folder and the program's arguments. Implementation
 * owns every host service: file systems, system, registry, dialogs, libraries, HTTP, processes,
 * installer and display. Its members are built in declaration order, so each one can receive the
 * ones built before it, and platform_ comes last because it refers to all of them. Machine facts
 * come from the host and can be overridden by a profile in the prefix. The registry is seeded with
 * the keys a fresh machine has.
 */
#include "platform/posix/posix_http.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "installer_service/installer_service.h"
#include "platform/posix/layout.h"
#include "platform/posix/machine_facts.h"
#include "platform/posix/posix_dialogs.h"
#include "platform/posix/posix_display.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_libraries.h"
#include "platform/posix/posix_registry.h"
#include "platform/posix/posix_system.h"

namespace quillset::platform::posix {

namespace {

MachineFacts LoadFacts(const Layout& layout) {
  MachineFacts facts = HostFacts();
  // Without a prefix, or without a readable machine.profile in it, the host's own facts stand.
  if (layout.prefix.empty()) return facts;
  std::ifstream in(layout.prefix + "/machine.profile", std::ios::binary);
  if (!in) return facts;
  std::ostringstream text;
  text << in.rdbuf();
  ApplyProfile(text.str(), facts);
  return facts;
}

const char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// The list of installed programs: a system key that products add their entries to and take
// them away from, never the key itself.
const char kUninstallList[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The keys a fresh HKEY_LOCAL_MACHINE has, and the program files folders that the engine
// reads from it in either view.
std::vector<HiveSeed> MachineSeed(const Layout& layout, const PathMap& paths, const MachineFacts& facts) {
  RegistryValue program_files{"ProgramFilesDir", kRegSz, SpecialFolderPath(layout, paths, facts, SpecialFolder::kProgramFiles)};
  RegistryValue common_files{"CommonFilesDir", kRegSz,
                             SpecialFolderPath(layout, paths, facts, SpecialFolder::kCommonProgramFiles)};
  std::vector<HiveSeed> seed = {{"SOFTWARE\\Classes", {}}, {"SYSTEM", {}}, {kUninstallList, {}}};
  // A 32-bit machine has one view: its CurrentVersion key holds the plain program files folders.
  if (!facts.is_64bit) {
    seed.push_back({kCurrentVersion, {program_files, common_files}});
    return seed;
  }
  seed.push_back({"SOFTWARE\\Wow6432Node\\Classes", {}});
  seed.push_back({"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion", {program_files, common_files}});
  seed.push_back({"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", {}});
  // On a 64-bit machine the Wow6432Node view keeps the folders computed above. The native view is
  // given the native folders instead.
  program_files.data = NativeProgramFilesPath(layout, paths, facts, false);
  common_files.data = NativeProgramFilesPath(layout, paths, facts, true);
  seed.push_back({kCurrentVersion, {program_files, common_files}});
  return seed;
}

std::string CurrentFolder() {
  std::error_code error;
  auto current = std::filesystem::current_path(error);
  // If the current folder cannot be read, the root folder is used.
  return error ? "/" : current.string();
}

class Implementation : public PosixPlatform {
 public:
  explicit Implementation(const PosixOptions& options)
      : layout_(MakeLayout(options.prefix)),
        paths_(layout_.prefix, CurrentFolder()),
        facts_(LoadFacts(layout_)),
        files_(paths_, !layout_.prefix.empty() && facts_.is_64bit),
        installer_files_(paths_),
        system_(layout_, paths_, facts_, options.argv),
        registry_(RegistryFiles()),
        dialogs_(std::cerr),
        libraries_(paths_),
        processes_(paths_, facts_.computer),
        installer_(installer_service::CreatePosixInstaller(installer_files_, registry_, system_, paths_, layout_.installer)),
        display_(paths_, system_),
        platform_{files_, system_, registry_, dialogs_, libraries_, http_, processes_, *installer_} {
    platform_.display = &display_;
    // Set here because platform_ is the last member to be built.
    dialogs_.DrawWith(&platform_.renderer);
    // A fresh prefix is a machine with an empty drive C:.
    if (!layout_.prefix.empty()) {
      std::error_code ignored;
      std::filesystem::create_directories(layout_.prefix + "/drive_c", ignored);
    }
  }

  Platform& platform() override { return platform_; }
  PathMap& paths() override { return paths_; }
  std::string InstallerFolder() override {
    std::error_code ignored;
    // The folder is created on every call. A failure is ignored, and the path is returned anyway.
    std::filesystem::create_directories(layout_.installer, ignored);
    return layout_.installer;
  }

 private:
  RegistrySetup RegistryFiles() const {
    RegistrySetup setup;
    setup.local_machine_file = layout_.machine_registry + "/local_machine.db";
    setup.current_config_file = layout_.machine_registry + "/current_config.db";
    setup.default_user_file = layout_.machine_registry + "/default_user.db";
    setup.current_user_file = layout_.user_registry + "/current_user.db";
    setup.local_machine_seed = MachineSeed(layout_, paths_, facts_);
    setup.current_user_seed = {{kUninstallList, {}}};
    // The machine hives are writable only when the user is both an administrator and elevated.
    setup.may_write_machine = facts_.administrator && facts_.elevated;
    setup.is_64bit = facts_.is_64bit;
    // A SID-shaped name; the relative id follows Windows' numbering of local users from 1000.
    setup.user_key = "S-1-5-21-0-0-0-" + std::to_string(1000 + geteuid());
    return setup;
  }

  Layout layout_;
  PathMap paths_;
  MachineFacts facts_;
  // Declaration order is construction order, so these members must stay in this order.
  PosixFileSystem files_;
  // The installer service is a native program of the machine: it sees every folder by its name.
  PosixFileSystem installer_files_;
  PosixSystem system_;
  PosixRegistry registry_;
  PosixDialogs dialogs_;
  PosixLibraries libraries_;
  PosixHttp http_;
  PosixProcesses processes_;
  std::unique_ptr<Installer> installer_;
  PosixDisplay display_;
  Platform platform_;
};

}  // namespace

PosixOptions OptionsFromEnvironment(int argc, char** argv) {
  PosixOptions options;
  // If QUILLSET_PREFIX is unset, the prefix stays empty. The platform then reads no profile,
  // creates no drive_c and does not redirect the system folder.
  if (const char* prefix = std::getenv("QUILLSET_PREFIX")) options.prefix = prefix;
  options.argv.assign(argv, argv + argc);
  return options;
}

std::unique_ptr<PosixPlatform> CreatePosixPlatform(const PosixOptions& options) {
  return std::make_unique<Implementation>(options);
}

}  // namespace quillset::platform::posix
