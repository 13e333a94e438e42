/*
 * Walks folders for FileSearch and keeps the paths it finds in one growing text with end offsets.
 * Run splits the pattern into a folder and a mask for Search. Search recurses into subfolders
 * before adding each folder, then adds matching files, checking the stop flag as it goes. Quoting
 * is decided as paths are added, so TakeDelimited can return the text as it stands when no path
 * needs quotes.
 */
#include "commands/file_search.h"

#include <algorithm>
#include <array>

namespace quillset::commands {

bool PathList::NeedsQuotes(std::string_view text) {
  static constexpr std::array<bool, 256> kQuoted = [] {
    std::array<bool, 256> quoted{};
    // Flags bytes 0 to 32, the double quote and "|"; the cast below keeps bytes above 127 in
    // range.
    for (size_t c = 0; c <= ' '; ++c) quoted[c] = true;
    quoted['"'] = quoted['|'] = true;
    return quoted;
  }();
  return std::any_of(text.begin(), text.end(), [](char c) { return kQuoted[static_cast<unsigned char>(c)]; });
}

void PathList::Add(std::string_view path, bool needs_quotes) {
  if (needs_quotes) ++quoted_;
  text_.append(path);
  // Adding "a" then "bc" gives the text "a|bc|" with ends 1 and 4.
  ends_.push_back(text_.size());
  text_ += '|';
}

std::string PathList::TakeDelimited() {
  std::string text;
  if (ends_.empty()) return text;
  if (quoted_ == 0) {
    text = std::move(text_);
    text.pop_back();  // the last path's "|"
    *this = PathList();
    return text;
  }
  // Reserves two quotes per quoted path; doubled inner quotes can still grow the text past this.
  text.reserve(text_.size() + 2 * quoted_);
  for (size_t k = 0; k < size(); ++k) {
    if (k > 0) text += '|';
    const std::string_view path = (*this)[k];
    if (!NeedsQuotes(path)) {
      text += path;
      continue;
    }
    text += '"';
    for (char c : path) {
      // The path a"b is written as "a""b".
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  *this = PathList();
  return text;
}

PathList FileSearch::Run(const std::string& pattern) const {
  const size_t split = pattern.find_last_of("\\:");
  // "C:\dir\*.txt" gives the folder "C:\dir\" and the mask "*.txt"; a bare mask gives an empty
  // folder, searched as "." with bare names; "C:*.txt" gives the folder "C:", which becomes "C:\".
  std::string folder = split == std::string::npos ? "" : pattern.substr(0, split + 1);
  const bool drive_relative = !folder.empty() && folder.back() == ':';
  if (drive_relative) folder += '\\';
  PathList found;
  const std::string mask = split == std::string::npos ? pattern : pattern.substr(split + 1);
  Search(folder, PathList::NeedsQuotes(folder), platform::FileMask(mask), drive_relative, found);
  return found;
}

// Whether a path needs quotes is its folder's answer, known once per folder, or its name's.
bool FileSearch::Search(const std::string& folder, bool folder_needs_quotes, const platform::FileMask& mask,
                        bool drive_relative, PathList& found) const {
  if (on_folder) on_folder();
  const std::vector<platform::DirectoryEntry> entries = files.ListDirectoryNames(folder.empty() ? "." : folder);
  std::string path = folder;
  for (const platform::DirectoryEntry& entry : entries) {
    // Folders are searched and listed whether or not they match the mask.
    if (!entry.is_directory) continue;
    path.resize(folder.size());
    path += entry.name;
    const bool needs_quotes = folder_needs_quotes || PathList::NeedsQuotes(entry.name);
    if (recurse && !entry.is_link) {
      if (!Search(path + "\\", needs_quotes, mask, false, found)) return false;
      if (Terminated()) return false;
    }
    if (include_folders) found.Add(path, needs_quotes);
  }

  // A drive's current folder, for a pattern such as "C:*.txt".
  std::vector<platform::DirectoryEntry> own;
  // Files come from the drive's current folder but are named under the folder, as "C:\name".
  if (drive_relative) own = files.ListDirectoryNames(folder.substr(0, folder.size() - 1));
  for (const platform::DirectoryEntry& entry : drive_relative ? own : entries) {
    if (entry.is_directory || !mask.Matches(entry.name)) continue;
    path.resize(folder.size());
    path += entry.name;
    if (on_file) on_file(path);
    found.Add(path, folder_needs_quotes || PathList::NeedsQuotes(entry.name));
    if (Terminated()) return false;
  }
  return true;
}

}  // namespace quillset::commands
