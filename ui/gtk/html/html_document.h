// A page of the setup's HTML viewer, laid out and drawn without a widget: the page file is read
// from the host, laid out at a width with Pango's fonts, and drawn into any cairo context. Images
// and style sheets come from files beside the page; nothing is fetched from the network.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ui/gtk/html/page_source.h"

namespace quillset::ui::gtk {

class HtmlDocument {
 public:
  // Reads and parses the page; throws HtmlError naming the file when it cannot be shown.
  explicit HtmlDocument(const std::filesystem::path& file);
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  const std::filesystem::path& file() const;
  const std::string& title() const;  // the text of <title>, empty without one
  // The page's <meta http-equiv="refresh">, when it has one that names a delay.
  const std::optional<MetaRefresh>& meta_refresh() const;

  // Lays the page out for a view of this size (the height only matters to fixed positions and
  // to media queries); height() is then the whole page's.
  void Layout(int width, int view_height);
  int width() const;
  int height() const;

  // Draws the part of the page in the clip rectangle (page coordinates) with the page's origin
  // at the context's current origin. Needs a Layout first.
  void Draw(cairo_t* cr, int clip_x, int clip_y, int clip_width, int clip_height);

  // The pointer at a page point: whether it is over a link (the view shows a hand).
  bool MouseMove(int x, int y);
  void MouseLeave();
  // A click (press and release) at a page point: the href of the link there, if any.
  std::optional<std::string> Click(int x, int y);

  // The page's visible text, one line per block: what assistive technology reads.
  std::string VisibleText() const;

 private:
  class Container;
  std::unique_ptr<Container> container_;
};

}  // namespace quillset::ui::gtk
