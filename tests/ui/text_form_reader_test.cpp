/*
 * Checks that the text form reader turns form text into the expected values, component trees and
 * error messages. Each test gives text to ReadTextForm, or to the dispatching ReadForm, under the
 * file name "page.dfm". It then compares the result with Component and Value objects built by hand
 * with the values helpers. ReadValue wraps one property value in a minimal object, so a single
 * table can cover every value spelling. Error cases catch FormFileError and compare the whole
 * message, which starts with the file name and a line number. The limit tests build inputs just
 * inside and just past kMaxNesting and kMaxElements.
 */
#include "ui/forms/text_form_reader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/forms/form_printer.h"
#include "ui/forms/form_reader.h"
#include "ui/forms/read_limits.h"
#include "ui/form_values.h"

namespace quillset::ui::forms {
namespace {

using namespace values;

// The value of property P in a one-property form.
Value ReadValue(const std::string& text) {
  // This form uses CR LF line ends, while the object test below uses LF, so both line-end styles
  // get read.
  Component form = ReadTextForm("object F: TForm\r\n  P = " + text + "\r\nend\r\n", "page.dfm");
  // A value that reads too much or too little text shows up as a wrong property count. The source
  // text is streamed so the failing spelling is named.
  EXPECT_EQ(form.properties.size(), 1u) << text;
  // Returns an empty Value when nothing was read, so the table comparison fails instead of
  // indexing an empty vector.
  return form.properties.empty() ? Value{} : form.properties[0].value;
}

// Each row pairs a spelling with the Value the reader must build, and the two are compared with
// Value's equality.
TEST(TextFormReader, ValueTable) {
  struct Case {
    std::string text;
    Value value;
  };
  // Worked rows: "$FFFFFFFFFFFFFFFF" is taken as a 64-bit pattern, so it gives Int(-1) rather than
  // a range error. "-1.5C" counts ten-thousandths, and -1.5 rounds to -2 units, giving -0.0002.
  // "12S" shows that suffixes match in either case. "true" comes back as Name("True"), in its own
  // spelling.
  const Case cases[] = {
      // integers: decimal, negative, hex bit patterns, the 64-bit bounds
      {"0", Int(0)}, {"-11", Int(-11)}, {"$FF", Int(255)}, {"$00ff00FF", Int(0xFF00FF)},
      {"$FFFFFFFFFFFFFFFF", Int(-1)}, {"9223372036854775807", Int(INT64_MAX)},
      {"-9223372036854775808", Int(INT64_MIN)},
      // floats: extended without a suffix; single as the single holds it; currency in
      // ten-thousandths, rounded; date
      {"1.5", Number(1.5)}, {"-2.5E3", Number(-2500)}, {"1e-2", Number(0.01)}, {"7E+2", Number(700)},
      {"0.1s", Number(static_cast<float>(0.1), FloatKind::kSingle)}, {"12S", Number(12, FloatKind::kSingle)},
      {"123456c", Number(12.3456, FloatKind::kCurrency)}, {"-1.5C", Number(-0.0002, FloatKind::kCurrency)},
      {"40000.5d", Number(40000.5, FloatKind::kDate)},
      // 8-bit strings: quoted text, doubled quotes, character codes, joins
      {"'abc'", Text("abc")}, {"''", Text("")}, {"'it''s'", Text("it's")}, {"''''", Text("'")},
      {"#13#10", Text("\r\n")}, {"'abc'#13#10'def'", Text("abc\r\ndef")}, {"#$41'b'#0", Text(std::string("Ab\0", 3))},
      {"'a' + 'b'", Text("ab")}, {"'one' +\r\n    #9'two'", Text("one\ttwo")}, {"#233", Text("\xE9")},
      {"'\xE9t\xE9'", Text("\xE9t\xE9")},
      // a code above 255 makes the joined string wide: codes are UTF-16 units, quoted text stays
      {"#8217", Wide("\xE2\x80\x99")}, {"#233#8217", Wide("\xC3\xA9\xE2\x80\x99")},
      {"'It'#8217's'", Wide("It\xE2\x80\x99s")}, {"'a' + #8217", Wide("a\xE2\x80\x99")},
      {"#55357#56832", Wide("\xF0\x9F\x98\x80")}, {"#55357 + #56832", Wide("\xF0\x9F\x98\x80")},
      {"#55357'x'", Wide("\xEF\xBF\xBDx")}, {"#$FFFF", Wide("\xEF\xBF\xBF")},
      // identifiers: plain, dotted; True, False, nil and Null in their own spelling
      {"clBtnFace", Name("clBtnFace")}, {"Form2.Button1", Name("Form2.Button1")}, {"true", Name("True")},
      {"FALSE", Name("False")}, {"NIL", Name("nil")}, {"null", Name("Null")}, {"_x1", Name("_x1")},
      // sets
      {"[]", SetOf({})}, {"[fsBold]", SetOf({"fsBold"})}, {"[ akLeft,akTop , akRight ]", SetOf({"akLeft", "akTop", "akRight"})},
      // lists of any values, nested, over lines
      {"()", ListOf({})}, {"(\r\n  'a'\r\n  'b')", ListOf({Text("a"), Text("b")})},
      {"(1 2.5 x [a] ('n' + 'm') ())", ListOf({Int(1), Number(2.5), Name("x"), SetOf({"a"}), ListOf({Text("nm")}), ListOf({})})},
      // collections: items with and without an order, keywords in any case, nested
      {"<>", ItemsOf({})}, {"<item end>", ItemsOf({CollectionItem{}})},
      {"<\r\n  item\r\n    Width = 10\r\n    Caption = 'x'\r\n  end\r\n  ITEM [3]\r\n  END>",
       ItemsOf({CollectionItem{std::nullopt, {{"Width", Int(10)}, {"Caption", Text("x")}}}, CollectionItem{3, {}}})},
      {"<item Sub = <item [-1] end> end>",
       ItemsOf({CollectionItem{std::nullopt, {{"Sub", ItemsOf({CollectionItem{-1, {}}})}}}})},
      // binary data: hex digit pairs in either case, blanks and lines between pairs
      {"{}", Data("")}, {"{0aFF}", Data("\x0A\xFF")}, {"{\r\n  00 01\r\n  02}", Data(std::string("\0\1\2", 3))},
  };
  // Each mismatch prints its source text, so the failing row can be found in the table.
  for (const Case& c : cases) EXPECT_EQ(ReadValue(c.text), c.value) << c.text;
}

TEST(TextFormReader, ObjectsKeepTheirFlagsPropertiesAndChildrenInOrder) {
  // The input mixes a byte-order mark, LF ends, a tab indent, upper- and mixed-case keywords, an
  // inherited child with an index, and an inline object with no name.
  const std::string text =
      "\xEF\xBB\xBFobject Page: TPoolTemplate\n"  // a byte-order mark; LF line ends; tabs
      "\tCaption = 'Setup'\n"
      "  Font.Name = 'Tahoma'\n"
      "  OBJECT Panel1: TPanel\n"
      "    Left = 8\n"
      "    object Label1: TLabel\n"
      "    end\n"
      "    inherited Button1: TButton [1]\n"
      "      Tag = 1\n"
      "    end\n"
      "  End\n"
      "  inline tlabel [2]\n"
      "  end\n"
      "end\n";
  // Designated initializers leave every field that is not named at its default, so each expected
  // component states only what its text sets.
  Component label1{.class_name = "TLabel", .name = "Label1"};
  // "inherited" sets the inherited flag, and "[1]" becomes child_position.
  Component button1{.class_name = "TButton", .name = "Button1", .inherited = true, .child_position = 1,
                    .properties = {{"Tag", Int(1)}}};
  // Children keep the order of the file: Label1 before Button1.
  Component panel{.class_name = "TPanel", .name = "Panel1", .properties = {{"Left", Int(8)}}, .children = {label1, button1}};
  // With no "Name:" part, only the class, the inline flag and the position are set. The class
  // keeps its lower-case spelling.
  Component unnamed{.class_name = "tlabel", .is_inline = true, .child_position = 2};
  // A dotted property name such as Font.Name stays one flat property name.
  Component expected{.class_name = "TPoolTemplate",
                     .name = "Page",
                     .properties = {{"Caption", Text("Setup")}, {"Font.Name", Text("Tahoma")}},
                     .children = {panel, unnamed}};
  EXPECT_EQ(ReadTextForm(text, "page.dfm"), expected);
  // Dispatch: no binary signature, so the text form
  EXPECT_EQ(ReadForm(text, "page.dfm"), expected);
}

TEST(TextFormReader, ErrorsNameTheFileTheLineAndTheFault) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string head = "object F: TForm\n";
  const Case cases[] = {
      {"", "line 1: expected 'object', 'inherited' or 'inline', found the end of the file"},
      {"Left = 1", "line 1: expected 'object', 'inherited' or 'inline', found 'Left'"},
      {head + "  Left = 1\n", "line 3: expected a property, an object or the 'end' of the object begun on line 1, found the end of the file"},
      {head + "  Left 1\nend", "line 2: expected '=' after the property name 'Left', found '1'"},
      {head + "  = 1\nend", "line 2: expected a property, an object or the 'end' of the object begun on line 1, found '='"},
      // "end" is a value here, an identifier
      {head + "  Left =\nend", "line 3: expected a property, an object or the 'end' of the object begun on line 1, found the end of the file"},
      {head + "  Left = )\nend", "line 2: expected a value, found ')'"},
      {"object F.G: TForm\nend", "line 1: expected a component name or a class name, found 'F.G'"},
      {"object F:\n", "line 2: expected a class name, found the end of the file"},
      {"object F: TForm [x]\nend", "line 1: expected a 32-bit integer index, found 'x'"},
      {"object F: TForm [4294967296]\nend", "line 1: expected a 32-bit integer index, found '4294967296'"},
      {"object F: TForm [1\nend", "line 2: expected ']' after the index, found 'end'"},
      {head + "end\nobject G: TForm\nend", "line 3: unexpected 'object' after the end of the top object"},
      {head + "  object P: TPanel\n  end\n  Left = 1\nend", "line 4: the property 'Left' follows a child object; properties come first"},
      {head + "end\n" + std::string(1, '\0'), "line 3: unexpected character #0"},
      {head + "  Left = ~\nend", "line 2: unexpected character '~'"},
      {head + "  Caption = 'abc\nend", "line 2: unterminated string"},
      {head + "  Caption = 'a' +\nend", "line 3: expected a string after '+', found 'end'"},
      {head + "  Caption = 'a' + 1\nend", "line 2: expected a string after '+', found '1'"},
      {head + "  Caption = #\nend", "line 2: expected a character code after '#'"},
      {head + "  Caption = #65536\nend", "line 2: character code out of range: '#65536'"},
      {head + "  Left = 12px\nend", "line 2: malformed number '12px'"},
      {head + "  Left = 1.5.3\nend", "line 2: malformed number '1.5.3'"},
      {head + "  Left = 99999999999999999999\nend", "line 2: number out of range: '99999999999999999999'"},
      {head + "  Left = $1FFFFFFFFFFFFFFFF\nend", "line 2: number out of range: '$1FFFFFFFFFFFFFFFF'"},
      {head + "  Left = $\nend", "line 2: expected hex digits after '$'"},
      {head + "  X = 1e999\nend", "line 2: number out of range: '1e999'"},
      {head + "  X = 1e39s\nend", "line 2: number out of range for a single: '1e39s'"},
      {head + "  X = 1e19c\nend", "line 2: number out of range for a currency: '1e19c'"},
      {head + "  D = {0A1}\nend", "line 2: binary data holds half a byte"},
      {head + "  D = {\n 0A\n 0G}\nend", "line 4: binary data holds a character that is not a hex digit"},
      {head + "  D = {0A", "line 2: missing '}' at the end of binary data"},
      {head + "  S = [a b]\nend", "line 2: expected ',' between set elements, found 'b'"},
      {head + "  S = [a, 'b']\nend", "line 2: expected a set element, found ''b''"},
      {head + "  S = [a,]\nend", "line 2: expected a set element, found ']'"},
      {head + "  L = (1 2\nend", "line 3: missing ')' of the list begun on line 2"},
      {head + "  I = <x>\nend", "line 2: expected 'item' or the '>' of the collection begun on line 2, found 'x'"},
      {head + "  I = <\n item X = 1 >\nend", "line 3: expected a property or the 'end' of the item begun on line 3, found '>'"},
      {head + "  " + std::string(256, 'n') + " = 1\nend", "line 2: a name longer than 255 characters: 'nnnnnnnnnnnnnnnnnnnnnnnn...'"},
      // only the registered control classes below the top object
      {head + "  object Timer1: TTimer\n  end\nend", "line 2: component 'Timer1' has the class 'TTimer', which a dialog cannot hold"},
  };
  // Every case must throw FormFileError, and its what() must equal "page.dfm: " plus the expected
  // message. Any other exception type escapes and fails the test.
  for (const Case& c : cases) {
    try {
      ReadTextForm(c.text, "page.dfm");
      // Reached only when the reader returned normally.
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const FormFileError& error) {
      EXPECT_EQ(error.what(), "page.dfm: " + c.message) << c.text;
    }
  }
}

// Builds one property whose value is depth nested empty lists; for example, depth 2 gives "(())".
// Counting the top object, that is depth + 1 levels.
std::string NestedLists(int depth) { return "object F: TForm\n  P = " + std::string(depth, '(') + std::string(depth, ')') + "\nend\n"; }

// Builds a TForm with depth - 1 TPanels, each inside the one before. They are closed by depth
// "end" lines, so depth objects nest in all.
std::string NestedPanels(int depth) {
  std::string text = "object F: TForm\n";
  // Starts at 1 because the TForm already is the first level.
  for (int i = 1; i < depth; ++i) text += "object P: TPanel\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text;
}

TEST(TextFormReader, NestingStopsAtItsLimit) {
  // The top object counts as the first level.
  EXPECT_NO_THROW(ReadTextForm(NestedLists(kMaxNesting - 1), "page.dfm"));
  EXPECT_THROW(ReadTextForm(NestedLists(kMaxNesting), "page.dfm"), FormFileError);
  // Objects count the same way: kMaxNesting nested objects are accepted.
  EXPECT_NO_THROW(ReadTextForm(NestedPanels(kMaxNesting), "page.dfm"));
  try {
    ReadTextForm(NestedPanels(kMaxNesting + 1), "page.dfm");
    ADD_FAILURE() << "no error";
  } catch (const FormFileError& error) {
    EXPECT_STREQ(error.what(), "page.dfm: line 65: objects, lists and collections nest deeper than 64 levels");
  }
}

TEST(TextFormReader, AFileOfMoreElementsThanTheLimitIsRefused) {
  std::string text = "object F: TForm\n  P = (";
  // Each "1 " adds one integer to the list.
  for (size_t i = 0; i < kMaxElements; ++i) text += "1 ";
  text += ")\nend\n";
  try {
    ReadTextForm(text, "page.dfm");
    ADD_FAILURE() << "no error";
  } catch (const FormFileError& error) {
    EXPECT_STREQ(error.what(), "page.dfm: line 2: the file holds more than 1048576 elements");
  }
}

}  // namespace
}  // namespace quillset::ui::forms
