/*
 * Defines a GtkFixed subclass on which designed controls are placed, adding two things a plain
 * fixed area lacks: a size from the designer that replaces the measured request, and a Tab order
 * read from a list attached to the widget. SetDesignedSize stores the width and height and queues
 * a resize, after which PreferredWidth and PreferredHeight report those values. SetTabOrder
 * attaches the list that the Focus handler walks. Until either call is made, the area measures and
 * moves focus as a plain GtkFixed.
 */
#include "ui/gtk/designed_area.h"

#include <algorithm>

namespace quillset::ui::gtk {
namespace {

struct DesignedArea {
  GtkFixed parent;
  // A width or height of -1 means unset, and that dimension is measured by GtkFixed itself.
  int width;
  int height;
};

struct DesignedAreaClass {
  GtkFixedClass parent_class;
};

G_DEFINE_TYPE(DesignedArea, designed_area, GTK_TYPE_FIXED)

DesignedArea* AreaOf(GtkWidget* widget) { return G_TYPE_CHECK_INSTANCE_CAST(widget, designed_area_get_type(), DesignedArea); }

void PreferredWidth(GtkWidget* widget, int* minimum, int* natural) {
  DesignedArea* area = AreaOf(widget);
  if (area->width >= 0) {
    *minimum = *natural = area->width;
    return;
  }
  GTK_WIDGET_CLASS(designed_area_parent_class)->get_preferred_width(widget, minimum, natural);
}

void PreferredHeight(GtkWidget* widget, int* minimum, int* natural) {
  DesignedArea* area = AreaOf(widget);
  if (area->height >= 0) {
    *minimum = *natural = area->height;
    return;
  }
  GTK_WIDGET_CLASS(designed_area_parent_class)->get_preferred_height(widget, minimum, natural);
}

constexpr const char* kTabOrderKey = "quillset-tab-order";

// Tab and Shift+Tab go through the controls in their designed tab order; the toolkit's own order
// would follow their places on the area.
gboolean Focus(GtkWidget* widget, GtkDirectionType direction) {
  auto* order = static_cast<std::vector<GtkWidget*>*>(g_object_get_data(G_OBJECT(widget), kTabOrderKey));
  // Without an attached order, or for arrow and other non-Tab directions, the fixed area's own
  // focus handling runs.
  if (!order || (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD))
    return GTK_WIDGET_CLASS(designed_area_parent_class)->focus(widget, direction);
  std::vector<GtkWidget*> chain = *order;
  // Backward walks the same list reversed, so Shift+Tab from the third control reaches the second.
  if (direction == GTK_DIR_TAB_BACKWARD) std::reverse(chain.begin(), chain.end());
  GtkWidget* current = gtk_container_get_focus_child(GTK_CONTAINER(widget));
  auto next = chain.begin();
  if (current) {
    // The focused control may move the focus within itself first (a group's controls).
    if (gtk_widget_child_focus(current, direction)) return TRUE;
    // A focused child that is missing from the order leaves next at the end. The loop below then
    // finds nothing, and FALSE lets the focus move out of the area.
    next = std::find(chain.begin(), chain.end(), current);
    if (next != chain.end()) ++next;
  }
  // Hidden and insensitive controls are skipped, and the first control that accepts the focus
  // wins. After the last one, FALSE hands the move to the enclosing container, so Tab leaves the
  // area rather than wrapping around.
  for (; next != chain.end(); ++next)
    if (gtk_widget_is_visible(*next) && gtk_widget_is_sensitive(*next) && gtk_widget_child_focus(*next, direction))
      return TRUE;
  return FALSE;
}

void designed_area_class_init(DesignedAreaClass* type) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(type);
  widget->get_preferred_width = PreferredWidth;
  widget->get_preferred_height = PreferredHeight;
  widget->focus = Focus;
}

void designed_area_init(DesignedArea* area) {
  area->width = -1;
  area->height = -1;
}

}  // namespace

GtkWidget* NewDesignedArea() { return GTK_WIDGET(g_object_new(designed_area_get_type(), nullptr)); }

bool IsDesignedArea(GtkWidget* widget) { return G_TYPE_CHECK_INSTANCE_TYPE(widget, designed_area_get_type()); }

void SetTabOrder(GtkWidget* area, std::vector<GtkWidget*> order) {
  // The area owns its copy of the list, which GLib frees when a new order replaces it or when the
  // area is finalised.
  g_object_set_data_full(G_OBJECT(area), kTabOrderKey, new std::vector<GtkWidget*>(std::move(order)),
                         [](gpointer data) { delete static_cast<std::vector<GtkWidget*>*>(data); });
}

void SetDesignedSize(GtkWidget* area, int width, int height) {
  DesignedArea* designed = AreaOf(area);
  designed->width = width;
  designed->height = height;
  // The queued resize makes the new size take effect through PreferredWidth and PreferredHeight.
  gtk_widget_queue_resize(area);
}

}  // namespace quillset::ui::gtk
