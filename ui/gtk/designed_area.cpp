#include "ui/gtk/designed_area.h"

namespace quillset::ui::gtk {
namespace {

struct DesignedArea {
  GtkFixed parent;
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

void designed_area_class_init(DesignedAreaClass* type) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(type);
  widget->get_preferred_width = PreferredWidth;
  widget->get_preferred_height = PreferredHeight;
}

void designed_area_init(DesignedArea* area) {
  area->width = -1;
  area->height = -1;
}

}  // namespace

GtkWidget* NewDesignedArea() { return GTK_WIDGET(g_object_new(designed_area_get_type(), nullptr)); }

void SetDesignedSize(GtkWidget* area, int width, int height) {
  DesignedArea* designed = AreaOf(area);
  designed->width = width;
  designed->height = height;
  gtk_widget_queue_resize(area);
}

}  // namespace quillset::ui::gtk
