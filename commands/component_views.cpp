/*
 * Builds the dialogs' views of the component model and writes list marks back into it. Each shown
 * name is split at backslashes into a tree whose levels match segments ignoring case, the check
 * list keeps only names without a backslash, and applying the list sets states by index and then
 * reads them back into top-level items. A state counts as selected only when it is exactly "TRUE".
 */
#include "commands/component_views.h"

#include <algorithm>

#include "platform/text_case.h"

namespace quillset::commands {
namespace {

// Keeps empty segments: "A\B" gives "A" and "B", and a trailing backslash adds an empty last
// segment.
std::vector<std::string> Segments(const std::string& name) {
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t slash; (slash = name.find('\\', start)) != std::string::npos; start = slash + 1)
    segments.push_back(name.substr(start, slash - start));
  segments.push_back(name.substr(start));
  return segments;
}

ComponentTreeNode& FindOrAdd(std::vector<ComponentTreeNode>& nodes, const std::string& text) {
  auto found = std::find_if(nodes.begin(), nodes.end(),
                            [&](const ComponentTreeNode& node) { return platform::EqualsIgnoreCase(node.text, text); });
  if (found != nodes.end()) return *found;
  nodes.push_back(ComponentTreeNode{.text = text});
  return nodes.back();
}

bool IsPredefined(const std::string& name) { return name == kPredefinedComponent; }

}  // namespace

void FillComponentTree(const ComponentModel& model, ComponentTree& tree) {
  tree.roots.clear();
  const auto& names = model.names();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (IsPredefined(name) || model.IsComponentDeleted(name) || model.IsComponentHidden(name)) continue;
    std::vector<ComponentTreeNode>* level = &tree.roots;
    ComponentTreeNode* node = nullptr;
    for (const std::string& segment : Segments(name)) {
      node = &FindOrAdd(*level, segment);
      level = &node->children;
    }
    // A later name with the same path claims the node again; "Tools\Extra" listed before "Tools"
    // leaves "Tools" bare, with data 0, until "Tools" itself claims it.
    node->image_index = node->selected_image_index = model.states()[i] == "TRUE" ? 1 : 0;
    node->data = i + 1;
  }
}

void FillComponentList(const ComponentModel& model, ComponentCheckList& list) {
  list.clear();
  const auto& names = model.names();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (IsPredefined(name) || model.IsComponentDeleted(name) || ContainsName(model.hidden(), name) ||
        name.find('\\') != std::string::npos)
      continue;
    list.push_back({name, model.states()[i] == "TRUE"});
  }
}

void ApplyComponentList(ComponentModel& model, ComponentCheckList& list) {
  for (CheckListItem& item : list) {
    const bool checked = item.checked;
    const std::string text = platform::UpperCase(item.text);
    const bool top_level = item.text.find('\\') == std::string::npos;
    const auto& names = model.names();
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string name = platform::UpperCase(names[i]);
      // Matches the name and everything below it: "DOCS" takes "DOCS\API" but not "DOCSET".
      if (name != text && name.compare(0, text.size() + 1, text + "\\") != 0) continue;
      if (!model.IsComponentLocked(names[i])) model.SetComponentStateAt(i, checked);
      // A locked "Docs\Api" left FALSE after a checked "Docs" leaves the item unchecked.
      if (top_level) item.checked = model.states()[i] == "TRUE";
    }
  }
}

}  // namespace quillset::commands
