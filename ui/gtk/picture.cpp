/*
 * Turns the designer's stored picture data into gdk-pixbuf images. ImageBytes strips an optional
 * class-name prefix and byte count to leave the image file. DecodePicture feeds those bytes to a
 * pixbuf loader. DecodeGlyph cuts the first glyph out of a decoded strip and makes its background
 * colour transparent.
 */
#include "ui/gtk/picture.h"

#include <cstdint>

namespace quillset::ui::gtk {
namespace {

uint32_t LittleEndian32(std::string_view bytes) {
  uint32_t value = 0;
  // The caller must pass at least four bytes; byte i lands at bits 8i, so the bytes 10 00 00 00
  // (hex) give 16.
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

// The image file inside the stored data.
std::string_view ImageBytes(std::string_view data) {
  if (!data.empty()) {
    const size_t name_length = static_cast<unsigned char>(data[0]);
    // A class name is a length byte and then the name. It is stripped only when it is 2 to 63
    // bytes long, starts with 'T' and lies wholly inside the data, so glyph data, which has no
    // name, normally passes through unchanged.
    if (name_length > 1 && name_length < 64 && data.size() > name_length && data[1] == 'T') data.remove_prefix(1 + name_length);
  }
  // The count is dropped only when it equals the number of bytes after it; for example, 100 is
  // dropped when 104 bytes remain.
  if (data.size() >= 4 && LittleEndian32(data) == data.size() - 4) data.remove_prefix(4);
  return data;
}

}  // namespace

GdkPixbuf* DecodePicture(std::string_view data) {
  std::string_view image = ImageBytes(data);
  if (image.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* picture = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), nullptr);
  // Close runs even when the write failed, so the loader is always finished. A pixbuf is returned
  // only when both steps succeeded, and it carries a reference of its own that outlives the
  // loader's.
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    picture = gdk_pixbuf_loader_get_pixbuf(loader);
    if (picture) g_object_ref(picture);
  }
  g_object_unref(loader);
  return picture;
}

GdkPixbuf* DecodeGlyph(std::string_view data, int64_t glyph_count) {
  GdkPixbuf* strip = DecodePicture(data);
  if (!strip) return nullptr;
  const int height = gdk_pixbuf_get_height(strip);
  int width = gdk_pixbuf_get_width(strip);
  // With a 64-pixel-wide strip and 4 glyphs, each glyph is 16 pixels wide; a count of 0, 1 or more
  // than the width keeps the whole strip.
  if (glyph_count > 1 && glyph_count <= width) width /= static_cast<int>(glyph_count);
  GdkPixbuf* first = gdk_pixbuf_new_subpixbuf(strip, 0, 0, width, height);
  GdkPixbuf* glyph = first;
  if (!gdk_pixbuf_get_has_alpha(first)) {
    // The start of the last row is the bottom-left pixel, whose RGB becomes the transparent
    // colour.
    const guchar* corner = gdk_pixbuf_read_pixels(first) +
                           static_cast<size_t>(height - 1) * static_cast<size_t>(gdk_pixbuf_get_rowstride(first));
    glyph = gdk_pixbuf_add_alpha(first, TRUE, corner[0], corner[1], corner[2]);
    g_object_unref(first);
  }
  g_object_unref(strip);
  return glyph;
}

}  // namespace quillset::ui::gtk
