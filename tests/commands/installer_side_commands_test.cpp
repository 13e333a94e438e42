// What reaching an installer-side statement records: properties, parameter-file lines, the
// deferral entry and the package edits.
#include "commands/installer_side_commands.h"

#include <gtest/gtest.h>

#include "commands/string_commands.h"
#include "tests/commands/command_fixture.h"

namespace quillset::commands {
namespace {

constexpr const char* kHeader = "DC98F967";

class InstallerSideTest : public CommandFixture {
 protected:
  // TARGETDIR ends in a backslash, so "$TARGETDIR$\\data" would give a doubled separator; the
  // expected "C:\App\data" shows that path expansion collapses it to one. NAME is expanded in the
  // Write Registry case, while NEWLINE stays literal in the Set Environment case.
  InstallerSideTest() {
    engine_.variables.SetVariable("TARGETDIR", "C:\\App\\", "test");
    engine_.variables.SetVariable("NAME", "demo", "test");
    engine_.variables.SetVariable("NEWLINE", "\r\n", "test");
  }
  // The parameter file must hold the same pairs as the pending property list.
  void ExpectParameterFileMatches() {
    // The parameter file is one flat list of alternating name and value lines. For example, two
    // pending properties must give exactly four lines: name1, value1, name2, value2.
    ASSERT_EQ(records_.parameter_file.size(), records_.pending_properties.size() * 2);
    for (size_t i = 0; i < records_.pending_properties.size(); ++i) {
      EXPECT_EQ(records_.parameter_file[2 * i], records_.pending_properties[i].first);
      EXPECT_EQ(records_.parameter_file[2 * i + 1], records_.pending_properties[i].second);
    }
  }
};

// Numbered(4) gives {"p1", "p2", "p3", "p4"}, so an expected value such as "p3" shows which
// 1-based parameter a property was taken from.
std::vector<std::string> Numbered(size_t count) {
  std::vector<std::string> parameters;
  for (size_t k = 1; k <= count; ++k) parameters.push_back("p" + std::to_string(k));
  return parameters;
}

TEST_F(InstallerSideTest, EachCommandRecordsItsParameterProperties) {
  // Replaces the k-th parameter, counted from 1, in a copy of the list. with(Numbered(15), 10,
  // text) therefore changes only p10.
  auto with = [](std::vector<std::string> parameters, size_t k, std::string text) {
    parameters[k - 1] = std::move(text);
    return parameters;
  };
  // Property numbers count the recorded properties, not parameter positions. Write Registry
  // records only the parameters that contain '$': "$NAME$" becomes property 1, "plain" gets none
  // and "cost$" becomes property 3 unexpanded, so the all-literal second case records nothing.
  // Install Service turns each '~' of p10 into $NULL$.
  struct Case {
    std::string command;
    std::vector<std::string> parameters;
    PropertyList expected;  // after the reached property
  } cases[] = {
      {"Create Folder", {"$TARGETDIR$\\data"}, {{"PDC98F967_1", "C:\\App\\data"}}},
      {"Delete Files", {"$TARGETDIR$old.txt", "", "TRUE", ""}, {{"PDC98F967_1", "C:\\App\\old.txt"}}},
      {"Copy/Move Local Files", Numbered(4), {{"PDC98F967_1", "p1"}, {"PDC98F967_2", "p3"}}},
      {"Edit INI File", Numbered(6),
       {{"PDC98F967_1", "p1"}, {"PDC98F967_2", "p4"}, {"PDC98F967_3", "p5"}, {"PDC98F967_4", "p6"}}},
      {"Set Environment", {"PATH", "one$NEWLINE$two"}, {{"PDC98F967_1", "one$NEWLINE$two"}}},
      {"Write Registry", {"HKLM", "Software", "$NAME$", "plain", "cost$"}, {{"PDC98F967_1", "demo"}, {"PDC98F967_3", "cost$"}}},
      {"Write Registry", {"HKLM", "Software", "a", "b", "c"}, {}},
      {"Create File Type", Numbered(5),
       {{"PDC98F967_1", "p1"}, {"PDC98F967_2", "p2"}, {"PDC98F967_3", "p3"}, {"PDC98F967_4", "p4"}, {"PDC98F967_5", "p5"}}},
      {"Advertised File Type", Numbered(3), {}},
      {"Create Shortcut", Numbered(9),
       {{"PDC98F967_1", "p3"}, {"PDC98F967_2", "p1"}, {"PDC98F967_3", "p5"}, {"PDC98F967_4", "p6"}}},
      {"Advertised Shortcut", Numbered(9),
       {{"PDC98F967_1", "p3"}, {"PDC98F967_2", "p1"}, {"PDC98F967_3", "p5"}, {"PDC98F967_4", "p6"}}},
      {"Control Service", Numbered(3), {{"PDC98F967_1", "p1"}, {"PDC98F967_2", "p2"}}},
      {"Install Files", {"", "", "$TARGETDIR$"}, {{"PDC98F967_1", "C:\\App\\"}}},
      {"Install Assembly", Numbered(4), {{"PDC98F967_1", "p3"}}},
      {"Install ODBC Driver", Numbered(5), {{"PDC98F967_1", "p4"}}},
      {"Create ODBC DSN", Numbered(4), {}},
      {"Install Service", with(Numbered(15), 10, "$TARGETDIR$\\a~b~"),
       {{"PDC98F967_1", "p2"},
        {"PDC98F967_2", "p4"},
        {"PDC98F967_3", "p5"},
        {"PDC98F967_4", "p9"},
        {"PDC98F967_5", "C:\\App\\a$NULL$b$NULL$"},
        {"PDC98F967_6", "p13"},
        {"PDC98F967_7", "p14"},
        {"PDC98F967_8", "p15"},
        {"PDC98F967_9", "p6"}}},
  };
  // pending_properties and parameter_file are cleared for each case so that one case's records
  // don't carry into the next comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    records_.pending_properties.clear();
    records_.parameter_file.clear();
    Run({{"Set Variable", {"X", "1"}}, {c.command, c.parameters, kHeader}});
    EXPECT_EQ(records_.deferral, (std::vector<std::string>{"SKIP", "TRUE"}));
    // The reached marker always comes first, before the command's own parameter properties.
    PropertyList expected = {{"ADC98F967", "TRUE"}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(records_.pending_properties, expected);
    ExpectParameterFileMatches();
  }
}

TEST_F(InstallerSideTest, ShortcutsAndAdvertisedFileTypesAddTheirTranslatedTexts) {
  // The fourth list holds the translations, matched by position to the script texts that the
  // shortcut and the file type use. For example, "Uninstall Product" becomes "Deinstallieren
  // Produkt" once German is the current language.
  engine_.localization.SetLists("German",
                         {"{00000000-0000-4000-8000-000000000001}", "", "{00000000-0000-4000-8000-000000000002}", ""},
                         {"", "", "", ""}, {"", "", "", ""},
                         {"Deinstallieren Produkt", "Entfernt es", "Demo.Datei", "Eine Datei"});
  engine_.localization.SetCurrentLanguage("German");
  // The two statements carry different headers, so the shortcut's property name starts with
  // P0000000A while the file type uses 0000000B.
  Run({{"Create Shortcut", {"Uninstall", "Uninstall Product", "C:\\Menu", "Removes it", "", "", "", "", ""}, "0000000A"},
       {"Advertised File Type", {"Demo.File", "", "A file"}, "0000000B"}});
  // A shortcut edit is its first property name, then the name line built by ShortcutNameLine from
  // the translated name, then the translated description.
  EXPECT_EQ(records_.package_edits.shortcuts,
            (std::vector<std::string>{"P0000000A_1", "Deinst~1|Deinstallieren Produkt", "Entfernt es"}));
  // A file type edit keeps the untranslated name first, then the translated name and the
  // translated description.
  EXPECT_EQ(records_.package_edits.file_types, (std::vector<std::string>{"Demo.File", "Demo.Datei", "Eine Datei"}));
}

TEST(ShortcutNameLine, ShortNameIsTheTrimmedFirstSixCharacters) {
  struct Case {
    const char* name;
    const char* line;
  } cases[] = {
      {"Uninstall Product", "Uninst~1|Uninstall Product"},
      {"Go", "Go~1|Go"},
      {" My App", "My Ap~1| My App"},
      {"Ab    x", "Ab~1|Ab    x"},
      {"", "~1|"},
  };
  // The short name is the first six characters with surrounding spaces trimmed. " My App" gives "
  // My Ap" and then "My Ap", "Ab    x" gives "Ab", and an empty name still yields "~1|".
  for (const Case& c : cases) EXPECT_EQ(ShortcutNameLine(c.name), c.line) << c.name;
}

TEST_F(InstallerSideTest, AStatementWithoutHeaderFailsAndRecordsNothing) {
  try {
    // This statement has no header element, unlike those in the table test, so the command must
    // fail.
    Run({{"Install Files", {"", "", "$TARGETDIR$"}}});
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unable to obtain command headers. Please rebuild your project.");
  }
  // The deferral entry is still written as FALSE even though the statement throws, while no
  // property or parameter-file line is recorded.
  EXPECT_EQ(records_.deferral, std::vector<std::string>{"FALSE"});
  EXPECT_TRUE(records_.pending_properties.empty());
  EXPECT_TRUE(records_.parameter_file.empty());
}

}  // namespace
}  // namespace quillset::commands
