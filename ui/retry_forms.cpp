#include "ui/retry_forms.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>

#include "ui/forms/form_reader.h"
#include "ui/model/form.h"

namespace quillset::ui {
namespace {

using model::Control;

// The message table's lines the forms show.
enum Line : size_t {
  kDownloadCaption = 25, kDownloadMessage = 26, kProxyGroup = 27, kProxyServer = 28, kProxyPort = 29,
  kDownloadNote = 30, kYes = 31, kNo = 32, kExtractionCaption = 33, kExtractionMessage = 34,
  kFreshDownload = 35, kExtractAgain = 36, kExtractionNote = 37, kOk = 38, kCancel = 39, kProxyUser = 41,
  kProxyPassword = 42, kBrokenMessage = 49, kBrokenQuestion = 50, kResume = 51, kNewCopy = 52, kBrokenNote = 53,
};

// What a button's ModalResult ends the form with; the close box ends it with Cancel.
enum ModalResult : int64_t { kNoResult = 0, kResultOk = 1, kResultCancel = 2, kResultYes = 6, kResultNo = 7 };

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

// A control's caption and the message line it shows; an empty name is the form's own caption.
struct Caption {
  std::string_view control;
  Line line;
};

constexpr Caption kProxyCaptions[] = {
    {"", kDownloadCaption},      {"lblMessage", kDownloadMessage}, {"grpProxy", kProxyGroup},
    {"lblServer", kProxyServer}, {"lblPort", kProxyPort},          {"lblUser", kProxyUser},
    {"lblPassword", kProxyPassword}, {"lblNote", kDownloadNote},   {"btnYes", kYes},
    {"btnNo", kNo},
};
constexpr Caption kBrokenDownloadCaptions[] = {
    {"", kDownloadCaption}, {"lblMessage", kBrokenMessage}, {"lblQuestion", kBrokenQuestion},
    {"Resume", kResume},    {"NewCopy", kNewCopy},          {"lblNote", kBrokenNote},
    {"btnOK", kOk},         {"btnCancel", kCancel},
};
constexpr Caption kExtractionCaptions[] = {
    {"", kExtractionCaption}, {"lblMessage", kExtractionMessage}, {"Download", kFreshDownload},
    {"Extract", kExtractAgain}, {"lblNote", kExtractionNote},      {"btnOK", kOk},
    {"btnCancel", kCancel},
};

// How long one wait for the user's input lasts when no timer is due sooner: short enough for a
// test renderer that counts idle time, long enough to cost nothing.
constexpr std::chrono::milliseconds kLongestWait{1000};

int64_t OuterWidth(const Control& form) { return form.Int("Width") ? form.Int("Width") : form.Int("ClientWidth"); }
int64_t OuterHeight(const Control& form) { return form.Int("Height") ? form.Int("Height") : form.Int("ClientHeight"); }

// One retry form on the screen: the model built from its text, the window the renderer draws it
// in, and the user's actions, which check a radio button, change an edit's text or end the form.
class RetryForm final : public platform::FormInput {
 public:
  RetryForm(const RetryFormHost& host, std::string_view form_text, std::span<const Caption> captions)
      : host_(host), form_(forms::ReadForm(form_text, "retry form")) {
    for (const Caption& caption : captions)
      (caption.control.empty() ? form_.root() : Find(caption.control)).Set("Caption", host_.messages.Get(caption.line));
  }

  Control& Find(std::string_view name) const { return *form_.Find(name); }
  bool Checked(std::string_view name) const { return Find(name).Bool("Checked"); }

  // What the timer does when the time is up: checks `choice` (none keeps the user's) and ends
  // the form with OK.
  struct Timer {
    std::chrono::milliseconds after;
    std::string_view choice;
  };

  // Shows the form until it ends, focused on `first_focus`; answers its ModalResult.
  int64_t ShowModal(std::string_view first_focus, std::optional<Timer> timer) {
    CentreOnOwner();
    std::unique_ptr<platform::Window> window = host_.renderer.CreateWindow(form_.root(), *this);
    form_.Attach(window.get());
    window->Show();
    form_.Focus(Find(first_focus));
    // The timer runs while the form is shown.
    const uint64_t due = host_.system.TickCountMs() + static_cast<uint64_t>(timer ? timer->after.count() : 0);
    while (result_ == kNoResult) {
      const uint64_t now = host_.system.TickCountMs();
      if (timer && now >= due) {
        if (!timer->choice.empty()) Check(Find(timer->choice));
        result_ = kResultOk;
        break;
      }
      std::chrono::milliseconds wait = kLongestWait;
      if (timer) wait = std::min(wait, std::chrono::milliseconds(due - now));
      host_.renderer.HandleMessage(wait);
    }
    window->Hide();
    host_.renderer.ProcessPending();
    form_.Attach(nullptr);
    return result_;
  }

  // platform::FormInput
  void Click(const platform::ControlView& view) override {
    Control& control = Mine(view);
    if (control.Is(model::ControlClass::kRzRadioButton)) Check(control);
    else if (control.Is(model::ControlClass::kButton) && control.Int("ModalResult") != kNoResult)
      result_ = control.Int("ModalResult");
  }
  void EditText(const platform::ControlView& view, std::string_view text) override { Mine(view).Set("Text", text); }
  void SelectItems(const platform::ControlView&, const std::vector<size_t>&) override {}
  void CheckItem(const platform::ControlView&, size_t, bool) override {}
  void SelectNode(const platform::ControlView&, const platform::NodePath&) override {}
  void SetPosition(const platform::ControlView&, int64_t) override {}
  void ChooseFolder(const platform::ControlView&, std::string_view) override {}
  void MouseUp(const platform::ControlView&, bool) override {}
  void KeyUp(const platform::ControlView&, int) override {}
  void Scrolled(const platform::ControlView&, int64_t, int64_t, int64_t) override {}
  void Focused(const platform::ControlView& view) override { form_.NoteFocus(&Mine(view)); }
  bool LinkClicked(const platform::ControlView&, std::string_view) override { return false; }
  void MetaRefresh(const platform::ControlView&, int, std::string_view) override {}
  void AboutRequested() override {}
  void Moved(int left, int top) override {
    form_.root().SetInt("Left", left);
    form_.root().SetInt("Top", top);
  }
  // The close box ends the form with Cancel. The form hides its window itself when the modal
  // loop ends, so the toolkit is told not to close it.
  bool CloseRequested() override {
    result_ = kResultCancel;
    return false;
  }
  void Minimized() override {}

 private:
  // The renderer hands back the views it was given: this form's own controls.
  static Control& Mine(const platform::ControlView& view) {
    return const_cast<Control&>(static_cast<const Control&>(view));
  }

  // Radio buttons placed on the same parent form one group.
  static void Check(Control& radio) {
    for (const auto& sibling : radio.parent()->children())
      if (sibling.get() != &radio && sibling->Is(model::ControlClass::kRzRadioButton)) sibling->SetBool("Checked", false);
    radio.SetBool("Checked", true);
  }

  void CentreOnOwner() {
    Control& root = form_.root();
    int64_t left = 0, top = 0, width = 0, height = 0;
    if (host_.owner) {
      left = host_.owner->Int("Left");
      top = host_.owner->Int("Top");
      width = OuterWidth(*host_.owner);
      height = OuterHeight(*host_.owner);
    } else {
      const platform::ScreenSize screen = host_.renderer.Screen();
      width = screen.width;
      height = screen.height;
    }
    root.SetInt("Left", left + (width - OuterWidth(root)) / 2);
    root.SetInt("Top", top + (height - OuterHeight(root)) / 2);
  }

  const RetryFormHost& host_;
  model::Form form_;
  int64_t result_ = kNoResult;
};

}  // namespace

std::optional<ProxyFields> AskRetryDownload(const RetryFormHost& host, const ProxyFields& current) {
  RetryForm form(host, kProxyForm, kProxyCaptions);
  form.Find("Server").Set("Text", current.server);
  form.Find("Port").Set("Text", current.port);
  form.Find("User").Set("Text", current.user);
  form.Find("Password").Set("Text", current.password);
  if (form.ShowModal("Server", std::nullopt) == kResultNo) return std::nullopt;
  return ProxyFields{.server = form.Find("Server").Text("Text"),
                     .port = form.Find("Port").Text("Text"),
                     .user = form.Find("User").Text("Text"),
                     .password = form.Find("Password").Text("Text")};
}

std::optional<bool> AskRetryBrokenDownload(const RetryFormHost& host) {
  RetryForm form(host, kBrokenDownloadForm, kBrokenDownloadCaptions);
  if (form.ShowModal("Resume", RetryForm::Timer{host.timeout, ""}) != kResultOk) return std::nullopt;
  return form.Checked("Resume");
}

std::optional<ExtractionRetry> AskRetryExtraction(const RetryFormHost& host) {
  RetryForm form(host, kExtractionForm, kExtractionCaptions);
  if (form.ShowModal("Download", RetryForm::Timer{host.timeout, "Download"}) != kResultOk) return std::nullopt;
  return form.Checked("Extract") ? ExtractionRetry::kExtract : ExtractionRetry::kDownload;
}

}  // namespace quillset::ui
