// The area that controls are placed on: a fixed layout that asks for exactly its designed size.
// A plain fixed layout asks for the natural size of everything on it (a wrapping label's whole
// text on one line), and a window that cannot be resized takes that size.
#pragma once

#include <gtk/gtk.h>

namespace quillset::ui::gtk {

GtkWidget* NewDesignedArea();
// A width or height below 0 leaves that dimension to the controls placed on the area.
void SetDesignedSize(GtkWidget* area, int width, int height);

}  // namespace quillset::ui::gtk
