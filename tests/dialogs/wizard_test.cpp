// A wizard walked forward and back: what the user sets in the controls ends in their bound
// variables, and a page shown again shows those values.
#include <gtest/gtest.h>

#include <map>

#include "tests/dialogs/dialog_fixture.h"

namespace quillset::testing {
namespace {

using platform::NodePath;

// The second field, "R", names the variable that the test reads back as "NEXT" once the loop ends;
// each call makes one page statement inside the "Wizard Loop".
Statement Page(const std::string& name) { return {"Display Dialog", {name, "R", "", "", "", ""}}; }

// Each control kind is set once on the way forward, read back after a Back and a Next, and checked
// both in its bound variable and in what the page shows again.
TEST_F(DialogTest, WizardWalkBindsEveryControlKindBothWays) {
  // The dialogs are added by lower-case name, but their forms report capitalised names ("Welcome",
  // "Options"), and those are what `pages` records.
  for (const char* name : {"welcome", "options", "destination", "components", "finish"}) AddDialog(name);
  MakeFolders({"Data"});
  engine.variables.SetVariable("TARGETDIR", "C:\\Program Files\\Acme\\", "test");

  std::vector<std::string> pages;
  // Records the name of each shown form in order, so that the sequence of pages, including the
  // step back, can be compared at the end.
  auto page = [&](HeadlessRenderer& r) { pages.push_back(std::string(r.ShownWindow()->form().Name())); };
  std::map<std::string, std::string> again;  // what the pages show when the user comes back
  // Each `Then` answers exactly one shown window, in order: seven answers for the seven pages in
  // the expected sequence. One fewer would leave a page with no answer.
  renderer
      .Then([&](HeadlessRenderer& r) {
        page(r);
        r.Click("btnNext");
      })
      .Then([&](HeadlessRenderer& r) {
        page(r);
        r.Check("chkDesktop");
        r.Click("rbJustMe");
        // Index 1 of the combo is the item whose text is "Complete", which is what SETUPTYPE must
        // hold afterwards.
        r.Select("cboType", {1});
        r.Type("edtSerial", "ABCDE");
        r.Type("edtName", "Jane Doe");
        // The memo's CR LF is bound as "$NEWLINE$" in NOTES ("one$NEWLINE$two"), yet the page
        // shown again gives back "one\r\ntwo".
        r.Type("memNotes", "one\r\ntwo");
        r.SetPosition("tbLevel", 3);
        // Items 0 and 2 bind as "English$NEWLINE$French$NEWLINE$": each selected item is followed
        // by the separator, the last one too.
        r.Select("lbLanguages", {0, 2});
        r.CheckItem("clbExtras", 0, true);
        // Items 0 and 2 are checked and item 1 is left clear, which the returning page must show
        // as "x-x" and EXTRAS as two names, each followed by "$NEWLINE$".
        r.CheckItem("clbExtras", 2, true);
        // Node {1, 0} is the first child of the second top-level node; STYLE must become "Dark".
        r.SelectNode("tvStyle", {1, 0});
        r.Click("btnNext");
      })
      .Then([&](HeadlessRenderer& r) {
        page(r);
        r.Type("edtTarget", "C:\\Apps\\Acme\\");
        r.ChooseFolder("dlbData", "C:\\Data\\");
        // Back from Destination returns to Options, which is why Options and Destination each
        // appear twice in `pages`.
        r.Click("btnBack");
      })
      .Then([&](HeadlessRenderer& r) {
        page(r);
        // rbAllUsers was never clicked; it must show "False" because choosing rbJustMe clears it.
        for (const char* control : {"chkDesktop", "rbJustMe", "rbAllUsers"}) again[control] = Shown(control, "Checked");
        again["cboType"] = Shown("cboType", "Text");
        again["edtSerial"] = Shown("edtSerial", "Text");
        again["edtName"] = Shown("edtName", "Text");
        again["memNotes"] = Shown("memNotes", "Lines");
        again["tbLevel"] = Shown("tbLevel", "Position");
        const platform::ControlView& extras = r.Control("clbExtras");
        // One mark per item for the three items: "x" if checked, "-" if not, so items 0 and 2
        // checked give "x-x".
        for (size_t i = 0; i < 3; ++i) again["clbExtras"] += extras.ItemChecked(i) ? "x" : "-";
        again["tvStyle"] = r.Control("tvStyle").SelectedNode() == NodePath{1, 0} ? "Dark" : "?";
        r.Click("btnNext");
      })
      .Then([&](HeadlessRenderer& r) {
        page(r);
        again["edtTarget"] = Shown("edtTarget", "Text");
        // Reads the folder chosen before the step back, proving that Destination's values also
        // survive a round trip.
        again["dlbData"] = Shown("dlbData", "Directory");
        r.Click("btnNext");
      })
      .Then([&](HeadlessRenderer& r) {
        page(r);
        r.Click("btnNext");
      })
      .Then([&](HeadlessRenderer& r) {
        page(r);
        // Finish ends the loop, yet R is still expected to read "NEXT" afterwards.
        r.Click("btnFinish");
      });
  // The statement after `End()` runs only after the loop has finished; it expands "$R$" into
  // AFTER, proving that R keeps its last value past the loop.
  Run({{"Wizard Loop", {}},
       Page("welcome"),
       Page("options"),
       Page("destination"),
       Page("components"),
       Page("finish"),
       End(),
       {"Set Variable", {"AFTER", "$R$"}}});

  EXPECT_EQ(pages, (std::vector<std::string>{"Welcome", "Options", "Destination", "Options", "Destination",
                                             "Components", "Finish"}));
  const std::map<std::string, std::string> bound = {
      {"DESKTOPICON", "TRUE"},
      {"JUSTME", "TRUE"},
      {"ALLUSERS", "FALSE"},
      {"SETUPTYPE", "Complete"},
      {"SERIAL", "ABCDE"},
      {"FULLNAME", "Jane Doe"},
      {"NOTES", "one$NEWLINE$two"},
      {"LEVEL", "3"},
      {"LANGUAGES", "English$NEWLINE$French$NEWLINE$"},
      {"EXTRAS", "Samples$NEWLINE$Sources$NEWLINE$"},
      {"STYLE", "Dark"},
      {"TARGETDIR", "C:\\Apps\\Acme\\"},
      {"DATADIR", "C:\\Data\\"},
  };
  // Streaming the name makes a failing comparison say which bound variable went wrong.
  for (const auto& [name, value] : bound) EXPECT_EQ(Var(name), value) << name;
  const std::map<std::string, std::string> shown_again = {
      {"chkDesktop", "True"},
      {"rbJustMe", "True"},
      {"rbAllUsers", "False"},
      {"cboType", "Complete"},
      {"edtSerial", "ABCDE"},
      {"edtName", "Jane Doe"},
      {"memNotes", "one\r\ntwo"},
      {"tbLevel", "3"},
      {"clbExtras", "x-x"},
      {"tvStyle", "Dark"},
      {"edtTarget", "C:\\Apps\\Acme\\"},
      {"dlbData", "C:\\Data\\"},
  };
  EXPECT_EQ(again, shown_again);
  EXPECT_EQ(Var("R"), "NEXT");
  EXPECT_EQ(Var("AFTER"), "NEXT");
}

}  // namespace
}  // namespace quillset::testing
