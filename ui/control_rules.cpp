/*
 * Turns the lines of a dialog's rules file into ControlRule records and applies them to a form.
 * ParseControlRules cuts the text into lines and keeps those that ParseControlRule accepts.
 * ApplyControlRules reads properties through PropertyText and ValueText, then writes to each
 * target it finds.
 */
#include "ui/control_rules.h"

#include <array>

namespace quillset::ui {
namespace {

// The lead-in is skipped unread before the first part; a line shorter than this is no rule.
constexpr size_t kLeadIn = 4;

// An empty name would find a control the file left unnamed.
model::Control* FindComponent(const model::Form& form, std::string_view name) {
  return name.empty() ? nullptr : form.Find(name);
}

std::string PropertyText(const model::Form& form, std::string_view component, std::string_view property) {
  const model::Control* control = FindComponent(form, component);
  return control ? control->Text(property) : std::string();
}

// The value is split at its first dot only, so a.b.c names property b.c of component a.
std::string ValueText(const model::Form& form, std::string_view value) {
  size_t dot = value.find('.');
  if (dot == std::string_view::npos) return std::string(value);
  return PropertyText(form, value.substr(0, dot), value.substr(dot + 1));
}

}  // namespace

std::optional<ControlRule> ParseControlRule(std::string_view line) {
  if (line.size() < kLeadIn) return std::nullopt;
  const bool negated = line.find(" <> ") != std::string_view::npos;
  const std::array<std::string_view, 6> delimiters = {".", negated ? " <> " : " = ", ")  THEN  ", ".", " := ", ";"};
  std::array<std::string_view, 6> parts;
  size_t at = kLeadIn;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Each part ends at the first match of its delimiter from at onward. "IF (chk.Checked = True)
    // THEN  btn.Enabled := True;" gives chk, Checked, True, btn, Enabled and True.
    size_t end = line.find(delimiters[i], at);
    if (end == std::string_view::npos) return std::nullopt;
    parts[i] = line.substr(at, end - at);
    at = end + delimiters[i].size();
  }
  return ControlRule{negated,
                     std::string(parts[0]), std::string(parts[1]), std::string(parts[2]),
                     std::string(parts[3]), std::string(parts[4]), std::string(parts[5])};
}

std::vector<ControlRule> ParseControlRules(std::string_view file_text) {
  std::vector<ControlRule> rules;
  size_t start = 0;
  while (start < file_text.size()) {
    size_t end = file_text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = file_text.size();
    if (auto rule = ParseControlRule(file_text.substr(start, end - start))) rules.push_back(std::move(*rule));
    // A CR LF pair is stepped over as one line end, and a lone CR or LF as one. Empty lines are
    // shorter than the lead-in, so they are dropped.
    start = end + (file_text.substr(end).starts_with("\r\n") ? 2 : 1);
  }
  return rules;
}

void ApplyControlRules(model::Form& form, const std::vector<ControlRule>& rules) {
  for (const ControlRule& rule : rules) {
    const bool equal = PropertyText(form, rule.test_component, rule.test_property) == ValueText(form, rule.test_value);
    // A " = " rule acts only when the texts are equal and a " <> " rule only when they differ, so
    // equal matching negated means the rule is skipped.
    if (equal == rule.negated) continue;
    if (model::Control* target = FindComponent(form, rule.target_component))
      target->Set(rule.target_property, ValueText(form, rule.new_value));  // a text that does not suit is ignored
  }
}

}  // namespace quillset::ui
