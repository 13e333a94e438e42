// A form's window: a toplevel whose client area is a fixed area of the designed size, with the
// controls at their designed positions.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/gtk/control_widget.h"

namespace quillset::ui::gtk {

class FormWindow final : public platform::Window {
 public:
  FormWindow(const platform::ControlView& form, platform::FormInput& input, const platform::HostPaths* paths,
             const DisplayText& text, uintptr_t handle);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }

  uintptr_t Handle() const override { return handle_; }
  void Recreate() override;
  void Show() override;
  void Hide() override;
  void Restore() override;
  bool Visible() const override;
  void PropertyChanged(const platform::ControlView& control, std::string_view property) override;
  void ContentChanged(const platform::ControlView& control) override;
  void Focus(const platform::ControlView& control) override;
  void Freeze(bool frozen) override;

 private:
  void Build();
  void BuildChildren(const platform::ControlView& parent, ControlWidget* parent_widget, GtkFixed* area);
  void SyncForm(std::string_view property);
  // Enter clicks the default button, Escape the cancel button, as the system's dialogs do.
  bool KeyPressed(const GdkEventKey* event);
  // The window menu with the "About" item, at the mouse pointer.
  void ShowWindowMenu();
  ControlWidget* Find(std::string_view name) const;

  const platform::ControlView& form_;
  platform::FormInput& input_;
  const platform::HostPaths* paths_;
  const DisplayText& text_;
  uintptr_t handle_;
  GtkWidget* window_;
  GtkWidget* client_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  std::unique_ptr<WindowContext> context_;
  std::vector<std::unique_ptr<ControlWidget>> controls_;  // in creation order
  std::unordered_map<const platform::ControlView*, ControlWidget*> by_view_;
  bool frozen_ = false;
};

}  // namespace quillset::ui::gtk
