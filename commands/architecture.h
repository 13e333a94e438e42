// The engine's 64-bit behaviour, shared by the system statements.
//
// The architecture mode ("Win32", "x64" or "ia64"; "Win32" at start, kept with the engine
// cache) says which system the script addresses. On a 64-bit system in a mode other than
// "Win32", a statement that engages the redirection guard sees the native system folder under
// its own name for as long as the statement runs; and the registry view the system statements
// add to every key they open is the 64-bit one in such a mode, the 32-bit one in "Win32". On a
// 32-bit system neither changes anything. "Set 64 Bit Mode" chooses the mode.
#pragma once

#include <cstdint>

#include "commands/statement.h"

namespace quillset::commands {

// The registry view flag as applied for the current mode, and as reset between statements.
uint32_t AppliedRegistryView(EngineServices& services);
uint32_t ResetRegistryView(EngineServices& services);

// Whether the redirection guard acts: a 64-bit system and a mode other than "Win32".
bool GuardActs(EngineServices& services);

// Engaged for the life of the object on the thread that made it; released also when the
// statement fails. A worker that does a statement's file work makes its own.
class RedirectionGuard {
 public:
  RedirectionGuard(platform::FileSystem& files, bool acts);
  explicit RedirectionGuard(EngineServices& services)
      : RedirectionGuard(services.platform.files, GuardActs(services)) {}
  ~RedirectionGuard();
  RedirectionGuard(const RedirectionGuard&) = delete;
  RedirectionGuard& operator=(const RedirectionGuard&) = delete;

 private:
  platform::FileSystem* files_ = nullptr;
  bool was_on_ = false;
};

// Applies the registry view for the life of the object and resets it afterwards.
class RegistryViewScope {
 public:
  explicit RegistryViewScope(EngineServices& services);
  ~RegistryViewScope();
  RegistryViewScope(const RegistryViewScope&) = delete;
  RegistryViewScope& operator=(const RegistryViewScope&) = delete;
  // The access bits to add to every key opened under this view.
  uint32_t flag() const { return services_.system_state.registry_view; }

 private:
  EngineServices& services_;
};

// "Set 64 Bit Mode".
void RegisterArchitectureCommands(CommandTable& table);

}  // namespace quillset::commands
