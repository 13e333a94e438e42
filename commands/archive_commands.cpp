/*
 * Runs "Extract 7Zip Archive". The statement's parameters are expanded into a worker record, a
 * background task extracts the archive while reporting progress per entry, and afterwards the
 * outcome goes to the optional result variable. The worker's terminate flag is what the progress
 * callback reports back to the extractor.
 */
#include "commands/archive_commands.h"

#include "platform/win_path.h"
#include "ui/background_work.h"

namespace quillset::commands {
namespace {

// The inputs and outputs of one extraction worker, filled before it starts and read after
// it has finished.
struct DirectExtractMedia {
  std::string archive;
  std::string target_folder;
  std::string password;
  bool overwrite = false;
  bool keep_folders = false;
  std::string complete_text;
  // Handed to ui::RunBackgroundWork and read from the worker thread, hence atomic.
  std::atomic<bool> terminate_requested{false};
  bool succeeded = false;
  std::string error_text;

  void Run(EngineServices& services) {
    services.platform.files.CreateDirectories(target_folder);
    auto progress = [this, &services](const std::string& entry, int64_t done, int64_t total) {
      int64_t percent = ExtractionPercent(done, total);
      services.progress.Report(ExtractionProgressText(entry, percent, complete_text), 0, 100, percent);
      // Returning false asks the extraction to stop once termination has been requested.
      return !terminate_requested.load();
    };
    succeeded = services.archives.ExtractArchiveFiles(archive, password, target_folder, keep_folders, overwrite,
                                                      progress, error_text);
  }
};

void ExtractSevenZipArchive(Statement& statement) {
  EngineServices& services = statement.services;
  vars::VariableStore& variables = services.variables;
  DirectExtractMedia worker;
  worker.archive = variables.ExpandPath(statement.Parameter(1));
  worker.target_folder = variables.ExpandPath(statement.Parameter(2));
  const std::string result_name = statement.Parameter(3);
  worker.password = variables.Expand(statement.Parameter(4));
  worker.overwrite = vars::IsTrue(statement.Parameter(5));
  worker.keep_folders = vars::IsTrue(statement.Parameter(6));
  // Everything the worker needs is gathered before it starts, so the worker reads no statement
  // parameters.
  worker.complete_text = services.messages.Get(script::kMsgComplete);

  ui::RunBackgroundWork(services.progress, worker.terminate_requested, [&] { worker.Run(services); });

  // Without a result name the outcome is dropped, though the extraction has still run.
  if (result_name.empty()) return;
  statement.Assign(statement.ResultVariable(result_name), worker.succeeded ? "SUCCESS" : worker.error_text);
}

}  // namespace

int64_t ExtractionPercent(int64_t done, int64_t total) {
  // One is added so the bar moves from the first entry: 0 of 200 gives 1, 199 of 200 gives 100,
  // and 200 of 200 gives 101, which is capped to 100. A total of 0 gives 1.
  int64_t percent = total > 0 ? done * 100 / total + 1 : 1;
  return percent > 100 ? 100 : percent;
}

std::string ExtractionProgressText(const std::string& entry_name, int64_t percent, const std::string& complete_text) {
  return platform::ExtractFileName(entry_name) + ", " + std::to_string(percent) + complete_text;
}

void RegisterArchiveCommands(CommandTable& table) { table.Add("Extract 7Zip Archive", ExtractSevenZipArchive); }

}  // namespace quillset::commands
