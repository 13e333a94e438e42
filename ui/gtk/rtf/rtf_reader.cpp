#include "ui/gtk/rtf/rtf_reader.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

#include "platform/utf8.h"

namespace quillset::ui::gtk::rtf {
namespace {

// The largest font size (1638 points) and page width (22 inches) word processors allow; no real
// text goes beyond them, and the limits keep the renderer's conversions to pixels in range.
constexpr int kMaxHalfPoints = 3276;
// 31680 twips is 22 inches (1440 twips per inch), and the renderer turns this into 2112 pixels;
// kTwips handlers clamp to plus or minus this value.
constexpr int kMaxTwips = 31680;
constexpr char32_t kReplacement = 0xFFFD;

// In kSkipped groups, text is dropped and every control word except "\bin" is ignored. kFontTable
// text builds font names, kColorTable text only matters for its ";" separators, and only kBody
// text becomes runs.
enum class Destination { kBody, kFontTable, kColorTable, kSkipped };

// The whole struct is copied when a group opens, so everything a group changes is undone when its
// "}" pops it.
struct GroupState {
  Destination destination = Destination::kBody;
  RtfCharFormat format;
  bool hidden = false;
  RtfParagraph paragraph;  // the paragraph properties in effect; its runs stay empty
  int fallback_length = 1;
};

enum class Action {
  kParagraphEnd,
  kCharacter,
  kParagraphDefaults,
  kPlain,
  kAlign,
  kTwips,
  kFlag,
  kUnderlineNone,
  kHidden,
  kFontSize,
  kColor,
  kFont,
  kScript,
  kUnicode,
  kFallbackLength,
  kBinary,
  kColorComponent,
  kFontTable,
  kColorTable,
  kSkippedDestination,
};

// Each word maps to an action plus the member that action uses: value for characters, enums and
// colour shifts, flag for kFlag, and twips for kTwips. The other members are left unset.
struct WordHandler {
  Action action;
  uint32_t value = 0;  // kCharacter: the code point; kAlign, kScript: the enum; kColorComponent: the shift
  bool RtfCharFormat::*flag = nullptr;
  int RtfParagraph::*twips = nullptr;
};

// The table is built once, on the first call, as a function-local static. Its string_view keys
// point at string literals, which last for the whole program.
const std::unordered_map<std::string_view, WordHandler>& WordHandlers() {
  using Align = RtfParagraph::Align;
  using Script = RtfCharFormat::Script;
  static const std::unordered_map<std::string_view, WordHandler> handlers = [] {
    std::unordered_map<std::string_view, WordHandler> table = {
        {"par", {Action::kParagraphEnd}},
        {"sect", {Action::kParagraphEnd}},
        {"page", {Action::kParagraphEnd}},
        {"row", {Action::kParagraphEnd}},
        {"line", {Action::kCharacter, '\n'}},
        {"tab", {Action::kCharacter, '\t'}},
        {"cell", {Action::kCharacter, '\t'}},
        {"emdash", {Action::kCharacter, 0x2014}},
        {"endash", {Action::kCharacter, 0x2013}},
        {"bullet", {Action::kCharacter, 0x2022}},
        {"lquote", {Action::kCharacter, 0x2018}},
        {"rquote", {Action::kCharacter, 0x2019}},
        {"ldblquote", {Action::kCharacter, 0x201C}},
        {"rdblquote", {Action::kCharacter, 0x201D}},
        {"emspace", {Action::kCharacter, 0x2003}},
        {"enspace", {Action::kCharacter, 0x2002}},
        {"pard", {Action::kParagraphDefaults}},
        {"plain", {Action::kPlain}},
        {"ql", {Action::kAlign, static_cast<uint32_t>(Align::kLeft)}},
        {"qc", {Action::kAlign, static_cast<uint32_t>(Align::kCenter)}},
        {"qr", {Action::kAlign, static_cast<uint32_t>(Align::kRight)}},
        {"qj", {Action::kAlign, static_cast<uint32_t>(Align::kJustify)}},
        {"li", {.action = Action::kTwips, .twips = &RtfParagraph::left_indent_twips}},
        {"ri", {.action = Action::kTwips, .twips = &RtfParagraph::right_indent_twips}},
        {"fi", {.action = Action::kTwips, .twips = &RtfParagraph::first_line_twips}},
        {"sb", {.action = Action::kTwips, .twips = &RtfParagraph::space_before_twips}},
        {"sa", {.action = Action::kTwips, .twips = &RtfParagraph::space_after_twips}},
        {"b", {.action = Action::kFlag, .flag = &RtfCharFormat::bold}},
        {"i", {.action = Action::kFlag, .flag = &RtfCharFormat::italic}},
        {"strike", {.action = Action::kFlag, .flag = &RtfCharFormat::strike}},
        {"striked", {.action = Action::kFlag, .flag = &RtfCharFormat::strike}},
        {"ulnone", {Action::kUnderlineNone}},
        {"v", {Action::kHidden}},
        {"fs", {Action::kFontSize}},
        {"cf", {Action::kColor}},
        {"f", {Action::kFont}},
        {"nosupersub", {Action::kScript, static_cast<uint32_t>(Script::kNormal)}},
        {"super", {Action::kScript, static_cast<uint32_t>(Script::kSuper)}},
        {"sub", {Action::kScript, static_cast<uint32_t>(Script::kSub)}},
        {"u", {Action::kUnicode}},
        {"uc", {Action::kFallbackLength}},
        {"bin", {Action::kBinary}},
        {"red", {Action::kColorComponent, 16}},
        {"green", {Action::kColorComponent, 8}},
        {"blue", {Action::kColorComponent, 0}},
        {"fonttbl", {Action::kFontTable}},
        {"colortbl", {Action::kColorTable}},
    };
    // "\ul" and its line styles.
    for (std::string_view underline : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                       "ulldash", "ulth", "ulthd", "ulw", "ulwave"}) {
      // Every underline style sets the same underline flag, so dotted, double or wavy lines all
      // show as a single underline.
      table.emplace(underline, WordHandler{.action = Action::kFlag, .flag = &RtfCharFormat::underline});
    }
    for (std::string_view skipped :
         {"stylesheet", "info", "pict", "nonshppict", "object", "header", "headerl", "headerr", "headerf",
          "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "xe", "tc", "pn", "pntxta",
          "pntxtb", "listtable", "listoverridetable", "revtbl"}) {
      // These words turn the current group into a skipped destination, so everything up to that
      // group's closing brace is dropped.
      table.emplace(skipped, WordHandler{Action::kSkippedDestination});
    }
    return table;
  }();
  return handlers;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns the index of the first byte that is not a blank; for input made only of blanks, this is
// the input's size.
size_t DocumentStart(std::string_view bytes) {
  size_t start = 0;
  while (start < bytes.size() && IsBlank(bytes[start])) ++start;
  return start;
}

class Reader {
 public:
  // start must point at the document's opening "{", so that the first byte read pushes a group
  // before state() is used; ReadRtf ensures this through LooksLikeRtf.
  Reader(std::string_view input, size_t start) : input_(input), position_(start) {}

  RtfDocument Read() {
    while (position_ < input_.size()) {
      char c = input_[position_++];
      if (c == '{') {
        OpenGroup();
      } else if (c == '}') {
        if (!CloseGroup()) return std::move(document_);
      } else if (c == '\\') {
        ReadControl();
      } else if (c != '\r' && c != '\n' && !SkipFallback()) {
        Text(c);
      }
    }
    EndDocument();
    return std::move(document_);
  }

 private:
  GroupState& state() { return groups_.back(); }

  void OpenGroup() {
    // The check runs before the push, so at most kMaxRtfGroupDepth groups are ever on the stack.
    if (groups_.size() == kMaxRtfGroupDepth) {
      throw RtfError("nesting deeper than " + std::to_string(kMaxRtfGroupDepth) + " groups");
    }
    // This runs before the push, so a pending high surrogate is flushed as U+FFFD into the outer
    // group's destination and not the new one.
    EndCharacterSequence();
    // The first group starts from default formatting; each nested group starts as a copy of its
    // parent.
    groups_.push_back(groups_.empty() ? GroupState{} : state());
  }

  // False once the group that holds the document has closed.
  bool CloseGroup() {
    EndCharacterSequence();
    // The last paragraph must end while the outermost state still exists, because EndParagraph
    // reads the paragraph properties from state().
    if (groups_.size() == 1) EndDocument();
    groups_.pop_back();
    return !groups_.empty();
  }

  // A brace ends fallback skipping, and a surrogate pair cannot span one.
  void EndCharacterSequence() {
    fallback_to_skip_ = 0;
    FlushHighSurrogate();
  }

  void EndDocument() {
    FlushHighSurrogate();
    // Pending runs become a paragraph only when there are any, so a document ending in "\par" gets
    // no empty trailing paragraph.
    if (!runs_.empty()) EndParagraph();
  }

  bool SkipFallback() {
    if (fallback_to_skip_ == 0) return false;
    --fallback_to_skip_;
    return true;
  }

  void ReadControl() {
    // A backslash at the very end of the input is ignored.
    if (position_ == input_.size()) return;
    char c = input_[position_];
    if (IsLetter(c)) {
      ReadControlWord();
      return;
    }
    ++position_;
    // "\'" reads at most two hex digits: "\'e9" gives 0xE9, which is mapped through Windows-1252,
    // while "\'4x" gives 4. With no digits, nothing is emitted, but the symbol still counts as one
    // fallback character.
    if (c == '\'') {
      int value = 0;
      int digits = 0;
      for (; digits < 2 && position_ < input_.size(); ++digits, ++position_) {
        int digit = HexValue(input_[position_]);
        if (digit < 0) break;
        value = value * 16 + digit;
      }
      if (!SkipFallback() && digits > 0) EmitCodePoint(platform::FromWindows1252(static_cast<unsigned char>(value)));
      return;
    }
    // Any other symbol counts as one fallback character and is then dropped rather than
    // interpreted.
    if (SkipFallback()) return;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        EmitCodePoint(static_cast<unsigned char>(c));
        break;
      case '~':
        EmitCodePoint(0x00A0);
        break;
      case '_':
        EmitCodePoint(0x2011);
        break;
      case '*':
        // Only the current group is marked, so text and words after the group's closing brace act
        // again.
        state().destination = Destination::kSkipped;
        break;
      case '\r':
      case '\n':
        // A backslash before a line break ends a paragraph only in the body; in the tables, it
        // does nothing.
        if (state().destination == Destination::kBody) EndParagraph();
        break;
      default:
        break;  // "\-" and the symbols of indexes and formulas show nothing
    }
  }

  void ReadControlWord() {
    size_t start = position_;
    while (position_ < input_.size() && IsLetter(input_[position_])) ++position_;
    std::string_view name = input_.substr(start, position_ - start);
    bool negative = false;
    // A minus sign counts only when a digit follows it; in "\li-x", the "-" stays in the input and
    // is read as text.
    if (position_ + 1 < input_.size() && input_[position_] == '-' && IsDigit(input_[position_ + 1])) {
      negative = true;
      ++position_;
    }
    bool has_parameter = position_ < input_.size() && IsDigit(input_[position_]);
    int64_t magnitude = 0;
    for (; position_ < input_.size() && IsDigit(input_[position_]); ++position_) {
      // The value saturates instead of overflowing: "\fs99999999999" gives 2147483647, which the
      // handler then clamps to kMaxHalfPoints.
      magnitude = std::min<int64_t>(magnitude * 10 + (input_[position_] - '0'),
                                    std::numeric_limits<int32_t>::max());
    }
    // One space after the word is its delimiter and is consumed; any further spaces are text.
    if (position_ < input_.size() && input_[position_] == ' ') ++position_;
    // The whole word, with its parameter and delimiter, has been consumed before this point, so a
    // skipped fallback word counts as a single character.
    if (SkipFallback()) return;
    auto handler = WordHandlers().find(name);
    if (handler == WordHandlers().end()) return;
    // Inside skipped groups, "\bin" still acts, so its binary bytes are jumped over and never read
    // as braces or text.
    if (state().destination == Destination::kSkipped && handler->second.action != Action::kBinary) return;
    Apply(handler->second, has_parameter, static_cast<int32_t>(negative ? -magnitude : magnitude));
  }

  void Apply(const WordHandler& handler, bool has_parameter, int32_t parameter) {
    GroupState& group = state();
    // "\b" and "\b1" turn a flag on, and "\b0" turns it off; "\v" follows the same rule for hidden
    // text.
    bool on = !has_parameter || parameter != 0;
    switch (handler.action) {
      case Action::kParagraphEnd:
        if (group.destination == Destination::kBody) EndParagraph();
        break;
      case Action::kCharacter:
        EmitCodePoint(handler.value);
        break;
      case Action::kParagraphDefaults:
        group.paragraph = RtfParagraph{};
        break;
      case Action::kPlain:
        group.format = RtfCharFormat{};
        group.hidden = false;
        break;
      case Action::kAlign:
        group.paragraph.align = static_cast<RtfParagraph::Align>(handler.value);
        break;
      case Action::kTwips:
        group.paragraph.*handler.twips = std::clamp(parameter, -kMaxTwips, kMaxTwips);
        break;
      case Action::kFlag:
        group.format.*handler.flag = on;
        break;
      case Action::kUnderlineNone:
        group.format.underline = false;
        break;
      case Action::kHidden:
        group.hidden = on;
        break;
      case Action::kFontSize:
        group.format.half_points = std::clamp(parameter, 0, kMaxHalfPoints);
        break;
      case Action::kColor:
        // N is an index into the colour table in entry order. An index out of range, or an entry
        // without red, green and blue, gives no colour, which means the control's colour.
        group.format.color = parameter >= 0 && static_cast<size_t>(parameter) < colors_.size()
                                 ? colors_[parameter]
                                 : std::nullopt;
        break;
      case Action::kFont:
        SelectFont(parameter);
        break;
      case Action::kScript:
        group.format.script = static_cast<RtfCharFormat::Script>(handler.value);
        break;
      case Action::kUnicode:
        if (has_parameter) {
          // A signed 16-bit unit; anything outside that range names no unit.
          int32_t unit = parameter < 0 ? parameter + 65536 : parameter;
          EmitCodePoint(unit >= 0 && unit <= 0xFFFF ? static_cast<char32_t>(unit) : kReplacement);
          fallback_to_skip_ = static_cast<size_t>(group.fallback_length);
        }
        break;
      case Action::kFallbackLength:
        group.fallback_length = has_parameter ? std::max(parameter, 0) : 1;
        break;
      case Action::kBinary:
        // The skip is bounded by the bytes that remain, so an oversized "\bin" stops at the end of
        // the input.
        position_ += std::min<size_t>(static_cast<size_t>(std::max(parameter, 0)), input_.size() - position_);
        break;
      case Action::kColorComponent:
        if (group.destination == Destination::kColorTable) {
          uint32_t component = static_cast<uint32_t>(std::clamp(parameter, 0, 255));
          // Only this component's byte is replaced. For example, "\red255\green128\blue0" builds
          // 0xFF8000, and a repeated component overwrites its earlier value.
          color_entry_ = (color_entry_ & ~(0xFFu << handler.value)) | (component << handler.value);
          color_entry_set_ = true;
        }
        break;
      case Action::kFontTable:
        group.destination = Destination::kFontTable;
        break;
      case Action::kColorTable:
        group.destination = Destination::kColorTable;
        break;
      case Action::kSkippedDestination:
        group.destination = Destination::kSkipped;
        break;
    }
  }

  // In the font table "\fN" starts an entry; elsewhere it selects that entry's font.
  void SelectFont(int32_t index) {
    if (state().destination == Destination::kFontTable) {
      font_entry_ = index;
      font_name_.clear();
      font_name_length_ = 0;
      return;
    }
    auto font = fonts_.find(index);
    // An index missing from the font table gives an empty name, which means the control's own
    // font.
    state().format.font = font == fonts_.end() ? std::string() : font->second;
  }

  // A byte of text; ";" ends an entry of the font and colour tables.
  void Text(char byte) {
    Destination destination = state().destination;
    if (byte == ';' && destination == Destination::kFontTable) {
      // A pending high surrogate is flushed first, so its U+FFFD lands in this entry's name and
      // not in the next one.
      FlushHighSurrogate();
      CountPiece();
      size_t first = font_name_.find_first_not_of(' ');
      size_t last = font_name_.find_last_not_of(' ');
      // The name is trimmed of spaces at both ends, so " Arial ;" names "Arial". A name of only
      // spaces becomes empty, and a repeated index replaces the earlier name.
      fonts_[font_entry_] = first == std::string::npos ? std::string() : font_name_.substr(first, last - first + 1);
      font_name_.clear();
      font_name_length_ = 0;
    } else if (byte == ';' && destination == Destination::kColorTable) {
      CountPiece();
      // Each ";" adds one entry, so "\cfN" refers to the Nth separator-ended entry, counting from
      // zero.
      colors_.push_back(color_entry_set_ ? std::optional(color_entry_) : std::nullopt);
      color_entry_ = 0;
      color_entry_set_ = false;
    } else {
      // Every other byte, including ";" outside the tables, is mapped from Windows-1252 to a code
      // point.
      EmitCodePoint(platform::FromWindows1252(static_cast<unsigned char>(byte)));
    }
  }

  void EmitCodePoint(char32_t code_point) {
    // A high surrogate is held until the next unit arrives; a high surrogate already waiting is
    // first emitted as U+FFFD.
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      FlushHighSurrogate();
      high_surrogate_ = code_point;
      return;
    }
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
      // The pair D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a low surrogate
      // with no high one before it becomes U+FFFD.
      code_point = high_surrogate_ != 0 ? 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (code_point - 0xDC00)
                                        : kReplacement;
      high_surrogate_ = 0;
    } else {
      FlushHighSurrogate();
    }
    // The text view cannot hold NUL, and other control characters show as boxes.
    if (code_point < 0x20 && code_point != '\t' && code_point != '\n') return;
    std::string utf8;
    platform::AppendUtf8(utf8, code_point);
    Append(utf8);
  }

  void FlushHighSurrogate() {
    if (high_surrogate_ == 0) return;
    high_surrogate_ = 0;
    std::string utf8;
    platform::AppendUtf8(utf8, kReplacement);
    Append(utf8);
  }

  void Append(const std::string& utf8) {
    const GroupState& group = state();
    if (group.destination == Destination::kFontTable) {
      // The limit counts code points, because each call appends one character; characters past the
      // limit are dropped while the rest of the entry is still read.
      if (font_name_length_ == kMaxRtfFontNameLength) return;
      font_name_ += utf8;
      ++font_name_length_;
    } else if (group.destination == Destination::kBody && !group.hidden) {
      // A run starts only when the format differs from the previous run's, so adjacent equal runs
      // merge. A run is always created together with text, so no run is empty; hidden text and
      // text in other destinations are dropped.
      if (runs_.empty() || runs_.back().format != group.format) {
        CountPiece();
        runs_.push_back(RtfRun{"", group.format});
      }
      runs_.back().text += utf8;
    }
  }

  void CountPiece() {
    // One counter covers runs, paragraphs and font and colour entries together, so the limit
    // bounds their total.
    if (++pieces_ > kMaxRtfPieces)
      throw RtfError("more than " + std::to_string(kMaxRtfPieces) + " runs, paragraphs and table entries");
  }

  void EndParagraph() {
    CountPiece();
    // The properties are those in effect when the paragraph ends, not when it began, so a "\qc"
    // anywhere before "\par" centres the whole paragraph.
    RtfParagraph paragraph = state().paragraph;
    paragraph.runs = std::move(runs_);
    // clear() after the move leaves runs_ in a known empty state for the next paragraph.
    runs_.clear();
    document_.paragraphs.push_back(std::move(paragraph));
  }

  std::string_view input_;
  size_t position_;
  std::vector<GroupState> groups_;
  size_t fallback_to_skip_ = 0;
  char32_t high_surrogate_ = 0;
  std::vector<RtfRun> runs_;  // of the paragraph being read
  RtfDocument document_;
  std::map<int32_t, std::string> fonts_;
  int32_t font_entry_ = 0;
  std::string font_name_;
  size_t font_name_length_ = 0;  // in characters
  size_t pieces_ = 0;            // runs, paragraphs and table entries so far
  std::vector<std::optional<uint32_t>> colors_;
  uint32_t color_entry_ = 0;
  bool color_entry_set_ = false;
};

}  // namespace

// Leading blanks are skipped before the "{\rtf" prefix is checked.
bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(DocumentStart(bytes)).starts_with("{\\rtf"); }

RtfDocument ReadRtf(std::string_view bytes) {
  // The size is checked before any parsing, and the message reports the limit in MiB.
  if (bytes.size() > kMaxRtfBytes) {
    throw RtfError("RTF document of " + std::to_string(bytes.size()) + " bytes is larger than the limit of " +
                   std::to_string(kMaxRtfBytes / (1024 * 1024)) + " MiB");
  }
  if (!LooksLikeRtf(bytes)) throw RtfError("not an RTF document");
  // Reading starts at the document's "{", so the outermost group is pushed before any other byte
  // is handled.
  return Reader(bytes, DocumentStart(bytes)).Read();
}

}  // namespace quillset::ui::gtk::rtf
