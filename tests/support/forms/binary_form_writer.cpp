/*
 * Serialises a component tree into the binary form. The output is a "TPF0" signature, then each
 * object as an optional prefix byte, class name, name, property list and children, with a zero
 * byte closing each list. Each value is a tag byte followed by its payload. PutValue,
 * PutProperties and PutObject call one another recursively for lists, collections and child
 * components. Numbers are stored in host byte order through Put, and extended floats go through
 * DoubleToExtended.
 */
#include "tests/support/forms/binary_form_writer.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace quillset::testing {

namespace {

using namespace ui::forms;

template <typename T>
void Put(std::string& out, T number) {
  // Copies the object representation, so multi-byte numbers come out in the host's byte order.
  char bytes[sizeof(T)];
  std::memcpy(bytes, &number, sizeof(T));
  out.append(bytes, sizeof(T));
}

void PutShortString(std::string& out, const std::string& text) {
  // The length prefix is one byte, which caps names at 255 bytes. The error message shows only the
  // first 32 bytes of the name.
  if (text.size() > 255) throw std::invalid_argument("a name longer than 255 bytes: " + text.substr(0, 32) + "...");
  out += static_cast<char>(text.size());
  out += text;
}

void PutLength(std::string& out, size_t length) {
  // Lengths are written as 32-bit counts.
  if (length > std::numeric_limits<uint32_t>::max()) throw std::invalid_argument("a value longer than 4 GiB");
  Put<uint32_t>(out, static_cast<uint32_t>(length));
}

void PutInteger(std::string& out, int64_t value) {
  // Picks the smallest tag that holds the value. 100 gets 0x02 and one byte, 300 gets 0x03 and
  // two, 70000 gets 0x04 and four, and anything wider gets 0x13 and eight.
  if (value >= INT8_MIN && value <= INT8_MAX) {
    out += '\x02';
    Put<int8_t>(out, static_cast<int8_t>(value));
  } else if (value >= INT16_MIN && value <= INT16_MAX) {
    out += '\x03';
    Put<int16_t>(out, static_cast<int16_t>(value));
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    out += '\x04';
    Put<int32_t>(out, static_cast<int32_t>(value));
  } else {
    out += '\x13';
    Put<int64_t>(out, value);
  }
}

// The count of ten-thousandths that the reader turns into this very double.
int64_t CurrencyUnits(double value) {
  const double scaled = value * 10000.0;
  // Values beyond int64's range clamp to its ends. Otherwise the value is rounded to nearest, then
  // moved up by single units while dividing by 10000 falls below the value, and down while it
  // falls above. For 1.5, scaled is 15000, and neither loop moves.
  int64_t units = scaled >= 0x1p63 ? INT64_MAX : scaled < -0x1p63 ? INT64_MIN : std::llround(scaled);
  while (units < INT64_MAX && static_cast<double>(units) / 10000.0 < value) ++units;
  while (units > INT64_MIN && static_cast<double>(units) / 10000.0 > value) --units;
  return units;
}

void PutFloat(std::string& out, const Float& number) {
  switch (number.kind) {
    case FloatKind::kExtended: {
      out += '\x05';
      const std::array<uint8_t, 10> bytes = DoubleToExtended(number.value);
      out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      break;
    }
    case FloatKind::kSingle:
      out += '\x0F';
      // The double is narrowed to float, so precision beyond float's is lost.
      Put<float>(out, static_cast<float>(number.value));
      break;
    case FloatKind::kCurrency:
      out += '\x10';
      Put<int64_t>(out, CurrencyUnits(number.value));
      break;
    case FloatKind::kDate:
      out += '\x11';
      // Dates and doubles share the 8-byte payload and differ only in their tag.
      Put<double>(out, number.value);
      break;
    case FloatKind::kDouble:
      out += '\x15';
      Put<double>(out, number.value);
      break;
  }
}

// Declared ahead because collection items make PutProperties and PutValue call each other.
void PutValue(std::string& out, const Value& value);

void PutProperties(std::string& out, const std::vector<Property>& properties) {
  for (const Property& property : properties) {
    PutShortString(out, property.name);
    PutValue(out, property.value);
  }
  // A zero byte closes the list, even when there are no properties.
  out += '\0';
}

void PutValue(std::string& out, const Value& value) {
  if (const auto* integer = std::get_if<int64_t>(&value.data)) {
    PutInteger(out, *integer);
  } else if (const auto* number = std::get_if<Float>(&value.data)) {
    PutFloat(out, *number);
  } else if (const auto* string = std::get_if<String>(&value.data)) {
    // Wide strings always take the long form, tag 0x14. Narrow strings over 255 bytes take 0x0C
    // with a 32-bit length, and shorter ones take 0x06 with a one-byte length.
    if (string->wide || string->text.size() > 255) {
      out += string->wide ? '\x14' : '\x0C';
      PutLength(out, string->text.size());
      out += string->text;
    } else {
      out += '\x06';
      PutShortString(out, string->text);
    }
  } else if (const auto* identifier = std::get_if<Identifier>(&value.data)) {
    // These three names get a tag with no payload. Every other identifier, Null included, is
    // written by name under 0x07.
    if (identifier->name == "True" || identifier->name == "False" || identifier->name == "nil") {
      out += identifier->name == "True" ? '\x09' : identifier->name == "False" ? '\x08' : '\x0D';
    } else {
      out += '\x07';
      PutShortString(out, identifier->name);
    }
  } else if (const auto* set = std::get_if<Set>(&value.data)) {
    out += '\x0B';
    // Elements are short strings, and a zero byte ends the set.
    for (const std::string& element : set->elements) PutShortString(out, element);
    out += '\0';
  } else if (const auto* list = std::get_if<List>(&value.data)) {
    out += '\x01';
    for (const Value& item : list->values) PutValue(out, item);
    out += '\0';
  } else if (const auto* collection = std::get_if<Collection>(&value.data)) {
    out += '\x0E';
    for (const CollectionItem& item : collection->items) {
      // An item's order, when present, is written as an integer before the 0x01 that opens its
      // properties.
      if (item.order) PutInteger(out, *item.order);
      out += '\x01';
      PutProperties(out, item.properties);
    }
    out += '\0';
  } else {
    // Binary is the alternative left over. std::get throws if the variant holds something not
    // handled above.
    const std::string& bytes = std::get<Binary>(value.data).bytes;
    out += '\x0A';
    PutLength(out, bytes.size());
    out += bytes;
  }
}

void PutObject(std::string& out, const Component& component) {
  // 1 means inherited, 2 means a child position, 4 means inline. Inherited with a position gives
  // 3, so the prefix byte is 0xF3.
  const int flags = (component.inherited ? 1 : 0) | (component.child_position ? 2 : 0) | (component.is_inline ? 4 : 0);
  // A class name of 240 bytes or more has a length byte in 0xF0..0xFF, the prefix byte's range.
  // Such a name therefore always gets a prefix, 0xF0 when there are no flags.
  if (flags != 0 || component.class_name.size() >= 0xF0) {
    out += static_cast<char>(0xF0 | flags);
    if (component.child_position) PutInteger(out, *component.child_position);
  }
  PutShortString(out, component.class_name);
  PutShortString(out, component.name);
  PutProperties(out, component.properties);
  // Children follow the properties, and the zero byte after them closes the object.
  for (const Component& child : component.children) PutObject(out, child);
  out += '\0';
}

}  // namespace

std::string WriteBinaryForm(const Component& root) {
  std::string out = "TPF0";
  PutObject(out, root);
  return out;
}

std::array<uint8_t, 10> DoubleToExtended(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  // Splits the double into its 52-bit fraction and 11-bit exponent.
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t significand = 0;
  int biased = 0;
  // For infinity and NaN the exponent is the maximum and the integer bit is explicit. A NaN also
  // sets the quiet bit 62 and keeps its payload, shifted up by 11.
  if (exponent == 0x7FF) {
    biased = 0x7FFF;
    significand = uint64_t{1} << 63 | (fraction == 0 ? 0 : uint64_t{1} << 62 | fraction << 11);
  } else if (exponent != 0) {
    // Moves the bias from 1023 to 16383 and makes the integer bit explicit. 1.0 has exponent 1023,
    // which gives 16383 and significand 0x8000000000000000.
    biased = exponent - 1023 + 16383;
    significand = uint64_t{1} << 63 | fraction << 11;
  } else if (fraction != 0) {  // a denormal double is a normal extended
    const int zeros = std::countl_zero(fraction);
    // The smallest double, 2^-1074, has fraction 1 with 63 leading zeros. That gives biased = 0 -
    // 1074 + 16383 = 15309 and a significand of 1 << 63.
    biased = (63 - zeros) - 1074 + 16383;
    significand = fraction << zeros;
  }
  // Zero and negative zero leave biased and significand at 0, so only the sign bit can be set.
  std::array<uint8_t, 10> bytes{};
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(significand >> (8 * i));
  bytes[8] = static_cast<uint8_t>(biased);
  // Little-endian layout: eight significand bytes, then the 15-bit exponent with the sign in the
  // top bit of the last byte.
  bytes[9] = static_cast<uint8_t>((biased >> 8) | (bits >> 63 << 7));
  return bytes;
}

}  // namespace quillset::testing
