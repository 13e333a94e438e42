// The language of a localized run: the language selection form offers the translations of the
// support folder (answered through the headless renderer), silent runs and maintenance runs
// choose without it, and applying a language loads its translations and its shared message file.
#include <gtest/gtest.h>

#include "engine/cache_paths.h"
#include "engine/language_choice.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quillset::testing {
namespace {

// The identifier the test scripts give their second statement.
constexpr const char* kSecondStatement = "{00000000-0000-4000-8000-000000000002}";

class LanguageTest : public DialogTest {
 protected:
  LanguageTest() {
    engine.script.title = "Product";
    engine.script.default_language = "French";
    engine.script.language_dialog = true;
    engine.startup.installer_package = std::string(kSupport) + "setup.msi";
    engine.startup.engine_base_name = "setup";
    // Two texts of the second statement (a message box's two slots), then a localization
    // variable's.
    Support("Product.mtx", std::string(kSecondStatement) + "\r\n" + kSecondStatement + "\r\nTALLOWAY$GREETING$TALLOWAY\r\n");
    Support("translations.Map", "\r\n\r\n\r\n");
    Support("translations.Original", "Hello\r\nWorld\r\nWelcome\r\n");
    Support("translations.German", "Hallo\r\nWelt\r\nWillkommen\r\n");
    Support("translations.French", "Bonjour\r\nMonde\r\nBienvenue\r\n");
    std::string german_messages;
    for (int line = 1; line <= 115; ++line) german_messages += (line == 23 ? "Quillset-Assistent" : "") + std::string("\r\n");
    Support("shared.translations.German", german_messages);
  }
  void Support(const std::string& name, const std::string& text) { WriteFile(fixture.DriveC("support/" + name), text); }
  std::string Translated(const std::string& text, const std::string& key, size_t slot) {
    return engine.localization.Translate(engine.script, text, key, slot);
  }
};

TEST_F(LanguageTest, TheFormOffersTheTranslationsAndTheChosenOneIsApplied) {
  std::vector<std::string> offered;
  std::string preselected;
  renderer.Then([&](HeadlessRenderer& user) {
    offered = user.Control("LangCombo").Items();
    preselected = user.Control("LangCombo").Property("ItemIndex").value_or("");
    user.Select("LangCombo", {1});
    user.Click("BitBtn1");
  });
  ASSERT_TRUE(engine::ChooseLanguage(engine));
  EXPECT_EQ(offered, (std::vector<std::string>{"French", "German"}));
  EXPECT_EQ(preselected, "0");  // the default language
  EXPECT_EQ(Var("LANGUAGE"), "German");

  engine::ApplyLanguage(engine);
  EXPECT_EQ(Translated("Hello", platform::LowerCase(kSecondStatement), 1), "Hallo");
  EXPECT_EQ(Translated("World", kSecondStatement, 2), "Welt");
  EXPECT_EQ(engine.messages.Get(23), "Quillset-Assistent");
  EXPECT_EQ(engine.messages.Get(24), "");  // the shared message file replaced the whole table

  // Clearing LANGUAGE stops translating; setting another language loads its lists.
  engine.variables.SetVariable("LANGUAGE", "", "test");
  engine::ApplyLanguage(engine);
  EXPECT_FALSE(engine.localization.active());
  engine.variables.SetVariable("LANGUAGE", "French", "test");
  engine::ApplyLanguage(engine);
  EXPECT_EQ(Translated("Hello", kSecondStatement, 1), "Bonjour");

  // The windows show the texts of a Russian translation in its code page.
  Support("translations.Russian", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
  engine.variables.SetVariable("LANGUAGE", "Russian", "test");
  engine::ApplyLanguage(engine);
  EXPECT_EQ(renderer.text_code_page(), 1251u);
}

TEST_F(LanguageTest, ChoosingWithoutTheForm) {
  struct Case {
    const char* what;
    bool silent, dialog, maintenance;
    std::string saved_language;  // the installed product's ".lan"
    std::string expected;
  } cases[] = {
      {"silent: the preselection", true, true, false, "", "French"},
      {"no dialog: the default language", false, false, false, "", "French"},
      {"maintenance: the saved language", false, true, true, "German\r\n", "German"},
      {"maintenance without a saved language: the default", false, true, true, "", "French"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.variables.SetSilent(c.silent);
    engine.script.language_dialog = c.dialog;
    engine.variables.SetVariable("MAINTENANCE", c.maintenance ? "TRUE" : "FALSE", "test");
    engine.variables.SetVariable("REVISIONCODE", "{REV}", "test");
    engine.variables.SetVariable("PRODUCTCODE", "{PRODUCT}", "test");
    const std::string saved = engine::InstalledDataFolder(engine) + "setup.lan";
    fixture.platform().files.DeleteFile(saved);
    if (!c.saved_language.empty()) {
      fixture.platform().files.CreateDirectories(platform::ExtractFilePath(saved));
      auto file = fixture.platform().files.Open(saved, platform::OpenMode::kCreateTruncate);
      file->Write(c.saved_language.data(), c.saved_language.size());
    }
    ASSERT_TRUE(engine::ChooseLanguage(engine));
    EXPECT_EQ(Var("LANGUAGE"), c.expected);
  }
}

TEST_F(LanguageTest, CancellingTheFormEndsTheRunAndAnUnlocalizedRunChoosesNothing) {
  renderer.Then([](HeadlessRenderer& user) { user.Click("BitBtn2"); });
  EXPECT_FALSE(engine::ChooseLanguage(engine));

  fixture.platform().files.DeleteFile(std::string(kSupport) + "Product.mtx");
  EXPECT_TRUE(engine::ChooseLanguage(engine));  // no key file: no form, no language
  EXPECT_EQ(Var("LANGUAGE"), "");
}

TEST_F(LanguageTest, LocalizationVariablesAreTranslatedEvenWhenOnlyVariablesAre) {
  engine.variables.SetVariable("LANGUAGE", "German", "test");
  engine::ApplyLanguage(engine);
  Run({{"Localization Variable", {"$GREETING$", "Welcome"}}, {"MessageBox", {"Hello", "World", "0", "0", "R"}}});
  EXPECT_EQ(Var("GREETING"), "Willkommen");
  EXPECT_EQ(renderer.message_boxes().back().caption, "Hallo");

  Load({{"Localization Variable", {"GREETING", "Welcome"}}, {"MessageBox", {"Hello", "World", "0", "0", "R"}}});
  engine.script.compiler_variables = {"LOCMODE", "VARSONLY"};
  RunLoaded();
  EXPECT_EQ(Var("GREETING"), "Willkommen");
  EXPECT_EQ(renderer.message_boxes().back().caption, "Hello");  // not a variable: not translated
}

}  // namespace
}  // namespace quillset::testing
