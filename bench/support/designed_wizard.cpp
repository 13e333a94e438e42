/*
 * Generates the text form of wizard dialogs in the designer's own layout, for the benchmarks to
 * parse. DesignedDialog builds one page: its caption, size and font, then a banner picture
 * control, then six group boxes filled with controls. The control classes rotate through the class
 * list, offset by the page number, so pages differ from each other. Control writes each control's
 * properties, and Font writes the shared font block. Lines end in CR LF, and nesting is shown by
 * two-space indents.
 */
#include "bench/support/designed_wizard.h"

#include <iterator>

namespace quillset::bench {
namespace {

constexpr int kGroups = 6;
constexpr int kControlsPerGroup = 9;

const char* const kClasses[] = {"TLabel",    "TEdit",       "TButton", "TRzCheckBox", "TRzRadioButton",
                                "TComboBox", "TStaticText", "TMemo",   "TSpeedButton"};

std::string Font(const std::string& indent) {
  return indent + "Font.Charset = DEFAULT_CHARSET\r\n" + indent + "Font.Color = clWindowText\r\n" + indent +
         "Font.Height = -11\r\n" + indent + "Font.Name = 'Tahoma'\r\n" + indent + "Font.Style = [fsBold]\r\n" + indent +
         "ParentFont = False\r\n";
}

// A control as the designer writes it: placed, captioned and in the tab order; every other one
// bound to a variable, every sixth with a font of its own, lists on the list controls, and on
// each page one picture of 4 KB.
std::string Control(const std::string& class_name, const std::string& name, int n, const std::string& indent) {
  const std::string inner = indent + "  ";
  std::string text = indent + "object " + name + ": " + class_name + "\r\n";
  // Tag is left out whenever n is a multiple of 7.
  if (n % 7 != 0) text += inner + "Tag = " + std::to_string(n % 7) + "\r\n";
  // Positions grow with n, so control 4 sits at Left 20, Top 36.
  text += inner + "Left = " + std::to_string(8 + n * 3) + "\r\n";
  text += inner + "Top = " + std::to_string(16 + n * 5) + "\r\n";
  text += inner + "Width = 185\r\n" + inner + "Height = 21\r\n";
  if (n % 2 == 0) text += inner + "Hint = 'VARIABLE_" + std::to_string(n) + "'\r\n";
  text += inner + "Caption = 'Option " + std::to_string(n) + " of $TITLE$'\r\n";
  if (n % 6 == 0) text += Font(inner);
  text += inner + "TabOrder = " + std::to_string(n) + "\r\n";
  if (class_name == "TComboBox" || class_name == "TMemo") {
    text += inner + (class_name == "TMemo" ? "Lines.Strings = (\r\n" : "Items.Strings = (\r\n");
    for (int i = 0; i < 6; ++i) {
      // Six quoted items; the last one closes the list with ')'.
      text += inner + "  'Choice number " + std::to_string(i) + "'" + (i == 5 ? ")" : "") + "\r\n";
    }
  }
  // TImage is not in kClasses, so only the banner reaches this branch. Its 128 lines of 32 "A5"
  // pairs give 4,096 picture bytes.
  if (class_name == "TImage") {
    text += inner + "Picture.Data = {\r\n";
    for (int line = 0; line < 128; ++line) {
      text += inner + "  ";
      for (int i = 0; i < 32; ++i) text += "A5";
      text += (line == 127 ? "}" : "") + std::string("\r\n");
    }
  }
  return text + indent + "end\r\n";
}

}  // namespace

std::string DesignedDialog(int number) {
  std::string text = "object Page" + std::to_string(number) + ": TPoolTemplate\r\n";
  text += "  Caption = 'Page " + std::to_string(number) + " - Quillset Wizard'\r\n";
  text += "  ClientHeight = 313\r\n  ClientWidth = 497\r\n";
  text += Font("  ");
  text += Control("TImage", "Banner", 0, "  ");
  int n = 1;
  for (int group = 0; group < kGroups; ++group) {
    text += "  object GroupBox" + std::to_string(group) + ": TGroupBox\r\n    Caption = ' Options '\r\n";
    // Filling stops once n reaches kControls - kGroups, which can leave later groups empty; each
    // group holds at most 9 controls.
    for (int i = 0; i < kControlsPerGroup && n < kControls - kGroups; ++i, ++n) {
      // (n + number) % 9 picks the class, so on page 2 control 1 is kClasses[3], TRzCheckBox.
      const std::string class_name = kClasses[(n + number) % std::size(kClasses)];
      text += Control(class_name, "Control" + std::to_string(n), n, "    ");
    }
    text += "  end\r\n";
  }
  return text + "end\r\n";
}

}  // namespace quillset::bench
