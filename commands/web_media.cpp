/*
 * Prepares web media blocks for media mode 2. The "Web Media Block" statement stores a block's
 * URLs, archive path and unscrambled password in WebMediaState::current. Preparation later reads
 * that block and skips it when its revision-code marker exists; otherwise it copies the offline
 * media, or downloads and extracts the archive, and then writes the marker. Each long step is a
 * job struct shared with a worker through RunWorker, and its results are read only after the
 * worker ends. Failures go to the retry questions or throw the message text, which
 * PrepareStatementMedia catches, reports and turns into false.
 */
#include "commands/web_media.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "commands/archive_commands.h"
#include "media/media_workers.h"
#include "media/seven_zip_wrap.h"
#include "platform/folder_tree.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "ui/background_work.h"

namespace quillset::commands {
namespace {

enum MediaMessage : size_t {
  kMsgCopyFailed = 12,
  kMsgDownloadHeading = 13,
  kMsgDownloadFailed = 14,
  kMsgExtractHeading = 15,
  kMsgExtractFailed = 16,
};

// Compared without regard to case against the block name once a trailing backslash is added, so a
// block named offline copies the offline media instead of downloading.
constexpr const char* kOfflineBlock = "OFFLINE\\";
// Counts extractions that failed on a wrong password before the user is asked: the tenth such
// failure no longer retries silently.
constexpr int kPasswordAttempts = 10;
constexpr int32_t kIncorrectPasswordCode = 1003;

// Returns 0 to 15 for a hexadecimal digit in either case and -1 for anything else, which
// UnscramblePassword treats as damage.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = platform::UpperAscii(c);
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

[[noreturn]] void Fail(EngineServices& s, size_t message) { throw std::runtime_error(s.messages.Get(message)); }

WebMediaState& State(EngineServices& s) {
  if (!s.web_media) throw std::runtime_error("Web media cannot be prepared in this run");
  return *s.web_media;
}

bool CacheCompression(EngineServices& s) { return vars::IsTrue(s.variables.GetVariable("KVOR_COMPRESS_INSTALLER_CACHE")); }

void CreateCompressedFolder(EngineServices& s, const std::string& folder) {
  s.platform.files.CreateDirectories(folder);
  media::ApplyCacheCompression(s.platform.files, folder, CacheCompression(s));
}

void RemoveBlockFolder(platform::FileSystem& files, const std::string& folder) {
  platform::DeleteFolderContent(files, folder);
  files.RemoveDirectory(platform::ExcludeTrailingBackslash(folder));
}

std::string HeadingOf(EngineServices& s, size_t message, const std::string& block_name) {
  return s.messages.Get(message) + platform::ExcludeTrailingBackslash(block_name);
}

// Runs one worker under the watchdog and keeps the background-work flag raised for the rest of
// the preparation. False when the wait gave up on the worker.
bool RunWorker(EngineServices& s, std::function<void(ui::WorkerLink&)> work) {
  const bool finished = ui::RunWatchedWork(s.progress, std::move(work)) == ui::WorkerEnd::kFinished;
  s.progress.RaiseBackgroundWork();
  return finished;
}

// The download worker's inputs and outputs; owned by the worker as long as it runs.
struct GrabMedia {
  std::vector<std::string> urls;
  std::string archive_path;
  media::ProxySettings proxy;
  bool resume = true;
  std::string heading;
  script::MessageTable messages;
  media::DownloadState download;
  bool succeeded = false;

  void Run(platform::Platform& platform, ui::WorkerLink& link) {
    // Without an archive path nothing is fetched and succeeded stays false, so Download asks the
    // user whether to retry.
    if (archive_path.empty()) return;
    platform.files.CreateDirectories(platform::ExtractFilePath(archive_path));
    auto progress = [&](int percentage, const std::string& text) {
      // The status text puts the heading and the downloader's text on separate lines; a false
      // Report stops the download and skips the wake-up.
      const bool go_on = link.Report(heading + "\r" + text, 0, 100, percentage);
      if (go_on) link.Wake();
      return go_on;
    };
    // URLs are tried in order and share one DownloadState; the loop stops at the first success or
    // when the worker is asked to terminate.
    for (const std::string& url : urls) {
      succeeded = media::DownloadBlock(platform.files, platform.http, messages, download, url, archive_path, proxy,
                                       resume, progress);
      if (succeeded || link.terminate_requested()) break;
    }
  }
};

// The extraction worker's inputs and outputs.
struct ExtractMedia {
  std::string archive;
  std::string password;
  bool local_copy = false;
  std::string data_folder;
  std::string extraction_folder;
  std::string copy_folder;  // COPYWEBLOCK
  bool compress = false;
  std::vector<std::string> web_media_files;
  std::string heading;
  std::string complete_text;
  std::string wrong_password_text;
  bool succeeded = false;
  bool wrong_password = false;

  void Run(platform::Platform& platform, const std::string& archive_library, const script::ResourceStrings& texts,
           ui::WorkerLink& link) {
    platform::FileSystem& files = platform.files;
    files.CreateDirectories(data_folder);
    media::SevenZipWrap archives(platform.libraries, archive_library, texts);
    auto progress = [&](const std::string& entry, int64_t done, int64_t total) {
      const int64_t percent = ExtractionPercent(done, total);
      return link.Report(heading + "\r" + ExtractionProgressText(entry, percent, complete_text), 0, 100, percent);
    };
    std::string error_text;
    succeeded = archives.ExtractArchiveFiles(archive, password, extraction_folder, true, true, progress, error_text);
    // A wrong password is recognized only by the exact error text, which PrepareBlock uses to
    // retry without asking.
    wrong_password = error_text == wrong_password_text;
    if (succeeded) {
      const std::string name = platform::ExtractFileName(archive);
      // The archive is copied to COPYWEBLOCK before it may be deleted; a local copy beside the
      // setup program is left in place.
      if (!copy_folder.empty())
        media::CopyWhenDifferent(files, archive, platform::IncludeTrailingBackslash(copy_folder) + name, compress);
      if (!local_copy) files.DeleteFile(archive);
      // The block name is the archive name without its extension: BLOCK1.7zip gives BLOCK1, whose
      // extracted subfolder is moved into the data folder.
      const std::string block = platform::ChangeFileExt(name, "");
      succeeded = media::PlaceBlockFiles(files, web_media_files, block, extraction_folder + block + "\\", data_folder);
    }
    // The temporary extraction folder is removed whether extraction succeeded or not.
    files.RemoveDirectory(platform::ExcludeTrailingBackslash(extraction_folder));
    link.Wake();
  }
};

struct CopyMedia {
  media::OfflineCopy copy;
  std::string setup_program;
  std::string copy_folder;  // COPYWEBLOCK
  bool succeeded = false;

  void Run(platform::FileSystem& files, ui::WorkerLink& link) {
    auto report = [&](const std::string& text, int64_t percentage) {
      const bool go_on = link.Report(text, 0, 100, percentage);
      if (go_on) link.Wake();
      return go_on;
    };
    // A failed or stopped copy leaves succeeded false, and the setup program is then not copied to
    // COPYWEBLOCK.
    if (!media::CopyOfflineMedia(files, copy, report)) return;
    if (!copy_folder.empty())
      media::CopyWhenDifferent(files, setup_program,
                               platform::IncludeTrailingBackslash(copy_folder) + platform::ExtractFileName(setup_program),
                               copy.compress);
    succeeded = true;
  }
};

class Preparation {
 public:
  Preparation(EngineServices& services, const std::string& block_name)
      : s_(services), state_(State(services)), files_(services.platform.files),
        block_name_(platform::IncludeTrailingBackslash(block_name)) {}

  void Run(bool resume) {
    // The move comes first so that data_folder_ reads the folder chosen for the current ALLUSERS
    // value.
    MoveToCurrentDataFolder();
    data_folder_ = *state_.data_folder;
    block_folder_ = data_folder_ + block_name_;
    // The marker is a file named by REVISIONCODE inside the block folder, so a block prepared by
    // another build counts as incomplete.
    marker_ = block_folder_ + s_.variables.GetVariable("REVISIONCODE");
    // With REMOVE true, blocks are still moved to the current data folder, but nothing is
    // prepared.
    if (vars::IsTrue(s_.variables.GetVariable("REMOVE"))) return;
    if (files_.DirectoryExists(block_folder_)) {
      if (files_.FileExists(marker_)) return;
      platform::DeleteFolderContent(files_, block_folder_);
    }
    if (platform::EqualsIgnoreCase(block_name_, kOfflineBlock))
      CopyOffline();
    else
      PrepareBlock(resume);
  }

 private:
  // In media mode 2 the data folder follows ALLUSERS; blocks prepared for the other choice
  // move along.
  void MoveToCurrentDataFolder() {
    if (s_.script.media_mode != script::kMediaInEngineCache || !state_.engine_cache_data_folder) return;
    const std::string folder = state_.engine_cache_data_folder();
    *state_.data_folder = folder;
    s_.variables.SetVariable("DATADIR", folder, "Web Media");
    std::string& last = state_.last_data_folder;
    // The first call only records the folder, and a folder equal to the last one in any case moves
    // nothing.
    if (last.empty()) last = folder;
    if (platform::EqualsIgnoreCase(last, folder)) return;
    auto entries = files_.ListDirectory(last);
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      // Only real subfolders move; files and links in the old data folder stay where they are.
      if (!entry->is_directory || entry->is_link) continue;
      CreateCompressedFolder(s_, folder);
      platform::MoveTree(files_, last + entry->name + "\\", folder + entry->name + "\\");
    }
    last = folder;
  }

  void MarkReady() {
    CreateCompressedFolder(s_, block_folder_);
    // Opening with truncation creates the empty marker; if it cannot be created, the copy failure
    // message is thrown.
    if (auto marker = files_.Open(marker_, platform::OpenMode::kCreateTruncate); !marker) Fail(s_, kMsgCopyFailed);
  }

  void CopyOffline() {
    CreateCompressedFolder(s_, block_folder_);
    // The job is shared with the worker's closure, so it stays alive if the watchdog stops waiting
    // before the worker ends.
    auto job = std::make_shared<CopyMedia>();
    job->copy.source_folder = state_.source_data_folder;
    job->copy.data_folder = data_folder_;
    job->copy.compress = CacheCompression(s_);
    job->copy.temporary_folder = s_.temp_folder;
    job->copy.complete_text = s_.messages.Get(script::kMsgComplete);
    job->copy_folder = s_.variables.GetVariable("COPYWEBLOCK");
    job->setup_program = files_.LongPathName(platform::IncludeTrailingBackslash(s_.variables.GetVariable("SFXPATH")) +
                                             s_.variables.GetVariable("SFXFILE"));
    platform::FileSystem& files = files_;
    const bool finished = RunWorker(s_, [job, &files](ui::WorkerLink& link) { job->Run(files, link); });
    const bool succeeded = finished && job->succeeded;
    // A cancel or a failed copy removes the whole block folder before throwing, which leaves the
    // block absent rather than half copied.
    if (s_.progress.cancel_requested() || !succeeded) {
      RemoveBlockFolder(files_, block_folder_);
      Fail(s_, kMsgCopyFailed);
    }
    MarkReady();
  }

  void PrepareBlock(bool resume) {
    const WebMediaBlock& block = state_.current;
    std::string source_folder = s_.variables.GetVariable("SFXPATH");
    // The local copy is looked for in SFXPATH, or in EXEDIR when SFXPATH is empty.
    if (source_folder.empty()) source_folder = s_.variables.GetVariable("EXEDIR");
    const std::string local_copy =
        platform::IncludeTrailingBackslash(source_folder) + platform::ExtractFileName(block.archive_path);
    const auto& rejected = state_.rejected_local_copies;
    // Rejected copies are stored in upper case, so the lookup ignores case; a rejected copy forces
    // a download.
    const bool use_local = files_.FileExists(local_copy) &&
                           std::find(rejected.begin(), rejected.end(), platform::UpperCase(local_copy)) == rejected.end();
    if (!use_local) Download(resume);

    const std::string extraction_folder = platform::IncludeTrailingBackslash(s_.temp_folder) + "kvor\\";
    CreateCompressedFolder(s_, block_folder_);
    CreateCompressedFolder(s_, extraction_folder);
    // attempts is never reset, so once the user has been asked, every later wrong-password failure
    // asks again instead of retrying silently.
    for (int attempts = 0;;) {
      auto job = std::make_shared<ExtractMedia>();
      job->archive = use_local ? local_copy : block.archive_path;
      job->password = block.password;
      job->local_copy = use_local;
      job->data_folder = data_folder_;
      job->extraction_folder = extraction_folder;
      job->copy_folder = s_.variables.GetVariable("COPYWEBLOCK");
      job->compress = CacheCompression(s_);
      job->web_media_files = s_.script.web_media_files;
      job->heading = HeadingOf(s_, kMsgExtractHeading, block_name_);
      job->complete_text = s_.messages.Get(script::kMsgComplete);
      const script::ResourceStrings& texts = s_.archives.texts();
      job->wrong_password_text = media::ListingErrorText(texts, kIncorrectPasswordCode);
      platform::Platform& platform = s_.platform;
      const std::string library = state_.archive_library;
      const bool finished = RunWorker(
          s_, [job, &platform, library, &texts](ui::WorkerLink& link) { job->Run(platform, library, texts, link); });
      const bool cancelled = s_.progress.cancel_requested();
      if (finished && job->succeeded && !cancelled) break;
      RemoveBlockFolder(files_, block_folder_);
      if (!cancelled && finished && job->wrong_password && ++attempts < kPasswordAttempts) continue;
      // A cancel, a silent run or a missing question ends with the extraction failure message.
      if (cancelled || s_.variables.silent() || !state_.questions.retry_extraction) Fail(s_, kMsgExtractFailed);
      const std::optional<ui::ExtractionRetry> answer = state_.questions.retry_extraction();
      if (!answer) Fail(s_, kMsgExtractFailed);
      // Asking for a download rejects the local copy or deletes the downloaded archive. A new
      // Preparation then downloads afresh with resume false and does its own MarkReady, so this
      // one returns at once. Any other answer extracts again.
      if (*answer == ui::ExtractionRetry::kDownload) {
        if (use_local)
          state_.rejected_local_copies.push_back(platform::UpperCase(local_copy));
        else
          files_.DeleteFile(block.archive_path);
        Preparation(s_, block_name_).Run(false);
        return;
      }
    }
    MarkReady();
  }

  void Download(bool resume) {
    const WebMediaBlock& block = state_.current;
    for (;;) {
      auto job = std::make_shared<GrabMedia>();
      job->urls = block.urls;
      job->archive_path = block.archive_path;
      job->proxy = state_.proxy;
      job->resume = resume;
      job->heading = HeadingOf(s_, kMsgDownloadHeading, block_name_);
      job->messages = s_.messages;
      // The job works on a copy of the shared download state, which is written back only when the
      // worker finished; an abandoned worker's copy is never read.
      job->download = state_.download;
      platform::Platform& platform = s_.platform;
      const bool finished = RunWorker(s_, [job, &platform](ui::WorkerLink& link) { job->Run(platform, link); });
      if (finished) state_.download = job->download;
      if (s_.progress.cancel_requested()) Fail(s_, kMsgDownloadFailed);
      if (finished && job->succeeded) return;
      AskAgain(resume);
    }
  }

  // After a failed download: the user's choice for the next try, or the end.
  void AskAgain(bool& resume) {
    const RetryQuestions& ask = state_.questions;
    if (s_.variables.silent()) Fail(s_, kMsgDownloadFailed);
    // With the system downloader the user chooses between resuming and a new copy; the choice is
    // kept in state_.resume for later preparations as well.
    if (state_.download.system_downloader) {
      const std::optional<bool> resume_choice = ask.retry_broken_download ? ask.retry_broken_download() : std::nullopt;
      if (!resume_choice) Fail(s_, kMsgDownloadFailed);
      resume = *resume_choice;
      state_.resume = resume;
      return;
    }
    // Otherwise the user may change the proxy fields, which every later download in this run uses.
    const auto fields = ask.retry_download ? ask.retry_download(state_.proxy) : std::nullopt;
    if (!fields) Fail(s_, kMsgDownloadFailed);
    state_.proxy = *fields;
  }

  EngineServices& s_;
  WebMediaState& state_;
  platform::FileSystem& files_;
  const std::string block_name_;
  std::string data_folder_, block_folder_, marker_;
};

std::vector<std::string> UrlLines(const std::string& text) {
  std::vector<std::string> urls;
  size_t start = 0;
  while (start < text.size()) {
    // Lines end at CR or LF; a CR LF pair yields an empty piece that is skipped, so "a\r\nb" gives
    // a and b.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) urls.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return urls;
}

void WebMediaBlockStatement(Statement& statement) {
  EngineServices& s = statement.services;
  WebMediaState& state = State(s);
  const std::string name = statement.Parameter(1);
  WebMediaBlock block;
  block.urls = UrlLines(s.variables.Expand(statement.Parameter(2)));
  block.archive_path = *state.data_folder + name + ".7zip";
  std::string protected_text = s.script.WebMediaPassword(name);
  // A block without its own protected password falls back to the one stored for "offline".
  if (protected_text.empty()) protected_text = s.script.WebMediaPassword("offline");
  std::optional<std::string> password = UnscramblePassword(protected_text);
  if (!password) throw std::runtime_error("The protected password of the web media block \"" + name + "\" is damaged");
  block.password = std::move(*password);
  state.current = std::move(block);
}

}  // namespace

std::optional<std::string> UnscramblePassword(std::string_view protected_text) {
  if (protected_text.size() % 2 != 0) return std::nullopt;
  std::string password;
  for (size_t i = 0; i < protected_text.size(); i += 2) {
    // Each character is XORed with its index masked to eight bits. Example: "41" gives '4' XOR 0 =
    // '4', low digit 4, and '1' XOR 1 = '0', high digit 0, so the password character has code 4.
    const char low = static_cast<char>(static_cast<unsigned char>(protected_text[i]) ^ (i & 0xFF));
    const char high = static_cast<char>(static_cast<unsigned char>(protected_text[i + 1]) ^ ((i + 1) & 0xFF));
    const int low_digit = HexDigit(low), high_digit = HexDigit(high);
    if (low_digit < 0 || high_digit < 0) return std::nullopt;
    password += static_cast<char>(high_digit * 16 + low_digit);
  }
  return password;
}

void PrepareWebMedia(EngineServices& services, const std::string& block_name) {
  // Raised while the preparation runs, also between its workers.
  ui::BackgroundWorkScope background(services.progress);
  Preparation(services, block_name).Run(State(services).resume);
}

bool PrepareStatementMedia(EngineServices& services, size_t statement) {
  const auto& media = services.script.statement_media;
  // Outside media mode 2, or for a statement with no entry or an empty one, there is nothing to
  // prepare and the statement goes ahead.
  if (services.script.media_mode != script::kMediaInEngineCache || statement >= media.size() || media[statement].empty())
    return true;
  try {
    PrepareWebMedia(services, media[statement]);
    return true;
  } catch (const std::runtime_error& error) {
    WebMediaState& state = State(services);
    state.statement_media_failed = true;
    if (state.show_error) state.show_error(error.what());
    return false;
  }
}

void RegisterWebMediaCommands(CommandTable& table) { table.Add("Web Media Block", WebMediaBlockStatement); }

}  // namespace quillset::commands
