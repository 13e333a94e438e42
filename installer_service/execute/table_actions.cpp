/*
 * Plans the table-driven actions that write shortcuts, environment strings and INI entries, and
 * their removals. Each Plan function reads its table, or the record's installed items, at plan
 * time, keeps only the rows of components that install, and formats their values then. It returns
 * a ScriptAction whose steps hold copies of those values and a reference to the context, which
 * must outlive them. When they run later, the steps change files and the registry through the
 * journal and append items to context.added; the removal plans get those items back through
 * ItemsToRemove.
 */
#include "installer_service/execute/table_actions.h"

#include <functional>
#include <optional>
#include <sstream>

#include "installer_service/execute/registry_actions.h"
#include "platform/win_path.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {


// Trims only spaces, tabs and carriage returns; an all-blank text gives "".
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// An argument of a desktop entry's Exec line, quoted as that file format asks.
std::string ExecQuoted(const std::string& text) {
  if (text.find_first_of(" \t\"'\\$`") == std::string::npos && !text.empty()) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // A trailing CR is stripped so CRLF files split like LF ones, and getline yields no empty last
    // entry for a text that ends in a newline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last one included, ends in CRLF, so any text passed through Lines and Joined
  // comes back with CRLF line ends.
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Writes new content over a file through the journal (the old file is kept as a backup).
void ReplaceContent(InstallContext& context, const std::string& path, const std::string& content) {
  // The content is staged at a new backup path and then placed over path, so a failed staging
  // write throws before path is touched.
  std::string staged = context.undo().NewBackupPath();
  if (!WriteWholeFile(context.host().files, staged, content)) throw InstallFailure("Could not write " + path + ".");
  PlaceFile(context, staged, path, true);
}

// User variables live under the current user's Environment key and system ones under the machine's
// Session Manager key; both are used in the 64-bit view.
const char kUserEnvironment[] = "Environment";
const char kSystemEnvironment[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

std::string WithoutPart(const std::string& list, const std::string& part) {
  std::vector<std::string> kept;
  size_t start = 0;
  while (start <= list.size()) {
    size_t semicolon = list.find(';', start);
    std::string each = list.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
    // Drops every entry equal to part and every empty entry: WithoutPart("a;b;;a", "a") gives "b".
    if (each != part && !each.empty()) kept.push_back(each);
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  std::string joined;
  for (const auto& each : kept) joined += (joined.empty() ? "" : ";") + each;
  return joined;
}

const ComponentState* Component(const InstallContext& context, const std::string& key) {
  // Answers nullptr for a component the selection does not know, which the callers treat as not
  // installing.
  auto found = context.selection.components.find(key);
  return found == context.selection.components.end() ? nullptr : &found->second;
}

// An INI entry as the plan names it.
std::string IniEntry(const std::string& section, const std::string& key, const std::string& value) {
  return "[" + section + "] " + key + "=" + value;
}

// The text of a .desktop file starting target (a host path) with the arguments.
std::string DesktopEntry(const std::string& name, const std::string& description, const std::string& target,
                         const std::string& arguments, const std::string& folder) {
  std::string text = "[Desktop Entry]\nType=Application\nName=" + name + "\n";
  // The entry uses LF line ends; the Comment and Path lines appear only when their values are
  // non-empty.
  if (!description.empty()) text += "Comment=" + description + "\n";
  // Only the target is quoted; the formatted arguments are appended as given.
  text += "Exec=" + ExecQuoted(target) + (arguments.empty() ? "" : " " + arguments) + "\n";
  if (!folder.empty()) text += "Path=" + folder + "\n";
  return text;
}

// Rewrites the first entry of key in section: edit answers its new value from the one there,
// or nullopt to remove the line. A section left without entries by a removal goes too.
std::string EditIniEntry(const std::string& text, const std::string& section, const std::string& key,
                         const std::function<std::optional<std::string>(const std::string&)>& edit) {
  std::vector<std::string> lines = Lines(text);
  bool inside = false;
  size_t header = lines.size();
  bool removed = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = Trim(lines[i]);
    if (!line.empty() && line.front() == '[') {
      // Section names match case-insensitively, and any header line that does not match leaves the
      // section.
      inside = line.back() == ']' && EqualsIgnoreCase(line.substr(1, line.size() - 2), section);
      // header keeps the matching header line that precedes the entry, which is needed below if
      // the section ends up empty.
      if (inside) header = i;
      continue;
    }
    size_t equals = line.find('=');
    if (!inside || equals == std::string::npos || !EqualsIgnoreCase(Trim(line.substr(0, equals)), key)) continue;
    std::optional<std::string> value = edit(Trim(line.substr(equals + 1)));
    if (value) {
      // An unchanged value hands back the original text itself, so the caller sees no change and
      // rewrites nothing.
      if (*value == Trim(line.substr(equals + 1))) return text;
      // The line is rebuilt as the trimmed key, '=', and the new value, which drops any spaces
      // around '='.
      lines[i] = Trim(line.substr(0, equals)) + "=" + *value;
      return Joined(lines);
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    removed = true;
    // Only the first matching entry is edited or removed.
    break;
  }
  if (removed) {
    size_t next = header + 1;
    while (next < lines.size() && Trim(lines[next]).empty()) ++next;
    // Example: removing "k=1" from "[s]", "k=1", "[t]" leaves "[s]" followed directly by "[t]", so
    // "[s]" goes as well, together with any blank lines after it.
    if (next == lines.size() || Trim(lines[next]).front() == '[')
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header), lines.begin() + static_cast<std::ptrdiff_t>(next));
  }
  return Joined(lines);
}

constexpr int kIniRemoveTag = 4;  // the RemoveIniFile table's Action that takes a tag out of a list

// The INI file of an IniFile or RemoveIniFile row (its name, then its folder's property, which
// is the Windows folder when empty); empty when that property is not set.
std::string IniPath(const InstallContext& context, const Row& row) {
  // A null DirProperty means the Windows folder; otherwise the column names the property whose
  // value is the folder.
  std::string folder = context.session.properties.Get(row.IsNull(1) ? "WindowsFolder" : row.Text(1));
  return folder.empty() ? folder : IncludeTrailingBackslash(folder) + LongName(row.Text(0));
}

// Edits an INI file that exists through the journal; a file left without text goes.
void EditIniFile(InstallContext& context, const std::string& path,
                 const std::function<std::string(const std::string&)>& edit) {
  auto old = ReadWholeFile(context.host().files, path);
  // A missing file is left alone, so removals never create one.
  if (!old) return;
  std::string updated = edit(*old);
  // With no change there is no backup and no journal entry.
  if (updated == *old) return;
  // A text left with only blanks removes the file through the journal instead of writing an empty
  // one.
  if (Trim(updated).empty())
    RemoveFileRecorded(context, path);
  else
    ReplaceContent(context, path, updated);
}

}  // namespace

std::string IniSet(const std::string& text, const std::string& section, const std::string& key,
                   const std::string& value, bool create_only) {
  std::vector<std::string> lines = Lines(text);
  size_t at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = Trim(lines[i]);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']' && EqualsIgnoreCase(line.substr(1, line.size() - 2), section)) {
      at = i;
      break;
    }
  }
  // With no such section, the section and its entry are appended at the end, even in create-only
  // mode.
  if (at == lines.size()) {
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
    return Joined(lines);
  }
  size_t end = at + 1;
  for (; end < lines.size(); ++end) {
    std::string line = Trim(lines[end]);
    // The section's entries end at the next line that starts with '['.
    if (!line.empty() && line.front() == '[') break;
    size_t equals = line.find('=');
    if (equals != std::string::npos && EqualsIgnoreCase(Trim(line.substr(0, equals)), key)) {
      // create_only keeps an existing entry as it is; either way the text goes back through
      // Joined, so its line ends come out as CRLF.
      if (!create_only) lines[end] = key + "=" + value;
      return Joined(lines);
    }
  }
  // A new entry goes just before the next header, or at the end, so it follows any blank lines
  // that close the section.
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), key + "=" + value);
  return Joined(lines);
}

std::string IniRemove(const std::string& text, const std::string& section, const std::string& key,
                      const std::optional<std::string>& value) {
  return EditIniEntry(text, section, key, [&value](const std::string& now) -> std::optional<std::string> {
    // With a value given, only an entry holding exactly that value goes; without one, the entry
    // goes whatever it holds.
    if (value && now != *value) return now;
    return std::nullopt;
  });
}

std::string IniRemoveTag(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& tag) {
  return EditIniEntry(text, section, key, [&tag](const std::string& now) -> std::optional<std::string> {
    // Compares trimmed comma-separated tags. Example: "a, b ,a" with tag "a" gives "b"; tag "c"
    // leaves the value unchanged; a value of only "a" removes the whole entry.
    std::string kept;
    bool dropped = false;
    size_t start = 0;
    while (start <= now.size()) {
      size_t comma = now.find(',', start);
      std::string each = Trim(now.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (each == tag) dropped = true;
      else if (!each.empty()) kept += (kept.empty() ? "" : ",") + each;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (!dropped) return now;
    if (kept.empty()) return std::nullopt;
    return kept;
  });
}

ScriptAction PlanCreateShortcuts(InstallContext& context) {
  ScriptAction action{"CreateShortcuts", "Creating shortcuts", {}, kTicksPerEntry};
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("Shortcut")) return action;
  for (const Row& row : database.Select("SELECT `Directory_`, `Name`, `Component_`, `Target`, `Arguments`, "
                                        "`Description`, `WkDir` FROM `Shortcut`")) {
    const std::string component = row.Text(2);
    const ComponentState* state = Component(context, component);
    // Rows of components that are not selected to install are skipped; the same check gates every
    // table read in this file.
    if (!state || !state->Installs()) continue;
    std::string folder = context.directories.Target(row.Text(0));
    // A Directory_ with no resolved target folder gets no shortcut.
    if (folder.empty()) continue;
    std::string name = LongName(row.Text(1));
    std::string target = row.Text(3);
    // An advertised shortcut names a feature: it starts the component's key file.
    if (context.selection.features.count(target)) target = "[#" + state->key_path + "]";
    target = context.Format(target);
    std::string working = row.IsNull(6) ? "" : context.session.properties.Get(row.Text(6));
    auto host_target = context.host().paths.ToHost(target);
    // An unset working directory maps to "", and a Windows path the host cannot map is left out of
    // the entry; an unmappable target is written in its Windows form.
    auto host_working = working.empty() ? std::optional<std::string>("") : context.host().paths.ToHost(working);
    std::string content = DesktopEntry(name, context.Format(row.Text(5)), host_target.value_or(target),
                                       context.Format(row.Text(4)), host_working.value_or(""));
    std::string path = folder + ChangeFileExt(name, "") + ".desktop";
    action.steps.push_back({.change = {StepKind::kCreateShortcut, path, target},
                            .run = [&context, component, path, content, name](StepProgress& progress) {
                              progress.Advance("Shortcut: " + name, 0);
                              ReplaceContent(context, path, content);
                              // The item stores the component and the path at indexes 1 and 2,
                              // where PlanRemoveShortcuts reads them.
                              context.added.push_back({"Shortcut", component, path});
                            }});
  }
  return action;
}

ScriptAction PlanRemoveShortcuts(InstallContext& context) {
  ScriptAction action{"RemoveShortcuts", "Removing shortcuts", {}, kTicksPerEntry};
  // Each item is marked removed, even when no step follows because the item is short or Shared
  // reports its component.
  for (const InstalledItem& item : context.ItemsToRemove("Shortcut")) {
    context.removed.insert(item);
    if (item.size() < 3 || context.Shared(item[1])) continue;
    std::string path = item[2];
    action.steps.push_back({.change = {StepKind::kRemoveShortcut, path},
                            .run = [&context, path](StepProgress& progress) {
                              progress.Advance("Shortcut: " + ExtractFileName(path), 0);
                              RemoveFileRecorded(context, path);
                            }});
  }
  return action;
}

ScriptAction PlanWriteEnvironment(InstallContext& context) {
  ScriptAction action{"WriteEnvironmentStrings", "Updating environment strings", {}, kTicksPerEntry};
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("Environment")) return action;
  for (const Row& row : database.Select("SELECT `Name`, `Value`, `Component_` FROM `Environment`")) {
    const std::string component = row.Text(2);
    const ComponentState* state = Component(context, component);
    if (!state || !state->Installs()) continue;
    std::string name = row.Text(0);
    bool system = false, create_only = false, remove = false;
    // Leading flag characters are stripped in any order: '*' selects the system variable, '+'
    // create only, '!' removal, while '=' and '-' are dropped without setting a flag. Example:
    // "*+PATH" gives a create-only system PATH.
    while (!name.empty() && std::string("=+-!*").find(name.front()) != std::string::npos) {
      system = system || name.front() == '*';
      create_only = create_only || name.front() == '+';
      remove = remove || name.front() == '!';
      name.erase(0, 1);
    }
    std::string raw = row.Text(1);
    std::string how = "set";
    // A value starting with "[~]" appends and one ending with it prepends; the ';' next to the
    // marker is dropped. Example: "[~];C:\bin" appends "C:\bin".
    if (raw.rfind("[~]", 0) == 0) {
      how = "append";
      raw = raw.substr(3);
      if (!raw.empty() && raw.front() == ';') raw.erase(0, 1);
    } else if (raw.size() >= 3 && raw.compare(raw.size() - 3, 3, "[~]") == 0) {
      how = "prepend";
      raw.resize(raw.size() - 3);
      if (!raw.empty() && raw.back() == ';') raw.pop_back();
    }
    std::string part = context.Format(raw);
    RegistryPlace place{system ? RootKey::kLocalMachine : RootKey::kCurrentUser, kKeyWow64_64Key,
                        system ? kSystemEnvironment : kUserEnvironment};
    StepKind kind = remove ? StepKind::kRemoveEnvironment : StepKind::kSetEnvironment;
    action.steps.push_back({.change = {kind, PlaceText(place), name},
                            .run = [&context, component, place, name, part, how, create_only,
                                    remove](StepProgress& progress) {
                              progress.Advance("Name: " + name + ", Value: " + part, 0);
                              Registry& registry = context.host().registry;
                              auto old = ReadValue(registry, place, name);
                              // The old value, or its absence, is journalled before any change, so
                              // undo can restore or delete it.
                              context.undo().Record(UndoRegistryValue{place, name, old});
                              if (remove) {
                                DeleteValue(registry, place, name);
                                return;
                              }
                              // Create-only leaves an existing variable untouched, though the undo
                              // record was already made.
                              if (create_only && old) return;
                              std::string data = part;
                              // Example: old "C:\a", part "C:\b" and append give "C:\a;C:\b"; a
                              // missing or empty old value gets the part alone.
                              if (old && how != "set" && !old->data.empty())
                                data = how == "append" ? old->data + ";" + part : part + ";" + old->data;
                              // The type follows the combined data: any '%' makes it expandable,
                              // even when the old value was a plain string.
                              uint32_t type = data.find('%') != std::string::npos ? kRegExpandSz : kRegSz;
                              if (WriteValue(registry, place, {name, type, data}) != kRegOk)
                                throw InstallFailure("Could not update the environment variable " + name + ".");
                              // The item stores the root as a number, the key, the name, the part
                              // written (not the combined data) and the mode, which
                              // PlanRemoveEnvironment reads back by index.
                              context.added.push_back({"Environment", component,
                                                       std::to_string(static_cast<int>(place.root)), place.key, name,
                                                       part, how});
                            }});
  }
  return action;
}

ScriptAction PlanRemoveEnvironment(InstallContext& context) {
  ScriptAction action{"RemoveEnvironmentStrings", "Updating environment strings", {}, kTicksPerEntry};
  for (const InstalledItem& item : context.ItemsToRemove("Environment")) {
    context.removed.insert(item);
    if (item.size() < 7 || context.Shared(item[1])) continue;
    // The root comes back from its decimal text, and the view is the 64-bit one that the write
    // used.
    RegistryPlace place{static_cast<RootKey>(std::atoi(item[2].c_str())), kKeyWow64_64Key, item[3]};
    std::string name = item[4], part = item[5], how = item[6];
    action.steps.push_back({.change = {StepKind::kRemoveEnvironment, PlaceText(place), name},
                            .run = [&context, place, name, part, how](StepProgress& progress) {
                              progress.Advance("Name: " + name + ", Value: " + part, 0);
                              Registry& registry = context.host().registry;
                              auto old = ReadValue(registry, place, name);
                              // A value that is already gone needs no change and leaves no journal
                              // record.
                              if (!old) return;
                              // A set value is deleted whole; an appended or prepended one loses
                              // only its part. Example: "C:\a;C:\b" less "C:\b" leaves "C:\a", and
                              // the value goes when nothing remains.
                              std::string rest = how == "set" ? "" : WithoutPart(old->data, part);
                              context.undo().Record(UndoRegistryValue{place, name, old});
                              if (rest.empty())
                                DeleteValue(registry, place, name);
                              else
                                WriteValue(registry, place, {name, old->type, rest});
                            }});
  }
  return action;
}

ScriptAction PlanWriteIniValues(InstallContext& context) {
  ScriptAction action{"WriteIniValues", "Writing INI file values", {}, kTicksPerEntry};
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("IniFile")) return action;
  for (const Row& row : database.Select(
           "SELECT `FileName`, `DirProperty`, `Section`, `Key`, `Value`, `Action`, `Component_` FROM `IniFile`")) {
    const std::string component = row.Text(6);
    const ComponentState* state = Component(context, component);
    if (!state || !state->Installs()) continue;
    std::string path = IniPath(context, row);
    if (path.empty()) continue;
    std::string section = context.Format(row.Text(2)), key = context.Format(row.Text(3)),
                value = context.Format(row.Text(4));
    // Action 1 writes only when the key is absent; any other Action overwrites.
    bool create_only = row.Integer(5, 0) == 1;
    action.steps.push_back({.change = {StepKind::kWriteIniValue, path, IniEntry(section, key, value)},
                            .run = [&context, component, path, section, key, value,
                                    create_only](StepProgress& progress) {
                              progress.Advance("File: " + path + ", Section: " + section + ", Key: " + key, 0);
                              // A missing file reads as empty text, so IniSet builds a new file
                              // holding just the section and the entry.
                              std::string old = ReadWholeFile(context.host().files, path).value_or("");
                              std::string updated = IniSet(old, section, key, value, create_only);
                              // An entry already as wanted needs no folder, file or record.
                              if (updated == old) return;
                              // The file's folder is created through the journal before the file
                              // is written.
                              CreateFolderRecorded(context, ExtractFilePath(path));
                              ReplaceContent(context, path, updated);
                              // The item stores the path, section, key and value, which
                              // PlanRemoveIniItems reads back by index.
                              context.added.push_back({"IniLine", component, path, section, key, value});
                            }});
  }
  return action;
}

ScriptAction PlanRemoveIniItems(InstallContext& context) {
  ScriptAction action{"RemoveIniValues", "Removing INI files entries", {}, kTicksPerEntry};
  for (const InstalledItem& item : context.ItemsToRemove("IniLine")) {
    context.removed.insert(item);
    if (item.size() < 6 || context.Shared(item[1])) continue;
    std::string path = item[2], section = item[3], key = item[4], value = item[5];
    action.steps.push_back({.change = {StepKind::kRemoveIniValue, path, IniEntry(section, key, value)},
                            .run = [&context, path, section, key, value](StepProgress& progress) {
                              progress.Advance("File: " + path + ", Section: " + section + ", Key: " + key, 0);
                              EditIniFile(context, path, [&](const std::string& text) {
                                // The entry goes only if it still holds the value that was
                                // written; a value changed since then stays.
                                return IniRemove(text, section, key, value);
                              });
                            }});
  }
  return action;
}

ScriptAction PlanRemoveIniValues(InstallContext& context) {
  // Starts from the removal of the record's INI entries, then adds the RemoveIniFile rows of
  // installing components to the same action.
  ScriptAction action = PlanRemoveIniItems(context);
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("RemoveIniFile")) return action;
  for (const Row& row : database.Select(
           "SELECT `FileName`, `DirProperty`, `Section`, `Key`, `Value`, `Action`, `Component_` FROM `RemoveIniFile`")) {
    const ComponentState* state = Component(context, row.Text(6));
    if (!state || !state->Installs()) continue;
    std::string path = IniPath(context, row);
    if (path.empty()) continue;
    std::string section = context.Format(row.Text(2)), key = context.Format(row.Text(3));
    // The line goes whatever its value; a tag goes from the list, which must name it.
    const bool tag = row.Integer(5, 0) == kIniRemoveTag;
    const std::string value = tag ? context.Format(row.Text(4)) : "";
    if (tag && value.empty()) continue;
    action.steps.push_back({.change = {StepKind::kRemoveIniValue, path, IniEntry(section, key, value)},
                            .run = [&context, path, section, key, value, tag](StepProgress& progress) {
                              progress.Advance("File: " + path + ", Section: " + section + ", Key: " + key, 0);
                              EditIniFile(context, path, [&](const std::string& text) {
                                // Non-tag rows pass no value, so the first matching entry goes
                                // whatever it holds.
                                return tag ? IniRemoveTag(text, section, key, value)
                                           : IniRemove(text, section, key, std::nullopt);
                              });
                            }});
  }
  return action;
}

}  // namespace quillset::installer_service
