/*
 * Owns the loaded dialog forms, keyed by upper-cased name and kept in registration order, and
 * drives their display. RegisterDialog loads a definition and its optional rules file,
 * PrepareDialog fills a form, and ShowDialog positions and shows it. In modal mode, ShowDialog
 * pumps messages until a control sets the form's result_code. The pool tracks the form on screen,
 * windows queued to hide at the next switch, the last size and position, and the tray state.
 * Without a renderer or when silent(), display calls return defaults, and ShowDialog answers Next.
 * HTML meta refreshes and a throttled progress refresh run from the message pump.
 */
#include "ui/dialog_pool.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "ui/forms/form_reader.h"

namespace quillset::ui {
namespace {

// The minimum interval between progress refreshes, and the longest wait HandleMessage makes.
constexpr uint64_t kProgressTickMs = 1000;

// Makes a folder current for the lifetime of the object, and the former one current again after.
class CurrentDirectoryScope {
 public:
  CurrentDirectoryScope(platform::System& system, platform::FileSystem& files, const std::string& folder)
      : system_(system), files_(files), saved_(system.CurrentDirectory()) {
    system_.SetCurrentDirectory(folder);
  }
  ~CurrentDirectoryScope() {
    // The former folder is restored only if it still exists; otherwise the current directory stays
    // where the scope set it.
    if (files_.DirectoryExists(saved_)) system_.SetCurrentDirectory(saved_);
  }

 private:
  platform::System& system_;
  platform::FileSystem& files_;
  std::string saved_;
};

int64_t FormWidth(const model::Control& form) {
  // A Width or Height of 0 falls back to the client size.
  return form.Int("Width") ? form.Int("Width") : form.Int("ClientWidth");
}
int64_t FormHeight(const model::Control& form) {
  return form.Int("Height") ? form.Int("Height") : form.Int("ClientHeight");
}

}  // namespace

DialogPool::DialogPool(DialogServices services) : services_(std::move(services)) {}

DialogPool::~DialogPool() { FreeDialogs(); }

// Starts a new set of dialogs: the next show recenters, there is no current dialog, and no
// cancellation is pending. FreeDialogs also drops every form and template.
void DialogPool::InitDialogs(const std::string& support_folder) {
  support_folder_ = support_folder;
  recenter_ = true;
  FreeDialogs();
  current_dialog_.reset();
  services_.progress.SetCancel(false);
}

DialogForm* DialogPool::Find(const std::string& key) const {
  // Keys are stored upper-cased, so the lookup ignores case. It is a linear search in registration
  // order.
  std::string upper = platform::UpperCase(key);
  for (const auto& [slot_key, form] : registry_)
    if (slot_key == upper) return form.get();
  return nullptr;
}

DialogForm* DialogPool::CurrentForm() const { return current_dialog_ ? Find(*current_dialog_) : nullptr; }

uintptr_t DialogPool::RegisterDialog(const std::string& key, const std::string& definition_path) {
  // The definition's folder is current while the definition and rules load.
  CurrentDirectoryScope scope(services_.system, services_.files, platform::ExtractFilePath(definition_path));
  std::string upper = platform::UpperCase(key);
  auto slot = std::find_if(registry_.begin(), registry_.end(), [&](const auto& entry) { return entry.first == upper; });
  // Re-registering a key replaces the form in its existing slot, keeping the slot's position. The
  // old form is hidden and, if it was the shown form, forgotten, so shown_form_ never points at a
  // destroyed form.
  if (slot != registry_.end()) {
    if (slot->second.get() == shown_form_) shown_form_ = nullptr;
    if (slot->second->window()) slot->second->window()->Hide();
    slot->second.reset();
  } else {
    registry_.emplace_back(upper, nullptr);
    slot = registry_.end() - 1;
  }
  forms::Component definition = forms::LoadFormFile(services_.files, definition_path);
  auto form = std::make_unique<DialogForm>(*this, definition, platform::ExtractFileName(definition_path));
  // A dialog without a rules file has no rules; one that exists must be readable.
  const std::string rules_path = definition_path + ".zepf";
  if (services_.files.FileExists(rules_path)) {
    std::optional<uint64_t> size = services_.files.FileSize(rules_path);
    std::optional<std::string> rules;
    // A file larger than kMaxFormFileSize, or one that cannot be read, raises the same error.
    if (size && *size <= forms::kMaxFormFileSize) rules = platform::ReadWholeFile(services_.files, rules_path);
    if (!rules) throw std::runtime_error(rules_path + ": cannot read the dialog's rules file");
    form->SetRules(*rules);
  }
  slot->second = std::move(form);
  // The window handle, or 0 when there is no renderer.
  return slot->second->handle();
}

std::string DialogPool::NearestTargetFolder() const {
  // Climbs from the expanded $TARGETDIR$ to the first existing folder. For example, "C:\A\B\" with
  // only C:\A existing gives "C:\A\". The loop stops when the parent comes out equal to the
  // folder, and returns that folder even if it does not exist.
  std::string folder = services_.variables.ExpandPath("$TARGETDIR$");
  while (!services_.files.DirectoryExists(folder)) {
    std::string parent =
        platform::IncludeTrailingBackslash(platform::ExtractFilePath(platform::ExcludeTrailingBackslash(folder)));
    if (parent == folder) break;
    folder = parent;
  }
  return folder;
}

void DialogPool::ComputeBrowseState() {
  // browse_base is the expanded target, or empty when TARGETDIR is unset. target_tail is the part
  // not yet on disk. For example, target "C:\A\B\C" with only C:\A existing gives nearest "C:\A\"
  // and tail "B\C". When the target exists, the tail stays empty.
  browse_base = services_.variables.Exists("TARGETDIR") ? services_.variables.ExpandPath("$TARGETDIR$") : "";
  target_tail.clear();
  if (browse_base.empty() || services_.files.DirectoryExists(browse_base)) return;
  std::string nearest = NearestTargetFolder();
  if (platform::LowerCase(browse_base).starts_with(platform::LowerCase(nearest)))
    target_tail = browse_base.substr(nearest.size());
}

const std::string& DialogPool::TemplateText(const std::string& key, const std::string& design_text) {
  // The first registration of a key wins; later calls return the stored text and ignore
  // design_text.
  return templates_.try_emplace(key, design_text).first->second;
}

const std::string* DialogPool::FindTemplateText(const std::string& key) const {
  auto found = templates_.find(key);
  return found == templates_.end() ? nullptr : &found->second;
}

std::optional<std::string> DialogPool::BrowseForFolder(const std::string& title) {
  // The browser opens with no starting folder, owned by the current dialog's window when there is
  // one.
  if (!services_.renderer || silent()) return std::nullopt;
  DialogForm* owner = CurrentForm();
  return services_.renderer->BrowseForFolder(owner ? owner->window() : nullptr, title, "");
}

std::optional<RetryFormHost> DialogPool::RetryHost(std::chrono::milliseconds timeout) const {
  // Returns nullopt when there is no renderer or the pool is silent, and the Ask methods below
  // then return nullopt without asking.
  if (!services_.renderer || silent()) return std::nullopt;
  DialogForm* owner = CurrentForm();
  return RetryFormHost{.renderer = *services_.renderer,
                       .system = services_.system,
                       .messages = services_.messages,
                       .owner = owner ? &owner->model() : nullptr,
                       .timeout = timeout};
}

std::optional<size_t> DialogPool::AskLanguage(const std::vector<std::string>& languages, size_t preselected) {
  // Without a renderer, the preselected language is returned without asking.
  if (!services_.renderer) return preselected;
  const SmallFormHost host{.renderer = *services_.renderer, .system = services_.system, .messages = services_.messages};
  return ui::AskLanguage(host, services_.system.GetOsVersion(), languages, preselected);
}

std::optional<ProxyFields> DialogPool::AskRetryDownload(const ProxyFields& current) {
  std::optional<RetryFormHost> host = RetryHost(kRetryFormTimeout);
  return host ? ui::AskRetryDownload(*host, current) : std::nullopt;
}

std::optional<bool> DialogPool::AskRetryBrokenDownload(std::chrono::milliseconds timeout) {
  std::optional<RetryFormHost> host = RetryHost(timeout);
  return host ? ui::AskRetryBrokenDownload(*host) : std::nullopt;
}

std::optional<ExtractionRetry> DialogPool::AskRetryExtraction(std::chrono::milliseconds timeout) {
  std::optional<RetryFormHost> host = RetryHost(timeout);
  return host ? ui::AskRetryExtraction(*host) : std::nullopt;
}

int DialogPool::MessageBox(DialogForm* owner, const std::string& text, uint32_t style) {
  return MessageBox(owner, services_.window_caption(), text, style);
}

int DialogPool::MessageBox(DialogForm* owner, const std::string& caption, const std::string& text, uint32_t style) {
  // Silent or headless runs receive the style's default answer, and nothing is shown.
  if (!services_.renderer || silent()) return platform::DefaultAnswer(style);
  return services_.renderer->MessageBox(owner ? owner->window() : nullptr, caption, text, style);
}

void DialogPool::PrepareDialog(const std::string& key) {
  if (silent()) return;
  std::string nearest = NearestTargetFolder();
  DialogForm* form = Find(key);
  if (!form) throw std::runtime_error("Dialog not loaded: " + key);
  // The flag makes handlers fired during Prepare skip their variable writes. This method clears it
  // only when Prepare throws, and it rethrows the exception.
  preparing = true;
  try {
    form->Prepare(nearest);
  } catch (...) {
    preparing = false;
    throw;
  }
}

void DialogPool::ShowForm(DialogForm& form) {
  // The shown form refuses to close; the form it replaces becomes closable again.
  form.closable = false;
  // While the wizard is in the notification area the form waits there too.
  platform::Window* window = minimized_to_tray_ ? nullptr : form.window();
  if (window) window->Show();
  form.NoteShown();
  // The new window is shown before the old one and the queued windows are hidden. Pending messages
  // are then processed so the hides take effect before the new window is shown again.
  if (shown_form_ && shown_form_ != &form) {
    shown_form_->closable = true;
    if (shown_form_->window()) shown_form_->window()->Hide();
    for (platform::Window* other : windows_to_hide_)
      if (other != window) other->Hide();
    windows_to_hide_.clear();
    ProcessPendingMessages();
  }
  shown_form_ = &form;
  if (window) window->Show();
}

ShowResult DialogPool::ShowDialog(const std::string& key, bool modal) {
  services_.progress.SetCancel(false);
  CurrentDirectoryScope scope(services_.system, services_.files, support_folder_);
  current_dialog_ = platform::UpperCase(key);
  // A silent pool records the current dialog but answers Next at once.
  if (silent()) return {kResultNext, {}};
  DialogForm* form = Find(key);
  if (!form) throw std::runtime_error("Dialog not loaded: " + key);
  model::Control& root = form->model().root();
  const int64_t width = FormWidth(root), height = FormHeight(root);
  // The form is centred on the first show after InitDialogs or when its size differs from the last
  // one shown. Otherwise it reopens where the last dialog was. For example, a 1920-wide screen
  // with a 600-wide form gives Left 660.
  if (recenter_ || width != last_width_ || height != last_height_) {
    platform::ScreenSize screen = services_.renderer ? services_.renderer->Screen() : platform::ScreenSize{};
    root.SetInt("Left", (screen.width - width) / 2);
    root.SetInt("Top", (screen.height - height) / 2);
    last_width_ = static_cast<int>(width);
    last_height_ = static_cast<int>(height);
  } else {
    root.SetInt("Left", last_left_);
    root.SetInt("Top", last_top_);
  }
  recenter_ = false;
  services_.progress.SetCancel(false);
  if (form->window()) form->window()->Recreate();
  ShowResult result;
  if (modal) {
    form->result_code = kResultWaiting;
    ShowForm(*form);
    while (form->result_code == kResultWaiting && !silent()) HandleMessage(true);
    result.code = form->result_code;
    if (result.code == kResultCustom) result.text = form->result_text;
    current_dialog_.reset();
  } else {
    // A non-modal show returns the window handle as its code.
    result.code = static_cast<int64_t>(form->handle());
    ShowForm(*form);
  }
  // Remembered so the next dialog of the same size opens where this one ended, including where the
  // user moved it.
  last_left_ = static_cast<int>(root.Int("Left"));
  last_top_ = static_cast<int>(root.Int("Top"));
  return result;
}

void DialogPool::DetachDialog(const std::string& key) {
  if (silent()) return;
  DialogForm* form = Find(key);
  if (!form) return;
  // The window is queued for hiding at the next form switch or HideCurrentDialog rather than
  // hidden now. preparing is set around Detach so that handlers fired by it skip their writes.
  if (form->window()) windows_to_hide_.push_back(form->window());
  preparing = true;
  form->Detach();
  preparing = false;
}

void DialogPool::ShowTrayIcon(const std::string& hint) {
  if (!services_.renderer || silent()) return;
  // Clicking the tray icon brings the wizard back.
  services_.renderer->ShowTrayIcon(hint, [this] { RestoreWizard(); });
  tray_icon_visible_ = true;
}

void DialogPool::HideTrayIcon() {
  if (services_.renderer && tray_icon_visible_) services_.renderer->HideTrayIcon();
  tray_icon_visible_ = false;
}

void DialogPool::ShowBalloon(const std::string& title, const std::string& text, platform::BalloonIcon icon,
                             std::chrono::milliseconds timeout, const std::string& hint) {
  if (!services_.renderer || silent()) return;
  ShowTrayIcon(hint);
  services_.renderer->ShowBalloon(title, text, icon, timeout);
}

void DialogPool::MinimizeToTray() {
  if (shown_form_ && shown_form_->window()) shown_form_->window()->Hide();
  minimized_to_tray_ = true;
}

void DialogPool::RestoreWizard() {
  minimized_to_tray_ = false;
  if (shown_form_ && shown_form_->window()) shown_form_->window()->Restore();
}

void DialogPool::WindowMinimized() {
  // Minimizing goes to the tray only while a tray icon is shown.
  if (tray_icon_visible_) MinimizeToTray();
}

void DialogPool::HideCurrentDialog() {
  DialogForm* form = CurrentForm();
  if (!form) return;
  form->closable = true;
  if (form->window()) form->window()->Hide();
  for (platform::Window* window : windows_to_hide_) window->Hide();
  windows_to_hide_.clear();
  current_dialog_window = 0;
  ProcessPendingMessages();
  // Cleared only when this form was the one shown.
  if (shown_form_ == form) shown_form_ = nullptr;
  current_dialog_.reset();
  last_left_ = static_cast<int>(form->model().root().Int("Left"));
  last_top_ = static_cast<int>(form->model().root().Int("Top"));
}

void DialogPool::FreeDialogs() {
  // The shown form and the hide queue point into the forms, so they are cleared before the forms
  // are destroyed.
  shown_form_ = nullptr;
  windows_to_hide_.clear();
  registry_.clear();
  templates_.clear();
}

bool DialogPool::HandleMessage(bool wait) {
  if (services_.renderer) {
    uint64_t now = services_.system.TickCountMs();
    // When waiting, waits at most until the next progress tick so that RunDueTimers runs on time.
    // For example, a tick due at 5000 with now at 4300 waits up to 700 ms. An overdue tick waits
    // 0.
    uint64_t until_tick = next_progress_tick_ms_ > now ? next_progress_tick_ms_ - now : 0;
    services_.renderer->HandleMessage(std::chrono::milliseconds(wait ? until_tick : 0));
  }
  RunDueTimers();
  // Reports whether a renderer exists, that is, whether any messages can arrive.
  return services_.renderer != nullptr;
}

void DialogPool::Wake() {
  if (services_.renderer) services_.renderer->Wake();
}

void DialogPool::ProcessPendingMessages() {
  if (services_.renderer) services_.renderer->ProcessPending();
  RunDueTimers();
}

void DialogPool::RunDueTimers() {
  uint64_t now = services_.system.TickCountMs();
  // Every form's meta timer is checked on each call, whatever the progress tick.
  for (auto& [key, form] : registry_) form->RunMetaTimer(now);
  if (now < next_progress_tick_ms_) return;
  // The next tick is scheduled from now, not from the previous due time, so missed ticks never
  // pile up.
  next_progress_tick_ms_ = now + kProgressTickMs;
  // The progress display refreshes only while background work is running.
  if (services_.progress.background_work()) RefreshProgressDisplay("$KVOR$", true, 0, 0, 0);
}

}  // namespace quillset::ui
