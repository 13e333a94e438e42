// From the start of an interactive run to its first wizard page on the screen, with the 20
// designed dialogs of 60 controls that start-up loads (half in the text form, half in the
// binary form): the target is under 0.5 s. Also the memory the run holds then. Runs a setup as
// a process, five times, on the display of its environment:
//   tests/window/run-under-display.sh build/bin/bench_wizard_start
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/designed_wizard.h"
#include "tests/support/atspi/accessible.h"
#include "tests/support/forms/binary_form_writer.h"
#include "tests/support/setup_fixture.h"
#include "ui/forms/text_form_reader.h"

namespace {

using namespace quillset;
using Clock = std::chrono::steady_clock;

// The largest resident size of the process so far, in KiB.
long PeakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main() {
  testing::TempDir root;
  std::vector<testing::Statement> pages;
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < bench::kDialogs; ++i) {
    const std::string name = "page" + std::to_string(i);
    pages.push_back({"Display Dialog", {name, "R", "TRUE", "", "", ""}});
    std::string dialog = bench::DesignedDialog(i);
    if (i >= bench::kDialogs / 2) dialog = testing::WriteBinaryForm(ui::forms::ReadTextForm(dialog, name + ".dfm"));
    files.emplace_back(name + ".dfm", dialog);
  }
  testing::SetupFolder setup(root, testing::ScriptOf(pages));
  setup.AddResources(files);
  setup.AddFile("setup.msi", "package");

  std::vector<double> seconds;
  long peak = 0;
  for (int run = 0; run < 5; ++run) {
    testing::TempDir prefix;
    const auto start = Clock::now();
    testing::atspi::RunningProgram program({setup.engine()}, {{"QUILLSET_PREFIX", prefix.path()}});
    testing::atspi::AccessibleApp app(program);
    testing::atspi::WaitUntil(
        [&] {
          for (const auto& window : app.Windows())
            if (window.Name().starts_with("Page 0") && window.Showing()) return true;
          return false;
        },
        testing::atspi::kDefaultTimeout, "the first page");
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    peak = std::max(peak, PeakResidentKiB(program.Pid()));
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("first wizard page of %d dialogs x %d controls: median %.3f s (min %.3f, max %.3f; target 0.5 s)\n",
              bench::kDialogs, bench::kControls, seconds[seconds.size() / 2], seconds.front(), seconds.back());
  std::printf("peak resident memory at the first page: %.1f MiB\n", peak / 1024.0);
  return 0;
}
