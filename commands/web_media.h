// Web media blocks: the "Web Media Block" statement, which names the block later statements
// need, and the media preparation that makes a block ready in the data folder of media mode 2
// before them — downloaded, or taken from a copy beside the setup program, then unpacked — or
// copies the offline media in. Each step runs on a worker under the watchdog; failures ask the
// user through the retry forms, and a silent run gives up with the failure's message.
//
// A block is absent (no block folder), incomplete (a folder without its ready marker, emptied
// before it is prepared again) or ready (the marker, an empty file named after the revision
// code, is there: nothing is done).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/statement.h"
#include "media/web_download.h"
#include "ui/retry_forms.h"

namespace quillset::commands {

// The block the most recent "Web Media Block" statement named.
struct WebMediaBlock {
  std::vector<std::string> urls;
  std::string archive_path;  // data folder + block name + ".7zip"
  std::string password;
};

// The questions of the retry forms; a run without windows never asks them.
struct RetryQuestions {
  // A failed download: the proxy fields for another try, nullopt when the user gives up.
  std::function<std::optional<media::ProxySettings>(const media::ProxySettings&)> retry_download;
  // A failed download through the system downloader: resume (true) or a new copy (false);
  // nullopt when the user gives up.
  std::function<std::optional<bool>()> retry_broken_download;
  // A block that cannot be unpacked: nullopt when the user gives up.
  std::function<std::optional<ui::ExtractionRetry>()> retry_extraction;
};

// What the media preparation keeps for the whole run, and what the engine connects it to.
struct WebMediaState {
  WebMediaBlock current;
  media::ProxySettings proxy;
  bool resume = true;  // a partial download is resumed until the user asks for a new copy
  std::string last_data_folder;
  std::vector<std::string> rejected_local_copies;  // in upper case
  media::DownloadState download;
  RetryQuestions questions;

  // Filled by the engine. The data folder of media mode 2 for the current ALLUSERS choice.
  std::function<std::string()> engine_cache_data_folder;
  std::string* data_folder = nullptr;  // the engine's data folder, with a trailing backslash
  std::string source_data_folder;      // the setup source's data folder, with a trailing backslash
  std::string archive_library;         // zep.lib, which each extraction loads for itself
  // The error box of a failed preparation before a statement; shown in silent runs too.
  std::function<void(const std::string& text)> show_error;
  // A statement could not get its data and ended the script: the run has failed, however
  // quietly the script ends.
  bool statement_media_failed = false;
};

// The unscrambled form of a protected web media password: character i of the text XOR i, then
// pairs of hexadecimal digits, low digit first. nullopt for a text of odd length or one that
// does not turn into hexadecimal digits.
std::optional<std::string> UnscramblePassword(std::string_view protected_text);

// Makes the block ready (REMOVE true: nothing to do). Throws the message of the failure:
// "Unable to copy installation data to local folders", "Unable to download installation data
// from the web" or "Unable to extract installation data downloaded from the web".
void PrepareWebMedia(EngineServices& services, const std::string& block_name);

// Before a statement that needs a block (its entry in the statement media list), in media mode
// 2: prepares it. False when that failed: the error box has been shown.
bool PrepareStatementMedia(EngineServices& services, size_t statement);

void RegisterWebMediaCommands(CommandTable& table);

}  // namespace quillset::commands
