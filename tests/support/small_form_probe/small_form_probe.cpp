// Shows one of the engine's small forms through the renderer library beside it, as an
// interactive run does, and prints the answer:
//   small_form_probe proxy SERVER PORT USER PASSWORD   "retry server=S port=P user=U password=W" or "no"
//   small_form_probe broken                            "resume", "new copy" or "cancel"
//   small_form_probe extraction                        "download", "extract" or "cancel"
//   small_form_probe owned FORM [FIELDS...]            one of the three over a wizard window
//                                                      ("Setup Wizard", its edit focused), which
//                                                      stays after the answer until its Next
//                                                      button is clicked: then "next"
//   small_form_probe language CODE-PAGE MESSAGE-FILE LANGUAGE...
//                                                      the language chosen, or "cancel"
//   small_form_probe startup STOP-FILE [SPLASH-BITMAP] the splash and the preparing window, its
//                                                      bar at 2 of 4, until STOP-FILE exists
// for window tests of the forms as the renderer draws them. The language form takes its texts
// from the message file, written in the code page. QUILLSET_PREFIX keeps the platform's files in
// the test's folder.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/posix/posix_platform.h"
#include "script/message_table.h"
#include "ui/forms/form_reader.h"
#include "ui/language_form.h"
#include "ui/retry_forms.h"
#include "ui/startup_forms.h"

using namespace quillset;

namespace {

std::string Answer(const std::string& form, const ui::RetryFormHost& host, char** fields) {
  if (form == "proxy") {
    std::optional<ui::ProxyFields> retry = ui::AskRetryDownload(
        host, {.server = fields[0], .port = fields[1], .user = fields[2], .password = fields[3]});
    if (!retry) return "no";
    return "retry server=" + retry->server + " port=" + retry->port + " user=" + retry->user +
           " password=" + retry->password;
  }
  if (form == "broken") {
    std::optional<bool> resume = ui::AskRetryBrokenDownload(host);
    return !resume ? "cancel" : *resume ? "resume" : "new copy";
  }
  std::optional<ui::ExtractionRetry> retry = ui::AskRetryExtraction(host);
  return !retry ? "cancel" : *retry == ui::ExtractionRetry::kDownload ? "download" : "extract";
}

std::string ChosenLanguage(platform::Platform& platform, platform::Renderer& renderer, int argc, char** argv) {
  renderer.SetTextCodePage(static_cast<uint32_t>(std::stoul(argv[2])));
  script::MessageTable messages;
  if (auto text = platform::ReadWholeFile(platform.files, argv[3])) messages.LoadMessageFile(*text, "");
  const std::vector<std::string> languages(argv + 4, argv + argc);
  const ui::SmallFormHost host{.renderer = renderer, .system = platform.system, .messages = messages};
  std::optional<size_t> chosen = ui::AskLanguage(host, platform.system.GetOsVersion(), languages, 0);
  return chosen ? languages[*chosen] : "cancel";
}

constexpr const char* kWizardForm =
    "object Wizard: TForm\n"
    "  Caption = 'Setup Wizard'\n"
    "  Left = 100\n  Top = 80\n  ClientWidth = 500\n  ClientHeight = 360\n"
    "  object edtName: TEdit\n"
    "    Left = 16\n    Top = 16\n    Width = 200\n    Height = 21\n    TabOrder = 0\n"
    "  end\n"
    "  object btnNext: TButton\n"
    "    Left = 400\n    Top = 320\n    Width = 75\n    Height = 25\n    Caption = '&Next'\n    TabOrder = 1\n"
    "  end\n"
    "end\n";

// The wizard window's input: its Next button is all that does something.
class WizardInput final : public platform::FormInput {
 public:
  bool next_clicked = false;

  void Click(const platform::ControlView& view) override { next_clicked = next_clicked || view.Name() == "btnNext"; }
  void EditText(const platform::ControlView&, std::string_view) override {}
  void SelectItems(const platform::ControlView&, const std::vector<size_t>&) override {}
  void CheckItem(const platform::ControlView&, size_t, bool) override {}
  void SelectNode(const platform::ControlView&, const platform::NodePath&) override {}
  void SetPosition(const platform::ControlView&, int64_t) override {}
  void ChooseFolder(const platform::ControlView&, std::string_view) override {}
  void MouseUp(const platform::ControlView&, bool) override {}
  void KeyUp(const platform::ControlView&, int) override {}
  void Scrolled(const platform::ControlView&, int64_t, int64_t, int64_t) override {}
  void Focused(const platform::ControlView&) override {}
  bool LinkClicked(const platform::ControlView&, std::string_view) override { return false; }
  void MetaRefresh(const platform::ControlView&, int, std::string_view) override {}
  void AboutRequested() override {}
  void Moved(int, int) override {}
  bool CloseRequested() override { return false; }
  void Minimized() override {}
};

int Owned(platform::Renderer& renderer, const ui::RetryFormHost& on_screen, const std::string& form, char** fields) {
  ui::model::Form wizard(ui::forms::ReadForm(kWizardForm, "wizard"));
  WizardInput input;
  std::unique_ptr<platform::Window> window = renderer.CreateWindow(wizard.root(), input);
  wizard.Attach(window.get());
  window->Show();
  wizard.Focus(*wizard.Find("edtName"));
  renderer.ProcessPending();
  ui::RetryFormHost host = on_screen;
  host.owner = &wizard;
  std::printf("%s\n", Answer(form, host, fields).c_str());
  std::fflush(stdout);
  while (!input.next_clicked) renderer.HandleMessage(std::chrono::seconds(1));
  std::printf("next\n");
  wizard.Attach(nullptr);
  return 0;
}

int Startup(platform::Platform& platform, platform::Renderer& renderer, const std::string& stop_file,
            const char* splash_file) {
  const std::optional<std::string> splash =
      splash_file ? platform::ReadWholeFile(platform.files, splash_file) : std::nullopt;
  const script::MessageTable messages;
  ui::StartupForms forms(renderer, messages, platform.system.GetOsVersion(), splash);
  forms.SetRange(4);
  forms.Step();
  while (!platform.files.FileExists(stop_file)) renderer.HandleMessage(std::chrono::milliseconds(100));
  return 0;
}

bool RetryArguments(const std::string& form, int count) {
  return (form == "proxy" && count == 4) || ((form == "broken" || form == "extraction") && count == 0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string form = argc > 1 ? argv[1] : "";
  if (!(RetryArguments(form, argc - 2) || (form == "owned" && argc > 2 && RetryArguments(argv[2], argc - 3)) ||
        (form == "language" && argc >= 5) || (form == "startup" && (argc == 3 || argc == 4)))) {
    std::fprintf(stderr,
                 "usage: small_form_probe proxy SERVER PORT USER PASSWORD | broken | extraction | owned FORM... | "
                 "language CODE-PAGE MESSAGE-FILE LANGUAGE... | startup STOP-FILE [SPLASH-BITMAP]\n");
    return 2;
  }
  std::unique_ptr<platform::posix::PosixPlatform> host_platform =
      platform::posix::CreatePosixPlatform(platform::posix::OptionsFromEnvironment(argc, argv));
  platform::Platform& platform = host_platform->platform();
  std::string reason;
  platform::Renderer* renderer = platform.display->Open(&reason);
  if (!renderer) {
    std::fprintf(stderr, "small_form_probe: %s\n", reason.c_str());
    return 1;
  }
  if (form == "language") {
    std::printf("%s\n", ChosenLanguage(platform, *renderer, argc, argv).c_str());
    return 0;
  }
  if (form == "startup") return Startup(platform, *renderer, argv[2], argc == 4 ? argv[3] : nullptr);
  const script::MessageTable messages;
  const ui::RetryFormHost host{.renderer = *renderer, .system = platform.system, .messages = messages};
  if (form == "owned") return Owned(*renderer, host, argv[2], argv + 3);
  std::printf("%s\n", Answer(form, host, argv + 2).c_str());
  return 0;
}
