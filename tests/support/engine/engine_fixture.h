// A whole engine context over a posix platform on a private prefix, for tests that run
// statements without start-up: the script is loaded as compilation leaves it and its
// statements are run in order through the engine's command table. Variables, components and
// what the statements record carry over from one script to the next.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/setup_fixture.h"
#include "tests/support/test_support.h"

namespace quillset::testing {

class EngineFixture {
 public:
  using SystemInPlace = std::function<std::unique_ptr<platform::System>(platform::System& host_system)>;

  // renderer: draws the dialogs of the statements the test runs; none by default.
  // system: makes the system the engine sees from the host's; the host's own by default.
  // machine_profile: the prefix's machine.profile; none by default.
  explicit EngineFixture(platform::Renderer* renderer = nullptr, const SystemInPlace& system = {},
                         const std::string& machine_profile = {});

  // Loads the script; installer-side statements start unreached. Throws on a script that
  // does not load.
  void Load(const std::vector<Statement>& statements);
  void Load(const std::string& script_text);
  // Loads the statements and runs each through its handler; throws when a command has none.
  void Run(const std::vector<Statement>& statements);

  std::string Var(const std::string& name) const { return engine.variables.GetVariable(name); }
  // The host path of a file or folder of drive C: under the prefix.
  std::string DriveC(const std::string& relative) const { return prefix / ("drive_c/" + relative); }
  platform::Platform& platform() { return view; }

  TempDir prefix;
  std::unique_ptr<platform::posix::PosixPlatform> host;
  std::unique_ptr<platform::System> system_in_place;
  platform::Platform view;  // the host's parts as the engine sees them
  engine::Engine engine;
  // Contexts a test puts in place of the engine's own for the statements it runs.
  msi::InstanceContext* instance = nullptr;
  commands::InstallerCommandContext* installer = nullptr;
};

}  // namespace quillset::testing
