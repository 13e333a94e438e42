/*
 * A toplevel GTK window for one form of the model. It builds a widget for each child view on a
 * designed area, keeps the window's title, size, border, position, font and colour in step with
 * the form's properties, and passes closing, moving, minimising, keys and the window menu to the
 * form's input. Build makes a fresh WindowContext and widgets, and Recreate drops everything and
 * builds again; PropertyChanged, ContentChanged and Focus reach a control through by_view_.
 * Showing modally blocks the owner until Hide or destruction, and widget changes made for the
 * model run inside WindowContext::Mirroring.
 */
#include "ui/gtk/form_window.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "ui/gtk/design_units.h"
#include "ui/gtk/designed_area.h"
#include "ui/gtk/popup_menu.h"

namespace quillset::ui::gtk {
namespace {

// Keeps a pointer to a widget that the toolkit clears when the widget goes.
void Watch(GtkWidget*& widget) {
  // The weak pointer sets the variable to null when the widget is finalized. Unwatch must be
  // called before the variable is reused or goes away, and it clears the variable too.
  if (widget) g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
}

void Unwatch(GtkWidget*& widget) {
  if (widget) g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
  widget = nullptr;
}

}  // namespace

FormWindow::FormWindow(const platform::ControlView& form, platform::FormInput& input, const platform::HostPaths* paths,
                       const DisplayText& text, uintptr_t handle)
    : form_(form), input_(input), paths_(paths), text_(text), handle_(handle), window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
  // The window holds its own reference, which the destructor drops after destroying the widget.
  // The accessible id is the form's name.
  g_object_ref_sink(window_);
  atk_object_set_accessible_id(gtk_widget_get_accessible(window_), std::string(form.Name()).c_str());
  g_signal_connect(window_, "delete-event", SignalHandler([](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* window = static_cast<FormWindow*>(self);
                     // Returning TRUE keeps the window open: closing is refused while another form
                     // blocks this one, or when the model declines.
                     return window->blocked_ > 0 || !window->input_.CloseRequested();
                   }),
                   this);
  g_signal_connect(window_, "key-press-event", SignalHandler([](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                     return static_cast<FormWindow*>(self)->KeyPressed(event);
                   }),
                   this);
  // The window menu: a right click where no control takes it.
  g_signal_connect(window_, "button-press-event", SignalHandler([](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     if (event->type != GDK_BUTTON_PRESS || event->button != 3) return FALSE;
                     static_cast<FormWindow*>(self)->ShowWindowMenu();
                     return TRUE;
                   }),
                   this);
  g_signal_connect(window_, "configure-event", SignalHandler([](GtkWidget* widget, GdkEventConfigure*, gpointer self) -> gboolean {
                     auto* window = static_cast<FormWindow*>(self);
                     // A move is reported only while the window is shown and built and not
                     // mirroring. It is also reported only when the position differs from Left and
                     // Top, so a move made from the model is not sent back.
                     if (!gtk_widget_get_visible(widget) || !window->context_ || window->context_->mirroring())
                       return FALSE;
                     int left = 0, top = 0;
                     gtk_window_get_position(GTK_WINDOW(widget), &left, &top);
                     if (left != Integer(window->form_, "Left") || top != Integer(window->form_, "Top"))
                       window->input_.Moved(left, top);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "window-state-event", SignalHandler([](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
                     auto* window = static_cast<FormWindow*>(self);
                     // This runs only when the iconified bit has just turned on, not on every
                     // state change, and the model is told later through Defer.
                     const bool iconified = (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
                                            (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
                     if (iconified && window->context_) window->context_->Defer([window] { window->input_.Minimized(); });
                     return FALSE;
                   }),
                   this);
  // The controls are built when the form is first recreated or shown: a form is recreated
  // before every showing, and start-up creates the windows of every dialog it loads.
}

FormWindow::~FormWindow() {
  // The owner is released first so it is unblocked. Controls are cleared before the context
  // because they were built holding a reference to it.
  ReleaseOwner();
  Unwatch(focus_before_block_);
  controls_.clear();
  context_.reset();
  if (css_) g_object_unref(css_);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

void FormWindow::Recreate() {
  // by_view_ points into controls_, so it is cleared first. Destroying client_ destroys every
  // control widget placed on it.
  by_view_.clear();
  controls_.clear();
  if (client_) gtk_widget_destroy(client_);
  client_ = nullptr;
  Build();
}

void FormWindow::Build() {
  // A new context: clicks deferred by the old widgets find it gone and are dropped.
  context_ = std::make_unique<WindowContext>(input_, paths_, text_);
  // The CSS provider is made once and kept across rebuilds, attached at application priority to
  // the window.
  if (!css_) {
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  context_->SetFormStyle(GTK_STYLE_PROVIDER(css_));
  client_ = NewDesignedArea();
  // A form rebuilt while blocked starts insensitive.
  gtk_widget_set_sensitive(client_, blocked_ == 0);
  gtk_container_add(GTK_CONTAINER(window_), client_);
  BuildChildren(form_, nullptr, GTK_FIXED(client_));
  for (const auto& control : controls_) {
    // Links are made only after every control exists, so a name can refer to any control on the
    // form. A control marked Default becomes the window's default widget.
    control->Link([this](std::string_view name) { return Find(name); });
    if (Boolean(control->view(), "Default") && control->focus_widget()) {
      gtk_widget_set_can_default(control->focus_widget(), TRUE);
      gtk_window_set_default(GTK_WINDOW(window_), control->focus_widget());
    }
  }
  gtk_widget_show(client_);
  // An empty property applies every form property.
  SyncForm("");
}

void FormWindow::BuildChildren(const platform::ControlView& parent, ControlWidget* parent_widget, GtkFixed* area) {
  // Controls are built depth first. A child its parent adopts is not placed on the area and has no
  // place in the area's tab order. The stable sort keeps child order for equal TabOrder values:
  // A(2), B(0), C(2) become B, A, C. The order is set only when the area is a designed area.
  std::vector<std::pair<int64_t, GtkWidget*>> tab_order;
  for (size_t i = 0; i < parent.ChildCount(); ++i) {
    const platform::ControlView& view = parent.Child(i);
    std::unique_ptr<ControlWidget> control = CreateControlWidget(view, *context_);
    if (!control) continue;
    ControlWidget* placed = control.get();
    controls_.push_back(std::move(control));
    by_view_[&view] = placed;
    const bool adopted = parent_widget && parent_widget->Adopt(*placed);
    placed->Place(adopted ? nullptr : area);
    if (!adopted && placed->outer() && view.Property("TabOrder"))
      tab_order.emplace_back(Integer(view, "TabOrder"), placed->outer());
    if (GtkFixed* inner_area = placed->container()) BuildChildren(view, placed, inner_area);
  }
  std::stable_sort(tab_order.begin(), tab_order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<GtkWidget*> order;
  for (const auto& [position, widget] : tab_order) order.push_back(widget);
  if (IsDesignedArea(GTK_WIDGET(area))) SetTabOrder(GTK_WIDGET(area), std::move(order));
}

ControlWidget* FormWindow::Find(std::string_view name) const {
  // A linear search, comparing names with SameProperty; the first match wins.
  for (const auto& control : controls_)
    if (SameProperty(control->view().Name(), name)) return control.get();
  return nullptr;
}

void FormWindow::SyncForm(std::string_view property) {
  WindowContext::Mirroring mirroring(*context_);
  GtkWindow* window = GTK_WINDOW(window_);
  const bool all = property.empty();
  if (all || SameProperty(property, "Caption"))
    gtk_window_set_title(window, PlainCaption(text_.Utf8(Text(form_, "Caption"))).c_str());
  if (all || SameProperty(property, "ClientWidth") || SameProperty(property, "ClientHeight") ||
      SameProperty(property, "Width") || SameProperty(property, "Height")) {
    // ClientWidth and ClientHeight take precedence; a value of 0 or below falls back to Width or
    // Height, then to 400 or 300. Example: ClientWidth 0 and Width 500 give 500.
    int width = static_cast<int>(Integer(form_, "ClientWidth")), height = static_cast<int>(Integer(form_, "ClientHeight"));
    if (width <= 0) width = static_cast<int>(Integer(form_, "Width", 400));
    if (height <= 0) height = static_cast<int>(Integer(form_, "Height", 300));
    SetDesignedSize(client_, width, height);
    gtk_window_resize(window, width, height);
  }
  if (all || SameProperty(property, "BorderStyle") || SameProperty(property, "BorderIcons")) {
    const std::string border = Text(form_, "BorderStyle", "bsSizeable");
    // Only bsSizeable and bsSizeToolWin can be resized, and the close button shows only when
    // BorderIcons contains biSystemMenu.
    gtk_window_set_resizable(window, border == "bsSizeable" || border == "bsSizeToolWin");
    gtk_window_set_decorated(window, border != "bsNone");
    gtk_window_set_type_hint(window, border == "bsDialog" ? GDK_WINDOW_TYPE_HINT_DIALOG : GDK_WINDOW_TYPE_HINT_NORMAL);
    const std::vector<std::string> icons = SetMembers(form_, "BorderIcons");
    gtk_window_set_deletable(window, std::find(icons.begin(), icons.end(), "biSystemMenu") != icons.end());
  }
  if (all || SameProperty(property, "Left") || SameProperty(property, "Top"))
    gtk_window_move(window, static_cast<int>(Integer(form_, "Left")), static_cast<int>(Integer(form_, "Top")));
  // Matches any property that starts with "Font." and has more after it.
  const bool font = property.size() > 5 && SameProperty(property.substr(0, 5), "Font.");
  if (all || font || SameProperty(property, "Color")) {
    // The form's font, which its controls take unless they have their own, and its colour.
    std::string rules = "* { " + CssFont(form_, false) + " }";
    if (std::optional<std::string> color = CssColor(Text(form_, "Color")))
      rules += " window { background-color: " + *color + "; }";
    gtk_css_provider_load_from_data(css_, rules.c_str(), -1, nullptr);
  }
}

void FormWindow::Show() {
  if (!client_) Build();
  // Mirroring keeps the configure-event caused by this move from reaching the model as a user
  // move.
  WindowContext::Mirroring mirroring(*context_);
  gtk_window_move(GTK_WINDOW(window_), static_cast<int>(Integer(form_, "Left")), static_cast<int>(Integer(form_, "Top")));
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void FormWindow::ShowModal(platform::Window* owner) {
  auto* over = dynamic_cast<FormWindow*>(owner);
  // A non-FormWindow owner gives a null window, which blocks nothing. A repeated call replaces the
  // earlier InputBlocked, whose destructor unblocks the owner it had blocked.
  owner_blocked_ = std::make_unique<InputBlocked>(over);
  // Kept above its owner while the owner is shown; the position stays the form's.
  if (over && over->Visible()) gtk_window_set_transient_for(GTK_WINDOW(window_), over->gtk_window());
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  Show();
}

void FormWindow::Hide() {
  gtk_widget_hide(window_);
  // Only a modal showing holds an owner; otherwise ReleaseOwner does nothing.
  ReleaseOwner();
}

void FormWindow::ReleaseOwner() {
  if (!owner_blocked_) return;
  gtk_window_set_modal(GTK_WINDOW(window_), FALSE);
  gtk_window_set_transient_for(GTK_WINDOW(window_), nullptr);
  owner_blocked_.reset();
}

FormWindow::InputBlocked::InputBlocked(FormWindow* window) : window_(window) {
  if (window_) window_->Block();
}

FormWindow::InputBlocked::~InputBlocked() {
  if (window_) window_->Unblock();
}

void FormWindow::Block() {
  // Blocks nest, and only the first one saves the focus and disables the client area.
  if (blocked_++ > 0) return;
  // An insensitive control loses the focus; the one that had it gets it back afterwards, as
  // after a modal form on the system the dialogs were designed for.
  focus_before_block_ = gtk_window_get_focus(GTK_WINDOW(window_));
  Watch(focus_before_block_);
  if (client_) gtk_widget_set_sensitive(client_, FALSE);
}

void FormWindow::Unblock() {
  // Only the last Unblock restores the client area. The saved widget is focused again only if it
  // still exists, is inside this window and is sensitive; Mirroring keeps that focus from going to
  // the model as the user's own.
  if (--blocked_ > 0) return;
  if (client_) gtk_widget_set_sensitive(client_, TRUE);
  GtkWidget* focused = focus_before_block_;
  Unwatch(focus_before_block_);
  if (focused && context_ && gtk_widget_is_ancestor(focused, window_) && gtk_widget_is_sensitive(focused)) {
    WindowContext::Mirroring mirroring(*context_);
    gtk_widget_grab_focus(focused);
  }
}

void FormWindow::Restore() {
  Show();
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_window_present(GTK_WINDOW(window_));
}

bool FormWindow::Visible() const { return gtk_widget_get_visible(window_); }

void FormWindow::PropertyChanged(const platform::ControlView& control, std::string_view property) {
  // Before the first Build there are no widgets; Build later reads every property as it then
  // stands.
  if (!client_) return;  // built from the model as it is then
  if (&control == &form_) return SyncForm(property);
  auto found = by_view_.find(&control);
  if (found != by_view_.end()) found->second->Sync(property);
}

void FormWindow::ContentChanged(const platform::ControlView& control) {
  // Before the first Build by_view_ is empty, so nothing happens.
  auto found = by_view_.find(&control);
  if (found != by_view_.end()) found->second->SyncContent();
}

void FormWindow::Focus(const platform::ControlView& control) {
  // Focusing a form that was never built builds it first.
  if (!client_) Build();
  auto found = by_view_.find(&control);
  if (found != by_view_.end()) {
    WindowContext::Mirroring mirroring(*context_);
    found->second->Focus();
  }
}

void FormWindow::Freeze(bool frozen) {
  // frozen_ is recorded even when the window is not realized yet, in which case there is no
  // GdkWindow to freeze.
  if (frozen == frozen_) return;
  frozen_ = frozen;
  GdkWindow* surface = gtk_widget_get_window(window_);
  if (!surface) return;
  if (frozen) gdk_window_freeze_updates(surface);
  else gdk_window_thaw_updates(surface);
}

void FormWindow::ShowWindowMenu() {
  if (!context_) return;
  // The item the engine adds to the system menu of its windows; this toolkit has no access to
  // the window manager's menu, so the window offers its own.
  if (RunPopupMenu(GTK_WINDOW(window_), {"About Quillset Wizard..."}, std::nullopt) == 0)
    context_->Defer([this] { input_.AboutRequested(); });
}

bool FormWindow::KeyPressed(const GdkEventKey* event) {
  // While blocked every key is swallowed.
  if (blocked_ > 0) return true;
  if (!context_) return false;
  // Alt+Space opens the window menu, as on the system the dialogs were designed for.
  if (event->keyval == GDK_KEY_space && (event->state & GDK_MOD1_MASK)) {
    ShowWindowMenu();
    return true;
  }
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
  const bool escape = event->keyval == GDK_KEY_Escape;
  if (!enter && !escape) return false;
  GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(window_));
  // A memo takes Enter as a new line, a button as its own click.
  if (enter && focused && (GTK_IS_TEXT_VIEW(focused) || GTK_IS_BUTTON(focused))) return false;
  // Enter goes to the first visible, sensitive Default control and Escape to the first Cancel one,
  // in controls_ order. Returning true stops the toolkit's own handling of the key.
  for (const auto& control : controls_) {
    const platform::ControlView& view = control->view();
    if (!Boolean(view, enter ? "Default" : "Cancel")) continue;
    GtkWidget* widget = control->focus_widget();
    if (!widget || !gtk_widget_is_visible(widget) || !gtk_widget_is_sensitive(widget)) continue;
    context_->Defer([this, &view] { input_.Click(view); });
    return true;
  }
  return false;
}

}  // namespace quillset::ui::gtk
