// Controls drawn with cairo: images, shapes and bevels; the frames of animations and movies,
// which no player fills here; the HTML viewer's page; and the controls that draw nothing.
#include <cmath>
#include <cstdio>

#include "ui/gtk/control_kinds.h"
#include "ui/gtk/design_units.h"
#include "ui/gtk/html/html_view.h"
#include "ui/gtk/picture.h"

namespace quillset::ui::gtk {
namespace {

// When CssColor gives nothing for the designed colour, the source is an opaque gray at
// fallback_gray; Shape passes 1.0 (white) for brushes and 0.0 (black) for pens.
void SetSourceColor(cairo_t* cr, const std::string& designed, double fallback_gray) {
  GdkRGBA color{fallback_gray, fallback_gray, fallback_gray, 1.0};
  if (std::optional<std::string> css = CssColor(designed)) gdk_rgba_parse(&color, css->c_str());
  gdk_cairo_set_source_rgba(cr, &color);
}

// Images, shapes and bevels: a drawing area that asks the control how to paint itself.
class Drawn : public ControlWidget {
 public:
  // The drawing area is both the outer and the focus widget. A drawing area gets no button-release
  // events unless it asks for them, so the mask is added before the handler is connected.
  Drawn(View view, WindowContext& window) : ControlWidget(view, window) {
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_add_events(area, GDK_BUTTON_RELEASE_MASK);
    SetWidgets(area, area);
    // Paint gets the allocated size, not the designed one. Returning FALSE lets any later draw
    // handlers run too.
    g_signal_connect(area, "draw", SignalHandler([](GtkWidget* widget, cairo_t* cr, gpointer self) -> gboolean {
                       static_cast<Drawn*>(self)->Paint(cr, gtk_widget_get_allocated_width(widget),
                                                        gtk_widget_get_allocated_height(widget));
                       return FALSE;
                     }),
                     this);
    g_signal_connect(area, "button-release-event", SignalHandler([](GtkWidget*, GdkEventButton* event, gpointer self) {
                       auto* drawn = static_cast<Drawn*>(self);
                       // Only the left button counts. The model hears of it through Defer, after
                       // the signal has returned; a shape gets the mouse-up but never a click.
                       if (event->button != 1) return FALSE;
                       drawn->window().Defer([drawn] {
                         drawn->window().input().MouseUp(drawn->view(), false);
                         if (!Is(drawn->view(), "TShape")) drawn->window().input().Click(drawn->view());
                       });
                       return FALSE;
                     }),
                     this);
  }

 protected:
  virtual void Paint(cairo_t* cr, int width, int height) = 0;
  // Any property change repaints the whole area. Subclasses that cache something refresh it first
  // and then call this.
  void SyncOwn(std::string_view) override { gtk_widget_queue_draw(inner()); }
};

class Image final : public Drawn {
 public:
  using Drawn::Drawn;
  ~Image() override {
    if (picture_) g_object_unref(picture_);
  }

 protected:
  // The picture is decoded again only on a full sync (empty property) or a change to Picture.Data;
  // the old pixbuf is released before it is replaced.
  void SyncOwn(std::string_view property) override {
    if (property.empty() || SameProperty(property, "Picture.Data")) {
      if (picture_) g_object_unref(picture_);
      picture_ = DecodePicture(view().Binary("Picture.Data"));
    }
    Drawn::SyncOwn(property);
  }
  // Example: a 100x50 picture on a 200x200 area with Stretch gives scales 2 and 4; Proportional
  // makes both 2 (drawn 200x100), and Center then gives x = 0, y = (200 - 100) / 2 = 50. Without
  // Stretch it is drawn at its own size and clipped by the area.
  void Paint(cairo_t* cr, int width, int height) override {
    if (!picture_) return;
    const double picture_width = gdk_pixbuf_get_width(picture_), picture_height = gdk_pixbuf_get_height(picture_);
    double scale_x = 1, scale_y = 1;
    if (Boolean(view(), "Stretch")) {
      scale_x = width / picture_width;
      scale_y = height / picture_height;
      if (Boolean(view(), "Proportional")) scale_x = scale_y = std::min(scale_x, scale_y);
    }
    double x = 0, y = 0;
    if (Boolean(view(), "Center")) {
      x = (width - picture_width * scale_x) / 2;
      y = (height - picture_height * scale_y) / 2;
    }
    // The translation comes before the scale, so the offset is in area pixels, not picture pixels.
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale_x, scale_y);
    gdk_cairo_set_source_pixbuf(cr, picture_, 0, 0);
    cairo_paint(cr);
  }

 private:
  // Owned reference, released on replacement and in the destructor; Paint draws nothing while it
  // is null.
  GdkPixbuf* picture_ = nullptr;
};

class Shape final : public Drawn {
 public:
  using Drawn::Drawn;

 protected:
  // The outline is inset by half the pen so the stroke stays inside the area. Example: 100x60 with
  // pen 4 gives inset 2, w 96, h 56; a square or circle then has side 56 at x = 2 + 20 = 22, y =
  // 2. A pen width below 1 is taken as 1.
  void Paint(cairo_t* cr, int width, int height) override {
    const std::string shape = Text(view(), "Shape", "stRectangle");
    const double pen = static_cast<double>(std::max<int64_t>(1, Integer(view(), "Pen.Width", 1)));
    const double inset = pen / 2, w = width - pen, h = height - pen;
    const bool square = shape.find("Square") != std::string::npos || shape == "stCircle";
    const double side = std::min(w, h);
    const double x = inset + (square ? (w - side) / 2 : 0), y = inset + (square ? (h - side) / 2 : 0);
    const double sw = square ? side : w, sh = square ? side : h;
    if (shape == "stEllipse" || shape == "stCircle") {
      // The ellipse is a unit circle under a scaled matrix. Restoring the matrix keeps the path as
      // built but lets the later stroke use an unscaled line width.
      cairo_save(cr);
      cairo_translate(cr, x + sw / 2, y + sh / 2);
      cairo_scale(cr, sw / 2, sh / 2);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
    } else if (shape.find("Round") != std::string::npos) {
      // The corner radius is a quarter of the shorter side. The four arcs run clockwise from the
      // top right, and the new sub-path keeps a line from being drawn from any earlier current
      // point.
      const double r = std::min(sw, sh) / 4;
      cairo_new_sub_path(cr);
      cairo_arc(cr, x + sw - r, y + r, r, -M_PI / 2, 0);
      cairo_arc(cr, x + sw - r, y + sh - r, r, 0, M_PI / 2);
      cairo_arc(cr, x + r, y + sh - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
    } else {
      cairo_rectangle(cr, x, y, sw, sh);
    }
    // fill_preserve keeps the path for the stroke. The final new_path clears whatever path is left
    // over, for example when the pen is clear and only the fill ran.
    if (Text(view(), "Brush.Style", "bsSolid") != "bsClear") {
      SetSourceColor(cr, Text(view(), "Brush.Color", "clWhite"), 1.0);
      cairo_fill_preserve(cr);
    }
    if (Text(view(), "Pen.Style", "psSolid") != "psClear") {
      SetSourceColor(cr, Text(view(), "Pen.Color", "clBlack"), 0.0);
      cairo_set_line_width(cr, pen);
      cairo_stroke(cr);
    }
    cairo_new_path(cr);
  }
};

// A bevel: its lines in the two shades of a sunken or raised edge.
class Bevel final : public Drawn {
 public:
  using Drawn::Drawn;

 protected:
  // Lines sit on half-pixel coordinates so a 1-pixel line covers whole pixels. The first shade is
  // used for the top and left edges (dark when lowered, light when raised) and the second for the
  // bottom and right. bsBox and bsFrame draw the same four lines, and an unknown shape draws
  // nothing.
  void Paint(cairo_t* cr, int width, int height) override {
    const bool lowered = Text(view(), "Style", "bsLowered") == "bsLowered";
    const double dark = 0.5, light = 1.0;
    auto line = [&](double shade, double x1, double y1, double x2, double y2) {
      cairo_set_source_rgb(cr, shade, shade, shade);
      cairo_move_to(cr, x1, y1);
      cairo_line_to(cr, x2, y2);
      cairo_stroke(cr);
    };
    cairo_set_line_width(cr, 1);
    const double first = lowered ? dark : light, second = lowered ? light : dark;
    const double right = width - 0.5, bottom = height - 0.5;
    const std::string shape = Text(view(), "Shape", "bsBox");
    if (shape == "bsTopLine" || shape == "bsBox" || shape == "bsFrame") line(first, 0, 0.5, width, 0.5);
    if (shape == "bsTopLine") line(second, 0, 1.5, width, 1.5);
    if (shape == "bsBottomLine") {
      line(first, 0, bottom - 1, width, bottom - 1);
      line(second, 0, bottom, width, bottom);
    }
    if (shape == "bsLeftLine") {
      line(first, 0.5, 0, 0.5, height);
      line(second, 1.5, 0, 1.5, height);
    }
    if (shape == "bsRightLine") {
      line(first, right - 1, 0, right - 1, height);
      line(second, right, 0, right, height);
    }
    if (shape == "bsBox" || shape == "bsFrame") {
      line(first, 0.5, 0, 0.5, height);
      line(second, 0, bottom, width, bottom);
      line(second, right, 0, right, height);
    }
  }
};

// Frames that show a caption and nothing else: no animation or movie player exists here.
class CaptionFrame final : public ControlWidget {
 public:
  // The frame is both the outer and the focus widget; the label inside wraps so a long caption
  // stays within the designed width.
  CaptionFrame(View view, WindowContext& window) : ControlWidget(view, window) {
    GtkWidget* frame = gtk_frame_new(nullptr);
    label_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
    gtk_container_add(GTK_CONTAINER(frame), label_);
    SetWidgets(frame, frame);
  }

 protected:
  // Only a full sync or a Caption change sets the text, which passes through window().Shown first.
  void SyncOwn(std::string_view property) override {
    if (property.empty() || SameProperty(property, "Caption"))
      gtk_label_set_text(GTK_LABEL(label_), window().Shown(Text(view(), "Caption")).c_str());
  }

 private:
  GtkWidget* label_;
};

// The HTML viewer: the page the model names, or its caption when there is none. The model
// decides about every link first; a meta refresh goes to it as well.
class HtmlViewer final : public ControlWidget {
 public:
  // A stack switches between the page and the caption label, while the page widget is the focus
  // widget. Page errors are only printed to stderr.
  HtmlViewer(View view, WindowContext& window) : ControlWidget(view, window) {
    stack_ = gtk_stack_new();
    caption_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(caption_), TRUE);
    gtk_stack_add_named(GTK_STACK(stack_), page_.widget(), "page");
    gtk_stack_add_named(GTK_STACK(stack_), caption_, "caption");
    SetWidgets(stack_, page_.widget());
    page_.on_link = [this](const std::string& href) { return this->window().input().LinkClicked(this->view(), href); };
    page_.on_meta_refresh = [this](int delay, const std::string& target) {
      this->window().input().MetaRefresh(this->view(), delay, target);
    };
    page_.on_error = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
  }

 protected:
  // Only a full sync or a CurrentFile or Caption change has any effect.
  void SyncOwn(std::string_view property) override {
    if (!property.empty() && !SameProperty(property, "CurrentFile") && !SameProperty(property, "Caption")) return;
    const std::string file = Text(view(), "CurrentFile");
    const platform::HostPaths* paths = window().paths();
    // No host path means the caption is shown: no file named, no path mapping in the window, or a
    // name that ToHost cannot map.
    std::optional<std::string> host = file.empty() || !paths ? std::nullopt : paths->ToHost(file);
    std::string shown_instead = Text(view(), "Caption");
    if (host) {
      try {
        // The page is loaded only when its host path differs from the loaded one, so a Caption
        // change does not reload it. When Load throws HtmlError, the error's message is shown in
        // place of the caption.
        if (page_.current_file() != std::filesystem::path(*host)) page_.Load(*host);
        gtk_stack_set_visible_child_name(GTK_STACK(stack_), "page");
        return;
      } catch (const HtmlError& error) {
        shown_instead = error.what();
      }
    }
    gtk_label_set_text(GTK_LABEL(caption_), window().Shown(shown_instead).c_str());
    gtk_stack_set_visible_child_name(GTK_STACK(stack_), "caption");
  }

 private:
  HtmlView page_;
  GtkWidget* stack_;
  GtkWidget* caption_;
};

// The glass frame and the form shape change how the window itself looks on their system;
// here they draw nothing.
class Nothing final : public ControlWidget {
 public:
  using ControlWidget::ControlWidget;

 protected:
  // Syncing does nothing, so property changes leave the widget as built.
  void SyncOwn(std::string_view) override {}
};

}  // namespace

// Any kind not named here gets a control that draws nothing.
Made MakeDrawn(View view, WindowContext& window) {
  if (Is(view, "TImage")) return std::make_unique<Image>(view, window);
  if (Is(view, "TShape")) return std::make_unique<Shape>(view, window);
  if (Is(view, "TBevel")) return std::make_unique<Bevel>(view, window);
  if (Is(view, "THTMLViewer")) return std::make_unique<HtmlViewer>(view, window);
  if (Is(view, "TAnimate") || Is(view, "TFlashFrame")) return std::make_unique<CaptionFrame>(view, window);
  return std::make_unique<Nothing>(view, window);
}

}  // namespace quillset::ui::gtk
