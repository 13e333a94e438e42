#include "ui/gtk/notification_area.h"

#include "ui/gtk/control_widget.h"
#include "ui/gtk/design_units.h"

namespace quillset::ui::gtk {

namespace {

const char* IconName(platform::BalloonIcon icon) {
  switch (icon) {
    case platform::BalloonIcon::kInformation:
      return "dialog-information";
    case platform::BalloonIcon::kWarning:
      return "dialog-warning";
    case platform::BalloonIcon::kError:
      return "dialog-error";
    case platform::BalloonIcon::kNone:
      break;
  }
  return "";
}

}  // namespace

// The tray icon is the toolkit's older status icon: the one kind of notification-area icon that
// needs no service of its own, kept by the toolkit for desktops with an XEmbed tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

NotificationArea::~NotificationArea() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (icon_) g_object_unref(icon_);
}

void NotificationArea::ShowIcon(const std::string& hint, std::function<void()> activated) {
  activated_ = std::move(activated);
  if (!icon_) {
    GtkStatusIcon* icon = gtk_status_icon_new_from_icon_name("system-software-install");
    g_signal_connect(icon, "activate", SignalHandler([](GtkStatusIcon*, gpointer self) {
                       auto* area = static_cast<NotificationArea*>(self);
                       if (area->activated_) area->activated_();
                     }),
                     this);
    icon_ = G_OBJECT(icon);
  }
  gtk_status_icon_set_tooltip_text(GTK_STATUS_ICON(icon_), hint.c_str());
  gtk_status_icon_set_title(GTK_STATUS_ICON(icon_), hint.c_str());
  gtk_status_icon_set_visible(GTK_STATUS_ICON(icon_), TRUE);
}

void NotificationArea::HideIcon() {
  if (icon_) gtk_status_icon_set_visible(GTK_STATUS_ICON(icon_), FALSE);
}

G_GNUC_END_IGNORE_DEPRECATIONS

void NotificationArea::Notify(const std::string& title, const std::string& text, platform::BalloonIcon icon,
                              std::chrono::milliseconds timeout) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  gchar* body = g_markup_escape_text(text.c_str(), -1);
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Quillset Wizard", last_notification_, IconName(icon),
                                       title.c_str(), body, nullptr, nullptr,
                                       static_cast<gint32>(timeout.count()));
  g_free(body);
  // Asked without waiting: the answer only names the notification for the next to replace.
  g_dbus_connection_call(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify", parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        // A cancelled call answers nothing, so `self` is only touched while it lives.
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (!answer) return;
        g_variant_get(answer, "(u)", &static_cast<NotificationArea*>(self)->last_notification_);
        g_variant_unref(answer);
      },
      this);
  g_object_unref(bus);
}

}  // namespace quillset::ui::gtk
