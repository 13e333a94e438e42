/*
 * Names step kinds for logs, tells which items recorded for the earlier installation this run
 * removes and whether a component is shared, and carries out file and folder changes through the
 * journal. The recording helpers record an undo entry in context.undo() before changing the
 * machine, so the journal holds the entry even when the change then fails with InstallFailure.
 * context.journal must be set before any of them runs. Folders this installation makes, and
 * folders of other products that it uses, are added to context.added.
 */
#include "installer_service/plan/script.h"

#include <cerrno>
#include <cstring>

#include "platform/win_path.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

std::string_view StepKindName(StepKind kind) {
  switch (kind) {
    case StepKind::kInstallFile: return "InstallFile";
    case StepKind::kKeepFile: return "KeepFile";
    case StepKind::kExtractCabinet: return "ExtractCabinet";
    case StepKind::kRemoveFile: return "RemoveFile";
    case StepKind::kCopyFile: return "CopyFile";
    case StepKind::kMoveFile: return "MoveFile";
    case StepKind::kCreateFolder: return "CreateFolder";
    case StepKind::kRemoveFolder: return "RemoveFolder";
    case StepKind::kRemoveEmptyFolders: return "RemoveEmptyFolders";
    case StepKind::kCreateRegistryKey: return "CreateRegistryKey";
    case StepKind::kWriteRegistryValue: return "WriteRegistryValue";
    case StepKind::kRemoveRegistryValue: return "RemoveRegistryValue";
    case StepKind::kRemoveRegistryKey: return "RemoveRegistryKey";
    case StepKind::kRemoveRegistryTree: return "RemoveRegistryTree";
    case StepKind::kCreateShortcut: return "CreateShortcut";
    case StepKind::kRemoveShortcut: return "RemoveShortcut";
    case StepKind::kSetEnvironment: return "SetEnvironment";
    case StepKind::kRemoveEnvironment: return "RemoveEnvironment";
    case StepKind::kWriteIniValue: return "WriteIniValue";
    case StepKind::kRemoveIniValue: return "RemoveIniValue";
    case StepKind::kRegisterProduct: return "RegisterProduct";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

std::vector<InstalledItem> InstallContext::ItemsToRemove(const std::string& kind) const {
  std::vector<InstalledItem> items;
  if (!record) return items;
  for (const InstalledItem& item : record->items) {
    // An item is at least kind and component; shorter items, other kinds and items already removed
    // in this run are skipped.
    if (item.size() < 2 || item[0] != kind || removed.count(item)) continue;
    auto component = selection.components.find(item[1]);
    // A component the package no longer has goes with the product's removal.
    bool removes = component == selection.components.end() ? !selection.ProductRemains() : component->second.Removes();
    if (removes) items.push_back(item);
  }
  return items;
}

bool InstallContext::Shared(const std::string& component) const {
  std::string code;
  // A component the selection does not know, or one without a code, is never shared; otherwise any
  // other product listing the same code shares it.
  if (auto found = selection.components.find(component); found != selection.components.end()) code = found->second.code;
  if (code.empty()) return false;
  for (const ProductRecord& other : others)
    for (const auto& [key, other_code] : other.components)
      if (other_code == code) return true;
  return false;
}

namespace {

// Why the platform's file call that just failed did: the host's own error.
std::string SystemCause() { return std::strerror(errno); }

// A folder another product made is also the folder of every product that puts something in it
// or beneath it later: whichever of them goes last takes it away, whatever the order of removal.
void ShareFoldersOfOthers(InstallContext& context, const std::string& path) {
  // Paths are compared in upper case; folders_used lets each folder be matched against the other
  // products only once per installation.
  const std::string folded = UpperCase(path);
  if (!context.folders_used.insert(folded).second) return;
  for (const ProductRecord& other : context.others)
    for (const InstalledItem& item : other.items) {
      if (item.size() < 3 || item[0] != "Folder") continue;
      const std::string folder = UpperCase(item[2]);
      // The folder itself or any folder below it matches: "C:\A\B" matches a recorded "C:\A"
      // through the prefix "C:\A\", but "C:\AB" does not.
      if (folded == folder || folded.rfind(folder + "\\", 0) == 0) context.added.push_back({"Folder", "", item[2]});
    }
}

// Makes way for a file at target: its folder is made, and a file there waits in a backup until
// the commit. Answers whether a file was there.
bool ClearTarget(InstallContext& context, const std::string& target) {
  FileSystem& files = context.host().files;
  // The target's folder is made first, so the move into it, or the backup move, has a place to go.
  CreateFolderRecorded(context, ExtractFilePath(target));
  if (!files.FileExists(target)) return false;
  std::string backup = context.undo().NewBackupPath();
  // The undo entry comes before the move, so the old file is restored from the backup on rollback.
  context.undo().Record(UndoRestoreFile{backup, target});
  if (!files.MoveFile(target, backup)) throw InstallFailure("Could not replace the file " + target + ": " + SystemCause() + ".");
  return true;
}

}  // namespace

void CreateFolderRecorded(InstallContext& context, const std::string& folder) {
  FileSystem& files = context.host().files;
  // Walks up from the folder collecting the missing ones outermost first: "C:\A\B\C" with only
  // "C:\A" present gives "C:\A\B" then "C:\A\B\C". The parent == path test stops at a root that is
  // its own parent.
  std::string path = ExcludeTrailingBackslash(folder);
  ShareFoldersOfOthers(context, path);
  std::vector<std::string> missing;
  while (!path.empty() && !files.DirectoryExists(path)) {
    missing.insert(missing.begin(), path);
    std::string parent = ExcludeTrailingBackslash(ExtractFilePath(path));
    if (parent == path) break;
    path = parent;
  }
  for (const std::string& each : missing) {
    context.undo().Record(UndoRemoveFolder{each});
    // A failed create is accepted when the folder exists afterwards; errno is read first, since
    // DirectoryExists may change it.
    if (!files.CreateDirectories(each)) {
      const std::string cause = SystemCause();
      if (!files.DirectoryExists(each)) throw InstallFailure("Could not create folder " + each + ": " + cause + ".");
    }
    context.added.push_back({"Folder", "", each});
  }
}

void PlaceFile(InstallContext& context, const std::string& source, const std::string& target, bool move) {
  FileSystem& files = context.host().files;
  // With no file there, rollback must delete the new one; with one there, ClearTarget's restore
  // entry puts the old file back instead.
  if (!ClearTarget(context, target)) context.undo().Record(UndoDeleteFile{target});
  bool placed = move ? files.MoveFile(source, target) : files.CopyFile(source, target, false);
  if (!placed) throw InstallFailure("Could not write the file " + target + ": " + SystemCause() + ".");
}

void MoveFileRecorded(InstallContext& context, const std::string& source, const std::string& target) {
  ClearTarget(context, target);
  // The moved file is the "backup" of its old place: a rollback puts it back there.
  context.undo().Record(UndoRestoreFile{target, source});
  if (!context.host().files.MoveFile(source, target)) throw InstallFailure("Could not move the file " + source + ": " + SystemCause() + ".");
}

void RemoveFileRecorded(InstallContext& context, const std::string& path) {
  FileSystem& files = context.host().files;
  // A missing file is nothing to remove and records no entry.
  if (!files.FileExists(path)) return;
  std::string backup = context.undo().NewBackupPath();
  context.undo().Record(UndoRestoreFile{backup, path});
  // The file is moved to the backup rather than deleted, so a rollback can bring it back.
  if (!files.MoveFile(path, backup)) throw InstallFailure("Could not remove the file " + path + ": " + SystemCause() + ".");
}

}  // namespace quillset::installer_service
