// Reading the dialogs of a wizard: 20 dialog files of 60 controls each, half in the text form
// and half in the binary form, as start-up loads them. The whole wizard load, preparation
// included, has 30 ms; reading the files should take a small part of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/designed_wizard.h"
#include "bench/support/times_reporter.h"
#include "commands/dialog_commands.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/forms/binary_form_writer.h"
#include "tests/support/test_support.h"
#include "ui/dialog_pool.h"
#include "ui/forms/binary_form_reader.h"
#include "ui/forms/text_form_reader.h"

namespace {

using namespace quillset;

using bench::kControls;
using bench::kDialogs;
using bench::DesignedDialog;

// The first kDialogs / 2 dialogs stay as designer text. The rest are converted to the binary form
// by reading the text and writing it back out.
struct Wizard {
  std::vector<std::string> text;    // the first half of the dialogs
  std::vector<std::string> binary;  // the second half
  size_t text_bytes = 0;
  size_t binary_bytes = 0;
  Wizard() {
    for (int i = 0; i < kDialogs; ++i) {
      std::string dialog = DesignedDialog(i);
      if (i < kDialogs / 2) {
        text.push_back(std::move(dialog));
      } else {
        // Each binary dialog passes through the text reader first, so both halves hold dialogs of
        // the same design.
        binary.push_back(testing::WriteBinaryForm(ui::forms::ReadTextForm(dialog, "page.dfm")));
      }
    }
    // Byte totals, used only for the summary line in main.
    for (const auto& file : text) text_bytes += file.size();
    for (const auto& file : binary) binary_bytes += file.size();
  }
};

// A static built once: the benchmarks and main's report share the same object.
const Wizard& TheWizard() {
  static const Wizard wizard;
  return wizard;
}

void BM_TextForms(benchmark::State& state) {
  const Wizard& wizard = TheWizard();
  for (auto _ : state) {
    // DoNotOptimize keeps the parsed result from being thrown away, so the read really happens.
    for (const std::string& file : wizard.text) benchmark::DoNotOptimize(ui::forms::ReadTextForm(file, "page.dfm"));
  }
  state.counters["files"] = static_cast<double>(wizard.text.size());
}
BENCHMARK(BM_TextForms)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_BinaryForms(benchmark::State& state) {
  const Wizard& wizard = TheWizard();
  for (auto _ : state) {
    for (const std::string& file : wizard.binary) benchmark::DoNotOptimize(ui::forms::ReadBinaryForm(file, "page.dfm"));
  }
  state.counters["files"] = static_cast<double>(wizard.binary.size());
}
BENCHMARK(BM_BinaryForms)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// What start-up and the first display of every page do: each file read into its own dialog form,
// then each form prepared (texts expanded, bound controls filled, handlers installed).
void BM_LoadAndPrepare(benchmark::State& state) {
  const Wizard& wizard = TheWizard();
  // All of this setup runs before the timed loop: the prefix, the page files and the variables.
  testing::TempDir prefix;
  auto host = platform::posix::CreatePosixPlatform({prefix.path(), {"/usr/bin/bench"}});
  platform::Platform& platform = host->platform();
  const std::string support = "C:\\Support\\";
  platform.files.CreateDirectories(support);
  std::vector<std::string> paths;
  for (size_t i = 0; i < wizard.text.size() + wizard.binary.size(); ++i) {
    // i runs over both halves, text dialogs first and then binary ones at i - text.size(), written
    // out as page0.dfm onward.
    const std::string& file = i < wizard.text.size() ? wizard.text[i] : wizard.binary[i - wizard.text.size()];
    paths.push_back(support + "page" + std::to_string(i) + ".dfm");
    platform::WriteWholeFile(platform.files, paths.back(), file);
  }
  vars::VariableStore variables;
  variables.SetVariable("TITLE", "Acme App", "");
  variables.SetVariable("TARGETDIR", "C:\\Program Files\\Acme\\App", "");
  // Values for what the pages refer to: $TITLE$ in captions, and VARIABLE_n for even n, matching
  // the hints on the designed controls.
  for (int n = 0; n < kControls; n += 2) variables.SetVariable("VARIABLE_" + std::to_string(n), "Choice number 3", "");
  script::MessageTable messages;
  script::Localization localization;
  ui::Progress progress(variables);
  commands::ComponentModel components;
  commands::DialogComponentChoices choices(components);
  // With a null renderer nothing is drawn; the caption is a fixed string.
  ui::DialogPool dialogs({.files = platform.files,
                          .system = platform.system,
                          .processes = platform.processes,
                          .renderer = nullptr,
                          .variables = variables,
                          .messages = messages,
                          .localization = localization,
                          .progress = progress,
                          .components = choices,
                          .window_caption = [] { return std::string("Acme App - Quillset Wizard"); }});
  for (auto _ : state) {
    // Each iteration re-initializes the pool on the support folder, then registers and prepares
    // every page, so all reading and preparing falls inside the timed loop.
    dialogs.InitDialogs(support);
    for (size_t i = 0; i < paths.size(); ++i) dialogs.RegisterDialog(std::to_string(i), paths[i]);
    for (size_t i = 0; i < paths.size(); ++i) dialogs.PrepareDialog(std::to_string(i));
  }
  state.counters["files"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_LoadAndPrepare)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  quillset::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto text = reporter.Median("BM_TextForms"), binary = reporter.Median("BM_BinaryForms");
  if (text && binary) {
    const Wizard& wizard = TheWizard();
    std::printf("%d dialogs of %d controls (%zu bytes of text, %zu bytes of binary forms): %.2f ms to read them all "
                "(medians; the wizard load has 30 ms)\n",
                kDialogs, kControls, wizard.text_bytes, wizard.binary_bytes,
                (*text + *binary) * 1e3);
  }
  if (auto whole = reporter.Median("BM_LoadAndPrepare"))
    std::printf("the whole wizard loaded from its files and every page prepared: %.2f ms (median; target 30 ms)\n",
                *whole * 1e3);
  benchmark::Shutdown();
}
