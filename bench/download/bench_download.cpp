// The block download against the curl command, side by side: a 200 MB block served over the
// loopback address by the tests' server, fetched by the block download into a file and by
// `curl -o` into a file; the target is at least 0.95 of curl's speed. Then resuming a 200 MB
// download that stopped at 150 MB: the bytes that travel (about 50 MB) are reported.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/times_reporter.h"
#include "media/web_download.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/loopback_http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace quillset;

const fs::path kCache = QS_BENCH_CACHE;
const fs::path kPrefix = kCache / "download-prefix";
// Sizes written as shifts: 200 << 20 is 209,715,200 bytes and 150 << 20 is 157,286,400.
constexpr size_t kBlockSize = 200u << 20;
constexpr size_t kStoppedAt = 150u << 20;
// The target in the platform's Windows form; TargetHost names the same file on the host side.
constexpr char kTarget[] = "C:\\Downloads\\block.7zip";

// Shared by all three benchmarks through TheBench: one prefix, one Downloads folder, and one
// server that serves content at /block.7zip.
struct Bench {
  Bench() {
    // Every program run starts from an empty prefix.
    fs::remove_all(kPrefix);
    fs::create_directories(kPrefix);
    platform = platform::posix::CreatePosixPlatform({kPrefix.string(), {"bench_download"}});
    files().CreateDirectories("C:\\Downloads");
    testing::HttpBehaviour block;
    // content is a member initializer and is declared first, so it is already built when the
    // constructor body hands it to the server.
    block.body = content;
    server.Serve("/block.7zip", block);
  }
  platform::FileSystem& files() { return platform->platform().files; }
  fs::path TargetHost() const { return kPrefix / "drive_c" / "Downloads" / "block.7zip"; }

  // The progress callback returns true for every report; failure text is written to failure.
  bool Download(bool resume, std::string& failure) {
    media::DownloadState state;
    return media::DownloadBlock(files(), platform->platform().http, messages, state, server.Url("/block.7zip"),
                                kTarget, {}, resume, [](int, const std::string&) { return true; }, &failure);
  }

  std::shared_ptr<const std::string> content = std::make_shared<const std::string>(testing::PatternBytes(kBlockSize));
  std::unique_ptr<platform::posix::PosixPlatform> platform;
  script::MessageTable messages;
  testing::LoopbackHttpServer server;
};

// A function-local static: built on first use, then shared by every benchmark in the run.
Bench& TheBench() {
  static Bench bench;
  return bench;
}

void BM_DownloadBlock(benchmark::State& state) {
  Bench& bench = TheBench();
  for (auto _ : state) {
    state.PauseTiming();
    // Each timed download starts with no file at the target.
    fs::remove(bench.TargetHost());
    state.ResumeTiming();
    std::string failure;
    if (!bench.Download(false, failure)) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  // After the loop the file must hold exactly 209,715,200 bytes; otherwise the result is flagged.
  if (fs::file_size(bench.TargetHost()) != kBlockSize) state.SkipWithError("the file has the wrong size");
  // The byte count turns into a rate: three iterations count 3 × 200 MiB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockSize));
}

void BM_CurlCommand(benchmark::State& state) {
  Bench& bench = TheBench();
  const fs::path target = kCache / "curl-block.7zip";
  // -f turns HTTP errors into a nonzero exit, and -s silences the progress output.
  const std::string command = "curl -s -f -o '" + target.string() + "' '" + bench.server.Url("/block.7zip") + "'";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
  if (fs::file_size(target) != kBlockSize) state.SkipWithError("curl's file has the wrong size");
  fs::remove(target);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockSize));
}

// A download stopped at 150 MB, resumed: the counter is the body bytes the server sent.
void BM_ResumeFrom150MB(benchmark::State& state) {
  Bench& bench = TheBench();
  uint64_t transferred = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Rebuilds the stopped state as the first 150 MiB of the same content, so a resume can
    // continue from byte 157,286,400.
    std::ofstream(bench.TargetHost(), std::ios::binary | std::ios::trunc)
        .write(bench.content->data(), static_cast<std::streamsize>(kStoppedAt));
    // The counter is read before timing resumes. The difference afterwards is the body bytes this
    // resume sent, which is 52,428,800 if only the rest travels.
    uint64_t sent_before = bench.server.BodyBytesSent();
    state.ResumeTiming();
    std::string failure;
    if (!bench.Download(true, failure)) {
      state.SkipWithError(failure.c_str());
      break;
    }
    transferred = bench.server.BodyBytesSent() - sent_before;
  }
  // The counters hold the last iteration's count.
  state.counters["transferred_MB"] = static_cast<double>(transferred) / (1 << 20);
  state.counters["transferred_bytes"] = static_cast<double>(transferred);
}

BENCHMARK(BM_DownloadBlock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_CurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_ResumeFrom150MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fs::create_directories(kCache);
  quillset::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A ratio above 1 means the block download beat curl; it is computed for both best and median
  // times.
  auto ours = reporter.Best("BM_DownloadBlock"), curl = reporter.Best("BM_CurlCommand");
  auto ours_median = reporter.Median("BM_DownloadBlock"), curl_median = reporter.Median("BM_CurlCommand");
  if (ours && curl) {
    std::cout << "block download " << *ours * 1000 << " ms, curl " << *curl * 1000
              << " ms (best of 200 MB), speed ratio (curl time / download time) " << *curl / *ours
              << ", of the medians " << *curl_median / *ours_median << "\n";
  }
  benchmark::Shutdown();
  // Only the prefix is removed; the cache folder stays.
  fs::remove_all(kPrefix);
  return 0;
}
