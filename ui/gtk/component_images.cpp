/*
 * Draws a component image with cairo onto a new transparent ARGB surface that the caller owns.
 * Index 0 draws a grey disk with its lamp off, a red cross over it and a menu arrow; index 1 draws
 * the disk with its lamp lit green and the arrow; any other index leaves the surface blank.
 */
#include "ui/gtk/component_images.h"

namespace quillset::ui::gtk {
namespace {

// Four quarter arcs clockwise from the top-right corner, with angles in radians and pi
// approximated to five decimals.
void RoundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -1.5708, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, 1.5708);
  cairo_arc(cr, x + radius, y + height - radius, radius, 1.5708, 3.14159);
  cairo_arc(cr, x + radius, y + radius, radius, 3.14159, 4.71239);
  cairo_close_path(cr);
}

// A disk seen from the front: a grey box with a lit lamp.
void Disk(cairo_t* cr, bool lit) {
  RoundedRectangle(cr, 2.5, 4.5, 17, 8, 1.5);
  // A vertical gradient from light at the top to dark at the bottom across the box.
  cairo_pattern_t* body = cairo_pattern_create_linear(0, 4, 0, 13);
  cairo_pattern_add_color_stop_rgb(body, 0, 0.93, 0.93, 0.93);
  cairo_pattern_add_color_stop_rgb(body, 1, 0.62, 0.62, 0.62);
  cairo_set_source(cr, body);
  // The path is kept so that the outline stroke follows the same rounded shape.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_rectangle(cr, 14, 9, 3, 2);
  if (lit) cairo_set_source_rgb(cr, 0.1, 0.75, 0.2);
  else cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  cairo_fill(cr);
}

void Cross(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 5, 3);
  cairo_line_to(cr, 17, 14);
  cairo_move_to(cr, 17, 3);
  cairo_line_to(cr, 5, 14);
  cairo_stroke(cr);
}

void MenuArrow(cairo_t* cr) {
  cairo_move_to(cr, 23, 7);
  cairo_line_to(cr, 29, 7);
  cairo_line_to(cr, 26, 10.5);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_fill(cr);
}

}  // namespace

cairo_surface_t* DrawComponentImage(int index, int scale) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kComponentImageWidth * scale, kComponentImageHeight * scale);
  // The surface has scale times the pixels, while the device scale lets every drawing below use
  // the unscaled coordinates.
  cairo_surface_set_device_scale(surface, scale, scale);
  if (index != 0 && index != 1) return surface;
  cairo_t* cr = cairo_create(surface);
  Disk(cr, index == 1);
  if (index == 0) Cross(cr);
  MenuArrow(cr);
  cairo_destroy(cr);
  return surface;
}

}  // namespace quillset::ui::gtk
