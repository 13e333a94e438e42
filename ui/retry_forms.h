// The forms that ask the user what to do after a web media block failed to download or to
// unpack: "Retry Download?" with the proxy settings (for downloads over the HTTP client),
// "Retry Download?" with a choice between resuming and starting anew (for the system
// downloader), and "Retry Extraction?". Each is a small fixed dialog built from form text, its
// texts taken from the engine's message table so that a translation changes them, drawn by the
// renderer like any other form and shown modally: the call returns when a button or the close
// box ends it. The two forms with a choice answer for the user when the time is up.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/renderer.h"
#include "platform/system.h"
#include "script/message_table.h"
#include "ui/model/form.h"

namespace quillset::ui {

struct ProxyFields {
  std::string server{}, port{}, user{}, password{};
  bool operator==(const ProxyFields&) const = default;
};

enum class ExtractionRetry { kDownload, kExtract };

// How long the forms with a choice wait for the user.
inline constexpr std::chrono::milliseconds kRetryFormTimeout{60'000};

// Where a retry form is shown and what measures its time.
struct RetryFormHost {
  platform::Renderer& renderer;
  platform::System& system;  // its tick count measures the timeout
  const script::MessageTable& messages;
  // The form of the window that owns the retry form (the progress dialog): the retry form is
  // centred on it, and its window takes no input while the retry form is shown. Null centres it
  // on the screen.
  const model::Form* owner = nullptr;
  std::chrono::milliseconds timeout = kRetryFormTimeout;
};

// The proxy form, its four fields filled from `current`: the fields as the user left them when
// the form closes with Yes or by its close box (both mean "try again"); nullopt for No.
std::optional<ProxyFields> AskRetryDownload(const RetryFormHost& host, const ProxyFields& current);

// The form for a broken system download, Resume chosen at first: true to resume, false for a
// new copy; nullopt for Cancel or the close box. When the time is up it closes with OK,
// keeping the user's choice.
std::optional<bool> AskRetryBrokenDownload(const RetryFormHost& host);

// The form for a block that did not unpack, Download chosen at first: nullopt for Cancel or the
// close box. When the time is up it chooses Download and closes with OK.
std::optional<ExtractionRetry> AskRetryExtraction(const RetryFormHost& host);

}  // namespace quillset::ui
