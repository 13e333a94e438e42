// "Display Dialog" around the dialogs: silent runs, the condition parameters, one form per
// statement, and where a dialog opens.
#include <gtest/gtest.h>

#include "tests/dialogs/dialog_fixture.h"

namespace quillset::testing {
namespace {

// This is a modal display of the named dialog that stores its outcome in the result variable,
// which defaults to R.
Statement Modal(const std::string& name, const std::string& result = "R") {
  return {"Display Dialog", {name, result, "TRUE", "", "", ""}};
}

TEST_F(DialogTest, SilentRunShowsNothingAndStoresTheOutcomesAtOnce) {
  AddDialog("welcome");
  AddDialog("progress");
  engine.variables.SetSilent(true);
  Run({Modal("welcome", "R"),
       {"Display Dialog", {"progress", "P", "FALSE", "", "", ""}},
       {"Set Variable", {"PROGRESS", "50"}},
       {"Comment", {}}});
  // In a silent run a modal display stores NEXT at once, and a non-modal one stores NOTMODAL.
  EXPECT_EQ(Var("R"), "NEXT");
  EXPECT_EQ(Var("P"), "NOTMODAL");
  EXPECT_EQ(Var("WINDOWHANDLE"), "6");
  EXPECT_EQ(engine.dialogs.dialog_count(), 2u);  // loaded all the same
  EXPECT_EQ(renderer.ShownWindow(), nullptr);
  EXPECT_TRUE(renderer.message_boxes().empty());
}

TEST_F(DialogTest, ConditionParametersSkipTheDisplay) {
  AddDialog("welcome");
  engine.variables.SetSilent(true);
  struct Case {
    const char* variable;  // parameter 4
    const char* value;     // of PERSONALIZED
    const char* wanted;    // parameter 6: the value that skips the display
    bool shown;
  } cases[] = {
      {"PERSONALIZED", "FALSE", "FALSE", false},
      {"PERSONALIZED", "TRUE", "FALSE", true},
      {"$PERSONALIZED$", "-1", "FALSE", true},
      {"$PERSONALIZED$", "FALSE", "FALSE", false},
      {"PERSONALIZED", "TRUE", "TRUE", false},
      {"PERSONALIZED", "", "TRUE", true},
  };
  // Parameter 4 names the variable, either bare or as $NAME$. The display is skipped only when its
  // value equals parameter 6, so "-1" does not count as FALSE and an empty value does not count as
  // TRUE.
  for (const Case& c : cases) {
    engine.variables.SetVariable("PERSONALIZED", c.value, "test");
    // R is reset on each pass so that a skipped display shows up as "untouched".
    engine.variables.SetVariable("R", "untouched", "test");
    Run({{"Display Dialog", {"welcome", "R", "TRUE", c.variable, "", c.wanted}}});
    EXPECT_EQ(Var("R"), c.shown ? "NEXT" : "untouched") << c.variable << "=" << c.value << " skip on " << c.wanted;
  }
}

TEST_F(DialogTest, StatementsNamingTheSameFileHaveTheirOwnForms) {
  AddDialog("check", R"(object Check: TPoolTemplate
  Caption = 'Check'
  ClientHeight = 200
  ClientWidth = 300
  object chkOption: TRzCheckBox
    Caption = 'Option'
  end
  object btnBack: TButton
    Tag = 2
    Caption = 'Back'
  end
  object btnNext: TButton
    Tag = 1
    Caption = 'Next'
  end
end
)");
  std::vector<std::string> seen;  // window handle and check state at each display
  auto note = [&](HeadlessRenderer& r) {
    seen.push_back(std::to_string(r.ShownWindow()->Handle()) + " " + Shown("chkOption", "Checked"));
  };
  renderer
      .Then([&](HeadlessRenderer& r) {
        note(r);
        r.Check("chkOption");  // bound to no variable: only this form keeps it
        r.Click("btnNext");
      })
      .Then([&](HeadlessRenderer& r) {
        note(r);
        r.Click("btnBack");
      })
      .Then([&](HeadlessRenderer& r) {
        note(r);
        r.Click("btnNext");
      })
      .Then([&](HeadlessRenderer& r) {
        note(r);
        r.Click("btnNext");
      });
  // Wizard Loop is statement 0, so the two displays are keyed "1" and "2". Back from the second
  // returns to the first, whose form still holds its check.
  Run({{"Wizard Loop", {}}, Modal("check"), Modal("check"), End()});
  const std::string first = std::to_string(engine.dialogs.Find("1")->handle());
  const std::string second = std::to_string(engine.dialogs.Find("2")->handle());
  EXPECT_NE(first, second);
  EXPECT_EQ(seen, (std::vector<std::string>{first + " False", second + " False", first + " True", second + " False"}));
}

TEST_F(DialogTest, DialogOfAnotherSizeIsCentredOneOfTheSameSizeOpensWhereTheLastWasLeft) {
  AddDialog("welcome");
  std::string wide = ReadFile(SourcePath("tests/dialogs/forms/welcome.dfm"));
  // The 17 characters are exactly "ClientWidth = 497", so only the width changes, to 517.
  wide.replace(wide.find("ClientWidth = 497"), 17, "ClientWidth = 517");
  AddDialog("wide", wide);
  std::vector<std::string> places;
  auto note_and_next = [&](HeadlessRenderer& r) {
    places.push_back(Shown("Welcome", "Left") + "," + Shown("Welcome", "Top"));
    r.Click("btnNext");
  };
  renderer
      .Then([&](HeadlessRenderer& r) {
        places.push_back(Shown("Welcome", "Left") + "," + Shown("Welcome", "Top"));
        // Moving the first window sets where the next dialog of the same size opens.
        r.ShownWindow()->input().Moved(10, 20);  // the user drags it
        r.Click("btnNext");
      })
      .Then(note_and_next)
      .Then(note_and_next);
  renderer.SetScreen({1024, 768});
  // On a screen 1024 wide, (1024 - 497) / 2 = 263.5 is placed at 263 and (1024 - 517) / 2 = 253.5
  // at 253. The second welcome opens at the dragged 10,20.
  Run({Modal("welcome"), Modal("welcome"), Modal("wide")});
  // The first dialog of a run is centred, whatever its file says.
  EXPECT_EQ(places, (std::vector<std::string>{"263,227", "10,20", "253,227"}));
}

}  // namespace
}  // namespace quillset::testing
