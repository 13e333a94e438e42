/*
 * Carries out the three registry statements and maps script root numbers to platform root keys.
 * Each handler opens a RegistryViewScope over the engine services and passes its flag into every
 * registry access, so the architecture mode's view applies for that statement. Read and Check
 * share one path: it expands the key and value names, then calls CheckRegistryValue, which answers
 * a value's text or a marker. The two differ only in whether markers are kept. Delete removes one
 * value, or a whole key when parameter 4 is true; GuardActs decides between a single-key delete
 * and a tree delete.
 */
#include "commands/registry_commands.h"

#include <cstring>
#include <memory>
#include <optional>

#include "commands/architecture.h"
#include "vars/integer_text.h"

namespace quillset::commands {
namespace {

// The texts CheckRegistryValue answers in place of a value. Matching is exact, so a stored string
// equal to one of them cannot be told apart from the marker, and Read Registry clears it too.
constexpr const char* kMarkers[] = {"NO$KEY", "NO$VALUE", "BINARY$VALUE", "UNKNOWN$TYPE", "READ$ERROR"};

// Numbers 0 to 4 in order. Any other number, negative included, answers nullopt:
// CheckRegistryValue turns that into NO$KEY and DeleteRegistry into the current user's root.
std::optional<platform::RootKey> RootOf(int32_t number) {
  switch (number) {
    case 0:
      return platform::RootKey::kClassesRoot;
    case 1:
      return platform::RootKey::kCurrentUser;
    case 2:
      return platform::RootKey::kLocalMachine;
    case 3:
      return platform::RootKey::kUsers;
    case 4:
      return platform::RootKey::kCurrentConfig;
    default:
      return std::nullopt;
  }
}

// Case-sensitive comparison of the whole text, so "no$key" is not a marker.
bool IsMarker(const std::string& text) {
  for (const char* marker : kMarkers) {
    if (text == marker) return true;
  }
  return false;
}

// The result variable is resolved before parameter 2 is converted, so it already exists (created
// empty) when a non-integer root then fails the statement.
void ReadRegistryValue(Statement& statement, bool keep_markers) {
  EngineServices& services = statement.services;
  RegistryViewScope view(services);
  const std::string name = statement.ResultVariable(statement.Parameter(1));
  const int32_t root = vars::TextToInt(statement.Parameter(2));  // no integer: the statement fails
  const std::string key = services.variables.ExpandPath(statement.Parameter(3));
  const std::string value_name = services.variables.ExpandPath(statement.Parameter(4));
  std::string value = CheckRegistryValue(services.platform.registry, root, key, value_name, view.flag());
  // keep_markers is false only for Read Registry. A missing value gives NO$VALUE, which Read turns
  // into the empty text and Check assigns as it stands.
  if (!keep_markers && IsMarker(value)) value.clear();
  statement.Assign(name, value);
}

void ReadRegistry(Statement& statement) { ReadRegistryValue(statement, false); }
void CheckRegistry(Statement& statement) { ReadRegistryValue(statement, true); }

// A non-integer root returns at once. None of the registry calls' results is checked beyond
// deciding whether to go on.
void DeleteRegistry(Statement& statement) {
  EngineServices& services = statement.services;
  RegistryViewScope view(services);
  int32_t number = 0;
  if (!vars::TryTextToInt(statement.Parameter(1), number)) return;
  // Out-of-range numbers fall back to the current user's root, e.g. 7 deletes under
  // HKEY_CURRENT_USER.
  const platform::RootKey root = RootOf(number).value_or(platform::RootKey::kCurrentUser);
  const std::string key = services.variables.ExpandPath(statement.Parameter(2));
  const std::string value_name = services.variables.ExpandPath(statement.Parameter(3));
  // Read and write access plus the view flag, used both to open the value's key and for the tree
  // delete.
  const uint32_t access = platform::kKeyRead | platform::kKeyWrite | view.flag();
  platform::Registry& registry = services.platform.registry;

  // Parameter 4 not true: only the named value is deleted, and only if its key opens.
  if (!vars::IsTrue(statement.Parameter(4))) {
    std::unique_ptr<platform::RegistryKey> opened;
    if (registry.OpenKey(root, key, access, &opened) == platform::kRegOk && opened) opened->DeleteValue(value_name);
    return;
  }
  // An empty key, or one made only of backslashes, would address the root itself, so it is
  // refused.
  if (key.find_first_not_of('\\') == std::string::npos) return;  // the root itself: never
  if (GuardActs(services)) {
    // The 64-bit key of a 64-bit mode, as RegDeleteKeyEx deletes it: only a key without
    // sub-keys, named below a parent that opens for writing.
    const size_t split = key.rfind('\\');
    // A key without a backslash, or one ending in a backslash, is skipped. E.g. "Software\Vendor"
    // splits into the parent "Software" and goes on; "Vendor" and "Software\Vendor\" return here.
    if (split == std::string::npos || split + 1 == key.size()) return;
    std::unique_ptr<platform::RegistryKey> parent;
    // The parent only has to open with the requested access; it is then dropped, and the key is
    // deleted by its full path from the root.
    if (registry.OpenKey(root, key.substr(0, split), access, &parent) != platform::kRegOk) return;
    registry.DeleteKey(root, key, platform::kKeyWow64_64Key);
    return;
  }
  // Otherwise the key is handed to DeleteTree with the statement's access and view.
  registry.DeleteTree(root, key, access);
}

}  // namespace

// Opens the key for reading in the given view and queries one value. Only the two string types,
// DWORD and binary are told apart.
std::string CheckRegistryValue(platform::Registry& registry, int32_t root_number, const std::string& key,
                               const std::string& name, uint32_t view) {
  const std::optional<platform::RootKey> root = RootOf(root_number);
  if (!root) return "NO$KEY";  // no root key is defined for the number: nothing is read
  std::unique_ptr<platform::RegistryKey> opened;
  // A failed open and a null key both count as a missing key.
  if (registry.OpenKey(*root, key, platform::kKeyRead | view, &opened) != platform::kRegOk || !opened) return "NO$KEY";
  platform::RegistryValue value;
  const int32_t result = opened->QueryValue(name, &value);
  // File-not-found from the query is the only result that means a missing value; every other
  // failure is READ$ERROR.
  if (result == platform::kRegFileNotFound) return "NO$VALUE";
  if (result != platform::kRegOk) return "READ$ERROR";
  switch (value.type) {
    // Both string types are answered as stored; %...% references in an expandable string are not
    // expanded here.
    case platform::kRegSz:
    case platform::kRegExpandSz:
      return value.data.substr(0, value.data.find('\0'));  // the text up to its first NUL
    case platform::kRegDword: {
      // Read into four bytes: more data does not fit (ERROR_MORE_DATA); less leaves the rest 0.
      if (value.data.size() > 4) return "READ$ERROR";
      uint8_t bytes[4] = {};
      std::memcpy(bytes, value.data.data(), value.data.size());
      // Little-endian assembly read as signed: bytes FF FF FF FF give -1, bytes 10 27 00 00 give
      // 10000, and the two bytes 01 00 give 1.
      const uint32_t word = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
      return std::to_string(static_cast<int32_t>(word));
    }
    case platform::kRegBinary:
      return "BINARY$VALUE";
    default:
      return "UNKNOWN$TYPE";
  }
}

// The names must match the script's command text exactly, since CommandTable looks them up by
// exact key.
void RegisterRegistryCommands(CommandTable& table) {
  table.Add("Read Registry", ReadRegistry);
  table.Add("Check Registry", CheckRegistry);
  table.Add("Delete Registry", DeleteRegistry);
}

}  // namespace quillset::commands
