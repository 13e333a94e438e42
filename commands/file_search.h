// The file search that "Find All Files" and "Delete Files Recursive" share.
//
// A pattern P splits into its folder F (up to its last "\" or ":", with a "\" added unless empty)
// and its mask M (platform/file_mask.h). A search of F:
//   1. (progress) on_folder;
//   2. every entry of F except "." and "..", in the order the file system lists them: a folder,
//      when recursing, is searched with F + name + "\" + M first (stopping there when asked to
//      terminate); then, when folders are listed, F + name itself;
//   3. every entry of F that is no folder and matches M: (progress) on_file(F + name), then
//      F + name is added (stopping after it when asked to terminate).
// So a folder's subfolders, each with its contents before it, come before the folder's own
// files.
//
// Steps 2 and 3 walk one listing of F: listing P ("FindFirstFile(P)") gives the same entries
// in the same order, less those the mask drops. Only a pattern whose folder ends at a drive's
// colon ("C:*.txt": the files of the drive's current folder, named as if in its root, as the
// search has always named them) lists the two apart.
//
// A link to a folder (a symbolic link, on Windows a junction) is listed as a folder but never
// searched: a search cannot loop through a link back into itself, and "Delete Files Recursive"
// removes the link, never what lies behind it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_mask.h"
#include "platform/file_system.h"

namespace quillset::commands {

// The paths a search finds, in order, kept back to back in one text: a search of 100,000 files
// allocates per folder, not per file, and the delimited text of paths that need no quotes is
// the list's own text.
class PathList {
 public:
  // needs_quotes: whether the path holds a character that the delimited text quotes.
  void Add(std::string_view path, bool needs_quotes);
  static bool NeedsQuotes(std::string_view text);
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t k) const {
    const size_t start = k == 0 ? 0 : ends_[k - 1] + 1;
    return std::string_view(text_).substr(start, ends_[k] - start);
  }
  // As TStringList.DelimitedText writes the list with the delimiter "|": a path holding a
  // character 0-32, a double quote or "|" in double quotes, inner double quotes doubled. Takes
  // the list's text where it can: the list is empty afterwards.
  std::string TakeDelimited();

 private:
  std::string text_;          // every path followed by "|"
  std::vector<size_t> ends_;  // where each path ends in text_
  size_t quoted_ = 0;         // the paths that need quotes
};

struct FileSearch {
  FileSearch(platform::FileSystem& files, bool recurse, bool include_folders)
      : files(files), recurse(recurse), include_folders(include_folders) {}

  platform::FileSystem& files;
  const bool recurse;
  const bool include_folders;
  // The thread variant's hooks; unset in the plain search.
  const std::atomic<bool>* terminate = nullptr;
  std::function<void()> on_folder;
  std::function<void(const std::string& path)> on_file;

  PathList Run(const std::string& pattern) const;

 private:
  // Answers false once asked to terminate.
  bool Search(const std::string& folder, bool folder_needs_quotes, const platform::FileMask& mask, bool drive_relative,
              PathList& found) const;
  bool Terminated() const { return terminate && terminate->load(std::memory_order_relaxed); }
};

}  // namespace quillset::commands
