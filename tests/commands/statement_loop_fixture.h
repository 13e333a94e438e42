// Runs composed scripts through the engine's statement loop over a posix platform on a private
// prefix, as a run does after start-up: a statement's failure ends the loop with its run-time
// error text ("Runtime error in setup script:" ... "Line n: message").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/statement_loop.h"
#include "tests/support/engine/engine_fixture.h"

namespace quillset::commands {

using Statements = std::vector<testing::Statement>;

class StatementLoopTest : public ::testing::Test {
 protected:
  explicit StatementLoopTest(const std::string& machine_profile = "") : fixture_(nullptr, {}, machine_profile) {
    engine_.progress.DefineReservedVariables();
  }

  interp::LoopResult RunLoop(const Statements& statements) {
    fixture_.Load(statements);
    EngineServices services = engine_.Services();
    return interp::StatementLoop(services, engine_.commands, {}).Run();
  }
  // Runs the statements; a run-time error fails the test.
  void Run(const Statements& statements) {
    interp::LoopResult result = RunLoop(statements);
    EXPECT_FALSE(result.runtime_error) << result.error_text;
  }
  std::string Var(const std::string& name) const { return fixture_.Var(name); }
  void SetVar(const std::string& name, const std::string& value) { engine_.variables.SetVariable(name, value, ""); }
  // The host path of a path of drive C:, and its Windows name ("dir/a.txt" -> "C:\dir\a.txt").
  std::string DriveC(const std::string& relative) const { return fixture_.DriveC(relative); }
  static std::string OnC(std::string relative) {
    for (char& c : relative) {
      if (c == '/') c = '\\';
    }
    return "C:\\" + relative;
  }
  platform::Platform& platform() { return fixture_.platform(); }

  testing::EngineFixture fixture_;
  engine::Engine& engine_ = fixture_.engine;
};

}  // namespace quillset::commands
