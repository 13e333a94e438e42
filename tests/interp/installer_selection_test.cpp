// The script's own control flow selects the installer's actions: component states steer which
// installer-side statements the loop reaches, and only those are recorded.
#include <gtest/gtest.h>

#include "interp/statement_loop.h"
#include "script/compiler.h"
#include "tests/support/engine/engine_fixture.h"

namespace quillset::interp {
namespace {

using testing::Statement;

// Holds copies of three parts of the run's records: the deferral marks indexed by statement
// position, the pending property pairs in the order they were added, and the parameter file lines.
struct Recorded {
  std::vector<std::string> deferral;
  commands::PropertyList pending;
  std::vector<std::string> parameter_file;
};

// Loads the statements, compiles them and then runs the loop. The compiled deferral table is
// copied into the run's records first, so the loop starts from the compiled marks rather than from
// an empty table.
Recorded RunRecording(const std::vector<Statement>& statements) {
  testing::EngineFixture fixture;
  engine::Engine& e = fixture.engine;
  fixture.Load(statements);
  script::CompileTables compiled;
  script::CompileResult result = script::Compile(e.script, e.variables, compiled, e.resources);
  EXPECT_EQ(result.result, script::kCompiledSuccessfully) << result.message;
  e.variables.manager().Clear();
  e.run.records.deferral = compiled.deferral;
  commands::EngineServices services = e.Services();
  // Empty hooks are passed because this script calls no plug-in.
  LoopResult run = StatementLoop(services, e.commands, {}).Run();
  EXPECT_FALSE(run.runtime_error) << run.error_text;
  const commands::ScriptRecords& records = e.run.records;
  // Returns copies because the records belong to the fixture's engine, which is destroyed when
  // this function returns.
  return {records.deferral, records.pending_properties, records.parameter_file};
}

// Help is defined FALSE, so the If at 3 fails and only the Else branch at 6 runs. The label loop
// passes through statement 11 twice, with N at 1 and then 2.
TEST(InstallerSelection, OnlyTheStatementsTheFlowReachesAreRecorded) {
  Recorded r = RunRecording({
      {"Define Component", {"Main", "TRUE", ""}},                                  // 0
      {"Define Component", {"Help", "FALSE", ""}},                                 // 1
      {"Get Component State", {"Help", "HELP"}},                                   // 2
      {"If", {"HELP", "0", "TRUE", "FALSE"}},                                      // 3
      {"Install Files", {"", "", "C:\\Help\\"}, "0000000A"},                       // 4
      {"Else", {}},                                                                // 5
      {"Create Folder", {"C:\\NoHelp"}, "0000000B"},                               // 6
      {"End", {}},                                                                 // 7
      {"Set Variable", {"N", "0"}},                                                // 8
      {"Label", {"again"}},                                                        // 9
      {"Mathematics", {"$N$", "1", "0", "N"}},                                     // 10
      {"Set Environment", {"COUNT", "$N$"}, "0000000C"},                           // 11
      {"If", {"N", "0", "2", "TRUE"}},                                             // 12
      {"GoTo Label", {"again"}},                                                   // 13
      {"End", {}},                                                                 // 14
  });
  // Statement 4, in the branch not taken, is FALSE, and the reached installer statements 6 and 11
  // are TRUE. Statement 8 is SKIP because Set Variable is not an installer-side statement.
  EXPECT_EQ(r.deferral[4], "FALSE");
  EXPECT_EQ(r.deferral[6], "TRUE");
  EXPECT_EQ(r.deferral[11], "TRUE");
  EXPECT_EQ(r.deferral[8], "SKIP");
  // The statement in the loop ran twice: two sets, the second run's values last.
  commands::PropertyList expected = {{"A0000000B", "TRUE"}, {"P0000000B_1", "C:\\NoHelp"},
                                     {"A0000000C", "TRUE"}, {"P0000000C_1", "1"},
                                     {"A0000000C", "TRUE"}, {"P0000000C_1", "2"}};
  // Each run of an installer statement adds an A-prefixed TRUE entry and its P-prefixed parameters
  // under the statement's id. Repeated keys are appended in run order rather than merged.
  EXPECT_EQ(r.pending, expected);
  // Only the number of parameter file lines is checked, not their content.
  EXPECT_EQ(r.parameter_file.size(), 12u);
}

}  // namespace
}  // namespace quillset::interp
