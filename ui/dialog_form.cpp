/*
 * Turns the user's actions on a dialog's controls into the effects of their installed handlers.
 * Each FormInput callback first updates the control's model state, then Fire looks up the handler
 * stored for that event and RunHandler dispatches it. Most handlers write the control's value into
 * the variable named by its Hint, refresh information labels or bound controls, and re-apply the
 * control rules. Clickable controls set result_code from their Tag, which the pool's modal loop
 * watches. While the pool is preparing, only the clickable and ClickCheck handlers are entered,
 * and the clickable ones stop right after resetting result_code.
 */
#include "ui/dialog_form.h"

#include <algorithm>
#include <array>

#include "platform/dialogs.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "ui/dialog_pool.h"

namespace quillset::ui {
namespace {

using model::Control;
using model::ControlClass;
using model::Event;

// Indexed by the Handler enum's numeric value, so its order must match the enum exactly. Entry 0
// is the empty name of kNone. A handler's name becomes the assignment context when it writes a
// variable.
constexpr std::array<std::string_view, 32> kHandlerNames = {
    "",
    "Label1Click", "Edit1Change", "Button1Click", "CheckBox1Click", "RadioButton1Click", "ListBox1Click",
    "ComboBox1Click", "ComboBox1Change", "BitBtn1Click", "SpeedButton1Click", "MaskEdit1Change", "MaskEdit1KeyUp",
    "Image1Click", "Shape1MouseUp", "TrackBar1Change", "CheckListBox1Click", "CheckListBox1ClickCheck",
    "TreeView1Change", "TreeView1MouseUp", "TreeView1KeyUp", "FileListBox1Change", "DirectoryListBox1Change",
    "DriveComboBox1Change", "PTShellTree1Change", "PTShellList1Change", "PTShellCombo1Change", "RichEdit1Change",
    "Memo1Change", "RzBmpButton1Click", "htmlLite1HotSpotClick", "htmlLite1MetaRefresh",
};

// The virtual key code that TreePopup requires as the last released key before a
// keyboard-triggered popup opens.
constexpr int kContextMenuKey = 93;

// Joins the checked items (checks true) or the selected items, each followed by the $NEWLINE$
// marker. With items a, b, c and a and c picked, the result is "a$NEWLINE$c$NEWLINE$". When
// nothing is picked, the result is an empty string.
std::string ItemsWithNewlines(const Control& list, bool checks) {
  std::string value;
  const auto& items = list.items();
  for (size_t i = 0; i < items.size(); ++i)
    if (checks ? list.checked(i) : list.selected(i)) value += items[i] + "$NEWLINE$";
  return value;
}

}  // namespace

// at throws std::out_of_range for a value outside the table instead of reading past its end.
std::string_view HandlerName(Handler handler) { return kHandlerNames.at(static_cast<size_t>(handler)); }

DialogForm::DialogForm(DialogPool& pool, const forms::Component& definition, std::string file_name)
    : pool_(pool), file_name_(std::move(file_name)), model_(definition) {
  model_.root().Set("Hint", file_name_);
  // Without a renderer the form exists as a model only: window_ stays null and handle() returns 0.
  if (platform::Renderer* renderer = pool_.services().renderer) {
    window_ = renderer->CreateWindow(model_.root(), *this);
    model_.Attach(window_.get());
  }
}

// Runs before any member is destroyed. This detaches the model from the window before window_ goes
// away; window_ is declared after model_, so it is destroyed first.
DialogForm::~DialogForm() { model_.Attach(nullptr); }

// The FormInput callbacks receive const views but must change the control, so the const is cast
// away here.
Control& DialogForm::Mine(const platform::ControlView& control) {
  // The renderer hands back the views it was given: the form's own controls.
  return const_cast<Control&>(static_cast<const Control&>(control));
}

void DialogForm::ApplyRules() { ApplyControlRules(model_, rules_); }

void DialogForm::NoteShown() { pool_.ComputeBrowseState(); }

// Events for which the control has no handler yield kNone, and nothing runs.
void DialogForm::Fire(Control& control, Event event) {
  auto handler = static_cast<Handler>(control.handler(event));
  if (handler != Handler::kNone) RunHandler(handler, control);
}

// A control with no Hint is bound to no variable, and the call does nothing. Otherwise the
// upper-cased Hint names the variable, and the handler's name is the assignment context.
void DialogForm::WriteBound(const Control& control, const std::string& value, Handler handler) {
  std::string hint = control.hint();
  if (hint.empty()) return;
  pool_.services().variables.SetVariable(platform::UpperCase(hint), value, HandlerName(handler));
}

void DialogForm::RunHandler(Handler handler, Control& control) {
  // Clickable and ClickCheck handlers are dispatched in the first switch whatever the preparation
  // state. The rest run only outside preparation.
  const bool preparing = pool_.preparing;
  switch (handler) {
    case Handler::kNone:
    case Handler::kHtmlLite1HotSpotClick:
    case Handler::kHtmlLite1MetaRefresh:
      return;
    case Handler::kButton1Click:
    case Handler::kRzBmpButton1Click:
    case Handler::kBitBtn1Click:
    case Handler::kSpeedButton1Click:
    case Handler::kLabel1Click:
    case Handler::kImage1Click:
    case Handler::kShape1MouseUp:
      ClickableControl(handler, control);
      return;
    case Handler::kCheckListBox1ClickCheck:
      CheckListClickCheck(control);
      return;
    default:
      break;
  }
  // During preparation, value changes must not write variables or re-apply rules, so everything
  // below is skipped.
  if (preparing) return;
  switch (handler) {
    case Handler::kEdit1Change:
    case Handler::kMaskEdit1Change:
      // Edits also refresh bound controls, so other controls showing the same variable follow the
      // typed text. Only plain edits auto-advance here; masked edits do it on KeyUp.
      WriteBound(control, control.Text("Text"), handler);
      RefreshInformationLabels();
      RefreshBoundControls();
      ApplyRules();
      if (handler == Handler::kEdit1Change) AutoAdvance(control);
      break;
    case Handler::kMaskEdit1KeyUp:
      // A filled mask leaves no blank place for the user to type into.
      if (!control.Text("Text").empty() && control.Text("Text").find('_') == std::string::npos) AutoAdvance(control);
      break;
    case Handler::kMemo1Change:
    case Handler::kRichEdit1Change:
      WriteBound(control, vars::EncodeNewlines(control.Text("Lines")), handler);
      RefreshInformationLabels();
      ApplyRules();
      break;
    case Handler::kCheckBox1Click:
      WriteBound(control, vars::BoolText(control.Bool("Checked")), handler);
      ApplyRules();
      break;
    case Handler::kRadioButton1Click:
      // Clicking one radio button unchecks its siblings, so every radio button on the form
      // rewrites its own variable, not only the clicked one.
      for (Control* radio : model_.components())
        if (radio->Is(ControlClass::kRzRadioButton))
          WriteBound(*radio, vars::BoolText(radio->Bool("Checked")), handler);
      ApplyRules();
      break;
    case Handler::kListBox1Click:
      WriteBound(control, ItemsWithNewlines(control, false), handler);
      ApplyRules();
      break;
    case Handler::kComboBox1Click:
    case Handler::kComboBox1Change:
      WriteBound(control, control.Text("Text"), handler);
      ApplyRules();
      break;
    case Handler::kTrackBar1Change:
      WriteBound(control, std::to_string(control.Int("Position")), handler);
      ApplyRules();
      break;
    case Handler::kCheckListBox1Click: {
      // item_index is negative when nothing is selected. Tag 1 marks the component list, whose
      // selected item names the component that the information labels describe.
      int64_t item = control.item_index();
      if (item < 0) break;
      if (control.tag() == 1) {
        current_component = control.items()[static_cast<size_t>(item)];
        RefreshInformationLabels();
      }
      ApplyRules();
      break;
    }
    case Handler::kTreeView1Change:
      TreeChange(control);
      break;
    case Handler::kTreeView1MouseUp:
    case Handler::kTreeView1KeyUp:
      TreePopup(control, handler == Handler::kTreeView1MouseUp);
      break;
    case Handler::kFileListBox1Change: {
      // The bound value is the full file name, while the target edits receive only its folder
      // part.
      std::string file = control.Text("FileName");
      FolderChange(handler, control, file, platform::ExtractFilePath(file));
      break;
    }
    case Handler::kDirectoryListBox1Change:
      FolderChange(handler, control, control.Text("Directory"), control.Text("Directory"));
      break;
    case Handler::kDriveComboBox1Change: {
      // Only the first character of Drive counts, so Drive "d" gives root "d:\". An empty Drive
      // gives ":\".
      std::string root = control.Text("Drive").substr(0, 1) + ":\\";
      FolderChange(handler, control, root, root);
      break;
    }
    case Handler::kPTShellTree1Change:
    case Handler::kPTShellList1Change:
    case Handler::kPTShellCombo1Change: {
      std::string path = control.Text("Path");
      // An empty path from the shell list is ignored instead of being written.
      if (handler == Handler::kPTShellList1Change && path.empty()) break;
      FolderChange(handler, control, path, path);
      break;
    }
    default:
      break;
  }
}

void DialogForm::FolderChange(Handler handler, Control& control, const std::string& value, const std::string& folder) {
  WriteBound(control, value, handler);
  RefreshBoundControls();
  // Only a Tag-1 folder control pushes its folder into the target edits.
  if (control.tag() == 1) TargetEditUpdate(folder);
  ApplyRules();
}

void DialogForm::ClickableControl(Handler handler, Control& control) {
  // Reset first, so an earlier click's outcome never lingers. During preparation the click goes no
  // further.
  result_code = kResultWaiting;
  if (pool_.preparing) return;
  // The Tag selects the action: 1 is Next, 2 is Back, 3 is Cancel after a Yes, 4 browses for the
  // target folder, 5 gives a custom result carrying the control's name, and 6 browses into a
  // variable. Any other Tag only re-applies the rules.
  switch (control.tag()) {
    case 1:
      result_code = kResultNext;
      break;
    case 2:
      result_code = kResultBack;
      break;
    case 3: {
      const std::string& question = pool_.services().messages.Get(40);
      // Default button 2 makes No the default answer, so the dialog is cancelled only on an
      // explicit Yes. Cancelling also flags the progress service and disables the button.
      int answer = pool_.MessageBox(this, question, platform::kMbYesNo | platform::kMbDefButton2 | platform::kMbIconQuestion);
      if (answer == platform::kIdYes) {
        pool_.services().progress.SetCancel(true);
        control.SetBool("Enabled", false);
        result_code = kResultCancel;
      }
      break;
    }
    case 4:
      BrowseTarget(handler, control);
      break;
    case 5:
      result_code = kResultCustom;
      result_text = control.name();
      break;
    case 6:
      BrowseIntoVariable(control);
      break;
    default:
      break;
  }
  ApplyRules();
}

void DialogForm::BrowseTarget(Handler handler, Control&) {
  platform::Renderer* renderer = pool_.services().renderer;
  if (!renderer) return;
  // The browser starts in the nearest existing ancestor of the target folder. nullopt means the
  // user backed out.
  std::optional<std::string> folder = renderer->BrowseForFolder(window_.get(), "", pool_.NearestTargetFolder());
  if (!folder) return;
  // Button1 and RzBmpButton1 drop an empty choice. The other clickable controls pass it on, which
  // clears the target edits.
  bool needs_path = handler == Handler::kButton1Click || handler == Handler::kRzBmpButton1Click;
  if (needs_path && folder->empty()) return;
  TargetEditUpdate(*folder);
}

void DialogForm::BrowseIntoVariable(Control& control) {
  platform::Renderer* renderer = pool_.services().renderer;
  if (!renderer) return;
  std::optional<std::string> folder = renderer->BrowseForFolder(window_.get(), "", pool_.NearestTargetFolder());
  if (!folder || folder->empty()) return;
  // The variable is named after the control, upper-cased, and its value always ends with a
  // backslash.
  pool_.services().variables.SetVariable(platform::UpperCase(control.name()), platform::IncludeTrailingBackslash(*folder),
                                         "SetCustomDirectoryEditText");
  RefreshInformationLabels();
  RefreshBoundControls();
  ApplyRules();
}

void DialogForm::TargetEditUpdate(const std::string& folder) {
  // With browse_base set, the target is kept when it already lies under the chosen folder (a
  // case-insensitive prefix test). Otherwise it becomes the folder plus target_tail. For example,
  // browse_base "C:\Apps\Tool" with folder "D:\" gives "D:\" followed by target_tail. With
  // browse_base empty, the folder itself is used.
  std::string target = pool_.browse_base.empty() ? folder : pool_.browse_base;
  if (folder.empty()) {
    target.clear();
  } else if (!platform::LowerCase(target).starts_with(platform::LowerCase(folder))) {
    target = platform::IncludeTrailingBackslash(folder) + pool_.target_tail;
  }
  for (Control* edit : model_.components()) {
    // Only edits with Tag 2 receive the target.
    if (!edit->Is(ControlClass::kEdit) || edit->tag() != 2) continue;
    edit->Set("Text", target);
    // Each edit's own change handler runs, so its variable is written and its dependents refresh,
    // as if the user had typed the text.
    RunHandler(Handler::kEdit1Change, *edit);
  }
  RefreshInformationLabels();
  ApplyRules();
}

void DialogForm::AutoAdvance(const Control& edit) {
  int64_t max_length = edit.Int("MaxLength");
  // Advances only when MaxLength is set and the text has reached exactly that length. For example,
  // MaxLength 4 with text "ABCD" focuses the child whose TabOrder is one higher. Only direct
  // children of the root are searched.
  if (max_length == 0 || static_cast<int64_t>(edit.Text("Text").size()) != max_length) return;
  int64_t next = edit.Int("TabOrder") + 1;
  for (const auto& child : model_.root().children())
    if (child->KindOf("TabOrder") && child->Int("TabOrder") == next) model_.Focus(*child);
}

void DialogForm::CheckListClickCheck(Control& list) {
  // For the component list (Tag 1), the marks go through the component service, which may change
  // them. The list then shows the returned marks, for as many items as both have. Other lists
  // write their checked items to their variable.
  if (list.tag() == 1) {
    std::vector<ChoiceItem> marks;
    for (size_t i = 0; i < list.items().size(); ++i) marks.push_back({list.items()[i], list.checked(i)});
    pool_.services().components.ApplyList(marks);
    for (size_t i = 0; i < marks.size() && i < list.items().size(); ++i) list.SetChecked(i, marks[i].checked);
    RefreshInformationLabels();
  } else {
    WriteBound(list, ItemsWithNewlines(list, true), Handler::kCheckListBox1ClickCheck);
  }
  ApplyRules();
}

void DialogForm::TreeChange(Control& tree) {
  if (tree.selected_node()) {
    const platform::NodePath& path = *tree.selected_node();
    WriteBound(tree, tree.Node(path)->text, Handler::kTreeView1Change);
    if (tree.tag() == 1) {
      std::string names;
      // Joins node texts from the top level down to the selection with backslashes. For example,
      // path {0, 2} gives "Top\Child".
      for (size_t depth = 1; depth <= path.size(); ++depth) {
        platform::NodePath upto(path.begin(), path.begin() + static_cast<ptrdiff_t>(depth));
        names += (depth > 1 ? "\\" : "") + tree.Node(upto)->text;
      }
      current_component = names;
      RefreshInformationLabels();
    }
  }
  ApplyRules();
}

void DialogForm::TreePopup(Control& tree, bool from_mouse) {
  if (!tree.selected_node()) return;
  platform::NodePath path = *tree.selected_node();
  const platform::TreeNode* node = tree.Node(path);
  if (!node || node->data == 0) return;
  // A mouse popup needs the release to land on the node's icon. A keyboard popup needs the
  // context-menu key. node->data is the component index plus one, and 0 means the node has no
  // component.
  if (from_mouse ? !last_mouse_on_icon_ : last_key_ != kContextMenuKey) return;
  ComponentChoices& components = pool_.services().components;
  // A locked component offers no menu.
  if (components.IsLocked(components.NameAt(node->data - 1))) return;
  platform::Renderer* renderer = pool_.services().renderer;
  if (!renderer) return;
  const script::MessageTable& messages = pool_.services().messages;
  // The visible items of the component menu, in menu order.
  std::vector<std::string> items = {messages.Get(113), messages.Get(114), "-", messages.Get(115)};
  std::optional<size_t> chosen = renderer->PopupMenu(window_.get(), items, std::nullopt);
  // Index 2 is the separator, so only 0, 1 and 3 act. 0 installs the node alone plus its
  // ancestors, 1 installs its sub-tree plus its ancestors, and 3 deselects the sub-tree. A
  // dismissed menu gives nullopt, which matches none of them.
  if (chosen == 0) SetNodeChoice(tree, path, false, true, true);
  else if (chosen == 1) SetNodeChoice(tree, path, true, true, true);
  else if (chosen == 3) SetNodeChoice(tree, path, true, false, false);
  RefreshInformationLabels();
  ApplyRules();
}

void DialogForm::SetNodeChoice(Control& tree, const platform::NodePath& path, bool whole, bool install,
                               bool ancestors) {
  ComponentChoices& components = pool_.services().components;
  // The recursive lambda passes itself as self. A node with a component records the state in the
  // service and shows image 1 when installed, 0 when not. When descending, it skips children whose
  // component is locked, and so skips their whole sub-trees as well.
  auto set = [&](auto& self, platform::TreeNode& node, bool sub_tree) -> void {
    if (node.data != 0) {
      components.SetStateAt(node.data - 1, install);
      node.image_index = node.selected_image_index = install ? 1 : 0;
    }
    if (!sub_tree) return;
    for (platform::TreeNode& child : node.children)
      if (child.data == 0 || !components.IsLocked(components.NameAt(child.data - 1))) self(self, child, true);
  };
  platform::TreeNode* node = tree.Node(path);
  if (!node) return;
  set(set, *node, whole);
  if (ancestors) {
    // Walks from the parent up to the top-level node (depth 1), setting each ancestor alone
    // without touching its other children.
    for (size_t depth = path.size() - 1; depth > 0; --depth) {
      platform::NodePath upto(path.begin(), path.begin() + static_cast<ptrdiff_t>(depth));
      set(set, *tree.Node(upto), false);
    }
  }
  // The nodes were edited in place, so the renderer is told to redraw the tree.
  tree.NotifyContentChanged();
}

// The user's actions.

void DialogForm::Click(const platform::ControlView& view) {
  Control& control = Mine(view);
  // A control without an Enabled property counts as enabled; only an explicit false stops the
  // click.
  if (!control.Bool("Enabled") && control.KindOf("Enabled")) return;
  if (control.Is(ControlClass::kRzCheckBox)) {
    control.SetBool("Checked", !control.Bool("Checked"));
  } else if (control.Is(ControlClass::kRzRadioButton)) {
    // Radio buttons placed on the same parent form one group.
    for (const auto& sibling : control.parent()->children())
      if (sibling.get() != &control && sibling->Is(ControlClass::kRzRadioButton)) sibling->SetBool("Checked", false);
    control.SetBool("Checked", true);
  }
  // Shapes carry their handler on MouseUp, not on Click.
  if (control.Is(ControlClass::kShape)) Fire(control, Event::kMouseUp);
  else Fire(control, Event::kClick);
}

void DialogForm::EditText(const platform::ControlView& view, std::string_view text) {
  Control& control = Mine(view);
  // Memos and rich edits keep their text in Lines; other controls keep it in Text.
  control.Set(control.KindOf("Lines") ? "Lines" : "Text", text);
  Fire(control, Event::kChange);
}

void DialogForm::SelectItems(const platform::ControlView& view, const std::vector<size_t>& items) {
  Control& control = Mine(view);
  // ItemIndex selects its item alone: set first, it must not undo the rest of a multiple selection.
  if (control.KindOf("ItemIndex")) control.SetInt("ItemIndex", items.empty() ? -1 : static_cast<int64_t>(items.front()));
  for (size_t i = 0; i < control.items().size(); ++i)
    control.SetSelected(i, std::find(items.begin(), items.end(), i) != items.end());
  // A combo box takes the first selected item as its text and fires both Click and Change. An
  // empty or out-of-range selection falls through to a plain Click.
  if (control.Is(ControlClass::kComboBox) && !items.empty() && items.front() < control.items().size()) {
    control.Set("Text", control.items()[items.front()]);
    Fire(control, Event::kClick);
    Fire(control, Event::kChange);
    return;
  }
  if (control.Is(ControlClass::kFileListBox) && !items.empty() && items.front() < control.items().size()) {
    // The file list builds FileName from its Directory plus the chosen item.
    control.Set("FileName", platform::IncludeTrailingBackslash(control.Text("Directory")) + control.items()[items.front()]);
    Fire(control, Event::kChange);
    return;
  }
  Fire(control, Event::kClick);
}

void DialogForm::CheckItem(const platform::ControlView& view, size_t item, bool checked) {
  Control& control = Mine(view);
  control.SetChecked(item, checked);
  Fire(control, Event::kClickCheck);
}

void DialogForm::SelectNode(const platform::ControlView& view, const platform::NodePath& node) {
  Control& control = Mine(view);
  control.SelectNode(node);
  Fire(control, Event::kChange);
}

void DialogForm::SetPosition(const platform::ControlView& view, int64_t position) {
  Control& control = Mine(view);
  control.SetInt("Position", position);
  Fire(control, Event::kChange);
}

void DialogForm::ChooseFolder(const platform::ControlView& view, std::string_view path) {
  Control& control = Mine(view);
  if (control.Is(ControlClass::kDriveComboBox)) control.Set("Drive", path.substr(0, 1));
  else if (control.Is(ControlClass::kFileListBox)) control.Set("FileName", path);
  else if (control.KindOf("Directory")) control.Set("Directory", path);
  else control.Set("Path", path);
  Fire(control, Event::kChange);
}

void DialogForm::MouseUp(const platform::ControlView& view, bool on_icon) {
  last_mouse_on_icon_ = on_icon;
  Fire(Mine(view), Event::kMouseUp);
}

void DialogForm::KeyUp(const platform::ControlView& view, int virtual_key) {
  last_key_ = virtual_key;
  Fire(Mine(view), Event::kKeyUp);
}

void DialogForm::Scrolled(const platform::ControlView& view, int64_t position, int64_t maximum, int64_t page) {
  Control& control = Mine(view);
  // Only the watched memo and rich edit matter. Once MaxLength holds kScrolledToEnd, further
  // scrolls are ignored.
  if (&control != memo_watch_ && &control != rich_edit_watch_) return;
  if (control.Int("MaxLength") == kScrolledToEnd) return;
  // The end counts as reached when what remains below the view fits in one page. For example,
  // maximum 500, page 100 and position 420 leave 80, so the rules re-apply once.
  int64_t left = maximum - position;
  if (left < 0 || left <= page) {
    control.SetInt("MaxLength", kScrolledToEnd);
    ApplyRules();
  }
}

void DialogForm::Focused(const platform::ControlView& view) { model_.NoteFocus(&Mine(view)); }

// Keeps the model's position current, so the pool can remember where the user left the window.
void DialogForm::Moved(int left, int top) {
  model_.root().SetInt("Left", left);
  model_.root().SetInt("Top", top);
}

// A refused close brings the wizard back, also out of the notification area.
bool DialogForm::CloseRequested() {
  if (!closable) pool_.RestoreWizard();
  return closable;
}

// The pool hides the wizard to the tray only while a tray icon is shown.
void DialogForm::Minimized() { pool_.WindowMinimized(); }

}  // namespace quillset::ui
