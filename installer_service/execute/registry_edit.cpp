/*
 * Thin wrappers that open or create one key at the place's root, key path and view, make a single
 * read, write or delete, and turn the registry's result codes into booleans, optionals or the raw
 * code. Each call opens its own key handle and lets it close on return. ReadTree walks a key's
 * tree downward through OpenKey, and MissingKeys walks its path upward through KeyExists.
 */
#include "installer_service/execute/registry_edit.h"

#include <vector>
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

std::string PlaceText(const RegistryPlace& place) {
  static const char* const kRoots[] = {"HKCR", "HKCU", "HKLM", "HKU", "HKCC"};
  // The root's enum value indexes kRoots directly, so the table's order has to follow the RootKey
  // values.
  std::string text = std::string(kRoots[static_cast<int>(place.root)]) + "\\" + place.key;
  return place.view == kKeyWow64_64Key ? text + " (64-bit view)" : text;
}

bool KeyExists(Registry& registry, const RegistryPlace& place) {
  std::unique_ptr<RegistryKey> key;
  // The view is or-ed into the access mask, so a key that exists only in the other view counts as
  // missing.
  return registry.OpenKey(place.root, place.key, kKeyRead | place.view, &key) == kRegOk;
}

std::optional<RegistryValue> ReadValue(Registry& registry, const RegistryPlace& place, const std::string& name) {
  std::unique_ptr<RegistryKey> key;
  if (registry.OpenKey(place.root, place.key, kKeyRead | place.view, &key) != kRegOk) return std::nullopt;
  RegistryValue value;
  if (key->QueryValue(name, &value) != kRegOk) return std::nullopt;
  return value;
}

int32_t WriteValue(Registry& registry, const RegistryPlace& place, const RegistryValue& value) {
  std::unique_ptr<RegistryKey> key;
  int32_t result = registry.CreateKey(place.root, place.key, kKeyWrite | place.view, &key);
  // SetValue runs only when creating the key succeeded; otherwise the creation's code is returned
  // unchanged.
  return result != kRegOk ? result : key->SetValue(value);
}

int32_t CreateKey(Registry& registry, const RegistryPlace& place) {
  std::unique_ptr<RegistryKey> key;
  return registry.CreateKey(place.root, place.key, kKeyWrite | place.view, &key);
}

bool DeleteValue(Registry& registry, const RegistryPlace& place, const std::string& name) {
  std::unique_ptr<RegistryKey> key;
  if (registry.OpenKey(place.root, place.key, kKeyAllAccess | place.view, &key) != kRegOk) return false;
  return key->DeleteValue(name) == kRegOk;
}

bool IsEmptyKey(Registry& registry, const RegistryPlace& place) {
  std::unique_ptr<RegistryKey> key;
  if (registry.OpenKey(place.root, place.key, kKeyRead | place.view, &key) != kRegOk) return false;
  std::vector<std::string> subkeys;
  std::vector<RegistryValue> values;
  // A failed enumeration answers false, so a key that cannot be listed is never treated as empty
  // and DeleteKeyIfEmpty leaves it.
  if (key->EnumSubKeys(&subkeys) != kRegOk || key->EnumValues(&values) != kRegOk) return false;
  return subkeys.empty() && values.empty();
}

bool DeleteKeyIfEmpty(Registry& registry, const RegistryPlace& place) {
  // Emptiness is checked first; the short-circuit means a key that is missing or holds anything is
  // never deleted.
  return IsEmptyKey(registry, place) && registry.DeleteKey(place.root, place.key, place.view) == kRegOk;
}

bool DeleteTree(Registry& registry, const RegistryPlace& place) {
  return registry.DeleteTree(place.root, place.key, place.view) == kRegOk;
}

std::vector<KeyContents> ReadTree(Registry& registry, const RegistryPlace& place) {
  std::vector<KeyContents> tree;
  std::unique_ptr<RegistryKey> key;
  if (registry.OpenKey(place.root, place.key, kKeyRead | place.view, &key) != kRegOk) return tree;
  std::vector<std::string> subkeys;
  // The key is pushed before it is enumerated, so a key whose values or sub-keys cannot be listed
  // still appears, without its sub-keys.
  tree.push_back({place.key, {}});
  if (key->EnumValues(&tree.back().values) != kRegOk || key->EnumSubKeys(&subkeys) != kRegOk) return tree;
  // The handle is released before the recursion, so at most one handle is open at any time however
  // deep the tree goes.
  key.reset();
  for (const std::string& subkey : subkeys) {
    auto below = ReadTree(registry, {place.root, place.view, place.key + "\\" + subkey});
    tree.insert(tree.end(), below.begin(), below.end());
  }
  return tree;
}

std::vector<std::string> MissingKeys(Registry& registry, const RegistryPlace& place) {
  std::vector<std::string> missing;
  std::string path = place.key;
  // Walks up from the key itself. Example: with only "A" present, "A\B\C" is missing, then "A\B"
  // is missing, then "A" exists, giving {"A\B", "A\B\C"}. Inserting at the front puts the
  // outermost missing key first.
  while (!path.empty() && !KeyExists(registry, {place.root, place.view, path})) {
    missing.insert(missing.begin(), path);
    size_t cut = path.rfind('\\');
    path = cut == std::string::npos ? "" : path.substr(0, cut);
  }
  return missing;
}

}  // namespace quillset::installer_service
