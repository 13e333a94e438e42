// Interim declaration of the block download, replaced by its implementation's header.
#pragma once

#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/http.h"
#include "script/message_table.h"

namespace quillset::media {
struct ProxySettings {
  std::string server, port, user, password;
};
struct DownloadState {
  bool system_downloader = false;
  int last_percentage = 0;
};
using DownloadProgress = std::function<bool(int percentage, const std::string& text)>;
bool DownloadBlock(platform::FileSystem& files, platform::Http& http, const script::MessageTable& messages,
                   DownloadState& state, const std::string& url, const std::string& target_file,
                   const ProxySettings& proxy, bool resume, const DownloadProgress& progress);
}  // namespace quillset::media
