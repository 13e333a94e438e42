// A progress dialog shown without waiting while a plug-in works on its thread: the dialog follows
// the plug-in's reports once a second, and its Cancel button, once confirmed, stops the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "interp/statement_loop.h"
#include "tests/support/engine/engine_fixture.h"
#include "tests/support/setup_fixture.h"
#include "tests/support/ui/headless_renderer.h"

namespace quillset::interp {
namespace {

TEST(ProgressDialog, FollowsAPluginAtWorkAndStopsItOnceCancelIsConfirmed) {
  testing::HeadlessRenderer renderer;
  testing::EngineFixture fixture(&renderer);
  engine::Engine& e = fixture.engine;
  const std::string support = "C:\\Support\\";
  e.platform.files.CreateDirectories(support);
  platform::WriteWholeFile(e.platform.files, support + "progress.dfm",
                           testing::ReadFile(testing::SourcePath("tests/ui/forms/progress.dfm")));
  e.startup.support_folder = support;
  e.progress.DefineReservedVariables();
  e.variables.SetVariable("PROGRESS", "0", "test");  // predefined in every run
  fixture.Load(testing::ScriptOf({{"Display Dialog", {"progress", "R", "FALSE", "", "", ""}},
                                  {"Long Work", {"pace:60", "sample_plugin.dll"}},
                                  {"Hide Dialog", {}}},
                                 "{6A1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B5C}", {"Long Work"}));
  e.dialogs.InitDialogs(support);
  e.dialogs.RegisterDialog("0", support + "progress.dfm");

  // The user lets it run, thinks better of a first Cancel, then confirms a second one.
  auto wait = [&](int pumps) {
    for (int i = 0; i < pumps; ++i) renderer.Then([](testing::HeadlessRenderer&) {});
  };
  wait(10);
  renderer.QueueAnswer(platform::kIdNo);
  renderer.Then([](testing::HeadlessRenderer& r) { r.Click("btnCancel"); });
  wait(25);
  renderer.Then([](testing::HeadlessRenderer& r) {
    r.QueueAnswer(platform::kIdYes);
    r.Click("btnCancel");
  });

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

}  // namespace
}  // namespace quillset::interp
