// One control of a form drawn by a GTK widget. The widget shows what the model holds: it is
// built from the control's properties and told again whenever one changes; what the user does
// to it goes back to the model as FormInput calls. No control decides anything itself.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/renderer.h"
#include "platform/renderer_library.h"
#include "ui/gtk/display_text.h"

namespace quillset::ui::gtk {

// A captureless lambda as a signal handler (G_CALLBACK, a macro, would split a body at its commas).
template <typename Function>
GCallback SignalHandler(Function function) {
  return reinterpret_cast<GCallback>(+function);
}

// What the controls of one window share.
class WindowContext {
 public:
  WindowContext(platform::FormInput& input, const platform::HostPaths* paths, const DisplayText& text)
      : input_(input), paths_(paths), text_(text) {}
  ~WindowContext() { *alive_ = false; }

  platform::FormInput& input() { return input_; }
  // The form's font and colours, which every control takes unless it has its own.
  GtkStyleProvider* form_style() const { return form_style_; }
  void SetFormStyle(GtkStyleProvider* style) { form_style_ = style; }
  const platform::HostPaths* paths() const { return paths_; }
  // A text of the model as the toolkit shows it.
  std::string Shown(std::string_view text) const { return text_.Utf8(text); }
  // While the window mirrors the model, the widgets' own change signals are not the user's.
  bool mirroring() const { return mirroring_ > 0; }
  class Mirroring {
   public:
    explicit Mirroring(WindowContext& context) : context_(context) { ++context_.mirroring_; }
    ~Mirroring() { --context_.mirroring_; }
    Mirroring(const Mirroring&) = delete;
    Mirroring& operator=(const Mirroring&) = delete;

   private:
    WindowContext& context_;
  };
  // Runs the action from the main loop, unless the window is gone by then. A click that opens a
  // modal box must not run inside the signal or accessibility call that reported it: the caller
  // (a screen reader, a test) would wait for the box to close.
  void Defer(std::function<void()> action);

 private:
  platform::FormInput& input_;
  const platform::HostPaths* paths_;
  const DisplayText& text_;
  int mirroring_ = 0;
  GtkStyleProvider* form_style_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ControlWidget {
 public:
  ControlWidget(const platform::ControlView& view, WindowContext& window);
  virtual ~ControlWidget();
  ControlWidget(const ControlWidget&) = delete;
  ControlWidget& operator=(const ControlWidget&) = delete;

  const platform::ControlView& view() const { return view_; }
  // The widget placed on the parent; null for a control that draws nothing.
  GtkWidget* outer() const { return outer_; }
  // Where the controls placed on this one go; null when none can be.
  virtual GtkFixed* container() const { return nullptr; }
  // A control placed on this one was added (tab sheets join their page control this way).
  virtual bool Adopt(ControlWidget&) { return false; }
  // The widget that takes the keyboard focus; null for a control that draws nothing.
  GtkWidget* focus_widget() const { return inner_; }
  // Once every control of the window exists: ties the control to those it names (a label to
  // the control its mnemonic focuses).
  using FindControl = std::function<ControlWidget*(std::string_view name)>;
  virtual void Link(const FindControl&) {}

  // Puts the widget on its parent's fixed area and mirrors every property.
  void Place(GtkFixed* parent);
  // Mirrors one property the model reports changed.
  void Sync(std::string_view property);
  // Items, checks, selection or nodes changed.
  virtual void SyncContent() {}
  // Gives the keyboard focus to the control.
  void Focus();

 protected:
  // The widgets of the control: outer is placed and sized; inner takes the focus, carries the
  // accessible id and the font (the same widget for most controls).
  void SetWidgets(GtkWidget* outer, GtkWidget* inner);
  GtkWidget* inner() const { return inner_; }
  WindowContext& window() const { return window_; }
  // The control's own properties; an empty name asks for all of them.
  virtual void SyncOwn(std::string_view property) = 0;
  // Forwards the button's clicks to the model as clicks of this control; resync names the
  // property to mirror again afterwards (the toolkit toggled a check box the model may keep).
  void ForwardClicks(GtkWidget* button, std::string_view resync);
  // Forwards the keys released in the widget that have a virtual-key code, from the main loop.
  void ForwardKeys(GtkWidget* widget);
  // The accessible name when it is not the caption's.
  void SetAccessibleName(const std::string& name);

 private:
  void SyncGeometry();
  void SyncStyle();

  const platform::ControlView& view_;
  WindowContext& window_;
  GtkWidget* outer_ = nullptr;
  GtkWidget* inner_ = nullptr;
  GtkFixed* parent_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  std::string_view click_resync_;
};

// The content in a sunken frame that scrolls it when it is larger: lists, trees, memos.
GtkWidget* InScrolledFrame(GtkWidget* content);

std::unique_ptr<ControlWidget> CreateControlWidget(const platform::ControlView& view, WindowContext& window);

bool Is(const platform::ControlView& view, std::string_view class_name);
bool SameProperty(std::string_view a, std::string_view b);

}  // namespace quillset::ui::gtk
