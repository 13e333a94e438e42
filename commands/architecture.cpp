/*
 * Maps the architecture mode and the system's bitness to a registry view flag and to whether
 * file-system redirection is switched off, and wraps both in scoped objects that undo their change
 * when destroyed. "Set 64 Bit Mode" writes the mode that these functions read.
 */
#include "commands/architecture.h"

namespace quillset::commands {

uint32_t AppliedRegistryView(EngineServices& services) {
  // A 32-bit system gets no view bits, whatever the mode.
  if (!services.platform.system.Is64BitSystem()) return 0;
  return services.records.architecture_mode == "Win32" ? platform::kKeyWow64_32Key : platform::kKeyWow64_64Key;
}

uint32_t ResetRegistryView(EngineServices& services) {
  // Between statements a 64-bit system falls back to the 32-bit view, whatever the mode.
  return services.platform.system.Is64BitSystem() ? uint32_t{platform::kKeyWow64_32Key} : 0;
}

bool GuardActs(EngineServices& services) {
  return services.platform.system.Is64BitSystem() && services.records.architecture_mode != "Win32";
}

RedirectionGuard::RedirectionGuard(platform::FileSystem& files, bool acts) {
  // A guard that does not act keeps files_ null, so its destructor touches nothing.
  if (!acts) return;
  files_ = &files;
  // The previous redirection state is kept for the destructor to restore.
  was_on_ = files.DisableRedirection();
}

RedirectionGuard::~RedirectionGuard() {
  if (files_) files_->RevertRedirection(was_on_);
}

RegistryViewScope::RegistryViewScope(EngineServices& services) : services_(services) {
  services_.system_state.registry_view = AppliedRegistryView(services_);
}

RegistryViewScope::~RegistryViewScope() { services_.system_state.registry_view = ResetRegistryView(services_); }

namespace {

// The last parameter that is exactly "TRUE" wins; none leaves the mode as it is.
void SetSixtyFourBitMode(Statement& statement) {
  // Parameters 1, 2 and 3 map in order to these modes, so "TRUE", "", "TRUE" ends as "x64".
  static constexpr const char* kModes[] = {"Win32", "ia64", "x64"};
  for (size_t k = 0; k < 3; ++k) {
    if (statement.Parameter(k + 1) == "TRUE") statement.services.records.architecture_mode = kModes[k];
  }
}

}  // namespace

void RegisterArchitectureCommands(CommandTable& table) { table.Add("Set 64 Bit Mode", SetSixtyFourBitMode); }

}  // namespace quillset::commands
