/*
 * Applies the component rules: whether a class is one of the registered classes and whether a
 * component is the designer's, both compared without regard to case.
 */
#include "ui/forms/component_classes.h"

#include <algorithm>

#include "platform/text_case.h"

namespace quillset::ui::forms {

bool IsRegisteredClass(std::string_view class_name) {
  return std::any_of(kRegisteredClasses.begin(), kRegisteredClasses.end(),
                     [&](std::string_view known) { return platform::EqualsIgnoreCase(known, class_name); });
}

bool IsDesignerComponent(std::string_view component_name) {
  return platform::EqualsIgnoreCase(component_name, "cmpFormDesigner");
}

}  // namespace quillset::ui::forms
