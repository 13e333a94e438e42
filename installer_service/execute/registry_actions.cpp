/*
 * Plans the registry parts of an installation: writing values and keys from the Registry table,
 * and removing values, trees and keys. Planning formats places and keeps closures in script steps;
 * each step's run reads and changes the host registry. Before each change, a run records an undo
 * step in the journal so that a rollback can reverse it. Runs also append InstalledItem records to
 * context.added, and later removals read them back. Those records are string vectors: kind,
 * component, root, view, key and, for values, the name.
 */
#include "installer_service/execute/registry_actions.h"

#include <algorithm>
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

// A component attribute bit; it selects the 64-bit view only when the package is 64-bit as well.
constexpr int kComponent64Bit = 0x100;

std::string Dword(uint32_t number) {
  std::string bytes;
  // Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
  return bytes;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    // "a[~]b" gives "a" and "b"; "[~]a" gives "" and "a"; text with no marker gives itself, once.
    size_t at = text.find("[~]", start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 3;
  }
}

std::vector<std::string> MultiStrings(const std::string& data) {
  std::vector<std::string> strings;
  std::string current;
  for (char c : data) {
    if (c == '\0') {
      // Empty strings are dropped, so "a\0\0b\0\0" gives "a" and "b".
      if (!current.empty()) strings.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) strings.push_back(current);
  return strings;
}

std::optional<RegistryPlace> PlaceOf(const InstallContext& context, int root, const std::string& key,
                                     const std::string& component) {
  bool machine = PerMachine(context.session);
  RegistryPlace place{RootKey::kLocalMachine, ComponentView(context, component), key};
  switch (root) {
    // Roots -1 and 0 follow the per-machine choice, and 0 also moves the key under
    // Software\Classes. Roots 1 to 3 are fixed, and any other root gives nullopt, which callers
    // turn into a failure.
    case -1: place.root = machine ? RootKey::kLocalMachine : RootKey::kCurrentUser; break;
    case 0:
      place.root = machine ? RootKey::kLocalMachine : RootKey::kCurrentUser;
      place.key = "Software\\Classes\\" + key;
      break;
    case 1: place.root = RootKey::kCurrentUser; break;
    case 2: place.root = RootKey::kLocalMachine; break;
    case 3: place.root = RootKey::kUsers; break;
    default: return std::nullopt;
  }
  return place;
}

// A key that another product made is also the key of every product that writes in it or
// beneath it later: whichever of them goes last takes it away, whatever the order of removal.
void ShareKeysOfOthers(InstallContext& context, const std::string& component, const RegistryPlace& place) {
  // Other products' items store root and view as decimal text, so they are compared in that form;
  // keys are compared after upper-casing.
  const std::string root = std::to_string(static_cast<int>(place.root)), view = std::to_string(place.view);
  const std::string folded = UpperCase(place.key);
  for (const ProductRecord& other : context.others)
    for (const InstalledItem& item : other.items) {
      if (item.size() < 5 || item[0] != "RegistryKey" || item[2] != root || item[3] != view) continue;
      const std::string key = UpperCase(item[4]);
      // A prefix test: a place SOFTWARE\A\B matches another product's key SOFTWARE\A, but
      // SOFTWARE\AB does not. The shared key is recorded under this component with the other
      // product's spelling.
      if (folded == key || folded.rfind(key + "\\", 0) == 0)
        context.added.push_back({"RegistryKey", component, root, view, item[4]});
    }
}

InstalledItem KeyItem(const char* kind, const std::string& component, const RegistryPlace& place) {
  return {kind, component, std::to_string(static_cast<int>(place.root)), std::to_string(place.view), place.key};
}

RegistryPlace PlaceOfItem(const InstalledItem& item) {
  // Malformed root or view text parses as 0.
  return {static_cast<RootKey>(std::atoi(item[2].c_str())), static_cast<uint32_t>(std::strtoul(item[3].c_str(), nullptr, 10)),
          item[4]};
}

// Journals the keys that creating place.key will make, so that a rollback takes them away.
std::vector<std::string> JournalNewKeys(InstallContext& context, const RegistryPlace& place) {
  // Only the keys that do not yet exist are journaled, and this happens before anything creates
  // them.
  std::vector<std::string> missing = MissingKeys(context.host().registry, place);
  for (const std::string& key : missing) context.undo().Record(UndoDeleteKey{{place.root, place.view, key}});
  return missing;
}

// Records the keys that writing in place will create, and those it shares with other products.
void RecordKeys(InstallContext& context, const std::string& component, const RegistryPlace& place) {
  ShareKeysOfOthers(context, component, place);
  for (const std::string& key : JournalNewKeys(context, place))
    context.added.push_back(KeyItem("RegistryKey", component, {place.root, place.view, key}));
}

// What a Registry table row without a value does with its key (see PlanWriteRegistryValues).
enum class KeyRow { kCreate, kKeep, kOwn, kDeleteAtRemoval };

std::optional<KeyRow> KeyRowOf(const Row& row) {
  // Only rows with a null Value are key rows, and only when Name is "", "+", "*" or "-"; any other
  // name is an ordinary value.
  if (!row.IsNull(3)) return std::nullopt;
  const std::string name = row.Text(2);
  if (name.empty()) return KeyRow::kCreate;
  if (name == "+") return KeyRow::kKeep;
  if (name == "*") return KeyRow::kOwn;
  if (name == "-") return KeyRow::kDeleteAtRemoval;
  return std::nullopt;
}

void CreateKeyRecorded(InstallContext& context, const std::string& component, const RegistryPlace& place, KeyRow how) {
  Registry& registry = context.host().registry;
  if (how == KeyRow::kKeep) {
    // Keep: new keys are still journaled for rollback, but nothing is recorded for removal.
    JournalNewKeys(context, place);
    // Whatever this installation recorded for removal in the key gives it up: the key stays.
    const std::string root = std::to_string(static_cast<int>(place.root)), view = std::to_string(place.view);
    // Only exact matches of this key are dropped, from any component; items for its subkeys stay.
    std::erase_if(context.added, [&](const InstalledItem& item) {
      return item.size() == 5 && item[0] == "RegistryKey" && item[2] == root && item[3] == view &&
             EqualsIgnoreCase(item[4], place.key);
    });
  } else if (how == KeyRow::kOwn) {
    const size_t cut = place.key.rfind('\\');
    // Own: parent keys are recorded as ordinary keys, and the key itself as a tree, so removal
    // deletes everything under it. The key is journaled only when it is absent now.
    if (cut != std::string::npos) RecordKeys(context, component, {place.root, place.view, place.key.substr(0, cut)});
    if (!KeyExists(registry, place)) context.undo().Record(UndoDeleteKey{place});
    context.added.push_back(KeyItem("RegistryTree", component, place));
  } else {
    RecordKeys(context, component, place);
  }
  // The journal entries come before the creation, so a rollback covers a creation that fails
  // partway.
  if (CreateKey(registry, place) != kRegOk) throw InstallFailure("Could not create key " + place.key + ".");
}

void DeleteValueRecorded(InstallContext& context, const RegistryPlace& place, const std::string& name) {
  Registry& registry = context.host().registry;
  auto old = ReadValue(registry, place, name);
  // An absent value journals and deletes nothing.
  if (!old) return;
  context.undo().Record(UndoRegistryValue{place, name, old});
  DeleteValue(registry, place, name);
}

// Deletes a key with everything below it; the journal keeps each key and value for a rollback.
void DeleteTreeRecorded(InstallContext& context, const RegistryPlace& place) {
  Registry& registry = context.host().registry;
  std::vector<UndoStep> steps;
  // For each key in the tree, the journal gets a step to create it again and one step per value;
  // the steps are recorded together. An absent key gives no steps and no deletion.
  for (const KeyContents& key : ReadTree(registry, place)) {
    const RegistryPlace at{place.root, place.view, key.key};
    steps.push_back(UndoCreateKey{at});
    for (const RegistryValue& value : key.values) steps.push_back(UndoRegistryValue{at, value.name, value});
  }
  if (steps.empty()) return;
  context.undo().Record(steps);
  DeleteTree(registry, place);
}

}  // namespace

uint32_t ComponentView(const InstallContext& context, const std::string& component) {
  // An unknown component, or a 32-bit package, always gets the 32-bit view.
  bool package64 = Is64BitPackage(context.session);
  auto found = context.selection.components.find(component);
  bool component64 = found != context.selection.components.end() && (found->second.attributes & kComponent64Bit);
  return package64 && component64 ? kKeyWow64_64Key : kKeyWow64_32Key;
}

RegistryValue RegistryData(const std::string& name, const std::string& value,
                           const std::function<std::string(const std::string&)>& format,
                           const std::optional<RegistryValue>& existing) {
  RegistryValue data{name, kRegSz, ""};
  // The prefixes are tested in order: "#x" or "#X" binary, "#%" expandable string, "##" a string,
  // a single "#" a DWORD, then "[~]" a multi-string, else a plain string. The order matters
  // because "#x" also begins with "#".
  if (value.rfind("#x", 0) == 0 || value.rfind("#X", 0) == 0) {
    std::string hex = format(value.substr(2));
    // Formatting happens before padding: "#xABC" becomes "0ABC", which gives the bytes 0x0A 0xBC.
    if (hex.size() % 2) hex.insert(hex.begin(), '0');
    data.type = kRegBinary;
    for (size_t i = 0; i < hex.size(); i += 2)
      data.data += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return data;
  }
  if (value.rfind("#%", 0) == 0) {
    data.type = kRegExpandSz;
    data.data = format(value.substr(2));
    return data;
  }
  if (value.rfind("##", 0) == 0) {
    // "##abc" keeps one "#" and stores the string "#abc".
    data.data = format(value.substr(1));
    return data;
  }
  if (value.rfind("#", 0) == 0) {
    std::string number = format(value.substr(1));
    data.type = kRegDword;
    // Base-10 text: "#-1" stores 0xFFFFFFFF, and text that is not a number stores 0.
    data.data = Dword(static_cast<uint32_t>(std::strtol(number.c_str(), nullptr, 10)));
    return data;
  }
  if (value.find("[~]") != std::string::npos) {
    auto parts = SplitList(value);
    // "[~]new" appends: the old strings go first and the new ones after. "new[~]" prepends: the
    // new strings go first. "[~]a[~]" does neither and replaces the value.
    bool appends = parts.front().empty() && parts.size() > 1 && !parts.back().empty();
    bool prepends = parts.back().empty() && parts.size() > 1 && !parts.front().empty();
    std::vector<std::string> strings;
    for (const auto& part : parts)
      if (!part.empty()) strings.push_back(format(part));
    // Merging happens only when the existing value is already a multi-string.
    if (existing && existing->type == kRegMultiSz && (appends || prepends)) {
      auto old = MultiStrings(existing->data);
      strings.insert(appends ? strings.begin() : strings.end(), old.begin(), old.end());
    }
    data.type = kRegMultiSz;
    for (const auto& each : strings) data.data += each + std::string(1, '\0');
    // The extra null ends the list after each string's own terminator.
    data.data += '\0';
    return data;
  }
  data.data = format(value);
  return data;
}

void WriteValueRecorded(InstallContext& context, const std::string& component, const RegistryPlace& place,
                        const RegistryValue& value) {
  Registry& registry = context.host().registry;
  RecordKeys(context, component, place);
  // The previous value, or its absence, is journaled before the write, after the keys the write
  // would create.
  context.undo().Record(UndoRegistryValue{place, value.name, ReadValue(registry, place, value.name)});
  if (WriteValue(registry, place, value) != kRegOk)
    throw InstallFailure("Could not write value " + value.name + " to key " + place.key +
                         ". Verify that you have sufficient access to that key, or contact your support personnel.");
  // The sixth field holds the value name; PlanRemoveRegistryItems reads it back as item[5].
  context.added.push_back({"RegistryValue", component, std::to_string(static_cast<int>(place.root)),
                           std::to_string(place.view), place.key, value.name});
}

ScriptAction PlanWriteRegistryValues(InstallContext& context) {
  ScriptAction action{"WriteRegistryValues", "Writing system registry values", {}, kTicksPerEntry};
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("Registry")) return action;
  // When a component is reinstalled, the mode must contain 'u' to rewrite current-user entries or
  // 'm' for every other root.
  std::string mode = ReinstallMode(context.session.properties);
  for (const Row& row : database.Select("SELECT `Root`, `Key`, `Name`, `Value`, `Component_` FROM `Registry`")) {
    std::string component = row.Text(4);
    auto found = context.selection.components.find(component);
    if (found == context.selection.components.end() || !found->second.Installs()) continue;
    // The key is formatted while planning, but the value is formatted only when the step runs.
    auto place = PlaceOf(context, row.Integer(0, 2), context.Format(row.Text(1)), component);
    if (!place) throw InstallFailure("The registry entry " + row.Text(1) + " has an unknown root.");
    if (found->second.reinstall) {
      char letter = place->root == RootKey::kCurrentUser ? 'u' : 'm';
      if (mode.find(letter) == std::string::npos) continue;
    }
    const std::optional<KeyRow> key_row = KeyRowOf(row);
    // A "-" row writes nothing now; it only records the tree so that removal deletes it.
    if (key_row == KeyRow::kDeleteAtRemoval) {
      context.added.push_back(KeyItem("RegistryTree", component, *place));
      continue;
    }
    if (key_row) {
      action.steps.push_back({.change = {StepKind::kCreateRegistryKey, PlaceText(*place)},
                              .run = [&context, component, place = *place, how = *key_row](StepProgress& progress) {
                                progress.Advance("Key: " + place.key + ", Name: ", 0);
                                CreateKeyRecorded(context, component, place, how);
                              }});
      continue;
    }
    std::string name = context.Format(row.Text(2));
    std::string value = row.Text(3);
    action.steps.push_back({.change = {StepKind::kWriteRegistryValue, PlaceText(*place), name},
                            .run = [&context, component, place = *place, name, value](StepProgress& progress) {
                              progress.Advance("Key: " + place.key + ", Name: " + name, 0);
                              // The existing value is read when the step runs, so a "[~]" merge
                              // uses what is there at that moment.
                              auto existing = ReadValue(context.host().registry, place, name);
                              WriteValueRecorded(context, component, place,
                                                 RegistryData(name, value, [&context](const std::string& text) {
                                                   return context.Format(text);
                                                 }, existing));
                            }});
  }
  return action;
}

ScriptAction PlanRemoveRegistryItems(InstallContext& context) {
  ScriptAction action{"RemoveRegistryValues", "Removing system registry values", {}, kTicksPerEntry};
  for (const InstalledItem& item : context.ItemsToRemove("RegistryValue")) {
    // Every item is marked as removed, even one skipped below as shared or malformed.
    context.removed.insert(item);
    if (item.size() < 6 || context.Shared(item[1])) continue;
    const RegistryPlace place = PlaceOfItem(item);
    std::string name = item[5];
    action.steps.push_back({.change = {StepKind::kRemoveRegistryValue, PlaceText(place), name},
                            .run = [&context, place, name](StepProgress& progress) {
                              progress.Advance("Key: " + place.key + ", Name: " + name, 0);
                              DeleteValueRecorded(context, place, name);
                            }});
  }
  for (const InstalledItem& item : context.ItemsToRemove("RegistryTree")) {
    context.removed.insert(item);
    if (item.size() < 5 || context.Shared(item[1])) continue;
    const RegistryPlace place = PlaceOfItem(item);
    action.steps.push_back({.change = {StepKind::kRemoveRegistryTree, PlaceText(place)},
                            .run = [&context, place](StepProgress& progress) {
                              progress.Advance("Key: " + place.key + ", Name: ", 0);
                              DeleteTreeRecorded(context, place);
                            }});
  }
  auto keys = context.ItemsToRemove("RegistryKey");
  // Longer key texts come first, so "A\B" is tried before "A" and a parent can be empty by its
  // turn.
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.back().size() > b.back().size(); });
  for (const InstalledItem& item : keys) {
    context.removed.insert(item);
    if (item.size() < 5 || context.Shared(item[1])) continue;
    const RegistryPlace place = PlaceOfItem(item);
    action.steps.push_back({.change = {StepKind::kRemoveRegistryKey, PlaceText(place)},
                            .run = [&context, place](StepProgress&) {
                              Registry& registry = context.host().registry;
                              // A key that still has contents stays, and nothing is journaled for
                              // it.
                              if (!IsEmptyKey(registry, place)) return;
                              context.undo().Record(UndoCreateKey{place});
                              DeleteKeyIfEmpty(registry, place);
                            }});
  }
  return action;
}

ScriptAction PlanRemoveRegistryValues(InstallContext& context) {
  // The recorded items of removed components are planned first; the RemoveRegistry rows of
  // installing components are added after them.
  ScriptAction action = PlanRemoveRegistryItems(context);
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("RemoveRegistry")) return action;
  for (const Row& row : database.Select("SELECT `Root`, `Key`, `Name`, `Component_` FROM `RemoveRegistry`")) {
    const std::string component = row.Text(3);
    auto found = context.selection.components.find(component);
    if (found == context.selection.components.end() || !found->second.Installs()) continue;
    auto place = PlaceOf(context, row.Integer(0, 2), context.Format(row.Text(1)), component);
    if (!place) throw InstallFailure("The registry entry " + row.Text(1) + " has an unknown root.");
    // A "-" name deletes the whole tree; any other name is formatted and deletes that one value.
    if (row.Text(2) == "-") {
      action.steps.push_back({.change = {StepKind::kRemoveRegistryTree, PlaceText(*place)},
                              .run = [&context, place = *place](StepProgress& progress) {
                                progress.Advance("Key: " + place.key + ", Name: ", 0);
                                DeleteTreeRecorded(context, place);
                              }});
      continue;
    }
    const std::string name = context.Format(row.Text(2));
    action.steps.push_back({.change = {StepKind::kRemoveRegistryValue, PlaceText(*place), name},
                            .run = [&context, place = *place, name](StepProgress& progress) {
                              progress.Advance("Key: " + place.key + ", Name: " + name, 0);
                              DeleteValueRecorded(context, place, name);
                            }});
  }
  return action;
}

}  // namespace quillset::installer_service
