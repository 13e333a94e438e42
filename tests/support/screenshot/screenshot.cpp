// Saves the screen of the current display as a PNG file, for the pictures of the wizard's pages,
// or as a bitmap file (OUT ending in ".bmp"), which a test reads pixel by pixel.
//   screenshot OUT.png|OUT.bmp [X Y WIDTH HEIGHT]
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: screenshot OUT.png|OUT.bmp [X Y WIDTH HEIGHT]\n");
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "screenshot: no display\n");
    return 1;
  }
  GdkWindow* root = gdk_get_default_root_window();
  int x = 0, y = 0, width = gdk_window_get_width(root), height = gdk_window_get_height(root);
  if (argc == 6) {
    x = std::atoi(argv[2]);
    y = std::atoi(argv[3]);
    width = std::atoi(argv[4]);
    height = std::atoi(argv[5]);
  }
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, x, y, width, height);
  GError* error = nullptr;
  const char* format = std::string_view(argv[1]).ends_with(".bmp") ? "bmp" : "png";
  if (!picture || !gdk_pixbuf_save(picture, argv[1], format, &error, nullptr)) {
    std::fprintf(stderr, "screenshot: %s\n", error ? error->message : "nothing captured");
    return 1;
  }
  g_object_unref(picture);
  return 0;
}
