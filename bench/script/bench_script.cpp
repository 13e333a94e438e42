// The script language at scale: compile plus a silent run of generated scripts of 20,000 and
// 200,000 statements (the larger may take at most 12 times as long), the statement loop's
// throughput with the refresh before every statement, with and without a language whose
// translations cover every translatable text (at least 0.9 of the speed without), and the speed
// of substitution.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/times_reporter.h"
#include "engine/engine.h"
#include "engine/predefined_variables.h"
#include "interp/statement_loop.h"
#include "platform/posix/posix_platform.h"
#include "script/compiler.h"
#include "tests/support/setup_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace quillset;
using testing::Statement;

Statement Set(const std::string& name, const std::string& value) { return {"Set Variable", {name, value}}; }
Statement If(const std::string& variable, const std::string& value) { return {"If", {variable, "0", value, "FALSE"}}; }
Statement ElseIf(const std::string& variable, const std::string& value) {
  return {"Else If", {variable, "0", value, "FALSE"}};
}
Statement Add(const std::string& variable, const std::string& amount) {
  return {"Mathematics", {"$" + variable + "$", amount, "0", variable}};
}

// Groups of 20 statements: assignments, arithmetic, an If/Else If/End block whose branches
// are taken in turn, and a forward jump over a dead branch to the group's label.
std::vector<Statement> MixedScript(size_t statements) {
  std::vector<Statement> script = {Set("K", "0"), Set("A", "0"), Set("B", "0"), Set("C", "0")};
  for (size_t group = 0; script.size() + 20 <= statements; ++group) {
    const std::string g = std::to_string(group);
    const std::string v = "V" + std::to_string(group % 97);
    script.push_back(Set(v, g));
    script.push_back(Add(v, "3"));
    script.push_back(Set("W", "$" + v + "$-" + g));
    script.push_back(If("K", std::to_string(group % 3)));
    script.push_back(Add("A", "1"));
    script.push_back(ElseIf("K", std::to_string((group + 1) % 3)));
    script.push_back(Add("B", "1"));
    script.push_back(Set("T", "$W$"));
    script.push_back({"Else", {}});
    script.push_back(Add("C", "1"));
    script.push_back({"End", {}});
    script.push_back({"GoTo Label", {"L" + g}});
    script.push_back(Set("NEVER", "run"));
    script.push_back(Add("NEVER", "1"));
    script.push_back(Set("NEVER", "again"));
    script.push_back({"Label", {"L" + g}});
    script.push_back(Add("K", "1"));
    script.push_back(If("K", "3"));
    script.push_back(Set("K", "0"));
    script.push_back({"End", {}});
  }
  while (script.size() < statements) script.push_back(Set("PAD", "x"));
  return script;
}

// A loop of Set Variable and If statements, left through a GoTo after `rounds` rounds.
std::vector<Statement> LoopScript(size_t rounds) {
  std::vector<Statement> script = {Set("N", "0"), {"Label", {"Top"}}};
  for (int i = 0; i < 4; ++i) {
    script.push_back(Set("X" + std::to_string(i), "$N$"));
    script.push_back(If("X" + std::to_string(i), "never"));
    script.push_back(Set("Y", "no"));
    script.push_back({"End", {}});
  }
  script.push_back(Add("N", "1"));
  script.push_back(If("N", std::to_string(rounds)));
  script.push_back({"GoTo Label", {"Out"}});
  script.push_back({"End", {}});
  script.push_back({"GoTo Label", {"Top"}});
  script.push_back({"Label", {"Out"}});
  return script;
}

// One engine over a posix platform on a private prefix, running a script silently from
// compilation to its end. Answers the number of statements run.
struct ScriptRunner {
  testing::TempDir prefix;
  std::unique_ptr<platform::posix::PosixPlatform> host =
      platform::posix::CreatePosixPlatform({prefix.path(), {"/usr/bin/bench"}});

  // translated: the run speaks German, whose translations repeat every translatable text of
  // the script, so that it runs as it does without one.
  size_t Run(const std::string& text, bool translated = false) {
    engine::Engine e(host->platform());
    auto loaded = script::LoadScript(text);
    if (!loaded.ok) throw std::runtime_error(loaded.error);
    e.script = std::move(loaded.script);
    if (translated) Localize(e);
    script::CompileTables tables;
    script::CompileResult compiled = script::Compile(e.script, e.variables, tables, e.resources);
    if (compiled.result != script::kCompiledSuccessfully) throw std::runtime_error(compiled.message);
    e.run.records.deferral = std::move(tables.deferral);
    e.variables.SetVariable("SILENT", "TRUE", "bench");
    commands::EngineServices services = e.Services();
    size_t statements = 0;
    interp::LoopHooks hooks;
    hooks.refresh = [&] {
      ++statements;
      engine::RefreshBeforeStatement(e);
    };
    interp::LoopResult result = interp::StatementLoop(services, e.commands, std::move(hooks)).Run();
    if (result.runtime_error) throw std::runtime_error(result.error_text);
    return statements;
  }

  // The translation files of the script's "Set Variable" and "If" texts, as the authoring tool
  // writes them into the support folder.
  void Localize(engine::Engine& e) {
    std::string keys, originals;
    for (size_t n = 0; n < e.script.statement_count(); ++n) {
      std::vector<size_t> slots;
      if (e.script.commands[n] == "Set Variable") slots = {2};
      if (e.script.commands[n] == "If") slots = {1, 3};
      for (size_t parameter : slots) {
        keys += e.script.identifiers[n] + "\r\n";
        originals += e.script.StatementParameter(n, parameter) + "\r\n";
      }
    }
    platform::FileSystem& files = host->platform().files;
    e.startup.support_folder = "C:\\support\\";
    e.script.title = "Bench";
    files.CreateDirectories(e.startup.support_folder);
    for (const auto& [name, content] : {std::pair<std::string, std::string>{"Bench.mtx", keys},
                                        {"translations.Original", originals},
                                        {"translations.German", originals}}) {
      auto file = files.Open(e.startup.support_folder + name, platform::OpenMode::kCreateTruncate);
      file->Write(content.data(), content.size());
    }
    e.variables.SetVariable("LANGUAGE", "German", "bench");
  }
};

void BM_CompileAndSilentRun(benchmark::State& state) {
  const std::string text = testing::ScriptOf(MixedScript(static_cast<size_t>(state.range(0))));
  ScriptRunner runner;
  for (auto _ : state) benchmark::DoNotOptimize(runner.Run(text));
  state.counters["statements"] = static_cast<double>(state.range(0));
}
// Repeated, and compared by their medians: a machine shared with other work disturbs single runs.
BENCHMARK(BM_CompileAndSilentRun)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(7);

void BM_StatementLoop(benchmark::State& state) {
  const std::string text = testing::ScriptOf(LoopScript(50000));
  ScriptRunner runner;
  size_t statements = 0;
  for (auto _ : state) statements += runner.Run(text, state.range(0) == 1);
  state.counters["statements_per_s"] = benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
}
// 0: no language; 1: every text translated. Alternated, so that both see the same machine.
BENCHMARK(BM_StatementLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);

// 1 MB of text holding 10,000 references to 100 variables.
void BM_Expand(benchmark::State& state) {
  vars::VariableStore store;
  for (int i = 0; i < 100; ++i) store.SetVariable("VALUE" + std::to_string(i), "substituted text " + std::to_string(i), "bench");
  std::string text;
  const std::string filler(90, 'x');
  for (int i = 0; text.size() < (1 << 20); ++i) text += filler + "$VALUE" + std::to_string(i % 100) + "$";
  for (auto _ : state) benchmark::DoNotOptimize(store.Expand(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Expand)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  quillset::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto small = reporter.Median("BM_CompileAndSilentRun/20000"), large = reporter.Median("BM_CompileAndSilentRun/200000");
  if (small && large)
    std::printf("scale ratio 200,000 / 20,000 statements (medians): %.2f (at most 12)\n", *large / *small);
  auto plain = reporter.Median("BM_StatementLoop/0"), translated = reporter.Median("BM_StatementLoop/1");
  if (plain && translated)
    std::printf("statement loop with a language / without (speed, medians): %.2f (at least 0.9)\n", *plain / *translated);
  benchmark::Shutdown();
}
