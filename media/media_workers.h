// The file work of the media preparation's workers, apart from their threads: placing the files
// of an unpacked web media block in the data folder, copying the offline media in, and the
// copy that keeps a block or the setup program for later runs (COPYWEBLOCK).
//
// Workers report through `report` (text, percentage 0 to 100), which answers whether to go on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quillset::media {

using MediaReport = std::function<bool(const std::string& text, int64_t percentage)>;

// Sets or clears the compression of a folder or file the preparation created; a file system
// that cannot compress is left as it is.
void ApplyCacheCompression(platform::FileSystem& files, const std::string& path, bool compress);

// Copies source to destination, overwriting, only when the destination has a drive and the two
// sizes differ (a missing file counts as size 0); the destination folder is created first.
void CopyWhenDifferent(platform::FileSystem& files, const std::string& source, const std::string& destination,
                       bool compress);

// The files of one unpacked block moved to their places: for every triple (block name, path in
// the block, destination subfolder) of the web media file list whose block is `block`, the file
// top_folder + path goes to data_folder + subfolder + "\" + its file name, in list order; a
// file listed twice is copied back from where the first triple put it. Then the rest of the top
// folder moves to data_folder + its own name. False when a file cannot be placed, or when a
// triple names a place outside the block or the data folder.
bool PlaceBlockFiles(platform::FileSystem& files, const std::vector<std::string>& web_media_files,
                     const std::string& block, const std::string& top_folder, const std::string& data_folder);

struct OfflineCopy {
  std::string source_folder;  // the setup source's data folder, with a trailing backslash
  std::string data_folder;    // with a trailing backslash
  bool compress = false;
  // Files below this folder may be moved rather than copied: a self-extracting setup unpacks
  // its media there, and nothing else reads them again.
  std::string temporary_folder;
  std::string complete_text;  // "% complete"
};

// The offline media ("offline\" and "mergemod\" beside the source's data folder, or beside its
// parent when it has no "offline" folder) copied into the data folder: offline files below
// data_folder + "offline\", merge-module files straight below data_folder. Files already there
// are kept. False when cancelled or when a file could not be brought in.
bool CopyOfflineMedia(platform::FileSystem& files, const OfflineCopy& copy, const MediaReport& report);

}  // namespace quillset::media
