/*
 * Keeps a control's properties as named slots, starting from the class's published defaults, with
 * more slots added from the form file. Texts are stored in canonical form per kind: string lists
 * as lines and binaries as bytes. The items list carries selection and check flags that run in
 * parallel with it. Property changes go to the form through PropertyChanged, and selection, check
 * and node changes go through ContentChanged.
 */
#include "ui/model/control.h"

#include <algorithm>
#include <charconv>

#include "platform/text_case.h"
#include "ui/model/form.h"
#include "vars/integer_text.h"

namespace quillset::ui::model {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Two upper-case hex digits per byte, so the byte 0x3C becomes "3C".
std::string HexText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    text += kHexDigits[c >> 4];
    text += kHexDigits[c & 15];
  }
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  char upper = platform::UpperAscii(c);
  return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// The text must have an even length and only hex digits in either case. Otherwise the result is
// nullopt, and an empty text gives no bytes.
std::optional<std::string> BytesOfHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}


// Lines are joined with "\r\n", with none after the last one.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

bool IsItemsProperty(std::string_view name) {
  return platform::EqualsIgnoreCase(name, "Items") || platform::EqualsIgnoreCase(name, "Lines");
}

bool IsItemIndexProperty(std::string_view name) { return platform::EqualsIgnoreCase(name, "ItemIndex"); }

}  // namespace

// CR LF, a lone CR and a lone LF each end a line, and a final line ending adds no empty line. For
// example, "a\n\nb\r\n" gives {"a", "", "b"}, and an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// Returns the text as it is stored for the kind, or nullopt when the text does not fit the kind.
// Integers are rewritten in decimal. Booleans match in any case and become "True" or "False". Sets
// lose their blanks and must keep their brackets, so "[a, b]" becomes "[a,b]". Floats must parse
// completely and are kept as written. Binary hex comes out in upper case.
std::optional<std::string> CanonicalPropertyText(PropertyKind kind, std::string_view text) {
  switch (kind) {
    case PropertyKind::kInteger: {
      int64_t value = 0;
      if (!vars::TryTextToInt64(text, value)) return std::nullopt;
      return std::to_string(value);
    }
    case PropertyKind::kBoolean:
      if (platform::EqualsIgnoreCase(text, "True")) return std::string("True");
      if (platform::EqualsIgnoreCase(text, "False")) return std::string("False");
      return std::nullopt;
    case PropertyKind::kSet: {
      std::string compact;
      for (char c : text)
        if (c != ' ') compact += c;
      if (compact.size() < 2 || compact.front() != '[' || compact.back() != ']') return std::nullopt;
      return compact;
    }
    case PropertyKind::kFloat: {
      double value = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
      return std::string(text);
    }
    case PropertyKind::kBinary: {
      auto bytes = BytesOfHex(text);
      if (!bytes) return std::nullopt;
      return HexText(*bytes);
    }
    case PropertyKind::kString:
    case PropertyKind::kIdentifier:
    case PropertyKind::kStrings:
      return std::string(text);
  }
  // Reached only for a kind value that none of the cases names.
  return std::nullopt;
}

// Each published property gets a slot that holds its default text. The Name slot, where the class
// has one, is then set to the control's name.
Control::Control(Form& form, ControlClass control_class, std::string class_name, std::string name, Control* parent)
    : form_(form), class_(control_class), class_name_(std::move(class_name)), name_(std::move(name)), parent_(parent) {
  std::span<const PublishedProperty> published = PublishedProperties(class_);
  slots_.reserve(published.size() + 4);
  for (const PublishedProperty& p : published) slots_.push_back({p.name, p.kind, std::string(p.default_text), {}, {}});
  if (Slot* name_slot = Find("Name")) name_slot->text = name_;
}

Control& Control::AddChild(std::unique_ptr<Control> child) { return *children_.emplace_back(std::move(child)); }

// Property names match without regard to case, and the first slot that matches wins.
Control::Slot* Control::Find(std::string_view property) {
  for (Slot& slot : slots_)
    if (platform::EqualsIgnoreCase(slot.name, property)) return &slot;
  return nullptr;
}

const Control::Slot* Control::Find(std::string_view property) const {
  return const_cast<Control*>(this)->Find(property);
}

// A string list reads back joined with "\r\n" and a binary reads back as hex, so Get gives the
// kind of text that Set accepts.
std::optional<std::string> Control::Get(std::string_view property) const {
  const Slot* slot = Find(property);
  if (!slot) return std::nullopt;
  if (slot->kind == PropertyKind::kStrings) return JoinLines(slot->lines);
  if (slot->kind == PropertyKind::kBinary) return HexText(slot->bytes);
  return slot->text;
}

// Gives 0 both for a missing property and for a text that is not an integer.
int64_t Control::Int(std::string_view property) const {
  int64_t value = 0;
  const Slot* slot = Find(property);
  if (slot && vars::TryTextToInt64(slot->text, value)) return value;
  return 0;
}

// Returns false only for an unknown property or a text that does not fit its kind. An unchanged
// value returns true without any notification.
bool Control::Set(std::string_view property, std::string_view text) {
  Slot* slot = Find(property);
  if (!slot) return false;
  if (slot->kind == PropertyKind::kStrings) {
    std::vector<std::string> lines = SplitLines(text);
    if (lines == slot->lines) return true;
    // The items list goes through SetItems, so new items also clear the selection, the checks and
    // ItemIndex.
    if (slot == ItemsSlot()) {
      SetItems(std::move(lines));
      return true;
    }
    slot->lines = std::move(lines);
    Changed(slot->name);
    return true;
  }
  std::optional<std::string> canonical = CanonicalPropertyText(slot->kind, text);
  if (!canonical) return false;
  bool item_index = slot->kind == PropertyKind::kInteger && IsItemIndexProperty(slot->name);
  // An index beyond the items selects none, as the list itself answers.
  if (item_index) canonical = std::to_string(IndexInRange(vars::TextToInt64(*canonical)));
  if (slot->kind == PropertyKind::kBinary) {
    // The canonical text is already valid hex at this point.
    std::string bytes = *BytesOfHex(*canonical);
    if (bytes == slot->bytes) return true;
    slot->bytes = std::move(bytes);
  } else {
    if (*canonical == slot->text) return true;
    slot->text = std::move(*canonical);
  }
  if (platform::EqualsIgnoreCase(slot->name, "Name")) name_ = slot->text;
  Changed(slot->name);
  // The selection flags follow the stored index, and this happens after the property change has
  // been reported.
  if (item_index) SelectOnly(Int("ItemIndex"));
  return true;
}

// Adds a slot for a property read from a form file, or retypes the slot that already has the name,
// and resets all three of its stores. A binary text is taken here as raw bytes, not as hex. No
// change is reported.
void Control::AddFileProperty(std::string name, PropertyKind kind, std::string text) {
  Slot* slot = Find(name);
  if (!slot) slot = &slots_.emplace_back(Slot{file_names_.emplace_back(std::move(name)), kind, {}, {}, {}});
  slot->kind = kind;
  slot->text.clear();
  slot->lines.clear();
  slot->bytes.clear();
  if (kind == PropertyKind::kStrings) slot->lines = SplitLines(text);
  else if (kind == PropertyKind::kBinary) slot->bytes = std::move(text);
  else slot->text = std::move(text);
}

std::optional<PropertyKind> Control::KindOf(std::string_view property) const {
  const Slot* slot = Find(property);
  return slot ? std::optional<PropertyKind>(slot->kind) : std::nullopt;
}

void Control::SetBinary(std::string_view property, std::string bytes) {
  Slot* slot = Find(property);
  // Does nothing for a property that is missing, one that is not binary, or bytes that are
  // unchanged.
  if (!slot || slot->kind != PropertyKind::kBinary || slot->bytes == bytes) return;
  slot->bytes = std::move(bytes);
  Changed(slot->name);
}

// The view points into the slot's bytes. It is empty for a missing or non-binary property.
std::string_view Control::Binary(std::string_view property) const {
  const Slot* slot = Find(property);
  return slot && slot->kind == PropertyKind::kBinary ? std::string_view(slot->bytes) : std::string_view();
}

// The first string-list slot named Items or Lines holds the items.
const Control::Slot* Control::ItemsSlot() const {
  for (const Slot& slot : slots_)
    if (slot.kind == PropertyKind::kStrings && IsItemsProperty(slot.name)) return &slot;
  return nullptr;
}

const std::vector<std::string>& Control::items() const {
  static const std::vector<std::string> kNone;
  const Slot* slot = ItemsSlot();
  return slot ? slot->lines : kNone;
}

// Does nothing for a control without an items slot. Find is used to get the same slot in a form
// that can be changed.
void Control::SetItems(std::vector<std::string> items) {
  const Slot* slot = ItemsSlot();
  if (!slot) return;
  Slot& items_slot = *Find(slot->name);
  items_slot.lines = std::move(items);
  // New items replace the old ones whole: none is selected or checked.
  selected_.assign(items_slot.lines.size(), false);
  checked_.assign(items_slot.lines.size(), false);
  Changed(items_slot.name);
  if (Find("ItemIndex")) SetInt("ItemIndex", -1);
}

// An out-of-range item or an unchanged flag is ignored without any notification, and SetChecked
// below works the same way.
void Control::SetSelected(size_t item, bool selected) {
  if (item >= selected_.size() || selected_[item] == selected) return;
  selected_[item] = selected;
  NotifyContentChanged();
}

void Control::SetChecked(size_t item, bool checked) {
  if (item >= checked_.size() || checked_[item] == checked) return;
  checked_[item] = checked;
  NotifyContentChanged();
}

// ItemIndex is the answer when the class has that property. Otherwise the first selected item is,
// or -1 when none is selected.
int64_t Control::item_index() const {
  if (Find("ItemIndex")) return Int("ItemIndex");
  auto found = std::find(selected_.begin(), selected_.end(), true);
  return found == selected_.end() ? -1 : found - selected_.begin();
}

void Control::SetItemIndex(int64_t index) {
  index = IndexInRange(index);
  if (Find("ItemIndex")) SetInt("ItemIndex", index);
  SelectOnly(index);
}

// Only -1 through count - 1 pass. Anything else becomes -1, which means no item.
int64_t Control::IndexInRange(int64_t index) const {
  return index < -1 || index >= static_cast<int64_t>(items().size()) ? -1 : index;
}

// Index -1 clears every flag. A notification goes out only if some flag actually changed.
void Control::SelectOnly(int64_t index) {
  bool changed = false;
  for (size_t i = 0; i < selected_.size(); ++i) {
    bool selected = static_cast<int64_t>(i) == index;
    if (selected_[i] != selected) {
      selected_[i] = selected;
      changed = true;
    }
  }
  if (changed) NotifyContentChanged();
}

// Each index in the path picks a child one level further down from the root list. For example, {1,
// 0} is the first child of the second top node. An empty path or any out-of-range index gives
// nullptr.
platform::TreeNode* Control::Node(const platform::NodePath& path) {
  std::vector<platform::TreeNode>* level = &nodes_;
  platform::TreeNode* node = nullptr;
  for (size_t index : path) {
    if (index >= level->size()) return nullptr;
    node = &(*level)[index];
    level = &node->children;
  }
  return node;
}

// A path that leads to no node is stored as no selection. The form is notified even when nothing
// changed.
void Control::SelectNode(std::optional<platform::NodePath> path) {
  if (path && !Node(*path)) path.reset();
  selected_node_ = std::move(path);
  NotifyContentChanged();
}

void Control::NotifyContentChanged() { form_.ContentChanged(*this); }

void Control::Changed(std::string_view property) { form_.PropertyChanged(*this, property); }

}  // namespace quillset::ui::model
