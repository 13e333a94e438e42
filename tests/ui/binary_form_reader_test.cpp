/*
 * Tests the binary form reader and the extended-float conversion by feeding them hand-built byte
 * streams. Form wraps property bytes into a minimal top object so each case only spells out what
 * it tests. The tests cover decoded values, object flags and children, the same stream inside a
 * resource header, error messages carrying file name, byte offset and fault, and the nesting and
 * size limits. Extended lays out ten-byte floats so ExtendedToDouble can be checked bit for bit,
 * at rounding ties and range edges, and against the test writer's DoubleToExtended.
 */
#include "ui/forms/binary_form_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "tests/support/forms/binary_form_writer.h"
#include "tests/support/forms/form_printer.h"
#include "ui/forms/extended_float.h"
#include "ui/forms/form_reader.h"
#include "ui/forms/read_limits.h"
#include "ui/form_values.h"

namespace quillset::ui::forms {
namespace {

using namespace std::string_literals;
using namespace values;

// A form "F" of class TForm with these property bytes and no children.
std::string Form(const std::string& properties) { return "TPF0\x05TForm\x01" "F"s + properties + "\0\0"s; }

// Each case is the tag and payload of a single property named P, paired with the Value the reader
// must produce; the expected side shows integers of several widths, float kinds, narrow, long and
// wide strings, names, booleans, binary data, sets, lists and collection items.
TEST(BinaryFormReader, ValueTable) {
  struct Case {
    std::string bytes;  // tag and payload of property P
    Value value;
  };
  const Case cases[] = {
      {"\x02\xF5"s, Int(-11)}, {"\x03\x34\x12"s, Int(0x1234)}, {"\x04\xFF\xFF\xFF\xFF"s, Int(-1)},
      {"\x04\x00\x00\x00\x80"s, Int(INT32_MIN)}, {"\x13\x00\x00\x00\x00\x00\x00\x00\x80"s, Int(INT64_MIN)},
      {"\x05\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F"s, Number(1.5)},
      {"\x15\x00\x00\x00\x00\x00\x00\xF8\x3F"s, Number(1.5, FloatKind::kDouble)},
      {"\x0F\x00\x00\xC0\xBF"s, Number(-1.5, FloatKind::kSingle)},
      {"\x11\x00\x00\x00\x00\x00\x88\xE3\x40"s, Number(40000, FloatKind::kDate)},
      {"\x10\x40\xE2\x01\x00\x00\x00\x00\x00"s, Number(12.3456, FloatKind::kCurrency)},
      {"\x06\x03" "abc"s, Text("abc")}, {"\x06\x00"s, Text("")},
      {"\x0C\x03\x00\x00\x00" "a\0c"s, Text("a\0c"s)},
      // wide strings: UTF-16 units and UTF-8 bytes, both kept as UTF-8
      {"\x12\x02\x00\x00\x00\x19\x20\x41\x00"s, Wide("\xE2\x80\x99" "A")},
      {"\x12\x02\x00\x00\x00\x3D\xD8\x00\xDE"s, Wide("\xF0\x9F\x98\x80")},
      {"\x12\x01\x00\x00\x00\x3D\xD8"s, Wide("\xEF\xBF\xBD")},
      {"\x14\x02\x00\x00\x00\xC3\xA9"s, Wide("\xC3\xA9")},
      {"\x07\x09" "clBtnFace"s, Name("clBtnFace")}, {"\x07\x04TRUE"s, Name("True")},
      {"\x08"s, Name("False")}, {"\x09"s, Name("True")}, {"\x0D"s, Name("nil")}, {"\x00"s, Name("Null")},
      {"\x0A\x03\x00\x00\x00\x01\x00\x02"s, Data("\x01\x00\x02"s)}, {"\x0A\x00\x00\x00\x00"s, Data("")},
      {"\x0B\x00"s, SetOf({})}, {"\x0B\x06" "fsBold\x08" "fsItalic\x00"s, SetOf({"fsBold", "fsItalic"})},
      {"\x01\x00"s, ListOf({})}, {"\x01\x02\x01\x06\x01" "a\x01\x00\x00"s, ListOf({Int(1), Text("a"), ListOf({})})},
      {"\x0E\x00"s, ItemsOf({})},
      {"\x0E\x01\x05Width\x02\x0A\x00\x02\x03\x01\x00\x03\xE8\x03\x01\x00\x00"s,
       ItemsOf({CollectionItem{std::nullopt, {{"Width", Int(10)}}}, CollectionItem{3, {}}, CollectionItem{1000, {}}})},
  };
  // Each case reads as a whole form, so the closing bytes that Form appends come right after the
  // payload.
  for (const Case& c : cases) {
    const Component form = ReadBinaryForm(Form("\x01P"s + c.bytes), "page.dfm");
    // Exactly one property is required, so a payload read too short or too long cannot pass;
    // ASSERT ends the loop at the first such case.
    ASSERT_EQ(form.properties.size(), 1u);
    // The printed bytes name the failing row, which the two Values alone would not.
    EXPECT_EQ(form.properties[0].value, c.value) << ::testing::PrintToString(c.bytes);
  }
}

// The expected tree records what the flag bytes on each object header must become; the
// designer-pack object and its TTimer are missing from it, so the reader leaves them out of the
// children without the error a TTimer raises elsewhere.
TEST(BinaryFormReader, ObjectsKeepTheirFlagsAndChildren) {
  const std::string stream =
      "TPF0\xF1\x0DTPoolTemplate\x04Page\x07" "Caption\x06\x05Setup\x00"s
      "\x06TPanel\x06Panel1\x00"s              // a plain child with a child of its own
      "\xF3\x02\x01\x07TButton\x07" "Button1\x00\x00"s  // inherited, child position 1
      "\x00"s
      "\xF4\x06TLabel\x00\x00\x00"s  // inline, no name
      "\x0FTRFDesignerPack\x0F" "cmpFormDesigner\x00\x06TTimer\x01T\x00\x00\x00"s
      "\x00"s;
  Component button{.class_name = "TButton", .name = "Button1", .inherited = true, .child_position = 1};
  Component panel{.class_name = "TPanel", .name = "Panel1", .children = {button}};
  Component label{.class_name = "TLabel", .is_inline = true};
  Component expected{.class_name = "TPoolTemplate", .name = "Page", .inherited = true,
                     .properties = {{"Caption", Text("Setup")}}, .children = {panel, label}};
  // ReadForm, the general entry, must accept the binary stream as well as ReadBinaryForm does.
  EXPECT_EQ(ReadForm(stream, "page.dfm"), expected);
  // The same stream as a form resource, as the class library saves one to a file by itself
  const std::string resource = "\xFF\x0A\x00PAGE\x00\x30\x10"s + std::string("\x00\x00\x00\x00", 4);
  std::string wrapped = resource + stream;
  // Only the low byte of the size field is written, which holds only while the stream stays under
  // 256 bytes.
  wrapped[resource.size() - 4] = static_cast<char>(stream.size());
  EXPECT_EQ(ReadForm(wrapped, "page.dfm"), expected);
}

// Each malformed stream must throw FormFileError reading "page.dfm: " plus offset and fault. For
// example "TPF0\x05TForm" is 4 signature bytes, a length byte and 5 letters, so the missing
// component name is reported at byte 10. Resource cases count from the start of the file: the
// header before "TPF0" is 11 bytes, so a class name missing after it is at byte 15. A count of
// 0x80000000 wide units is reported as 4294967296 bytes, so doubling it does not wrap at 32 bits.
TEST(BinaryFormReader, ErrorsNameTheFileTheByteAndTheFault) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"TPF0"s, "byte 4: the file ends where the class name should be"},
      {"TPF0\x00"s, "byte 4: an object without a class name"},
      {"TPF0\x05TForm"s, "byte 10: the file ends where the component name should be"},
      {"TPF0\x05TForm\x04" "F"s, "byte 11: the component name of 4 bytes runs past the end of the file"},
      {"TPF0\x05TForm\x01" "F"s, "byte 12: the file ends where a property name should be"},
      {"TPF0\x05TForm\x01" "F\x00"s, "byte 13: the file ends where the end of an object's children should be"},
      {Form("\x04Left\x16"s), "byte 17: unknown value type 0x16"},
      {"TPF0\x05TForm\x01" "F\x04Left\x04\x01\x02"s, "byte 18: the file ends inside an integer"},
      {"TPF0\x05TForm\x01" "F\x04Left\x05\x01"s, "byte 18: an extended float of 10 bytes runs past the end of the file"},
      {Form("\x01S\x0C\xFF\xFF\xFF\x7F" "ab"s), "byte 19: a string of 2147483647 bytes runs past the end of the file"},
      {Form("\x01S\x12\x00\x00\x00\x80"s), "byte 19: a wide string of 4294967296 bytes runs past the end of the file"},
      {Form("\x01S\x0A\x05\x00\x00\x00" "ab"s), "byte 19: binary data of 5 bytes runs past the end of the file"},
      {"TPF0\x05TForm\x01" "F\x01L\x01\x02\x01"s, "byte 17: the file ends where the end of a list should be"},
      {"TPF0\x05TForm\x01" "F\x01S\x0B\x01" "a"s, "byte 17: the file ends where a set element should be"},
      {Form("\x01" "C\x0E\x06\x01" "a"s), "byte 15: expected the start of a collection item, found type 0x06"},
      {Form("\x01" "C\x0E\x13\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00"s), "byte 15: expected the start of a collection item, found type 0x13"},
      {"TPF0\xF8\x05TForm\x01" "F\x00\x00"s, "byte 4: unknown object flags 0x08"},
      {"TPF0\xF2\x06\x01" "a\x05TForm\x01" "F\x00\x00"s, "byte 5: expected an integer for the child position, found type 0x06"},
      {"TPF0\x05TForm\x01" "F\x00\x06TTimer\x02T1\x00\x00\x00"s, "byte 13: component 'T1' has the class 'TTimer', which a dialog cannot hold"},
      {Form("") + "\x00"s, "byte 14: unexpected bytes after the end of the top object"},
      {"TPF1\x05TForm\x01" "F\x00\x00"s, "byte 0: no 'TPF0' signature"},
      {"\xFF\x0A\x00" "F\x00\x30\x10\x20\x00\x00\x00TPF0"s, "byte 7: the resource header announces 32 bytes, but 4 follow"},
      {"\xFF\x0A\x00" "F\x00\x30\x10\x04\x00\x00\x00TPF0\x05"s, "byte 15: the file ends where the class name should be"},
      {"\xFF\x0A\x00" "F\x00\x30\x10\x0E\x00\x00\x00TPF0\x05TForm\x01" "F\x00\x00\x00"s,
       "byte 25: unexpected bytes after the end of the top object"},
      {"\xFF\x0A\x00" "F"s, "byte 4: the file ends where the resource name should be"},
  };
  for (const Case& c : cases) {
    // Only FormFileError is caught; any other exception leaves the test and fails it.
    try {
      ReadBinaryForm(c.bytes, "page.dfm");
      // Reaching this line means the stream parsed, which counts as a failure.
      ADD_FAILURE() << "no error for: " << ::testing::PrintToString(c.bytes);
    } catch (const FormFileError& error) {
      EXPECT_EQ(error.what(), "page.dfm: " + c.message) << ::testing::PrintToString(c.bytes);
    }
  }
}

// lists(depth) opens depth nested lists in property P and closes them all. Form's prefix is 12
// bytes and "\x01P" 2 more, so the error at byte 77 is the 64th list tag (12 + 2 + 63), where that
// list and the top object exceed the 64 levels the message names.
TEST(BinaryFormReader, NestingAndSizeStopAtTheirLimits) {
  auto lists = [](int depth) { return Form("\x01P"s + std::string(depth, '\x01') + std::string(depth, '\x00')); };
  EXPECT_NO_THROW(ReadBinaryForm(lists(kMaxNesting - 1), "page.dfm"));
  try {
    ReadBinaryForm(lists(kMaxNesting), "page.dfm");
    ADD_FAILURE() << "no error";
  } catch (const FormFileError& error) {
    EXPECT_STREQ(error.what(), "page.dfm: byte 77: objects, lists and collections nest deeper than 64 levels");
  }
  // A list of kMaxElements items, built by the test writer, must already be refused, so the
  // element limit is reached at that count rather than one past it.
  Component form{.class_name = "TForm", .name = "F", .properties = {{"P", ListOf(std::vector<Value>(kMaxElements, Int(1)))}}};
  EXPECT_THROW(ReadBinaryForm(testing::WriteBinaryForm(form), "page.dfm"), FormFileError);
}

// Eight significand bytes come first, low byte first, then the sign-and-exponent word, also low
// byte first.
std::array<uint8_t, 10> Extended(uint64_t significand, uint16_t sign_and_exponent) {
  std::array<uint8_t, 10> bytes;
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(significand >> (8 * i));
  bytes[8] = static_cast<uint8_t>(sign_and_exponent);
  bytes[9] = static_cast<uint8_t>(sign_and_exponent >> 8);
  return bytes;
}

// Results are compared as bits, so 0.0 and -0.0 differ and denormal results must match exactly. A
// 64-bit significand drops 11 bits to fit 53, so one double unit is 0x800. kOne|0x400 is exactly
// half a unit above 1.0, a tie that stays on the even 1.0; 0x401 lies just above the tie and
// rounds up to 1 + 2^-52; 0xC00 is a tie above an odd unit and goes up to 1 + 2^-51.
TEST(ExtendedFloat, ConvertsToTheNearestDouble) {
  constexpr uint64_t kOne = uint64_t{1} << 63;
  const double kInfinity = std::numeric_limits<double>::infinity();
  const double kSmallest = std::numeric_limits<double>::denorm_min();
  struct Case {
    uint64_t significand;
    uint16_t sign_and_exponent;
    double value;
  };
  const Case cases[] = {
      {kOne, 0x3FFF, 1.0}, {kOne, 0xC000, -2.0}, {0xC000000000000000, 0x3FFF, 1.5},
      {0, 0, 0.0}, {0, 0x8000, -0.0},
      {0xCCCCCCCCCCCCCCCD, 0x3FFB, 0.1},  // 0.1 to 64 bits, rounded to 53
      // rounding to 53 bits: ties go to the even neighbour
      {kOne | 0x400, 0x3FFF, 1.0}, {kOne | 0x401, 0x3FFF, 1.0 + 0x1p-52}, {kOne | 0xC00, 0x3FFF, 1.0 + 0x1p-51},
      {0xFFFFFFFFFFFFFFFF, 0x3FFF, 2.0},
      // the edges of the double range
      {0xFFFFFFFFFFFFF800, 0x43FE, std::numeric_limits<double>::max()}, {kOne, 0x43FF, kInfinity},
      {kOne, 0x3C01, 0x1p-1022}, {kOne, 0x3BCD, kSmallest}, {kOne, 0xBBCD, -kSmallest},
      // denormal results round once: half the smallest is a tie to zero, three quarters rounds up
      {kOne, 0x3BCC, 0.0}, {kOne | 1, 0x3BCC, kSmallest}, {0xC000000000000000, 0x3BCC, kSmallest},
      {0xC000000000000000, 0x3BCD, 2 * kSmallest}, {kOne, 0x3B8D, 0.0},
      // extended denormals (exponent 0) are far below every double
      {1, 0, 0.0}, {kOne, 0, 0.0},
      // infinities, with or without their integer bit
      {kOne, 0x7FFF, kInfinity}, {0, 0xFFFF, -kInfinity},
  };
  for (const Case& c : cases) {
    // Extended packs each case into the ten bytes the converter reads.
    const double value = ExtendedToDouble(Extended(c.significand, c.sign_and_exponent));
    EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(c.value))
        << std::hex << c.significand << " " << c.sign_and_exponent << ": " << value;
  }
  // Exponent all ones with fraction bits set must give a NaN; it is checked apart from the table
  // because only NaN-ness and sign are required, not its exact bits.
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Extended(0xC000000000000000, 0x7FFF))));
  EXPECT_TRUE(std::signbit(ExtendedToDouble(Extended(kOne | 1, 0xFFFF))));
}

// Converting to extended with the test writer and back must restore every listed double bit for
// bit, signed zero, denormals, the largest finite value and infinity included.
TEST(ExtendedFloat, EveryDoubleComesBackFromItsExtendedForm) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.1, 1e300, -1e-300, 3.14159265358979,
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(), 3 * std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity()};
  for (double value : values) {
    EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(testing::DoubleToExtended(value))), std::bit_cast<uint64_t>(value))
        << value;
  }
}

}  // namespace
}  // namespace quillset::ui::forms
