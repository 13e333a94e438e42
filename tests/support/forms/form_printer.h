// How a failed test shows a component tree or a value: a compact text-form-like dump, found by
// the test framework through argument-dependent lookup.
#pragma once

#include <ostream>

#include "ui/forms/form_tree.h"

namespace quillset::ui::forms {

void PrintTo(const Value& value, std::ostream* out);
void PrintTo(const Property& property, std::ostream* out);
void PrintTo(const Component& component, std::ostream* out);

}  // namespace quillset::ui::forms
