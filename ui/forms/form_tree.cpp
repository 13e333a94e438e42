/*
 * Holds the tree operations the defaulted comparisons cannot give: bitwise float equality,
 * canonical spelling of the four fixed identifiers, and property lookup without regard to case.
 */
#include "ui/forms/form_tree.h"

#include <bit>
#include <initializer_list>

#include "platform/text_case.h"

namespace quillset::ui::forms {

bool Float::operator==(const Float& other) const {
  // Compared as bit patterns, so a NaN equals itself and 0 differs from -0, unlike double's ==.
  return kind == other.kind && std::bit_cast<uint64_t>(value) == std::bit_cast<uint64_t>(other.value);
}

bool List::operator==(const List& other) const { return values == other.values; }

bool CollectionItem::operator==(const CollectionItem& other) const {
  return order == other.order && properties == other.properties;
}

std::string CanonicalIdentifier(std::string_view name) {
  // Only these four are rewritten: "TRUE" becomes "True", while any other name is kept as written.
  for (std::string_view known : {"True", "False", "nil", "Null"}) {
    if (platform::EqualsIgnoreCase(known, name)) return std::string(known);
  }
  return std::string(name);
}

const Property* Component::FindProperty(std::string_view property_name) const {
  for (const Property& property : properties) {
    if (platform::EqualsIgnoreCase(property.name, property_name)) return &property;
  }
  return nullptr;
}

}  // namespace quillset::ui::forms
