/*
 * Fetches one block archive over HTTP into its file and can resume a partial one; the header's
 * rules are free functions that the downloader reuses. BlockDownload::Run sends a HEAD for the
 * total length, chooses between a range request and a fresh start, and cuts the file to match. The
 * GET then feeds each chunk to Chunk, which checks the first answer in Start, counts the bytes,
 * buffers them into writes of up to a megabyte, watches free disk space and reports progress. Only
 * the first failure reason is kept. Run flushes the buffer before judging the outcome, so received
 * bytes stay on disk for a later resume.
 */
#include "media/web_download.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/text_case.h"

namespace quillset::media {
namespace {

constexpr size_t kMsgBytesReceived = 22;
// Resuming backs up this many bytes and fetches them again over the old tail. A 10,000-byte file
// with a total of 50,000 asks for bytes=7952- and is cut at 7,952.
constexpr int64_t kResumeOverlap = 2048;
// A body without a length is stopped before it fills the disk: the free space is looked at
// every few megabytes and must stay above a reserve.
constexpr uint64_t kSpaceCheckInterval = 4 << 20;
constexpr uint64_t kDiskReserve = 16 << 20;
// The client hands the body over in small pieces: they reach the file in writes of this size.
constexpr size_t kWriteSize = 1 << 20;

// A text made only of blanks gives an empty view.
std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A decimal integer with an optional sign and nothing else; nullopt otherwise.
std::optional<int64_t> DecimalInteger(std::string_view text) {
  // A lone plus sign, trailing text such as "12abc", or a value that overflows gives nullopt; a
  // minus sign is left to from_chars.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Puts commas between groups of three from the right, never right after a sign: 1234567 gives
// "1,234,567" and -123 gives "-123".
std::string GroupedDecimal(int64_t value) {
  std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Keeps the trailing backslash; a path without one is returned whole.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

// The first byte a 206 answer carries: "Content-Range: bytes FIRST-LAST/LENGTH".
std::optional<int64_t> RangeStart(const std::vector<std::string>& header_lines) {
  // Only the first Content-Range line counts, and 14 is the length of "content-range:".
  // "Content-Range: bytes 7952-49999/50000" gives 7952. A missing header or another unit gives
  // nullopt, which matches no requested start.
  for (const std::string& line : header_lines) {
    std::string lower = platform::LowerCase(line);
    if (!lower.starts_with("content-range:")) continue;
    std::string_view value = Trim(std::string_view(lower).substr(14));
    if (!value.starts_with("bytes")) return std::nullopt;
    value = Trim(value.substr(5));
    return DecimalInteger(value.substr(0, value.find('-')));
  }
  return std::nullopt;
}

class BlockDownload {
 public:
  BlockDownload(platform::FileSystem& files, platform::Http& http, const script::MessageTable& messages,
                DownloadState& state, const DownloadProgress& progress)
      : files_(files), http_(http), messages_(messages), state_(state), progress_(progress) {}

  bool Run(const std::string& url, const std::string& target_file, const ProxySettings& proxy, bool resume) {
    target_file_ = target_file;
    UrlCredentials credentials = TakeCredentialsOutOfUrl(url);
    platform::HttpRequest request{.url = credentials.url,
                                  .user = credentials.user,
                                  .password = credentials.password,
                                  .proxy_server = proxy.server,
                                  .proxy_port = proxy.port,
                                  .proxy_user = proxy.user,
                                  .proxy_password = proxy.password};
    // A missing target counts as 0 bytes already present.
    position_ = static_cast<int64_t>(files_.FileSize(target_file).value_or(0));

    // Only a stop or an error status ends the download here; any other HEAD outcome just leaves
    // its header lines to give the total.
    platform::HttpResult head = http_.Head(request, [this] { return Waiting(); });
    if (head.stopped) return Fail("The download was cancelled");
    if (head.answer.status >= 400) return Fail("The server answered " + std::to_string(head.answer.status));
    total_ = ContentLength(head.answer.header_lines);

    std::optional<uint64_t> range_start;
    // No resume, a file no longer than the overlap, or a file larger than a known total all start
    // over from byte 0.
    if (resume && position_ > kResumeOverlap && (total_ == 0 || position_ <= total_)) {
      position_ -= kResumeOverlap;
      range_start = static_cast<uint64_t>(position_);
    } else {
      position_ = 0;
    }
    range_start_ = range_start;

    file_ = files_.Open(target_file, platform::OpenMode::kReadWrite);
    if (!file_) return Fail("Could not open " + target_file);
    // Cutting at position_ drops what the range fetches again, or the whole file when starting
    // over, so received bytes always go at the file's end.
    if (!file_->Seek(static_cast<uint64_t>(position_)) || !file_->Truncate())
      return Fail("Could not cut " + target_file + " at byte " + std::to_string(position_));

    platform::HttpReceiver receiver{
        [this](const platform::HttpAnswerHead& answer, std::string_view chunk) { return Chunk(answer, chunk); },
        [this] { return Waiting(); }};
    pending_.reserve(kWriteSize);
    platform::HttpResult get = http_.Get(request, range_start, receiver);
    // What came stays in the file, also after a failure: a later attempt resumes it.
    if (!WritePending()) Fail("Could not write " + target_file_);
    file_.reset();
    // A failure recorded during the chunks takes precedence over whatever the GET result says.
    if (!failure_.empty()) return false;
    if (get.stopped) return Fail("The download was cancelled");
    if (get.answer.status >= 400) return Fail("The server answered " + std::to_string(get.answer.status));
    if (!get.complete) return Fail(get.error);
    // Start runs only on the first chunk, so an answer with an empty body is checked for a 2xx
    // status here.
    if (get.answer.status < 200 || get.answer.status > 299)
      return Fail("The server answered " + std::to_string(get.answer.status));
    // With a known total the byte count must match exactly: 49,000 of 50,000 fails even though the
    // transfer completed.
    if (total_ != 0 && position_ != total_)
      return Fail("The server sent " + std::to_string(position_) + " of " + std::to_string(total_) + " bytes");
    return true;
  }

  const std::string& failure() const { return failure_; }

 private:
  bool Fail(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
    return false;
  }

  // The answer's first chunk decides where its body goes.
  bool Start(const platform::HttpAnswerHead& answer) {
    // Set first, so Start runs only once per download whatever it decides.
    started_ = true;
    // Neither an error page nor the body of a redirection that was not followed is the file.
    if (answer.status < 200 || answer.status > 299) return Fail("The server answered " + std::to_string(answer.status));
    if (answer.status == 206) {
      // A 206 must begin at the requested byte, or at 0 when no range was asked for; a missing
      // Content-Range never matches.
      if (RangeStart(answer.header_lines) != static_cast<int64_t>(range_start_.value_or(0)))
        return Fail("The server sent another part of the file than the one asked for");
    } else if (range_start_) {
      // The server ignores ranges and sends the whole file: write it from the start.
      position_ = 0;
      // Both the byte count and the file restart, so the full body replaces the partial file.
      if (!file_->Seek(0) || !file_->Truncate()) return Fail("Could not cut " + target_file_ + " at byte 0");
    }
    return true;
  }

  bool Chunk(const platform::HttpAnswerHead& answer, std::string_view chunk) {
    if (!started_ && !Start(answer)) return false;
    // A chunk is counted when it arrives, before it is written, so the total check and the
    // progress report include buffered bytes.
    position_ += static_cast<int64_t>(chunk.size());
    if (total_ != 0 && position_ > total_)
      return Fail("The server sent more than the " + std::to_string(total_) + " bytes it announced");
    pending_.append(chunk);
    // Chunks gather in pending_ until it reaches kWriteSize and are then written in one call.
    if (pending_.size() >= kWriteSize && !WritePending()) return Fail("Could not write " + target_file_);
    unchecked_bytes_ += chunk.size();
    // Free space is checked after every 4 MiB received; a volume whose space cannot be read is not
    // checked.
    if (unchecked_bytes_ >= kSpaceCheckInterval) {
      unchecked_bytes_ = 0;
      auto space = files_.VolumeSpace(FolderOf(target_file_));
      if (space && space->available < kDiskReserve) return Fail("The disk of " + target_file_ + " is full");
    }
    // The previous percentage matters only without a total. It is saved after the report, so the
    // next chunk advances from it.
    int percentage = ProgressPercentage(position_, total_, state_.last_percentage);
    bool go_on = Report(percentage);
    state_.last_percentage = percentage;
    // A stop from the caller is recorded as a cancellation, and false goes back to the HTTP
    // client.
    return go_on || Fail("The download was cancelled");
  }

  bool WritePending() {
    // The buffer is emptied even when the write fails, so the same bytes are never written twice.
    bool written = pending_.empty() || file_->Write(pending_.data(), pending_.size());
    pending_.clear();
    return written;
  }

  // No data for a while: the same figures again, so that the caller can stop a stalled server.
  bool Waiting() {
    // With a total the percentage is computed again from the position; without one the last value
    // is repeated, not advanced.
    int percentage = total_ != 0 ? ProgressPercentage(position_, total_, 0) : state_.last_percentage;
    return Report(percentage);
  }

  bool Report(int percentage) {
    // An empty progress callback never stops the download.
    return !progress_ || progress_(percentage, ProgressText(position_, total_, percentage, messages_));
  }

  platform::FileSystem& files_;
  platform::Http& http_;
  const script::MessageTable& messages_;
  DownloadState& state_;
  const DownloadProgress& progress_;
  std::string target_file_;
  std::unique_ptr<platform::File> file_;
  int64_t position_ = 0;
  int64_t total_ = 0;
  std::optional<uint64_t> range_start_;
  bool started_ = false;
  std::string pending_;  // received, not yet written
  uint64_t unchecked_bytes_ = 0;
  std::string failure_;
};

}  // namespace

// Uses the first ":", "@" and "/" after the scheme: for u:p@host/x the URL keeps host/x, the user
// is u and the password is p. A port colon with no "@", or an "@" only after the first "/", leaves
// the URL whole and the credentials empty.
UrlCredentials TakeCredentialsOutOfUrl(const std::string& url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return {url, "", ""};
  size_t start = scheme_end + 3;
  size_t colon = url.find(':', start), at = url.find('@', start), slash = url.find('/', start);
  if (colon == std::string::npos || at == std::string::npos || slash == std::string::npos || colon > at ||
      at > slash)
    return {url, "", ""};
  return {url.substr(0, start) + url.substr(at + 1), url.substr(start, colon - start),
          url.substr(colon + 1, at - colon - 1)};
}

// The name is found anywhere in a line, in any case, and cut out of the original line; later lines
// overwrite earlier ones. "Content-Length: 50000" gives 50000, while text that is not an integer,
// or a negative number, gives 0.
int64_t ContentLength(const std::vector<std::string>& header_lines) {
  static constexpr std::string_view kName = "content-length:";
  int64_t total = 0;
  for (const std::string& line : header_lines) {
    size_t at = platform::LowerCase(line).find(kName);
    if (at == std::string::npos) continue;
    std::string rest = line;
    rest.erase(at, kName.size());
    // A negative length is no length either.
    total = std::max<int64_t>(0, DecimalInteger(Trim(rest)).value_or(0));
  }
  return total;
}

// With a total of 50,000, position 0 gives 1, 25,000 gives 51, and 50,000 gives 101, clamped to
// 100. Without a total the value steps up by one and wraps: 41 gives 42, while 100 and any
// negative value give 0.
int ProgressPercentage(int64_t position, int64_t total, int last_percentage) {
  if (total == 0) return last_percentage >= 100 || last_percentage < 0 ? 0 : last_percentage + 1;
  // In 128 bits: position * 100 does not fit 64 bits for the largest lengths a server may claim.
  __int128 share = static_cast<__int128>(position) * 100 / total + 1;
  return static_cast<int>(std::clamp<__int128>(share, 0, 100));
}

// The percentage part is added only when the total is known.
std::string ProgressText(int64_t position, int64_t total, int percentage, const script::MessageTable& messages) {
  std::string text = GroupedDecimal(position) + " " + messages.Get(kMsgBytesReceived);
  if (total != 0) text += ", " + std::to_string(percentage) + messages.Get(script::kMsgComplete);
  return text;
}

bool DownloadBlock(platform::FileSystem& files, platform::Http& http, const script::MessageTable& messages,
                   DownloadState& state, const std::string& url, const std::string& target_file,
                   const ProxySettings& proxy, bool resume, const DownloadProgress& progress, std::string* failure) {
  // The first download finds no system download service on this host and takes the HTTP client
  // from then on.
  state.system_downloader = false;
  BlockDownload download(files, http, messages, state, progress);
  bool downloaded = download.Run(url, target_file, proxy, resume);
  // The reason is copied on success too, when it is empty, because Run returns true only when no
  // failure was recorded.
  if (failure) *failure = download.failure();
  return downloaded;
}

}  // namespace quillset::media
