// A dialog's control rules over arbitrary bytes: every line either is no rule or is one whose
// parts hold no line break and which reads back the same when written out in the usual form; the
// rules apply to a small dialog without a fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control_rules.h"
#include "ui/forms/form_reader.h"

namespace {

constexpr char kDialog[] =
    "object F: TForm\n"
    "  object chkAgree: TRzCheckBox\n"
    "  end\n"
    "  object btnNext: TButton\n"
    "    Enabled = False\n"
    "  end\n"
    "  object edtName: TEdit\n"
    "    Text = 'Ann'\n"
    "  end\n"
    "  object lstItems: TListBox\n"
    "    Items.Strings = (\n"
    "      'one'\n"
    "      'two')\n"
    "  end\n"
    "  object TLabel\n"
    "  end\n"
    "end\n";

std::string LineOf(const quillset::ui::ControlRule& rule) {
  return "IF (" + rule.test_component + "." + rule.test_property + (rule.negated ? " <> " : " = ") +
         rule.test_value + ")  THEN  " + rule.target_component + "." + rule.target_property + " := " +
         rule.new_value + ";";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillset::ui;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<ControlRule> rules = ParseControlRules(text);
  for (const ControlRule& rule : rules) {
    for (const std::string* part : {&rule.test_component, &rule.test_property, &rule.test_value,
                                    &rule.target_component, &rule.target_property, &rule.new_value})
      if (part->find_first_of("\r\n") != std::string::npos) std::abort();
    if (ParseControlRule(LineOf(rule)) != rule) std::abort();
  }
  const forms::Component tree = forms::ReadForm(kDialog, "fuzz.dfm");
  model::Form form(tree);
  ApplyControlRules(form, rules);
  return 0;
}
