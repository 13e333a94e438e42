// The file statements at scale (issue 14):
// - "Find All Files" over a tree of 100,000 files, the statement as a run has it (its worker
//   thread, a progress report per file, the delimited result), side by side with `find` over the
//   same tree printing every file; the target is at least 0.8 of find's speed.
// - "Read from Text File" line by line through files of 10 and 100 MB: the open file keeps its
//   position, so ten times the size takes about ten times as long (linear, not quadratic).
// The tree and the files are made once in the build's cache folder. Prints the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/support/times_reporter.h"
#include "engine/engine.h"
#include "platform/posix/posix_platform.h"
#include "script/loaded_script.h"
#include "tests/support/setup_fixture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace quillset;

const fs::path kCache = QS_BENCH_CACHE;
const fs::path kTree = kCache / "tree-100000";
constexpr int kTopFolders = 10, kSubFolders = 10, kFilesPerFolder = 1000;

std::string Windows(const fs::path& host) {
  std::string path = "Z:" + host.string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// 10 folders of 10 folders of 1,000 files each: 100,000 small files.
void MakeTree() {
  if (fs::exists(kTree / "complete")) return;
  fs::remove_all(kTree);
  for (int top = 0; top < kTopFolders; ++top) {
    for (int sub = 0; sub < kSubFolders; ++sub) {
      const fs::path folder = kTree / ("folder" + std::to_string(top)) / ("part" + std::to_string(sub));
      fs::create_directories(folder);
      for (int file = 0; file < kFilesPerFolder; ++file)
        std::ofstream(folder / ("file" + std::to_string(file) + (file % 2 ? ".txt" : ".dat"))) << file;
    }
  }
  std::ofstream(kTree / "complete") << "made";
}

// A text file of about `megabytes` MB in lines of 20 to 200 characters with CR LF ends.
fs::path MakeTextFile(int megabytes) {
  const fs::path path = kCache / ("lines-" + std::to_string(megabytes) + "mb.txt");
  if (fs::exists(path)) return path;
  std::mt19937 random(megabytes);
  std::ofstream out(path.string() + ".part", std::ios::binary);
  const uint64_t size = uint64_t(megabytes) << 20;
  std::string line;
  for (uint64_t written = 0; written < size; written += line.size()) {
    line.assign(20 + random() % 181, 'a' + static_cast<char>(random() % 26));
    line += "\r\n";
    out << line;
  }
  out.close();
  fs::rename(path.string() + ".part", path);
  return path;
}

// One engine over a posix platform on a private prefix, with a one-statement script whose
// handler the benchmarks call directly.
struct StatementRunner {
  testing::TempDir prefix;
  std::unique_ptr<platform::posix::PosixPlatform> host =
      platform::posix::CreatePosixPlatform({prefix.path(), {"/usr/bin/bench"}});
  engine::Engine engine{host->platform()};
  commands::EngineServices services = engine.Services();

  explicit StatementRunner(const testing::Statement& statement) {
    engine.progress.DefineReservedVariables();
    auto loaded = script::LoadScript(testing::ScriptOf({statement}));
    if (!loaded.ok) throw std::runtime_error(loaded.error);
    engine.script = std::move(loaded.script);
    engine.run.records.deferral = {"SKIP"};
  }
  void Run() {
    commands::Statement statement(services, 0);
    engine.commands.Find(engine.script.commands[0])(statement);
  }
  std::string Var(const std::string& name) { return engine.variables.GetVariable(name); }
};

void BM_FindAllFiles(benchmark::State& state) {
  StatementRunner runner({"Find All Files", {Windows(kTree) + "\\*.*", "TRUE", "FALSE", "FOUND"}});
  for (auto _ : state) runner.Run();
  const std::string value = runner.Var("FOUND");
  const size_t found = static_cast<size_t>(std::count(value.begin(), value.end(), '|')) + 1;
  state.counters["files"] = static_cast<double>(found);
  if (found != 100001) state.SkipWithError(("found " + std::to_string(found) + " files").c_str());
}
BENCHMARK(BM_FindAllFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5);

// find printing every file, as the statement lists them, into a pipe that is read to its end.
void BM_Find(benchmark::State& state) {
  const std::string command = "find '" + kTree.string() + "' -type f";
  size_t found = 0;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[1 << 16];
    found = 0;
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      found += static_cast<size_t>(std::count(buffer, buffer + got, '\n'));
    if (pclose(pipe) != 0) state.SkipWithError("find failed");
  }
  state.counters["files"] = static_cast<double>(found);
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5);

void BM_ReadTextFileLines(benchmark::State& state) {
  const fs::path file = MakeTextFile(static_cast<int>(state.range(0)));
  StatementRunner runner({"Read from Text File", {Windows(file), "LINE", "DONE"}});
  size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    do {
      runner.Run();
      ++lines;
    } while (runner.Var("DONE") == "FALSE");
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}
BENCHMARK(BM_ReadTextFileLines)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fs::create_directories(kCache);
  MakeTree();
  bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto statement = reporter.Median("BM_FindAllFiles"), find = reporter.Median("BM_Find");
  if (statement && find)
    std::printf("Find All Files %.1f ms, find %.1f ms (medians): %.2f of find's speed (at least 0.8)\n",
                *statement * 1000, *find * 1000, *find / *statement);
  auto small = reporter.Median("BM_ReadTextFileLines/10"), large = reporter.Median("BM_ReadTextFileLines/100");
  if (small && large)
    std::printf("Read from Text File: 10 MB %.0f ms, 100 MB %.0f ms (medians): ratio %.2f (linear: about 10)\n",
                *small * 1000, *large * 1000, *large / *small);
  benchmark::Shutdown();
}
