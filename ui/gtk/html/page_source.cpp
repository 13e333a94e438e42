/*
 * Turns a page file into text the layout engine can take, and rejects pages too large or too deep
 * for it. ReadPage reads at most kMaxPageBytes, DecodePage converts the bytes to UTF-8, and
 * CheckPageShape scans the decoded text for nesting depth, tag count and word count. Each failure
 * becomes an HtmlError naming the file. LinkedFile maps a link's href to a local path, and
 * ParseRefreshContent reads a meta refresh's content; neither touches the file system.
 */
#include "ui/gtk/html/page_source.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/text_case.h"
#include "platform/utf8.h"

namespace quillset::ui::gtk {
namespace {

// The layout engine recurses a few times per level of nesting; browsers stop nesting at 512 too.
constexpr int kMaxNesting = 512;
// Every tag and every word becomes an element of a few hundred bytes, and reading a page takes
// time in proportion to them.
constexpr size_t kMaxTags = 200'000;
constexpr size_t kMaxWords = 200'000;

// The length of the valid UTF-8 sequence at the start of text (overlong forms, surrogates and
// code points above U+10FFFF are invalid), or 0.
size_t Utf8SequenceLength(std::string_view text) {
  // Callers pass a non-empty view, because byte(0) is read before any size check.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  char32_t code = 0;
  // Leads 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return 0;
  // A sequence cut off by the end of the text is invalid.
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

bool DeclaresWindows1252(std::string_view bytes) {
  // Only the first 1024 bytes are searched, lowercased, so a declaration further down is not seen.
  const std::string head = platform::LowerCase(bytes.substr(0, 1024));
  for (const char* name : {"charset=windows-1252", "charset=\"windows-1252", "charset=iso-8859-1",
                           "charset=\"iso-8859-1", "charset=latin1"}) {
    if (head.find(name) != std::string::npos) return true;
  }
  return false;
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view TagName(std::string_view html, size_t start) {
  size_t end = start;
  while (end < html.size() && (platform::IsAsciiLetter(html[end]) || (html[end] >= '0' && html[end] <= '9'))) ++end;
  // Only letters and digits count, so "<!DOCTYPE" or "< p" give an empty name.
  return html.substr(start, end - start);
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names) {
    if (platform::EqualsIgnoreCase(name, candidate)) return true;
  }
  return false;
}

// How many levels a tag adds to the tree: none for elements without content and for those that
// the next of their kind closes; a table brings its row group, row and cell along.
int Levels(std::string_view name) {
  if (IsOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                     "track", "wbr", "p", "li", "dt", "dd", "tr", "td", "th", "option", "optgroup", "thead",
                     "tbody", "tfoot", "colgroup", "caption"}))
    return 0;
  // Every other name, unknown ones included, adds one level.
  return platform::EqualsIgnoreCase(name, "table") ? 4 : 1;
}

// Elements whose content is text, not tags.
bool HoldsRawText(std::string_view name) {
  return IsOneOf(name, {"script", "style", "title", "textarea", "xmp", "noscript", "iframe", "noembed", "noframes"});
}

// Where the end tag of name starts, from position from on, in any case; npos when there is none.
size_t FindEndTag(std::string_view html, std::string_view name, size_t from) {
  for (size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    if (platform::EqualsIgnoreCase(html.substr(at + 2, name.size()), name)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string DecodePage(std::string_view bytes) {
  // A UTF-8 byte order mark is dropped before the charset search and the decoding.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const bool windows1252 = DeclaresWindows1252(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    // With a Windows-1252 declaration, every byte is taken alone, even those that would form valid
    // UTF-8.
    const size_t length = windows1252 ? 1 : Utf8SequenceLength(bytes.substr(i));
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // NUL bytes become spaces, so the text holds no NUL.
    if (byte == 0) {
      text += ' ';
    } else if (length > 1) {
      text.append(bytes.substr(i, length));
      i += length;
      continue;
    } else {
      // ASCII bytes and bytes that start no valid sequence are each converted with
      // FromWindows1252, so a UTF-8 page with a stray byte still decodes.
      platform::AppendUtf8(text, platform::FromWindows1252(byte));
    }
    ++i;
  }
  return text;
}

std::optional<std::string> CheckPageShape(std::string_view html) {
  int depth = 0;
  size_t tags = 0;
  size_t words = 0;
  bool in_word = false;
  for (size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c != '<') {
      // A word is any run of non-space characters, and text inside tags counts too: "<p class=x>Hi
      // there" gives three words.
      if (!IsAsciiSpace(c) && !in_word) ++words;
      in_word = !IsAsciiSpace(c);
      continue;
    }
    in_word = false;
    if (html.substr(i, 4) == "<!--") {
      const size_t end = html.find("-->", i + 4);
      // An unclosed comment ends the scan, and what follows is not counted.
      if (end == std::string_view::npos) break;
      // end + 2 is the final '>', and the loop's ++i steps past it.
      i = end + 2;
      continue;
    }
    const bool closing = i + 1 < html.size() && html[i + 1] == '/';
    const std::string_view name = TagName(html, i + (closing ? 2 : 1));
    // A '<' not followed by a letter or digit is not a tag; the characters after it are scanned as
    // text.
    if (name.empty()) continue;
    ++tags;
    depth += closing ? -Levels(name) : Levels(name);
    // Stray end tags bank no levels: "</div></div><div>" leaves a depth of 1, not -1.
    if (depth < 0) depth = 0;
    // Depth is checked at each tag, but tags and words only after the whole scan.
    if (depth > kMaxNesting) return "it nests elements deeper than " + std::to_string(kMaxNesting) + " levels";
    // The contents of raw-text elements are skipped so that a '<' inside them is not read as a
    // tag; the end tag then takes the level back.
    if (!closing && HoldsRawText(name)) {
      const size_t end = FindEndTag(html, name, i + 1 + name.size());
      // With no end tag, the rest of the page counts as raw text and is not scanned.
      if (end == std::string_view::npos) break;
      i = end - 1;  // the loop's step lands on the end tag
    }
  }
  if (tags > kMaxTags) return "it has more than " + std::to_string(kMaxTags) + " tags";
  if (words > kMaxWords) return "it has more than " + std::to_string(kMaxWords) + " words";
  return std::nullopt;
}

std::string ReadPage(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw HtmlError("could not open the page " + file.string() + ": " + std::strerror(errno));
  std::string bytes;
  // One byte more than the limit is asked for, so a larger file is found without reading all of
  // it.
  bytes.resize(kMaxPageBytes + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) throw HtmlError("could not read the page " + file.string() + ": " + std::strerror(errno));
  // A short file sets eof and fail but not bad; gcount is the number of bytes actually read.
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() > kMaxPageBytes)
    throw HtmlError("the page " + file.string() + " is larger than " + std::to_string(kMaxPageBytes >> 20) + " MiB");
  std::string text = DecodePage(bytes);
  // The shape check runs on decoded text, the form the layout engine gets.
  if (std::optional<std::string> problem = CheckPageShape(text))
    throw HtmlError("the page " + file.string() + " cannot be shown: " + *problem);
  return text;
}

std::optional<std::filesystem::path> LinkedFile(std::string_view source, const std::filesystem::path& folder) {
  const std::string lower = platform::LowerCase(source);
  if (lower.starts_with("file://")) {
    source.remove_prefix(7);
  } else {
    // "mailto:x" has its colon at 6 with no slash before it and is rejected; "doc/a:b.html" goes
    // on as a path because its slash comes first.
    const size_t colon = source.find(':');
    const size_t slash = source.find_first_of("/\\");
    // a scheme of two letters or more ("c:" stays a drive-relative path, which the host has not)
    if (colon != std::string_view::npos && colon > 1 && (slash == std::string_view::npos || colon < slash))
      return std::nullopt;
  }
  // "a.html#top" becomes "a.html", and "#top" becomes empty.
  source = source.substr(0, source.find_first_of("?#"));
  if (source.empty()) return std::nullopt;
  std::string path;
  for (size_t i = 0; i < source.size(); ++i) {
    // Each %XX with two hex digits becomes that byte: "my%20page.html" gives "my page.html".
    if (source[i] == '%' && i + 2 < source.size() && std::isxdigit(static_cast<unsigned char>(source[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(source[i + 2]))) {
      path += static_cast<char>(std::stoi(std::string(source.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      path += source[i] == '\\' ? '/' : source[i];
    }
  }
  // path is non-empty here, since each step over the non-empty source adds one character; a
  // leading slash keeps it absolute, and anything else joins folder.
  return path.front() == '/' ? std::filesystem::path(path) : folder / path;
}

std::optional<MetaRefresh> ParseRefreshContent(std::string_view content) {
  size_t i = 0;
  const auto skip_spaces = [&] {
    while (i < content.size() && IsAsciiSpace(content[i])) ++i;
  };
  skip_spaces();
  const size_t digits = i;
  long delay = 0;
  while (i < content.size() && content[i] >= '0' && content[i] <= '9') {
    // The value is capped at 86400 after each digit, so a long run of digits cannot overflow.
    delay = std::min(delay * 10 + (content[i] - '0'), 86'400L);
    ++i;
  }
  // Without leading digits there is no refresh.
  if (i == digits) return std::nullopt;
  while (i < content.size() && (content[i] == '.' || (content[i] >= '0' && content[i] <= '9'))) ++i;
  // A fractional part has been skipped, so "2.5" gives a delay of 2.
  MetaRefresh refresh{static_cast<int>(delay), {}};
  skip_spaces();
  if (i < content.size() && (content[i] == ';' || content[i] == ',')) ++i;
  skip_spaces();
  // "url" is skipped only when an '=' follows it; otherwise it stays part of the target.
  if (platform::EqualsIgnoreCase(content.substr(i, 3), "url")) {
    size_t after = i + 3;
    while (after < content.size() && IsAsciiSpace(content[after])) ++after;
    if (after < content.size() && content[after] == '=') {
      i = after + 1;
      skip_spaces();
    }
  }
  std::string_view target = content.substr(i);
  // Matching quotes are removed, and an unclosed quote takes the rest: "5; URL='a b.html' " gives
  // 5 and "a b.html".
  if (!target.empty() && (target.front() == '\'' || target.front() == '"')) {
    const size_t close = target.find(target.front(), 1);
    target = target.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  while (!target.empty() && IsAsciiSpace(target.back())) target.remove_suffix(1);
  // An empty target, as from "0", still yields a refresh.
  refresh.target = std::string(target);
  return refresh;
}

}  // namespace quillset::ui::gtk
