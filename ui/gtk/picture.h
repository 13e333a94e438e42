// Pictures as the designer stores them (picture, glyph and bitmap data) decoded by gdk-pixbuf.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string_view>

namespace quillset::ui::gtk {

// The image of a picture property: a class name ("TBitmap", "TIcon", "TJPEGImage", ...) as a
// short string, for some classes a byte count, then the image file's bytes; glyphs store no
// class name. A new reference, or null when the data holds nothing the toolkit can decode.
GdkPixbuf* DecodePicture(std::string_view data);

// A button's glyph: the first of the `glyph_count` images it holds side by side (up, disabled,
// pressed, down), the colour of its bottom-left pixel transparent as buttons draw glyphs. A new
// reference, or null as for DecodePicture.
GdkPixbuf* DecodeGlyph(std::string_view data, int64_t glyph_count);

}  // namespace quillset::ui::gtk
