// The control rules of a dialog: how a line is cut into a rule, which lines are no rule, and what
// the rules set on a form read from a dialog file.
#include "ui/control_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/forms/form_reader.h"

namespace quillset::ui {

void PrintTo(const ControlRule& rule, std::ostream* out) {
  *out << "{" << (rule.negated ? "<>" : "=") << " [" << rule.test_component << "].[" << rule.test_property << "] ["
       << rule.test_value << "] -> [" << rule.target_component << "].[" << rule.target_property << "] := ["
       << rule.new_value << "]}";
}

namespace {

constexpr char kCanonical[] = "IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;";

TEST(ControlRules, ParseTable) {
  struct Case {
    std::string line;
    std::optional<ControlRule> rule;
  };
  const ControlRule canonical{false, "chkAgree", "Checked", "True", "btnNext", "Enabled", "True"};
  const Case cases[] = {
      {kCanonical, canonical},
      {"IF (edtName.Text <> )  THEN  lblHint.Caption := Enter a name;",
       ControlRule{true, "edtName", "Text", "", "lblHint", "Caption", "Enter a name"}},
      // references stay as written: they are read when the rule is applied
      {"IF (chkAgree.Checked = btnNext.Visible)  THEN  lblHint.Caption := edtName.Text;",
       ControlRule{false, "chkAgree", "Checked", "btnNext.Visible", "lblHint", "Caption", "edtName.Text"}},
      // the lead-in is never read: four other characters do as well, and a fifth joins the name
      {"ZZZZchkAgree.Checked = True)  THEN  btnNext.Enabled := True;", canonical},
      {"IF  (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;",
       ControlRule{false, "(chkAgree", "Checked", "True", "btnNext", "Enabled", "True"}},
      // nothing is trimmed: extra blanks belong to the parts beside them
      {"IF (chkAgree.Checked  =  True)  THEN  btnNext.Enabled  :=  True;",
       ControlRule{false, "chkAgree", "Checked ", " True", "btnNext", "Enabled ", " True"}},
      // each part ends at the first delimiter after the one before: a single ")" or "." or " = "
      // inside a value stays there, and so does everything after the first ";"
      {"IF (lblHint.Caption = (a) = b.c)  THEN  lblHint.Caption := x.y.z;; junk",
       ControlRule{false, "lblHint", "Caption", "(a) = b.c", "lblHint", "Caption", "x.y.z"}},
      {"IF (a.b.c = d)  THEN  e.f.g := h;", ControlRule{false, "a", "b.c", "d", "e", "f.g", "h"}},
      // empty parts are parts
      {"IF (. = )  THEN  . := ;", ControlRule{false, "", "", "", "", "", ""}},
      // " <> " anywhere makes the comparison " <> ": inside the test value it cuts the property
      // short; inside the new value it leaves the test without its end
      {"IF (edtName.Text = a <> b)  THEN  btnNext.Enabled := True;",
       ControlRule{true, "edtName", "Text = a", "b", "btnNext", "Enabled", "True"}},
      {"IF (edtName.Text = a)  THEN  lblHint.Caption := a <> b;", std::nullopt},
      // too short, or a delimiter missing
      {"", std::nullopt}, {"IF ", std::nullopt}, {"IF (", std::nullopt}, {"IF (chkAgree", std::nullopt},
      {"IF (chkAgree.Checked True)  THEN  btnNext.Enabled := True;", std::nullopt},
      {"IF (chkAgree.Checked = True) THEN btnNext.Enabled := True;", std::nullopt},
      {"IF (chkAgree.Checked = True)  then  btnNext.Enabled := True;", std::nullopt},
      {"IF (chkAgree.Checked = True)  THEN  btnNext", std::nullopt},
      {"IF (chkAgree.Checked = True)  THEN  btnNext.Enabled = True;", std::nullopt},
      {"IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseControlRule(c.line), c.rule) << c.line;
}

TEST(ControlRules, FileLinesEndAtAnyLineBreakAndLinesThatAreNoRuleAreDropped) {
  const std::string text = std::string("; made by hand\r\n") +
                           "IF (a.b = 1)  THEN  c.d := 1;\r\n\r\n"
                           "IF (a.b = 2)  THEN  c.d := 2;\n"
                           "IF (a.b = 3)\r  THEN  c.d := 3;\r"  // a CR alone ends a line too
                           "IF (a.b = 4)  THEN  c.d := 4;";
  std::vector<std::string> values;
  for (const ControlRule& rule : ParseControlRules(text)) values.push_back(rule.test_value + ":" + rule.new_value);
  EXPECT_EQ(values, (std::vector<std::string>{"1:1", "2:2", "4:4"}));
  EXPECT_TRUE(ParseControlRules("").empty());
  EXPECT_TRUE(ParseControlRules("\r\n\n\r").empty());
}

// A checked box, a disabled button, an edit, a label and a label without a name.
constexpr char kDialog[] =
    "object F: TForm\n"
    "  object chkAgree: TRzCheckBox\n"
    "    Checked = True\n"
    "  end\n"
    "  object btnNext: TButton\n"
    "    Enabled = False\n"
    "  end\n"
    "  object edtName: TEdit\n"
    "    Text = 'Ann'\n"
    "  end\n"
    "  object lblHint: TLabel\n"
    "    Caption = 'Hint'\n"
    "  end\n"
    "  object TLabel\n"
    "    Caption = 'unnamed'\n"
    "  end\n"
    "end\n";

// "component.property" of the form: "F" is the form itself, "" the label without a name.
std::optional<std::string> Read(model::Form& form, const std::string& path) {
  const std::string name = path.substr(0, path.find('.'));
  const std::string property = path.substr(path.find('.') + 1);
  if (name == "F") return form.root().Get(property);
  for (model::Control* control : form.components())
    if (control->name() == name) return control->Get(property);
  return std::nullopt;
}

TEST(ControlRules, ApplyTable) {
  struct Case {
    std::string what;
    std::string rules;
    std::vector<std::pair<std::string, std::string>> expected;
  };
  const Case cases[] = {
      {"a checked box enables the button", kCanonical, {{"btnNext.Enabled", "True"}}},
      {"a test that fails sets nothing", "IF (chkAgree.Checked = False)  THEN  btnNext.Enabled := True;",
       {{"btnNext.Enabled", "False"}}},
      {"negated, holding", "IF (btnNext.Enabled <> True)  THEN  lblHint.Caption := Please agree;",
       {{"lblHint.Caption", "Please agree"}}},
      {"negated, not holding", "IF (chkAgree.Checked <> True)  THEN  lblHint.Caption := Please agree;",
       {{"lblHint.Caption", "Hint"}}},
      {"an empty test value matches an empty property", "IF (lblHint.Hint = )  THEN  btnNext.Enabled := True;",
       {{"btnNext.Enabled", "True"}}},
      {"references on both sides", "IF (chkAgree.Checked = btnNext.Visible)  THEN  lblHint.Caption := edtName.Text;",
       {{"lblHint.Caption", "Ann"}}},
      {"a value holding a dot is a reference, though it looks like a number",
       "IF (chkAgree.Checked = True)  THEN  lblHint.Caption := 1.5;", {{"lblHint.Caption", ""}}},
      {"an unknown test component reads as empty", "IF (nobody.Checked = )  THEN  btnNext.Enabled := True;",
       {{"btnNext.Enabled", "True"}}},
      {"unknown references read as empty",
       "IF (edtName.Nothing = nobody.Caption)  THEN  lblHint.Caption := edtName.Nothing;", {{"lblHint.Caption", ""}}},
      {"targets that are not there or refuse the text are passed over",
       "IF (chkAgree.Checked = True)  THEN  nobody.Enabled := True;\n"
       "IF (chkAgree.Checked = True)  THEN  btnNext.Nothing := True;\n"
       "IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := yes;\n"
       "IF (chkAgree.Checked = True)  THEN  btnNext.Width := wide;\n"
       "IF (chkAgree.Checked = True)  THEN  lblHint.Caption := done;\n",
       {{"btnNext.Enabled", "False"}, {"btnNext.Width", "0"}, {"lblHint.Caption", "done"}}},
      {"neither the form nor an unnamed control is a component",
       "IF (chkAgree.Checked = True)  THEN  F.Caption := set;\n"
       "IF (chkAgree.Checked = True)  THEN  .Caption := set;\n"
       "IF (.Caption = unnamed)  THEN  btnNext.Enabled := True;\n",
       {{"F.Caption", ""}, {".Caption", "unnamed"}, {"btnNext.Enabled", "False"}}},
      {"a later rule sees what an earlier one set",
       "IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;\n"
       "IF (btnNext.Enabled = True)  THEN  lblHint.Caption := ready;\n",
       {{"btnNext.Enabled", "True"}, {"lblHint.Caption", "ready"}}},
      {"an earlier rule does not see what a later one sets",
       "IF (btnNext.Enabled = True)  THEN  lblHint.Caption := ready;\n"
       "IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;\n",
       {{"btnNext.Enabled", "True"}, {"lblHint.Caption", "Hint"}}},
      {"values compare exactly", "IF (chkAgree.Checked = TRUE)  THEN  btnNext.Enabled := True;\n"
                                 "IF (edtName.Text = ann)  THEN  lblHint.Caption := found;\n",
       {{"btnNext.Enabled", "False"}, {"lblHint.Caption", "Hint"}}},
      {"names are found in any case and a boolean is set in any case",
       "IF (CHKAGREE.checked = True)  THEN  BtnNext.ENABLED := true;", {{"btnNext.Enabled", "True"}}},
  };
  const forms::Component tree = forms::ReadForm(kDialog, "welcome.dfm");
  for (const Case& c : cases) {
    model::Form form(tree);
    ApplyControlRules(form, ParseControlRules(c.rules));
    for (const auto& [path, text] : c.expected) EXPECT_EQ(Read(form, path), text) << c.what << ": " << path;
  }
}

TEST(ControlRules, RulesReadOnceFollowEveryChange) {
  const forms::Component tree = forms::ReadForm(kDialog, "welcome.dfm");
  model::Form form(tree);
  model::Control& box = *form.Find("chkAgree");
  const model::Control& next = *form.Find("btnNext");
  // A rule sets its target only while it holds; undoing takes a rule of its own.
  const std::vector<ControlRule> one_way = ParseControlRules(kCanonical);
  const std::vector<ControlRule> both_ways = ParseControlRules(
      std::string(kCanonical) + "\r\nIF (chkAgree.Checked <> True)  THEN  btnNext.Enabled := False;\r\n");
  ASSERT_EQ(both_ways.size(), 2u);

  ApplyControlRules(form, one_way);
  EXPECT_EQ(next.Get("Enabled"), "True");
  box.SetBool("Checked", false);
  ApplyControlRules(form, one_way);
  EXPECT_EQ(next.Get("Enabled"), "True");

  ApplyControlRules(form, both_ways);
  EXPECT_EQ(next.Get("Enabled"), "False");
  box.SetBool("Checked", true);
  ApplyControlRules(form, both_ways);
  EXPECT_EQ(next.Get("Enabled"), "True");
}

}  // namespace
}  // namespace quillset::ui
