// A renderer without a screen, for tests of the dialogs. Windows draw nothing; they remember
// what the model told them (changed properties, content changes, focus, freezing) so a test can
// assert on it. The user is played by the test: it queues actions that HandleMessage runs one
// at a time, answers for message boxes and folders for the folder browser. Helpers find a
// control by its designed name and hand the action to the window's FormInput, as a real
// renderer forwards a click.
//
// Everything but Wake runs on the test's thread. The renderer must outlive its windows.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/renderer.h"

namespace quillset::testing {

class HeadlessRenderer;

// (control name, property) as the model reported it.
using PropertyChange = std::pair<std::string, std::string>;

class HeadlessWindow final : public platform::Window {
 public:
  HeadlessWindow(HeadlessRenderer& renderer, const platform::ControlView& form, platform::FormInput& input,
                 uintptr_t handle);
  ~HeadlessWindow() override;
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  const platform::ControlView& form() const { return form_; }
  platform::FormInput& input() const { return input_; }
  // The properties reported changed since the window was created or last recreated, in order.
  const std::vector<PropertyChange>& changes() const { return changes_; }
  // The values a property of a control took when the model reported them changed, in order.
  std::vector<std::string> History(std::string_view control, std::string_view property) const;
  int content_changes() const { return content_changes_; }
  // The name of the control the model focused; empty before any.
  const std::string& focused() const { return focused_; }
  bool frozen() const { return frozen_; }
  // The control of that designed name (the form itself included), found without regard to
  // case anywhere in the form; throws std::runtime_error naming it when there is none.
  const platform::ControlView& Control(std::string_view name) const;

  // platform::Window
  uintptr_t Handle() const override { return handle_; }
  void Recreate() override;
  void Show() override;
  void ShowModal(platform::Window* owner) override;
  void Hide() override {
    visible_ = false;
    modal_owner_ = 0;
  }
  // The handle of the window this one is shown modally over; 0 when it is not.
  uintptr_t modal_owner() const { return modal_owner_; }
  void Restore() override;
  int restores() const { return restores_; }
  bool Visible() const override { return visible_; }
  void PropertyChanged(const platform::ControlView& control, std::string_view property) override;
  void ContentChanged(const platform::ControlView&) override { ++content_changes_; }
  void Focus(const platform::ControlView& control) override { focused_ = control.Name(); }
  void Freeze(bool frozen) override { frozen_ = frozen; }

 private:
  HeadlessRenderer& renderer_;
  const platform::ControlView& form_;
  platform::FormInput& input_;
  uintptr_t handle_;
  bool visible_ = false;
  uintptr_t modal_owner_ = 0;
  bool frozen_ = false;
  int restores_ = 0;
  std::vector<PropertyChange> changes_;
  std::vector<std::string> changed_values_;  // one per change
  int content_changes_ = 0;
  std::string focused_;
};

struct MessageBoxRequest {
  std::string caption;
  std::string text;
  uint32_t style = 0;
  uintptr_t owner = 0;  // the owner window's handle; 0 for none
};

class HeadlessRenderer final : public platform::Renderer {
 public:
  using Action = std::function<void(HeadlessRenderer&)>;
  // The rows a memo shows at once, for ScrollToEnd.
  static constexpr int64_t kPageLines = 10;

  // The test's user actions, run by HandleMessage in the order queued.
  HeadlessRenderer& Then(Action action);
  void QueueAnswer(int answer) { answers_.push_back(answer); }
  // nullopt: the user cancels the browser.
  void QueueFolder(std::optional<std::string> folder) { folders_.push_back(std::move(folder)); }
  void SetScreen(platform::ScreenSize size) { screen_ = size; }
  // How long HandleMessage may wait in all without an action to run before the test is taken
  // as stuck.
  void SetIdleLimit(std::chrono::milliseconds limit) { idle_limit_ = limit; }

  // Every message box asked, and the owner handle of every folder browsing asked.
  const std::vector<MessageBoxRequest>& message_boxes() const { return message_boxes_; }
  struct FolderRequest {
    uintptr_t owner = 0;  // the owner window's handle; 0 for none
    std::string title, start_folder;
    bool operator==(const FolderRequest&) const = default;
  };
  const std::vector<FolderRequest>& folder_requests() const { return folder_requests_; }

  // The visible window shown last; null when no window is visible.
  HeadlessWindow* ShownWindow() const;
  // The living window of that handle; throws std::runtime_error when there is none.
  HeadlessWindow& WindowOf(uintptr_t handle) const;

  // The user's actions. `window` 0 acts on ShownWindow(), which must exist; any other value on
  // the window of that handle. A control that is not found throws std::runtime_error.
  const platform::ControlView& Control(std::string_view name, uintptr_t window = 0) const;
  void Click(std::string_view name, uintptr_t window = 0);
  void Type(std::string_view name, std::string_view text, uintptr_t window = 0);
  void Check(std::string_view name, uintptr_t window = 0) { Click(name, window); }
  void Select(std::string_view name, const std::vector<size_t>& items, uintptr_t window = 0);
  void CheckItem(std::string_view name, size_t item, bool checked, uintptr_t window = 0);
  void SelectNode(std::string_view name, const platform::NodePath& path, uintptr_t window = 0);
  void SetPosition(std::string_view name, int64_t position, uintptr_t window = 0);
  void ChooseFolder(std::string_view name, std::string_view path, uintptr_t window = 0);
  // Scrolls a memo to its last page: the scroll range is its line count, a page kPageLines.
  void ScrollToEnd(std::string_view name, uintptr_t window = 0);
  void KeyUp(std::string_view name, int virtual_key, uintptr_t window = 0);
  void MouseUp(std::string_view name, bool on_icon, uintptr_t window = 0);
  // The user closes the window; answers whether the model let it close.
  bool RequestClose(uintptr_t window = 0);
  // Answers whether the dialog took the link.
  bool ClickLink(std::string_view name, std::string_view target, uintptr_t window = 0);
  void MetaRefresh(std::string_view name, int delay_seconds, std::string_view target, uintptr_t window = 0);
  void About(uintptr_t window = 0);
  void Minimize(uintptr_t window = 0);
  // The user clicks the engine's notification icon, which must be shown.
  void ClickTrayIcon();

  struct Balloon {
    std::string title, text;
    platform::BalloonIcon icon = platform::BalloonIcon::kNone;
    std::chrono::milliseconds timeout{};
    bool operator==(const Balloon&) const = default;
  };
  const std::vector<Balloon>& balloons() const { return balloons_; }
  // The hint of the engine's notification icon; nullopt while it is hidden.
  const std::optional<std::string>& tray_hint() const { return tray_hint_; }

  // platform::Renderer
  std::unique_ptr<platform::Window> CreateWindow(const platform::ControlView& form,
                                                 platform::FormInput& input) override;
  platform::ScreenSize Screen() const override { return screen_; }
  // Runs the next queued action; with none, waits up to `wait` for Wake. Throws
  // std::runtime_error once the waits since the last action exceed the idle limit.
  bool HandleMessage(std::chrono::milliseconds wait) override;
  void Wake() override;
  int MessageBox(platform::Window* owner, const std::string& caption, const std::string& text,
                 uint32_t style) override;
  std::optional<std::string> BrowseForFolder(platform::Window* owner, const std::string& title,
                                             const std::string& start_folder) override;
  // Answers from the menu choices the test queued; dismissed when none is left.
  std::optional<size_t> PopupMenu(platform::Window* owner, const std::vector<std::string>& items,
                                  std::optional<std::pair<int, int>> at) override;
  // Nothing is pending in a window system that has none; queued actions wait for HandleMessage.
  void ProcessPending() override {}
  void QueueMenuChoice(std::optional<size_t> choice) { menu_choices_.push_back(choice); }
  // Plays no movie unless the test says it can.
  bool CanPlayMovie(const std::string&) override { return plays_movies_; }
  void SetTextCodePage(uint32_t code_page) override { text_code_page_ = code_page; }
  uint32_t text_code_page() const { return text_code_page_; }
  void SetPlaysMovies(bool plays) { plays_movies_ = plays; }
  void ShowTrayIcon(const std::string& hint, std::function<void()> activated) override;
  void HideTrayIcon() override;
  void ShowBalloon(const std::string& title, const std::string& text, platform::BalloonIcon icon,
                   std::chrono::milliseconds timeout) override;
  const std::vector<std::vector<std::string>>& menus() const { return menus_; }

 private:
  friend class HeadlessWindow;
  void Shown(HeadlessWindow& window);
  void Destroyed(HeadlessWindow& window);
  HeadlessWindow& Target(uintptr_t window) const;

  uintptr_t last_handle_ = 0;
  std::vector<HeadlessWindow*> windows_;  // the living windows, the one shown last at the back
  std::deque<Action> actions_;
  std::deque<int> answers_;
  std::deque<std::optional<std::string>> folders_;
  std::vector<MessageBoxRequest> message_boxes_;
  std::vector<FolderRequest> folder_requests_;
  std::deque<std::optional<size_t>> menu_choices_;
  std::vector<std::vector<std::string>> menus_;
  platform::ScreenSize screen_{1024, 768};
  bool plays_movies_ = false;
  uint32_t text_code_page_ = 1252;
  std::optional<std::string> tray_hint_;
  std::function<void()> tray_activated_;
  std::vector<Balloon> balloons_;
  std::chrono::milliseconds idle_limit_{std::chrono::seconds(20)};
  std::chrono::steady_clock::duration idle_{};

  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool woken_ = false;  // a Wake not yet consumed by a wait
};

}  // namespace quillset::testing
