// The registry statements: "Read Registry", "Check Registry" and "Delete Registry",
// each under the registry view of the architecture mode (commands/architecture.h).
//
// Root numbers 0 to 4 name HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS
// and HKEY_CURRENT_CONFIG. A root text that is no integer fails "Read Registry" and "Check
// Registry" with the platform's conversion message; a number outside 0 to 4 names no key for
// them ("NO$KEY"), and HKEY_CURRENT_USER for "Delete Registry", which ignores every failure.
// "Check Registry" answers a value or one of the markers "NO$KEY", "NO$VALUE", "BINARY$VALUE",
// "UNKNOWN$TYPE" and "READ$ERROR"; "Read Registry" answers the empty text for each marker.
// "Delete Registry" never deletes a root key or everything below one: an empty key path
// deletes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "commands/statement.h"

namespace quillset::commands {

// A value as "Check Registry" reads it: the value's text or a marker.
std::string CheckRegistryValue(platform::Registry& registry, int32_t root, const std::string& key,
                               const std::string& name, uint32_t view);

void RegisterRegistryCommands(CommandTable& table);

}  // namespace quillset::commands
