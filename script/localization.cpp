/*
 * Holds the loaded translation lists and looks texts up in them. SetLists replaces all four lists
 * and rebuilds two upper-cased indexes: key to line, and dialog context plus key to line.
 * Translate reads the #LOCMODE# compiler variable on each call to decide whether a text may be
 * translated, then returns the expanded translation found at the key's line plus the slot minus
 * one.
 */
#include "script/localization.h"

#include "platform/text_case.h"

namespace quillset::script {

void Localization::SetLists(std::string language, std::vector<std::string> keys, std::vector<std::string> contexts,
                            std::vector<std::string> originals, std::vector<std::string> translations) {
  current_language_ = std::move(language);
  keys_ = std::move(keys);
  contexts_ = std::move(contexts);
  originals_ = std::move(originals);
  translations_ = std::move(translations);
  key_index_.clear();
  dialog_index_.clear();
  for (size_t i = 0; i < keys_.size(); ++i) {
    // emplace leaves an existing entry in place, so the first line of a repeated key wins.
    key_index_.emplace(platform::UpperCase(keys_[i]), i);
    // Lines beyond the end of a shorter context list get no dialog entry.
    if (i < contexts_.size()) dialog_index_.emplace(DialogKey(contexts_[i], keys_[i]), i);
  }
}

std::string Localization::DialogKey(std::string_view dialog, std::string_view control) {
  // The LF separator keeps a dialog "A" with control "BC" apart from dialog "AB" with control "C".
  return platform::UpperCase(dialog) + '\n' + platform::UpperCase(control);
}

std::optional<std::string> Localization::DialogText(std::string_view dialog, std::string_view control) const {
  auto found = dialog_index_.find(DialogKey(dialog, control));
  if (found == dialog_index_.end() || found->second >= translations_.size()) return std::nullopt;
  return translations_[found->second];
}

std::string Localization::Translate(const LoadedScript& script, const std::string& text, const std::string& key,
                                    size_t slot) const {
  std::string mode = platform::UpperCase(script.ExpandCompilerVariables("#LOCMODE#"));
  // In VARSONLY mode the key must hold both markers, or the text is returned untranslated.
  if (mode == "VARSONLY" && !(key.find("TALLOWAY$") != std::string::npos && key.find("$TALLOWAY") != std::string::npos))
    return text;
  auto found = key_index_.find(platform::UpperCase(key));
  if (found == key_index_.end() || slot == 0) return text;
  size_t line = found->second + slot - 1;
  // In NEWONLY mode a missing original counts as changed, so the text stays untranslated.
  if (mode == "NEWONLY" && (line >= originals_.size() || text != originals_[line])) return text;
  if (line >= translations_.size()) return text;
  // Only the translation is expanded; every untranslated path returns the text exactly as given.
  return script.ExpandCompilerVariables(translations_[line]);
}

}  // namespace quillset::script
