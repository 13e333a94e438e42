// The area that controls are placed on: a fixed layout that asks for exactly its designed size.
// A plain fixed layout asks for the natural size of everything on it (a wrapping label's whole
// text on one line), and a window that cannot be resized takes that size.
#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace quillset::ui::gtk {

GtkWidget* NewDesignedArea();
bool IsDesignedArea(GtkWidget* widget);
// A width or height below 0 leaves that dimension to the controls placed on the area.
void SetDesignedSize(GtkWidget* area, int width, int height);
// The widgets placed on the area, in the order Tab moves the focus through them.
void SetTabOrder(GtkWidget* area, std::vector<GtkWidget*> order);

}  // namespace quillset::ui::gtk
