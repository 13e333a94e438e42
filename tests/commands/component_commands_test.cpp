// The component commands and the feature selection files, run as scripts.
#include "commands/component_commands.h"

#include <gtest/gtest.h>


#include "commands/string_commands.h"
#include "tests/commands/command_fixture.h"
#include "vars/integer_text.h"

namespace quillset::commands {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Adds one helper over the shared command fixture, so the tests can read a component's stored
// state by name; Run and Var come from the fixture.
class ComponentCommandsTest : public CommandFixture {
 protected:
  std::string State(const std::string& name) const {
    int64_t index = engine_.components.ComponentIndex(name);
    // A negative index means the model has no such component, and "undefined" is returned so that
    // a missing component never compares equal to "TRUE" or "FALSE"; otherwise the text stored at
    // that index is returned as it is.
    return index < 0 ? "undefined" : engine_.components.states()[static_cast<size_t>(index)];
  }
};

// Defining a component whose name has a translation stores the translated name and description,
// and appends a definition pair that copies the size of the untranslated name: "Program" 1000
// yields "Programm" 1000, while "Docs", which has no definition, gets 0.
TEST_F(ComponentCommandsTest, DefinitionsTranslateTheNameAndKeepTheSizeUnderIt) {
  engine_.components.SetDefinitions({"Program", "1000"});
  // Slots 1 and 2 of the first statement: the name and the description.
  engine_.localization.SetLists("German", {"{00000000-0000-4000-8000-000000000001}", ""}, {"", ""}, {"Program", "Files"},
                         {"Programm", "Dateien"});
  engine_.localization.SetCurrentLanguage("German");
  // YES is set only to show that the state argument is not expanded: "$YES$" as written is no
  // truth value, so Docs ends up FALSE.
  engine_.variables.SetVariable("YES", "TRUE", "test");
  // The state "-1" counts as true, as STATE shows, and lower-case result names such as "size" and
  // "$state$" land in the upper-case variables SIZE and STATE.
  Run({{"Define Component", {"Program", "-1", "Files"}},
       {"Define Component", {"Docs", "$YES$", ""}},  // truth as stored: no substitution
       {"Get Component Space", {"Programm", "size"}},
       {"Get Component State", {"Programm", "$state$"}},
       {"Get Component State", {"Docs", "docs"}}});
  // names() holds only the translated spelling, so later statements must use "Programm".
  EXPECT_EQ(engine_.components.names(), (std::vector<std::string>{"Programm", "Docs"}));
  EXPECT_EQ(engine_.components.GetComponentDescription("Programm"), "Dateien");
  // The original pair stays first, and each newly defined component appends its own name and size
  // pair.
  EXPECT_EQ(engine_.components.definitions(),
            (std::vector<std::string>{"Program", "1000", "Programm", "1000", "Docs", "0"}));
  EXPECT_EQ(Var("SIZE"), "1000");
  EXPECT_EQ(Var("STATE"), "TRUE");
  EXPECT_EQ(Var("DOCS"), "FALSE");
}

// Queries and changes on names the model does not hold fall back to fixed results instead of
// failing; the one exception is a size that cannot be read.
TEST_F(ComponentCommandsTest, ResultsOfUndefinedOrEmptyNames) {
  // Big has a size, Broken has a size that is no integer, and Loose has a definition but is never
  // defined as a component.
  engine_.components.SetDefinitions({"Big", "4096", "Broken", "lots", "Loose", "12"});
  Run({{"Define Component", {"Big", "TRUE", ""}},
       {"Define Component", {"Small", "FALSE", ""}},
       {"Set Component Space", {"Small", "$N$"}},  // no integer: nothing
       {"Get Component State", {"Ghost", "ghost"}},
       {"Get Component Space", {"Loose", "loose"}},  // no component, but a definition
       {"Get Component Space", {"", "total"}},
       {"Get Component Space", {"Broken", ""}},  // no result variable: nothing at all
       {"Delete Component", {"Ghost"}},
       {"Set Component Choice", {"Ghost", "FALSE"}},
       {"Set Component Visibility", {"Ghost", "FALSE"}}});
  // An undefined component reads as not selected.
  EXPECT_EQ(Var("GHOST"), "FALSE");
  // The size comes from the definitions list alone, so no component is needed.
  EXPECT_EQ(Var("LOOSE"), "12");
  // An empty name yields the total over the selection: Big, the only selected component, gives
  // 4096, while Small is deselected and has no size.
  EXPECT_EQ(Var("TOTAL"), "4096");
  // Small stays at 0 because "$N$" is no integer, so Set Component Space left it alone.
  EXPECT_EQ(engine_.components.GetComponentSize("Small"), 0);
  // Deleting, locking or hiding Ghost added nothing to any list, since Ghost is undefined.
  EXPECT_TRUE(engine_.components.deleted().empty() && engine_.components.locked().empty() && engine_.components.hidden().empty());
  // A size that is no integer fails the statement that asks for it.
  EXPECT_THROW(Run({{"Get Component Space", {"Broken", "broken"}}}), vars::IntegerConversionError);
}

// The saved file ends every line in CRLF. It holds the names, the states, the deleted, hidden and
// locked lists and the definitions, each section closed by "$". Then come TARGETDIR, ALLUSERS and
// STARTMENU, one further line that is empty here, the kept variables as name and value pairs, and
// the KVOR64WOW and OVERRIDECACHE entries with their values.
TEST_F(ComponentCommandsTest, SavedSelectionsHoldTheModelAndTheKeptVariables) {
  engine_.variables.SetVariable("NEWLINE", "\r\n", "test");
  engine_.variables.SetVariable("TARGETDIR", "C:\\App\\", "test");
  engine_.variables.SetVariable("ALLUSERS", "TRUE", "test");
  engine_.variables.SetVariable("STARTMENU", "App", "test");
  engine_.variables.SetVariable("HERE", "C:\\", "test");
  // The variable name carries "$KVOR$"-separated parts; the file lists it as KEEP, with its value
  // as written and "$NEWLINE$" left unexpanded.
  Run({{"Define Component", {"A", "TRUE", ""}},
       {"Define Component", {"B", "FALSE", ""}},
       {"Define Component", {"C", "TRUE", ""}},
       {"Set Component Visibility", {"C", "FALSE"}},
       {"Set Component Choice", {"B", "FALSE"}},
       {"Set Variable", {"Keep$KVOR$KVOR$TRUE", "one$NEWLINE$two"}},
       {"Save Feature Selections", {"$HERE$choice.sel"}}});
  EXPECT_EQ(ReadFile(DriveC("choice.sel")),
            "A\r\nB\r\nC\r\n$\r\nTRUE\r\nFALSE\r\nTRUE\r\n$\r\n$\r\nC\r\n$\r\nB\r\n$\r\nA\r\n0\r\nB\r\n0\r\nC\r\n0\r\n$\r\n"
            "C:\\App\\\r\nTRUE\r\nApp\r\n\r\nKEEP\r\none$NEWLINE$two\r\nKVOR64WOW\r\nWin32\r\nOVERRIDECACHE\r\n\r\n");

  // Loading merges: states of the components defined now, the three lists, the variables.
  engine_.variables.SetVariable("TARGETDIR", "C:\\Other\\", "test");
  engine_.variables.SetVariable("KEEP", "changed", "test");
  // Cleared so that the check below sees only what loading persists.
  records_.persisted_variables.clear();
  // The load undoes these changes except for D, which the file does not name: D keeps its state,
  // and its deletion is dropped because the file's empty deleted list takes the place of the
  // current one.
  Run({{"Set Component State", {"A", "FALSE"}},
       {"Set Component Visibility", {"C", "TRUE"}},
       {"Define Component", {"D", "TRUE", ""}},
       {"Delete Component", {"D"}},
       {"Load Feature Selections", {"C:\\choice.sel"}},
       {"Load Feature Selections", {"C:\\missing.sel"}}});
  // A takes the state saved in the file, overriding the FALSE set just before.
  EXPECT_EQ(State("A"), "TRUE");
  EXPECT_EQ(State("D"), "TRUE");
  EXPECT_EQ(engine_.components.hidden(), std::vector<std::string>{"C"});
  EXPECT_EQ(engine_.components.locked(), std::vector<std::string>{"B"});
  EXPECT_TRUE(engine_.components.deleted().empty());
  // The eight entries are the name and size pairs of A, B, C and D, each defined with size 0.
  EXPECT_EQ(engine_.components.definitions().size(), 8u);  // the file's definitions are ignored
  // TARGETDIR and KEEP take the file's values over the ones set after saving; loading the missing
  // file changed nothing and raised no error.
  EXPECT_EQ(Var("TARGETDIR"), "C:\\App\\");
  EXPECT_EQ(Var("KEEP"), "one$NEWLINE$two");
  EXPECT_EQ(records_.persisted_variables, std::vector<std::string>{"KEEP"});
}

// The file names Ghost, A and B but holds only two states, so states pair with names by position
// and B gets none. Its empty deleted, hidden and locked lists are followed by a definition that
// gives A a size of 999.
TEST_F(ComponentCommandsTest, LoadingAForeignSelectionTakesOnlyWhatItNames) {
  WriteFile(DriveC("foreign.sel"),
            "Ghost\r\nA\r\nB\r\n$\r\nTRUE\r\nFALSE\r\n$\r\n$\r\n$\r\n$\r\nA\r\n999\r\n$\r\nC:\\T\\\r\nFALSE\r\nMenu\r\n"
            "D:\\data\\\r\nColour\r\nred\r\nKVOR64WOW\r\nx64\r\nOVERRIDECACHE\r\nC:\\Cache\\\r\n");
  Run({{"Define Component", {"A", "TRUE", ""}},
       {"Define Component", {"B", "TRUE", ""}},
       {"Define Component", {"C", "FALSE", ""}},
       {"Load Feature Selections", {"C:\\foreign.sel"}}});
  // Ghost is not defined now, so its TRUE is dropped instead of creating a component.
  EXPECT_EQ(engine_.components.ComponentIndex("Ghost"), -1);
  EXPECT_EQ(State("A"), "FALSE");
  EXPECT_EQ(State("B"), "TRUE");  // the file has no state for it
  EXPECT_EQ(State("C"), "FALSE");
  // The file's definition of A is ignored, so A's size stays 0, not 999.
  EXPECT_EQ(engine_.components.GetComponentSize("A"), 0);
  EXPECT_EQ(Var("STARTMENU"), "Menu");
  EXPECT_EQ(Var("COLOUR"), "red");
  // The line after KVOR64WOW sets the architecture mode, not a variable.
  EXPECT_EQ(records_.architecture_mode, "x64");
  EXPECT_EQ(Var("OVERRIDECACHE"), "C:\\Cache\\");
  // Colour is recorded with the spelling used in the file.
  EXPECT_EQ(records_.persisted_variables, std::vector<std::string>{"Colour"});
}

// A path whose folder does not exist cannot be written, and the error surfaces as an exception out
// of Run.
TEST_F(ComponentCommandsTest, ASelectionThatCannotBeWrittenFailsTheStatement) {
  EXPECT_THROW(Run({{"Save Feature Selections", {"C:\\no such folder\\choice.sel"}}}), std::runtime_error);
}

}  // namespace
}  // namespace quillset::commands
