/*
 * Runs the script's dialog statements against the dialog pool and hands the component model to the
 * dialogs. A display keys its dialog by the statement's number and first detaches the dialog
 * recorded by an earlier display. It keeps current_dialog_window and WINDOWHANDLE in step with the
 * non-modal dialog, and a hide clears both. DialogComponentChoices forwards the dialogs' tree,
 * list and per-component calls to the model.
 */
#include "commands/dialog_commands.h"

#include "commands/component_views.h"
#include "platform/text_case.h"
#include "ui/dialog_pool.h"

namespace quillset::commands {
namespace {

void DisplayDialog(Statement& statement) {
  vars::VariableStore& variables = statement.services.variables;
  ui::DialogPool& dialogs = *statement.services.dialogs;
  const std::string condition = statement.Parameter(4);
  if (!condition.empty()) {
    bool wanted = vars::IsTrue(statement.Parameter(6));
    std::string name = vars::StripReference(condition);
    // The dialog is skipped when the named variable's truth equals parameter 6; a condition that
    // strips to empty is looked up as written.
    if (vars::IsTrue(variables.GetVariable(name.empty() ? condition : name)) == wanted) return;
  }
  const std::string key = std::to_string(statement.number);
  if (dialogs.previous_dialog) {
    dialogs.DetachDialog(*dialogs.previous_dialog);
    dialogs.previous_dialog.reset();
  }
  platform::Window* frozen = nullptr;
  // The open non-modal dialog's window stays frozen only while the new dialog is prepared; the
  // catch thaws it before rethrowing, so a failed prepare does not leave it frozen.
  if (ui::DialogForm* current = dialogs.CurrentForm(); current && current->handle() == dialogs.current_dialog_window)
    frozen = current->window();
  if (frozen) frozen->Freeze(true);
  try {
    dialogs.PrepareDialog(key);
  } catch (...) {
    if (frozen) frozen->Freeze(false);
    throw;
  }
  if (frozen) frozen->Freeze(false);

  WizardWalk& wizard = statement.services.wizard;
  ui::ShowResult result;
  if (wizard.active) {
    result = dialogs.ShowDialog(key, true);
    dialogs.previous_dialog = key;
  } else if (vars::IsTrue(statement.Parameter(3))) {
    result = dialogs.ShowDialog(key, true);
    dialogs.current_dialog_window = 0;
    variables.SetVariable("WINDOWHANDLE", "0", "Display Dialog");
    dialogs.previous_dialog = key;
  } else {
    result = dialogs.ShowDialog(key, false);
    // The non-modal show's code is the window handle; zeroing it afterwards makes the outcome
    // "NOTMODAL".
    dialogs.current_dialog_window = static_cast<uintptr_t>(result.code);
    variables.SetVariable("WINDOWHANDLE", std::to_string(result.code), "Display Dialog");
    result.code = 0;
  }
  const std::string outcome = DialogOutcome(result.code, result.text);
  // An unknown code gives an empty outcome, which leaves the result variable untouched.
  if (!statement.Parameter(2).empty() && !outcome.empty())
    statement.Assign(statement.ResultVariable(statement.Parameter(2)), outcome);
  // The wizard gets the raw code, not the outcome text.
  if (wizard.active) wizard.outcome = result.code;
}

void HideDialog(Statement& statement) {
  ui::DialogPool& dialogs = *statement.services.dialogs;
  dialogs.HideCurrentDialog();
  dialogs.current_dialog_window = 0;
  statement.services.variables.SetVariable("WINDOWHANDLE", "0", "Hide Dialog");
}

}  // namespace

std::string DialogOutcome(int64_t code, const std::string& result_text) {
  switch (code) {
    case 0: return "NOTMODAL";
    case ui::kResultCancel: return "CANCEL";
    case ui::kResultNext: return "NEXT";
    case ui::kResultBack: return "BACK";
    // A custom ending reports the control's name in upper case, so "Finish" becomes "FINISH".
    case ui::kResultCustom: return platform::UpperCase(result_text);
    default: return {};
  }
}

void RegisterDialogCommands(CommandTable& table) {
  table.Add("Display Dialog", DisplayDialog);
  table.Add("Hide Dialog", HideDialog);
}

std::vector<platform::TreeNode> DialogComponentChoices::Tree() const {
  ComponentTree tree;
  FillComponentTree(model_, tree);
  return std::move(tree.roots);
}

std::vector<ui::ChoiceItem> DialogComponentChoices::List() const {
  ComponentCheckList list;
  FillComponentList(model_, list);
  return list;
}

void DialogComponentChoices::ApplyList(std::vector<ui::ChoiceItem>& items) { ApplyComponentList(model_, items); }

std::string DialogComponentChoices::NameAt(size_t index) const {
  // An index past the names gives the empty text; tree nodes carry the index plus one.
  return index < model_.names().size() ? model_.names()[index] : std::string();
}

}  // namespace quillset::commands
