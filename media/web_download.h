// The block download: one web media block archive fetched from one URL over HTTP into its file
// in the data folder, continuing a partial file, through the proxy the user gave, with progress
// and cancel.
//
// The steps:
//   position := the size of the target file (0 when it does not exist); total := 0.
//   HEAD: an answer of 400 or above fails the download; a request that fails as a transfer is
//   passed over (the GET will tell). Every header line holding "content-length:" (any case)
//   gives the total: that text taken out, the rest trimmed, read as a decimal integer (0 when it
//   is none); the last such line counts. The HEAD asks for the whole file, so its length is the
//   file's size.
//   Resume: when resuming, position > 2048 and position <= total (or no total), the GET asks for
//   the bytes from position - 2048 on ("Range: bytes=N-"); otherwise for the whole file from 0.
//   The file is opened (created when missing), cut at the start of what the GET asks for, and
//   every received chunk is written there.
//   The download succeeds when the GET ran to its end with a 2xx answer and, with a known total,
//   the file has exactly that size. It fails on an answer of 400 or above (nothing of that body
//   is written), a transfer that broke off, more bytes than the total, a disk about to fill up,
//   a write that fails, or the caller's stop.
//   An answer of 200 to a range request (a server that ignores ranges) is the whole file: it is
//   written from the file's start. An answer of 206 must start at the byte asked for.
//
// Progress, after each chunk of L bytes: position += L; percentage = position * 100 / total + 1,
// at most 100, or without a total the last percentage + 1, going from 100 back to 0; the text is
// position with "," between groups of three digits, " " and the message "bytes received", with a
// total followed by ", ", the percentage and the message "% complete":
// "1,234,567 bytes received, 51% complete", or without a total "1,234,567 bytes received".
// While no data comes the caller is asked again about once a second with the current figures,
// so that a stalled server can be cancelled.
//
// Credentials in the URL: when the text after "://" holds "@", ":" and "/", with the first ":"
// before the first "@" and the first "@" before the first "/", the text before the first "@"
// (and the "@") is taken out of the URL; the user name is its part before the first ":", the
// password the rest. They are handed to the HTTP client, which sends them as Basic authorization.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/http.h"
#include "script/message_table.h"

namespace quillset::media {

// The proxy as the user typed it in the retry form; an empty server means no proxy.
struct ProxySettings {
  std::string server{}, port{}, user{}, password{};
};

// What the downloads of one run share; only one download runs at a time.
struct DownloadState {
  // The system's URL download service: this host has none, so every download takes the HTTP
  // client (and the retry form offers proxy settings).
  bool system_downloader = false;
  int last_percentage = 0;  // of the previous progress report
};

// Answers false to stop the download.
using DownloadProgress = std::function<bool(int percentage, const std::string& text)>;

// True when the file was downloaded. A failed or stopped download keeps what it wrote, so that a
// later attempt can resume it; failure (when given) receives why it failed.
bool DownloadBlock(platform::FileSystem& files, platform::Http& http, const script::MessageTable& messages,
                   DownloadState& state, const std::string& url, const std::string& target_file,
                   const ProxySettings& proxy, bool resume, const DownloadProgress& progress,
                   std::string* failure = nullptr);

// The rules above, each on its own.
struct UrlCredentials {
  std::string url, user, password;
};
UrlCredentials TakeCredentialsOutOfUrl(const std::string& url);
int64_t ContentLength(const std::vector<std::string>& header_lines);
int ProgressPercentage(int64_t position, int64_t total, int last_percentage);
std::string ProgressText(int64_t position, int64_t total, int percentage, const script::MessageTable& messages);

}  // namespace quillset::media
