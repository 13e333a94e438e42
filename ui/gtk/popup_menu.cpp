/*
 * Shows a popup menu of text items and blocks in a nested main loop until it closes. It returns
 * the index of the chosen item, or nullopt when the menu is dismissed; "-" entries become
 * separators and can never be chosen.
 */
#include "ui/gtk/popup_menu.h"

#include <memory>

#include "ui/gtk/control_widget.h"
#include "ui/gtk/design_units.h"

namespace quillset::ui::gtk {

std::optional<size_t> RunPopupMenu(GtkWindow* parent, const std::vector<std::string>& items,
                                   std::optional<std::pair<int, int>> at) {
  GtkWidget* menu = gtk_menu_new();
  std::optional<size_t> chosen;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  struct Choice {
    std::optional<size_t>* chosen;
    size_t index;
  };
  // Each Choice is the data of one item's activate handler; it lives until the function returns,
  // which is after the loop has ended.
  std::vector<std::unique_ptr<Choice>> choices;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == "-") {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(MnemonicLabel(items[i]).c_str());
    choices.push_back(std::make_unique<Choice>(Choice{&chosen, i}));
    g_signal_connect(item, "activate", SignalHandler([](GtkMenuItem*, gpointer data) {
                       auto* choice = static_cast<Choice*>(data);
                       *choice->chosen = choice->index;
                     }),
                     choices.back().get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  // The quit is put off to an idle callback so that an item's activate, which follows deactivate,
  // can still set `chosen` before the loop ends.
  g_signal_connect(menu, "deactivate", SignalHandler([](GtkMenuShell*, gpointer loop) {
                     // The chosen item's activate comes after the menu closes.
                     g_idle_add([](gpointer l) -> gboolean {
                       g_main_loop_quit(static_cast<GMainLoop*>(l));
                       return G_SOURCE_REMOVE;
                     }, loop);
                   }),
                   loop);
  if (parent) gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(parent), nullptr);
  GdkWindow* parent_window = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
  GdkEvent* trigger = gtk_get_current_event();
  // A given point is used only when there is a parent window, as coordinates within that window;
  // otherwise the current event's pointer position decides.
  if (at && parent_window) {
    GdkRectangle point{at->first, at->second, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), parent_window, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           nullptr);
  } else if (trigger) {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
  } else {
    // Asked from the main loop rather than from an event (a click is handled after its signal
    // returns): the menu opens where the pointer is now.
    GdkWindow* window = parent_window ? parent_window : gdk_get_default_root_window();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
    int x = 0, y = 0;
    gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
    GdkRectangle point{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), window, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  }
  if (trigger) gdk_event_free(trigger);
  // A menu that failed to show never sends deactivate, so the loop runs only while the menu is
  // visible; otherwise the loop would never end.
  if (gtk_widget_get_visible(menu)) g_main_loop_run(loop);
  g_main_loop_unref(loop);
  gtk_widget_destroy(menu);
  return chosen;
}

}  // namespace quillset::ui::gtk
