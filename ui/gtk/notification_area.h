// The engine's presence in the desktop's notification area: its icon (an XEmbed tray icon,
// where the desktop has a tray) and its notifications (the desktop notification service over
// the session bus, where one runs). Without either, nothing is shown and nothing fails.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/renderer.h"

namespace quillset::ui::gtk {

class NotificationArea {
 public:
  NotificationArea() : cancellable_(g_cancellable_new()) {}
  ~NotificationArea();
  NotificationArea(const NotificationArea&) = delete;
  NotificationArea& operator=(const NotificationArea&) = delete;

  // Texts in UTF-8.
  void ShowIcon(const std::string& hint, std::function<void()> activated);
  void HideIcon();
  void Notify(const std::string& title, const std::string& text, platform::BalloonIcon icon,
              std::chrono::milliseconds timeout);

 private:
  GObject* icon_ = nullptr;  // the tray icon, once shown
  std::function<void()> activated_;
  guint32 last_notification_ = 0;
  GCancellable* cancellable_;  // ends the answers still awaited when the area goes  // replaced by the next one, as a balloon replaces the last
};

}  // namespace quillset::ui::gtk
