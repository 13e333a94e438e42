/*
 * Splits the text form of a dialog file into tokens for a parser that holds one token of
 * lookahead. The constructor and each Advance skip blanks, counting lines, then fill token_'s
 * fields in place: names with their keyword, integers, floats with an optional suffix, raw string
 * text and one-character symbols, all as views into the input. ReadBinaryData takes the cursor
 * directly after a "{" and reads hex pairs up to "}". AppendStringToken and FlushWide later decode
 * a string token, gathering wide character codes as UTF-16 before converting them to UTF-8.
 */
#include "ui/forms/text_form_lexer.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/text_case.h"
#include "ui/forms/form_tree.h"
#include "ui/forms/wide_text.h"

namespace quillset::ui::forms {

namespace {

constexpr size_t kMaxHexDigits = 16;  // a 64-bit pattern
// The largest UTF-16 code unit; a larger code fails, and a code above 255 marks the string wide.
constexpr int kMaxCharacterCode = 0xFFFF;
constexpr size_t kMaxNameLength = 255;  // the binary form writes names with a length byte

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return platform::IsAsciiLetter(c) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// Maps each byte to its hex digit value, or -1 for any other byte, built at compile time.
constexpr std::array<int8_t, 256> kHexValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<int8_t>(i);
  for (int i = 0; i < 6; ++i) values['A' + i] = values['a' + i] = static_cast<int8_t>(10 + i);
  return values;
}();

// The unsigned char cast keeps bytes above 127 from indexing below the table.
int HexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

constexpr std::pair<std::string_view, Keyword> kKeywords[] = {
    {"object", Keyword::kObject}, {"inherited", Keyword::kInherited}, {"inline", Keyword::kInline},
    {"end", Keyword::kEnd},       {"item", Keyword::kItem},
};

// Matches without regard to case, so "END" ends an object; any other name gives kNone.
Keyword KeywordOf(std::string_view name) {
  for (const auto& [spelling, keyword] : kKeywords) {
    if (platform::EqualsIgnoreCase(spelling, name)) return keyword;
  }
  return Keyword::kNone;
}

// Every control byte counts as a blank, as the class library's parser has it; NUL does not.
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

// A character code after "#": decimal digits, or "$" and hex digits. Returns the position past
// it, or npos when no digit follows; value saturates above the largest code.
size_t ScanCharacterCode(std::string_view text, size_t at, int& value) {
  const bool hex = at < text.size() && text[at] == '$';
  if (hex) ++at;
  const size_t first = at;
  value = 0;
  for (; at < text.size(); ++at) {
    const int digit = hex ? HexValue(text[at]) : (IsDigit(text[at]) ? text[at] - '0' : -1);
    if (digit < 0) break;
    // Accumulation stops once the value passes 0xFFFF, so long runs cannot overflow: in "#700000"
    // the value reaches 70000 and the last digit is consumed without being added.
    if (value <= kMaxCharacterCode) value = value * (hex ? 16 : 10) + digit;
  }
  // A bare "#" or "#$" gives npos.
  return at == first ? std::string_view::npos : at;
}

}  // namespace

TextFormLexer::TextFormLexer(std::string_view text, std::string_view file_name)
    : text_(text), file_name_(file_name) {
  if (text_.starts_with("\xEF\xBB\xBF")) position_ = 3;  // a UTF-8 byte-order mark
  // Loads the first token, so a current token exists from construction on.
  Advance();
}

void TextFormLexer::FailAt(size_t line, std::string_view what) const {
  throw FormFileError(std::string(file_name_) + ": line " + std::to_string(line) + ": " + std::string(what));
}

std::string TextFormLexer::Describe() const {
  if (token_.kind == TokenKind::kEndOfFile) return "the end of the file";
  constexpr size_t kShown = 24;
  // Long tokens are cut for messages: a 30-character name shows its first 24 characters and "...".
  if (token_.text.size() > kShown) return "'" + std::string(token_.text.substr(0, kShown)) + "...'";
  return "'" + std::string(token_.text) + "'";
}

void TextFormLexer::SkipBlanks() {
  for (; position_ < text_.size() && IsBlank(text_[position_]); ++position_) {
    // Only '\n' counts a line, so CRLF files count once per line and a lone '\r' counts nothing.
    if (text_[position_] == '\n') ++line_;
  }
}

void TextFormLexer::Advance() {
  SkipBlanks();
  // Field by field: a whole new token costs a stall on every call, where the copy reads what
  // the construction has just written.
  token_.kind = TokenKind::kEndOfFile;
  token_.text = {};
  token_.line = line_;
  token_.keyword = Keyword::kNone;
  token_.suffix = 0;
  token_.wide = false;
  // At the end of the input the token stays kEndOfFile, and further calls keep returning it.
  if (position_ == text_.size()) return;
  const char c = text_[position_];
  if (IsNameStart(c)) {
    ReadName();
  } else if (IsDigit(c) || (c == '-' && position_ + 1 < text_.size() && IsDigit(text_[position_ + 1]))) {
    ReadNumber();
  } else if (c == '$') {
    ReadHexInteger();
  } else if (c == '\'' || c == '#') {
    ReadString();
  } else if (std::string_view("=:[](),<>{}+").find(c) != std::string_view::npos) {
    token_.kind = TokenKind::kSymbol;
    token_.text = text_.substr(position_++, 1);
  } else {
    char code[8];
    std::snprintf(code, sizeof code, "#%u", static_cast<unsigned>(static_cast<unsigned char>(c)));
    // Printable ASCII is shown quoted, any other byte by its code: byte 1 as "#1".
    Fail(c > ' ' && c < 0x7F ? "unexpected character '" + std::string(1, c) + "'"
                             : "unexpected character " + std::string(code));
  }
}

// name { "." name }, without blanks.
void TextFormLexer::ReadName() {
  const size_t start = position_;
  while (true) {
    while (position_ < text_.size() && IsNameChar(text_[position_])) ++position_;
    // A dot joins only when a name starts after it, so "Font.Name" is one token and "a.1" stops
    // before the dot.
    if (position_ + 1 < text_.size() && text_[position_] == '.' && IsNameStart(text_[position_ + 1])) {
      ++position_;
      continue;
    }
    break;
  }
  token_.kind = TokenKind::kName;
  token_.text = text_.substr(start, position_ - start);
  if (token_.text.size() > kMaxNameLength) Fail("a name longer than 255 characters: " + Describe());
  // The lookup uses the whole dotted text, so "end.x" is a plain name.
  token_.keyword = KeywordOf(token_.text);
}

void TextFormLexer::ReadNumber() {
  const size_t start = position_;
  if (text_[position_] == '-') ++position_;
  auto digits = [&] {
    while (position_ < text_.size() && IsDigit(text_[position_])) ++position_;
  };
  digits();
  bool is_float = false;
  // A fraction needs a digit after the dot; in "1." the dot is left to EndNumber, which refuses
  // it.
  if (position_ + 1 < text_.size() && text_[position_] == '.' && IsDigit(text_[position_ + 1])) {
    ++position_;
    digits();
    is_float = true;
  }
  if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
    size_t at = position_ + 1;
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
    // An exponent counts only with digits; in "1e" the 'e' is left to EndNumber, which refuses it.
    if (at < text_.size() && IsDigit(text_[at])) {
      position_ = at;
      digits();
      is_float = true;
    }
  }
  const size_t end = position_;
  if (position_ < text_.size()) {
    const char suffix = platform::LowerAscii(text_[position_]);
    // A trailing s, c or d in either case makes a float and stays in the token text but outside
    // the parsed range: "2c" parses as 2 with suffix 'c'.
    if (suffix == 's' || suffix == 'c' || suffix == 'd') {
      token_.suffix = suffix;
      ++position_;
      is_float = true;
    }
  }
  EndNumber(start);
  const char* first = text_.data() + start;
  const char* last = text_.data() + end;
  std::from_chars_result result;
  if (is_float) {
    token_.kind = TokenKind::kFloat;
    // from_chars reads only up to end, before any suffix; both overloads accept the leading '-'.
    result = std::from_chars(first, last, token_.number);
  } else {
    token_.kind = TokenKind::kInteger;
    result = std::from_chars(first, last, token_.integer);
  }
  // The scan above has already shaped the range as a number, so only overflow is left to catch.
  if (result.ec == std::errc::result_out_of_range) Fail("number out of range: " + Describe());
}

// "$" hex-digits: a bit pattern of up to 64 bits.
void TextFormLexer::ReadHexInteger() {
  const size_t start = position_++;
  uint64_t value = 0;
  while (position_ < text_.size() && HexValue(text_[position_]) >= 0) {
    // Digits beyond 16 push out the high bits, but such a number fails below.
    value = (value << 4) | static_cast<uint64_t>(HexValue(text_[position_]));
    ++position_;
  }
  const size_t digits = position_ - start - 1;
  // EndNumber runs before the digit checks, so "$G1" fails as a malformed number rather than for a
  // lack of digits.
  EndNumber(start);
  token_.kind = TokenKind::kInteger;
  // The 64 bits are kept as a pattern: "$FFFFFFFFFFFFFFFF" becomes -1.
  token_.integer = static_cast<int64_t>(value);
  if (digits == 0) Fail("expected hex digits after '$'");
  if (digits > kMaxHexDigits) Fail("number out of range: " + Describe());
}

// A number ends where a name could not go on: "12px" or "1.5.3" is no number.
void TextFormLexer::EndNumber(size_t start) {
  // runs_on is taken before the loop swallows the rest of the word, so the message shows it whole,
  // as '12px'.
  const bool runs_on = position_ < text_.size() && (IsNameChar(text_[position_]) || text_[position_] == '.');
  while (position_ < text_.size() && (IsNameChar(text_[position_]) || text_[position_] == '.')) ++position_;
  token_.kind = TokenKind::kInteger;  // until the caller knows better; Describe needs a kind
  token_.text = text_.substr(start, position_ - start);
  if (runs_on) Fail("malformed number " + Describe());
}

// { "'" { char | "''" } "'" | "#" code }, without blanks; a quoted part ends on its line.
void TextFormLexer::ReadString() {
  const size_t start = position_;
  token_.kind = TokenKind::kString;
  while (position_ < text_.size()) {
    if (text_[position_] == '\'') {
      ++position_;
      while (true) {
        // A line break or the input's end inside quotes fails; the token text is set first to
        // cover what was read.
        if (position_ == text_.size() || text_[position_] == '\n' || text_[position_] == '\r') {
          token_.text = text_.substr(start, position_ - start);
          Fail("unterminated string");
        }
        if (text_[position_++] != '\'') continue;
        // A doubled quote stays inside the quoted part.
        if (position_ < text_.size() && text_[position_] == '\'') {
          ++position_;
          continue;
        }
        break;
      }
    } else if (text_[position_] == '#') {
      int code = 0;
      const size_t end = ScanCharacterCode(text_, position_ + 1, code);
      if (end == std::string_view::npos) Fail("expected a character code after '#'");
      if (code > kMaxCharacterCode) {
        Fail("character code out of range: '" + std::string(text_.substr(position_, end - position_)) + "'");
      }
      // A code above 255 cannot be an 8-bit character, so the string is marked wide.
      if (code > 0xFF) token_.wide = true;
      position_ = end;
    } else {
      // Any other character, a blank included, ends the token: 'a' 'b' is two strings, 'a'#13'b'
      // is one.
      break;
    }
  }
  token_.text = text_.substr(start, position_ - start);
}

std::string TextFormLexer::ReadBinaryData() {
  std::string bytes;  // the lexer stands just past the "{"
  // Reserves an estimate of two hex digits per byte up to the first '}'; blanks make it high.
  const size_t close = text_.find('}', position_);
  if (close != std::string_view::npos) bytes.reserve((close - position_) / 2);
  while (true) {
    SkipBlanks();
    // Errors use line_ because the current token is still the "{", whose line may be earlier.
    if (position_ == text_.size()) FailAt(line_, "missing '}' at the end of binary data");
    if (text_[position_] == '}') break;
    const int high = HexValue(text_[position_]);
    // The two digits of a pair must be adjacent; blanks may appear only between pairs.
    const int low = position_ + 1 < text_.size() ? HexValue(text_[position_ + 1]) : -1;
    if (high < 0 || low < 0) {
      // A hex digit followed by the end, '}' or a blank means an odd count of digits, reported
      // apart from a stray character.
      const bool cut = high >= 0 && (position_ + 1 == text_.size() || text_[position_ + 1] == '}' ||
                                     IsBlank(text_[position_ + 1]));
      FailAt(line_, cut ? "binary data holds half a byte" : "binary data holds a character that is not a hex digit");
    }
    bytes += static_cast<char>(high * 16 + low);
    position_ += 2;
  }
  ++position_;
  // Loads the token after the "}", so the caller resumes with ordinary tokens.
  Advance();
  return bytes;
}

// Decodes a token that ReadString accepted, so every '#' has a valid code and every quoted part is
// closed. In a wide string the codes gather in pending as UTF-16 units; in an 8-bit string they
// are at most 255 and are appended as bytes.
void AppendStringToken(std::string_view token, bool wide, std::string& out, std::u16string& pending) {
  size_t at = 0;
  while (at < token.size()) {
    if (token[at] == '#') {
      int code = 0;
      at = ScanCharacterCode(token, at + 1, code);
      if (wide) {
        pending += static_cast<char16_t>(code);
      } else {
        out += static_cast<char>(code);
      }
      continue;
    }
    // A quoted part converts the gathered codes first to keep the text in order; codes at the
    // token's end stay in pending for a later FlushWide.
    FlushWide(out, pending);
    for (++at; at < token.size(); ++at) {  // past the opening quote
      if (token[at] == '\'') {
        if (at + 1 < token.size() && token[at + 1] == '\'') {
          out += '\'';
          ++at;
          continue;
        }
        ++at;
        break;
      }
      out += token[at];
    }
  }
}

// Converts the gathered units to UTF-8 and empties pending for the next run.
void FlushWide(std::string& out, std::u16string& pending) {
  AppendUtf16AsUtf8(pending, out);
  pending.clear();
}

}  // namespace quillset::ui::forms
