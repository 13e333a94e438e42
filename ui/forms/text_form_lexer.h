// The tokens of the text form; text_form_reader.h states the grammar they make up. Tokens
// point into the text, which must outlive the lexer; nothing is copied until the reader takes
// a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillset::ui::forms {

enum class TokenKind { kEndOfFile, kName, kInteger, kFloat, kString, kSymbol };
// The names with a meaning of their own, in any letter case.
enum class Keyword { kNone, kObject, kInherited, kInline, kEnd, kItem };

struct Token {
  TokenKind kind = TokenKind::kEndOfFile;
  std::string_view text;  // as written; a name may be dotted ("Font.Name")
  Keyword keyword = Keyword::kNone;  // kName
  size_t line = 1;
  int64_t integer = 0;  // kInteger
  double number = 0;    // kFloat, as written, before its suffix takes effect
  char suffix = 0;      // kFloat: 's', 'c', 'd' in lower case, or 0 for none
  bool wide = false;    // kString: holds a character code above 255
};

class TextFormLexer {
 public:
  TextFormLexer(std::string_view text, std::string_view file_name);

  const Token& token() const { return token_; }
  bool IsSymbol(char symbol) const { return token_.kind == TokenKind::kSymbol && token_.text[0] == symbol; }
  bool IsKeyword(Keyword keyword) const { return token_.keyword == keyword; }
  void Advance();
  // The bytes of a binary block, the current token being its "{"; moves past its "}".
  std::string ReadBinaryData();

  // "file: line N: what", at the current token's line or at the given one.
  [[noreturn]] void Fail(std::string_view what) const { FailAt(token_.line, what); }
  [[noreturn]] void FailAt(size_t line, std::string_view what) const;
  // The current token for a message: "'text'" or "the end of the file".
  std::string Describe() const;

 private:
  void SkipBlanks();
  void ReadName();
  void ReadNumber();
  void ReadHexInteger();
  void ReadString();
  void EndNumber(size_t start);

  std::string_view text_;
  std::string_view file_name_;
  size_t position_ = 0;
  size_t line_ = 1;
  Token token_;
};

// Appends the value of one string token (quoted text and character codes) to out. A narrow
// string takes the codes as bytes; a wide one as UTF-16 units, gathered in pending so that a
// surrogate pair split over two codes, or over two tokens joined by "+", stays one character,
// and written out before quoted text follows or by FlushWide.
void AppendStringToken(std::string_view token, bool wide, std::string& out, std::u16string& pending);
void FlushWide(std::string& out, std::u16string& pending);

}  // namespace quillset::ui::forms
