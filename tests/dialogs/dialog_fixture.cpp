/*
 * Sets up dialog tests on the engine fixture's drive C:. The constructor makes the support folder
 * and defines the variables a run starts with. AddDialog and AddRules write form and rules files
 * into that folder, and Load loads the script and registers the forms. RunLoaded then drives the
 * statement loop, so files must be written before Load, and Load must come before RunLoaded.
 */
#include "tests/dialogs/dialog_fixture.h"

#include <filesystem>

#include "engine/predefined_variables.h"
#include "interp/statement_loop.h"

namespace quillset::testing {

DialogTest::DialogTest() {
  std::filesystem::create_directories(fixture.DriveC("support"));
  engine.startup.support_folder = kSupport;
  // The variables a run starts with (PROGRESS, WINDOWHANDLE, NEWLINE, ...).
  engine::DefinePreInitializationVariables(engine);
  engine::DefineInitializationVariables(engine);
  engine.progress.DefineReservedVariables();
}

void DialogTest::AddDialog(const std::string& name, const std::string& text) {
  WriteFile(fixture.DriveC("support/" + name + ".dfm"),
            text.empty() ? ReadFile(SourcePath("tests/dialogs/forms/" + name + ".dfm")) : text);
}

void DialogTest::AddRules(const std::string& name, const std::string& rules) {
  WriteFile(fixture.DriveC("support/" + name + ".dfm.zepf"), rules);
}

void DialogTest::Load(const std::vector<Statement>& statements) {
  fixture.Load(statements);
  engine.dialogs.InitDialogs(kSupport);
  const script::LoadedScript& script = engine.script;
  // Each enabled "Display Dialog" gets its own form keyed by its statement number, so two
  // statements naming the same file get separate forms. Disabled statements get none.
  for (size_t n = 0; n < script.statement_count(); ++n)
    if (script.commands[n] == "Display Dialog" && !script.IsDisabled(n))
      engine.dialogs.RegisterDialog(std::to_string(n), kSupport + script.StatementParameter(n, 1) + ".dfm");
}

void DialogTest::RunLoaded() {
  commands::EngineServices services = engine.Services();
  interp::LoopResult result = interp::StatementLoop(services, engine.commands, {}).Run();
  EXPECT_FALSE(result.runtime_error) << result.error_text;
}

std::string DialogTest::Shown(const std::string& control, const std::string& property) const {
  return renderer.Control(control).Property(property).value_or("<none>");
}

void DialogTest::MakeFolders(const std::vector<std::string>& relative) {
  for (const std::string& folder : relative) std::filesystem::create_directories(fixture.DriveC(folder));
}

}  // namespace quillset::testing
