// The rich text of readme and licence controls: the subset of RTF that word processors write
// for such texts, read into paragraphs of formatted runs without any toolkit. The renderer turns
// the result into its own text tags.
//
// Grammar (bytes; letters are ASCII):
//   document  = blanks "{" "\rtf" { item } [ "}" ]     blanks: space, tab, CR, LF
//   item      = group | word | symbol | text
//   group     = "{" { item } "}"
//   word      = "\" letter { letter } [ [ "-" ] digit { digit } ] [ " " ]
//   symbol    = "\'" [ hex [ hex ] ] | "\" any byte other than a letter or "'"
//   text      = any byte other than "\" "{" "}"
// A word's space is its delimiter, not text. Its parameter saturates at the 32-bit range.
// CR and LF in text are ignored; a "\" before CR or LF ends a paragraph like "\par". Text
// after the group that closes the document is ignored; a document cut short before its final
// "}" keeps what it has.
//
// Meaning:
//   - A group saves the character and paragraph formatting, the destination and "\uc" on
//     entry and restores them on exit.
//   - Text bytes and "\'hh" are Windows-1252, whatever code page "\ansicpg" names; "\uN" is a
//     UTF-16 unit (negative N counts from 65536; two units may make a surrogate pair), followed
//     by "\ucN" fallback characters to skip (default 1): a text byte, a "\'hh" or any other word
//     or symbol each count as one, a brace ends the skipping. Units that make no character
//     become U+FFFD; control characters other than tab and line break are dropped.
//   - Symbols: "\\" "\{" "\}" themselves, "\~" no-break space, "\_" non-breaking hyphen, "\-"
//     (optional hyphen) nothing, "\*" skips the rest of its group; others are ignored.
//   - Destinations: fonttbl gives the names of "\fN" (entries "\fN ... name;", the name cut
//     after kMaxRtfFontNameLength characters), colortbl the
//     colours of "\cfN" ("\redN\greenN\blueN;" entries, an entry without them is "auto"). The
//     groups of the stylesheet, document information, pictures, objects, headers, footers,
//     footnotes, field instructions and numbering definitions are skipped, as is "\binN"'s
//     binary data. Field results, list and numbering text show as text.
//   - Paragraphs end at "\par", "\sect", "\page" and "\row"; "\pard" resets the paragraph's
//     properties: "\ql" "\qc" "\qr" "\qj", "\li" "\ri" "\fi" indents and "\sb" "\sa"
//     spacing in twips (limited to +-31680, the widest page word processors allow).
//   - Characters: "\b" "\i" "\ul" "\strike" (parameter 0 turns them off, "\ulnone" too;
//     "\ul"'s line styles count as "\ul", "\striked" as "\strike"), "\fsN" half-points (up
//     to 3276), "\cfN", "\fN", "\super" "\sub" "\nosupersub", "\v" hidden text (not shown);
//     "\plain" resets them.
//     "\line" is a line break, "\tab" and "\cell" a tab; "\emdash" "\endash" "\bullet"
//     "\lquote" "\rquote" "\ldblquote" "\rdblquote" "\emspace" "\enspace" their characters.
//   - Any other word is ignored; the text of an unknown group without "\*" shows.
// Adjacent runs with equal formatting are one run; no run is empty. The last paragraph is
// kept without "\par" when it has text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillset::ui::gtk::rtf {

inline constexpr size_t kMaxRtfBytes = 16 * 1024 * 1024;
inline constexpr size_t kMaxRtfGroupDepth = 256;
// A run, a paragraph or an entry of the font or colour table costs far more memory than the
// few bytes that make it, and every group and run carries a copy of its font's name: these
// bound what a hostile document takes. A licence or readme has a few thousand pieces; the
// system's font names have at most 31 characters.
inline constexpr size_t kMaxRtfPieces = 1 << 18;  // runs, paragraphs and table entries together
inline constexpr size_t kMaxRtfFontNameLength = 31;

class RtfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RtfCharFormat {
  enum class Script { kNormal, kSuper, kSub };

  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int half_points = 0;           // 0: the control's own size
  std::optional<uint32_t> color;  // 0xRRGGBB; none: the control's colour
  std::string font;               // empty: the control's font
  Script script = Script::kNormal;

  bool operator==(const RtfCharFormat&) const = default;
};

struct RtfRun {
  std::string text;  // UTF-8; "\n" is a line break inside the paragraph
  RtfCharFormat format;
};

struct RtfParagraph {
  enum class Align { kLeft, kCenter, kRight, kJustify };

  std::vector<RtfRun> runs;
  Align align = Align::kLeft;
  int left_indent_twips = 0;
  int right_indent_twips = 0;
  int first_line_twips = 0;  // relative to the left indent; negative hangs
  int space_before_twips = 0;
  int space_after_twips = 0;
};

struct RtfDocument {
  std::vector<RtfParagraph> paragraphs;
};

// Throws RtfError for input that does not start a document, is larger than kMaxRtfBytes, nests
// groups deeper than kMaxRtfGroupDepth or makes more than kMaxRtfPieces pieces.
RtfDocument ReadRtf(std::string_view bytes);

// Whether the bytes start with "{\rtf" after blanks.
bool LooksLikeRtf(std::string_view bytes);

}  // namespace quillset::ui::gtk::rtf
