/*
 * Records installer-side statements for the installer service to carry out, rather than running
 * them here. Each command name is registered with one handler, which looks up the command's rule
 * in a table. The rule's parameters are expanded and, where a slot is given, translated. The
 * handler then queues any shortcut or file-type package edit and sets the statement's deferral
 * slot. It appends an "A<header>" property and one "P<header>_k" property per parameter, both to
 * the pending properties and to the parameter file. Statements that install data first prepare
 * their web media block, and the script ends when that fails.
 */
#include "commands/installer_side_commands.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "commands/web_media.h"

namespace quillset::commands {
namespace {

// Parameter property k (its position in the rule + 1) takes the statement's parameter, expanded
// and, with a slot, translated.
struct PropertySource {
  // The statement's parameter number, as Statement::Parameter takes it.
  size_t parameter;
  size_t slot = 0;  // 0: not translated
  // When set, every "~" in the translated text becomes "$NULL$"; only parameter 10 of "Install
  // Service" uses it.
  bool tilde_to_null = false;
};

// The package-table entry a statement adds besides its properties; see AddEdit.
enum class Edit { kNone, kShortcut, kFileType };

struct Rule {
  std::string_view command;
  std::vector<PropertySource> properties;
  Edit edit = Edit::kNone;
  // "Write Registry" records a parameter only when its stored text refers to a variable.
  bool only_with_reference = false;
  // The statements that install data first make the web media block they need ready.
  bool needs_media = false;
};

// Built once, on the first call. A source's position gives the property number: "Create Shortcut"
// makes P<header>_1 from parameter 3, P<header>_2 from parameter 1, P<header>_3 from parameter 5
// and P<header>_4 from parameter 6.
const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules = {
      {"Create Folder", {{1}}},
      {"Delete Files", {{1}}},
      {"Copy/Move Local Files", {{1}, {3}}},
      {"Edit INI File", {{1}, {4}, {5}, {6}}},
      {"Set Environment", {{2}}},
      {"Write Registry", {{3}, {4}, {5}}, Edit::kNone, true},
      {"Create File Type", {{1, 1}, {2}, {3, 2}, {4}, {5}}},
      {"Advertised File Type", {}, Edit::kFileType},
      {"Create Shortcut", {{3}, {1}, {5}, {6}}, Edit::kShortcut},
      {"Advertised Shortcut", {{3}, {1}, {5}, {6}}, Edit::kShortcut},
      {"Control Service", {{1, 1}, {2}}},
      {"Install Files", {{3}}, Edit::kNone, false, true},
      {"Install Assembly", {{3}}, Edit::kNone, false, true},
      {"Install ODBC Driver", {{4}}, Edit::kNone, false, true},
      {"Create ODBC DSN", {}},
      {"Install Service",
       {{2}, {4, 1}, {5, 2}, {9, 4}, {10, 5, true}, {13}, {14}, {15}, {6, 3}},
       Edit::kNone,
       false,
       true},
  };
  return rules;
}

// Linear search by exact, case-sensitive command name.
const Rule& RuleOf(const std::string& command) {
  const auto& rules = Rules();
  return *std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.command == command; });
}

// Slot 0 returns the expanded text as it is; any other slot passes it through Translate with that
// slot.
std::string Translated(const Statement& statement, size_t k, size_t slot) {
  std::string text = statement.services.variables.Expand(statement.Parameter(k));
  return slot == 0 ? text : statement.Translate(text, slot);
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again: "a~b~" becomes "a$NULL$b$NULL$".
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

// The same newline-encoded value goes into pending_properties as a name/value pair and into
// parameter_file as two consecutive entries, name first.
void RecordProperty(EngineServices& services, const std::string& name, const std::string& value) {
  std::string encoded = vars::EncodeNewlines(value);
  services.records.pending_properties.emplace_back(name, encoded);
  services.records.parameter_file.push_back(name);
  services.records.parameter_file.push_back(std::move(encoded));
}

// Shortcuts are keyed "P<header>_1" and take parameter 2 (slot 1) as name and parameter 4 (slot 2)
// as description. File types take raw parameter 1, parameter 1 translated in slot 1, and parameter
// 3 in slot 2. Edit::kNone adds nothing.
void AddEdit(Statement& statement, const std::string& header, Edit edit) {
  auto& edits = statement.services.records.package_edits;
  if (edit == Edit::kShortcut) {
    std::string name = Translated(statement, 2, 1);
    std::string description = Translated(statement, 4, 2);
    edits.shortcuts.insert(edits.shortcuts.end(), {"P" + header + "_1", ShortcutNameLine(name), description});
  } else if (edit == Edit::kFileType) {
    std::string prog_id = Translated(statement, 1, 1);
    std::string description = Translated(statement, 3, 2);
    edits.file_types.insert(edits.file_types.end(), {statement.Parameter(1), prog_id, description});
  }
}

void RecordInstallerSideStatement(Statement& statement) {
  const Rule& rule = RuleOf(statement.command());
  auto& services = statement.services;
  // Without its data the statement records nothing, and the script ends as at its last statement.
  if (rule.needs_media && !PrepareStatementMedia(services, statement.number)) {
    services.script_ended = true;
    return;
  }

  std::vector<std::string> texts;
  for (const PropertySource& source : rule.properties) {
    texts.push_back(Translated(statement, source.parameter, source.slot));
    if (source.tilde_to_null) ReplaceAll(texts.back(), "~", "$NULL$");
  }
  // Computed after the texts, so it is not needed when media preparation fails.
  const std::string header = services.script.RequiredCommandHeader(statement.number);

  AddEdit(statement, header, rule.edit);
  // A statement number past the end of the deferral table leaves the table unchanged.
  if (statement.number < services.records.deferral.size()) services.records.deferral[statement.number] = "TRUE";
  RecordProperty(services, "A" + header, "TRUE");
  // Numbering follows the rule position, so skipped "Write Registry" parameters leave gaps: if
  // only parameter 4 holds a '$', only P<header>_2 is recorded.
  for (size_t i = 0; i < rule.properties.size(); ++i) {
    // The test looks at the raw parameter before expansion; any '$' counts.
    if (rule.only_with_reference && statement.Parameter(rule.properties[i].parameter).find('$') == std::string::npos)
      continue;
    // ExpandPath runs on text that is already expanded and translated.
    RecordProperty(services, "P" + header + "_" + std::to_string(i + 1), services.variables.ExpandPath(texts[i]));
  }
}

}  // namespace

// Takes the first six characters, trims control characters and blanks from both ends of them, and
// appends "~1|" and the full name. For example, "My Application" gives "My App~1|My Application",
// because inner blanks stay.
std::string ShortcutNameLine(const std::string& name) {
  std::string_view first = std::string_view(name).substr(0, 6);
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!first.empty() && blank(first.front())) first.remove_prefix(1);
  while (!first.empty() && blank(first.back())) first.remove_suffix(1);
  return std::string(first) + "~1|" + name;
}

// Every rule's command gets the same handler, which picks its behaviour through RuleOf.
void RegisterInstallerSideCommands(CommandTable& table) {
  for (const Rule& rule : Rules()) table.Add(std::string(rule.command), RecordInstallerSideStatement);
}

}  // namespace quillset::commands
