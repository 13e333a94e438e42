// A popup menu run to its end: the component menu the model asks for, and the window menu.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillset::ui::gtk {

// Shows the items ("-" a separator) at the point of the parent window, or at the mouse pointer,
// and waits until the menu closes. Answers the chosen item's index; nullopt when dismissed.
std::optional<size_t> RunPopupMenu(GtkWindow* parent, const std::vector<std::string>& items,
                                   std::optional<std::pair<int, int>> at);

}  // namespace quillset::ui::gtk
