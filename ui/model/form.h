// A dialog form as a live model: the form's own control at the root, the controls placed on it
// below, all created from a dialog definition's component tree. Components are kept in creation
// order (the order of the file); names are found without regard to case.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/renderer.h"
#include "ui/forms/form_tree.h"
#include "ui/model/control.h"

namespace quillset::ui::model {

class Form {
 public:
  // Builds the model of a definition's top object; its class names the form's own class.
  explicit Form(const forms::Component& top);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Control& root() { return *root_; }
  const Control& root() const { return *root_; }
  // Every control below the form, in creation order.
  const std::vector<Control*>& components() const { return components_; }
  Control* Find(std::string_view name) const;

  // The window that shows the form, told of every change; null while none does.
  void Attach(platform::Window* window) { window_ = window; }
  platform::Window* window() const { return window_; }

  // The control with the focus, as the model knows it; null when none.
  Control* focused() const { return focused_; }
  void Focus(Control& control);
  void NoteFocus(Control* control) { focused_ = control; }

  // Called by the controls.
  void PropertyChanged(const Control& control, std::string_view property);
  void ContentChanged(const Control& control);

 private:
  void AddComponents(Control& parent, const std::vector<forms::Component>& children);

  std::unique_ptr<Control> root_;
  std::vector<Control*> components_;
  platform::Window* window_ = nullptr;
  Control* focused_ = nullptr;
};

// Fills a control's properties from the definition's: qualified names as written ("Font.Name"),
// a list of strings under its owner's name ("Items.Strings" -> "Items").
void LoadProperties(Control& control, const forms::Component& component);

}  // namespace quillset::ui::model
