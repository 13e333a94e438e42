// The component model and its tree and check-list views.
#include "commands/component_model.h"

#include <gtest/gtest.h>

#include "commands/component_views.h"
#include "vars/integer_text.h"

namespace quillset::commands {
namespace {

// Reads a component's stored state text by name, or returns "undefined" when the model lacks it,
// as in the command tests.
std::string State(const ComponentModel& model, const std::string& name) {
  int64_t index = model.ComponentIndex(name);
  return index < 0 ? "undefined" : model.states()[static_cast<size_t>(index)];
}

// Names are matched without regard to case: defining again keeps the first spelling and the state,
// and replaces only the description.
TEST(ComponentModel, DefiningAgainKeepsTheStateAndBringsADeletedComponentBack) {
  ComponentModel model;
  model.DefineComponent("Program", "first", true);
  model.SetComponentState("program", false);
  model.DefineComponent("PROGRAM", "second", true);
  EXPECT_EQ(model.names(), std::vector<std::string>{"Program"});
  EXPECT_EQ(State(model, "Program"), "FALSE");
  EXPECT_EQ(model.GetComponentDescription("program"), "second");

  model.DefineComponent("Docs", "", true);
  // Deletion records the spelling of the first call; a second call for the same component adds
  // nothing.
  model.DeleteComponent("docs");
  model.DeleteComponent("Docs");  // once only
  EXPECT_EQ(model.deleted(), std::vector<std::string>{"docs"});
  // A deleted component reads as unselected, although its state is kept.
  EXPECT_FALSE(model.GetComponentState("Docs"));
  // Defining it again removes it from the deleted list and restores its old TRUE; the false given
  // here is not applied because the component already exists.
  model.DefineComponent("Docs", "back", false);
  EXPECT_TRUE(model.deleted().empty());
  EXPECT_TRUE(model.GetComponentState("Docs"));  // its old state

  // Each name is defined once, with size 0, and undefined names change nothing.
  EXPECT_EQ(model.definitions(), (std::vector<std::string>{"Program", "0", "Docs", "0"}));
  model.SetComponentState("Nothing", true);
  // An index past the end (7, with two components) is ignored.
  model.SetComponentStateAt(7, true);
  model.DeleteComponent("Nothing");
  model.SetComponentChoice("Nothing", false);
  EXPECT_TRUE(model.deleted().empty());
  EXPECT_TRUE(model.locked().empty());
  EXPECT_EQ(model.GetComponentDescription("Nothing"), "");
}

// A lock or a hidden mark on a component also holds for every name below it, that is, any name
// starting with it plus a backslash, even a name never defined.
TEST(ComponentModel, LockingAndHidingReachEverythingBelow) {
  ComponentModel model;
  model.DefineComponent("Program", "", true);
  model.DefineComponent("Program\\Help", "", true);
  model.DefineComponent("Programs", "", true);
  model.SetComponentChoice("Program", false);
  // Locking twice records the name once.
  model.SetComponentChoice("Program", false);
  EXPECT_EQ(model.locked(), std::vector<std::string>{"Program"});
  model.SetComponentChoice("Program\\Help", true);  // unlocking the child does not help
  EXPECT_TRUE(model.IsComponentLocked("program\\help"));
  // Programs only shares the prefix without the backslash, so it stays unlocked.
  EXPECT_FALSE(model.IsComponentLocked("Programs"));
  // Unlocking the parent, in any letter case, frees the child again.
  model.SetComponentChoice("PROGRAM", true);
  EXPECT_FALSE(model.IsComponentLocked("Program\\Help"));

  model.SetComponentVisibility("Program", false);
  EXPECT_TRUE(model.IsComponentHidden("Program\\Help\\Deeper"));
  // Hiding is not deleting.
  EXPECT_FALSE(model.IsComponentDeleted("Program\\Help"));
  ComponentTree tree;
  // Both views leave out hidden components, so of the three only Programs is shown.
  FillComponentTree(model, tree);
  ASSERT_EQ(tree.roots.size(), 1u);
  EXPECT_EQ(tree.roots[0].text, "Programs");
  ComponentCheckList list;
  FillComponentList(model, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].text, "Programs");
}

// Sizes come from the flat list of names and sizes; RequiredSpace adds up the sizes of the
// selected components that are not deleted and subtracts the installed size.
TEST(ComponentModel, SizesAreFoundByNameAndSummedOverTheSelection) {
  ComponentModel model;
  // The lookup walks names and sizes alike: a component named like the size line before its
  // own name line is found there, and reads its own name line as its size.
  model.SetDefinitions({"Core", "500", "500", "70", "Broken", "many"});
  model.DefineComponent("Core", "", true);
  model.DefineComponent("500", "", true);
  model.DefineComponent("Extra", "", false);
  EXPECT_EQ(model.GetComponentSize("core"), 500);
  EXPECT_EQ(model.GetComponentSize("500"), 500);
  EXPECT_EQ(model.GetComponentSize("Unknown"), 0);
  EXPECT_THROW(model.GetComponentSize("Broken"), vars::IntegerConversionError);
  // Core's 500 plus 500 for "500"; Extra is not selected.
  EXPECT_EQ(model.RequiredSpace(), 1000);
  model.SetComponentSpace("500", "570");  // the line after the first "500": its own name line
  EXPECT_EQ(model.GetComponentSize("Core"), 500);
  // Core still reads index 1, which holds 500. "500" is also found at index 1 and reads index 2,
  // now 570, so the total is 500 + 570 = 1070.
  EXPECT_EQ(model.GetComponentSize("500"), 570);
  EXPECT_EQ(model.RequiredSpace(), 1070);

  // Extra has no definition yet, so one is appended; "$10" is read as hexadecimal, giving 16.
  model.SetComponentSpace("extra", "$10");
  EXPECT_EQ(model.GetComponentSize("Extra"), 16);
  // This overwrites the appended size in place, as the final list shows a single Extra pair.
  model.SetComponentSpace("Extra", "2048");
  model.SetComponentSpace("Core", "lots");  // no integer: nothing
  model.SetComponentSpace("Ghost", "5");    // undefined: nothing
  EXPECT_EQ(model.GetComponentSize("Ghost"), 0);
  // A component restored without a definition gets one.
  model.AppendLists({"Restored"}, {"FALSE"}, {}, {}, {});
  // Restored gets a new pair at the end instead of being ignored like Ghost.
  model.SetComponentSpace("Restored", "9");
  EXPECT_EQ(model.definitions(), (std::vector<std::string>{"Core", "500", "570", "70", "Broken", "many", "Extra",
                                                           "2048", "Restored", "9"}));

  // A maintenance run that deselected everything needs less than is installed.
  model.set_installed_size(570);
  // With nothing selected the sum is 0, so the result is 0 - 570.
  model.SetComponentState("Core", false);
  model.SetComponentState("500", false);
  EXPECT_EQ(model.RequiredSpace(), -570);
  model.SetComponentState("Extra", true);
  // A deleted component adds nothing, even while its state is TRUE.
  model.DeleteComponent("Extra");
  EXPECT_EQ(model.RequiredSpace(), -570);
}

// Finds the first node among the given siblings whose text matches exactly, without looking
// deeper, and returns nullptr when none does.
const ComponentTreeNode* Child(const std::vector<ComponentTreeNode>& nodes, const std::string& text) {
  for (const auto& node : nodes)
    if (node.text == text) return &node;
  return nullptr;
}

// Each backslash segment becomes a node, made when first needed and named with the spelling that
// made it, and a component whose full name matches a node claims it. data holds the component's
// index plus one, or 0 for a node that no component claims. The predefined component gets no node.
TEST(ComponentViews, TheTreeHasANodePerSegmentClaimedByItsComponent) {
  ComponentModel model;
  model.DefineComponent(std::string(kPredefinedComponent), "", true);
  model.DefineComponent("Tools\\Docs", "", true);            // index 1
  model.DefineComponent("Docs", "", false);                  // 2
  model.DefineComponent("Core\\Help", "", true);             // 3
  model.DefineComponent("Core", "", true);                   // 4, deleted below
  model.DefineComponent("Tools", "", true);                  // 5, claims the node made for 1
  model.DefineComponent("tools\\Extra", "", true);           // 6
  model.DeleteComponent("Core");
  model.SetComponentStateAt(6, false);

  ComponentTree tree;
  // FillComponentTree clears whatever the tree held, so this stale root must vanish.
  tree.roots.push_back({"stale", 0, 0, 0, {}});
  FillComponentTree(model, tree);
  ASSERT_EQ(tree.roots.size(), 3u);
  // Roots appear in the order their first segment is met: Tools from index 1, Docs from 2, Core
  // from 3.
  EXPECT_EQ(tree.roots[0].text, "Tools");
  EXPECT_EQ(tree.roots[1].text, "Docs");
  EXPECT_EQ(tree.roots[2].text, "Core");

  const ComponentTreeNode& tools = tree.roots[0];
  // Tools is index 5, so its data is 6, and its image index 1 follows from its TRUE state.
  EXPECT_EQ(tools.data, 6u);
  EXPECT_EQ(tools.image_index, 1);
  ASSERT_EQ(tools.children.size(), 2u);
  EXPECT_EQ(tools.children[0].text, "Docs");
  EXPECT_EQ(tools.children[0].data, 2u);
  // "tools\Extra" lands under Tools because segments match without regard to case; its selected
  // image follows the FALSE set at index 6.
  EXPECT_EQ(tools.children[1].text, "Extra");
  EXPECT_EQ(tools.children[1].selected_image_index, 0);
  EXPECT_EQ(tree.roots[1].data, 3u);
  // Docs was defined FALSE, so its image index is 0.
  EXPECT_EQ(tree.roots[1].image_index, 0);
  // A deleted component leaves its node to the children as a bare ancestor.
  EXPECT_EQ(tree.roots[2].data, 0u);
  const ComponentTreeNode* help = Child(tree.roots[2].children, "Help");
  ASSERT_NE(help, nullptr);
  // Core\Help is index 3, hence data 4.
  EXPECT_EQ(help->data, 4u);
}

// The check list holds only names without a backslash and leaves out the predefined component.
// Applying it sets each listed component and every name below it, then recomputes the marks.
TEST(ComponentViews, CheckMarksSetAComponentAndWhatLiesBelowIt) {
  ComponentModel model;
  model.DefineComponent(std::string(kPredefinedComponent), "", true);
  model.DefineComponent("Core", "", false);
  model.DefineComponent("Core\\Help", "", false);
  model.DefineComponent("Core Tools", "", false);
  model.DefineComponent("Extras", "", true);
  model.DefineComponent("Extras\\Locked", "", true);
  model.SetComponentChoice("Extras\\Locked", false);

  ComponentCheckList list;
  FillComponentList(model, list);
  // The list is Core, Core Tools and Extras; Core\Help and Extras\Locked sit below a listed name.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].text, "Core");
  EXPECT_FALSE(list[0].checked);
  // Extras is TRUE, so it starts checked.
  EXPECT_TRUE(list[2].checked);

  list[0].checked = true;   // Core and Core\Help, never Core Tools
  list[2].checked = false;  // Extras, but its locked child keeps its state and decides the mark
  ApplyComponentList(model, list);
  EXPECT_EQ(State(model, "Core"), "TRUE");
  EXPECT_EQ(State(model, "Core\\Help"), "TRUE");
  EXPECT_EQ(State(model, "Core Tools"), "FALSE");
  EXPECT_EQ(State(model, "Extras"), "FALSE");
  EXPECT_EQ(State(model, "Extras\\Locked"), "TRUE");
  EXPECT_TRUE(list[0].checked);
  // The marks are recomputed after applying, so Extras stays checked despite its own FALSE state.
  EXPECT_TRUE(list[2].checked);
}

}  // namespace
}  // namespace quillset::commands
