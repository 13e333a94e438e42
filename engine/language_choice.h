// The language a localized run speaks. At start-up it is chosen from the translation files in
// the support folder: the default language, the user's choice in the language selection form,
// or for maintenance runs and patches the language the installed product saved. Before every
// statement LANGUAGE is applied: a language not applied before loads its translations and its
// shared message file.
//
// A run is localized when the support folder holds the key file (the script's title + ".mtx");
// the languages are the names after "translations." of the other translation files.
#pragma once

namespace quillset::engine {

class Engine;

// Sets the current language and defines LANGUAGE. False when the user cancelled the language
// selection: the script does not run.
bool ChooseLanguage(Engine& engine);

// Before every statement: LANGUAGE becomes the current language, loading its lists when it is
// new; an empty LANGUAGE stops translating and keeps the lists.
void ApplyLanguage(Engine& engine);

}  // namespace quillset::engine
