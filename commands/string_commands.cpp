/*
 * Carries out the variable and text statements: setting, replacing and splitting text, case and
 * path conversion, arithmetic, temporary files, environment lookups and localized variables. Each
 * handler reads its parameters through Statement, expands references before use, and writes its
 * result in the statement's assignment context. Most handlers upper-case the target name or create
 * it through ResultVariable. ConvertCase, ConvertPath, ExtractPath and LocalizationVariable write
 * to the name as written. Set Variable also records persisted names in the run's records and
 * refreshes the progress display when it writes a progress variable.
 */
#include "commands/string_commands.h"

#include <algorithm>

#include "commands/mathematics.h"
#include "commands/path_parts.h"
#include "platform/text_case.h"
#include "ui/dialog_pool.h"
#include "vars/integer_text.h"

namespace quillset::commands {
namespace {

// A suffix in a Set Variable name parameter. Whatever follows it decides persistence (exactly
// "TRUE" persists), and the suffix is cut off before the name is resolved.
constexpr std::string_view kPersistenceMarker = "$KVOR$KVOR$";
constexpr size_t kMaxPath = 260;  // the system's path buffer, terminator included

void SetVariable(Statement& statement) {
  auto& variables = statement.services.variables;
  // The value is expanded first and then translated in slot 1; Translate expands the translated
  // text again.
  std::string value = statement.Translate(variables.Expand(statement.Parameter(2)), 1);

  std::string name = statement.Parameter(1);
  bool persist = false;
  // E.g. "MYVAR$KVOR$KVOR$TRUE" gives the name MYVAR and persist true, while
  // "MYVAR$KVOR$KVOR$FALSE" only strips the suffix.
  if (size_t marker = name.find(kPersistenceMarker); marker != std::string::npos) {
    persist = name.substr(marker + kPersistenceMarker.size()) == "TRUE";
    name.resize(marker);
  }
  name = statement.ReferencedResultVariable(name);
  statement.Assign(name, value);

  auto& persisted = statement.services.records.persisted_variables;
  // The persisted list keeps first-seen order and compares names ignoring case, so MyVar and MYVAR
  // are recorded once.
  if (persist && std::none_of(persisted.begin(), persisted.end(),
                              [&](const std::string& kept) { return platform::EqualsIgnoreCase(kept, name); }))
    persisted.push_back(name);

  // Raised while the statement publishes the progress.
  ui::BackgroundWorkScope background(statement.services.progress);
  // Either reserved name triggers the refresh. The position is always taken from PROGRESS and the
  // text from PROGRESSTEXT, on a fixed range of 0 to 100.
  if (platform::UpperCase(name) == "PROGRESS" || platform::UpperCase(name) == "PROGRESSTEXT") {
    int32_t position = vars::TextToInt(variables.GetVariable("PROGRESS"));
    // Shown at once, not at the next polling tick: the timers poll only during background work.
    // The statement loop writes the same values into the reserved variables before the next
    // statement.
    if (ui::DialogPool* dialogs = statement.services.dialogs)
      dialogs->RefreshProgressDisplay(variables.GetVariable("PROGRESSTEXT"), false, 0, 100, position);
  }
}

// Matches are searched after the previous replacement, never inside it.
std::string ReplaceText(const std::string& source, const std::string& find, const std::string& replacement,
                        bool ignore_case, bool all) {
  // When either text is empty or the search text is longer than the source, the source comes back
  // unchanged.
  if (source.empty() || find.empty() || find.size() > source.size()) return source;
  // Matching runs on upper-cased copies, but text is copied from the original, so unmatched parts
  // keep their case. This needs UpperCase to keep lengths, so that positions line up.
  const std::string haystack = ignore_case ? platform::UpperCase(source) : source;
  const std::string needle = ignore_case ? platform::UpperCase(find) : find;
  std::string result;
  size_t from = 0;
  // E.g. source "aaa", find "aa", replace all: the match at 0 is replaced, the scan resumes at 2
  // and finds nothing more, so the result is the replacement followed by "a".
  for (size_t match; (match = haystack.find(needle, from)) != std::string::npos;) {
    result.append(source, from, match - from).append(replacement);
    from = match + needle.size();
    if (!all) break;
  }
  return result.append(source, from);
}

void ReplaceString(Statement& statement) {
  auto& variables = statement.services.variables;
  std::string name = Statement::ReferencedName(statement.Parameter(1));
  // Find and replacement are expanded and passed through EncodeNewlines; the variable's own value
  // is searched as stored, without expansion.
  std::string find = vars::EncodeNewlines(variables.Expand(statement.Parameter(2)));
  std::string replacement = vars::EncodeNewlines(variables.Expand(statement.Parameter(3)));
  std::string result = ReplaceText(variables.GetVariable(name), find, replacement, vars::IsTrue(statement.Parameter(4)),
                                   vars::IsTrue(statement.Parameter(5)));
  // The result is written under the upper-cased name, not necessarily the case parameter 1 used.
  variables.SetVariable(platform::UpperCase(name), result, statement.Context());
}

// Characters first..last (1-based, inclusive) of the text; out-of-range ends are clipped.
std::string Characters(const std::string& text, int64_t first, int64_t last) {
  // E.g. text "abcdef" with first 0 and last 10 is clipped to 1..6, the whole text; first 5 with
  // last 3 gives the empty text.
  first = std::max<int64_t>(first, 1);
  last = std::min<int64_t>(last, static_cast<int64_t>(text.size()));
  if (first > last) return "";
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

std::string TrimControls(const std::string& text) {
  // Every byte up to 32 (space and all control characters) counts as blank. Bytes above 127 do
  // not, because of the unsigned cast.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return begin < end ? std::string(begin, end) : "";
}

// Parameters: source, separator, two result names, mode, trim flag and case-insensitive flag. With
// parameter 7 true, the separator is searched in lower-cased copies, but the parts are always cut
// from the original source.
void ParseString(Statement& statement) {
  auto& variables = statement.services.variables;
  const std::string source = variables.ExpandPath(statement.Parameter(1));
  std::string separator = variables.ExpandPath(statement.Parameter(2));
  const std::string first_name = statement.ReferencedResultVariable(statement.Parameter(3));
  const std::string second_name = statement.ReferencedResultVariable(statement.Parameter(4));
  std::string searched = source;
  if (vars::IsTrue(statement.Parameter(7))) {
    searched = platform::LowerCase(searched);
    separator = platform::LowerCase(separator);
  }

  // The split: part one is characters 1 to p - cut, part two starts at p + skip; p = 0 is none.
  const auto length = static_cast<int64_t>(source.size());
  int64_t p = 0, skip = 1, cut = 1;
  int32_t count = 0;
  // Mode 0 splits at the first separator, 1 at the last, 2 after the first count characters, and 3
  // keeps the last count characters as part two. Any other mode, or a count that is no integer,
  // leaves p at 0 and both parts empty.
  switch (vars::TextToInt(statement.Parameter(5))) {
    case 0: {
      size_t found = separator.empty() ? std::string::npos : searched.find(separator);
      // Without a match, p = length + 1, so part one is the whole source and part two is empty.
      // E.g. "a=b=c" with "=": found 1, p = 2, part one "a", part two from 3, "b=c".
      p = found == std::string::npos ? length + 1 : static_cast<int64_t>(found) + 1;
      skip = static_cast<int64_t>(separator.size());
      break;
    }
    case 1: {
      size_t found = separator.empty() ? std::string::npos : searched.rfind(separator);
      // Without a match, p = 1 and skip = 0, so part one is empty and part two is the whole
      // source. With "a=b=c", rfind gives 3, p = 4, and the parts are "a=b" and "c".
      p = found == std::string::npos ? 1 : static_cast<int64_t>(found) + 1;
      skip = found == std::string::npos ? 0 : static_cast<int64_t>(separator.size());
      break;
    }
    case 2:
      cut = 0;
      if (vars::TryTextToInt(separator, count)) {
        p = count;
        // A count of 0 would make p 0, which means no split. So p becomes 1 with ends that give an
        // empty part one and the whole text as part two.
        if (count == 0) p = 1, cut = 1, skip = -1;
      }
      break;
    case 3:
      cut = 0;
      if (vars::TryTextToInt(separator, count)) {
        p = length - count;
        // The same guard for a count equal to the length, where p would otherwise be 0. A larger
        // count makes p negative, which clips to the same result.
        if (count == length) p = 1, cut = 1, skip = -1;
      }
      break;
    default: break;
  }

  std::string first, second;
  if (p != 0) {
    first = Characters(source, 1, p - cut);
    second = Characters(source, p + skip, length);
  }
  if (vars::IsTrue(statement.Parameter(6))) {
    first = TrimControls(first);
    second = TrimControls(second);
  }
  // An empty result name skips its assignment.
  if (!first_name.empty()) variables.SetVariable(platform::UpperCase(first_name), first, statement.Context());
  if (!second_name.empty()) variables.SetVariable(platform::UpperCase(second_name), second, statement.Context());
}

// The statements that rewrite the value of a variable named bare in parameter 1, path-expanded.
std::string PathValue(Statement& statement) {
  auto& variables = statement.services.variables;
  // Parameter 1 is a bare variable name. Its value is path-expanded, and the callers assign their
  // result back under that name as written.
  return variables.ExpandPath(variables.GetVariable(statement.Parameter(1)));
}

void ConvertCase(Statement& statement) {
  std::string value = PathValue(statement);
  statement.Assign(statement.Parameter(1), vars::IsTrue(statement.Parameter(2)) ? platform::UpperCase(value) : platform::LowerCase(value));
}

void ConvertPath(Statement& statement) {
  auto& files = statement.services.platform.files;
  std::string value = PathValue(statement);
  std::string result;
  if (vars::IsTrue(statement.Parameter(2))) {
    result = files.ShortPathName(value);
    // A short form of 260 characters or more does not fit the system's buffer and is answered
    // empty.
    if (result.size() >= kMaxPath) result.clear();
  } else {
    result = LongPathForm(files, value);
  }
  statement.Assign(statement.Parameter(1), result);
}

void ExtractPath(Statement& statement) {
  std::string value = PathValue(statement);
  statement.Assign(statement.Parameter(1), ExtractPathPart(value, vars::TextToInt(statement.Parameter(2))));
}

void Mathematics(Statement& statement) {
  auto& variables = statement.services.variables;
  const std::string result_name = statement.ResultVariable(statement.Parameter(4));
  // Both operands are expanded, but the operator in parameter 3 is passed as written. The
  // calculation runs even when parameter 4 is empty; only the assignment is skipped.
  std::string result = Calculate(variables.Expand(statement.Parameter(1)), variables.Expand(statement.Parameter(2)),
                                 statement.Parameter(3), statement.services.random);
  if (!result_name.empty()) statement.Assign(result_name, result);
}

void GetTemporaryFile(Statement& statement) {
  std::string name = Statement::ReferencedName(statement.Parameter(1));
  // The platform creates the file in the engine's temporary folder, and the variable receives the
  // path it answers.
  std::string path = statement.services.platform.files.CreateTempFile(statement.services.temp_folder, "zep");
  statement.Assign(platform::UpperCase(name), path);
}

// %NAME% references replaced by the environment's values; an unknown name, "%%" included,
// stays as it stands and the scan goes on after its closing "%".
std::string ExpandEnvironmentStrings(platform::System& system, const std::string& text) {
  std::string result;
  size_t from = 0;
  // E.g. "%A%%B%" with only B defined: "%A%" stays, the scan resumes after its closing %, and %B%
  // is replaced. An unpaired % is copied with the rest.
  for (size_t open; (open = text.find('%', from)) != std::string::npos;) {
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    result.append(text, from, open - from);
    std::string name = text.substr(open + 1, close - open - 1);
    auto value = name.empty() ? std::nullopt : system.GetEnvironmentVariable(name);
    result += value ? *value : text.substr(open, close - open + 1);
    from = close + 1;
  }
  return result.append(text, from);
}

void GetEnvironment(Statement& statement) {
  auto& system = statement.services.platform.system;
  std::string wanted = statement.services.variables.Expand(statement.Parameter(1));
  std::string result;
  if (!wanted.empty()) {
    // A single name is wrapped in percent signs and expanded, so an unknown name answers "%NAME%"
    // rather than the empty text.
    result = ExpandEnvironmentStrings(system, "%" + wanted + "%");
  } else {
    auto entries = system.EnvironmentBlock();
    // Without a name, the entries of the environment block are joined with $NEWLINE$ between them.
    for (size_t i = 0; i < entries.size(); ++i) result += (i == 0 ? "" : "$NEWLINE$") + entries[i];
  }
  std::string name = Statement::ReferencedName(statement.Parameter(2));
  statement.Assign(platform::UpperCase(name), result);
}

// A variable whose value is one of the setup's translated texts: its key in the translation
// files is the variable's name between "TALLOWAY$" and "$TALLOWAY".
void LocalizationVariable(Statement& statement) {
  EngineServices& services = statement.services;
  vars::VariableStore& variables = services.variables;
  const std::string parameter = statement.Parameter(1);
  // A $NAME$ reference is reduced to NAME. Unlike the other handlers here, the name is then used
  // without upper-casing.
  std::string name = vars::StripReference(parameter);
  if (name.empty()) name = parameter;
  // Existence is asked of the variable manager; a missing variable is created empty before the
  // value is expanded.
  if (!variables.manager().Exists(name)) statement.Assign(name, "");
  std::string value = variables.Expand(statement.Parameter(2));
  // The translation key is the variable's name wrapped in TALLOWAY$ and $TALLOWAY, not the
  // statement's identifier, and the translated text is expanded again.
  if (services.localization.active())
    value = variables.Expand(
        services.localization.Translate(services.script, value, "TALLOWAY$" + name + "$TALLOWAY", 1));
  statement.Assign(name, value);
}

}  // namespace

void RegisterStringCommands(CommandTable& table) {
  table.Add("Set Variable", SetVariable);
  table.Add("Replace String", ReplaceString);
  table.Add("Parse String", ParseString);
  table.Add("Convert Case", ConvertCase);
  table.Add("Convert Path", ConvertPath);
  table.Add("Extract Path", ExtractPath);
  table.Add("Mathematics", Mathematics);
  table.Add("Get Temporary File", GetTemporaryFile);
  table.Add("Get Environment", GetEnvironment);
  table.Add("Localization Variable", LocalizationVariable);
}

}  // namespace quillset::commands
