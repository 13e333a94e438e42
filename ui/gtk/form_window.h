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
  void ShowModal(platform::Window* owner) override;
  void Hide() override;
  void Restore() override;
  bool Visible() const override;
  void PropertyChanged(const platform::ControlView& control, std::string_view property) override;
  void ContentChanged(const platform::ControlView& control) override;
  void Focus(const platform::ControlView& control) override;
  void Freeze(bool frozen) override;

  // While a modal form or box is shown over the window, its controls take no input (a screen
  // reader sees them disabled), nor do its keys and close box. Blocks nest.
  class InputBlocked {
   public:
    explicit InputBlocked(FormWindow* window);  // null blocks nothing
    ~InputBlocked();
    InputBlocked(const InputBlocked&) = delete;
    InputBlocked& operator=(const InputBlocked&) = delete;

   private:
    FormWindow* window_;
  };

 private:
  void Block();
  void Unblock();
  // Ends the modal showing: the owner takes input again.
  void ReleaseOwner();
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
  int blocked_ = 0;
  // The control that had the focus when the window was blocked, to have it again afterwards;
  // cleared by the toolkit when the control goes.
  GtkWidget* focus_before_block_ = nullptr;
  std::unique_ptr<InputBlocked> owner_blocked_;  // while shown modally over an owner
};

}  // namespace quillset::ui::gtk
