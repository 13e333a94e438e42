// The dialogs of a run: the registry of dialog forms keyed by the "Display Dialog" statement that
// shows each, the template texts, the display state (current, previous and shown dialog, last
// position and size), the shared flags, the timers of every form, and the message loop through
// which the user's actions reach the dialogs.
//
// A dialog is loaded once at start-up (RegisterDialog), prepared anew before every display
// (PrepareDialog), shown modally (the statement waits for a control to end the dialog) or not
// (it stays on screen as the progress dialog), detached when the next dialog comes, and freed at
// the end of the run. Silent runs load the dialogs but prepare and show none.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/dialog_form.h"
#include "ui/dialog_services.h"
#include "ui/language_form.h"
#include "ui/retry_forms.h"

namespace quillset::ui {

struct ShowResult {
  int64_t code = 0;  // 2, 6, 7, 8; a non-modal display: the window handle
  std::string text;  // the ending control's Name for code 8
};

class DialogPool {
 public:
  explicit DialogPool(DialogServices services);
  ~DialogPool();
  DialogPool(const DialogPool&) = delete;
  DialogPool& operator=(const DialogPool&) = delete;

  void InitDialogs(const std::string& support_folder);
  // Loads the definition (and its rules file) into a new form under the key; a key already
  // registered gets a new form in its slot. Throws the definition's load error.
  uintptr_t RegisterDialog(const std::string& key, const std::string& definition_path);
  void PrepareDialog(const std::string& key);
  ShowResult ShowDialog(const std::string& key, bool modal);
  void DetachDialog(const std::string& key);
  void HideCurrentDialog();
  void FreeDialogs();
  size_t dialog_count() const { return registry_.size(); }
  DialogForm* Find(const std::string& key) const;

  // The display state the statements keep.
  std::optional<std::string> previous_dialog;
  uintptr_t current_dialog_window = 0;
  const std::optional<std::string>& current_dialog() const { return current_dialog_; }
  DialogForm* CurrentForm() const;
  // The folder browser owned by the current dialog's window, titled so; nullopt when the user
  // closed it without a choice, in a silent run, or without a renderer.
  std::optional<std::string> BrowseForFolder(const std::string& title);
  // The retry forms of web media (retry_forms.h), centred on the current dialog (the progress
  // dialog) or on the screen. Silent runs and runs without a renderer show none and answer
  // nullopt, as a user who declines. The timeout is the forms' own; tests shorten it.
  std::optional<ProxyFields> AskRetryDownload(const ProxyFields& current);
  std::optional<bool> AskRetryBrokenDownload(std::chrono::milliseconds timeout = kRetryFormTimeout);
  std::optional<ExtractionRetry> AskRetryExtraction(std::chrono::milliseconds timeout = kRetryFormTimeout);
  // The language selection form (language_form.h): the index of the language chosen, nullopt
  // when the user cancelled. Without a renderer nothing is shown and the preselection stands.
  std::optional<size_t> AskLanguage(const std::vector<std::string>& languages, size_t preselected);

  // The engine's icon in the notification area, hinted with the text; nothing in silent runs or
  // without a renderer. A click on it restores the wizard.
  void ShowTrayIcon(const std::string& hint);
  void HideTrayIcon();
  bool tray_icon_visible() const { return tray_icon_visible_; }
  // A notification from the engine's icon, which then shows with the hint; silent runs show none.
  void ShowBalloon(const std::string& title, const std::string& text, platform::BalloonIcon icon,
                   std::chrono::milliseconds timeout, const std::string& hint);
  // Hides the wizard's window into the notification area: dialogs displayed meanwhile are only
  // remembered, and shown when the wizard is restored.
  void MinimizeToTray();
  bool minimized_to_tray() const { return minimized_to_tray_; }
  // Shows the wizard's window again, raised, restored and focused.
  void RestoreWizard();
  // The user minimized a dialog's window: with the tray icon shown, the wizard goes there.
  void WindowMinimized();

  // Handles one window message or user action, and the timers that are due; with wait, waits
  // for one (at most until the next timer). Without a renderer only the timers run, and the
  // answer is false.
  bool HandleMessage(bool wait);
  // Any thread: ends a waiting HandleMessage at once.
  void Wake();
  // The renderer an interactive run opened once its command line was read; before any dialog.
  void UseRenderer(platform::Renderer* renderer) { services_.renderer = renderer; }
  // Handles what is pending without waiting.
  void ProcessPendingMessages();

  // Shows the progress values in the current dialog; answers the cancel flag as it was on
  // entry. With publish_cancel the flag is also written to "KVOR_thCancelled".
  bool RefreshProgressDisplay(const std::string& text, bool publish_cancel, int64_t minimum, int64_t maximum,
                              int64_t position);

  // Shared with the forms.
  DialogServices& services() { return services_; }
  const std::string& support_folder() const { return support_folder_; }
  bool silent() const { return services_.variables.silent(); }
  bool preparing = false;
  // The browse state, recomputed whenever a form is shown.
  std::string browse_base, target_tail;
  void ComputeBrowseState();
  // The nearest existing folder of TARGETDIR.
  std::string NearestTargetFolder() const;
  // The design-time text of a control, registered at its first preparation.
  const std::string& TemplateText(const std::string& key, const std::string& design_text);
  const std::string* FindTemplateText(const std::string& key) const;
  int MessageBox(DialogForm* owner, const std::string& text, uint32_t style);
  int MessageBox(DialogForm* owner, const std::string& caption, const std::string& text, uint32_t style);

 private:
  void ShowForm(DialogForm& form);
  // Where a retry form shows; nullopt when none may be shown.
  std::optional<RetryFormHost> RetryHost(std::chrono::milliseconds timeout) const;
  void RunDueTimers();
  void ProgressTimer();

  DialogServices services_;
  std::string support_folder_;
  std::vector<std::pair<std::string, std::unique_ptr<DialogForm>>> registry_;
  std::unordered_map<std::string, std::string> templates_;
  std::optional<std::string> current_dialog_;
  DialogForm* shown_form_ = nullptr;
  std::vector<platform::Window*> windows_to_hide_;
  int last_left_ = 0, last_top_ = 0, last_width_ = 0, last_height_ = 0;
  bool recenter_ = true;
  uint64_t next_progress_tick_ms_ = 0;
  bool tray_icon_visible_ = false;
  bool minimized_to_tray_ = false;
  int marquee_counter_ = 0;
};

}  // namespace quillset::ui
