// One control of a dialog (or the dialog form itself) as a live model: its published properties
// readable and writable by name as text, without regard to case, its list items with their
// selection and check marks, its tree nodes, and the handler the dialog runs for each of its
// events. Every change is passed to the window that shows the control, when there is one.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/renderer.h"
#include "ui/model/control_class.h"

namespace quillset::ui::model {

class Form;

// The model's events as the dialog handles them: 0 means no handler.
using HandlerId = uint8_t;

class Control final : public platform::ControlView {
 public:
  Control(Form& form, ControlClass control_class, std::string class_name, std::string name, Control* parent);

  ControlClass control_class() const { return class_; }
  bool Is(ControlClass base) const { return IsA(class_, base); }
  const std::string& name() const { return name_; }
  Control* parent() const { return parent_; }
  Form& form() const { return form_; }
  const std::vector<std::unique_ptr<Control>>& children() const { return children_; }
  Control& AddChild(std::unique_ptr<Control> child);

  // A property's text; nullopt when the control has no property of that name.
  std::optional<std::string> Get(std::string_view property) const;
  // Sets a property from its text; false when there is no such property or the text does not
  // suit its kind. Items and lines given as text are split at line breaks and, like SetItems,
  // leave no item selected; an ItemIndex selects its item alone, or none beyond the items.
  bool Set(std::string_view property, std::string_view text);
  // Shorthands for properties the dialogs use: empty, 0 or false when absent.
  std::string Text(std::string_view property) const { return Get(property).value_or(std::string()); }
  int64_t Int(std::string_view property) const;
  bool Bool(std::string_view property) const { return Text(property) == "True"; }
  void SetInt(std::string_view property, int64_t value) { Set(property, std::to_string(value)); }
  void SetBool(std::string_view property, bool value) { Set(property, value ? "True" : "False"); }
  int64_t tag() const { return Int("Tag"); }
  std::string hint() const { return Text("Hint"); }
  // A property the file gave that the class does not publish (an event name, a designer's
  // setting) is kept, so that a rule can still read it.
  void AddFileProperty(std::string name, PropertyKind kind, std::string text);
  std::optional<PropertyKind> KindOf(std::string_view property) const;

  // The items of a list (its "Items" or, for memos, "Lines"), with one selection and one check
  // mark per item.
  const std::vector<std::string>& items() const;
  void SetItems(std::vector<std::string> items);
  bool selected(size_t item) const { return item < selected_.size() && selected_[item]; }
  bool checked(size_t item) const { return item < checked_.size() && checked_[item]; }
  void SetSelected(size_t item, bool selected);
  void SetChecked(size_t item, bool checked);
  // The one selected item of a single-selection list ("ItemIndex"): -1 when none.
  int64_t item_index() const;
  void SetItemIndex(int64_t index);

  std::vector<platform::TreeNode>& nodes() { return nodes_; }
  const std::optional<platform::NodePath>& selected_node() const { return selected_node_; }
  platform::TreeNode* Node(const platform::NodePath& path);
  void SelectNode(std::optional<platform::NodePath> path);
  // Tells the window that items, checks or nodes changed.
  void NotifyContentChanged();

  // The bytes of a binary property.
  void SetBinary(std::string_view property, std::string bytes);

  HandlerId handler(Event event) const { return handlers_[static_cast<size_t>(event)]; }
  void SetHandler(Event event, HandlerId handler) { handlers_[static_cast<size_t>(event)] = handler; }

  // platform::ControlView
  std::string_view ClassName() const override { return class_name_; }
  std::string_view Name() const override { return name_; }
  size_t ChildCount() const override { return children_.size(); }
  const ControlView& Child(size_t index) const override { return *children_.at(index); }
  std::optional<std::string> Property(std::string_view property) const override { return Get(property); }
  std::string_view Binary(std::string_view property) const override;
  std::vector<std::string> Items() const override { return items(); }
  bool ItemSelected(size_t index) const override { return selected(index); }
  bool ItemChecked(size_t index) const override { return checked(index); }
  const std::vector<platform::TreeNode>& Nodes() const override { return nodes_; }
  std::optional<platform::NodePath> SelectedNode() const override { return selected_node_; }

 private:
  struct Slot {
    // A published name lives in the class tables; a name only the file gives, in file_names_.
    std::string_view name;
    PropertyKind kind;
    std::string text;                // every kind but kStrings and kBinary
    std::vector<std::string> lines;  // kStrings
    std::string bytes;               // kBinary
  };
  Slot* Find(std::string_view property);
  const Slot* Find(std::string_view property) const;
  const Slot* ItemsSlot() const;
  int64_t IndexInRange(int64_t index) const;
  // Selects the item of that index alone; none for -1.
  void SelectOnly(int64_t index);
  void Changed(std::string_view property);

  Form& form_;
  ControlClass class_;
  std::string class_name_;
  std::string name_;
  Control* parent_;
  std::vector<std::unique_ptr<Control>> children_;
  std::vector<Slot> slots_;
  std::deque<std::string> file_names_;
  std::vector<bool> selected_, checked_;
  std::vector<platform::TreeNode> nodes_;
  std::optional<platform::NodePath> selected_node_;
  std::array<HandlerId, kEventCount> handlers_{};
};

// The lines of a text: CR LF, a lone CR and a lone LF each end one; a final line break starts no
// further line.
std::vector<std::string> SplitLines(std::string_view text);

// Converts a property text to the kind's canonical text; nullopt when it does not suit.
std::optional<std::string> CanonicalPropertyText(PropertyKind kind, std::string_view text);

}  // namespace quillset::ui::model
