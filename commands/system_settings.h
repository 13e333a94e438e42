// What "Get System Settings" answers for each setting code, and the Windows version record the
// system statements read.
//
// Codes that test a threshold ("at least") answer "TRUE" when the system's value is not lower.
// Versions compare field by field from the most significant one. A code the table lacks (above
// 77, or negative) answers the empty text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/statement.h"

namespace quillset::commands {

// The version record (GetVersionEx) as the statements read it.
struct WindowsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  bool nt_family = true;
  uint32_t service_pack = 0;
  bool server = false;
};

// The largest n from 10 down to 1 whose decimal text occurs in the service pack text, else 0.
uint32_t ServicePackNumber(std::string_view service_pack_text);

// On the 95 family a 4.10 after build 2221 is the second edition, counted as 4.11.
WindowsVersion ReadWindowsVersion(platform::System& system);

// A string value (plain or expandable) up to its first zero, read through a key opened with the
// registry view; empty when the key or the value is missing or holds no string.
std::string ReadRegistryText(EngineServices& services, platform::RootKey root, const std::string& key,
                             const std::string& name, uint32_t registry_view);

// The answer for a setting code; registry_view is added to every key opened.
std::string SystemSetting(EngineServices& services, int32_t code, uint32_t registry_view);

}  // namespace quillset::commands
