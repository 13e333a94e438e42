// The renderer over GTK 3. Everything runs on the thread that created it (the engine's main
// thread), except Wake and MessageBox, which other threads may call.
#pragma once

#include <gtk/gtk.h>

#include <thread>

#include "platform/renderer.h"
#include "platform/renderer_library.h"
#include "ui/gtk/display_text.h"
#include "ui/gtk/notification_area.h"

namespace quillset::ui::gtk {

class GtkRenderer final : public platform::Renderer {
 public:
  explicit GtkRenderer(const platform::HostPaths* paths);
  ~GtkRenderer() override;

  std::unique_ptr<platform::Window> CreateWindow(const platform::ControlView& form, platform::FormInput& input) override;
  platform::ScreenSize Screen() const override;
  bool HandleMessage(std::chrono::milliseconds wait) override;
  void ProcessPending() override;
  void Wake() override;
  int MessageBox(platform::Window* owner, const std::string& caption, const std::string& text, uint32_t style) override;
  std::optional<size_t> PopupMenu(platform::Window* owner, const std::vector<std::string>& items,
                                  std::optional<std::pair<int, int>> at) override;
  std::optional<std::string> BrowseForFolder(platform::Window* owner, const std::string& title,
                                             const std::string& start_folder) override;
  void SetTextCodePage(uint32_t code_page) override { text_.SetCodePage(code_page); }
  // This renderer plays no movies, whatever the file.
  bool CanPlayMovie(const std::string&) override { return false; }
  void ShowTrayIcon(const std::string& hint, std::function<void()> activated) override {
    notifications_.ShowIcon(text_.Utf8(hint), std::move(activated));
  }
  void HideTrayIcon() override { notifications_.HideIcon(); }
  void ShowBalloon(const std::string& title, const std::string& text, platform::BalloonIcon icon,
                   std::chrono::milliseconds timeout) override {
    notifications_.Notify(text_.Utf8(title), text_.Utf8(text), icon, timeout);
  }

 private:
  // Shows the box on the calling thread; MessageBox only calls it on the main thread, directly or
  // through the main context.
  int MessageBoxHere(platform::Window* owner, const std::string& caption, const std::string& text, uint32_t style);

  const platform::HostPaths* paths_;
  // Captured at construction; MessageBox compares the calling thread with it to decide whether to
  // show the box directly or hand it over.
  std::thread::id main_thread_ = std::this_thread::get_id();
  // The last handle handed out; CreateWindow pre-increments it, so handles start at 1.
  uintptr_t last_handle_ = 0;
  // Created and installed by the constructor, unreferenced by the destructor.
  GtkCssProvider* css_;
  // Converts text in the engine's code page to UTF-8 for every caption, label and hint shown;
  // SetTextCodePage changes the conversion used by later calls.
  DisplayText text_;
  // Holds the tray icon and balloon notifications that the three methods above forward to.
  NotificationArea notifications_;
};

}  // namespace quillset::ui::gtk
