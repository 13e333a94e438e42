/*
 * Drives a program under test through the AT-SPI accessibility bus, and starts such programs as
 * child processes. RunningProgram forks and execs the program with its output sent to temporary
 * files. AccessibleApp then polls the bus's desktop for the application with that process id.
 * Element wraps each accessible object it yields and holds one GObject reference per copy. Queries
 * and actions call the program; failures become std::runtime_error built from Describe and from
 * lists of what was found instead. Lookups run inside WaitUntil, which retries, pumps the default
 * main context between tries and keeps the last error for its timeout message.
 */
#include "tests/support/atspi/accessible.h"

#include <X11/Xlib.h>
#include <atspi/atspi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace quillset::testing::atspi {

namespace {

// Owns one reference to a GObject (an interface pointer the accessible handed out).
template <typename T>
struct Ref {
  // Adopts the reference the caller already owns instead of adding one; a null pointer is allowed
  // and released as nothing.
  explicit Ref(T* adopted) : object(adopted) {}
  ~Ref() {
    if (object) g_object_unref(object);
  }
  // Copying would release the same reference twice, so a Ref can be neither copied nor assigned.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return object; }
  // The implicit conversion lets a Ref be passed straight to the atspi_* functions that take the
  // raw interface pointer.
  operator T*() const { return object; }

  T* object;
};

// Takes ownership of a string that libatspi allocated: a null result becomes "", and the buffer is
// freed either way.
std::string Adopt(gchar* text) {
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// For error messages: {"a", "b"} gives "a, b", and an empty list gives "(none)" so the message
// never ends in a bare colon.
std::string Join(const std::vector<std::string>& parts) {
  if (parts.empty()) return "(none)";
  std::string joined;
  for (const auto& part : parts) joined += (joined.empty() ? "" : ", ") + part;
  return joined;
}

// Frees the GError before throwing, so a caller only checks the error and never frees it itself.
void ThrowIf(GError* error, std::string_view doing) {
  if (!error) return;
  std::string message = std::string(doing) + ": " + error->message;
  g_error_free(error);
  throw std::runtime_error(message);
}

// Describes the element only on failure: a description costs three calls to the program.
void ThrowIf(GError* error, std::string_view doing, const Element& element) {
  // When the call failed the element may already be gone; Describe then reports that instead of
  // throwing again.
  if (error) ThrowIf(error, std::string(doing) + " " + element.Describe());
}

// The programs' signals queue up in this process until the default main context runs; libatspi
// keeps its list of applications from them.
void DispatchBusEvents() {
  // The FALSE argument keeps each iteration from blocking; the loop ends once an iteration finds
  // nothing left to dispatch.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// libatspi answers from its cache only while its own main loop runs (atspi_event_main), and this
// process never runs it: every query goes to the program. Leave its cache mask alone: without
// the states in it, libatspi's handling of a children-changed signal reads the source's states
// with a blocking call inside the bus's dispatch, which deadlocks.
void EnsureConnected() {
  // The function-local static connects once per process; if the lambda throws, the static stays
  // uninitialized and the next call tries again.
  static const bool connected = [] {
    // Only a result above 1 is treated as failure; 0 and 1 both count as connected.
    if (atspi_init() > 1) throw std::runtime_error("cannot connect to the accessibility bus; run under tests/window/run-under-display.sh");
    return true;
  }();
  (void)connected;
}

// "_Yes" and "Yes" are the same caption; "__" is a literal underscore.
std::string WithoutMnemonic(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // An underscore drops itself and keeps the next character: "_Yes" gives "Yes", "a__b" gives
    // "a_b", and a trailing lone underscore in "a_" is kept because nothing follows it.
    if (text[i] == '_' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

template <typename Interface>
Ref<Interface> Require(Interface* interface, const Element& element, const char* interface_name) {
  // A null interface means the element does not implement it; the non-null pointer is adopted so
  // it is released when the Ref ends.
  if (!interface) throw std::runtime_error(element.Describe() + " has no " + interface_name + " interface");
  return Ref<Interface>(interface);
}

bool HasState(const Element& element, AtspiStateType state) {
  // The state set is released when the function returns; a null state set counts as not having the
  // state.
  Ref<AtspiStateSet> states(atspi_accessible_get_state_set(element.get()));
  return states && atspi_state_set_contains(states, state);
}

// Depth first through `roots`, not into the transient children of elements that manage their
// descendants (a tree view's cells): ids and message box buttons are never there.
std::optional<Element> Search(const std::vector<Element>& roots, const std::function<bool(const Element&)>& matches) {
  // Roots and children are pushed reversed so that popping from the back visits them in their own
  // order: roots {A, B} become pending {B, A}, and A is tested first.
  std::vector<Element> pending(roots.rbegin(), roots.rend());
  while (!pending.empty()) {
    Element element = pending.back();
    pending.pop_back();
    if (matches(element)) return element;
    // The element itself has already been tested; only its children are skipped.
    if (HasState(element, ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
    auto children = element.Children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return std::nullopt;
}

bool IsTopLevel(const std::string& role) {
  // Matched against the role names libatspi reports; any other role among the application's
  // children is not a window.
  static const std::array<std::string_view, 5> kRoles = {"frame", "dialog", "alert", "window", "file chooser"};
  for (auto known : kRoles)
    if (role == known) return true;
  return false;
}

}  // namespace

void WaitUntil(const std::function<bool()>& done, Seconds timeout, const std::string& what) {
  // The double-valued timeout is converted to the steady clock's own unit, so fractional seconds
  // such as 0.5 keep their precision.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
  std::string last_error;
  for (;;) {
    try {
      // done is always called at least once, even with a zero timeout, since the deadline is
      // checked only after a try.
      if (done()) return;
    } catch (const std::runtime_error& error) {
      last_error = error.what();
    }
    // Timing out reports the last error done threw, which the lookups below fill with lists of
    // what they saw instead.
    if (std::chrono::steady_clock::now() >= deadline) {
      std::ostringstream message;
      message << "gave up after " << timeout.count() << " s waiting for " << what;
      if (!last_error.empty()) message << ": " << last_error;
      throw std::runtime_error(message.str());
    }
    // Bus events are drained between tries so libatspi's list of applications keeps up; with a 20
    // ms pause, a 1 s timeout allows roughly 50 tries.
    DispatchBusEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ---- Element ----

Element::Element(AtspiAccessible* accessible) : accessible_(accessible) {
  // Every other member dereferences accessible_ without checking it, so a null pointer is refused
  // here.
  if (!accessible_) throw std::runtime_error("no accessible object");
}

// A copy shares the same accessible object and adds its own reference; each Element releases
// exactly one in its destructor.
Element::Element(const Element& other) : accessible_(static_cast<AtspiAccessible*>(g_object_ref(other.accessible_))) {}

Element& Element::operator=(const Element& other) {
  if (this != &other) {
    // The new reference is taken before the old one is released, so assigning an Element that
    // wraps the same object never drops it to zero in between.
    g_object_ref(other.accessible_);
    g_object_unref(accessible_);
    accessible_ = other.accessible_;
  }
  return *this;
}

Element::~Element() { g_object_unref(accessible_); }

std::string Element::Id() const {
  GError* error = nullptr;
  std::string id = Adopt(atspi_accessible_get_accessible_id(accessible_, &error));
  ThrowIf(error, "reading an accessible id");
  return id;
}

std::string Element::Name() const {
  GError* error = nullptr;
  std::string name = Adopt(atspi_accessible_get_name(accessible_, &error));
  ThrowIf(error, "reading an accessible name");
  return name;
}

std::string Element::Role() const {
  GError* error = nullptr;
  std::string role = Adopt(atspi_accessible_get_role_name(accessible_, &error));
  ThrowIf(error, "reading a role");
  return role;
}

// Used inside error messages, so it never throws: if any of the three reads fails, the element is
// described as gone with the reason.
std::string Element::Describe() const {
  try {
    std::string description = Role() + " '" + Name() + "'";
    // The id is appended only when present; the toolkit's own message box buttons have none.
    if (std::string id = Id(); !id.empty()) description += " id=" + id;
    return description;
  } catch (const std::runtime_error& error) {
    return std::string("an element that is gone (") + error.what() + ")";
  }
}

bool Element::Showing() const { return HasState(*this, ATSPI_STATE_SHOWING); }
bool Element::Enabled() const { return HasState(*this, ATSPI_STATE_SENSITIVE); }
bool Element::Checked() const { return HasState(*this, ATSPI_STATE_CHECKED); }
bool Element::Selected() const { return HasState(*this, ATSPI_STATE_SELECTED); }
bool Element::Expanded() const { return HasState(*this, ATSPI_STATE_EXPANDED); }
bool Element::Focused() const { return HasState(*this, ATSPI_STATE_FOCUSED); }

std::vector<std::string> Element::Actions() const {
  std::vector<std::string> names;
  // An element without an action interface has no actions, which is an empty list rather than an
  // error.
  AtspiAction* action = atspi_accessible_get_action_iface(accessible_);
  if (!action) return names;
  Ref<AtspiAction> owned(action);
  GError* error = nullptr;
  int count = atspi_action_get_n_actions(action, &error);
  ThrowIf(error, "counting the actions of", *this);
  for (int i = 0; i < count; ++i) {
    // Action names are read by index from 0 to count minus one; DoAction relies on this order to
    // map a name back to its index.
    names.push_back(Adopt(atspi_action_get_action_name(action, i, &error)));
    ThrowIf(error, "reading the actions of", *this);
  }
  return names;
}

void Element::Click() {
  auto names = Actions();
  if (names.empty()) throw std::runtime_error(Describe() + " has no action to click");
  // The preferred names are tried in order, not the element's own order: actions {"activate",
  // "click"} pick "click".
  for (const char* preferred : {"click", "press", "activate"})
    for (const auto& name : names)
      if (name == preferred) return DoAction(name);
  // With none of the three names, the element's first action is used.
  DoAction(names.front());
}

void Element::DoAction(const std::string& name) {
  // The list is read again, so the index passed to the program matches the actions it has now.
  auto names = Actions();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    // The action interface is fetched once more because Actions released its own reference before
    // returning.
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible_));
    GError* error = nullptr;
    bool done = atspi_action_do_action(action, static_cast<int>(i), &error);
    ThrowIf(error, "doing '" + name + "' on", *this);
    // The program can answer without an error and still decline; that case is reported separately.
    if (!done) throw std::runtime_error(Describe() + " refused the action '" + name + "'");
    return;
  }
  // The message lists the element's actions so a test with a misspelt name shows what was
  // available.
  throw std::runtime_error(Describe() + " has no action '" + name + "'; its actions: " + Join(names));
}

// A display without a window manager gives the keyboard to the window under the pointer, until
// a program sets the focus itself: a window that takes the focus leaves it on the root window
// when it closes. A click gives the pointer's rule back, as a window manager would give the
// keyboard to the window clicked.
namespace {
void FocusFollowsPointer() {
  Display* display = XOpenDisplay(nullptr);
  // Without a display nothing is changed and the click goes ahead.
  if (!display) return;
  // PointerRoot as both focus and revert target hands keyboard focus back to whatever window lies
  // under the pointer.
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XCloseDisplay(display);
}
}  // namespace

void Element::MouseClick(int button) {
  // The focus is reset before the click so that keys typed after it reach the window clicked.
  FocusFollowsPointer();
  auto component = Require(atspi_accessible_get_component_iface(accessible_), *this, "component");
  GError* error = nullptr;
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
  ThrowIf(error, "locating on the screen", *this);
  // Integer centre of the screen rectangle: x 10 with width 31 gives 10 + 15 = 25.
  long x = rect->x + rect->width / 2, y = rect->y + rect->height / 2;
  g_free(rect);
  // The event name is "b", the button number, then "c" for a press and release: button 1 gives
  // "b1c".
  atspi_generate_mouse_event(x, y, ("b" + std::to_string(button) + "c").c_str(), &error);
  ThrowIf(error, "clicking with the mouse on", *this);
}

void PressKey(unsigned keysym) {
  GError* error = nullptr;
  // ATSPI_KEY_SYM makes libatspi read the first argument as an X key symbol and ignore the string.
  atspi_generate_keyboard_event(keysym, nullptr, ATSPI_KEY_SYM, &error);
  if (error) {
    std::string message = std::string("pressing a key: ") + error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
}

void TypeText(const std::string& text) {
  GError* error = nullptr;
  // With ATSPI_KEY_STRING the key code is unused and the string's characters are typed in turn.
  atspi_generate_keyboard_event(0, text.c_str(), ATSPI_KEY_STRING, &error);
  if (error) {
    std::string message = std::string("typing text: ") + error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
}

std::string Element::Text() const {
  auto text = Require(atspi_accessible_get_text_iface(accessible_), *this, "text");
  GError* error = nullptr;
  // The character count bounds the read, so the text is taken from offset 0 to its end.
  int length = atspi_text_get_character_count(text, &error);
  ThrowIf(error, "reading the length of the text of", *this);
  std::string contents = Adopt(atspi_text_get_text(text, 0, length, &error));
  ThrowIf(error, "reading the text of", *this);
  return contents;
}

void Element::SetText(const std::string& contents) {
  auto text = Require(atspi_accessible_get_editable_text_iface(accessible_), *this, "editable text");
  GError* error = nullptr;
  // Replaces the whole contents rather than inserting at the caret.
  bool done = atspi_editable_text_set_text_contents(text, contents.c_str(), &error);
  ThrowIf(error, "typing into", *this);
  if (!done) throw std::runtime_error(Describe() + " refused the text '" + contents + "'");
}

double Element::Value() const {
  auto value = Require(atspi_accessible_get_value_iface(accessible_), *this, "value");
  GError* error = nullptr;
  double current = atspi_value_get_current_value(value, &error);
  ThrowIf(error, "reading the value of", *this);
  return current;
}

double Element::Maximum() const {
  auto value = Require(atspi_accessible_get_value_iface(accessible_), *this, "value");
  GError* error = nullptr;
  double maximum = atspi_value_get_maximum_value(value, &error);
  ThrowIf(error, "reading the maximum of", *this);
  return maximum;
}

void Element::SetValue(double new_value) {
  auto value = Require(atspi_accessible_get_value_iface(accessible_), *this, "value");
  GError* error = nullptr;
  // A value outside the element's range may be refused, which reaches the test as the exception
  // below.
  bool done = atspi_value_set_current_value(value, new_value, &error);
  ThrowIf(error, "setting the value of", *this);
  if (!done) throw std::runtime_error(Describe() + " refused the value " + std::to_string(new_value));
}

Rect Element::Extents() const { return ExtentsIn(ATSPI_COORD_TYPE_WINDOW); }

Rect Element::ScreenExtents() const { return ExtentsIn(ATSPI_COORD_TYPE_SCREEN); }

Rect Element::ExtentsIn(int coordinates) const {
  auto component = Require(atspi_accessible_get_component_iface(accessible_), *this, "component");
  GError* error = nullptr;
  // The int stored by Extents and ScreenExtents is cast back to the libatspi coordinate type here.
  AtspiRect* rect = atspi_component_get_extents(component, static_cast<AtspiCoordType>(coordinates), &error);
  ThrowIf(error, "reading the extents of", *this);
  // The libatspi rectangle is copied into Rect and then freed, so the caller owns nothing.
  Rect extents{rect->x, rect->y, rect->width, rect->height};
  g_free(rect);
  return extents;
}

std::vector<Element> Element::Children() const {
  GError* error = nullptr;
  // The count and each child are separate calls to the program, so the count can be out of date by
  // the time a child is read.
  int count = atspi_accessible_get_child_count(accessible_, &error);
  ThrowIf(error, "counting the children of", *this);
  std::vector<Element> children;
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible_, i, &error);
    // A failing call set error and ThrowIf threw, so error is still null whenever the loop
    // continues.
    ThrowIf(error, "reading a child of", *this);
    if (child) children.emplace_back(child);  // a child can go between counting and reading
  }
  return children;
}

std::vector<Element> Element::LabelledBy() const {
  GError* error = nullptr;
  // Each relation in the array carries a reference that is released below; targets of other
  // relation types are ignored.
  GArray* relations = atspi_accessible_get_relation_set(accessible_, &error);
  ThrowIf(error, "reading the relations of", *this);
  std::vector<Element> labels;
  for (guint i = 0; relations && i < relations->len; ++i) {
    AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
    if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY)
      for (gint target = 0; target < atspi_relation_get_n_targets(relation); ++target)
        labels.emplace_back(atspi_relation_get_target(relation, target));
    g_object_unref(relation);
  }
  // Passing TRUE frees the array's storage together with it.
  if (relations) g_array_free(relations, TRUE);
  return labels;
}

void Element::SelectChild(int index) {
  auto selection = Require(atspi_accessible_get_selection_iface(accessible_), *this, "selection");
  GError* error = nullptr;
  // The index counts the element's children from 0, as Children lists them.
  bool done = atspi_selection_select_child(selection, index, &error);
  ThrowIf(error, "selecting child " + std::to_string(index) + " of", *this);
  if (!done) throw std::runtime_error(Describe() + " refused to select child " + std::to_string(index));
}

std::vector<Element> Element::SelectedChildren() const {
  auto selection = Require(atspi_accessible_get_selection_iface(accessible_), *this, "selection");
  GError* error = nullptr;
  int count = atspi_selection_get_n_selected_children(selection, &error);
  ThrowIf(error, "counting the selection of", *this);
  std::vector<Element> selected;
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_selection_get_selected_child(selection, i, &error);
    ThrowIf(error, "reading the selection of", *this);
    // A child that vanished after counting comes back null and is skipped, as in Children.
    if (child) selected.emplace_back(child);
  }
  return selected;
}

namespace {

// The table's row that shows a cell named `row_name`.
int RowNamed(const Element& table_element, AtspiTable* table, const std::string& row_name) {
  std::vector<std::string> names;
  // Only the table's direct children are scanned, and the first cell with the exact name decides
  // the row.
  for (const Element& cell : table_element.Children()) {
    std::string name = cell.Name();
    if (name != row_name) {
      // Non-matching names are kept for the error message; empty names are left out of it.
      if (!name.empty()) names.push_back("'" + name + "'");
      continue;
    }
    GError* error = nullptr;
    // The cell's position among the table's children is the index atspi_table_get_row_at_index
    // expects.
    int index = atspi_accessible_get_index_in_parent(cell.get(), &error);
    ThrowIf(error, "locating the cell '" + row_name + "' in", table_element);
    int row = atspi_table_get_row_at_index(table, index, &error);
    ThrowIf(error, "finding the row of the cell '" + row_name + "' in", table_element);
    return row;
  }
  throw std::runtime_error(table_element.Describe() + " shows no row with a cell '" + row_name + "'; its cells: " + Join(names));
}

}  // namespace

Element Element::Cell(const std::string& row_name, int column) const {
  // Both steps use the same table interface: RowNamed finds the row by name, then the cell is read
  // at that row and column.
  auto table = Require(atspi_accessible_get_table_iface(accessible_), *this, "table");
  int row = RowNamed(*this, table, row_name);
  GError* error = nullptr;
  AtspiAccessible* found = atspi_table_get_accessible_at(table, row, column, &error);
  ThrowIf(error, "reading column " + std::to_string(column) + " of the row '" + row_name + "' in", *this);
  // A null result without an error means the row has no such column.
  if (!found) throw std::runtime_error(Describe() + " has no column " + std::to_string(column));
  return Element(found);
}

void Element::SelectRow(const std::string& row_name) {
  auto table = Require(atspi_accessible_get_table_iface(accessible_), *this, "table");
  int row = RowNamed(*this, table, row_name);
  GError* error = nullptr;
  // Adds the row to the selection; other rows that were selected are not removed here.
  bool done = atspi_table_add_row_selection(table, row, &error);
  ThrowIf(error, "selecting the row '" + row_name + "' in", *this);
  if (!done) throw std::runtime_error(Describe() + " refused to select the row '" + row_name + "'");
}

void Element::SetExpanded(bool expanded) {
  // The action toggles, so it is done only when the current state differs; asking for the current
  // state does nothing.
  if (Expanded() != expanded) DoAction("expand or contract");
}

// ---- AccessibleApp ----

namespace {

std::vector<Element> Applications() {
  EnsureConnected();
  // Desktop 0's children are the applications registered on the bus.
  Element desktop(atspi_get_desktop(0));
  return desktop.Children();
}

Element FindApplication(pid_t pid) {
  std::vector<std::string> seen;
  for (const Element& application : Applications()) {
    GError* error = nullptr;
    guint application_pid = atspi_accessible_get_process_id(application.get(), &error);
    // Reading the process id can fail for an application that is leaving the bus; it is skipped
    // rather than failing the search.
    if (error) {
      g_error_free(error);  // an application that just ended
      continue;
    }
    if (static_cast<pid_t>(application_pid) == pid) return application;
    // Non-matching applications are listed by name and process id for the error message.
    seen.push_back(application.Name() + " (" + std::to_string(application_pid) + ")");
  }
  throw std::runtime_error("no application with process id " + std::to_string(pid) + " on the accessibility bus; there are: " + Join(seen));
}

Element WaitForApplication(pid_t pid, Seconds timeout) {
  std::optional<Element> found;
  WaitUntil(
      [&] {
        found = FindApplication(pid);
        // An application with no children yet has no window, so the wait goes on; a thrown "no
        // application" error also counts as not yet.
        return !found->Children().empty();
      },
      timeout, "process " + std::to_string(pid) + " to show a window on the accessibility bus");
  return *found;
}

}  // namespace

AccessibleApp::AccessibleApp(pid_t pid, Seconds timeout) : application_(WaitForApplication(pid, timeout)) {}

// The function-try-block catches a failure of the delegated constructor and throws again with the
// program's stderr appended, which usually shows why it never appeared.
AccessibleApp::AccessibleApp(const RunningProgram& program, Seconds timeout) try : AccessibleApp(program.Pid(), timeout) {
} catch (const std::runtime_error& error) {
  throw std::runtime_error(std::string(error.what()) + "\nthe program's standard error:\n" + program.Err());
}

std::vector<Element> AccessibleApp::Windows() const {
  std::vector<Element> windows;
  // Only the application's direct children are considered; dialogs nested deeper are not windows
  // here.
  for (const Element& child : application_.Children())
    if (IsTopLevel(child.Role())) windows.push_back(child);
  return windows;
}

Element AccessibleApp::Window(const std::string& caption, Seconds timeout) const {
  std::optional<Element> found;
  WaitUntil(
      [&] {
        std::vector<std::string> captions;
        for (const Element& window : Windows()) {
          // The caption must match the accessible name exactly; mnemonics are not stripped here.
          if (window.Name() == caption) {
            found = window;
            return true;
          }
          captions.push_back(window.Role() + " '" + window.Name() + "'");
        }
        // Throwing instead of returning false hands the list of present windows to WaitUntil for
        // its timeout message.
        throw std::runtime_error("the windows are: " + Join(captions));
      },
      timeout, "the window '" + caption + "'");
  return *found;
}

Element AccessibleApp::Find(const std::string& id, Seconds timeout) const {
  std::optional<Element> found;
  WaitUntil(
      [&] {
        std::vector<std::string> ids;
        found = Search(Windows(), [&](const Element& element) {
          std::string element_id = element.Id();
          // Elements without an id are neither matched nor listed.
          if (element_id.empty()) return false;
          if (element_id == id && element.Showing()) return true;
          // A matching id that is not showing is listed with a note and the search goes on, so a
          // hidden copy never stops a showing one being found.
          ids.push_back(element_id == id ? element_id + " (not showing)" : element_id);
          return false;
        });
        if (!found) throw std::runtime_error("the ids present: " + Join(ids));
        return true;
      },
      timeout, "a showing element with the id '" + id + "'");
  return *found;
}

Element AccessibleApp::FindByName(const std::string& role, const std::string& name, Seconds timeout) const {
  // Both sides are compared without mnemonics, so "_Yes" matches an element named "Yes" and the
  // reverse.
  const std::string wanted = WithoutMnemonic(name);
  std::optional<Element> found;
  WaitUntil(
      [&] {
        std::vector<std::string> names;
        found = Search(Windows(), [&](const Element& element) {
          // Other roles are left out of the list in the error message, which names only elements
          // of the wanted role.
          if (element.Role() != role) return false;
          std::string element_name = element.Name();
          if (WithoutMnemonic(element_name) == wanted && element.Showing()) return true;
          names.push_back("'" + element_name + "'");
          return false;
        });
        if (!found) throw std::runtime_error("the " + role + " elements present: " + Join(names));
        return true;
      },
      timeout, "a showing " + role + " named '" + name + "'");
  return *found;
}

// ---- RunningProgram ----

namespace {

std::string TemporaryFile(const char* purpose) {
  std::string pattern = std::string("/tmp/quillset-") + purpose + "-XXXXXX";
  // mkstemp replaces the six X characters in place, so the pattern string becomes the file's path.
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file for " + std::string(purpose));
  // Only the name is kept; the child reopens the file, and Out and Err read it by path.
  close(fd);
  return pattern;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  // Reads the file as it is now, so output still being written comes back in part.
  data << in.rdbuf();
  return data.str();
}

}  // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment)
    : out_path_(TemporaryFile("out")), err_path_(TemporaryFile("err")) {
  // Both temporary files already exist when this check runs.
  if (argv.empty()) throw std::runtime_error("no program to run");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot start " + argv.front() + ": fork failed");
  if (pid_ == 0) {
    // The child reads nothing from a terminal; its output goes to the two files, truncated at
    // open.
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path_.c_str(), O_WRONLY | O_TRUNC);
    int err = open(err_path_.c_str(), O_WRONLY | O_TRUNC);
    // Exit code 126 marks a failed redirection, 127 below a failed execv, so WaitForExit can tell
    // them apart from the program's own codes.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    // The environment is changed only in the child after fork, so the test process keeps its own.
    for (const auto& [name, value] : environment) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path to the program.
    execv(args[0], args.data());
    _exit(127);
  }
}

RunningProgram::~RunningProgram() {
  // A program already reaped by WaitForExit is not signalled again; otherwise it is killed and
  // reaped so no zombie remains.
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The files are removed in every case, so Out and Err cannot be read once the RunningProgram is
  // gone.
  unlink(out_path_.c_str());
  unlink(err_path_.c_str());
}

std::string RunningProgram::Out() const { return ReadWhole(out_path_); }
std::string RunningProgram::Err() const { return ReadWhole(err_path_); }

int RunningProgram::WaitForExit(Seconds timeout) {
  WaitUntil(
      [&] {
        // Once an exit code is stored, later calls return it at once without waiting again.
        if (exit_code_) return true;
        int status = 0;
        // WNOHANG returns 0 while the child still runs, which counts as not yet.
        pid_t result = waitpid(pid_, &status, WNOHANG);
        if (result < 0) throw std::runtime_error("cannot wait for process " + std::to_string(pid_));
        // A normal exit keeps its code; ending by a signal is recorded as -1.
        if (result == pid_) exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exit_code_.has_value();
      },
      timeout, "process " + std::to_string(pid_) + " to end");
  return *exit_code_;
}

}  // namespace quillset::testing::atspi
