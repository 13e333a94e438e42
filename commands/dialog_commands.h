// "Display Dialog" and "Hide Dialog": the designed dialogs shown from the script, and the setup's
// components as the dialogs' tree and check list reach them.
#pragma once

#include "commands/component_model.h"
#include "commands/statement.h"
#include "ui/dialog_services.h"

namespace quillset::commands {

void RegisterDialogCommands(CommandTable& table);

// The outcome text a "Display Dialog" stores: "NOTMODAL", "CANCEL", "NEXT", "BACK", or the
// ending control's name in upper case; empty for any other code.
std::string DialogOutcome(int64_t code, const std::string& result_text);

class DialogComponentChoices final : public ui::ComponentChoices {
 public:
  explicit DialogComponentChoices(ComponentModel& model) : model_(model) {}
  std::vector<platform::TreeNode> Tree() const override;
  std::vector<ui::ChoiceItem> List() const override;
  void ApplyList(std::vector<ui::ChoiceItem>& items) override;
  std::string NameAt(size_t index) const override;
  bool IsLocked(std::string_view name) const override { return model_.IsComponentLocked(name); }
  void SetStateAt(size_t index, bool install) override { model_.SetComponentStateAt(index, install); }
  std::string Description(std::string_view name) const override { return model_.GetComponentDescription(name); }
  int64_t Size(std::string_view name) const override { return model_.GetComponentSize(name); }
  int64_t RequiredSpace() const override { return model_.RequiredSpace(); }

 private:
  ComponentModel& model_;
};

}  // namespace quillset::commands
