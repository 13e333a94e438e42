// The component images of a component tree: what a node's image index shows. Index 1 is a
// component that will be installed (a disk), index 0 one that will not (the disk struck out).
// Both carry the small arrow of the menu that a click on them opens.
#pragma once

#include <cairo.h>

namespace quillset::ui::gtk {

// The images' size in design units, as the image pool holds them.
inline constexpr int kComponentImageWidth = 32;
inline constexpr int kComponentImageHeight = 16;

// A new surface with the image drawn for a screen of `scale` device pixels per unit; the
// caller destroys it. An index other than 0 or 1 draws nothing.
cairo_surface_t* DrawComponentImage(int index, int scale);

}  // namespace quillset::ui::gtk
