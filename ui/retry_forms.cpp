/*
 * Builds the three retry forms from fixed form text and answers what the user chose. Each function
 * creates a SmallForm from its text and caption table, which sets the form's and its controls'
 * captions from the message table, then runs ShowModal and reads the controls back before the form
 * is destroyed. The ModalResult values in the form text (1, 2, 6, 7) are those of ModalResult's
 * kOk, kCancel, kYes and kNo, so a button click ends the form with the matching answer. Only the
 * two forms with radio buttons get a timer.
 */
#include "ui/retry_forms.h"

#include <string_view>

#include "ui/small_form.h"

namespace quillset::ui {
namespace {

// The message table's lines the forms show.
enum Line : size_t {
  // Indexes into the message table passed through the host; a translated table changes the texts,
  // not these indexes.
  kDownloadCaption = 25, kDownloadMessage = 26, kProxyGroup = 27, kProxyServer = 28, kProxyPort = 29,
  kDownloadNote = 30, kYes = 31, kNo = 32, kExtractionCaption = 33, kExtractionMessage = 34,
  kFreshDownload = 35, kExtractAgain = 36, kExtractionNote = 37, kOk = 38, kCancel = 39, kProxyUser = 41,
  kProxyPassword = 42, kBrokenMessage = 49, kBrokenQuestion = 50, kResume = 51, kNewCopy = 52, kBrokenNote = 53,
};

// Four edits with their labels inside a group box, then Yes and No; each label's FocusControl
// names the edit beside it. There is no Cancel button: the close box alone gives Cancel.
constexpr std::string_view kProxyForm = R"(object zepProxy: TzepProxy
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  ClientWidth = 393
  ClientHeight = 281
  Font.Name = 'Tahoma'
  Font.Height = -11
  object lblMessage: TLabel
    Left = 16
    Top = 16
    Width = 361
    Height = 26
    AutoSize = False
    WordWrap = True
  end
  object grpProxy: TGroupBox
    Left = 16
    Top = 52
    Width = 361
    Height = 125
    TabOrder = 0
    object lblServer: TLabel
      Left = 16
      Top = 24
      Width = 97
      Height = 13
      FocusControl = Server
    end
    object Server: TEdit
      Left = 120
      Top = 20
      Width = 225
      Height = 21
      TabOrder = 0
    end
    object lblPort: TLabel
      Left = 16
      Top = 48
      Width = 97
      Height = 13
      FocusControl = Port
    end
    object Port: TEdit
      Left = 120
      Top = 44
      Width = 65
      Height = 21
      TabOrder = 1
    end
    object lblUser: TLabel
      Left = 16
      Top = 72
      Width = 97
      Height = 13
      FocusControl = User
    end
    object User: TEdit
      Left = 120
      Top = 68
      Width = 225
      Height = 21
      TabOrder = 2
    end
    object lblPassword: TLabel
      Left = 16
      Top = 96
      Width = 97
      Height = 13
      FocusControl = Password
    end
    object Password: TEdit
      Left = 120
      Top = 92
      Width = 225
      Height = 21
      TabOrder = 3
    end
  end
  object lblNote: TLabel
    Left = 16
    Top = 189
    Width = 361
    Height = 39
    AutoSize = False
    WordWrap = True
  end
  object btnYes: TButton
    Left = 118
    Top = 240
    Width = 75
    Height = 25
    Default = True
    ModalResult = 6
    TabOrder = 1
  end
  object btnNo: TButton
    Left = 200
    Top = 240
    Width = 75
    Height = 25
    ModalResult = 7
    TabOrder = 2
  end
end
)";

// Both radio buttons sit directly on the form, the same parent, so SmallForm::Check treats them as
// one group; Resume starts checked.
constexpr std::string_view kBrokenDownloadForm = R"(object zepProxyEx: TzepProxyEx
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  ClientWidth = 393
  ClientHeight = 217
  Font.Name = 'Tahoma'
  Font.Height = -11
  object lblMessage: TLabel
    Left = 16
    Top = 16
    Width = 361
    Height = 26
    AutoSize = False
    WordWrap = True
  end
  object lblQuestion: TLabel
    Left = 16
    Top = 52
    Width = 361
    Height = 13
    AutoSize = False
  end
  object Resume: TRzRadioButton
    Left = 32
    Top = 72
    Width = 345
    Height = 17
    Checked = True
    TabOrder = 0
  end
  object NewCopy: TRzRadioButton
    Left = 32
    Top = 93
    Width = 345
    Height = 17
    TabOrder = 1
  end
  object lblNote: TLabel
    Left = 16
    Top = 122
    Width = 361
    Height = 39
    AutoSize = False
    WordWrap = True
  end
  object btnOK: TButton
    Left = 118
    Top = 176
    Width = 75
    Height = 25
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object btnCancel: TButton
    Left = 200
    Top = 176
    Width = 75
    Height = 25
    Cancel = True
    ModalResult = 2
    TabOrder = 3
  end
end
)";

// Download and Extract share the form as parent and so form one radio group, with Download checked
// at first.
constexpr std::string_view kExtractionForm = R"(object zepExtract: TzepExtract
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  ClientWidth = 393
  ClientHeight = 185
  Font.Name = 'Tahoma'
  Font.Height = -11
  object lblMessage: TLabel
    Left = 16
    Top = 16
    Width = 361
    Height = 26
    AutoSize = False
    WordWrap = True
  end
  object Download: TRzRadioButton
    Left = 32
    Top = 52
    Width = 345
    Height = 17
    Checked = True
    TabOrder = 0
  end
  object Extract: TRzRadioButton
    Left = 32
    Top = 73
    Width = 345
    Height = 17
    TabOrder = 1
  end
  object lblNote: TLabel
    Left = 16
    Top = 102
    Width = 361
    Height = 26
    AutoSize = False
    WordWrap = True
  end
  object btnOK: TButton
    Left = 118
    Top = 144
    Width = 75
    Height = 25
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object btnCancel: TButton
    Left = 200
    Top = 144
    Width = 75
    Height = 25
    Cancel = True
    ModalResult = 2
    TabOrder = 3
  end
end
)";

// Each name must match an object of kProxyForm, since SmallForm's constructor dereferences what
// Find returns; the empty name captions the form itself.
constexpr MessageCaption kProxyCaptions[] = {
    {"", kDownloadCaption},      {"lblMessage", kDownloadMessage}, {"grpProxy", kProxyGroup},
    {"lblServer", kProxyServer}, {"lblPort", kProxyPort},          {"lblUser", kProxyUser},
    {"lblPassword", kProxyPassword}, {"lblNote", kDownloadNote},   {"btnYes", kYes},
    {"btnNo", kNo},
};
// The broken-download form shares its caption line with the proxy form.
constexpr MessageCaption kBrokenDownloadCaptions[] = {
    {"", kDownloadCaption}, {"lblMessage", kBrokenMessage}, {"lblQuestion", kBrokenQuestion},
    {"Resume", kResume},    {"NewCopy", kNewCopy},          {"lblNote", kBrokenNote},
    {"btnOK", kOk},         {"btnCancel", kCancel},
};
// The OK and Cancel lines are shared with the broken-download form.
constexpr MessageCaption kExtractionCaptions[] = {
    {"", kExtractionCaption}, {"lblMessage", kExtractionMessage}, {"Download", kFreshDownload},
    {"Extract", kExtractAgain}, {"lblNote", kExtractionNote},      {"btnOK", kOk},
    {"btnCancel", kCancel},
};

// Copies the host's fields except the timeout, which the callers pass to ShowModal themselves.
SmallFormHost Host(const RetryFormHost& host) {
  return {.renderer = host.renderer, .system = host.system, .messages = host.messages, .owner = host.owner};
}

}  // namespace

std::optional<ProxyFields> AskRetryDownload(const RetryFormHost& host, const ProxyFields& current) {
  SmallForm form(Host(host), kProxyForm, kProxyCaptions);
  // The edits start with the caller's settings, so Yes without changes returns them as they were.
  form.Find("Server").Set("Text", current.server);
  form.Find("Port").Set("Text", current.port);
  form.Find("User").Set("Text", current.user);
  form.Find("Password").Set("Text", current.password);
  // No timer: the form waits until a button or the close box ends it. Only No gives nullopt; Yes
  // and the close box (Cancel) both return the fields.
  if (form.ShowModal("Server", std::nullopt) == ModalResult::kNo) return std::nullopt;
  return ProxyFields{.server = form.Find("Server").Text("Text"),
                     .port = form.Find("Port").Text("Text"),
                     .user = form.Find("User").Text("Text"),
                     .password = form.Find("Password").Text("Text")};
}

std::optional<bool> AskRetryBrokenDownload(const RetryFormHost& host) {
  SmallForm form(Host(host), kBrokenDownloadForm, kBrokenDownloadCaptions);
  // An empty timer choice keeps whichever radio button is checked, and the timeout ends with OK,
  // so a user who never touches the form resumes.
  if (form.ShowModal("Resume", SmallForm::Timer{host.timeout, ""}) != ModalResult::kOk) return std::nullopt;
  // With Resume unchecked NewCopy is the checked one, since the two form one group, so false asks
  // for a new copy.
  return form.Checked("Resume");
}

std::optional<ExtractionRetry> AskRetryExtraction(const RetryFormHost& host) {
  SmallForm form(Host(host), kExtractionForm, kExtractionCaptions);
  // On timeout Download is checked before OK, overriding a choice of Extract made before time ran
  // out.
  if (form.ShowModal("Download", SmallForm::Timer{host.timeout, "Download"}) != ModalResult::kOk) return std::nullopt;
  return form.Checked("Extract") ? ExtractionRetry::kExtract : ExtractionRetry::kDownload;
}

}  // namespace quillset::ui
