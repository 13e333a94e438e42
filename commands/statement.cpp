/*
 * Implements the Statement helpers that need the localization and the variable store: translating
 * a statement's text, reducing a $NAME$ reference to its name, and creating a result variable
 * before a handler assigns to it.
 */
#include "commands/statement.h"

#include "platform/text_case.h"

namespace quillset::commands {

std::string Statement::Translate(const std::string& text, size_t slot) const {
  const auto& localization = services.localization;
  if (!localization.active()) return text;
  return services.variables.Expand(localization.Translate(services.script, text, identifier(), slot));
}

std::string Statement::ReferencedName(const std::string& parameter) {
  std::string name = vars::StripReference(parameter);
  return name.empty() ? parameter : name;
}

std::string Statement::ResultVariable(const std::string& parameter) const {
  // An existing name is kept in its written case; only a new variable is created, and then under
  // the upper-cased name.
  if (parameter.empty() || services.variables.Exists(parameter)) return parameter;
  std::string upper = platform::UpperCase(parameter);
  services.variables.SetVariable(upper, "", Context());
  return upper;
}

}  // namespace quillset::commands
