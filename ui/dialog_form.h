// One designed dialog as a live form: the controls' model built from its definition file, the
// handlers that preparation installs on them, its control rules, and the outcome a control
// gives a modal display. The window that shows it (when a renderer draws) forwards the user's
// actions here; everything the dialog does happens in this class, none of it in the renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/renderer.h"
#include "ui/control_rules.h"
#include "ui/forms/form_tree.h"
#include "ui/model/form.h"

namespace quillset::ui {

class DialogPool;

// The handlers preparation installs; their names are the assignment contexts of the variables
// they write.
enum class Handler : model::HandlerId {
  kNone,
  kLabel1Click, kEdit1Change, kButton1Click, kCheckBox1Click, kRadioButton1Click, kListBox1Click,
  kComboBox1Click, kComboBox1Change, kBitBtn1Click, kSpeedButton1Click, kMaskEdit1Change, kMaskEdit1KeyUp,
  kImage1Click, kShape1MouseUp, kTrackBar1Change, kCheckListBox1Click, kCheckListBox1ClickCheck,
  kTreeView1Change, kTreeView1MouseUp, kTreeView1KeyUp, kFileListBox1Change, kDirectoryListBox1Change,
  kDriveComboBox1Change, kPTShellTree1Change, kPTShellList1Change, kPTShellCombo1Change, kRichEdit1Change,
  kMemo1Change, kRzBmpButton1Click, kHtmlLite1HotSpotClick, kHtmlLite1MetaRefresh,
};
std::string_view HandlerName(Handler handler);

// Result codes of a modal display.
enum DialogResult : int { kResultWaiting = -1, kResultCancel = 2, kResultNext = 6, kResultBack = 7, kResultCustom = 8 };

// MaxLength of a read-only memo whose end the user has seen.
inline constexpr int64_t kScrolledToEnd = 2147483647;

class DialogForm final : public platform::FormInput {
 public:
  // file_name: the definition's file name, the form's Hint and the first part of its text keys.
  DialogForm(DialogPool& pool, const forms::Component& definition, std::string file_name);
  ~DialogForm() override;

  model::Form& model() { return model_; }
  const std::string& file_name() const { return file_name_; }
  platform::Window* window() const { return window_.get(); }
  uintptr_t handle() const { return window_ ? window_->Handle() : 0; }

  void SetRules(const std::string& file_text) { rules_ = ParseControlRules(file_text); }
  void ApplyRules();
  // Component information labels (static texts with Tags 2 to 6), over this form's controls.
  void RefreshInformationLabels();
  // Controls with Tag 100 show their bound variable again.
  void RefreshBoundControls();
  // nearest_target: the nearest existing folder of the target folder.
  void Prepare(const std::string& nearest_target);
  void Detach();
  // What the form does when it is shown: the browse state is computed afresh.
  void NoteShown();

  int result_code = kResultWaiting;
  std::string result_text;
  bool closable = true;
  // The name path of the component last selected in the Tag-1 tree or list.
  std::string current_component;

  // platform::FormInput
  void Click(const platform::ControlView& control) override;
  void EditText(const platform::ControlView& control, std::string_view text) override;
  void SelectItems(const platform::ControlView& control, const std::vector<size_t>& items) override;
  void CheckItem(const platform::ControlView& control, size_t item, bool checked) override;
  void SelectNode(const platform::ControlView& control, const platform::NodePath& node) override;
  void SetPosition(const platform::ControlView& control, int64_t position) override;
  void ChooseFolder(const platform::ControlView& control, std::string_view path) override;
  void MouseUp(const platform::ControlView& control, bool on_icon) override;
  void KeyUp(const platform::ControlView& control, int virtual_key) override;
  void Scrolled(const platform::ControlView& control, int64_t position, int64_t maximum, int64_t page) override;
  void Focused(const platform::ControlView& control) override;
  bool LinkClicked(const platform::ControlView& viewer, std::string_view target) override;
  void MetaRefresh(const platform::ControlView& viewer, int delay_seconds, std::string_view target) override;
  void AboutRequested() override;
  // The delayed page change of an HTML viewer, when its time has come.
  void RunMetaTimer(uint64_t now_ms);
  void Moved(int left, int top) override;
  bool CloseRequested() override;
  void Minimized() override;

  // Runs the handler installed for the event, as the toolkit does after a change.
  void Fire(model::Control& control, model::Event event);
  // The popup menu's action on the node it was opened on: the node (and its sub-tree when
  // whole) to install or not, then its ancestors to install when installing.
  void SetNodeChoice(model::Control& tree, const platform::NodePath& node, bool whole, bool install,
                     bool ancestors);

 private:
  model::Control& Mine(const platform::ControlView& control);
  void RunHandler(Handler handler, model::Control& control);
  // Handlers.
  void ClickableControl(Handler handler, model::Control& control);
  void BrowseTarget(Handler handler, model::Control& control);
  void BrowseIntoVariable(model::Control& control);
  void TargetEditUpdate(const std::string& folder);
  void WriteBound(const model::Control& control, const std::string& value, Handler handler);
  void AutoAdvance(const model::Control& edit);
  void RadioButtons(Handler handler);
  void CheckListClickCheck(model::Control& list);
  void TreeChange(model::Control& tree);
  void TreePopup(model::Control& tree, bool from_mouse);
  void FolderChange(Handler handler, model::Control& control, const std::string& value, const std::string& folder);
  // Preparation.
  // With a language in use, the control's dialog translation (empty when it has none).
  std::optional<std::string> Translation(const model::Control& control);
  // The design-time text (or translation) registered at the first preparation, put back.
  void ResetToTemplate(model::Control& control, std::string_view property);
  void PrepareText(model::Control& control, std::string_view property);
  void PrepareControl(model::Control& control, const std::string& nearest_target,
                      std::vector<model::Control*>& post_list);
  void PrepareMemo(model::Control& memo, Handler change_handler);
  void PrepareFolderControl(model::Control& control, const std::string& nearest_target);
  void LoadContentFile(model::Control& control);
  void FillComponentTree(model::Control& tree);
  void FillComponentList(model::Control& list);
  std::vector<model::Control*> WorkList();

  DialogPool& pool_;
  std::string file_name_;
  model::Form model_;
  std::unique_ptr<platform::Window> window_;
  std::vector<ControlRule> rules_;
  // The read-only memo and rich edit whose scrolling to the end the form watches.
  model::Control* memo_watch_ = nullptr;
  model::Control* rich_edit_watch_ = nullptr;
  bool last_mouse_on_icon_ = false;
  int last_key_ = 0;
  // The tree node the popup menu was opened on.
  std::optional<platform::NodePath> popup_node_;
  model::Control* popup_tree_ = nullptr;
  // A page change an HTML viewer asked for: the viewer, the page it showed then, the page to
  // show and when.
  struct MetaTimer {
    model::Control* viewer = nullptr;
    std::string shown_page, next_page;
    uint64_t due_ms = 0;
  };
  std::optional<MetaTimer> meta_timer_;
};

}  // namespace quillset::ui
