/*
 * Turns a parsed dialog file, a tree of forms::Component, into the Control models of a Form, and
 * passes later changes on to the window when one is attached. The constructor makes the root a
 * kForm control whatever class the file names. LoadProperties then fills each control, and
 * AddComponents walks the children depth-first, recording each one in components_, the list that
 * Find searches. Each file value is stored in the property it names, or otherwise kept as a file
 * property; tree views also get nodes decoded from their Items.Data bytes.
 */
#include "ui/model/form.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/text_case.h"
#include "ui/forms/component_classes.h"

namespace quillset::ui::model {
namespace {

struct NaturalValue {
  PropertyKind kind;
  std::string text;
  std::vector<std::string> lines;
};

std::string ValueText(const forms::Value& value);

// Maps each value to the kind it naturally has: a list becomes kStrings with one line per item,
// and binary data keeps its bytes as text. Floats and sets take their text from ValueText.
std::optional<NaturalValue> Natural(const forms::Value& value) {
  using forms::Binary, forms::Collection, forms::Float, forms::Identifier, forms::List, forms::Set, forms::String;
  if (auto* number = std::get_if<int64_t>(&value.data)) return NaturalValue{PropertyKind::kInteger, std::to_string(*number), {}};
  if (std::get_if<Float>(&value.data)) return NaturalValue{PropertyKind::kFloat, ValueText(value), {}};
  if (auto* text = std::get_if<String>(&value.data)) return NaturalValue{PropertyKind::kString, text->text, {}};
  if (auto* name = std::get_if<Identifier>(&value.data)) return NaturalValue{PropertyKind::kIdentifier, name->name, {}};
  if (std::get_if<Set>(&value.data)) return NaturalValue{PropertyKind::kSet, ValueText(value), {}};
  if (auto* list = std::get_if<List>(&value.data)) {
    NaturalValue lines{PropertyKind::kStrings, {}, {}};
    for (const forms::Value& item : list->values) lines.lines.push_back(ValueText(item));
    return lines;
  }
  if (auto* bytes = std::get_if<Binary>(&value.data)) return NaturalValue{PropertyKind::kBinary, bytes->bytes, {}};
  return std::nullopt;  // a collection: nothing of the engine reads one
}

// Floats use the shortest form std::to_chars gives, so 1.5 becomes "1.5". A set with elements a
// and b gives "[a,b]", and an empty set gives "[]". Any other value, such as a list nested inside
// a list, gives empty text.
std::string ValueText(const forms::Value& value) {
  if (auto* number = std::get_if<int64_t>(&value.data)) return std::to_string(*number);
  if (auto* real = std::get_if<forms::Float>(&value.data)) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, real->value);
    return std::string(buffer, result.ptr);
  }
  if (auto* text = std::get_if<forms::String>(&value.data)) return text->text;
  if (auto* name = std::get_if<forms::Identifier>(&value.data)) return name->name;
  if (auto* set = std::get_if<forms::Set>(&value.data)) {
    std::string text = "[";
    for (size_t i = 0; i < set->elements.size(); ++i) text += (i ? "," : "") + set->elements[i];
    return text + "]";
  }
  return {};
}

// "Items.Strings" names the list "Items" itself.
std::string OwnerOfStrings(const Control& control, const std::string& name) {
  constexpr std::string_view kSuffix = ".Strings";
  // The name must be longer than the suffix, and the stripped name is used only when the control
  // has a kStrings property of that name. So a memo's "Lines.Strings" becomes "Lines", while
  // "Foo.Strings" is kept unchanged on a control without a Foo list.
  if (name.size() > kSuffix.size() &&
      platform::EqualsIgnoreCase(std::string_view(name).substr(name.size() - kSuffix.size()), kSuffix)) {
    std::string owner = name.substr(0, name.size() - kSuffix.size());
    if (control.KindOf(owner) == PropertyKind::kStrings) return owner;
  }
  return name;
}

// The designed nodes of a tree view as the class library streams them in "Items.Data": the
// number of top-level nodes, then every node before its children: the size of its record,
// its image, selected-image, state and overlay indexes, a data pointer, its child count and its
// text as a short string. A stream that ends early or does not add up gives no nodes.
std::vector<platform::TreeNode> ReadTreeNodes(std::string_view bytes) {
  size_t at = 0;
  auto int32_at = [&](size_t offset) -> std::optional<int32_t> {
    if (offset + 4 > bytes.size()) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
      value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return static_cast<int32_t>(value);
  };
  // Four bytes each for the four indexes, the data pointer and the child count, plus one length
  // byte: 6 × 4 + 1 = 25.
  constexpr size_t kFixed = 25;  // four indexes, data, child count, text length
  std::vector<platform::TreeNode> roots;
  std::optional<int32_t> count = int32_at(at);
  if (!count || *count < 0) return {};
  at += 4;
  // The levels being filled, each with the number of nodes it still expects; kept on a stack
  // rather than by recursion so that a deeply nested file cannot exhaust the call stack.
  std::vector<std::pair<std::vector<platform::TreeNode>*, int32_t>> levels = {{&roots, *count}};
  while (!levels.empty()) {
    auto& [level, left] = levels.back();
    if (left == 0) {
      levels.pop_back();
      continue;
    }
    --left;
    std::optional<int32_t> size = int32_at(at);
    // The record must be at least kFixed bytes long and must fit in what remains after its size
    // field. Once that holds, the fixed reads below cannot pass the end of the stream.
    if (!size || *size < static_cast<int32_t>(kFixed) || static_cast<size_t>(*size) > bytes.size() - at - 4)
      return {};
    const size_t record = at + 4;
    platform::TreeNode node;
    node.image_index = *int32_at(record);
    node.selected_image_index = *int32_at(record + 4);
    node.state_index = *int32_at(record + 8);
    const int32_t children = *int32_at(record + 20);
    if (children < 0) return {};
    // The record caps the text length byte. A 30-byte record leaves room for 5 bytes of text, so a
    // length byte of 9 still reads only 5, and the next record starts 30 bytes after this record's
    // size field.
    const size_t length =
        std::min<size_t>(static_cast<unsigned char>(bytes[record + 24]), static_cast<size_t>(*size) - kFixed);
    node.text = std::string(bytes.substr(record + kFixed, length));
    at = record + static_cast<size_t>(*size);
    level->push_back(std::move(node));
    // This push comes last for two reasons. The new level points into the children of the node
    // just added, and that node stays in place because its own level gets no more nodes until this
    // one is done. Also, emplace_back may move `levels`, which `level` and `left` refer into.
    if (children > 0) levels.emplace_back(&level->back().children, children);
  }
  return roots;
}

}  // namespace

// Collections are skipped. Loading items clears the list's selection, which is why ItemIndex is
// applied again after the loop.
void LoadProperties(Control& control, const forms::Component& component) {
  for (const forms::Property& property : component.properties) {
    std::optional<NaturalValue> value = Natural(property.value);
    if (!value) continue;
    std::string name = OwnerOfStrings(control, property.name);
    std::optional<PropertyKind> kind = control.KindOf(name);
    bool loaded = false;
    // A list value for a list property goes through SetItems, so the selection and check marks
    // follow the new items. Any other value for a list property is set as text and split at line
    // breaks.
    if (kind == PropertyKind::kStrings) {
      if (value->kind == PropertyKind::kStrings) {
        control.AddFileProperty(name, PropertyKind::kStrings, {});
        control.SetItems(std::move(value->lines));
        loaded = true;
      } else {
        loaded = control.Set(name, value->text);
      }
    } else if (kind == PropertyKind::kBinary && value->kind == PropertyKind::kBinary) {
      control.SetBinary(name, std::move(value->text));
      loaded = true;
    } else if (kind && value->kind != PropertyKind::kStrings && value->kind != PropertyKind::kBinary) {
      loaded = control.Set(name, value->text);
    }
    // Unpublished names, kinds that do not match, and texts that Set rejects are kept as file
    // properties in their natural kind, with a list joined by CR LF, so that rules can still read
    // them.
    if (!loaded) {
      std::string text = value->kind == PropertyKind::kStrings ? std::string() : std::move(value->text);
      if (value->kind == PropertyKind::kStrings)
        for (size_t i = 0; i < value->lines.size(); ++i) text += (i ? "\r\n" : "") + value->lines[i];
      control.AddFileProperty(name, value->kind, std::move(text));
    }
  }
  // The designer writes a list's ItemIndex before its items, and loading the items cleared it.
  const forms::Property* item_index = component.FindProperty("ItemIndex");
  // ItemIndex is reapplied only when it is a whole number and the control has items.
  if (item_index && !control.items().empty())
    if (auto* index = std::get_if<int64_t>(&item_index->value.data)) control.SetItemIndex(*index);
  if (control.Is(ControlClass::kTreeView)) control.nodes() = ReadTreeNodes(control.Binary("Items.Data"));
}

Form::Form(const forms::Component& top) {
  root_ = std::make_unique<Control>(*this, ControlClass::kForm, top.class_name, top.name, nullptr);
  LoadProperties(*root_, top);
  AddComponents(*root_, top.children);
}

// Tab positions are counted per parent. With children A (TabOrder 2), B (-1), C (0) and D (-1),
// next_tab becomes 3, so B gets 3 and D gets 4. Designer components are skipped along with all
// their children.
void Form::AddComponents(Control& parent, const std::vector<forms::Component>& children) {
  // Windowed controls the file gives no tab position follow those it does, in creation order.
  int64_t next_tab = 0;
  std::vector<Control*> unplaced;
  for (const forms::Component& child : children) {
    if (forms::IsDesignerComponent(child.name)) continue;
    auto control = std::make_unique<Control>(*this, ClassNamed(child.class_name), child.class_name, child.name, &parent);
    LoadProperties(*control, child);
    Control& added = parent.AddChild(std::move(control));
    components_.push_back(&added);
    if (added.KindOf("TabOrder")) {
      if (added.Int("TabOrder") < 0) unplaced.push_back(&added);
      else next_tab = std::max(next_tab, added.Int("TabOrder") + 1);
    }
    AddComponents(added, child.children);
  }
  for (Control* control : unplaced) control->SetInt("TabOrder", next_tab++);
}

// Searches the components only, not the root form, in depth-first creation order; among names that
// differ only in case, the first one added wins.
Control* Form::Find(std::string_view name) const {
  for (Control* control : components_)
    if (platform::EqualsIgnoreCase(control->name(), name)) return control;
  return nullptr;
}

void Form::Focus(Control& control) {
  focused_ = &control;
  if (window_) window_->Focus(control);
}

void Form::PropertyChanged(const Control& control, std::string_view property) {
  if (window_) window_->PropertyChanged(control, property);
}

void Form::ContentChanged(const Control& control) {
  if (window_) window_->ContentChanged(control);
}

}  // namespace quillset::ui::model
