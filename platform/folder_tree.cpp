#include "platform/folder_tree.h"

#include "platform/win_path.h"

namespace quillset::platform {
namespace {

void CollectFiles(FileSystem& files, const std::string& folder, const std::string& relative,
                  std::vector<std::string>& found) {
  std::vector<std::string> subfolders;
  for (const auto& entry : files.ListDirectory(folder + relative)) {
    if (entry.is_directory && !entry.is_link)
      subfolders.push_back(relative + entry.name + "\\");
    else
      found.push_back(relative + entry.name);
  }
  for (const auto& sub : subfolders) CollectFiles(files, folder, sub, found);
}

}  // namespace

void DeleteFolderContent(FileSystem& files, const std::string& folder) {
  for (const auto& entry : files.ListDirectory(folder)) {
    std::string path = folder + entry.name;
    if (entry.is_link) {
      files.DeleteFile(path);  // the link goes; what it points at is not this folder's
    } else if (entry.is_directory) {
      DeleteFolderContent(files, IncludeTrailingBackslash(path));
      files.RemoveDirectory(path);
    } else {
      files.SetAttributes(path, kAttributeNormal);
      files.DeleteFile(path);
    }
  }
}

std::vector<std::string> ListFilesBelow(FileSystem& files, const std::string& folder) {
  std::vector<std::string> found;
  CollectFiles(files, folder, "", found);
  return found;
}

bool MoveTree(FileSystem& files, const std::string& from, const std::string& to) {
  for (const std::string& relative : ListFilesBelow(files, from)) {
    const std::string target = to + relative;
    files.CreateDirectories(ExtractFilePath(target));
    if (files.FileExists(target)) {
      files.SetAttributes(target, kAttributeNormal);
      files.DeleteFile(target);
    }
    if (!files.MoveFile(from + relative, target)) return false;
  }
  DeleteFolderContent(files, from);
  files.RemoveDirectory(ExcludeTrailingBackslash(from));
  return true;
}

}  // namespace quillset::platform
