// The engine's resource strings: the texts addressed by resource number that are not in the
// message table (the script check's messages and the archive listing errors). The engine
// carries them in English, German and French; any other language reads English. Translations
// are 8-bit text in their language's code page, as message files are.
//
// A run speaks the user's interface language until it applies a language of its own. The
// language may change on the main thread while a worker reads a text: every table is fixed,
// and the choice between them is one atomic pointer.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace quillset::script {

enum ResourceString : int {
  kResDeleteMode = 65088,
  kResTargetFolder = 65089,
  kResVariableNotDefined = 65090,
  kResExpressionSyntax = 65091,
  kResLabelUndefined = 65092,
  kResDialogName = 65093,
  kResWizardLoopContent = 65094,
  kResCompiledSuccessfully = 65112,
  kResLabelNested = 65113,
  kResInsufficientEnds = 65114,
  kResTooManyEnds = 65115,
  kResLabelRedefined = 65116,
  kResWebMediaName = 65117,
  kResWebMediaUrl = 65118,
  kResVariableRequired = 65119,
  kResArchiveNotFound = 65120,
  kResArchiveIllegalPath = 65121,
  kResArchiveCannotOpen = 65122,
  kResArchiveGeneralFailure = 65123,
};

class ResourceStrings {
 public:
  ResourceStrings();  // English
  // A language name of the engine's table ("German"), without regard to case; a language the
  // engine carries no texts for reads English.
  void SetLanguage(std::string_view language_name);
  // The text of the resource number; empty for a number the engine has no text for.
  std::string Get(int id) const;

 private:
  std::atomic<int> language_;  // the column of the table
};

}  // namespace quillset::script
