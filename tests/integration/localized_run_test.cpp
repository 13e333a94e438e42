// A localized setup as processes: its translations and its shared message file come with the
// resources, a silent run speaks the default language (statement texts translated, the texts in
// the trace log in their language's code page, the engine's own texts in the language too), the
// installation saves the language, and the maintenance run of the cached engine speaks it again.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/cache_paths.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/packages/test_product.h"
#include "tests/support/setup_fixture.h"

namespace quillset::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProduct = "{7B2C4E6A-8D0F-4A1C-9E3B-5D7F9A1C3E5B}";
constexpr const char* kRevision = "{7B2C4E6A-8D0F-4A1C-9E3B-5D7F9A1C3E5C}";
// The identifier ScriptOf gives the first statement, the key of its text.
constexpr const char* kFirstStatement = "{00000000-0000-4000-8000-000000000001}";

class LocalizedRun : public ::testing::Test {
 protected:
  LocalizedRun() {
    TestProduct product = OneFileProduct(kProduct, "Localized Product");
    product.package_code = kRevision;
    const std::string package = product.Build(work_.path(), "setup");
    const std::vector<Statement> statements = {
        {"Set Variable", {"GREETING", "Greetings"}},
        // The engine's own texts speak the run's language too.
        {"Extract 7Zip Archive", {"C:\\missing.7z", "C:\\none", "ARCHIVE", "", "TRUE", "TRUE"}},
        If("MAINTENANCE", "TRUE"), If("LANGUAGE", "German"), ExitWith("50"), End(), ExitWith("51"), End(),
        {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}},
        If("RESULT", "COMPLETE"), ExitWith("30"), End(), ExitWith("10")};
    ScriptSections sections{.product_code = kProduct, .revision_code = kRevision, .default_language = "German"};
    setup_ = std::make_unique<SetupFolder>(root_, ScriptOf(statements, sections));
    std::string messages;
    for (int line = 1; line <= 115; ++line) messages += (line == 20 ? "Laufzeitfehler im Setup-Skript:" : "") + std::string("\r\n");
    setup_->AddResources({{"Test Product.mtx", std::string(kFirstStatement) + "\r\n"},
                          {"translations.Map", "\r\n"},
                          {"translations.Original", "Greetings\r\n"},
                          {"translations.German", "Gr\xFC\xDF" "e\r\n"},  // Windows-1252
                          {"translations.French", "Salutations\r\n"},
                          {"shared.translations.German", messages}});
    setup_->AddFile("setup.msi", ReadFile(package));
  }

  TempDir work_, root_, prefix_;
  std::unique_ptr<SetupFolder> setup_;
};

TEST_F(LocalizedRun, TheDefaultLanguageIsSpokenSavedAndSpokenAgainByMaintenance) {
  EngineRun first = RunSetup(*setup_, prefix_.path(), {"/s"});
  ASSERT_EQ(first.process.exit_code, 30) << first.process.err << first.trace;
  // The installer's log in the trace log shows the variables: the translation in its own letters.
  EXPECT_NE(first.trace.find("GREETING,Grüße"), std::string::npos) << first.trace;
  EXPECT_NE(first.trace.find("LANGUAGE,German"), std::string::npos);
  EXPECT_NE(first.trace.find("ARCHIVE,\"Die Archivdatei wurde nicht gefunden\""), std::string::npos);

  // The cached engine's maintenance run reads the saved language.
  auto host = platform::posix::CreatePosixPlatform({prefix_.path(), {"/usr/bin/test"}});
  const std::string entry = std::string(platform::kUninstallKey) + "Test Product";
  std::string modify =
      platform::ReadRegistryString(host->platform().registry, platform::RootKey::kCurrentUser, entry, "ModifyPath");
  if (modify.empty())
    modify = platform::ReadRegistryString(host->platform().registry, platform::RootKey::kLocalMachine, entry, "ModifyPath");
  ASSERT_FALSE(modify.empty());
  const std::string cached = host->paths().ToHost(modify).value_or("");
  EXPECT_EQ(ReadFile(fs::path(cached).parent_path() / "setup.lan"), "German\r\n");
  ProcessResult maintenance = RunProcess({cached, "/s"}, {{"QUILLSET_PREFIX", prefix_.path()}}, 300);
  EXPECT_EQ(maintenance.exit_code, 50) << maintenance.err;
}

// LANGUAGE on a silent run's command line picks the language over the script's default, and the
// installation saves that one.
TEST_F(LocalizedRun, ALanguageOnTheCommandLineIsSpokenAndSaved) {
  EngineRun run = RunSetup(*setup_, prefix_.path(), {"/s", "LANGUAGE=French"});
  ASSERT_EQ(run.process.exit_code, 30) << run.process.err << run.trace;
  EXPECT_NE(run.trace.find("GREETING,Salutations"), std::string::npos) << run.trace;
  EXPECT_NE(run.trace.find("LANGUAGE,French"), std::string::npos);
  EXPECT_NE(run.trace.find("ARCHIVE,\"Le fichier d'archive est introuvable\""), std::string::npos);
  auto host = platform::posix::CreatePosixPlatform({prefix_.path(), {"/usr/bin/test"}});
  const std::string cache = platform::ReadRegistryString(host->platform().registry, platform::RootKey::kLocalMachine,
                                                         std::string(engine::kIdentityKey) + kProduct, "") +
                            platform::ReadRegistryString(host->platform().registry, platform::RootKey::kCurrentUser,
                                                         std::string(engine::kIdentityKey) + kProduct, "");
  ASSERT_FALSE(cache.empty());
  EXPECT_EQ(ReadFile(host->paths().ToHost(cache + "setup.lan").value_or("")), "French\r\n");
}

}  // namespace
}  // namespace quillset::testing
