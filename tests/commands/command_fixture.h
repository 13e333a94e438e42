// Runs composed scripts statement by statement through the engine's handlers, over a posix
// platform on a private prefix.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine/engine_fixture.h"

namespace quillset::commands {

using testing::ScriptOf;
using Statements = std::vector<testing::Statement>;

class CommandFixture : public ::testing::Test {
 protected:
  // A statement's exception ends the run and reaches the test.
  void Run(const Statements& statements) { fixture_.Run(statements); }
  std::string Var(const std::string& name) const { return fixture_.Var(name); }
  std::string DriveC(const std::string& relative) const { return fixture_.DriveC(relative); }
  platform::Platform& platform() { return fixture_.platform(); }

  testing::EngineFixture fixture_;
  engine::Engine& engine_ = fixture_.engine;
  ScriptRecords& records_ = engine_.run.records;
};

}  // namespace quillset::commands
