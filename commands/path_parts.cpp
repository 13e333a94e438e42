/*
 * Splits Windows paths into the parts ExtractPathPart numbers, treating both "\" and ":" as
 * delimiters. LongPathForm rebuilds a path from its drive outward, replacing each component with
 * the spelling found in a case-insensitive directory listing.
 */
#include "commands/path_parts.h"

#include "platform/text_case.h"

namespace quillset::commands {
namespace {

// A colon counts like a backslash, so "C:name" splits into "C:" and "name".
size_t LastDelimiter(const std::string& path) { return path.find_last_of("\\:"); }
bool IsDelimiter(char c) { return c == '\\' || c == ':'; }

std::string FileName(const std::string& path) {
  size_t last = LastDelimiter(path);
  return last == std::string::npos ? path : path.substr(last + 1);
}

// Up to and including the last delimiter.
std::string FolderPart(const std::string& path) {
  size_t last = LastDelimiter(path);
  return last == std::string::npos ? "" : path.substr(0, last + 1);
}

// The folder part without its backslash, except where that backslash follows a delimiter
// ("C:\" and "\\" keep theirs).
std::string FolderOf(const std::string& path) {
  size_t last = LastDelimiter(path);
  if (last == std::string::npos) return "";
  // "C:\dir\file" gives "C:\dir", and "C:\file" gives "C:\" because its backslash follows ':'.
  bool drop = last > 0 && path[last] == '\\' && !IsDelimiter(path[last - 1]);
  return path.substr(0, drop ? last : last + 1);
}

std::string WithBackslash(const std::string& folder) {
  return folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
}

std::string WithoutBackslash(const std::string& folder) {
  return !folder.empty() && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
}

// "X:" of a drive path, "\\server\share" of a network path, else empty.
std::string Drive(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.size() < 2 || path[0] != '\\' || path[1] != '\\') return "";
  // "\\server\share\dir" gives "\\server\share"; without a second backslash, npos keeps the rest
  // of the path.
  size_t end = path.find('\\', 2);                                // after the server
  if (end != std::string::npos) end = path.find('\\', end + 1);  // after the share
  return path.substr(0, end);
}

std::string CollapseBackslashes(const std::string& path) {
  std::string result;
  for (size_t i = 0; i < path.size(); ++i) {
    result += path[i];
    // Each backslash swallows one directly after it: two become one, three become two, and a
    // network path's leading "\\" becomes "\".
    if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '\\') ++i;
  }
  return result;
}

}  // namespace

// Parts: 0 name, 1 name without its last extension ("a.tar.gz" gives "a.tar"), 2 that extension
// ("gz"), 3 folder, 4 parent folder, 5 drive, 6 collapsed backslashes; any other number returns
// the path unchanged.
std::string ExtractPathPart(const std::string& path, int32_t part) {
  const std::string name = FileName(path);
  const size_t dot = name.rfind('.');
  switch (part) {
    case 0: return name;
    case 1: return dot == std::string::npos ? name : name.substr(0, dot);
    case 2: return dot == std::string::npos ? "" : name.substr(dot + 1);
    case 3: return WithBackslash(FolderPart(path));
    // "C:\a\b\f.txt" gives "C:\a\b\", then "C:\a\b" without the backslash, and finally "C:\a\".
    case 4: return WithBackslash(FolderPart(WithoutBackslash(WithBackslash(FolderPart(path)))));
    case 5: return WithBackslash(Drive(path));
    case 6: return CollapseBackslashes(path);
    default: return path;
  }
}

// Quotes are removed anywhere in the path. Recursion handles the folder first and stops at a
// drive: "C:\" becomes "C:", whose FolderOf is itself.
std::string LongPathForm(platform::FileSystem& files, std::string path) {
  std::erase(path, '"');
  path = WithoutBackslash(path);
  const std::string folder = FolderOf(path);
  if (folder == path) return path;  // a drive, or nothing left
  const std::string long_folder = LongPathForm(files, folder);
  const std::string name = FileName(path);
  for (const auto& entry : files.ListDirectory(FolderPart(path)))
    if (platform::EqualsIgnoreCase(entry.name, name)) return long_folder + "\\" + entry.name;
  // When no entry matches, the path comes back as given, without the long form of its folder.
  return path;
}

}  // namespace quillset::commands
