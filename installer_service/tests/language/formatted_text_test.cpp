/*
 * Tests FormatText, which expands bracketed references in text through the four lookup callbacks
 * of a FormatContext. Plain names read properties, '#' and '!' read file paths, '$' reads
 * component folders and '%' reads environment variables. The fixture builds those callbacks over
 * its own fixed tables, and Check compares each input with its expected output. The cases cover
 * escapes, nested references, brace groups that vanish when a reference inside gives no value or
 * an empty one, text left literal when brackets don't match, the depth limit, large inputs, and a
 * context with no callbacks.
 */
#include "installer_service/language/formatted_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

using Table = std::map<std::string, std::string>;

// The lambda captures the table by reference, so the table must outlive it. The fixture's tables
// are members of the same object as context_, so they live exactly as long. A missing key gives
// nullopt, which the cases keep apart from a present but empty value such as EMPTY.
std::function<std::optional<std::string>(const std::string&)> LookUp(const Table& table) {
  return [&table](const std::string& key) -> std::optional<std::string> {
    auto it = table.find(key);
    if (it == table.end()) return std::nullopt;
    return it->second;
  };
}

class FormattedTextTest : public ::testing::Test {
 protected:
  FormattedTextTest() {
    context_.property = LookUp(properties_);
    context_.environment = LookUp(environment_);
    context_.file_path = LookUp(files_);
    context_.component_folder = LookUp(components_);
  }

  struct Case {
    std::string text;
    std::string formatted;
  };

  // Taking the array by reference lets N be deduced. The streamed text names the failing input
  // when a comparison fails.
  template <size_t N>
  void Check(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(FormatText(c.text, context_), c.formatted) << "text: " << c.text;
  }

  // Some values exist only to feed other cases. POINTER holds a property name and PREFIX holds
  // part of one, for the nested cases. BRACKETED looks like a reference, to show that values are
  // not expanded again. HASH begins with '#', so [[HASH]] becomes a file reference. The name "1"
  // shows that a reference may be all digits.
  Table properties_{{"INSTALLDIR", "C:\\App\\"}, {"ProductName", "Quill"}, {"POINTER", "ProductName"},
                    {"PREFIX", "Product"},        {"EMPTY", ""},          {"BRACKETED", "[ProductName]"},
                    {"HASH", "#main.exe"},        {"1", "one"}};
  Table environment_{{"PATH", "/bin"}};
  Table files_{{"main.exe", "C:\\App\\main.exe"}};
  Table components_{{"MainComponent", "C:\\App\\"}};
  FormatContext context_;
};

TEST_F(FormattedTextTest, References) {
  // Worked nested case "[[[\\P]OINTER]]": the escape yields P, which forms [POINTER]. That gives
  // ProductName, and [ProductName] then resolves to the final value.
  const Case cases[] = {
      {"", ""}, {"plain text", "plain text"},
      {"[INSTALLDIR]bin", "C:\\App\\bin"}, {"[ProductName] [ProductName]", "Quill Quill"},
      {"[UNSET]x", "x"}, {"[productname]", ""} /* names are case-sensitive */, {"[1]", "one"},
      {"[#main.exe]", "C:\\App\\main.exe"}, {"[!main.exe]", "C:\\App\\main.exe"}, {"[#other]", ""},
      {"[$MainComponent]", "C:\\App\\"}, {"[$Other]", ""}, {"[%PATH]:/usr/bin", "/bin:/usr/bin"},
      {"[%HOME]", ""}, {"[#]", ""}, {"[$]", ""},
      // a value is not formatted again
      {"[BRACKETED]", "[ProductName]"},
      // escapes: only the character after the backslash is kept
      {"[\\[]x[\\]]", "[x]"}, {"[\\[]Bracket Text[\\]]", "[Bracket Text]"}, {"[\\abc]", "a"},
      {"[\\{][\\}]", "{}"}, {"[\\\\]", "\\"},
      // nested references resolve from the inside
      {"[[POINTER]]", "Quill"}, {"[[PREFIX]Name]", "Quill"}, {"[[UNSET]]", ""}, {"[[HASH]]", "C:\\App\\main.exe"},
      {"[[[\\P]OINTER]]", "Quill"},
  };
  Check(cases);
}

TEST_F(FormattedTextTest, NullCharacter) {
  // The expected value is built with an explicit length of 5 because a plain literal would end at
  // its first null character.
  EXPECT_EQ(FormatText("a[~]b[~][~]", context_), std::string("a\0b\0\0", 5));
  EXPECT_EQ(FormatText("[~x]", context_), "");
}

TEST_F(FormattedTextTest, Groups) {
  // A group keeps its braces only when it holds no reference at all. When every reference inside
  // resolves to a non-empty value, the braces go and the content stays.
  const Case cases[] = {
      {"{plain}", "{plain}"}, {"a{}b", "a{}b"},
      {"{[ProductName] is here}", "Quill is here"}, {"x{ [UNSET] gone}y", "xy"},
      {"{[ProductName][UNSET]}", ""}, {"{[EMPTY]}", ""}, {"{[#main.exe]}", "C:\\App\\main.exe"},
      {"{[#other]}", ""}, {"{[\\[]}", "["}, {"{[~]}", std::string(1, '\0')},
      // nested groups: a vanished inner group makes the outer one vanish
      {"{a{b}c}", "{a{b}c}"}, {"{a{[ProductName]}c}", "aQuillc"}, {"{a{[UNSET]}c}", ""},
      {"{[ProductName]{[UNSET]}}", ""}, {"[ProductName]{[UNSET]}!", "Quill!"},
  };
  Check(cases);
}

TEST_F(FormattedTextTest, UnbalancedTextStaysLiteral) {
  // In "[[ProductName]" only the inner pair matches, so the outer bracket stays as text in front
  // of the resolved value.
  const Case cases[] = {
      {"[", "["}, {"]", "]"}, {"[]", "[]"}, {"[ProductName", "[ProductName"}, {"ProductName]", "ProductName]"},
      {"[[ProductName]", "[Quill"}, {"[ProductName]]", "Quill]"}, {"{", "{"}, {"}", "}"},
      {"{[ProductName]", "{Quill"}, {"[ProductName]}", "Quill}"}, {"[\\", "[\\"}, {"[\\]", "[\\]"},
      {"[\\x", "[\\x"}, {"{[}]", "{[}]"}, {"[{]}", "}"},
  };
  Check(cases);
}

TEST_F(FormattedTextTest, DeepNestingIsBoundedAndLinear) {
  // The reference inside k groups is read at depth k: within the bound it resolves, beyond it it
  // stays literal text, and groups without references keep their braces.
  auto grouped = [](int k) { return std::string(k, '{') + "[ProductName]" + std::string(k, '}'); };
  // One group fewer than kMaxFormatDepth still resolves. At kMaxFormatDepth the whole input comes
  // back unchanged, braces included.
  EXPECT_EQ(FormatText(grouped(kMaxFormatDepth - 1), context_), "Quill");
  EXPECT_EQ(FormatText(grouped(kMaxFormatDepth), context_), grouped(kMaxFormatDepth));
  EXPECT_EQ(FormatText(std::string(200000, '['), context_), std::string(200000, '['));
  EXPECT_EQ(FormatText(std::string(100000, '[') + std::string(100000, ']'), context_), "");
  std::string many_groups;
  for (int i = 0; i < 50000; ++i) many_groups += "{[ProductName]}";
  // Each of the 50000 groups resolves to the five-character value of ProductName, so the output is
  // 250000 characters long.
  EXPECT_EQ(FormatText(many_groups, context_).size(), 50000u * 5);
}

TEST(FormattedText, MissingCallbacksGiveNothing) {
  // A default FormatContext has no callbacks, so every reference gives nothing and the group
  // vanishes. The escape still keeps its x, which leaves "a" + "b" + "x".
  FormatContext none;
  EXPECT_EQ(FormatText("a[P][#f][$c][%E]{[P]}b[\\x]", none), "abx");
}

}  // namespace
}  // namespace quillset::installer_service
