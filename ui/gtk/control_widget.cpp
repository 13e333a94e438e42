/*
 * Implements the shared base of the form's controls. It wraps one or two GTK widgets, mirrors the
 * model's properties onto them, and reports focus and released keys back as FormInput calls. A
 * subclass builds its widgets and hands them to SetWidgets. The owner then calls Place once to
 * position the control and mirror every property, and calls Sync for each later change; both run
 * under a Mirroring guard, so signals fired by these updates are not taken as the user's. Sync
 * handles geometry, visibility, sensitivity, hints and style itself and passes any other name to
 * the subclass's SyncOwn, while CreateControlWidget picks the maker for a control's class.
 */
#include "ui/gtk/control_widget.h"

#include <array>
#include <utility>

#include "platform/text_case.h"
#include "ui/gtk/control_kinds.h"
#include "ui/gtk/design_units.h"
#include "ui/gtk/virtual_keys.h"

namespace quillset::ui::gtk {

// Class names compare case-insensitively, so "tpanel" matches a table entry "TPanel".
bool Is(const platform::ControlView& view, std::string_view class_name) {
  return platform::EqualsIgnoreCase(view.ClassName(), class_name);
}

bool SameProperty(std::string_view a, std::string_view b) { return platform::EqualsIgnoreCase(a, b); }

void WindowContext::Defer(std::function<void()> action) {
  struct Deferred {
    std::shared_ptr<bool> alive;
    std::function<void()> action;
  };
  // Each deferred action holds a share of the context's alive flag, which the context's destructor
  // sets to false. An idle callback that fires after the window is gone therefore skips the action
  // instead of reaching its controls.
  auto* deferred = new Deferred{alive_, std::move(action)};
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Deferred*>(data);
        if (*d->alive) d->action();
        // The source runs once; removing it makes GLib call the destroy notify below, which frees
        // the Deferred whether or not the action ran.
        return G_SOURCE_REMOVE;
      },
      deferred, [](gpointer data) { delete static_cast<Deferred*>(data); });
}

ControlWidget::ControlWidget(const platform::ControlView& view, WindowContext& window) : view_(view), window_(window) {}

ControlWidget::~ControlWidget() {
  // Releases the references taken by SetWidgets on the outer widget and by SyncStyle on the
  // provider; either may still be null.
  if (css_) g_object_unref(css_);
  if (outer_) g_object_unref(outer_);
}

void ControlWidget::SetWidgets(GtkWidget* outer, GtkWidget* inner) {
  outer_ = outer;
  inner_ = inner;
  // Held until the control goes, whoever else lets the widget go first.
  g_object_ref_sink(outer_);
  // Shows every child now; the model's Visible is applied afterwards by Sync("Visible"), and only
  // to the outer widget.
  gtk_widget_show_all(outer_);
  // The form-wide style sits one step below application priority, so a control's own CSS from
  // SyncStyle, added at application priority, overrides it.
  if (GtkStyleProvider* form_style = window_.form_style())
    for (GtkWidget* widget : {outer_, inner_})
      gtk_style_context_add_provider(gtk_widget_get_style_context(widget), form_style,
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
  AtkObject* accessible = gtk_widget_get_accessible(inner_);
  const std::string name(view_.Name());
  // The accessible id and the widget name both take the control's designed name, so the widget can
  // be found by that name.
  atk_object_set_accessible_id(accessible, name.c_str());
  gtk_widget_set_name(inner_, name.c_str());
  g_signal_connect(inner_, "focus-in-event", SignalHandler([](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* control = static_cast<ControlWidget*>(self);
                     // Focus arriving while the window mirrors the model is not reported, so a
                     // focus move caused by syncing is not echoed back as the user's; returning
                     // FALSE lets the toolkit handle the event as usual.
                     if (!control->window_.mirroring()) control->window_.input().Focused(control->view_);
                     return FALSE;
                   }),
                   this);
}

void ControlWidget::ForwardKeys(GtkWidget* widget) {
  g_signal_connect(widget, "key-release-event", SignalHandler([](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                     auto* control = static_cast<ControlWidget*>(self);
                     const int key = VirtualKey(event->keyval);
                     // Keys for which VirtualKey returns 0 are dropped; the others reach the model
                     // later, from the main loop, through Defer.
                     if (key) control->window_.Defer([control, key] { control->window_.input().KeyUp(control->view_, key); });
                     return FALSE;
                   }),
                   this);
}

GtkWidget* InScrolledFrame(GtkWidget* content) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(scrolled), content);
  return scrolled;
}

void ControlWidget::SetAccessibleName(const std::string& name) {
  atk_object_set_name(gtk_widget_get_accessible(inner_), window().Shown(name).c_str());
}

void ControlWidget::Place(GtkFixed* parent) {
  parent_ = parent;
  // The widget goes in at 0,0 first; SyncGeometry below then moves it to the designed Left and
  // Top.
  if (outer_ && parent_) gtk_fixed_put(parent_, outer_, 0, 0);
  // Everything below sets widgets from the model, so their change signals must not count as user
  // input.
  WindowContext::Mirroring mirroring(window_);
  SyncGeometry();
  SyncStyle();
  for (std::string_view property : {"Visible", "Enabled", "Hint"}) Sync(property);
  // An empty name makes SyncOwn mirror all of the control's own properties; content is filled in
  // last, after those properties are set.
  SyncOwn("");
  SyncContent();
}

void ControlWidget::Sync(std::string_view property) {
  if (!outer_) return;
  WindowContext::Mirroring mirroring(window_);
  // A geometry change moves and resizes the widget and still passes the name on to SyncOwn,
  // because a container also tracks Width and Height itself.
  static constexpr std::array<std::string_view, 4> kGeometry = {"Left", "Top", "Width", "Height"};
  for (std::string_view geometry : kGeometry)
    if (SameProperty(property, geometry)) {
      SyncGeometry();
      return SyncOwn(property);
    }
  if (SameProperty(property, "Visible")) {
    gtk_widget_set_visible(outer_, Boolean(view_, "Visible", true));
  } else if (SameProperty(property, "Enabled")) {
    gtk_widget_set_sensitive(outer_, Boolean(view_, "Enabled", true));
  } else if (SameProperty(property, "Hint") || SameProperty(property, "ShowHint")) {
    // Designed dialogs use the hint to bind a variable; it is shown only when asked for.
    const bool shown = Boolean(view_, "ShowHint") && !Text(view_, "Hint").empty();
    // A null text removes any tooltip the control had before.
    gtk_widget_set_tooltip_text(inner_, shown ? window().Shown(Text(view_, "Hint")).c_str() : nullptr);
  } else if ((property.size() > 5 && SameProperty(property.substr(0, 5), "Font.")) || SameProperty(property, "Color") ||
             SameProperty(property, "ParentFont") || SameProperty(property, "ParentColor")) {
    SyncStyle();
  } else {
    // Every other name is the subclass's to mirror.
    SyncOwn(property);
  }
}

void ControlWidget::Focus() {
  if (inner_) gtk_widget_grab_focus(inner_);
}

void ControlWidget::SyncGeometry() {
  if (!parent_) return;
  const int width = static_cast<int>(Integer(view_, "Width")), height = static_cast<int>(Integer(view_, "Height"));
  gtk_fixed_move(parent_, outer_, static_cast<int>(Integer(view_, "Left")), static_cast<int>(Integer(view_, "Top")));
  // A width or height of 0 or less asks for no request in that dimension. For example, Width 0 and
  // Height 21 give a request of (-1, 21): the natural width and exactly 21 high.
  gtk_widget_set_size_request(outer_, width > 0 ? width : -1, height > 0 ? height : -1);
}

void ControlWidget::SyncStyle() {
  std::string css = CssFont(view_);
  // The control's own Color applies when ParentColor is False or is absent. For example, with
  // ParentColor unset and Color clRed, the rule gets "background-color: #ff0000;". The background
  // image is cleared so a themed image cannot cover the colour.
  if (!Boolean(view_, "ParentColor", true) || !view_.Property("ParentColor"))
    if (std::optional<std::string> color = CssColor(Text(view_, "Color")))
      css += " background-color: " + *color + "; background-image: none;";
  // With no CSS and no provider yet there is nothing to clear, so no provider is made. Once a
  // provider exists it stays and is reloaded, so an emptied rule also wipes earlier declarations.
  if (css.empty() && !css_) return;
  if (!css_) {
    css_ = gtk_css_provider_new();
    for (GtkWidget* widget : {outer_, inner_})
      gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css_),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  const std::string rule = "* { " + css + " }";
  // Each load replaces the provider's previous rules; parse errors are not reported.
  gtk_css_provider_load_from_data(css_, rule.c_str(), -1, nullptr);
}

std::unique_ptr<ControlWidget> CreateControlWidget(const platform::ControlView& view, WindowContext& window) {
  using Maker = Made (*)(View, WindowContext&);
  struct Kind {
    std::string_view class_name;
    Maker make;
  };
  // The table is searched in order, case-insensitively, and the first match's maker builds the
  // widget. A class not listed here gets null.
  static constexpr std::array<Kind, 39> kKinds = {{
      {"TLabel", MakeLabel},           {"TStaticText", MakeLabel},         {"TEdit", MakeEdit},
      {"TMaskEdit", MakeEdit},         {"TMemo", MakeMemo},                {"TRichEdit", MakeMemo},
      {"TButton", MakeButton},         {"TBitBtn", MakeButton},            {"TSpeedButton", MakeButton},
      {"TRzBmpButton", MakeButton},    {"TRzCheckBox", MakeCheckBox},      {"TRzRadioButton", MakeRadioButton},
      {"TListBox", MakeListBox},       {"TCheckListBox", MakeListBox},     {"TComboBox", MakeComboBox},
      {"TTreeView", MakeTreeView},     {"TFileListBox", MakeFolderControl}, {"TDirectoryListBox", MakeFolderControl},
      {"TDriveComboBox", MakeFolderControl}, {"TFilterComboBox", MakeFolderControl},
      {"TPTShellTree", MakeFolderControl},   {"TPTShellList", MakeFolderControl},
      {"TPTShellCombo", MakeFolderControl},  {"TProgressBar", MakeRange},  {"TGauge", MakeRange},
      {"TTrackBar", MakeRange},        {"TUpDown", MakeRange},             {"TPanel", MakeContainer},
      {"TGroupBox", MakeContainer},    {"TPageControl", MakeContainer},    {"TTabSheet", MakeContainer},
      {"TImage", MakeDrawn},           {"TShape", MakeDrawn},              {"TBevel", MakeDrawn},
      {"TAnimate", MakeDrawn},         {"TFlashFrame", MakeDrawn},         {"THTMLViewer", MakeDrawn},
      {"TRzFormShape", MakeDrawn},     {"TVistaGlass", MakeDrawn},
  }};
  for (const Kind& kind : kKinds)
    if (Is(view, kind.class_name)) return kind.make(view, window);
  return nullptr;
}

}  // namespace quillset::ui::gtk
