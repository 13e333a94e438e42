/*
 * Loads a local HTML page into the litehtml layout engine and paints it with Pango and cairo.
 * HtmlDocument owns a Container, which serves as litehtml's host: it reads the page, creates fonts
 * as Pango layouts, decodes each picture once into a cairo surface, draws text, backgrounds,
 * borders and list markers under a stack of clips, and records the title, the cursor and the
 * clicked link as the engine reports them. HtmlDocument rejects pages whose shrink-to-fit boxes
 * nest too deep; Layout sets the width and view height the engine lays out and answers media
 * queries against, and Draw and the mouse methods work on that layout. VisibleText flattens the
 * element tree into tidy lines.
 */
#include "ui/gtk/html/html_document.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <litehtml/litehtml.h>
#include <litehtml/el_text.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/text_case.h"
#include "ui/gtk/html/master_css.h"

namespace quillset::ui::gtk {
namespace {

constexpr int kDefaultFontPixels = 12;  // 9 points at 96 dots per inch
// create_font clamps every requested size into 1..1000 pixels.
constexpr int kMaxFontPixels = 1000;
// About 16.7 million pixels; LoadPicture checks the size from the file header before decoding
// anything.
constexpr int kMaxImagePixels = 4096 * 4096;
// import_css reads at most this many bytes, so a longer style sheet is cut off.
constexpr std::streamsize kMaxStyleSheetBytes = 1024 * 1024;
// Each level of these costs the layout about three times the time of the level inside it.
constexpr int kMaxShrinkToFitNesting = 10;
// Style sheets may import each other in a circle: the layout engine would follow it forever.
constexpr int kMaxStyleSheetImports = 32;

// Adapts a C free function to a unique_ptr deleter, as Release<g_object_unref> does for the Pango
// context.
template <auto Free>
struct Release {
  template <typename T>
  void operator()(T* object) const { Free(object); }
};

// The object behind the font handle create_font gives the engine; delete_font frees it. The
// ascent, in pixels, places the baseline, and an overline is drawn by draw_text as a bar, because
// the layout's attributes carry only underline and strikethrough.
struct Font {
  PangoLayout* layout = nullptr;  // set to the font, reused for every measurement
  int ascent = 0;
  bool overline = false;
};

// A decoded picture as a cairo surface (premultiplied ARGB); null when it cannot be read.
cairo_surface_t* LoadPicture(const std::filesystem::path& file) {
  int width = 0;
  int height = 0;
  // The product is taken as long so large sizes do not overflow int: 5000 by 4000 is 20 million
  // pixels and is refused.
  if (!gdk_pixbuf_get_file_info(file.c_str(), &width, &height) || width <= 0 || height <= 0 ||
      static_cast<long>(width) * height > kMaxImagePixels)
    return nullptr;
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), &error);
  if (!pixbuf) {
    g_clear_error(&error);
    return nullptr;
  }
  // Adding an alpha channel gives four bytes per pixel whatever the source had, which the copy
  // loop relies on.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  g_object_unref(pixbuf);
  if (!rgba) return nullptr;
  // The size is read again from the RGBA copy, which the loop walks.
  width = gdk_pixbuf_get_width(rgba);
  height = gdk_pixbuf_get_height(rgba);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    g_object_unref(rgba);
    return nullptr;
  }
  // Flush before writing the surface's memory directly, and mark_dirty afterwards, as cairo
  // requires for direct access.
  cairo_surface_flush(surface);
  const guchar* source = gdk_pixbuf_read_pixels(rgba);
  const int source_stride = gdk_pixbuf_get_rowstride(rgba);
  unsigned char* target = cairo_image_surface_get_data(surface);
  const int target_stride = cairo_image_surface_get_stride(surface);
  // Converts straight RGBA bytes to cairo's premultiplied ARGB words, rounding: red 200 at alpha
  // 128 becomes (200 × 128 + 127) / 255 = 100.
  for (int y = 0; y < height; ++y) {
    const guchar* in = source + static_cast<ptrdiff_t>(y) * source_stride;
    auto* out = reinterpret_cast<uint32_t*>(target + static_cast<ptrdiff_t>(y) * target_stride);
    for (int x = 0; x < width; ++x, in += 4) {
      const uint32_t alpha = in[3];
      const auto premultiply = [&](uint32_t channel) { return (channel * alpha + 127) / 255; };
      // Writing a whole 32-bit word puts alpha in the top byte on any byte order, which is what
      // CAIRO_FORMAT_ARGB32 expects.
      out[x] = alpha << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  g_object_unref(rgba);
  return surface;
}

// litehtml channels run from 0 to 255, cairo's from 0 to 1.
void SetColor(cairo_t* cr, const litehtml::web_color& color) {
  cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

// A clockwise path starting at the top-right corner. Only each corner's x radius is used, clamped
// to half the shorter side: a radius of 30 on a 40 by 100 box becomes 20. A zero radius gives a
// square corner.
void RoundedRectangle(cairo_t* cr, const litehtml::position& box, const litehtml::border_radiuses& radius) {
  const double x = box.x, y = box.y, w = box.width, h = box.height;
  const auto clamp = [&](int r) { return std::clamp<double>(r, 0, std::min(w, h) / 2); };
  const double top_left = clamp(radius.top_left_x), top_right = clamp(radius.top_right_x);
  const double bottom_right = clamp(radius.bottom_right_x), bottom_left = clamp(radius.bottom_left_x);
  constexpr double kQuarter = std::numbers::pi / 2;
  // A new sub-path, so the outline is not joined to whatever point the path was at.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - top_right, y + top_right, top_right, -kQuarter, 0);
  cairo_arc(cr, x + w - bottom_right, y + h - bottom_right, bottom_right, 0, kQuarter);
  cairo_arc(cr, x + bottom_left, y + h - bottom_left, bottom_left, kQuarter, 2 * kQuarter);
  cairo_arc(cr, x + top_left, y + top_left, top_left, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

// "1", "01", "c", "C", "iii", "III": a list item's number in the marker's style.
std::string MarkerNumber(litehtml::list_style_type type, int index) {
  switch (type) {
    case litehtml::list_style_type_decimal_leading_zero:
      // Only 0 to 9 get a leading zero; 12 and -3 stay as they are.
      return (index < 10 && index >= 0 ? "0" : "") + std::to_string(index);
    case litehtml::list_style_type_lower_alpha:
    case litehtml::list_style_type_lower_latin:
    case litehtml::list_style_type_upper_alpha:
    case litehtml::list_style_type_upper_latin: {
      const char first = type == litehtml::list_style_type_lower_alpha || type == litehtml::list_style_type_lower_latin ? 'a' : 'A';
      std::string letters;
      // Bijective base 26: 1 is a, 26 is z, 27 is aa. For 28, (28 − 1) % 26 = 1 gives b, then n =
      // 27 / 26 = 1 gives a, so "ab".
      for (int n = index; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>(first + (n - 1) % 26));
      // An index of zero or less produces no letters and falls back to decimal.
      return letters.empty() ? std::to_string(index) : letters;
    }
    case litehtml::list_style_type_lower_roman:
    case litehtml::list_style_type_upper_roman: {
      // Roman numerals cover only 1 to 3999; anything else is shown in decimal.
      if (index <= 0 || index >= 4000) return std::to_string(index);
      static constexpr std::pair<int, const char*> kNumerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
          {100, "c"}, {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
      std::string roman;
      int rest = index;
      for (const auto& [value, numeral] : kNumerals) {
        for (; rest >= value; rest -= value) roman += numeral;
      }
      return type == litehtml::list_style_type_upper_roman ? platform::UpperCase(roman) : roman;
    }
    default:
      return std::to_string(index);
  }
}

// Table cells count as inline, so a row's cells stay on one line; AppendText puts a space before
// each cell instead.
bool IsBlockDisplay(litehtml::style_display display) {
  switch (display) {
    case litehtml::display_inline:
    case litehtml::display_inline_block:
    case litehtml::display_inline_table:
    case litehtml::display_inline_text:
    case litehtml::display_table_cell:
      return false;
    default:
      return true;
  }
}

// One line per block, runs of white space as one space, no blank lines.
std::string TidyLines(const std::string& raw) {
  std::string text;
  std::string line;
  // Drops the line's trailing space and adds the line only when something is left, so empty lines
  // vanish.
  const auto end_line = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) text += line + '\n';
    line.clear();
  };
  for (char c : raw) {
    if (c == '\n') {
      end_line();
    } else if (c == ' ' || c == '\t' || c == '\r') {
      // A space is added only after a non-space, so leading white space is dropped and runs
      // collapse: "  a \t b \n\n" becomes "a b\n".
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  end_line();
  return text;
}

}  // namespace

// The layout engine's view of the host: fonts, pictures and drawing. Every call back from the
// engine lands here; none may throw through it.
class HtmlDocument::Container final : public litehtml::document_container {
 public:
  // Members are built in declaration order, so pango_ is ready before the body runs; the master
  // stylesheet is loaded before the page is parsed, and FindMetaRefresh runs once the document
  // exists.
  explicit Container(const std::filesystem::path& file)
      : file_(file), folder_(file.parent_path()), pango_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
    // 96 dots per inch, the resolution pt_to_px and the media features also assume.
    pango_cairo_context_set_resolution(pango_.get(), 96);
    context_.load_master_stylesheet(kMasterCss);
    const std::string text = ReadPage(file);
    document_ = litehtml::document::createFromUTF8(text.c_str(), this, &context_);
    FindMetaRefresh();
  }

  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // Each call makes a new Pango layout with its own description; the engine gets it back as an
  // integer handle.
  litehtml::uint_ptr create_font(const litehtml::tchar_t* face, int size, int weight, litehtml::font_style style,
                                 unsigned int decoration, litehtml::font_metrics* metrics) override {
    std::string families = face ? face : "";
    // Quotes are removed so that a CSS family list such as "\"Times\", serif" reaches Pango as
    // bare comma-separated names.
    std::erase_if(families, [](char c) { return c == '"' || c == '\''; });
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, families.empty() ? get_default_font_name() : families.c_str());
    // Absolute size sets pixels directly, independent of the context's resolution.
    pango_font_description_set_absolute_size(description, std::clamp(size, 1, kMaxFontPixels) * PANGO_SCALE);
    // CSS weights are used as Pango's numeric weight, clamped to 100..1000.
    pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
    pango_font_description_set_style(description, style == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

    auto font = std::make_unique<Font>();
    font->layout = pango_layout_new(pango_.get());
    pango_layout_set_font_description(font->layout, description);
    // The layout takes its own reference to the attribute list, so this one is released at once.
    PangoAttrList* attributes = pango_attr_list_new();
    if (decoration & litehtml::font_decoration_underline)
      pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (decoration & litehtml::font_decoration_linethrough)
      pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(font->layout, attributes);
    pango_attr_list_unref(attributes);
    font->overline = decoration & litehtml::font_decoration_overline;

    // Ascent and descent come from the font's metrics in Pango units and are rounded to pixels;
    // the height is their sum.
    PangoFontMetrics* font_metrics = pango_context_get_metrics(pango_.get(), description, nullptr);
    font->ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(font_metrics));
    if (metrics) {
      metrics->ascent = font->ascent;
      metrics->descent = PANGO_PIXELS(pango_font_metrics_get_descent(font_metrics));
      metrics->height = metrics->ascent + metrics->descent;
      // The x-height is the ink height of a laid-out "x". The layout keeps that text, but every
      // later use sets its own text first.
      pango_layout_set_text(font->layout, "x", 1);
      PangoRectangle ink;
      pango_layout_get_pixel_extents(font->layout, &ink, nullptr);
      metrics->x_height = ink.height;
      metrics->draw_spaces = style == litehtml::fontStyleItalic || decoration != 0;
    }
    pango_font_metrics_unref(font_metrics);
    pango_font_description_free(description);
    // Ownership passes to the engine through the handle until delete_font takes it back.
    return reinterpret_cast<litehtml::uint_ptr>(font.release());
  }

  void delete_font(litehtml::uint_ptr handle) override {
    // Retakes ownership; a zero handle deletes nothing.
    std::unique_ptr<Font> font(reinterpret_cast<Font*>(handle));
    if (font) g_object_unref(font->layout);
  }

  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override {
    auto* font = reinterpret_cast<Font*>(handle);
    if (!font) return 0;
    // Reuses the font's single layout, replacing its text; draw_list_marker relies on the text
    // being left there.
    pango_layout_set_text(font->layout, text, -1);
    int width = 0;
    pango_layout_get_pixel_size(font->layout, &width, nullptr);
    return width;
  }

  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                 litehtml::web_color color, const litehtml::position& box) override {
    auto* font = reinterpret_cast<Font*>(handle);
    if (!font) return;
    cairo_t* cr = Begin(hdc);
    SetColor(cr, color);
    pango_layout_set_text(font->layout, text, -1);
    // Shifts the layout so its baseline lands at the metric ascent below the box's top: an ascent
    // of 12 with a layout baseline of 13 moves it up one pixel.
    const int baseline = PANGO_PIXELS(pango_layout_get_baseline(font->layout));
    cairo_move_to(cr, box.x, box.y + font->ascent - baseline);
    pango_cairo_show_layout(cr, font->layout);
    // The overline is a one-pixel bar along the top of the text's box, in the text's colour.
    if (font->overline) {
      cairo_rectangle(cr, box.x, box.y, box.width, 1);
      cairo_fill(cr);
    }
    // Pairs with the save that Begin made.
    cairo_restore(cr);
  }

  // Integer arithmetic rounds down: 9 points give 12 pixels, 10 points give 13.
  int pt_to_px(int points) const override { return points * 96 / 72; }
  int get_default_font_size() const override { return kDefaultFontPixels; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }

  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    // A picture marker is drawn scaled into the marker's box; one that cannot be loaded draws
    // nothing.
    if (!marker.image.empty()) {
      if (cairo_surface_t* picture = Picture(marker.image.c_str())) DrawPicture(hdc, picture, marker.pos);
      return;
    }
    cairo_t* cr = Begin(hdc);
    SetColor(cr, marker.color);
    const litehtml::position& box = marker.pos;
    switch (marker.marker_type) {
      case litehtml::list_style_type_none:
        break;
      case litehtml::list_style_type_disc:
      case litehtml::list_style_type_circle:
        // The radius is half the box's width, for a filled disc or a one-pixel circle.
        cairo_arc(cr, box.x + box.width / 2.0, box.y + box.height / 2.0, box.width / 2.0, 0, 2 * std::numbers::pi);
        if (marker.marker_type == litehtml::list_style_type_disc) cairo_fill(cr);
        else cairo_set_line_width(cr, 1), cairo_stroke(cr);
        break;
      case litehtml::list_style_type_square:
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_fill(cr);
        break;
      default:
        if (auto* font = reinterpret_cast<Font*>(marker.font)) {
          // Upper roman at index 4 gives "IV.".
          const std::string number = MarkerNumber(marker.marker_type, marker.index) + ".";
          // Besides the width, this call leaves the number in the font's layout, which the show
          // below draws.
          const int width = text_width(number.c_str(), marker.font);
          // the number ends where a bullet would end, its baseline on the item's first line
          const int baseline = PANGO_PIXELS(pango_layout_get_baseline(font->layout));
          int height = 0;
          pango_layout_get_pixel_size(font->layout, nullptr, &height);
          // The number is right-aligned on the box's right edge and centred on the box vertically,
          // then shifted by the same ascent and baseline correction draw_text uses.
          cairo_move_to(cr, box.x + box.width - width, box.y + box.height / 2.0 - height / 2.0 + font->ascent - baseline);
          pango_cairo_show_layout(cr, font->layout);
        }
        break;
    }
    cairo_restore(cr);
  }

  // Decodes eagerly into the picture cache; the base URL and redraw flag are not used.
  void load_image(const litehtml::tchar_t* source, const litehtml::tchar_t*, bool) override { Picture(source); }

  // A picture that cannot be shown reports a size of 0 by 0.
  void get_image_size(const litehtml::tchar_t* source, const litehtml::tchar_t*, litehtml::size& size) override {
    cairo_surface_t* picture = Picture(source);
    size.width = picture ? cairo_image_surface_get_width(picture) : 0;
    size.height = picture ? cairo_image_surface_get_height(picture) : 0;
  }

  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& background) override {
    cairo_t* cr = Begin(hdc);
    // Painting is confined to the rounded border box and to the clip box, on top of the engine's
    // clips.
    RoundedRectangle(cr, background.border_box, background.border_radius);
    cairo_clip(cr);
    cairo_rectangle(cr, background.clip_box.x, background.clip_box.y, background.clip_box.width, background.clip_box.height);
    cairo_clip(cr);
    // A fully transparent colour paints nothing.
    if (background.color.alpha) {
      SetColor(cr, background.color);
      cairo_paint(cr);
    }
    cairo_surface_t* picture = background.image.empty() ? nullptr : Picture(background.image.c_str());
    if (picture && background.image_size.width > 0 && background.image_size.height > 0) {
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
      cairo_matrix_t matrix;
      // The matrix maps drawing space to picture space, scaling by picture size over drawn size
      // after moving the origin to the image position: a 100-pixel picture drawn 50 wide gives a
      // scale of 2, so a point 10 pixels right of position_x samples picture x 20.
      cairo_matrix_init_scale(&matrix, cairo_image_surface_get_width(picture) / double(background.image_size.width),
                              cairo_image_surface_get_height(picture) / double(background.image_size.height));
      cairo_matrix_translate(&matrix, -background.position_x, -background.position_y);
      cairo_pattern_set_matrix(pattern, &matrix);
      // Without repetition the area outside the picture stays transparent.
      cairo_pattern_set_extend(pattern, background.repeat == litehtml::background_repeat_no_repeat ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
      cairo_set_source(cr, pattern);
      const litehtml::position& clip = background.clip_box;
      // The filled area follows the repeat mode: the whole clip box, a band one image high or wide
      // across it, or the single image's rectangle.
      switch (background.repeat) {
        case litehtml::background_repeat_repeat:
          cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
          break;
        case litehtml::background_repeat_repeat_x:
          cairo_rectangle(cr, clip.x, background.position_y, clip.width, background.image_size.height);
          break;
        case litehtml::background_repeat_repeat_y:
          cairo_rectangle(cr, background.position_x, clip.y, background.image_size.width, clip.height);
          break;
        case litehtml::background_repeat_no_repeat:
          cairo_rectangle(cr, background.position_x, background.position_y, background.image_size.width, background.image_size.height);
          break;
      }
      cairo_fill(cr);
      cairo_pattern_destroy(pattern);
    }
    cairo_restore(cr);
  }

  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& box, bool) override {
    cairo_t* cr = Begin(hdc);
    const double left = box.left(), top = box.top(), right = box.right(), bottom = box.bottom();
    const double l = borders.left.width, t = borders.top.width, r = borders.right.width, b = borders.bottom.width;
    // Each side a trapezoid, so that the corners meet on the diagonal.
    const struct {
      const litehtml::border& border;
      double points[8];
      double line[4];  // the side's middle line, for dotted and dashed sides
    } sides[] = {
        {borders.top, {left, top, right, top, right - r, top + t, left + l, top + t}, {left, top + t / 2, right, top + t / 2}},
        {borders.right, {right, top, right, bottom, right - r, bottom - b, right - r, top + t}, {right - r / 2, top, right - r / 2, bottom}},
        {borders.bottom, {right, bottom, left, bottom, left + l, bottom - b, right - r, bottom - b}, {left, bottom - b / 2, right, bottom - b / 2}},
        {borders.left, {left, bottom, left, top, left + l, top + t, left + l, bottom - b}, {left + l / 2, top, left + l / 2, bottom}},
    };
    for (const auto& side : sides) {
      const litehtml::border& border = side.border;
      // A side of zero width, none or hidden draws nothing.
      if (border.width <= 0 || border.style == litehtml::border_style_none || border.style == litehtml::border_style_hidden) continue;
      SetColor(cr, border.color);
      if (border.style == litehtml::border_style_dotted || border.style == litehtml::border_style_dashed) {
        // A single dash length makes on and off equal: dots as long as the width, dashes three
        // times it, stroked along the side's middle line.
        const double dash = border.style == litehtml::border_style_dotted ? border.width : 3.0 * border.width;
        cairo_set_dash(cr, &dash, 1, 0);
        cairo_set_line_width(cr, border.width);
        cairo_move_to(cr, side.line[0], side.line[1]);
        cairo_line_to(cr, side.line[2], side.line[3]);
        cairo_stroke(cr);
        // The dash is reset so that the next side, if solid, is filled without one.
        cairo_set_dash(cr, nullptr, 0, 0);
      } else {
        // Every other style, double and groove included, is filled as a solid trapezoid.
        cairo_move_to(cr, side.points[0], side.points[1]);
        for (int i = 2; i < 8; i += 2) cairo_line_to(cr, side.points[i], side.points[i + 1]);
        cairo_close_path(cr);
        cairo_fill(cr);
      }
    }
    cairo_restore(cr);
  }

  // Newlines become spaces, white space collapses and the final newline TidyLines adds is dropped:
  // "  My\n  Page " becomes "My Page".
  void set_caption(const litehtml::tchar_t* caption) override {
    std::string text = caption ? caption : "";
    std::replace(text.begin(), text.end(), '\n', ' ');
    title_ = TidyLines(text);
    if (!title_.empty()) title_.pop_back();  // the line's end
  }
  // Base URLs and linked resources are ignored.
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  // Recorded for Click, which resets it before the press and reads it after the release.
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override { clicked_ = url ? url : ""; }
  // Recorded for MouseMove, which compares it with "pointer".
  void set_cursor(const litehtml::tchar_t* cursor) override { cursor_ = cursor ? cursor : ""; }

  void transform_text(litehtml::tstring& text, litehtml::text_transform transform) override {
    // Empty or invalid UTF-8 text is left as it is.
    if (text.empty() || !g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return;
    gchar* changed = nullptr;
    switch (transform) {
      case litehtml::text_transform_uppercase:
        changed = g_utf8_strup(text.c_str(), -1);
        break;
      case litehtml::text_transform_lowercase:
        changed = g_utf8_strdown(text.c_str(), -1);
        break;
      case litehtml::text_transform_capitalize: {
        // Capitalize upper-cases only the first character of the string handed in.
        const char* second = g_utf8_next_char(text.c_str());
        gchar* first = g_utf8_strup(text.c_str(), second - text.c_str());
        text = std::string(first) + second;
        g_free(first);
        return;
      }
      case litehtml::text_transform_none:
        return;
    }
    text = changed;
    g_free(changed);
  }

  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) override {
    // The count covers every import over the document's life; past 32 each import yields nothing.
    if (++imports_ > kMaxStyleSheetImports) return;
    const std::optional<std::filesystem::path> file = LinkedFile(url, folder_);
    if (!file) return;
    std::ifstream in(*file, std::ios::binary);
    // The buffer is sized to the limit and then cut to the bytes actually read, so a file missing
    // or unreadable gives empty text.
    std::string bytes(static_cast<size_t>(kMaxStyleSheetBytes), '\0');
    in.read(bytes.data(), kMaxStyleSheetBytes);
    bytes.resize(static_cast<size_t>(in.gcount()));
    text = DecodePage(bytes);
  }

  void set_clip(const litehtml::position& box, const litehtml::border_radiuses& radius, bool valid_x, bool valid_y) override {
    // A clip that holds in one direction only reaches far in the other.
    constexpr int kFar = 1 << 24;
    litehtml::position clip = box;
    if (!valid_x) clip.x = -kFar, clip.width = 2 * kFar;
    if (!valid_y) clip.y = -kFar, clip.height = 2 * kFar;
    // Begin applies every stacked clip in turn, so nested clips intersect.
    clips_.push_back({clip, radius});
  }

  void del_clip() override {
    // A pop with nothing stacked is ignored.
    if (!clips_.empty()) clips_.pop_back();
  }

  // The viewport the engine sees: the layout width by the view height, at the origin.
  void get_client_rect(litehtml::position& client) const override { client = litehtml::position(0, 0, width_, view_height_); }

  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    // Null lets the engine make its standard element for every tag.
    return nullptr;
  }

  // Media queries see the same width and view height as the layout, 8 bits per colour and 96 dots
  // per inch.
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = width_;
    media.height = media.device_height = view_height_;
    media.color = 8;
    media.resolution = 96;
  }

  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }

 private:
  struct Clip {
    litehtml::position box;
    litehtml::border_radiuses radius;
  };

  // The context with the engine's clips applied; the caller restores it.
  cairo_t* Begin(litehtml::uint_ptr hdc) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    cairo_save(cr);
    for (const Clip& clip : clips_) {
      RoundedRectangle(cr, clip.box, clip.radius);
      cairo_clip(cr);
    }
    return cr;
  }

  // Stretches the picture to fill the box: 20 by 10 into 40 by 40 scales by 2 and 4. An empty box
  // returns before Begin, so no save is left unmatched.
  void DrawPicture(litehtml::uint_ptr hdc, cairo_surface_t* picture, const litehtml::position& box) {
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    if (box.width <= 0 || box.height <= 0) return;
    cairo_t* cr = Begin(hdc);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    cairo_translate(cr, box.x, box.y);
    cairo_scale(cr, box.width / double(width), box.height / double(height));
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  // The picture a source names, decoded once; null for pictures that cannot be shown.
  cairo_surface_t* Picture(const char* source) {
    if (!source) return nullptr;
    // A failed load is also stored, as null, so each source is tried only once.
    const auto [entry, added] = pictures_.try_emplace(source);
    if (added) {
      // A source that names no local file leaves the entry null.
      if (std::optional<std::filesystem::path> file = LinkedFile(source, folder_)) entry->second.reset(LoadPicture(*file));
    }
    return entry->second.get();
  }

  void FindMetaRefresh() {
    // The first meta element with an http-equiv of refresh, in any case, whose content parses
    // wins; unparsable ones are skipped.
    for (const litehtml::element::ptr& meta : document_->root()->select_all("meta")) {
      const char* equiv = meta->get_attr("http-equiv");
      const char* content = meta->get_attr("content");
      if (equiv && content && platform::EqualsIgnoreCase(equiv, "refresh")) {
        meta_refresh_ = ParseRefreshContent(content);
        if (meta_refresh_) return;
      }
    }
  }

  // Lets HtmlDocument reach the engine's document and the recorded state.
  friend class HtmlDocument;

  // Boxes whose width depends on their content (table cells, floats, inline blocks, positioned
  // boxes) are laid out more than once for every such box around them, so the layout time grows
  // by a factor with every level; the deepest chain of them below element.
  static int ShrinkToFitNesting(const litehtml::element::ptr& element) {
    const litehtml::style_display display = element->get_display();
    const litehtml::element_position position = element->get_element_position();
    const bool shrinks = display == litehtml::display_table || display == litehtml::display_inline_table ||
                         display == litehtml::display_inline_block || element->get_float() != litehtml::float_none ||
                         position == litehtml::element_position_absolute || position == litehtml::element_position_fixed;
    // The deepest chain among the children, plus one when this element itself shrinks: a table
    // holding a cell that holds a float gives 2, since cells do not count.
    int deepest = 0;
    for (size_t i = 0; i < element->get_children_count(); ++i)
      deepest = std::max(deepest, ShrinkToFitNesting(element->get_child(static_cast<int>(i))));
    return deepest + (shrinks ? 1 : 0);
  }

  // Text elements give their text; hidden subtrees give nothing; block boxes are wrapped in
  // newlines, which TidyLines later turns into single line breaks.
  void AppendText(const litehtml::element::ptr& element, std::string& text) const {
    if (auto* word = dynamic_cast<litehtml::el_text*>(element.get())) {
      word->get_text(text);
      return;
    }
    const litehtml::style_display display = element->get_display();
    if (display == litehtml::display_none) return;
    const bool block = IsBlockDisplay(display);
    if (block) text += '\n';
    if (display == litehtml::display_table_cell) text += ' ';
    for (size_t i = 0; i < element->get_children_count(); ++i) AppendText(element->get_child(static_cast<int>(i)), text);
    if (block) text += '\n';
  }

  const std::filesystem::path file_;
  const std::filesystem::path folder_;
  std::string title_;
  // Set by FindMetaRefresh from the first usable refresh element; empty when there is none.
  std::optional<MetaRefresh> meta_refresh_;
  // The layout width, at least 1 once Layout has run; zero before.
  int width_ = 0;
  int view_height_ = 0;
  std::string cursor_;
  // Empty when no link was clicked.
  std::optional<std::string> clicked_;
  litehtml::context context_;
  std::unique_ptr<PangoContext, Release<g_object_unref>> pango_;
  // Keyed by the source exactly as the page writes it; a null surface marks a picture that cannot
  // be shown.
  std::map<std::string, std::unique_ptr<cairo_surface_t, Release<cairo_surface_destroy>>> pictures_;
  std::vector<Clip> clips_;
  // Counts import_css calls against kMaxStyleSheetImports.
  int imports_ = 0;
  // Last, to go first: its elements give their fonts back through delete_font.
  litehtml::document::ptr document_;
};

// The container parses the page first; a page nested too deep then throws HtmlError, and the
// container is freed with the half-built object.
HtmlDocument::HtmlDocument(const std::filesystem::path& file) : container_(std::make_unique<Container>(file)) {
  const litehtml::element::ptr root = container_->document_->root();
  if (root && Container::ShrinkToFitNesting(root) > kMaxShrinkToFitNesting) {
    throw HtmlError("the page " + file.string() + " cannot be shown: it nests tables, floats or inline blocks deeper than " +
                    std::to_string(kMaxShrinkToFitNesting) + " levels");
  }
}
HtmlDocument::~HtmlDocument() = default;

const std::filesystem::path& HtmlDocument::file() const { return container_->file_; }
const std::string& HtmlDocument::title() const { return container_->title_; }
const std::optional<MetaRefresh>& HtmlDocument::meta_refresh() const { return container_->meta_refresh_; }

// The width is at least 1 and the view height at least 0. media_changed re-evaluates media queries
// against the new size before render lays out again.
void HtmlDocument::Layout(int width, int view_height) {
  container_->width_ = std::max(width, 1);
  container_->view_height_ = std::max(view_height, 0);
  container_->document_->media_changed();
  container_->document_->render(container_->width_);
}

// The laid-out size, which can exceed the width or view height given to Layout.
int HtmlDocument::width() const { return container_->document_->width(); }
int HtmlDocument::height() const { return container_->document_->height(); }

void HtmlDocument::Draw(cairo_t* cr, int clip_x, int clip_y, int clip_width, int clip_height) {
  const litehtml::position clip(clip_x, clip_y, clip_width, clip_height);
  // Drawn with the document's origin at the context's origin; the engine skips boxes outside the
  // clip rectangle.
  container_->document_->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
}

bool HtmlDocument::MouseMove(int x, int y) {
  litehtml::position::vector changed;
  container_->document_->on_mouse_over(x, y, x, y, changed);
  // True when the element under the point asked for a pointer cursor, as links do.
  return container_->cursor_ == "pointer";
}

void HtmlDocument::MouseLeave() {
  litehtml::position::vector changed;
  container_->document_->on_mouse_leave(changed);
  // Cleared so that a later MouseMove starts from no cursor.
  container_->cursor_.clear();
}

std::optional<std::string> HtmlDocument::Click(int x, int y) {
  litehtml::position::vector changed;
  container_->clicked_.reset();
  // Press and release at the same point make a complete click, on which the engine reports an
  // anchor.
  container_->document_->on_lbutton_down(x, y, x, y, changed);
  container_->document_->on_lbutton_up(x, y, x, y, changed);
  // Leaves clicked_ empty for the next click; nullopt means no link was hit.
  return std::exchange(container_->clicked_, std::nullopt);
}

std::string HtmlDocument::VisibleText() const {
  std::string raw;
  if (const litehtml::element::ptr root = container_->document_->root()) container_->AppendText(root, raw);
  // "<p>Hi <b>there</b></p><p>x</p>" gives the raw "\nHi there\n\nx\n", tidied to "Hi there\nx\n".
  return TidyLines(raw);
}

}  // namespace quillset::ui::gtk
