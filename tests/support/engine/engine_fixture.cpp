/*
 * Builds the engine context for tests. It is a posix platform on the fixture's prefix, optionally
 * seen through a replacement system, with an engine over that view. Load compiles script text and
 * resets the deferral records to one entry per command. Run loads statements and calls each
 * command's handler in order, with services that may carry contexts supplied by the test. Members
 * initialise in declaration order, so host and system_in_place exist before view is built from
 * them, and view exists before engine.
 */
#include "tests/support/engine/engine_fixture.h"

#include <stdexcept>

#include "commands/statement.h"
#include "platform/win_path.h"
#include "script/compiler.h"
#include "script/loaded_script.h"

namespace quillset::testing {

namespace {

std::unique_ptr<platform::posix::PosixPlatform> HostWith(const std::string& prefix, platform::Renderer* renderer,
                                                         const std::string& machine_profile) {
  // An empty profile writes no file, so the prefix has no machine.profile.
  if (!machine_profile.empty()) WriteFile(prefix + "/machine.profile", machine_profile);
  auto host = platform::posix::CreatePosixPlatform({prefix, {"/usr/bin/test"}});
  host->platform().renderer = renderer;
  return host;
}

platform::Platform ViewOf(platform::Platform& host, platform::System* system) {
  // Without a replacement system the view is the host's platform. Otherwise every part is the
  // host's except the system.
  if (!system) return host;
  return {host.files, *system, host.registry, host.dialogs, host.libraries, host.http, host.processes, host.installer,
          host.renderer, host.display};
}

}  // namespace

EngineFixture::EngineFixture(platform::Renderer* renderer, const SystemInPlace& system,
                             const std::string& machine_profile)
    : host(HostWith(prefix.path(), renderer, machine_profile)),
      system_in_place(system ? system(host->platform().system) : nullptr),
      view(ViewOf(host->platform(), system_in_place.get())),
      // The built archive library, by its host path seen from drive Z:.
      engine(view, host->paths().ToWindows(BinPath("zep.lib"))) {
  // The temp folder comes from the host's system, not the replacement, and gets a trailing
  // backslash.
  engine.startup.temp_folder = platform::IncludeTrailingBackslash(host->platform().system.TempFolder());
}

void EngineFixture::Load(const std::vector<Statement>& statements) { Load(ScriptOf(statements)); }

void EngineFixture::Load(const std::string& script_text) {
  script::LoadResult loaded = script::LoadScript(script_text);
  if (!loaded.ok) throw std::runtime_error(loaded.error);
  engine.script = std::move(loaded.script);
  auto& deferral = engine.run.records.deferral;
  deferral.clear();
  // Installer-side commands get "FALSE" and all others "SKIP", one entry per command in order.
  // Clearing first keeps entries from an earlier load from remaining.
  for (const auto& command : engine.script.commands)
    deferral.push_back(script::IsInstallerSideCommand(command) ? "FALSE" : "SKIP");
}

void EngineFixture::Run(const std::vector<Statement>& statements) {
  Load(statements);
  commands::EngineServices services = engine.Services();
  // A null field leaves the engine's own context in the services.
  if (instance) services.instance = instance;
  if (installer) services.installer = installer;
  for (size_t n = 0; n < engine.script.statement_count(); ++n) {
    commands::Handler handler = engine.commands.Find(engine.script.commands[n]);
    if (!handler) throw std::runtime_error("no handler for " + engine.script.commands[n]);
    // Each statement is built with its index n in the loaded script.
    commands::Statement statement(services, n);
    handler(statement);
  }
}

}  // namespace quillset::testing
