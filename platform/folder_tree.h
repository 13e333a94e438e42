// Whole folder trees over the file system seam: emptying a folder, listing every file below
// one, moving a tree into another folder. Links are never followed: a link inside a tree is
// removed or moved as the entry it is, never what it points at.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quillset::platform {

// Deletes everything inside the folder (a path with a trailing backslash); read-only files are
// made writable first. What cannot be deleted stays.
void DeleteFolderContent(FileSystem& files, const std::string& folder);

// The files below the folder (trailing backslash), recursively, as paths relative to it
// ("sub\file.txt"), each folder's files before its subfolders.
std::vector<std::string> ListFilesBelow(FileSystem& files, const std::string& folder);

// Moves every file below `from` to the same place below `to` (both with trailing backslashes),
// creating folders and replacing files that are there; then deletes what is left of `from`
// and removes it. False, with the rest left in place, when a file cannot be moved.
bool MoveTree(FileSystem& files, const std::string& from, const std::string& to);

}  // namespace quillset::platform
