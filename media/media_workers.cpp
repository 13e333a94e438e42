#include "media/media_workers.h"

#include <algorithm>
#include <utility>

#include "platform/folder_tree.h"
#include "platform/text_case.h"
#include "platform/win_path.h"

namespace quillset::media {
namespace {

// A path relative to a folder that stays inside it: no drive, no root, no ".." component.
bool StaysInside(const std::string& relative) {
  // A drive colon or a leading separator is rejected. The loop then checks every component between
  // separators, empty ones included, so "a\\..\\b" fails while "a..b" passes, because only an
  // exact ".." counts.
  if (relative.find(':') != std::string::npos || relative.starts_with('\\') || relative.starts_with('/')) return false;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("\\/", start);
    if (end == std::string::npos) end = relative.size();
    if (relative.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Takes a drive letter's colon or a leading double backslash as a rooted path.
bool HasDrive(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || path.starts_with("\\\\");
}

// Brings one offline file in: moved when it may be, else copied; compressed when asked.
bool BringIn(platform::FileSystem& files, const std::string& source, const std::string& destination,
             const OfflineCopy& copy) {
  // A destination that already exists counts as success and is left untouched.
  if (files.FileExists(destination)) return true;
  files.SetAttributes(destination, platform::kAttributeNormal);
  // Worked case: with a temporary folder "C:\\Tmp\\", a source "c:\\tmp\\x.cab" matches without
  // regard to case and is moved. A failed move falls back to a copy. Success is judged only by
  // whether the destination exists afterwards.
  const bool movable = !copy.temporary_folder.empty() &&
                       platform::EqualsIgnoreCase(std::string_view(source).substr(0, copy.temporary_folder.size()), copy.temporary_folder);
  if (!(movable && files.MoveFile(source, destination))) files.CopyFile(source, destination, false);
  if (copy.compress) ApplyCacheCompression(files, destination, true);
  return files.FileExists(destination);
}

}  // namespace

void ApplyCacheCompression(platform::FileSystem& files, const std::string& path, bool compress) {
  auto attributes = files.GetAttributes(platform::ExcludeTrailingBackslash(path));
  if (!attributes) return;
  // The normal and directory bits are dropped before the compressed bit is set or cleared. Worked
  // case: directory|compressed with compress false leaves 0, which becomes the normal attribute.
  uint32_t bits = *attributes & ~uint32_t{platform::kAttributeNormal | platform::kAttributeDirectory};
  bits = compress ? bits | platform::kAttributeCompressed : bits & ~uint32_t{platform::kAttributeCompressed};
  if (bits == 0) bits = platform::kAttributeNormal;
  files.SetAttributes(platform::ExcludeTrailingBackslash(path), bits);
}

void CopyWhenDifferent(platform::FileSystem& files, const std::string& source, const std::string& destination,
                       bool compress) {
  // Paths without a drive or a double-backslash start are left alone. A missing file counts as
  // size 0, so when both files are missing nothing is copied.
  if (!HasDrive(destination)) return;
  if (files.FileSize(source).value_or(0) == files.FileSize(destination).value_or(0)) return;
  const std::string folder = platform::ExtractFilePath(destination);
  files.CreateDirectories(folder);
  ApplyCacheCompression(files, folder, compress);
  files.CopyFile(source, destination, true);
}

bool PlaceBlockFiles(platform::FileSystem& files, const std::vector<std::string>& web_media_files,
                     const std::string& block, const std::string& top_folder, const std::string& data_folder) {
  // Source and destination of every file moved so far, in lower case.
  std::vector<std::pair<std::string, std::string>> moved;
  // The list is read as triples: block name, path under top_folder, and subfolder under
  // data_folder. The i + 2 bound ignores an incomplete trailing triple.
  for (size_t i = 0; i + 2 < web_media_files.size(); i += 3) {
    if (!platform::EqualsIgnoreCase(web_media_files[i], block)) continue;
    const std::string& path = web_media_files[i + 1];
    const std::string& subfolder = web_media_files[i + 2];
    // One path that could leave its folder stops the whole placement with false.
    if (!StaysInside(path) || !StaysInside(subfolder)) return false;
    const std::string folder = platform::IncludeTrailingBackslash(data_folder + subfolder);
    files.CreateDirectories(folder);
    const std::string destination = folder + platform::ExtractFileName(path);
    const std::string source = top_folder + path;
    // The destination is cleared first so the move below doesn't meet an old file.
    files.SetAttributes(destination, platform::kAttributeNormal);
    files.DeleteFile(destination);
    // When the same source is listed for a second subfolder, an earlier triple has already moved
    // it. It is copied back from that earlier destination so this move can go ahead. Lower-case
    // keys make the match ignore case.
    if (!files.FileExists(source)) {
      const std::string key = platform::LowerCase(source);
      auto earlier = std::find_if(moved.begin(), moved.end(), [&](const auto& m) { return m.first == key; });
      if (earlier != moved.end()) files.CopyFile(earlier->second, source, true);
    }
    if (!files.MoveFile(source, destination)) return false;
    moved.emplace_back(platform::LowerCase(source), platform::LowerCase(destination));
  }
  // Whatever is left in top_folder is then moved under data_folder, keeping the folder's own name.
  if (!files.DirectoryExists(top_folder)) return true;
  const std::string name = platform::ExtractFileName(platform::ExcludeTrailingBackslash(top_folder));
  return platform::MoveTree(files, top_folder, data_folder + name + "\\");
}

bool CopyOfflineMedia(platform::FileSystem& files, const OfflineCopy& copy, const MediaReport& report) {
  // The first report, at 0 percent, lets the caller cancel before anything is copied.
  if (!report("$IGNORE$", 0)) return false;
  std::string source = copy.source_folder;
  // When the source folder has no "offline" subfolder, its parent folder is searched instead.
  if (!files.DirectoryExists(source + "offline"))
    source = platform::ExtractFilePath(platform::ExcludeTrailingBackslash(source));
  const std::string offline = source + "offline\\", merge_modules = source + "mergemod\\";
  std::vector<std::string> list = platform::ListFilesBelow(files, offline);
  const size_t offline_count = list.size();
  for (std::string& file : list) file = "offline\\" + file;
  for (std::string& file : platform::ListFilesBelow(files, merge_modules)) list.push_back("mergemod\\" + file);

  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    const bool is_offline = i < offline_count;
    // Offline files keep their "offline\" folder; merge-module files lose "mergemod\".
    const std::string relative = is_offline ? list[i] : list[i].substr(std::string_view("mergemod\\").size());
    // Worked case: with 4 files the percentages are 1, 26, 51 and 76. With no files the loop never
    // runs, so there is no division by zero.
    const int64_t percentage = std::min<int64_t>(static_cast<int64_t>(i * 100 / count + 1), 100);
    if (!report("$IGNORE$", percentage)) return false;
    const std::string destination = copy.data_folder + relative;
    files.CreateDirectories(platform::ExtractFilePath(destination));
    // Only the "$IGNORE$" reports can cancel. The return value of this named report is ignored.
    report(platform::ExtractFileName(relative) + ", " + std::to_string(percentage) + copy.complete_text, percentage);
    // The source keeps the list entry's "mergemod\" prefix, while the destination uses relative,
    // which drops it.
    if (!BringIn(files, source + list[i], destination, copy)) return false;
  }
  return true;
}

}  // namespace quillset::media
