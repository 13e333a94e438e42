// Whatever a web server answers: the input is sent as it is, as the answer to the block
// download's HEAD and to its GET, by a loopback server, and the real download writes into a
// prefix of its own. It must neither crash nor hang, and no file but its target may appear.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "media/web_download.h"
#include "platform/posix/posix_http.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/loopback_http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace quillset;

constexpr char kTarget[] = "C:\\Data\\block.7zip";

struct Harness {
  Harness() {
    fs::create_directories(prefix);
    platform = platform::posix::CreatePosixPlatform({prefix.string(), {"fuzz_http_answer"}});
    files().CreateDirectories("C:\\Data");
  }
  ~Harness() {
    std::error_code ignored;
    fs::remove_all(prefix, ignored);
  }
  platform::FileSystem& files() { return platform->platform().files; }

  static platform::posix::HttpLimits Limits() {
    platform::posix::HttpLimits limits;
    limits.connect_timeout_ms = 300;  // a redirection may lead anywhere
    limits.stall_seconds = 2;
    return limits;
  }

  // Every file of drive C: but the target.
  bool OnlyTheTarget() const {
    fs::path target = prefix / "drive_c" / "Data" / "block.7zip";
    for (const auto& entry : fs::recursive_directory_iterator(prefix / "drive_c"))
      if (!entry.is_directory() && entry.path() != target) {
        std::cerr << "written outside the target: " << entry.path() << "\n";
        return false;
      }
    return true;
  }

  fs::path prefix = fs::temp_directory_path() / ("fuzz_http_answer." + std::to_string(std::random_device()()));
  std::unique_ptr<platform::posix::PosixPlatform> platform;
  platform::posix::PosixHttp http{Limits()};
  script::MessageTable messages;
  media::DownloadState state;
  testing::LoopbackHttpServer server;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  if (size == 0) return 0;
  testing::HttpBehaviour answer;
  answer.raw_answer.assign(reinterpret_cast<const char*>(data), size);
  harness.server.Serve("*", answer);
  harness.server.ClearRequests();  // kept for the tests' questions only
  // Half of the inputs find a partial file to resume.
  if (size % 2 == 0) {
    harness.files().DeleteFile(kTarget);
  } else if (harness.files().FileSize(kTarget).value_or(0) < 4096) {
    platform::WriteWholeFile(harness.files(), kTarget, std::string(5000, 'p'));
  }
  std::string failure;
  bool downloaded = media::DownloadBlock(harness.files(), harness.http, harness.messages, harness.state,
                                         harness.server.Url("/block.7zip"), kTarget, {}, true,
                                         [](int percentage, const std::string&) {
                                           if (percentage < 0 || percentage > 100) std::abort();
                                           return true;
                                         },
                                         &failure);
  if (!downloaded && failure.empty()) std::abort();
  if (!harness.OnlyTheTarget()) std::abort();
  return 0;
}
