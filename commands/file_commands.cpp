#include "commands/file_commands.h"

#include <array>
#include <atomic>

#include "commands/architecture.h"
#include "commands/file_search.h"
#include "platform/pe_file_version.h"
#include "ui/background_work.h"
#include "vars/expression.h"

namespace quillset::commands {
namespace {

// "Expanded, path-expanded": Expand, then path expansion of the result.
std::string ExpandedPath(Statement& statement, size_t k) {
  auto& variables = statement.services.variables;
  return variables.ExpandPath(variables.Expand(statement.Parameter(k)));
}

void DoesFileOrFolderExist(Statement& statement) {
  RedirectionGuard guard(statement.services);
  const std::string name = statement.ResultVariable(statement.Parameter(1));
  const std::string path = ExpandedPath(statement, 2);
  const bool want_file = vars::IsTrue(statement.Parameter(3));
  // GetFileAttributes of the empty path fails; the host would answer for its current folder.
  std::optional<uint32_t> attributes;
  if (!path.empty()) attributes = statement.services.platform.files.GetAttributes(path);
  const bool is_folder = attributes && (*attributes & platform::kAttributeDirectory) != 0;
  statement.Assign(name, vars::BoolText(attributes && is_folder != want_file));
}

void FindAllFiles(Statement& statement) {
  EngineServices& services = statement.services;
  RedirectionGuard guard(services);
  const std::string pattern = ExpandedPath(statement, 1);
  const bool recurse = vars::IsTrue(statement.Parameter(2));
  const bool include_folders = vars::IsTrue(statement.Parameter(3));
  // The guard is per thread: the worker engages its own, or it would search the redirected
  // system folder while the statement's guard shows the native one.
  const bool guard_acts = GuardActs(services);

  PathList found;
  std::atomic<bool> terminate{false};
  ui::RunBackgroundWork(services.progress, terminate, [&] {
    RedirectionGuard worker_guard(services.platform.files, guard_acts);
    int32_t& counter = services.system_state.search_counter;
    FileSearch search(services.platform.files, recurse, include_folders);
    search.terminate = &terminate;
    search.on_folder = [&] {
      counter = (counter + 1) % 101;
      services.progress.Report("$IGNORE$", 0, 100, counter);
    };
    search.on_file = [&](const std::string& path) { services.progress.Report(path, 0, 100, -1); };
    found = search.Run(pattern);
  });

  const std::string name = statement.ReferencedResultVariable(statement.Parameter(4));
  statement.Assign(name, found.TakeDelimited());
}

void DeleteFilesRecursive(Statement& statement) {
  RedirectionGuard guard(statement.services);
  platform::FileSystem& files = statement.services.platform.files;
  const std::string pattern = statement.services.variables.ExpandPath(statement.Parameter(1));
  const FileSearch search(files, true, true);
  PathList listed = search.Run(pattern);
  for (;;) {
    for (size_t k = listed.size(); k-- > 0;) {
      const std::string entry(listed[k]);
      files.SetAttributes(entry, platform::kAttributeNormal);
      files.DeleteFile(entry);  // folders fail here
    }
    for (size_t k = listed.size(); k-- > 0;) files.RemoveDirectory(std::string(listed[k]));
    PathList again = search.Run(pattern);
    // Another round while a round removed something. A round that left as many entries, or
    // more (a program filling the folder meanwhile), ends the statement rather than racing it.
    if (again.size() >= listed.size()) break;
    listed = std::move(again);
  }
}

// The fixed file version's four fields; zeros for a file without one.
std::array<uint32_t, 4> FileVersionFields(EngineServices& services, const std::string& path) {
  const platform::PeVersion parts =
      platform::ReadPeVersion(services.platform.files, path).version.value_or(platform::PeVersion{});
  return {parts[0], parts[1], parts[2], parts[3]};
}

void GetFileVersion(Statement& statement) {
  RedirectionGuard guard(statement.services);
  const std::array<uint32_t, 4> fields = FileVersionFields(statement.services, ExpandedPath(statement, 1));
  const std::string text = std::to_string(fields[0]) + "." + std::to_string(fields[1]) + "." +
                           std::to_string(fields[2]) + "." + std::to_string(fields[3]);
  statement.Assign(statement.ReferencedResultVariable(statement.Parameter(2)), text);
}

void CheckFileVersion(Statement& statement) {
  RedirectionGuard guard(statement.services);
  const std::string name = statement.ResultVariable(statement.Parameter(1));
  const std::array<uint32_t, 4> file = FileVersionFields(statement.services, ExpandedPath(statement, 2));
  std::array<uint32_t, 4> reference{};
  if (vars::IsTrue(statement.Parameter(3))) {
    reference = FileVersionFields(statement.services, ExpandedPath(statement, 4));
  } else {
    // Fields as CompareVersions reads them, compared as unsigned: a negative one is above all.
    const std::array<int32_t, 4> fields =
        vars::ReadVersionFields(statement.services.variables.Expand(statement.Parameter(5)));
    for (size_t k = 0; k < 4; ++k) reference[k] = static_cast<uint32_t>(fields[k]);
  }
  statement.Assign(name, vars::BoolText(file > reference));
}

void CheckDiskSpace(Statement& statement) {
  RedirectionGuard guard(statement.services);
  const std::string path = statement.services.variables.ExpandPath(statement.Parameter(2));
  const bool free_space = vars::IsTrue(statement.Parameter(3));
  std::optional<platform::DiskSpace> space = statement.services.platform.files.VolumeSpace(path);
  const uint64_t bytes = !space ? 0 : free_space ? space->available : space->total;
  statement.Assign(statement.ReferencedResultVariable(statement.Parameter(1)), std::to_string(bytes));
}

}  // namespace

void RegisterFileCommands(CommandTable& table) {
  table.Add("Does File/Folder Exist", DoesFileOrFolderExist);
  table.Add("Find All Files", FindAllFiles);
  table.Add("Delete Files Recursive", DeleteFilesRecursive);
  table.Add("Get File Version", GetFileVersion);
  table.Add("Check File Version", CheckFileVersion);
  table.Add("Check Disk Space", CheckDiskSpace);
}

}  // namespace quillset::commands
