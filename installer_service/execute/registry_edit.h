// Single registry edits in one view, as the registry actions and the rollback journal make
// them. view is kKeyWow64_32Key or kKeyWow64_64Key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

struct RegistryPlace {
  RootKey root = RootKey::kLocalMachine;
  uint32_t view = kKeyWow64_32Key;
  std::string key;
};

// The place as the plan names it: "HKLM\Software\Maker", " (64-bit view)" after a key of
// the 64-bit view.
std::string PlaceText(const RegistryPlace& place);

bool KeyExists(Registry& registry, const RegistryPlace& place);
std::optional<RegistryValue> ReadValue(Registry& registry, const RegistryPlace& place, const std::string& name);
// Creates the key with its parents; answers the registry's result code.
int32_t WriteValue(Registry& registry, const RegistryPlace& place, const RegistryValue& value);
int32_t CreateKey(Registry& registry, const RegistryPlace& place);
bool DeleteValue(Registry& registry, const RegistryPlace& place, const std::string& name);
// Whether the key exists and holds neither values nor sub-keys.
bool IsEmptyKey(Registry& registry, const RegistryPlace& place);
// Deletes the key when it holds neither values nor sub-keys.
bool DeleteKeyIfEmpty(Registry& registry, const RegistryPlace& place);
// Deletes the key with everything below it.
bool DeleteTree(Registry& registry, const RegistryPlace& place);

// A key and its values, as ReadTree finds them.
struct KeyContents {
  std::string key;
  std::vector<RegistryValue> values;
};
// The key and every key below it, each before its sub-keys; empty when the key does not exist.
std::vector<KeyContents> ReadTree(Registry& registry, const RegistryPlace& place);

// The keys of place.key, from the first that does not exist down to the key itself: what
// creating it will create.
std::vector<std::string> MissingKeys(Registry& registry, const RegistryPlace& place);

}  // namespace quillset::installer_service
