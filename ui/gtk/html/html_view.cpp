/*
 * Wraps an HtmlDocument in a GTK scrolled window whose drawing area is sized to the laid-out page,
 * so the area's coordinates are page coordinates. Load swaps in a new document and lays it out at
 * the viewport's width, and later the viewport's size-allocate signal lays it out again only when
 * that width changes. Drawing, pointer motion and clicks on the area are passed to the document. A
 * clicked href goes first to the owner's on_link, and otherwise to Follow, which opens web and
 * mail links on the desktop or loads a linked file. A layout_width_ of 0 marks a document not yet
 * laid out, and Draw draws nothing until then.
 */
#include "ui/gtk/html/html_view.h"

#include <algorithm>

#include "platform/text_case.h"

namespace quillset::ui::gtk {

// The view holds all three widgets: a window destroyed before the view leaves them valid for the
// view's destructor.
HtmlView::HtmlView()
    : scrolled_(GTK_WIDGET(g_object_ref_sink(gtk_scrolled_window_new(nullptr, nullptr)))),
      viewport_(GTK_WIDGET(g_object_ref_sink(gtk_viewport_new(nullptr, nullptr)))),
      area_(GTK_WIDGET(g_object_ref_sink(gtk_drawing_area_new()))) {
  // The page wraps to the view's width: only the vertical bar.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport_), GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(viewport_), area_);
  gtk_container_add(GTK_CONTAINER(scrolled_), viewport_);
  // Focus lets the area receive the key presses that KeyPressed turns into scrolling; Pressed
  // takes focus on a click.
  gtk_widget_set_can_focus(area_, TRUE);
  // A drawing area gets none of these events unless it asks for them.
  gtk_widget_add_events(area_, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK |
                                   GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK);
  g_signal_connect(area_, "draw", G_CALLBACK(Draw), this);
  // Width changes come from the viewport, whose allocation is the visible width, not from the
  // area, whose height follows the page.
  g_signal_connect(viewport_, "size-allocate", G_CALLBACK(Allocated), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(Motion), this);
  g_signal_connect(area_, "leave-notify-event", G_CALLBACK(Left), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(Pressed), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(Released), this);
  g_signal_connect(area_, "key-press-event", G_CALLBACK(KeyPressed), this);
  // UpdateAccessible later gives this object the title as its name and the visible text as its
  // description.
  atk_object_set_role(gtk_widget_get_accessible(area_), ATK_ROLE_DOCUMENT_FRAME);
  gtk_widget_show_all(scrolled_);
}

HtmlView::~HtmlView() {
  // A window may keep the widgets a while longer; they must not call back into this object.
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(viewport_, this);
  g_object_unref(area_);
  g_object_unref(viewport_);
  g_object_unref(scrolled_);
}

void HtmlView::Load(const std::filesystem::path& file) {
  // The new document is built before document_ is replaced, so when its constructor throws
  // HtmlError the page shown before and its layout stay as they were.
  auto page = std::make_unique<HtmlDocument>(file);
  document_ = std::move(page);
  // Zero makes Relayout lay the new page out even at the old width, and keeps Draw from drawing
  // until that happens.
  layout_width_ = 0;
  // SetPointer does nothing while the area has no window, so the flag is cleared here as well.
  pointer_on_link_ = false;
  SetPointer(false);
  const int width = gtk_widget_get_allocated_width(viewport_);
  // An area not yet allocated reports a width of 1; the page is then laid out from Allocated once
  // the viewport gets its real width.
  if (width > 1) Relayout(width);
  // Each new page starts at its top.
  gtk_adjustment_set_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled_)), 0);
  gtk_widget_queue_draw(area_);
  UpdateAccessible();
  // The callbacks run last, once the view's state describes the new page.
  if (on_title) on_title(document_->title());
  if (on_meta_refresh && document_->meta_refresh())
    on_meta_refresh(document_->meta_refresh()->delay_seconds, document_->meta_refresh()->target);
}

std::filesystem::path HtmlView::current_file() const { return document_ ? document_->file() : std::filesystem::path(); }

void HtmlView::Relayout(int width) {
  // An allocation with an unchanged width, such as one the size request below can bring about,
  // ends here without a second layout.
  if (!document_ || width == layout_width_) return;
  layout_width_ = width;
  // The scrolled window's height is the visible height that fixed positions and media queries use.
  document_->Layout(width, gtk_widget_get_allocated_height(scrolled_));
  // A width of -1 leaves the width free; the height request makes the scrollable extent the page's
  // full height.
  gtk_widget_set_size_request(area_, -1, document_->height());
  gtk_widget_queue_draw(area_);
}

void HtmlView::UpdateAccessible() {
  AtkObject* accessible = gtk_widget_get_accessible(area_);
  // Needs document_ set; Load calls it only after the assignment.
  atk_object_set_name(accessible, document_->title().c_str());
  atk_object_set_description(accessible, document_->VisibleText().c_str());
}

void HtmlView::SetPointer(bool over_link) {
  GdkWindow* window = gtk_widget_get_window(area_);
  // Before the area is realized it has no GdkWindow, and pointer_on_link_ is left unchanged.
  if (!window) return;
  pointer_on_link_ = over_link;
  // A null cursor makes the window use its parent's cursor again.
  GdkCursor* cursor = over_link ? gdk_cursor_new_from_name(gdk_window_get_display(window), "pointer") : nullptr;
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

void HtmlView::Follow(const std::string& href) {
  // Schemes match in any case, so "HTTPS:" counts too, but the href is passed on as written.
  const std::string lower = platform::LowerCase(href);
  if (lower.starts_with("http:") || lower.starts_with("https:") || lower.starts_with("mailto:")) {
    // The parent is the top-level window only when the view sits in one; otherwise none is given.
    GtkWidget* toplevel = gtk_widget_get_toplevel(scrolled_);
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, href.c_str(),
                                GDK_CURRENT_TIME, &error)) {
      if (on_error) on_error("could not open " + href + ": " + error->message);
      g_error_free(error);
    }
    return;
  }
  // A bare fragment loads nothing.
  if (href.starts_with("#")) return;  // a place on this page: the page has no named places to scroll to
  // Relative paths resolve against the folder of the page now shown; LinkedFile rejects other
  // schemes and hrefs left empty once query and fragment are cut.
  const std::optional<std::filesystem::path> file = LinkedFile(href, current_file().parent_path());
  if (!file) {
    if (on_error) on_error("cannot follow the link " + href + ": not a page file");
    return;
  }
  try {
    Load(*file);
  } catch (const HtmlError& error) {
    // Load keeps the current page on failure, so only the message is passed on.
    if (on_error) on_error(error.what());
  }
}

gboolean HtmlView::Draw(GtkWidget*, cairo_t* cr, HtmlView* view) {
  // Nothing is drawn before the first layout; FALSE lets other draw handlers run.
  if (!view->document_ || view->layout_width_ == 0) return FALSE;
  GdkRectangle clip;
  // The clip is in the area's coordinates, which equal page coordinates because the area spans
  // exactly the page.
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return FALSE;
  view->document_->Draw(cr, clip.x, clip.y, clip.width, clip.height);
  return FALSE;
}

// Runs for every allocation of the viewport; Relayout ignores those whose width has not changed.
void HtmlView::Allocated(GtkWidget*, GdkRectangle* allocation, HtmlView* view) { view->Relayout(allocation->width); }

gboolean HtmlView::Motion(GtkWidget*, GdkEventMotion* event, HtmlView* view) {
  if (!view->document_) return FALSE;
  // Event coordinates are relative to the area and so already page coordinates; fractions are
  // dropped.
  const bool over_link = view->document_->MouseMove(static_cast<int>(event->x), static_cast<int>(event->y));
  // The cursor is replaced only when the pointer crosses onto or off a link, not on every motion.
  if (over_link != view->pointer_on_link_) view->SetPointer(over_link);
  return FALSE;
}

gboolean HtmlView::Left(GtkWidget*, GdkEventCrossing*, HtmlView* view) {
  if (view->document_) view->document_->MouseLeave();
  if (view->pointer_on_link_) view->SetPointer(false);
  return FALSE;
}

gboolean HtmlView::Pressed(GtkWidget* area, GdkEventButton*, HtmlView*) {
  // FALSE lets the press go on to other handlers; the link is acted on at release.
  gtk_widget_grab_focus(area);
  return FALSE;
}

gboolean HtmlView::Released(GtkWidget*, GdkEventButton* event, HtmlView* view) {
  // Only the primary button follows links.
  if (event->button != GDK_BUTTON_PRIMARY || !view->document_) return FALSE;
  const std::optional<std::string> href = view->document_->Click(static_cast<int>(event->x), static_cast<int>(event->y));
  if (!href) return FALSE;
  // The owner may load another page or close the window: nothing of the old page is used after.
  if (view->on_link && view->on_link(*href)) return TRUE;
  // Follow may replace document_ through Load; TRUE marks the release as handled either way.
  view->Follow(*href);
  return TRUE;
}

gboolean HtmlView::KeyPressed(GtkWidget*, GdkEventKey* event, HtmlView* view) {
  GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view->scrolled_));
  // Arrow keys move by the step increment, and page keys and space by the page increment: a value
  // of 100 with a page increment of 400 gives 500 on Page Down.
  const double step = gtk_adjustment_get_step_increment(vertical);
  const double page = gtk_adjustment_get_page_increment(vertical);
  const double value = gtk_adjustment_get_value(vertical);
  double target = value;
  switch (event->keyval) {
    case GDK_KEY_Up: case GDK_KEY_KP_Up: target = value - step; break;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: target = value + step; break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: target = value - page; break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: case GDK_KEY_space: target = value + page; break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: target = gtk_adjustment_get_lower(vertical); break;
    // End asks for the upper bound, and the adjustment clamps it to upper minus the page size, the
    // last full screen.
    case GDK_KEY_End: case GDK_KEY_KP_End: target = gtk_adjustment_get_upper(vertical); break;
    // Any other key, such as Tab, is left for GTK to handle.
    default: return FALSE;
  }
  // the adjustment keeps the value within the page's extent
  gtk_adjustment_set_value(vertical, target);
  return TRUE;
}

}  // namespace quillset::ui::gtk
