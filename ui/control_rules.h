// The control rules of a dialog. A dialog file may have a rules file beside it, its name with
// ".zepf" added ("welcome.dfm.zepf" beside "welcome.dfm"): plain 8-bit text, one rule per line
// (lines end at CR LF, LF or CR), each setting a property of one control when a property of
// another has (or has not) a given value:
//
//   IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;
//   IF (edtName.Text <> )  THEN  lblHint.Caption := edtName.Text;
//
//   rule       = lead-in name "." name comparison value ")  THEN  "
//                name "." name " := " value ";" { character } .
//   lead-in    = character character character character .   (* "IF (", never read *)
//   comparison = " = " | " <> " .
//   name       = { character } .   (* a component's, then a property's *)
//   value      = { character } .   (* "component.property" when it holds a ".", else literal *)
//   character  = any byte but CR and LF .
//
// The line is cut from left to right, after the lead-in: each part runs up to the first
// occurrence of the delimiter that follows it in the rule (".", the comparison, ")  THEN  ", ".",
// " := ", ";") and may be empty; what follows the ";" is ignored. The comparison is " <> " when
// the line holds " <> " anywhere, even inside a value, and " = " otherwise. Delimiters match
// exactly, in this letter case and with these blanks, and nothing is trimmed: a blank belongs to
// the part it stands in. A line without one of the delimiters is no rule.
//
// Applied, a rule compares the text of the tested property with the test value, exactly and with
// regard to case ("TRUE" is not the "True" of a checked box), and when they are equal (for " = ")
// or differ (for " <> ") sets the target property from the new value. A value holding a "." is
// the text of the property it names (component: the text before the first ".", property: the
// text after it), a value without one is its own text. A component is looked up by name, without
// regard to case, among the controls placed on the form (not the form itself; an unnamed control
// has no name to look up). A component or property that is not there reads as the empty text; a
// target that is not there, or a text that does not suit the target property's kind, leaves the
// dialog as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/model/form.h"

namespace quillset::ui {

struct ControlRule {
  bool negated;  // the comparison is " <> "
  std::string test_component, test_property, test_value;
  std::string target_component, target_property, new_value;

  bool operator==(const ControlRule&) const = default;
};

// One line of a rules file; nullopt when it is no rule.
std::optional<ControlRule> ParseControlRule(std::string_view line);
// The rules of a rules file, in file order; lines that are no rule are dropped. The dialog
// applies the rules after every change, so it reads the file once and keeps what this returns.
std::vector<ControlRule> ParseControlRules(std::string_view file_text);

// Applies the rules in order, each seeing what the ones before it set.
void ApplyControlRules(model::Form& form, const std::vector<ControlRule>& rules);

}  // namespace quillset::ui
