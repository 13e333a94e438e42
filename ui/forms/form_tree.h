// The component tree of a dialog definition file, as both of its forms (text and binary)
// describe it: the top object is the dialog form itself, every object below it one of its
// components. Properties keep their file order and their names as written ("Font.Name",
// "Items.Strings"); values keep what the binary form stores, so that a text file and its binary
// encoding give equal trees.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillset::ui::forms {

// A dialog file that cannot be read: the message names the file, the line (text form) or byte
// offset (binary form) and what is wrong.
class FormFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Value;
struct Property;

// How a floating-point value is stored; the value itself is kept as a double.
enum class FloatKind : uint8_t { kExtended, kDouble, kSingle, kCurrency, kDate };

struct Float {
  double value = 0;
  FloatKind kind = FloatKind::kExtended;
  // The same bits: -0 and 0 differ, a NaN equals itself.
  bool operator==(const Float& other) const;
};

struct String {
  std::string text;   // 8-bit text as written; a wide string in UTF-8
  bool wide = false;  // a UTF-16 or UTF-8 string of the binary form, or a text-form string with
                      // a character code above 255
  bool operator==(const String&) const = default;
};

// A bare name: an enumeration value, a colour, a component reference, True, False, nil, Null.
// True, False, nil and Null are spelled so whatever case the file used.
struct Identifier {
  std::string name;
  bool operator==(const Identifier&) const = default;
};
std::string CanonicalIdentifier(std::string_view name);

struct Set {
  std::vector<std::string> elements;
  bool operator==(const Set&) const = default;
};

struct List {
  std::vector<Value> values;
  bool operator==(const List&) const;
};

struct CollectionItem {
  std::optional<int32_t> order;  // the item's written index, when the file gives one
  std::vector<Property> properties;
  bool operator==(const CollectionItem&) const;
};

struct Collection {
  std::vector<CollectionItem> items;
  bool operator==(const Collection&) const = default;
};

struct Binary {
  std::string bytes;
  bool operator==(const Binary&) const = default;
};

struct Value {
  std::variant<int64_t, Float, String, Identifier, Set, List, Collection, Binary> data;
  bool operator==(const Value&) const = default;
};

struct Property {
  std::string name;
  Value value;
  bool operator==(const Property&) const = default;
};

struct Component {
  std::string class_name{};  // as written
  std::string name{};        // may be empty
  bool inherited = false;  // declared by an ancestor form ("inherited")
  bool is_inline = false;  // a frame placed inline ("inline")
  std::optional<int32_t> child_position{};  // its index among its parent's children, when given
  std::vector<Property> properties{};
  std::vector<Component> children{};

  // The first property of that name, found without regard to case; nullptr when absent.
  const Property* FindProperty(std::string_view property_name) const;
  bool operator==(const Component&) const = default;
};

}  // namespace quillset::ui::forms
