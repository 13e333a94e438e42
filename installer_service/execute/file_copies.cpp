/*
 * Plans the DuplicateFiles, RemoveDuplicateFiles and MoveFiles actions. Each planner skips rows
 * whose component does not install or whose folder cannot be resolved from the session's
 * properties, then pushes one step per row or record item. Each step's run lambda captures the
 * context by reference and the paths by value, so the context must outlive the action. Duplicates
 * made at run time are appended to context.added as "DuplicateFile" items holding the component
 * and path. PlanRemoveDuplicateFiles reads those back, with the component at index 1 and the path
 * at index 2.
 */
#include "installer_service/execute/file_copies.h"

#include "installer_service/execute/file_actions.h"
#include "platform/win_path.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

// A component that the selection does not know counts as not installing.
bool Installs(const InstallContext& context, const std::string& component) {
  auto found = context.selection.components.find(component);
  return found != context.selection.components.end() && found->second.Installs();
}

// The folder a property names (a Directory row's key names its folder); empty when it is not set.
std::string FolderOf(const InstallContext& context, const std::string& property) {
  // An unset property yields the empty text, which callers treat as no folder. A set one gets a
  // trailing backslash so a name can be appended directly.
  const std::string folder = context.session.properties.Get(property);
  return folder.empty() ? folder : IncludeTrailingBackslash(folder);
}

std::string DataText(const std::string& path) {
  return "File: " + ExtractFileName(path) + ", Directory: " + ExtractFilePath(path);
}

// Where the File table's file lies once this installation is done; empty when its component is
// not installed then.
std::string InstalledPath(InstallContext& context, const std::string& file) {
  auto rows = context.session.database
                  ->Query("SELECT `Component_`, `FileName` FROM `File` WHERE `File`=?",
                          {Field{Field::Kind::kString, 0, file}})
                  .rows;
  // A DuplicateFile row naming a file absent from the File table aborts planning rather than being
  // skipped.
  if (rows.empty()) throw InstallFailure("The file " + file + " to duplicate is not in the package.");
  auto component = context.selection.components.find(rows[0].Text(0));
  if (component == context.selection.components.end()) return "";
  const ComponentState& state = component->second;
  // A component that does not install now still counts when it is already installed locally and is
  // not being removed, since its file then stays where it is.
  if (!state.Installs() && (state.installed != kLocal || state.Removes())) return "";
  const std::string folder = context.directories.Target(state.directory);
  return folder.empty() ? folder : folder + LongName(rows[0].Text(1));
}

// Only these two characters make a name a pattern, as MatchesWildcard understands it.
bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

}  // namespace

ScriptAction PlanDuplicateFiles(InstallContext& context) {
  ScriptAction action{"DuplicateFiles", "Creating duplicate files", {}, kTicksPerEntry};
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("DuplicateFile")) return action;
  for (const Row& row :
       database.Select("SELECT `Component_`, `File_`, `DestName`, `DestFolder` FROM `DuplicateFile`")) {
    const std::string component = row.Text(0);
    if (!Installs(context, component)) continue;
    const std::string original = InstalledPath(context, row.Text(1));
    if (original.empty()) {
      context.messenger.Verbose("The file " + row.Text(1) + " is not duplicated: it is not installed.");
      continue;
    }
    // Without a folder the copy lies beside the original; without a name it bears the original's.
    const std::string folder = row.IsNull(3) ? ExtractFilePath(original) : FolderOf(context, row.Text(3));
    if (folder.empty()) {
      context.messenger.Verbose("The duplicate " + row.Text(1) + " is not made: its folder " + row.Text(3) + " is not set.");
      continue;
    }
    const std::string target = folder + (row.IsNull(2) ? ExtractFileName(original) : LongName(row.Text(2)));
    // A copy onto the original itself, compared without regard to case, is dropped.
    if (EqualsIgnoreCase(target, original)) continue;
    action.steps.push_back({.change = {StepKind::kCopyFile, target, original},
                            .run = [&context, component, original, target](StepProgress& progress) {
                              progress.Advance(DataText(target), 0);
                              if (!context.host().files.FileExists(original))
                                throw InstallFailure("The file " + original + " to duplicate is missing.");
                              PlaceFile(context, original, target, false);
                              // The duplicate is recorded only once the copy has succeeded at run
                              // time, not when it is planned.
                              context.added.push_back({"DuplicateFile", component, target});
                            }});
  }
  return action;
}

ScriptAction PlanRemoveDuplicateFiles(InstallContext& context) {
  ScriptAction action{"RemoveDuplicateFiles", "Removing duplicated files", {}, kTicksPerEntry};
  for (const InstalledItem& item : context.ItemsToRemove("DuplicateFile")) {
    context.removed.insert(item);
    // The item is marked removed before this check, so a shared or incomplete item leaves the
    // record without any step deleting its file.
    if (item.size() < 3 || context.Shared(item[1])) continue;
    const std::string path = item[2];
    action.steps.push_back({.change = {StepKind::kRemoveFile, path}, .run = [&context, path](StepProgress& progress) {
                              progress.Advance(DataText(path), 0);
                              RemoveFileRecorded(context, path);
                            }});
  }
  return action;
}

ScriptAction PlanMoveFiles(InstallContext& context) {
  ScriptAction action{"MoveFiles", "Moving files", {}, kTicksPerEntry};
  PackageDatabase& database = *context.session.database;
  if (!database.HasTable("MoveFile")) return action;
  for (const Row& row : database.Select(
           "SELECT `Component_`, `SourceName`, `DestName`, `SourceFolder`, `DestFolder`, `Options` FROM `MoveFile`")) {
    if (!Installs(context, row.Text(0))) continue;
    // A null SourceFolder leaves the folder empty, and the row is then skipped below.
    std::string source_folder = row.IsNull(3) ? "" : context.session.properties.Get(row.Text(3));
    const std::string target_folder = FolderOf(context, row.Text(4));
    if (source_folder.empty() || target_folder.empty()) {
      context.messenger.Verbose("Files are not moved for " + row.Text(0) + ": a folder of theirs is not set.");
      continue;
    }
    // Without a source name the source folder's property names the file itself.
    std::string pattern = row.Text(1);
    // For example, a property holding C:\App\data.ini with no SourceName makes the pattern
    // data.ini and searches the folder part of that path.
    if (pattern.empty()) {
      pattern = ExtractFileName(source_folder);
      source_folder = ExtractFilePath(source_folder);
    } else {
      source_folder = IncludeTrailingBackslash(source_folder);
    }
    // Files found by a wildcard keep their names.
    const std::string new_name = row.IsNull(2) || HasWildcard(pattern) ? "" : LongName(row.Text(2));
    // Bit 1 of Options moves the file. Without it the source stays and a copy is placed.
    const bool move = row.Integer(5, 0) & 1;
    action.steps.push_back(
        {.change = {move ? StepKind::kMoveFile : StepKind::kCopyFile,
                    target_folder + (new_name.empty() ? pattern : new_name), source_folder + pattern},
         .run = [&context, source_folder, pattern, target_folder, new_name, move](StepProgress& progress) {
           // The matching files are found only at run time by listing the source folder, so the
           // planned change shows the pattern. A folder without matches does nothing and raises no
           // error.
           for (const DirectoryEntry& entry : context.host().files.ListDirectory(source_folder)) {
             if (entry.is_directory || !MatchesWildcard(pattern, entry.name)) continue;
             const std::string source = source_folder + entry.name;
             const std::string target = target_folder + (new_name.empty() ? entry.name : new_name);
             // A match whose target is its own path, ignoring case, is left alone.
             if (EqualsIgnoreCase(source, target)) continue;
             progress.Advance(DataText(target), 0);
             if (move)
               MoveFileRecorded(context, source, target);
             else
               PlaceFile(context, source, target, false);
           }
         }});
  }
  return action;
}

}  // namespace quillset::installer_service
