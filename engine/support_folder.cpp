#include "engine/support_folder.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/folder_tree.h"
#include "platform/text_case.h"
#include "platform/win_path.h"

namespace quillset::engine {
namespace {

// Enough numbers for every engine a machine could run at once; past them the temporary folder
// is unusable rather than crowded.
constexpr int kMaxSupportFolders = 100000;

}  // namespace

HeldFolder CreateSupportFolder(platform::FileSystem& files, const std::string& temp_folder) {
  files.CreateDirectories(temp_folder);
  for (int n = 1; n <= kMaxSupportFolders; ++n) {
    std::string candidate = temp_folder + "zep" + std::to_string(n);
    if (files.DirectoryExists(candidate) || !files.CreateDirectoryExclusive(candidate)) continue;
    // A run cleaning up may have taken the fresh folder for a dead run's: then the next number.
    auto hold = files.HoldOwnership(candidate);
    if (hold && files.DirectoryExists(candidate)) return {platform::IncludeTrailingBackslash(candidate), std::move(hold)};
  }
  throw std::runtime_error("Unable to create a support folder in " + temp_folder);
}

void RemoveSupportFolder(platform::FileSystem& files, const std::string& folder) {
  std::string path = platform::IncludeTrailingBackslash(folder);
  for (int pass = 0; pass < 3; ++pass) platform::DeleteFolderContent(files, path);
  files.RemoveDirectory(platform::ExcludeTrailingBackslash(path));
}

namespace {

bool IsSupportFolderName(const std::string& name) {
  return name.size() > 3 && platform::EqualsIgnoreCase(name.substr(0, 3), "zep") &&
         std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "{" 8-4-4-4-12 hexadecimal digits "}", as the installer writes product codes.
bool IsProductCodeName(const std::string& name) {
  static constexpr char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (name.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (kShape[i] == 'X' ? !std::isxdigit(static_cast<unsigned char>(name[i])) : name[i] != kShape[i]) return false;
  return true;
}

// Another program's file of that name stays: an exchange file is empty (its run died before
// writing) or holds records, each ended by a line "$ex".
bool LooksLikeExchangeFile(platform::FileSystem& files, const std::string& path) {
  const std::optional<std::string> text = platform::ReadWholeFile(files, path);
  return text && (text->empty() || text->find("\r\n$ex\r\n") != std::string::npos);
}

}  // namespace

void RemoveLeftoversOfDeadRuns(platform::FileSystem& files, const std::string& temp_folder) {
  for (const platform::DirectoryEntry& entry : files.ListDirectoryNames(temp_folder)) {
    const std::string path = temp_folder + entry.name;
    const bool folder = entry.is_directory && IsSupportFolderName(entry.name);
    if (!folder && (entry.is_directory || !IsProductCodeName(entry.name))) continue;
    // Held while it goes, so that no run starting now takes it meanwhile.
    auto hold = files.HoldOwnership(path);
    if (!hold) continue;
    if (folder)
      RemoveSupportFolder(files, path);
    else if (LooksLikeExchangeFile(files, path))
      files.DeleteFile(path);
  }
}

}  // namespace quillset::engine
