// Window tests drive real programs the way a screen reader does: through the accessibility bus.
// An AccessibleApp is the running program as the bus shows it; an Element is one of its
// accessible objects (a window, a control, a row's cell). Controls are found by their designed
// name, which the renderer publishes as the accessible id; the buttons of the toolkit's own
// message boxes have no id and are found by role and caption.
//
// Every query asks the program afresh, so a state read right after an action sees the program's
// state at that moment; a program that handles input from its main loop needs WaitUntil. Lookups
// wait for what they look for; every failure throws std::runtime_error saying what was wanted and
// what was there instead.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

typedef struct _AtspiAccessible AtspiAccessible;

namespace quillset::testing::atspi {

using Seconds = std::chrono::duration<double>;
// Generous: the programs under test are built with sanitizers and share the machine.
inline constexpr Seconds kDefaultTimeout{20};

// Calls `done` until it returns true; a call that throws std::runtime_error counts as "not yet".
// After `timeout`, throws an error naming `what` (and the last error `done` threw, if any).
void WaitUntil(const std::function<bool()>& done, Seconds timeout, const std::string& what);

// In window coordinates: relative to the top-left corner of the element's window.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class Element {
 public:
  // Takes over one reference to `accessible`.
  explicit Element(AtspiAccessible* accessible);
  Element(const Element& other);
  Element& operator=(const Element& other);
  ~Element();

  std::string Id() const;
  std::string Name() const;
  std::string Role() const;  // the role's name: "push button", "check box", "table cell"...
  // "push button 'Next' id=btnNext", for messages.
  std::string Describe() const;

  bool Showing() const;
  bool Enabled() const;  // sensitive to input
  bool Checked() const;
  bool Selected() const;
  bool Expanded() const;
  bool Focused() const;

  std::vector<std::string> Actions() const;
  // The element's own activation: its "click", "press" or "activate" action, else its first
  // action. It returns when the program has taken the action, not when it has handled it.
  void Click();
  void DoAction(const std::string& name);
  // A real left click at the element's centre, through the display server: for what no action
  // reaches. A GTK tree's cells only activate their row whatever action is asked of them, so a
  // check box in a tree row toggles only this way.
  void MouseClick(int button = 1);

  std::string Text() const;
  void SetText(const std::string& text);

  double Value() const;
  double Maximum() const;
  void SetValue(double value);

  Rect Extents() const;
  // On the screen: for pictures of a window.
  Rect ScreenExtents() const;

  std::vector<Element> Children() const;
  // The elements that label this one (the label whose mnemonic focuses an edit), from which a
  // screen reader names it.
  std::vector<Element> LabelledBy() const;
  // Lists and combo boxes: selects the child at `index`.
  void SelectChild(int index);
  std::vector<Element> SelectedChildren() const;

  // Tables and trees: the cell in `column` of the shown row that has a cell named `row_name`.
  Element Cell(const std::string& row_name, int column) const;
  // Tables and trees select whole rows (a GTK tree with several columns refuses SelectChild).
  void SelectRow(const std::string& row_name);
  // A tree row's cell: opens or closes the row when it is not already so.
  void SetExpanded(bool expanded);

  AtspiAccessible* get() const { return accessible_; }

 private:
  Rect ExtentsIn(int coordinates) const;  // an AtspiCoordType

  AtspiAccessible* accessible_;
};

// A key pressed and released on the display, by its X key symbol (0xff09 is Tab): it goes to
// the window that has the focus.
void PressKey(unsigned keysym);
// Text typed on the display character by character, as by the keyboard.
void TypeText(const std::string& text);

class RunningProgram;

class AccessibleApp {
 public:
  // Waits until the process `pid` shows up on the accessibility bus with a window.
  explicit AccessibleApp(pid_t pid, Seconds timeout = kDefaultTimeout);
  // The same for a program the test started; a failure adds what the program wrote to stderr.
  explicit AccessibleApp(const RunningProgram& program, Seconds timeout = kDefaultTimeout);

  // Top-level windows (frames, dialogs, message boxes) as they are now.
  std::vector<Element> Windows() const;
  // Waits for the top-level window whose accessible name (its caption) is `caption`.
  Element Window(const std::string& caption, Seconds timeout = kDefaultTimeout) const;
  // Waits for the showing element whose accessible id is `id`, in any of the windows.
  Element Find(const std::string& id, Seconds timeout = kDefaultTimeout) const;
  // Waits for a showing element with role `role` and accessible name `name`, in any window; a
  // mnemonic's underscore does not count ("_Yes" is "Yes").
  Element FindByName(const std::string& role, const std::string& name, Seconds timeout = kDefaultTimeout) const;

 private:
  Element application_;
};

// A program started for a window test, its output collected in files until it is gone. The
// destructor kills the program if it still runs.
class RunningProgram {
 public:
  // An empty value in `environment` removes that variable.
  explicit RunningProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t Pid() const { return pid_; }
  std::string Out() const;  // standard output so far
  std::string Err() const;
  // The exit code once the program has ended by itself (-1 when a signal ended it); throws
  // after `timeout`.
  int WaitForExit(Seconds timeout = kDefaultTimeout);

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::string out_path_;
  std::string err_path_;
};

}  // namespace quillset::testing::atspi
