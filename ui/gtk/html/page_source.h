// A page's bytes on their way to the layout engine: read from the host, checked against the
// limits the layout can take, and turned into UTF-8.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillset::ui::gtk {

// A page that cannot be shown; the message names the file and the reason.
class HtmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Larger pages are refused before anything parses them.
inline constexpr size_t kMaxPageBytes = 16 * 1024 * 1024;

// The page file as UTF-8 (see DecodePage); throws HtmlError when it cannot be read, is larger
// than kMaxPageBytes or is shaped beyond what the layout can take (see CheckPageShape).
std::string ReadPage(const std::filesystem::path& file);

// UTF-8 text stays as it is; every byte that is not part of a valid UTF-8 sequence is read as
// Windows-1252, the code page of pages written without a charset. A page that declares
// windows-1252 or iso-8859-1 is read as Windows-1252 throughout. NUL bytes become spaces (the
// parser stops at the first) and a byte order mark goes.
std::string DecodePage(std::string_view bytes);

// Why a page is too deep or too large for the layout engine, which recurses once per level of
// nesting and keeps a sizeable object for every tag and every word; nullopt when it is fine.
std::optional<std::string> CheckPageShape(std::string_view html);

// The host file a link or picture source of a page names: relative to the page's folder, a
// "file:" URL or an absolute path, with %-escapes decoded, Windows separators turned, the query
// and fragment dropped; nullopt for other schemes ("http:", "mailto:") and for a bare fragment.
std::optional<std::filesystem::path> LinkedFile(std::string_view link, const std::filesystem::path& folder);

// The delay and target of a refresh directive ("5; url=next.htm", "0;URL='next.htm'", "3",
// "2; next.htm"); nullopt when the content does not start with a delay.
struct MetaRefresh {
  int delay_seconds = 0;
  std::string target;  // empty: the page itself
  bool operator==(const MetaRefresh&) const = default;
};
std::optional<MetaRefresh> ParseRefreshContent(std::string_view content);

}  // namespace quillset::ui::gtk
