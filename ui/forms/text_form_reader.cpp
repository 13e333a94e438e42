/*
 * Parses the text form of a dialog file into a Component tree by recursive descent over the
 * lexer's tokens. ReadObject reads an object's header, then its properties, then its child
 * objects, and ReadValue picks a Take method by the token's kind or symbol, recursing for lists
 * and collections. Every object, property, value, set element and collection item draws on one
 * ElementBudget through Count, while Enter checks the depth of objects, lists and collections.
 * Each failure goes through the lexer, which names the file and a line.
 */
#include "ui/forms/text_form_reader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/forms/component_classes.h"
#include "ui/forms/property_buffers.h"
#include "ui/forms/read_limits.h"
#include "ui/forms/text_form_lexer.h"

namespace quillset::ui::forms {

namespace {

// Currency amounts are 64-bit counts of ten-thousandths.
constexpr double kCurrencyLimit = 9223372036854775807.0;

// One reader reads one text; its lexer and the joined string parts point into that text, so the
// text must outlive the reader.
class TextFormReader {
 public:
  TextFormReader(std::string_view text, std::string_view file_name) : lexer_(text, file_name) {}

  // The top object is level 1, where no class is checked; any token left after its "end" fails
  // instead of being ignored.
  Component ReadFile() {
    Component root = ReadObject(1, true);
    if (lexer_.token().kind != TokenKind::kEndOfFile) {
      lexer_.Fail("unexpected " + lexer_.Describe() + " after the end of the top object");
    }
    return root;
  }

 private:
  bool AtObject() const {
    const Keyword keyword = lexer_.token().keyword;
    return keyword == Keyword::kObject || keyword == Keyword::kInherited || keyword == Keyword::kInline;
  }
  // Any name but the four object and "end" keywords starts a property; keyword kinds are only set
  // on names.
  bool AtPropertyName() const {
    return lexer_.token().kind == TokenKind::kName && !AtObject() && !lexer_.IsKeyword(Keyword::kEnd);
  }

  void Count() {
    if (!budget_.Take()) lexer_.Fail("the file holds more than " + std::to_string(kMaxElements) + " elements");
  }
  // Fails at the given line, where the nesting began, not at the current token. A property "P =
  // ((1))" on the top object puts the outer list at level 2 and the inner one at 3.
  void Enter(int level, size_t line) const {
    if (level > kMaxNesting) {
      lexer_.FailAt(line, "objects, lists and collections nest deeper than " + std::to_string(kMaxNesting) + " levels");
    }
  }

  void Expect(char symbol, std::string_view where) {
    if (!lexer_.IsSymbol(symbol)) {
      lexer_.Fail("expected '" + std::string(1, symbol) + "' " + std::string(where) + ", found " + lexer_.Describe());
    }
    lexer_.Advance();
  }

  std::string TakeName(std::string_view what) {
    const Token& token = lexer_.token();
    // A dot is refused here, so component, class and set element names are single names; property
    // names skip this check and may be dotted. A keyword's spelling passes, as only the kind is
    // tested.
    if (token.kind != TokenKind::kName || token.text.find('.') != std::string_view::npos) {
      lexer_.Fail("expected " + std::string(what) + ", found " + lexer_.Describe());
    }
    std::string name(token.text);
    lexer_.Advance();
    return name;
  }

  // "[" integer "]" of a child position or an item's order, when present.
  std::optional<int32_t> TakeIndex() {
    if (!lexer_.IsSymbol('[')) return std::nullopt;
    lexer_.Advance();
    const Token& token = lexer_.token();
    // The lexer's integers are 64-bit, so "[2147483648]" is refused here rather than wrapped.
    if (token.kind != TokenKind::kInteger || token.integer < INT32_MIN || token.integer > INT32_MAX) {
      lexer_.Fail("expected a 32-bit integer index, found " + lexer_.Describe());
    }
    const auto index = static_cast<int32_t>(token.integer);
    lexer_.Advance();
    Expect(']', "after the index");
    return index;
  }

  // check_classes is false inside the designer's own component: it is read, and dropped whole.
  Component ReadObject(int level, bool check_classes) {
    // Kept before any token is consumed, so later messages name the line where the object began.
    const size_t line = lexer_.token().line;
    Component component;
    if (!AtObject()) lexer_.Fail("expected 'object', 'inherited' or 'inline', found " + lexer_.Describe());
    component.inherited = lexer_.IsKeyword(Keyword::kInherited);
    component.is_inline = lexer_.IsKeyword(Keyword::kInline);
    lexer_.Advance();
    component.class_name = TakeName("a component name or a class name");
    // With a colon the first name was the component's own; without one the component's name stays
    // empty.
    if (lexer_.IsSymbol(':')) {
      lexer_.Advance();
      component.name = std::move(component.class_name);
      component.class_name = TakeName("a class name");
    }
    component.child_position = TakeIndex();
    Enter(level, line);
    Count();
    // Once false, check_classes stays false for every descendant, so nothing inside a designer
    // component is checked.
    if (level > 1 && IsDesignerComponent(component.name)) check_classes = false;
    if (level > 1 && check_classes && !IsRegisteredClass(component.class_name)) {
      lexer_.FailAt(line, "component '" + component.name + "' has the class '" + component.class_name +
                              "', which a dialog cannot hold");
    }
    component.properties = ReadProperties(level);
    while (AtObject()) {
      Component child = ReadObject(level + 1, check_classes);
      // A designer component is still read whole, so its tokens are consumed and counted, but is
      // not kept.
      if (!IsDesignerComponent(child.name)) component.children.push_back(std::move(child));
    }
    // Only a name can be here after the children, so a property placed after a child gets this
    // clearer message.
    if (AtPropertyName()) {
      lexer_.Fail("the property " + lexer_.Describe() + " follows a child object; properties come first");
    }
    if (!lexer_.IsKeyword(Keyword::kEnd)) {
      lexer_.Fail("expected a property, an object or the 'end' of the object begun on line " + std::to_string(line) +
                  ", found " + lexer_.Describe());
    }
    lexer_.Advance();
    return component;
  }

  std::vector<Property> ReadProperties(int level) {
    // Buffers are asked for by level because a collection inside one of these properties reads its
    // items' properties one level deeper while this buffer is still being filled.
    std::vector<Property>& buffer = buffers_.Start(level);
    while (AtPropertyName()) buffer.push_back(ReadProperty(level));
    return PropertyBuffers::Take(buffer);
  }

  Property ReadProperty(int level) {
    // The property counts as one element and its value as another, in ReadValue.
    Count();
    Property property;
    property.name = std::string(lexer_.token().text);
    lexer_.Advance();
    if (!lexer_.IsSymbol('=')) {
      lexer_.Fail("expected '=' after the property name '" + property.name + "', found " + lexer_.Describe());
    }
    lexer_.Advance();
    property.value = ReadValue(level);
    return property;
  }

  Value ReadValue(int level) {
    Count();
    const Token& token = lexer_.token();
    Value value;
    switch (token.kind) {
      case TokenKind::kInteger:
        value.data = token.integer;
        lexer_.Advance();
        return value;
      case TokenKind::kFloat:
        value.data = TakeFloat();
        return value;
      case TokenKind::kString:
        value.data = TakeString();
        return value;
      case TokenKind::kName:
        // Names are canonicalized, so spellings such as "TRUE" and "true" give the same
        // identifier.
        value.data = Identifier{CanonicalIdentifier(token.text)};
        lexer_.Advance();
        return value;
      case TokenKind::kSymbol:
        break;
      case TokenKind::kEndOfFile:
        // Fail does not return, so the end of the file never reaches the code below.
        lexer_.Fail("expected a value, found the end of the file");
    }
    const size_t line = token.line;
    if (lexer_.IsSymbol('[')) {
      value.data = TakeSet();
    } else if (lexer_.IsSymbol('(')) {
      // Only lists and collections add a level; sets and binary data hold no nested values.
      Enter(level + 1, line);
      value.data = TakeList(level + 1, line);
    } else if (lexer_.IsSymbol('<')) {
      Enter(level + 1, line);
      value.data = TakeCollection(level + 1, line);
    } else if (lexer_.IsSymbol('{')) {
      value.data = Binary{lexer_.ReadBinaryData()};
    } else {
      lexer_.Fail("expected a value, found " + lexer_.Describe());
    }
    return value;
  }

  // The value as the binary form would hold it, so that both forms give the same tree.
  Float TakeFloat() {
    const Token& token = lexer_.token();
    // Without a suffix the number stays as written, as an extended value.
    Float number{token.number, FloatKind::kExtended};
    switch (token.suffix) {
      case 's':
        // The range is checked before narrowing; a value within it is rounded to single precision,
        // so "0.1s" holds the float nearest 0.1, not 0.1 itself.
        if (std::fabs(token.number) > FLT_MAX) lexer_.Fail("number out of range for a single: " + lexer_.Describe());
        number = {static_cast<double>(static_cast<float>(token.number)), FloatKind::kSingle};
        break;
      case 'c': {
        // The number counts ten-thousandths: "123456c" rounds to 123456 units and becomes 12.3456.
        // The negated comparison also refuses NaN, and the limit, 2^63, is refused too.
        const double units = std::nearbyint(token.number);
        if (!(std::fabs(units) < kCurrencyLimit)) {
          lexer_.Fail("number out of range for a currency: " + lexer_.Describe());
        }
        number = {static_cast<double>(static_cast<int64_t>(units)) / 10000.0, FloatKind::kCurrency};
        break;
      }
      // A date keeps its number unchanged and only changes its kind.
      case 'd':
        number.kind = FloatKind::kDate;
        break;
    }
    lexer_.Advance();
    return number;
  }

  String TakeString() {
    // All parts are gathered before any is decoded because one wide part makes the whole joined
    // string wide.
    parts_.clear();
    String string;
    while (true) {
      parts_.push_back(lexer_.token().text);
      string.wide = string.wide || lexer_.token().wide;
      lexer_.Advance();
      if (!lexer_.IsSymbol('+')) break;
      lexer_.Advance();
      if (lexer_.token().kind != TokenKind::kString) {
        lexer_.Fail("expected a string after '+', found " + lexer_.Describe());
      }
    }
    pending_.clear();
    for (std::string_view part : parts_) AppendStringToken(part, string.wide, string.text, pending_);
    // Units still pending, such as a lone high surrogate at the very end, are written out here.
    FlushWide(string.text, pending_);
    return string;
  }

  Set TakeSet() {
    Set set;
    lexer_.Advance();
    // "[]" is an empty set; otherwise a trailing comma fails, since TakeName then meets "]".
    if (lexer_.IsSymbol(']')) {
      lexer_.Advance();
      return set;
    }
    while (true) {
      Count();
      set.elements.push_back(TakeName("a set element"));
      if (lexer_.IsSymbol(']')) break;
      Expect(',', "between set elements");
    }
    lexer_.Advance();
    return set;
  }

  List TakeList(int level, size_t line) {
    List list;
    lexer_.Advance();
    while (!lexer_.IsSymbol(')')) {
      // ReadValue would fail here too, but this message names the line where the list began.
      if (lexer_.token().kind == TokenKind::kEndOfFile) {
        lexer_.Fail("missing ')' of the list begun on line " + std::to_string(line));
      }
      list.values.push_back(ReadValue(level));
    }
    lexer_.Advance();
    return list;
  }

  Collection TakeCollection(int level, size_t line) {
    Collection collection;
    lexer_.Advance();
    while (!lexer_.IsSymbol('>')) {
      if (!lexer_.IsKeyword(Keyword::kItem)) {
        lexer_.Fail("expected 'item' or the '>' of the collection begun on line " + std::to_string(line) + ", found " +
                    lexer_.Describe());
      }
      Count();
      const size_t item_line = lexer_.token().line;
      lexer_.Advance();
      CollectionItem item;
      item.order = TakeIndex();
      // An item's properties are read at the collection's level, which already counts one more
      // than its holder.
      item.properties = ReadProperties(level);
      if (!lexer_.IsKeyword(Keyword::kEnd)) {
        lexer_.Fail("expected a property or the 'end' of the item begun on line " + std::to_string(item_line) +
                    ", found " + lexer_.Describe());
      }
      lexer_.Advance();
      collection.items.push_back(std::move(item));
    }
    lexer_.Advance();
    return collection;
  }

  TextFormLexer lexer_;
  // One budget for the whole file, so elements in every object, list and item add up together.
  ElementBudget budget_;
  PropertyBuffers buffers_;
  std::vector<std::string_view> parts_;  // the tokens of one joined string
  // UTF-16 units of the current string not yet written as UTF-8, reused from string to string.
  std::u16string pending_;
};

}  // namespace

// Each call builds a fresh reader, so the budget and buffers start over for every file.
Component ReadTextForm(std::string_view text, std::string_view file_name) {
  return TextFormReader(text, file_name).ReadFile();
}

}  // namespace quillset::ui::forms
