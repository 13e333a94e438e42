/*
 * A renderer for tests that draws nothing. Windows record each property change, and message boxes,
 * folder requests and menus are recorded and answered from queues the test fills. User actions are
 * queued with Then and replayed through each window's FormInput. HandleMessage runs one queued
 * action per call, in the order the test gave. Windows register on creation and unregister on
 * destruction, and windows_ is ordered by when each was last shown; that order picks the default
 * target of an action.
 */
#include "tests/support/ui/headless_renderer.h"

#include <algorithm>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/text_case.h"

namespace quillset::testing {
namespace {

// The search is depth-first, pre-order and case-insensitive, and the form itself is checked first.
// The first match wins, so a duplicated name resolves to the earlier one in child order.
const platform::ControlView* FindControl(const platform::ControlView& control, std::string_view name) {
  if (platform::EqualsIgnoreCase(control.Name(), name)) return &control;
  for (size_t i = 0; i < control.ChildCount(); ++i)
    if (const platform::ControlView* found = FindControl(control.Child(i), name)) return found;
  return nullptr;
}

}  // namespace

HeadlessWindow::HeadlessWindow(HeadlessRenderer& renderer, const platform::ControlView& form,
                               platform::FormInput& input, uintptr_t handle)
    : renderer_(renderer), form_(form), input_(input), handle_(handle) {}

// Unregistering here keeps windows_ limited to windows that still exist.
HeadlessWindow::~HeadlessWindow() { renderer_.Destroyed(*this); }

const platform::ControlView& HeadlessWindow::Control(std::string_view name) const {
  if (const platform::ControlView* control = FindControl(form_, name)) return *control;
  throw std::runtime_error("headless renderer: no control named \"" + std::string(name) + "\" on form \"" +
                           std::string(form_.Name()) + "\"");
}

// Recreate forgets the recorded changes, so History afterwards shows only changes made since.
void HeadlessWindow::Recreate() {
  changes_.clear();
  changed_values_.clear();
  content_changes_ = 0;
}

void HeadlessWindow::Show() {
  visible_ = true;
  // Moves this window to the end of the renderer's list, which makes it the default target while
  // it stays visible.
  renderer_.Shown(*this);
}

void HeadlessWindow::ShowModal(platform::Window* owner) {
  modal_owner_ = owner ? owner->Handle() : 0;
  Show();
}

void HeadlessWindow::Restore() {
  ++restores_;
  Show();
}

void HeadlessWindow::PropertyChanged(const platform::ControlView& control, std::string_view property) {
  changes_.emplace_back(std::string(control.Name()), std::string(property));
  // The value is read at the moment of the change, so History lists each value in turn, and a
  // property without a value is recorded as "". changes_ and changed_values_ are kept the same
  // length.
  changed_values_.push_back(control.Property(property).value_or(""));
}

std::vector<std::string> HeadlessWindow::History(std::string_view control, std::string_view property) const {
  std::vector<std::string> values;
  for (size_t i = 0; i < changes_.size(); ++i)
    if (platform::EqualsIgnoreCase(changes_[i].first, control) && platform::EqualsIgnoreCase(changes_[i].second, property))
      values.push_back(changed_values_[i]);
  return values;
}

// Returns the renderer so a test can chain actions; each one runs on a later HandleMessage call.
HeadlessRenderer& HeadlessRenderer::Then(Action action) {
  actions_.push_back(std::move(action));
  return *this;
}

HeadlessWindow* HeadlessRenderer::ShownWindow() const {
  auto shown = std::find_if(windows_.rbegin(), windows_.rend(), [](HeadlessWindow* w) { return w->Visible(); });
  return shown == windows_.rend() ? nullptr : *shown;
}

HeadlessWindow& HeadlessRenderer::WindowOf(uintptr_t handle) const {
  for (HeadlessWindow* window : windows_)
    if (window->Handle() == handle) return *window;
  throw std::runtime_error("headless renderer: no window of handle " + std::to_string(handle));
}

// Handle 0 means the most recently shown visible window. A nonzero handle must belong to a live
// window, or this throws.
HeadlessWindow& HeadlessRenderer::Target(uintptr_t window) const {
  if (window != 0) return WindowOf(window);
  if (HeadlessWindow* shown = ShownWindow()) return *shown;
  throw std::runtime_error("headless renderer: no window is shown");
}

const platform::ControlView& HeadlessRenderer::Control(std::string_view name, uintptr_t window) const {
  return Target(window).Control(name);
}

void HeadlessRenderer::Click(std::string_view name, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  // Every action here first resolves the window and then the control by name, so an unknown name
  // throws before any input is delivered.
  target.input().Click(target.Control(name));
}

void HeadlessRenderer::Type(std::string_view name, std::string_view text, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  target.input().EditText(target.Control(name), text);
}

void HeadlessRenderer::Select(std::string_view name, const std::vector<size_t>& items, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  target.input().SelectItems(target.Control(name), items);
}

void HeadlessRenderer::CheckItem(std::string_view name, size_t item, bool checked, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  target.input().CheckItem(target.Control(name), item, checked);
}

void HeadlessRenderer::SelectNode(std::string_view name, const platform::NodePath& path, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  target.input().SelectNode(target.Control(name), path);
}

void HeadlessRenderer::SetPosition(std::string_view name, int64_t position, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  target.input().SetPosition(target.Control(name), position);
}

void HeadlessRenderer::ChooseFolder(std::string_view name, std::string_view path, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  target.input().ChooseFolder(target.Control(name), path);
}

void HeadlessRenderer::ScrollToEnd(std::string_view name, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  const platform::ControlView& memo = target.Control(name);
  // Reports a scroll to the last page: the position is maximum - kPageLines, within a range of
  // maximum and a page of kPageLines. With fewer items than a page, the maximum is raised to one
  // page, so the position is 0 instead of negative.
  int64_t maximum = std::max(static_cast<int64_t>(memo.Items().size()), kPageLines);
  target.input().Scrolled(memo, maximum - kPageLines, maximum, kPageLines);
}

void HeadlessRenderer::KeyUp(std::string_view name, int virtual_key, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  target.input().KeyUp(target.Control(name), virtual_key);
}

void HeadlessRenderer::MouseUp(std::string_view name, bool on_icon, uintptr_t window) {
  HeadlessWindow& target = Target(window);
  target.input().MouseUp(target.Control(name), on_icon);
}

bool HeadlessRenderer::RequestClose(uintptr_t window) { return Target(window).input().CloseRequested(); }

bool HeadlessRenderer::ClickLink(std::string_view name, std::string_view target, uintptr_t window) {
  HeadlessWindow& shown = Target(window);
  return shown.input().LinkClicked(shown.Control(name), target);
}

void HeadlessRenderer::MetaRefresh(std::string_view name, int delay_seconds, std::string_view target, uintptr_t window) {
  HeadlessWindow& shown = Target(window);
  shown.input().MetaRefresh(shown.Control(name), delay_seconds, target);
}

void HeadlessRenderer::About(uintptr_t window) { Target(window).input().AboutRequested(); }

void HeadlessRenderer::Minimize(uintptr_t window) { Target(window).input().Minimized(); }

void HeadlessRenderer::ClickTrayIcon() {
  // ClickTrayIcon throws unless ShowTrayIcon was called after the last HideTrayIcon.
  if (!tray_hint_) throw std::runtime_error("the notification icon is not shown");
  tray_activated_();
}

void HeadlessRenderer::ShowTrayIcon(const std::string& hint, std::function<void()> activated) {
  tray_hint_ = hint;
  tray_activated_ = std::move(activated);
}

void HeadlessRenderer::HideTrayIcon() {
  tray_hint_.reset();
  tray_activated_ = nullptr;
}

void HeadlessRenderer::ShowBalloon(const std::string& title, const std::string& text, platform::BalloonIcon icon,
                                   std::chrono::milliseconds timeout) {
  balloons_.push_back({title, text, icon, timeout});
}

std::unique_ptr<platform::Window> HeadlessRenderer::CreateWindow(const platform::ControlView& form,
                                                                 platform::FormInput& input) {
  // Handles come from a counter that only increases, so a handle is not reused by a later window.
  auto window = std::make_unique<HeadlessWindow>(*this, form, input, ++last_handle_);
  windows_.push_back(window.get());
  return window;
}

bool HeadlessRenderer::HandleMessage(std::chrono::milliseconds wait) {
  // A queued action runs first and resets the idle time, so the idle limit counts only the waiting
  // done after the queue has run dry.
  if (!actions_.empty()) {
    Action action = std::move(actions_.front());
    actions_.pop_front();
    idle_ = {};
    action(*this);
    return true;
  }
  auto start = std::chrono::steady_clock::now();
  {
    std::unique_lock lock(wake_mutex_);
    // Waits until the time runs out or Wake sets woken_. Clearing the flag makes one Wake end one
    // wait, and a Wake that arrives before the wait still ends it.
    wake_.wait_for(lock, wait, [this] { return woken_; });
    woken_ = false;
  }
  idle_ += std::chrono::steady_clock::now() - start;
  // Idle time adds up across calls. Once it passes idle_limit_, a dialog is waiting with no
  // scripted action left, and throwing ends the test instead of letting it hang.
  if (idle_ > idle_limit_) throw std::runtime_error("headless renderer: no action left while a dialog waits");
  return false;
}

void HeadlessRenderer::Wake() {
  {
    // The flag is set under the mutex before notifying, so a waiter on another thread is sure to
    // see it.
    std::lock_guard lock(wake_mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

int HeadlessRenderer::MessageBox(platform::Window* owner, const std::string& caption, const std::string& text,
                                 uint32_t style) {
  message_boxes_.push_back({caption, text, style, owner ? owner->Handle() : 0});
  // Every box is recorded, then answered from the queue in order. Once the queue is empty, each
  // box gets the default answer for its style.
  if (answers_.empty()) return platform::DefaultAnswer(style);
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::optional<std::string> HeadlessRenderer::BrowseForFolder(platform::Window* owner, const std::string& title,
                                                           const std::string& start_folder) {
  folder_requests_.push_back({owner ? owner->Handle() : 0, title, start_folder});
  // When no folder is queued, the request is answered with no folder.
  if (folders_.empty()) return std::nullopt;
  std::optional<std::string> folder = std::move(folders_.front());
  folders_.pop_front();
  return folder;
}

std::optional<size_t> HeadlessRenderer::PopupMenu(platform::Window*, const std::vector<std::string>& items,
                                                  std::optional<std::pair<int, int>>) {
  menus_.push_back(items);
  if (menu_choices_.empty()) return std::nullopt;
  std::optional<size_t> choice = menu_choices_.front();
  menu_choices_.pop_front();
  return choice;
}

void HeadlessRenderer::Shown(HeadlessWindow& window) {
  // Erasing and then re-appending keeps each window in the list only once, now at the end.
  std::erase(windows_, &window);
  windows_.push_back(&window);
}

void HeadlessRenderer::Destroyed(HeadlessWindow& window) { std::erase(windows_, &window); }

}  // namespace quillset::testing
