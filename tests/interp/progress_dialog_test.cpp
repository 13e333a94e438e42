// A progress dialog shown without waiting while workers run on their threads: the dialog follows
// their reports once a second, and its Cancel button, once confirmed, stops a plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "commands/installer_commands.h"
#include "interp/statement_loop.h"
#include "tests/support/engine/engine_fixture.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/packages/test_product.h"
#include "tests/support/setup_fixture.h"
#include "tests/support/ui/headless_renderer.h"

namespace quillset::interp {
namespace {

constexpr const char* kSupport = "C:\\Support\\";

// The support folder with the progress dialog of the test forms; the progress protocol's
// variables defined, as start-up defines them.
void PrepareProgressDialog(engine::Engine& e) {
  e.platform.files.CreateDirectories(kSupport);
  platform::WriteWholeFile(e.platform.files, std::string(kSupport) + "progress.dfm",
                           testing::ReadFile(testing::SourcePath("tests/ui/forms/progress.dfm")));
  e.startup.support_folder = kSupport;
  e.progress.DefineReservedVariables();
}

// The user looks at the dialog again a moment later.
void WatchOn(testing::HeadlessRenderer& renderer, const testing::HeadlessRenderer::Action& action) {
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  renderer.Then(action);
}

TEST(ProgressDialog, FollowsAPluginAtWorkAndStopsItOnceCancelIsConfirmed) {
  testing::HeadlessRenderer renderer;
  testing::EngineFixture fixture(&renderer);
  engine::Engine& e = fixture.engine;
  PrepareProgressDialog(e);
  e.variables.SetVariable("PROGRESS", "0", "test");  // predefined in every run
  fixture.Load(testing::ScriptOf({{"Display Dialog", {"progress", "R", "FALSE", "", "", ""}},
                                  {"Long Work", {"pace:60", "sample_plugin.dll"}},
                                  {"Hide Dialog", {}}},
                                 "{6A1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B5C}", {"Long Work"}));
  e.dialogs.InitDialogs(kSupport);
  e.dialogs.RegisterDialog("0", std::string(kSupport) + "progress.dfm");

  // The user watches the plug-in's steps, thinks better of a first Cancel, then confirms a
  // second one once a later step is shown.
  auto shown_step = [&] {
    testing::HeadlessWindow* window = renderer.ShownWindow();
    return window ? window->Control("txtStatus").Property("Caption").value_or("") : "";
  };
  std::string refused_at;
  using Action = testing::HeadlessRenderer::Action;
  Action confirm = [&](testing::HeadlessRenderer& r) {
    if (shown_step() == refused_at) return WatchOn(r, confirm);
    r.QueueAnswer(platform::kIdYes);
    r.Click("btnCancel");
  };
  Action refuse = [&](testing::HeadlessRenderer& r) {
    if (!shown_step().starts_with("step ")) return WatchOn(r, refuse);
    refused_at = shown_step();
    r.QueueAnswer(platform::kIdNo);
    r.Click("btnCancel");
    r.Then(confirm);
  };
  renderer.Then(refuse);

  LoopHooks hooks;
  hooks.plugin_library_path = [&](size_t, const std::string&) {
    return fixture.host->paths().ToWindows(testing::BinPath("sample_plugin.dll"));
  };
  hooks.show_error = [](const std::string& text) { ADD_FAILURE() << text; };
  commands::EngineServices services = e.Services();
  auto start = std::chrono::steady_clock::now();
  LoopResult result = StatementLoop(services, e.commands, std::move(hooks)).Run();
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.runtime_error) << result.error_text;

  EXPECT_EQ(fixture.Var("R"), "NOTMODAL");
  EXPECT_EQ(fixture.Var("WINDOWHANDLE"), "0");
  ASSERT_EQ(renderer.message_boxes().size(), 2u);
  EXPECT_EQ(renderer.message_boxes()[0].text, "Are you sure you want to cancel?");
  // The refused Cancel changed nothing; the confirmed one stopped the plug-in before its end.
  // Undisturbed, the plug-in's two calls take twelve seconds.
  EXPECT_LT(took, std::chrono::seconds(6));
  EXPECT_EQ(fixture.Var("ABORT"), "TRUE");
  const testing::HeadlessWindow& window = renderer.WindowOf(e.dialogs.Find("0")->handle());
  EXPECT_EQ(window.Control("btnCancel").Property("Enabled"), "False");
  // The dialog showed the plug-in's steps while it worked.
  const auto& changes = window.changes();
  EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const auto& change) {
    return change.first == "pbMain" && change.second == "Position";
  }));
  EXPECT_EQ(window.Control("txtStatus").Property("Caption")->rfind("step ", 0), 0u)
      << *window.Control("txtStatus").Property("Caption");
}

// A second passes between any two looks at the clock, so the dialog's timer fires at every
// pump of the wait and each report a worker makes between two pumps can be seen.
class HurriedClock : public testing::ForwardingSystem {
 public:
  using ForwardingSystem::ForwardingSystem;
  uint64_t TickCountMs() override { return real_.TickCountMs() + 1000 * ++looks_; }

 private:
  std::atomic<uint64_t> looks_{0};
};

bool IsExtractionText(const std::string& text) { return text.ends_with("% complete"); }

TEST(ProgressDialog, FollowsARealExtractionAndARealInstallation) {
  namespace fs = std::filesystem;
  const char* product = "{7D1E2F30-4A5B-4C6D-8E9F-0A1B2C3D4E51}";
  testing::HeadlessRenderer renderer;
  testing::EngineFixture fixture(&renderer, [](platform::System& host) {
    return std::make_unique<HurriedClock>(host);
  });
  // zep.lib maps drive C: by the prefix of the process environment, as in a setup.
  testing::HostVariable environment("QUILLSET_PREFIX", fixture.prefix.path());
  engine::Engine& e = fixture.engine;

  // Sixteen parts of incompressible data, stored: the extraction lasts several pumps.
  testing::TempDir source;
  std::mt19937 random(7);
  std::vector<std::string> arguments = {"/usr/bin/7z", "a", "-bd", "-mx0", fixture.DriveC("media.7z")};
  for (int part = 0; part < 16; ++part) {
    std::string data(2 << 20, '\0');
    for (char& c : data) c = static_cast<char>(random());
    testing::WriteFile(source / ("part" + std::to_string(part) + ".bin"), data);
    arguments.push_back("part" + std::to_string(part) + ".bin");
  }
  auto packed = testing::RunProcess(arguments, {}, 120, source.path());
  ASSERT_EQ(packed.exit_code, 0) << packed.out << packed.err;
  testing::TempDir work;
  std::string package = testing::OneFileProduct(product, "Followed").Build(work.path(), "followed");
  fs::create_directories(fixture.DriveC("setup/data"));
  fs::copy_file(package, fixture.DriveC("setup/data/followed.msi"));

  PrepareProgressDialog(e);
  for (auto [name, value] :
       {std::pair{"PROGRESS", "0"}, {"MSIFILE", "C:\\setup\\data\\followed.msi"}, {"TITLE", "Followed"},
        {"PRODUCTCODE", product}, {"TARGETDIR", "C:\\Apps\\Followed\\"}, {"TEMPDIR", "C:\\tmp\\"},
        {"ALLUSERS", "TRUE"}, {"MAINTENANCE", "FALSE"}})
    e.variables.SetVariable(name, value, "test");
  fixture.Load(testing::ScriptOf({{"Display Dialog", {"progress", "R", "FALSE", "", "", ""}},
                                  {"Extract 7Zip Archive", {"C:\\media.7z", "C:\\Unpacked", "OUT", "", "TRUE", "TRUE"}},
                                  {"Apply Changes", {"Progress", "RESULT", "TRUE", "FALSE"}},
                                  {"Hide Dialog", {}}}));
  e.dialogs.InitDialogs(kSupport);
  e.dialogs.RegisterDialog("0", std::string(kSupport) + "progress.dfm");

  std::string data_folder = "C:\\setup\\data\\";
  commands::InstallerCommandContext installer;
  installer.data_folder = &data_folder;
  installer.support_folder = kSupport;
  installer.changes_applied = [](bool, bool) {};
  commands::EngineServices services = e.Services();
  services.installer = &installer;
  LoopHooks hooks;
  hooks.show_error = [](const std::string& text) { ADD_FAILURE() << text; };
  LoopResult result = StatementLoop(services, e.commands, std::move(hooks)).Run();
  ASSERT_FALSE(result.runtime_error) << result.error_text;
  ASSERT_EQ(fixture.Var("OUT"), "SUCCESS");
  ASSERT_EQ(fixture.Var("RESULT"), "COMPLETE") << fixture.Var("LASTERROR");
  EXPECT_EQ(testing::ReadFile(fixture.DriveC("Program Files (x86)/Followed/main.txt")), "main");

  // The dialog showed the extraction's files with their percentages, then the installer's steps,
  // its bar moving along.
  const testing::HeadlessWindow& window = renderer.WindowOf(e.dialogs.Find("0")->handle());
  std::vector<std::string> texts = window.History("txtStatus", "Caption");
  auto first_installer_text = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
    return !text.empty() && !IsExtractionText(text);
  });
  EXPECT_GE(std::count_if(texts.begin(), first_installer_text, IsExtractionText), 2) << ::testing::PrintToString(texts);
  EXPECT_NE(first_installer_text, texts.end()) << ::testing::PrintToString(texts);
  std::vector<std::string> positions = window.History("pbMain", "Position");
  EXPECT_GE(std::set<std::string>(positions.begin(), positions.end()).size(), 3u) << ::testing::PrintToString(positions);
}

}  // namespace
}  // namespace quillset::interp
