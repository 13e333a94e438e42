// What the dialogs reach of the engine: the system, the variables, the texts, and the setup's
// components through an interface that the component statements implement.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/processes.h"
#include "platform/renderer.h"
#include "platform/system.h"
#include "script/localization.h"
#include "script/message_table.h"
#include "ui/progress.h"
#include "vars/variable_store.h"

namespace quillset::ui {

struct ChoiceItem {
  std::string text;
  bool checked = false;
};

// The setup's components as the component tree and check list show them. Names are component
// name paths ("Program\Help").
class ComponentChoices {
 public:
  virtual ~ComponentChoices() = default;
  // The visible components as a tree; a node's data is its component's index + 1.
  virtual std::vector<platform::TreeNode> Tree() const = 0;
  // The top-level components with their states as check marks.
  virtual std::vector<ChoiceItem> List() const = 0;
  // The marks become the states of their components and everything below; the marks are then
  // set to what the components show.
  virtual void ApplyList(std::vector<ChoiceItem>& items) = 0;
  virtual std::string NameAt(size_t index) const = 0;
  // Locked by the script, itself or through an ancestor.
  virtual bool IsLocked(std::string_view name) const = 0;
  virtual void SetStateAt(size_t index, bool install) = 0;
  virtual std::string Description(std::string_view name) const = 0;
  virtual int64_t Size(std::string_view name) const = 0;
  // The selected components' sizes less what is installed already.
  virtual int64_t RequiredSpace() const = 0;
};

struct DialogServices {
  platform::FileSystem& files;
  platform::System& system;
  platform::Processes& processes;
  // Draws the dialogs; null where nothing is shown (silent runs, a machine without a display).
  platform::Renderer* renderer;
  vars::VariableStore& variables;
  const script::MessageTable& messages;
  const script::Localization& localization;
  Progress& progress;
  ComponentChoices& components;
  // The caption of the engine's message boxes.
  std::function<std::string()> window_caption;
};

}  // namespace quillset::ui
