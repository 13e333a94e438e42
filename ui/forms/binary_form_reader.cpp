/*
 * Parses the binary form of a dialog file into a Component tree by recursive descent over one
 * string_view. ReadFile skips an optional resource header, narrows the view to the payload it
 * announces, checks the signature and reads the top object. ReadObject, ReadProperties and
 * ReadValue then call one another down through children, lists and collections, passing a nesting
 * level that Enter bounds. All of them share one cursor (position_), one element budget and the
 * per-level property buffers. Every read goes through Take, Byte or Number, which fail before
 * passing the end of the view.
 */
#include "ui/forms/binary_form_reader.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/forms/component_classes.h"
#include "ui/forms/extended_float.h"
#include "ui/forms/property_buffers.h"
#include "ui/forms/read_limits.h"
#include "ui/forms/wide_text.h"

namespace quillset::ui::forms {

namespace {

constexpr std::string_view kSignature = "TPF0";
// Built with an explicit length because the bytes include a NUL, where a view made from the bare
// literal would stop.
constexpr std::string_view kResourceHeader = std::string_view("\xFF\x0A\x00", 3);

// The value tags of the binary form, numbered as in the header's table.
enum Tag : uint8_t {
  kNull = 0, kList = 1, kInt8 = 2, kInt16 = 3, kInt32 = 4, kExtended = 5, kString = 6, kIdent = 7,
  kFalse = 8, kTrue = 9, kBinary = 10, kSet = 11, kLString = 12, kNil = 13, kCollection = 14,
  kSingle = 15, kCurrency = 16, kDate = 17, kWString = 18, kInt64 = 19, kUtf8String = 20, kDouble = 21,
};

// The low four bits of an object prefix byte, whose high four bits are all set.
enum PrefixFlag : uint8_t { kInherited = 1, kChildPosition = 2, kInline = 4 };

// Formats a byte for error messages, 13 as "0x0D".
std::string Hex(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

class BinaryFormReader {
 public:
  BinaryFormReader(std::string_view bytes, std::string_view file_name) : data_(bytes), file_name_(file_name) {}

  Component ReadFile() {
    // Without a resource header the whole input is the form.
    size_t end = data_.size();
    if (data_.starts_with(kResourceHeader)) end = SkipResourceHeader();
    const std::string_view whole = data_;
    // The view is cut at the end of the announced payload but keeps its start, so position_ and
    // every reported offset still count from the file's first byte.
    data_ = data_.substr(0, end);
    if (Take(kSignature.size(), "the signature") != kSignature) {
      // Take has already moved past four bytes, so the offset points back to where the signature
      // should begin.
      FailAt(position_ - kSignature.size(), "no 'TPF0' signature");
    }
    Component root = ReadObject(1, true);
    // Compared with the uncut input, so bytes after the announced payload fail here as well as
    // bytes after the top object.
    if (position_ != whole.size()) FailAt(position_, "unexpected bytes after the end of the top object");
    return root;
  }

 private:
  [[noreturn]] void FailAt(size_t offset, std::string_view what) const {
    throw FormFileError(std::string(file_name_) + ": byte " + std::to_string(offset) + ": " + std::string(what));
  }

  // The next count bytes; a count beyond the end fails before anything is allocated.
  std::string_view Take(uint64_t count, std::string_view what) {
    // Compares against the remaining bytes rather than position_ + count, which cannot overflow: a
    // length of 0xFFFFFFFF in a short file fails here before any string is built.
    if (count > data_.size() - position_) {
      FailAt(position_, std::string(what) + " of " + std::to_string(count) + " bytes runs past the end of the file");
    }
    const std::string_view bytes = data_.substr(position_, static_cast<size_t>(count));
    position_ += bytes.size();
    return bytes;
  }
  uint8_t Byte(std::string_view what) {
    if (position_ == data_.size()) FailAt(position_, "the file ends where " + std::string(what) + " should be");
    return static_cast<uint8_t>(data_[position_++]);
  }
  template <typename T>
  T Number(std::string_view what) {
    if (sizeof(T) > data_.size() - position_) FailAt(position_, "the file ends inside " + std::string(what));
    std::array<uint8_t, sizeof(T)> bytes;
    std::memcpy(bytes.data(), data_.data() + position_, sizeof(T));
    position_ += sizeof(T);
    // The bytes are reinterpreted as they lie, so the build only compiles on little-endian
    // targets, the file's byte order.
    static_assert(std::endian::native == std::endian::little, "the file's numbers are read in place");
    return std::bit_cast<T>(bytes);
  }
  std::string ShortString(std::string_view what) {
    const uint8_t length = Byte(what);
    return std::string(Take(length, what));
  }

  size_t SkipResourceHeader() {
    // The name is either 0xFF and a 16-bit number, or bytes up to a zero; 16-bit flags and a
    // 32-bit payload size follow. This returns where the payload ends and leaves position_ at its
    // start, where the signature must be.
    position_ = kResourceHeader.size();
    if (Byte("the resource name") == 0xFF) {
      Number<uint16_t>("the resource number");
    } else {
      while (Byte("the resource name") != 0) {
      }
    }
    Number<uint16_t>("the resource flags");
    const size_t size_at = position_;
    const uint32_t size = Number<uint32_t>("the resource size");
    if (size > data_.size() - position_) {
      FailAt(size_at, "the resource header announces " + std::to_string(size) + " bytes, but " +
                          std::to_string(data_.size() - position_) + " follow");
    }
    return position_ + size;
  }

  void Count(size_t offset) {
    // Each component, property, value, collection item and set element calls this once at its own
    // offset, so the error names where the limit was crossed.
    if (!budget_.Take()) FailAt(offset, "the file holds more than " + std::to_string(kMaxElements) + " elements");
  }
  void Enter(int level, size_t offset) const {
    // Callers run this before a level's property buffer is used, which keeps that level within the
    // buffers' bounds.
    if (level > kMaxNesting) {
      FailAt(offset, "objects, lists and collections nest deeper than " + std::to_string(kMaxNesting) + " levels");
    }
  }

  // A tag 2, 3 or 4 with its payload, as child positions and item orders are written.
  int32_t IntegerValue(std::string_view what) {
    const size_t at = position_;
    switch (Byte(what)) {
      case kInt8: return Number<int8_t>(what);
      case kInt16: return Number<int16_t>(what);
      case kInt32: return Number<int32_t>(what);
      // The tag is read again from data_ because Byte has already moved past it.
      default:
        FailAt(at, "expected an integer for " + std::string(what) + ", found type " +
                       Hex(static_cast<uint8_t>(data_[at])));
    }
  }

  // check_classes is false inside the designer's own component: it is read, and dropped whole.
  Component ReadObject(int level, bool check_classes) {
    const size_t start = position_;
    Component component;
    // A byte with its high four bits set is taken as a prefix, not as a class name's length byte;
    // at the end of the data, ShortString reports the error instead.
    if (position_ < data_.size() && (static_cast<uint8_t>(data_[position_]) & 0xF0) == 0xF0) {
      const uint8_t flags = Byte("the object prefix") & 0x0F;
      // Only bits 1, 2 and 4 are known, so a prefix byte of 0xF8 leaves flag 8 and fails.
      if ((flags & ~(kInherited | kChildPosition | kInline)) != 0) FailAt(start, "unknown object flags " + Hex(flags));
      component.inherited = (flags & kInherited) != 0;
      component.is_inline = (flags & kInline) != 0;
      if ((flags & kChildPosition) != 0) component.child_position = IntegerValue("the child position");
    }
    const size_t class_at = position_;
    component.class_name = ShortString("the class name");
    if (component.class_name.empty()) FailAt(class_at, "an object without a class name");
    component.name = ShortString("the component name");
    // Nesting and the budget are checked before any property is read, so buffers_.Start gets a
    // level of at most kMaxNesting.
    Enter(level, start);
    Count(start);
    // Below the top object, a component named cmpFormDesigner turns class checks off for itself
    // and all its descendants.
    if (level > 1 && IsDesignerComponent(component.name)) check_classes = false;
    // The top object, at level 1, may have any class.
    if (level > 1 && check_classes && !IsRegisteredClass(component.class_name)) {
      FailAt(class_at, "component '" + component.name + "' has the class '" + component.class_name +
                           "', which a dialog cannot hold");
    }
    component.properties = ReadProperties(level);
    // A zero byte ends the children; Peek fails at the end of the data, so the ++position_ below
    // always skips a byte that is there.
    while (Peek("the end of an object's children") != 0) {
      Component child = ReadObject(level + 1, check_classes);
      // The designer component is read in full only to move past its bytes, then dropped with
      // everything under it.
      if (!IsDesignerComponent(child.name)) component.children.push_back(std::move(child));
    }
    ++position_;
    return component;
  }

  uint8_t Peek(std::string_view what) {
    // Byte supplies the end-of-data error; stepping back leaves the byte unread.
    const uint8_t byte = Byte(what);
    --position_;
    return byte;
  }

  // Properties up to the empty name that ends them.
  std::vector<Property> ReadProperties(int level) {
    // Each level needs its own buffer, because a collection in one of this object's properties
    // fills the next level's buffer while this one is still half full.
    std::vector<Property>& buffer = buffers_.Start(level);
    while (true) {
      const size_t at = position_;
      std::string name = ShortString("a property name");
      // A zero length byte, the empty name, ends the list; Take moves the gathered properties into
      // a vector of exact size.
      if (name.empty()) return PropertyBuffers::Take(buffer);
      Count(at);
      buffer.push_back(Property{std::move(name), ReadValue(level)});
    }
  }

  Value ReadValue(int level) {
    const size_t at = position_;
    // Each value counts once, list elements and collection values included, besides the count its
    // property already took.
    Count(at);
    const uint8_t tag = Byte("a value");
    Value value;
    switch (tag) {
      // Tags 0, 8, 9 and 13 carry no payload and give the same spellings CanonicalIdentifier
      // gives, so an identifier written "true" and tag 9 yield equal trees.
      case kNull: value.data = Identifier{"Null"}; break;
      case kFalse: value.data = Identifier{"False"}; break;
      case kTrue: value.data = Identifier{"True"}; break;
      case kNil: value.data = Identifier{"nil"}; break;
      case kIdent: value.data = Identifier{CanonicalIdentifier(ShortString("an identifier"))}; break;
      // Narrow integers are widened to int64_t, so the tree keeps no record of the width written.
      case kInt8: value.data = int64_t{Number<int8_t>("an integer")}; break;
      case kInt16: value.data = int64_t{Number<int16_t>("an integer")}; break;
      case kInt32: value.data = int64_t{Number<int32_t>("an integer")}; break;
      case kInt64: value.data = Number<int64_t>("an integer"); break;
      case kExtended:
        value.data = Float{ExtendedToDouble(ExtendedBytes()), FloatKind::kExtended};
        break;
      case kSingle: value.data = Float{Number<float>("a single float"), FloatKind::kSingle}; break;
      case kDouble: value.data = Float{Number<double>("a double float"), FloatKind::kDouble}; break;
      case kDate: value.data = Float{Number<double>("a date"), FloatKind::kDate}; break;
      case kCurrency:
        // The payload counts ten-thousandths: 12345 becomes 1.2345.
        value.data = Float{static_cast<double>(Number<int64_t>("a currency")) / 10000.0, FloatKind::kCurrency};
        break;
      case kString: value.data = String{ShortString("a string"), false}; break;
      case kLString:
        // Take checks the 32-bit length against the remaining bytes before the string is built.
        value.data = String{std::string(Take(Number<uint32_t>("a string length"), "a string")), false};
        break;
      case kUtf8String:
        value.data = String{std::string(Take(Number<uint32_t>("a string length"), "a UTF-8 string")), true};
        break;
      case kWString: value.data = WideString(); break;
      case kBinary: value.data = Binary{std::string(Take(Number<uint32_t>("a data length"), "binary data"))}; break;
      case kSet: value.data = ReadSet(); break;
      // at is the list's tag offset, where a nesting error is reported.
      case kList: value.data = ReadList(level + 1, at); break;
      case kCollection: value.data = ReadCollection(level + 1, at); break;
      default: FailAt(at, "unknown value type " + Hex(tag));
    }
    return value;
  }

  std::array<uint8_t, 10> ExtendedBytes() {
    const std::string_view bytes = Take(10, "an extended float");
    std::array<uint8_t, 10> extended;
    std::memcpy(extended.data(), bytes.data(), extended.size());
    return extended;
  }

  String WideString() {
    const uint64_t units = Number<uint32_t>("a wide string length");
    // units is 64-bit, so doubling a count near 2^32 cannot wrap, and Take refuses a count the
    // file cannot hold before the u16string is allocated.
    const std::string_view bytes = Take(units * 2, "a wide string");
    std::u16string text(units, u'\0');
    for (size_t i = 0; i < units; ++i) {
      // Each unit is two bytes, low byte first: 0x41 0x00 gives u'A'.
      text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    String string{{}, true};
    AppendUtf16AsUtf8(text, string.text);
    return string;
  }

  Set ReadSet() {
    Set set;
    while (true) {
      const size_t at = position_;
      std::string element = ShortString("a set element");
      // The empty element ends the set and is not counted.
      if (element.empty()) return set;
      Count(at);
      set.elements.push_back(std::move(element));
    }
  }

  List ReadList(int level, size_t at) {
    Enter(level, at);
    List list;
    while (Peek("the end of a list") != kNull) list.values.push_back(ReadValue(level));
    // Skips the zero tag that ends the list, which Peek has shown is present.
    ++position_;
    return list;
  }

  Collection ReadCollection(int level, size_t at) {
    Enter(level, at);
    Collection collection;
    while (Peek("the end of a collection") != kNull) {
      const size_t item_at = position_;
      Count(item_at);
      CollectionItem item;
      // An item has an order only when its first tag is an integer tag.
      const uint8_t tag = Peek("a collection item");
      if (tag == kInt8 || tag == kInt16 || tag == kInt32) item.order = IntegerValue("the item's order");
      const size_t list_at = position_;
      if (Byte("a collection item") != kList) {
        FailAt(list_at,
               "expected the start of a collection item, found type " + Hex(static_cast<uint8_t>(data_[list_at])));
      }
      // Item properties use the buffer of level, one below the object whose property holds the
      // collection.
      item.properties = ReadProperties(level);
      collection.items.push_back(std::move(item));
    }
    ++position_;
    return collection;
  }

  // The input, cut to the resource payload when there is one.
  std::string_view data_;
  std::string_view file_name_;
  // Offset from the start of the file, as error messages report it.
  size_t position_ = 0;
  // One budget for the whole file, shared by every nested read.
  ElementBudget budget_;
  PropertyBuffers buffers_;
};

}  // namespace

// Checked against the uncut input; ReadForm sends anything else to the text reader.
bool LooksBinary(std::string_view bytes) { return bytes.starts_with(kSignature) || bytes.starts_with(kResourceHeader); }

// A fresh reader for each call, so the budget and buffers start empty for every file.
Component ReadBinaryForm(std::string_view bytes, std::string_view file_name) {
  return BinaryFormReader(bytes, file_name).ReadFile();
}

}  // namespace quillset::ui::forms
