/*
 * Chooses and applies the run's language from the translation files in the support folder.
 * ChooseLanguage runs once at start-up. It clears LANGUAGE and returns early when the key file is
 * absent. Otherwise it lists the languages, preselects one and asks the user unless the run is
 * silent, and for maintenance or patch runs takes the language saved in the installed data
 * folder's ".lan". ApplyLanguage runs before each statement and reloads resources, code page,
 * lists and messages only when LANGUAGE differs from run.last_applied_language, which
 * ChooseLanguage resets so that the first non-empty language always loads.
 */
#include "engine/language_choice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/cache_files.h"
#include "engine/cache_paths.h"
#include "engine/engine.h"
#include "platform/text_case.h"
#include "platform/win_path.h"

namespace quillset::engine {
namespace {

constexpr const char* kContext = "Localization";
constexpr const char* kTranslationsPrefix = "translations.";

// Its presence alone makes a run localized, and its lines are the first list handed to SetLists.
std::string KeyFile(Engine& e) { return e.startup.support_folder + e.script.title + ".mtx"; }

// The languages of the translation files, in the order the folder lists them; the default
// language is made current when it is among them.
std::vector<std::string> TranslationLanguages(Engine& e) {
  std::vector<std::string> names;
  for (const auto& entry : e.platform.files.ListDirectoryNames(e.startup.support_folder)) {
    if (entry.is_directory) continue;
    const std::string_view name = entry.name;
    // The name must be longer than the prefix, so a file named just "translations." gives no empty
    // language; the prefix is compared ignoring case.
    if (name.size() > std::string_view(kTranslationsPrefix).size() &&
        platform::EqualsIgnoreCase(name.substr(0, std::string_view(kTranslationsPrefix).size()), kTranslationsPrefix))
      names.push_back(entry.name);
  }
  // Windows lists a folder's names in their sorted order.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return platform::UpperCase(a) < platform::UpperCase(b); });
  // The names are sorted by their upper-case form, so the order does not depend on how the file
  // system happens to list them.
  std::vector<std::string> languages;
  // Walking from the last name back and inserting each language at the front keeps the list in
  // ascending order.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    // The map, the original and any name containing "shared" (a case-sensitive search) are not
    // languages; "Map" and "Original" are compared ignoring case.
    if (platform::EqualsIgnoreCase(*name, "translations.Map") ||
        platform::EqualsIgnoreCase(*name, "translations.Original") || name->find("shared") != std::string::npos)
      continue;
    // The language is the text after the last dot, so "translations.German" gives "German".
    const std::string language = name->substr(name->rfind('.') + 1);
    // The whole file name is compared with the prefix plus the script's default language, ignoring
    // case.
    if (platform::EqualsIgnoreCase(*name, kTranslationsPrefix + e.script.default_language))
      e.localization.SetCurrentLanguage(language);
    languages.insert(languages.begin(), language);
  }
  return languages;
}

// The user's own language when offered, else the last entry of the default language, else the
// first entry.
size_t Preselection(Engine& e, const std::vector<std::string>& languages) {
  // An empty name, for an id with no known name, never matches any language.
  const std::string users = script::LanguageNameOfId(e.platform.system.UserDefaultUiLanguage());
  for (size_t i = 0; i < languages.size(); ++i)
    if (!users.empty() && platform::EqualsIgnoreCase(languages[i], users)) return i;
  // Counting down with i-- > 0 visits the last index first and stops after index 0 without
  // wrapping the unsigned counter.
  for (size_t i = languages.size(); i-- > 0;)
    if (platform::EqualsIgnoreCase(languages[i], e.script.default_language)) return i;
  return 0;
}

}  // namespace

bool ChooseLanguage(Engine& e) {
  // The reset leaves LANGUAGE empty for runs that are not localized, and forces the next
  // ApplyLanguage to load its lists.
  e.localization.SetCurrentLanguage("");
  e.run.last_applied_language = kNoLanguageApplied;
  e.variables.SetVariable("LANGUAGE", "", kContext);
  if (!e.platform.files.FileExists(KeyFile(e))) return true;

  const std::vector<std::string> languages = TranslationLanguages(e);
  const bool maintenance = vars::IsTrue(e.variables.GetVariable("MAINTENANCE"));
  // A patch run is recognised by a ".msp" beside the installer package.
  const bool patch = e.platform.files.FileExists(platform::ChangeFileExt(e.startup.installer_package, ".msp"));
  if (!languages.empty() && e.script.language_dialog && !maintenance && !patch) {
    const size_t preselected = Preselection(e, languages);
    std::optional<size_t> chosen = preselected;
    // A silent run keeps the preselection; a cancelled dialog gives no index.
    if (!e.silent()) chosen = e.dialogs.AskLanguage(languages, preselected);
    if (!chosen) return false;
    e.localization.SetCurrentLanguage(languages[*chosen]);
  }
  // The saved language overrides any earlier choice; a missing or empty ".lan" keeps the current
  // one.
  if (maintenance || patch) {
    const std::vector<std::string> saved =
        ReadTextLines(e.platform.files, InstalledDataFolder(e) + e.startup.engine_base_name + ".lan");
    if (!saved.empty()) e.localization.SetCurrentLanguage(saved.front());
  }
  e.variables.SetVariable("LANGUAGE", e.localization.current_language(), kContext);
  return true;
}

void ApplyLanguage(Engine& e) {
  const std::string language = e.variables.GetVariable("LANGUAGE");
  e.localization.SetCurrentLanguage(language);
  // Since this runs before every statement, the costly reload happens only for a new non-empty
  // language.
  if (!language.empty() && language != e.run.last_applied_language) {
    e.run.last_applied_language = language;
    e.resources.SetLanguage(language);
    // Translations and message files are written in their language's code page.
    const uint32_t code_page = script::AnsiCodePageOfLanguage(language);
    e.platform.system.SetTextCodePage(code_page);
    // The renderer exists only in runs that opened the window system.
    if (e.platform.renderer) e.platform.renderer->SetTextCodePage(code_page);
    platform::FileSystem& files = e.platform.files;
    const std::string& support = e.startup.support_folder;
    // The lists go in this order: key file, map, original, then the language's own translations.
    e.localization.SetLists(language, ReadTextLines(files, KeyFile(e)), ReadTextLines(files, support + "translations.Map"),
                            ReadTextLines(files, support + "translations.Original"),
                            ReadTextLines(files, support + kTranslationsPrefix + language));
    // The shared message file is optional; when it is missing, only the lists change.
    if (auto messages = platform::ReadWholeFile(files, support + "shared.translations." + language))
      e.messages.LoadMessageFile(*messages, script::LanguageNameOfId(e.platform.system.UserDefaultUiLanguage()));
  }
  e.variables.SetVariable("LANGUAGE", language, kContext);
}

}  // namespace quillset::engine
