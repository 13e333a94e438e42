/*
 * Prints component trees and values on one line, in a shape close to the text form, for test
 * failure messages. Component printing calls property printing, which calls value printing. Lists
 * and collections recurse back through these, so nesting shows as nested brackets and end markers.
 * Strings are quoted, with unprintable bytes and quotes written as #code, and binary values print
 * only their size.
 */
#include "tests/support/forms/form_printer.h"

#include <iomanip>

namespace quillset::ui::forms {

namespace {

// Indexed by FloatKind's numeric value, so the order must match the enum's.
constexpr const char* kFloatKinds[] = {"extended", "double", "single", "currency", "date"};

void PrintText(const std::string& text, std::ostream& out) {
  out << '\'';
  for (unsigned char c : text) {
    // Control bytes, bytes from 0x7F up, and the quote itself become #code. "it's" prints as
    // 'it#39s', and each byte of a UTF-8 character prints separately.
    if (c < ' ' || c >= 0x7F || c == '\'') {
      out << "#" << static_cast<int>(c);
    } else {
      out << c;
    }
  }
  out << '\'';
}

void PrintProperties(const std::vector<Property>& properties, std::ostream& out) {
  for (const Property& property : properties) {
    out << ' ';
    PrintTo(property, &out);
  }
}

}  // namespace

void PrintTo(const Value& value, std::ostream* out) {
  if (const auto* integer = std::get_if<int64_t>(&value.data)) {
    *out << *integer;
  } else if (const auto* number = std::get_if<Float>(&value.data)) {
    *out << std::setprecision(17) << number->value << ' ' << kFloatKinds[static_cast<int>(number->kind)];
  } else if (const auto* string = std::get_if<String>(&value.data)) {
    if (string->wide) *out << "wide ";
    PrintText(string->text, *out);
  } else if (const auto* identifier = std::get_if<Identifier>(&value.data)) {
    *out << identifier->name;
  } else if (const auto* set = std::get_if<Set>(&value.data)) {
    *out << '[';
    // Set elements print bare, separated by commas.
    for (size_t i = 0; i < set->elements.size(); ++i) *out << (i ? ", " : "") << set->elements[i];
    *out << ']';
  } else if (const auto* list = std::get_if<List>(&value.data)) {
    *out << '(';
    for (size_t i = 0; i < list->values.size(); ++i) {
      if (i) *out << ' ';
      PrintTo(list->values[i], out);
    }
    *out << ')';
  } else if (const auto* collection = std::get_if<Collection>(&value.data)) {
    *out << '<';
    for (const CollectionItem& item : collection->items) {
      *out << " item";
      // An item with order 2 and one property prints as " item [2] Caption = 'A' end".
      if (item.order) *out << " [" << *item.order << ']';
      PrintProperties(item.properties, *out);
      *out << " end";
    }
    *out << " >";
  } else {
    *out << "{ " << std::get<Binary>(value.data).bytes.size() << " bytes }";
  }
}

void PrintTo(const Property& property, std::ostream* out) {
  *out << property.name << " = ";
  PrintTo(property.value, out);
}

void PrintTo(const Component& component, std::ostream* out) {
  *out << (component.inherited ? "inherited " : component.is_inline ? "inline " : "object ") << component.name << ": "
       << component.class_name;
  if (component.child_position) *out << " [" << *component.child_position << ']';
  PrintProperties(component.properties, *out);
  for (const Component& child : component.children) {
    *out << ' ';
    PrintTo(child, out);
  }
  *out << " end";
}

}  // namespace quillset::ui::forms
