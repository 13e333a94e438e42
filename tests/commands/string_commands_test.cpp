/*
 * Checks the string commands by running short scripts through CommandFixture's Run and reading
 * results back with Var, which finds a variable whatever its letter case. Table-driven tests reset
 * their source variable through engine_.variables before each Run, because the command writes its
 * result into that same variable. Generator state from Mathematics carries from one Run to the
 * next, and later draws depend on it. A value that is no integer throws
 * vars::IntegerConversionError out of Run. Other failures leave an empty result variable instead.
 * Persisted names land in records_, and files land under drive C as mapped by DriveC.
 */
#include "commands/string_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/posix/posix_platform.h"
#include "script/loaded_script.h"
#include "tests/commands/command_fixture.h"
#include "tests/support/setup_fixture.h"
#include "tests/support/test_support.h"
#include "vars/integer_text.h"

namespace quillset::commands {
namespace {

class StringCommandsTest : public CommandFixture {};

// ---- Set Variable ----

TEST_F(StringCommandsTest, SetVariableExpandsTheValueAndNamesTheVariableBareOrAsReference) {
  // The variable is spelled TargetDir, and the second statement names it through the reference
  // $TARGETDIR$, which must resolve to this variable and not create one called $TARGETDIR$.
  engine_.variables.SetVariable("TargetDir", "old", "test");
  // Values are expanded before assignment, so $TITLE$ already holds Demo from the first statement
  // and TARGETDIR becomes "Demo Setup". The statements' order matters here.
  Run({{"Set Variable", {"title", "Demo"}},
       {"Set Variable", {"$TARGETDIR$", "$TITLE$ Setup"}},
       {"Set Variable", {"$fresh$", "x"}}});
  EXPECT_EQ(Var("TITLE"), "Demo");
  EXPECT_EQ(Var("TARGETDIR"), "Demo Setup");
  EXPECT_FALSE(engine_.variables.Exists("$TARGETDIR$"));
  // A new variable takes its name in upper case; an existing one keeps its spelling.
  std::vector<std::string> all;
  // GetAll returns the names as stored, so the loop checks spelling and not lookup.
  engine_.variables.manager().GetAll(all);
  for (const char* name : {"TITLE", "FRESH", "TargetDir"})
    EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
}

TEST_F(StringCommandsTest, SetVariablePersistsOnlyWithTheExactTrueFlagAndOnce) {
  // KeptBefore is already listed, so the reference $KEPTBEFORE$ with a TRUE flag must not add it a
  // second time.
  records_.persisted_variables = {"KeptBefore"};
  // Each name carries the suffix $KVOR$KVOR$ and a flag. Only the exact text TRUE persists, so
  // FALSE and lower-case true only assign. USERDIR and userdir are one variable, recorded once.
  Run({{"Set Variable", {"USERDIR$KVOR$KVOR$TRUE", "a"}},
       {"Set Variable", {"userdir$KVOR$KVOR$TRUE", "b"}},
       {"Set Variable", {"OTHER$KVOR$KVOR$FALSE", "c"}},
       {"Set Variable", {"LOWER$KVOR$KVOR$true", "d"}},
       {"Set Variable", {"$KEPTBEFORE$$KVOR$KVOR$TRUE", "e"}}});
  // Earlier entries stay first, and the new name is recorded in upper case, once.
  EXPECT_EQ(records_.persisted_variables, (std::vector<std::string>{"KeptBefore", "USERDIR"}));
  // The later assignment wins: userdir set b after USERDIR set a.
  EXPECT_EQ(Var("USERDIR"), "b");
  EXPECT_EQ(Var("OTHER"), "c");
  EXPECT_EQ(Var("LOWER"), "d");
  EXPECT_EQ(Var("KEPTBEFORE"), "e");
}

TEST_F(StringCommandsTest, SetVariableOfProgressWritesNoReservedVariable) {
  engine_.variables.SetVariable("PROGRESS", "0", "test");  // predefined so in every run
  engine_.progress.DefineReservedVariables();
  Run({{"Set Variable", {"PROGRESSTEXT", "Copying"}}, {"Set Variable", {"progress", "40"}}});
  // The progress dialog shows the values at once (tests/dialogs); the statement loop writes them
  // into the reserved variables before the next statement.
  EXPECT_EQ(Var(ui::kProgressVariable), "0");
  EXPECT_EQ(Var(ui::kProgressTextVariable), "");
  // The background-work flag must be down again once the statements end.
  EXPECT_FALSE(engine_.progress.background_work());
}

TEST_F(StringCommandsTest, SetVariableOfProgressThatIsNoIntegerFailsTheStatement) {
  engine_.variables.SetVariable(ui::kProgressVariable, "7", "test");
  try {
    // PROGRESS is assigned forty first and only then read as an integer, so the exception escapes
    // Run after the variable has changed.
    Run({{"Set Variable", {"PROGRESS", "forty"}}});
    FAIL() << "no error";
  } catch (const vars::IntegerConversionError& error) {
    EXPECT_STREQ(error.what(), "'forty' is not a valid integer value");
  }
  EXPECT_EQ(Var("PROGRESS"), "forty") << "the assignment comes first";
  EXPECT_FALSE(engine_.progress.background_work()) << "the flag is lowered on failure too";
  // The failed conversion leaves the reserved variable at the 7 set above.
  EXPECT_EQ(Var(ui::kProgressVariable), "7");
  // PROGRESSTEXT publishes PROGRESS as well, so it fails the same way.
  EXPECT_THROW(Run({{"Set Variable", {"PROGRESSTEXT", "x"}}}), vars::IntegerConversionError);
}

TEST_F(StringCommandsTest, SetVariableTakesTheTranslationOfItsValueAndExpandsIt) {
  engine_.variables.SetVariable("NAME", "Ann", "test");
  // The statement's identifier is the key; slot 1 is the key's own line.
  engine_.localization.SetLists("German", {"{00000000-0000-4000-8000-000000000001}"}, {""}, {"Hello"}, {"Hallo $NAME$"});
  engine_.localization.SetCurrentLanguage("German");
  // After the lookup, the translated text "Hallo $NAME$" is expanded like any value. The stored
  // result is therefore "Hallo Ann", not the source text Hello.
  Run({{"Set Variable", {"GREETING", "Hello"}}});
  EXPECT_EQ(Var("GREETING"), "Hallo Ann");
}

// ---- Replace String ----

TEST_F(StringCommandsTest, ReplaceString) {
  // Each case passes source, find, replacement, an ignore-case flag and a replace-all flag, then
  // reads the rewritten variable.
  struct Case {
    std::string source, find, replacement, ignore_case, all, expected;
  };
  // Worked pairs: with replace-all FALSE only the first slash goes (a-b/c). With find aa on aaaa
  // the search resumes after each match, giving bb rather than overlapping hits.
  const std::vector<Case> cases = {
      {"a/b/c", "/", "-", "FALSE", "TRUE", "a-b-c"},
      {"a/b/c", "/", "-", "FALSE", "FALSE", "a-b/c"},
      {"a/b/c", "", "-", "FALSE", "TRUE", "a/b/c"},          // nothing to find
      {"ab", "abc", "-", "FALSE", "TRUE", "ab"},             // longer than the source
      {"xabcABC", "ABC", "_", "TRUE", "TRUE", "x__"},        // letter case ignored
      {"xabcABC", "abc", "_", "-1", "TRUE", "x__"},          // "-1" is true too
      {"xabcABC", "ABC", "_", "FALSE", "TRUE", "xabc_"},
      {"aaa", "a", "aa", "FALSE", "TRUE", "aaaaaa"},         // never inside a replacement
      {"aaaa", "aa", "b", "FALSE", "TRUE", "bb"},            // on after the match
      {"x$TITLE$", "x", "y", "FALSE", "TRUE", "y$TITLE$"},   // the source is not expanded
      {"1$NEWLINE$2", "$NEWLINE$", ", ", "FALSE", "TRUE", "1, 2"},  // a line break finds its marker
      {"T", "$TITLE$", "[$TITLE$]", "FALSE", "TRUE", "[T]"},  // find and replacement are
  };
  // TITLE is set once before the loop because the last case uses $TITLE$ in the find and
  // replacement texts, which are expanded.
  engine_.variables.SetVariable("TITLE", "T", "test");
  for (const auto& c : cases) {
    engine_.variables.SetVariable("SUBJECT", c.source, "test");
    // The first parameter is the reference $SUBJECT$, and the result is written back to the
    // variable so named.
    Run({{"Replace String", {"$SUBJECT$", c.find, c.replacement, c.ignore_case, c.all}}});
    EXPECT_EQ(Var("SUBJECT"), c.expected) << c.source << " / " << c.find << " / " << c.replacement;
  }
}

TEST_F(StringCommandsTest, ReplaceStringOfAnUndefinedVariableDefinesItEmpty) {
  // The bare name missing becomes MISSING, created with an empty value even though there was
  // nothing to replace.
  Run({{"Replace String", {"missing", "a", "b", "FALSE", "TRUE"}}});
  EXPECT_TRUE(engine_.variables.Exists("MISSING"));
  EXPECT_EQ(Var("MISSING"), "");
}

// ---- Parse String ----

TEST_F(StringCommandsTest, ParseString) {
  // After the source come the separator, mode, trim flag and ignore-case flag; first and second
  // are the expected left and right results.
  struct Case {
    std::string source, separator, mode, trim, ignore_case, first, second;
  };
  // Mode 0 splits at the first separator and mode 1 at the last. When the separator is absent,
  // mode 0 keeps all the text on the left and mode 1 on the right. Modes 2 and 3 read the
  // separator as a count: abcdef with 2 gives ab|cdef in mode 2 and abcd|ef in mode 3. A count
  // that is no integer, like x, empties both results rather than failing.
  const std::vector<Case> cases = {
      {"key=value", "=", "0", "FALSE", "FALSE", "key", "value"},
      {"key=value", "#", "0", "FALSE", "FALSE", "key=value", ""},
      {"key=value", "", "0", "FALSE", "FALSE", "key=value", ""},
      {"a<>b<>c", "<>", "0", "FALSE", "FALSE", "a", "b<>c"},
      {"a.b.c", ".", "1", "FALSE", "FALSE", "a.b", "c"},
      {"a.b.c", "#", "1", "FALSE", "FALSE", "", "a.b.c"},
      {"a<>b<>c", "<>", "1", "FALSE", "FALSE", "a<>b", "c"},
      {"abcdef", "2", "2", "FALSE", "FALSE", "ab", "cdef"},
      {"abcdef", "0", "2", "FALSE", "FALSE", "", "abcdef"},
      {"abcdef", "9", "2", "FALSE", "FALSE", "abcdef", ""},
      {"abcdef", "-2", "2", "FALSE", "FALSE", "", "abcdef"},
      {"abcdef", "x", "2", "FALSE", "FALSE", "", ""},
      {"abcdef", "2", "3", "FALSE", "FALSE", "abcd", "ef"},
      {"abcdef", "6", "3", "FALSE", "FALSE", "", "abcdef"},
      {"abcdef", "0", "3", "FALSE", "FALSE", "abcdef", ""},
      {"abcdef", "x", "3", "FALSE", "FALSE", "", ""},
      {"abcdef", "2", "4", "FALSE", "FALSE", "", ""},        // no such mode
      {"Key=Value", "=", "0", "FALSE", "TRUE", "Key", "Value"},
      {"KeyXvalue", "x", "0", "FALSE", "TRUE", "Key", "value"},  // found in the lower-case forms
      {"KeyXvalue", "x", "0", "FALSE", "FALSE", "KeyXvalue", ""},
      {" \tkey = value\t", "=", "0", "TRUE", "FALSE", "key", "value"},
      {" key = value", "=", "0", "FALSE", "FALSE", " key ", " value"},
      {"C:\\\\dir\\\\file", "\\", "1", "FALSE", "FALSE", "C:\\dir", "file"},  // path-expanded
  };
  for (const auto& c : cases) {
    // The left name is bare and the right one the reference $RIGHT$. Both resolve to LEFT and
    // RIGHT, which each pass overwrites.
    Run({{"Parse String", {c.source, c.separator, "left", "$RIGHT$", c.mode, c.trim, c.ignore_case}}});
    EXPECT_EQ(Var("LEFT"), c.first) << c.source << " / " << c.separator << " mode " << c.mode;
    EXPECT_EQ(Var("RIGHT"), c.second) << c.source << " / " << c.separator << " mode " << c.mode;
  }
  // The reference must resolve, so no variable literally named $RIGHT$ ever appears.
  EXPECT_FALSE(engine_.variables.Exists("$RIGHT$"));
}

TEST_F(StringCommandsTest, ParseStringExpandsItsTextsAndMayLeaveOutAResult) {
  engine_.variables.SetVariable("PAIR", "name:Ann", "test");
  engine_.variables.SetVariable("SEP", ":", "test");
  // Source and separator are expanded, so name:Ann is split at the colon. The empty left name
  // drops the left result.
  Run({{"Parse String", {"$PAIR$", "$SEP$", "", "second", "0", "FALSE", "FALSE"}}});
  EXPECT_EQ(Var("SECOND"), "Ann");
  // An empty result name must not create a variable with an empty name.
  EXPECT_FALSE(engine_.variables.Exists(""));
}

TEST_F(StringCommandsTest, ParseStringWithAModeThatIsNoIntegerFails) {
  // zero is no integer, so the statement throws. L has already been defined by then.
  EXPECT_THROW(Run({{"Parse String", {"a=b", "=", "zero", "L", "R", "FALSE", "FALSE"}}}), vars::IntegerConversionError);
  // The result variables exist before the mode is read.
  EXPECT_TRUE(engine_.variables.Exists("L"));
}

// ---- Convert Case, Extract Path ----

TEST_F(StringCommandsTest, ConvertCasePathExpandsTheValue) {
  // The C++ text is a\\b. Path expansion collapses the doubled backslash before TRUE upper-cases
  // it to A\B.
  engine_.variables.SetVariable("P", "a\\\\b", "test");
  engine_.variables.SetVariable("Q", "$P$ Mixed", "test");
  // Q is converted after P, so its $P$ expands to the already converted A\B. FALSE then lowers the
  // whole value to "a\b mixed".
  Run({{"Convert Case", {"P", "TRUE"}}, {"Convert Case", {"Q", "FALSE"}}});
  EXPECT_EQ(Var("P"), "A\\B");
  EXPECT_EQ(Var("Q"), "a\\b mixed");
}

TEST_F(StringCommandsTest, ExtractPath) {
  struct Case {
    std::string path, part, expected;
  };
  const std::string app = "C:\\Program Files\\App\\app.exe";
  // Parts 0 to 5 give, as the app.exe rows show, the file name, the name without extension, the
  // extension, the folder, its parent and the root. Parts 6, 7 and -1 give back the expanded path,
  // so a share path's leading double backslash shrinks to one there, while parts 3 and 5 keep it.
  const std::vector<Case> cases = {
      {app, "0", "app.exe"},
      {app, "1", "app"},
      {app, "2", "exe"},
      {app, "3", "C:\\Program Files\\App\\"},
      {app, "4", "C:\\Program Files\\"},
      {app, "5", "C:\\"},
      {app, "6", app},
      {app, "7", app},
      {app, "-1", app},
      {"\\\\srv\\share\\x.txt", "5", "\\\\srv\\share\\"},
      {"\\\\srv\\share\\x.txt", "3", "\\\\srv\\share\\"},
      {"\\\\srv\\share\\x.txt", "6", "\\srv\\share\\x.txt"},
      {"\\\\srv", "5", "\\\\srv\\"},
      {"readme", "2", ""},
      {"readme", "3", ""},
      {"readme", "4", ""},
      {"readme", "5", ""},
      {"readme", "1", "readme"},
      {"a.txtb.txt", "1", "a.txtb"},
      {"dir.d\\file", "2", ""},  // the dot of a folder is no extension
      {"C:file.txt", "0", "file.txt"},
      {"C:file.txt", "3", "C:\\"},
      {"C:\\x.txt", "4", "C:\\"},
      {"C:\\a\\\\b.txt", "3", "C:\\a\\"},  // path-expanded first
      {"$HERE$\\f.txt", "3", "D:\\here\\"},
  };
  // HERE ends in a backslash, so $HERE$\f.txt expands to D:\here\\f.txt. Path expansion collapses
  // that, and part 3 gives D:\here\.
  engine_.variables.SetVariable("HERE", "D:\\here\\", "test");
  for (const auto& c : cases) {
    // X holds the path and also receives the result, so it is reset before each case.
    engine_.variables.SetVariable("X", c.path, "test");
    Run({{"Extract Path", {"X", c.part}}});
    EXPECT_EQ(Var("X"), c.expected) << c.path << " part " << c.part;
  }
}

TEST_F(StringCommandsTest, ExtractPathWithAPartThatIsNoIntegerFails) {
  engine_.variables.SetVariable("X", "C:\\a.txt", "test");
  // A part that is no integer throws before anything is written, so X keeps C:\a.txt.
  EXPECT_THROW(Run({{"Extract Path", {"X", "name"}}}), vars::IntegerConversionError);
  EXPECT_EQ(Var("X"), "C:\\a.txt");
}

// ---- Mathematics ----

TEST_F(StringCommandsTest, Mathematics) {
  struct Case {
    std::string a, b, operation, expected;
  };
  // Operations 0 to 4 give 7+3=10, 7-3=4, -7*3=-21, 7/3=2 and 7%3=1, truncating toward zero
  // (-7/3=-2, -7%3=-1). Division by zero and the minimum divided by -1 leave R empty instead of
  // failing.
  const std::vector<Case> cases = {
      {"7", "3", "0", "10"},
      {"7", "3", "1", "4"},
      {"-7", "3", "2", "-21"},
      {"7", "3", "3", "2"},
      {"-7", "3", "3", "-2"},
      {"7", "3", "4", "1"},
      {"-7", "3", "4", "-1"},
      {"5", "0", "3", ""},
      {"5", "0", "4", ""},
      {"-9223372036854775808", "-1", "3", ""},
      {"-9223372036854775808", "-1", "4", ""},
      {"9223372036854775807", "1", "0", "-9223372036854775808"},  // wraps
      {"12", "10", "5", "8"},
      {"12", "10", "6", "14"},
      {"12", "10", "7", "6"},
      {"1", "63", "8", "-9223372036854775808"},
      {"1", "64", "8", "0"},
      {"1", "257", "8", "2"},  // only the low byte of the count
      {"-1", "60", "9", "15"},  // zeros come in
      {"0", "x", "10", "-1"},   // B is not read
      {"Ab", "x", "11", "65"},
      {"", "x", "11", ""},
      {"321", "x", "12", "A"},  // 321 = 256 + 65
      {"$FF", "1", "0", "256"},
      {"x", "1", "0", ""},
      {"1", "", "0", ""},
      {"1", "1", "16", ""},
      {"1", "1", "-1", ""},
      {"1", "1", "add", ""},
      {"$A$", "$B$", "2", "42"},  // operands are expanded
  };
  // A and B serve the last case, whose operands expand to 6 and 7 and give 42.
  engine_.variables.SetVariable("A", "6", "test");
  engine_.variables.SetVariable("B", "7", "test");
  // Operations 5 to 7 turn 12 and 10 into 8, 14 and 6. Operation 8 uses only the low byte of the
  // count, so 257 shifts 1 by one to 2. $FF reads as 255, so 255+1=256. An operation outside the
  // table, such as 16, -1 or add, leaves R empty.
  for (const auto& c : cases) {
    // Every case, failing ones included, rewrites R, which is why failing rows can expect an empty
    // R.
    Run({{"Mathematics", {c.a, c.b, c.operation, "r"}}});
    EXPECT_EQ(Var("R"), c.expected) << c.a << " op " << c.operation << " " << c.b;
  }
}

TEST_F(StringCommandsTest, MathematicsGeneratorIsUnseededUntilOperations13And14) {
  // Operation 15 takes A as the modulus. The generator state outlives each Run, and the later
  // calls depend on the earlier ones.
  auto next = [&](const std::string& a) {
    Run({{"Mathematics", {a, "", "15", "R"}}});
    return Var("R");
  };
  // Before any operation 13 or 14, draws give 0 whatever the modulus.
  EXPECT_EQ(next("100"), "0");
  EXPECT_EQ(next("7"), "0");
  // Operation 13 sets multiplier 3 and increment 1 and answers 3+1=4. Operation 14 sets the state
  // to 5 and answers it.
  Run({{"Mathematics", {"3", "1", "13", "SEEDS"}}, {"Mathematics", {"5", "", "14", "STATE"}}});
  EXPECT_EQ(Var("SEEDS"), "4");
  EXPECT_EQ(Var("STATE"), "5");
  EXPECT_EQ(next("100"), "16");  // 3 * 5 + 1
  EXPECT_EQ(next("100"), "49");  // 3 * 16 + 1
  EXPECT_EQ(next("0"), "");      // 3 * 49 + 1 = 148: the step happens, the remainder fails
  // The failed draw still advanced the state to 148, so the next t is 3*148+1=445, and 445 mod
  // 1000 is 445.
  EXPECT_EQ(next("1000"), "445");
}

TEST_F(StringCommandsTest, MathematicsGeneratorWrapsIn32BitsAndSeedsWithTheLowHalf) {
  // Multiplier 2^32 + 65536 counts as 65536; state 2^32 + 65536 likewise.
  Run({{"Mathematics", {"4295032832", "0", "13", "SEEDS"}}, {"Mathematics", {"4295032832", "", "14", "STATE"}}});
  // SEEDS answers the full 64-bit sum 4295032832+0, while the generator keeps only the low 32
  // bits.
  EXPECT_EQ(Var("SEEDS"), "4295032832");
  EXPECT_EQ(Var("STATE"), "65536");
  // 65536 * 65536 wraps to 0 in 32 bits.
  Run({{"Mathematics", {"1000", "", "15", "R"}}});
  // t = 65536*65536 + 0 = 2^32 is 0 in 32 bits, and 0 mod 1000 is 0.
  EXPECT_EQ(Var("R"), "0");
  // 65537 * 32768 = 2^31 + 32768 wraps negative; t mod 32767 and t mod A keep the sign of t.
  Run({{"Mathematics", {"65537", "0", "13", "S"}}, {"Mathematics", {"32768", "", "14", "S"}},
       {"Mathematics", {"1000000", "", "15", "R"}}, {"Mathematics", {"1000000", "", "15", "R2"}}});
  EXPECT_EQ(Var("R"), "-450880");  // t = -2147450880
  // Since 32767*65537 = 2147450879, -2147450880 mod 32767 is -1. The next t is 65537*-1 + 0 =
  // -65537, which mod 1000000 stays -65537.
  EXPECT_EQ(Var("R2"), "-65537");  // the state became -1
}

TEST_F(StringCommandsTest, MathematicsDefinesItsResultVariableAndMayHaveNone) {
  // The second statement seeds the state with 5 and has no result variable. The third cannot read
  // x but still defines BAD, empty.
  Run({{"Mathematics", {"1", "2", "0", "sum"}}, {"Mathematics", {"5", "", "14", ""}}, {"Mathematics", {"1", "x", "0", "bad"}}});
  EXPECT_EQ(Var("SUM"), "3");
  EXPECT_TRUE(engine_.variables.Exists("BAD"));
  EXPECT_EQ(Var("BAD"), "");
  // The seeding without a result variable still took effect.
  Run({{"Mathematics", {"1", "0", "13", "S"}}, {"Mathematics", {"100", "", "15", "R"}}});
  // Multiplier 1 and increment 0 applied to the state 5 left by the result-less operation 14 give
  // t = 5, and 5 mod 100 is 5.
  EXPECT_EQ(Var("R"), "5");
}

// ---- Convert Path ----

TEST_F(StringCommandsTest, ConvertPathLongFormFindsTheOnDiskSpellingOfEachLevel) {
  // DriveC gives the host path behind C:, so these entries carry the on-disk spelling Apps, My App
  // and Data.Txt that the long form must recover.
  std::filesystem::create_directories(DriveC("Apps/My App"));
  testing::WriteFile(DriveC("Apps/My App/Data.Txt"), "");
  struct Case {
    std::string path, expected;
  };
  // The drive letter keeps its given case. A path with any level not on disk comes back exactly as
  // given, existing levels included, as the none.txt and nowhere rows show.
  const std::vector<Case> cases = {
      {"c:\\apps\\my app\\data.txt", "c:\\Apps\\My App\\Data.Txt"},
      {"\"c:\\APPS\\MY APP\\\"", "c:\\Apps\\My App"},              // quotes and one backslash go
      {"c:\\apps\\\\my app", "c:\\Apps\\My App"},                    // path-expanded first
      {"c:\\apps\\my app\\none.txt", "c:\\apps\\my app\\none.txt"},  // from a missing entry on, as given
      {"c:\\apps\\nowhere\\data.txt", "c:\\apps\\nowhere\\data.txt"},
      {"c:", "c:"},
      {"", ""},
  };
  for (const auto& c : cases) {
    engine_.variables.SetVariable("P", c.path, "test");
    // FALSE selects the long form, and the result replaces P.
    Run({{"Convert Path", {"P", "FALSE"}}});
    EXPECT_EQ(Var("P"), c.expected) << c.path;
  }
}

TEST_F(StringCommandsTest, ConvertPathShortFormOfAMissingPathIsEmpty) {
  std::filesystem::create_directories(DriveC("Apps"));
  testing::WriteFile(DriveC("Apps/Data.Txt"), "");
  engine_.variables.SetVariable("P", "C:\\apps\\data.txt", "test");
  engine_.variables.SetVariable("MISSING", "C:\\apps\\none.txt", "test");
  // TRUE asks for the short form. The missing file's variable is emptied rather than kept.
  Run({{"Convert Path", {"P", "TRUE"}}, {"Convert Path", {"MISSING", "TRUE"}}});
  EXPECT_EQ(Var("P"), "C:\\Apps\\Data.Txt");  // a name is its own short name here
  EXPECT_EQ(Var("MISSING"), "");
}

// ---- Get Temporary File, Get Environment ----

TEST_F(StringCommandsTest, GetTemporaryFileMakesNewEmptyFilesInTheEngineTemporaryFolder) {
  // TEMPDIR points elsewhere, yet the files must land in engine_.startup.temp_folder, so that
  // variable does not steer the command.
  engine_.variables.SetVariable("TEMPDIR", "C:\\elsewhere\\", "test");
  // The first result is named through the reference $first$ and resolves to FIRST. The second is
  // bare.
  Run({{"Get Temporary File", {"$first$"}}, {"Get Temporary File", {"second"}}});
  const std::string first = Var("FIRST"), second = Var("SECOND");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  for (const auto& path : {first, second}) {
    // Each name is the folder, zep, one to four upper-case hexadecimal digits and .tmp.
    ASSERT_EQ(path.rfind(engine_.startup.temp_folder + "zep", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
    // The digits start after the folder and zep and stop before .tmp. For example, a 10-character
    // folder and a 19-character name give 2 digits starting at 13, with length 19-10-7=2.
    std::string number = path.substr(engine_.startup.temp_folder.size() + 3, path.size() - engine_.startup.temp_folder.size() - 7);
    EXPECT_TRUE(!number.empty() && number.size() <= 4 &&
                number.find_first_not_of("0123456789ABCDEF") == std::string::npos)
        << path;
    // Both files exist through the platform's file API, with size 0.
    EXPECT_EQ(platform().files.FileSize(path), std::optional<uint64_t>(0));
  }
}

TEST_F(StringCommandsTest, GetTemporaryFileGivesEmptyWhenTheFolderIsGone) {
  // A folder that does not exist makes the command fail quietly: T is defined but empty.
  engine_.startup.temp_folder = "C:\\no such folder\\";
  Run({{"Get Temporary File", {"T"}}});
  EXPECT_TRUE(engine_.variables.Exists("T"));
  EXPECT_EQ(Var("T"), "");
}

TEST_F(StringCommandsTest, GetEnvironmentReadsOneVariableOrTheWholeBlock) {
  auto& system = platform().system;
  // The host's own PATH is the reference value, so the expectations follow the environment the
  // tests run in.
  const auto path = system.GetEnvironmentVariable("PATH");
  ASSERT_TRUE(path.has_value());
  engine_.variables.SetVariable("WHICH", "path", "test");
  // $WHICH$ expands to path, which still finds PATH. An empty name asks for the whole block.
  Run({{"Get Environment", {"$WHICH$", "$one$"}},
       {"Get Environment", {"NO_SUCH_VAR", "missing"}},
       {"Get Environment", {"", "ALL"}}});
  EXPECT_EQ(Var("ONE"), *path);
  // An unknown name comes back wrapped in percent signs, not as an empty string.
  EXPECT_EQ(Var("MISSING"), "%NO_SUCH_VAR%");

  const std::string all = Var("ALL");
  // The block joins NAME=value entries with $NEWLINE$ markers. Wrapping it in markers lets the
  // PATH entry match even when it is first or last.
  EXPECT_NE(("$NEWLINE$" + all + "$NEWLINE$").find("$NEWLINE$PATH=" + *path + "$NEWLINE$"), std::string::npos);
  // No marker trails the last entry, and no real line feed appears anywhere.
  EXPECT_NE(all.substr(all.size() - 9), "$NEWLINE$");
  EXPECT_EQ(all.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace quillset::commands
