// The seam between the dialog model and whatever draws it. The model owns every control and all
// dialog logic; a renderer creates widgets from a form's controls (ControlView), mirrors their
// properties when told that one changed, and hands every user action back as a FormInput call.
// A renderer decides nothing: a click on a Cancel button is forwarded, and the confirmation box
// comes back to it as a MessageBox request from the model.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillset::platform {

// A node of a tree view: its text, its images and what the model attached to it.
struct TreeNode {
  std::string text{};
  int image_index = 0;
  int selected_image_index = 0;
  int state_index = -1;
  size_t data = 0;  // the model's tag for the node (a component's index + 1); 0 for none
  bool expanded = false;
  std::vector<TreeNode> children{};
};

// A path to a tree node: the child index at each level, from the roots down.
using NodePath = std::vector<size_t>;

// What a renderer reads of one control (or of the form itself, the root of the tree).
class ControlView {
 public:
  virtual ~ControlView() = default;
  virtual std::string_view ClassName() const = 0;  // "TButton", ...; the form's own class for the form
  virtual std::string_view Name() const = 0;       // the designed name: the accessible id
  virtual size_t ChildCount() const = 0;           // the controls placed on this one, in creation order
  virtual const ControlView& Child(size_t index) const = 0;
  // A published property as text, found without regard to case ("Caption", "Left",
  // "Font.Name", "Items", "Picture.Data" as hexadecimal digits); nullopt when the class has none.
  virtual std::optional<std::string> Property(std::string_view name) const = 0;
  // The bytes of a binary property (a picture, a glyph); empty when absent.
  virtual std::string_view Binary(std::string_view name) const = 0;
  // The items of a list, combo, check list or radio group, and of a memo its lines.
  virtual std::vector<std::string> Items() const = 0;
  virtual bool ItemSelected(size_t index) const = 0;
  virtual bool ItemChecked(size_t index) const = 0;
  virtual const std::vector<TreeNode>& Nodes() const = 0;
  virtual std::optional<NodePath> SelectedNode() const = 0;
};

// The user's actions on a form's window, forwarded to the model. Each call first updates the
// control's state as the toolkit would, then fires the control's event.
class FormInput {
 public:
  virtual ~FormInput() = default;
  virtual void Click(const ControlView& control) = 0;            // buttons, labels, images, check boxes, radio buttons
  virtual void EditText(const ControlView& control, std::string_view text) = 0;  // edits, memos, combos
  virtual void SelectItems(const ControlView& control, const std::vector<size_t>& items) = 0;
  virtual void CheckItem(const ControlView& control, size_t item, bool checked) = 0;
  virtual void SelectNode(const ControlView& control, const NodePath& node) = 0;
  virtual void SetPosition(const ControlView& control, int64_t position) = 0;  // track bars
  virtual void ChooseFolder(const ControlView& control, std::string_view path) = 0;  // folder controls
  // A mouse button released over the control; on_icon: over a tree node's image.
  virtual void MouseUp(const ControlView& control, bool on_icon) = 0;
  virtual void KeyUp(const ControlView& control, int virtual_key) = 0;
  // The vertical scroll state of a memo with a vertical scroll bar: once when the window shows
  // it, and after every scroll.
  virtual void Scrolled(const ControlView& control, int64_t position, int64_t maximum, int64_t page) = 0;
  virtual void Focused(const ControlView& control) = 0;
  // A link of an HTML viewer was clicked; answers whether the dialog handled it (otherwise the
  // viewer follows the link itself).
  virtual bool LinkClicked(const ControlView& viewer, std::string_view target) = 0;
  // The page an HTML viewer shows asks for another after a delay (a meta refresh).
  virtual void MetaRefresh(const ControlView& viewer, int delay_seconds, std::string_view target) = 0;
  // The window menu's "About" item.
  virtual void AboutRequested() = 0;
  virtual void Moved(int left, int top) = 0;
  // The user asks to close the window; answers whether it may close.
  virtual bool CloseRequested() = 0;
  // The user minimized the window.
  virtual void Minimized() = 0;
};

// The input of a window whose form reacts to nothing (the splash, the preparing window): every
// action is ignored and the window may not be closed.
class InertInput final : public FormInput {
 public:
  void Click(const ControlView&) override {}
  void EditText(const ControlView&, std::string_view) override {}
  void SelectItems(const ControlView&, const std::vector<size_t>&) override {}
  void CheckItem(const ControlView&, size_t, bool) override {}
  void SelectNode(const ControlView&, const NodePath&) override {}
  void SetPosition(const ControlView&, int64_t) override {}
  void ChooseFolder(const ControlView&, std::string_view) override {}
  void MouseUp(const ControlView&, bool) override {}
  void KeyUp(const ControlView&, int) override {}
  void Scrolled(const ControlView&, int64_t, int64_t, int64_t) override {}
  void Focused(const ControlView&) override {}
  bool LinkClicked(const ControlView&, std::string_view) override { return false; }
  void MetaRefresh(const ControlView&, int, std::string_view) override {}
  void AboutRequested() override {}
  void Moved(int, int) override {}
  bool CloseRequested() override { return false; }
  void Minimized() override {}
};

// One form's window.
class Window {
 public:
  virtual ~Window() = default;
  virtual uintptr_t Handle() const = 0;  // never 0
  // Builds the widgets anew from the form's controls (a form is recreated before each showing).
  virtual void Recreate() = 0;
  virtual void Show() = 0;  // at the form's Left and Top
  // Shows the window as a modal form over `owner` (null: over no window in particular): the
  // owner takes no input until this window is hidden. The owner outlives the showing.
  virtual void ShowModal(Window* owner) = 0;
  virtual void Hide() = 0;
  // Shows the window, out of its minimized state, on top of the others and with the focus.
  virtual void Restore() = 0;
  virtual bool Visible() const = 0;
  virtual void PropertyChanged(const ControlView& control, std::string_view property) = 0;
  // Items, checks, selection or tree nodes of the control changed.
  virtual void ContentChanged(const ControlView& control) = 0;
  virtual void Focus(const ControlView& control) = 0;
  // While frozen the window does not redraw.
  virtual void Freeze(bool frozen) = 0;
};

enum class BalloonIcon { kNone, kInformation, kWarning, kError };

// The primary screen as the engine, a program unaware of scaling, sees it; 0 where unknown.
struct ScreenSize {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  int pixels_per_inch = 0;  // horizontal logical pixels per inch
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual std::unique_ptr<Window> CreateWindow(const ControlView& form, FormInput& input) = 0;
  virtual ScreenSize Screen() const = 0;
  // Handles one pending user action or window message; waits up to `wait` for one when none is
  // pending. Answers whether one was handled.
  virtual bool HandleMessage(std::chrono::milliseconds wait) = 0;
  // Lets the window system finish what is pending (drawing, hiding) without handling user input.
  virtual void ProcessPending() = 0;
  // Any thread: ends a HandleMessage that waits.
  virtual void Wake() = 0;
  // A message box, shaped after MessageBox (platform/dialogs.h styles and answers). Any thread:
  // the installer's messages come from its own; the renderer shows the box on its thread.
  virtual int MessageBox(Window* owner, const std::string& caption, const std::string& text, uint32_t style) = 0;
  // A popup menu at the mouse pointer, or at the given screen point; "-" items are separators.
  // Answers the index of the chosen item, nullopt when the menu was dismissed.
  virtual std::optional<size_t> PopupMenu(Window* owner, const std::vector<std::string>& items,
                                          std::optional<std::pair<int, int>> at) = 0;
  // The folder browser, titled so (empty: no title) and opened at the start folder (a Windows
  // path; empty: where the window system opens it): nullopt when the user cancelled; an empty
  // path for a chosen item that has no file-system path.
  virtual std::optional<std::string> BrowseForFolder(Window* owner, const std::string& title,
                                                     const std::string& start_folder) = 0;
  // The code page of the language the run speaks: the 8-bit texts of the forms that are not
  // UTF-8 are shown in it (Windows-1252 until a language sets another).
  virtual void SetTextCodePage(uint32_t code_page) = 0;
  // Whether a Flash frame can play the movie of that Windows path.
  virtual bool CanPlayMovie(const std::string& path) = 0;
  // The engine's icon in the desktop's notification area, with the hint shown over it; a
  // click on it calls `activated` on the main thread. Showing a shown icon changes its hint.
  // A desktop without a notification area shows nothing.
  virtual void ShowTrayIcon(const std::string& hint, std::function<void()> activated) = 0;
  virtual void HideTrayIcon() = 0;
  // A notification from the engine's icon, shown for the timeout; a desktop without a
  // notification service shows nothing.
  virtual void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                           std::chrono::milliseconds timeout) = 0;
};

// Connects an interactive run to the window system.
class Display {
 public:
  virtual ~Display() = default;
  // The renderer, or null with the reason when the run has no display to draw on (no window
  // system, or no renderer library). Asked at most once per run.
  virtual Renderer* Open(std::string* reason) = 0;
};

}  // namespace quillset::platform
