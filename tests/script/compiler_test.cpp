/*
 * Tests for the script compiler. Each test turns a list of statements into a script with
 * testing::ScriptOf, loads it, and compiles it into a fresh variable store and fresh tables, with
 * resource strings set to one language. The tests then check three things: the result code and
 * message, the message's language, and what the compiler leaves behind. That includes the label
 * table, one deferral entry per statement, and the variables it declares. Every case builds its
 * own Compiled bundle, so declarations from one case never reach the next.
 */
#include "script/compiler.h"

#include <gtest/gtest.h>

#include "tests/support/setup_fixture.h"

namespace quillset::script {
namespace {

using testing::Statement;

// Holds everything Compile fills in: the result and message, the label and deferral tables, and
// the store that receives declared variables.
struct Compiled {
  CompileResult result;
  CompileTables tables;
  vars::VariableStore store;
};

// A failed load is only reported through EXPECT_TRUE. Compile still runs on whatever LoadScript
// returned, so a broken fixture also shows up as a wrong compile result.
std::unique_ptr<Compiled> CompileStatements(const std::vector<Statement>& statements,
                                            std::string_view language = "English") {
  LoadResult loaded = LoadScript(testing::ScriptOf(statements));
  EXPECT_TRUE(loaded.ok) << loaded.error;
  auto compiled = std::make_unique<Compiled>();
  ResourceStrings texts;
  texts.SetLanguage(language);
  compiled->result = Compile(loaded.script, compiled->store, compiled->tables, texts);
  return compiled;
}

// Only the first and third arguments change between cases. The value defaults to plain text "x",
// which needs no declared variable.
Statement If(const std::string& variable, const std::string& value = "x") { return {"If", {variable, "0", value, "FALSE"}}; }
Statement End() { return {"End", {}}; }
Statement Set(const std::string& name, const std::string& value = "v") { return {"Set Variable", {name, value}}; }
// Takes the statement by value and returns a copy with its disabled flag set. Callers can
// therefore wrap an inline statement.
Statement Disabled(Statement s) {
  s.disabled = true;
  return s;
}

// Every case expecting -1 also expects the success message. Names are matched without regard to
// case ("Start" vs "START", "Later" vs "LATER"), and the reported name is spelled as the later
// statement wrote it. A "Set Variable" name ending in "$KVOR$KVOR$TRUE" declares the variable for
// the whole script. One ending in "FALSE" does not. When one statement fails several checks ("a|b"
// with no URL), the message from the later check is the one reported.
TEST(Compile, OutcomesOfTheChecks) {
  struct Case {
    const char* name;
    std::vector<Statement> statements;
    int32_t result;
    std::string message;
  } cases[] = {
      {"empty script", {}, -1, "Script compiled successfully"},
      {"balanced blocks", {If("TITLE"), {"Else", {}}, End(), {"Wizard Loop", {}}, End()}, -1, "Script compiled successfully"},
      {"disabled blocks do not count", {If("TITLE"), Disabled(If("TITLE")), End(), Disabled(End())}, -1, "Script compiled successfully"},
      {"two If, one End", {If("TITLE"), If("TITLE"), End()}, kBlockImbalance, "Insufficient END statements"},
      {"too many ends", {If("TITLE"), End(), End()}, kBlockImbalance, "Too many END statements"},
      {"label in a block", {If("TITLE"), {"Label", {"L"}}, End()}, 1, "LABEL statements cannot be nested inside loops/conditionals"},
      {"label redefined in another case", {{"Label", {"Start"}}, {"Label", {"START"}}}, 1, "LABEL re-defined: START"},
      {"disabled labels count", {Disabled({"Label", {"a"}}), {"Label", {"A"}}}, 1, "LABEL re-defined: A"},
      {"goto a later label", {{"GoTo Label", {"end"}}, {"Label", {"END"}}}, -1, "Script compiled successfully"},
      {"goto a missing label", {{"GoTo Label", {"Nowhere"}}}, 0, "LABEL undefined: Nowhere"},
      {"convert path of a later variable", {{"Convert Path", {"LATER", "0"}}, Set("LATER")}, 0, "Variable not defined: LATER"},
      {"persisted variable is known from the start",
       {{"Convert Path", {"Later", "0"}}, Set("LATER$KVOR$KVOR$TRUE")}, -1, "Script compiled successfully"},
      {"persistence marker FALSE declares nothing early",
       {{"Convert Path", {"LATER", "0"}}, Set("LATER$KVOR$KVOR$FALSE")}, 0, "Variable not defined: LATER"},
      {"declared after its statement", {Set("mine"), {"Replace String", {"MINE", "a", "b", "0", "0"}}}, -1, "Script compiled successfully"},
      {"delete files without a mode", {{"Delete Files", {"a", "b", "FALSE", "FALSE"}}}, 0, "At least one delete mode must be selected"},
      {"delete files with -1", {{"Delete Files", {"a", "b", "FALSE", "-1"}}}, -1, "Script compiled successfully"},
      {"install files without a target", {{"Install Files", {"a", "b", ""}}}, 0,
       "A target folder must be specified for files that are being installed.\rThe value $TARGETDIR$ represents the destination folder chosen by the user."},
      {"web media name after a backslash", {{"Web Media Block", {"folder\\block", "http://x/", ""}}}, -1, "Script compiled successfully"},
      {"web media name with a slash", {{"Web Media Block", {"fold/er", "http://x/", ""}}}, 0, "Web Media Block name must be a legal file name"},
      {"web media: the later message wins", {{"Web Media Block", {"a|b", "", ""}}}, 0, "Web Media Block must have at least one download URL"},
      {"if without a variable", {If(""), End()}, 0, "Variable required"},
      {"if on an undeclared name", {If("NOPE"), End()}, 0, "Variable not defined: NOPE"},
      {"if on a reference", {If("$TITLE$"), End()}, -1, "Script compiled successfully"},
      {"if value referring to nothing", {If("NOPE", "$GHOST$"), End()}, 0, "Variable not defined: $GHOST$"},
      {"if value plain text is fine", {If("TITLE", "GHOST"), End()}, -1, "Script compiled successfully"},
      {"run-time spelling is not declared", {If("KVOR_DISABLE_ROLLBACK"), End()}, 0, "Variable not defined: KVOR_DISABLE_ROLLBACK"},
      {"evaluate expression syntax", {{"Evaluate Expression", {"\"a\" = ", "R"}}}, 0,
       "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct syntax."},
      {"evaluate expression declares its result", {{"Evaluate Expression", {"$A$ = \"1\"", "r"}}, If("R"), End()}, -1, "Script compiled successfully"},
      {"dialog without a name", {{"Display Dialog", {"", "R", "", "", "", ""}}}, 0, "Dialog name not specified"},
      {"dialog bound to nothing", {{"Display Dialog", {"Welcome", "R", "", "NOPE", "", ""}}}, 0, "Variable not defined: NOPE"},
      {"set variable inside a wizard loop", {{"Wizard Loop", {}}, Set("A"), End()}, 1,
       "Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP"},
      {"disabled statement inside a wizard loop", {{"Wizard Loop", {}}, Disabled(Set("A")), {"Display Dialog", {"W", "R", "", "", "", ""}}, End()},
       -1, "Script compiled successfully"},
      {"is msi setup installed needs a variable", {{"Is MSI Setup Installed", {"{X}", ""}}}, 0, "Variable required"},
      {"find all files needs a variable", {{"Find All Files", {"C:\\", "*.*", "FALSE", ""}}}, 0, "Variable required"},
  };
  // Each case compiles separately, so a variable one case declares cannot satisfy a later case.
  for (const auto& c : cases) {
    auto compiled = CompileStatements(c.statements);
    EXPECT_EQ(compiled->result.result, c.result) << c.name;
    EXPECT_EQ(compiled->result.message, c.message) << c.name;
  }
}

// The messages are resource strings in the language asked for; one the engine carries no texts
// for reads English.
TEST(Compile, MessagesSpeakTheLanguageAskedFor) {
  const std::vector<Statement> undefined_label = {{"GoTo Label", {"Nowhere"}}};
  // "german" in lower case still selects German, so the language name is matched without regard to
  // case.
  EXPECT_EQ(CompileStatements(undefined_label, "german")->result.message, "LABEL nicht definiert: Nowhere");
  // The literal is split so the hex escape ends before "fini". Otherwise 'f', being a hex digit,
  // would become part of the escape.
  EXPECT_EQ(CompileStatements(undefined_label, "French")->result.message, "LABEL non d\xE9" "fini : Nowhere");
  // No texts are carried for Swedish, so the English message is expected.
  EXPECT_EQ(CompileStatements(undefined_label, "Swedish")->result.message, "LABEL undefined: Nowhere");
  EXPECT_EQ(CompileStatements({End()}, "German")->result.message, "Zu viele END-Anweisungen");
}

TEST(Compile, TablesAndDeclarations) {
  // Six statements, one of them disabled. The deferral table still gets six entries, so disabled
  // statements keep their place in it.
  auto compiled = CompileStatements({{"Label", {"Start"}},
                                     {"Install Files", {"a", "b", "$TARGETDIR$"}},
                                     Disabled({"Write Registry", {"k"}}),
                                     {"Write Registry", {"k"}},
                                     {"Read Registry", {"result", "k", "v"}},
                                     {"Parse String", {"S", "x", "first", "second"}}});
  EXPECT_EQ(compiled->result.result, -1);
  EXPECT_EQ(compiled->tables.labels, std::vector<std::string>{"START"});
  // Only the enabled "Install Files" and "Write Registry" get "FALSE". The disabled copy of "Write
  // Registry" gets "SKIP" like the others.
  EXPECT_EQ(compiled->tables.deferral, (std::vector<std::string>{"SKIP", "FALSE", "SKIP", "FALSE", "SKIP", "SKIP"}));
  // RESULT, FIRST and SECOND come from the statements' lower-case arguments and are stored in
  // upper case. The other names come from the compiler itself.
  for (const char* name : {"RESULT", "FIRST", "SECOND", "TARGETDIR", "PROGRESSMODE", "LANGUAGE"})
    EXPECT_TRUE(compiled->store.Exists(name)) << name;
  EXPECT_FALSE(compiled->store.Exists("GPOPATH"));
}

}  // namespace
}  // namespace quillset::script
