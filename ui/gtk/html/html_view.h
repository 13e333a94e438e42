// The HTML viewer control: a scrolled page that follows its own links unless its owner takes
// them. The page is laid out again whenever the view's width changes.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/gtk/html/html_document.h"

namespace quillset::ui::gtk {

class HtmlView {
 public:
  HtmlView();
  ~HtmlView();
  HtmlView(const HtmlView&) = delete;
  HtmlView& operator=(const HtmlView&) = delete;

  // The control to place in a window (a GtkScrolledWindow); the view holds a reference.
  GtkWidget* widget() const { return scrolled_; }

  // Shows the page; throws HtmlError (the page shown before stays) when it cannot be shown.
  void Load(const std::filesystem::path& file);
  // The page shown; empty before the first Load.
  std::filesystem::path current_file() const;
  const HtmlDocument* document() const { return document_.get(); }

  // A clicked link's href, as written in the page. True: the owner took it. False: the view
  // follows it: a file link loads that page (relative to the current page's folder), an http:,
  // https: or mailto: link goes to the desktop.
  std::function<bool(const std::string& href)> on_link;
  // A page was loaded that asks for another after a delay (the target as written; empty: itself).
  std::function<void(int delay_seconds, std::string target)> on_meta_refresh;
  // A page was loaded; its title, empty without one.
  std::function<void(std::string title)> on_title;
  // A link the view follows itself could not be followed: the reason, naming the target.
  std::function<void(std::string message)> on_error;

 private:
  static gboolean Draw(GtkWidget* area, cairo_t* cr, HtmlView* view);
  static void Allocated(GtkWidget* viewport, GdkRectangle* allocation, HtmlView* view);
  static gboolean Motion(GtkWidget* area, GdkEventMotion* event, HtmlView* view);
  static gboolean Left(GtkWidget* area, GdkEventCrossing* event, HtmlView* view);
  static gboolean Pressed(GtkWidget* area, GdkEventButton* event, HtmlView* view);
  static gboolean Released(GtkWidget* area, GdkEventButton* event, HtmlView* view);
  static gboolean KeyPressed(GtkWidget* area, GdkEventKey* event, HtmlView* view);

  void Relayout(int width);
  void SetPointer(bool over_link);
  void Follow(const std::string& href);
  void UpdateAccessible();

  GtkWidget* scrolled_;
  GtkWidget* viewport_;
  GtkWidget* area_;
  std::unique_ptr<HtmlDocument> document_;
  int layout_width_ = 0;
  bool pointer_on_link_ = false;
};

}  // namespace quillset::ui::gtk
