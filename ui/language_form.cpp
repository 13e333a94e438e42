/*
 * Shows the language choice as a small form that is built from a form text and captioned from the
 * message table. Its icon depends on the OS version. The form takes the languages and a
 * preselected index, and it returns an index only when OK closes it on a valid choice.
 */
#include "ui/language_form.h"

#include <string_view>

namespace quillset::ui {
namespace {

// Message line numbers for the form's texts.
enum Line : size_t { kOk = 38, kCancel = 39, kLanguageCaption = 89, kLanguagePrompt = 90 };

constexpr std::string_view kLanguageForm = R"(object SetLanguage: TSetLanguage
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  ClientWidth = 241
  ClientHeight = 127
  Font.Name = 'Tahoma'
  Font.Height = -11
  object Label1: TLabel
    Left = 56
    Top = 16
    Width = 169
    Height = 33
    AutoSize = False
    WordWrap = True
    FocusControl = LangCombo
  end
  object Image1: TImage
    Left = 16
    Top = 16
    Width = 32
    Height = 32
  end
  object Image2: TImage
    Left = 16
    Top = 16
    Width = 32
    Height = 32
  end
  object LangCombo: TComboBox
    Left = 56
    Top = 56
    Width = 169
    Height = 21
    Style = csDropDownList
    TabOrder = 0
  end
  object BitBtn1: TBitBtn
    Left = 72
    Top = 88
    Width = 75
    Height = 25
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object BitBtn2: TBitBtn
    Left = 152
    Top = 88
    Width = 75
    Height = 25
    Cancel = True
    ModalResult = 2
    TabOrder = 2
  end
end
)";

// Each pair joins a control name to the Line whose message becomes its caption. The empty name
// goes with the language caption.
constexpr MessageCaption kCaptions[] = {
    {"", kLanguageCaption}, {"Label1", kLanguagePrompt}, {"BitBtn1", kOk}, {"BitBtn2", kCancel}};

}  // namespace

std::optional<size_t> AskLanguage(const SmallFormHost& host, const platform::OsVersion& os,
                                  const std::vector<std::string>& languages, size_t preselected) {
  SmallFormHost on_screen = host;
  // With no owner the form is not tied to any window, and the header states that it is centred on
  // the screen.
  on_screen.owner = nullptr;
  SmallForm form(on_screen, kLanguageForm, kCaptions);
  // Any version above 5.0 counts as newer. For example, 5.1 and 6.0 show Image1, and 5.0 or below
  // shows Image2.
  const bool newer = os.major > 5 || (os.major == 5 && os.minor != 0);
  form.Find("Image1").SetBool("Visible", newer);
  form.Find("Image2").SetBool("Visible", !newer);
  model::Control& list = form.Find("LangCombo");
  list.SetItems(languages);
  // An out-of-range preselected index selects nothing. The Text is then left as it was, since only
  // a valid index sets it.
  list.SetItemIndex(static_cast<int64_t>(preselected));
  if (preselected < languages.size()) list.Set("Text", languages[preselected]);
  if (form.ShowModal("LangCombo", std::nullopt) != ModalResult::kOk) return std::nullopt;
  const int64_t chosen = list.item_index();
  // A closing without a selection (index -1), or one outside the list, is treated like Cancel.
  if (chosen < 0 || static_cast<size_t>(chosen) >= languages.size()) return std::nullopt;
  return static_cast<size_t>(chosen);
}

}  // namespace quillset::ui
