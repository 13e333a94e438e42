#include "platform/text_case.h"

#include <gtest/gtest.h>

#include <clocale>

namespace quillset::platform {
namespace {

// Only ASCII letters have a case; 8-bit bytes stay as they are even when the host's locale
// would give them one.
TEST(TextCase, FoldsAsciiLettersOnly) {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  struct Case {
    std::string text, upper, lower;
  };
  for (const Case& c : std::vector<Case>{
           {"", "", ""},
           {"Setup_1.exe", "SETUP_1.EXE", "setup_1.exe"},
           {"[@`{]", "[@`{]", "[@`{]"},  // the neighbours of the letter ranges
           {"\xE9t\xC9", "\xE9T\xC9", "\xE9t\xC9"},
       }) {
    EXPECT_EQ(UpperCase(c.text), c.upper) << c.text;
    EXPECT_EQ(LowerCase(c.text), c.lower) << c.text;
  }
  EXPECT_TRUE(EqualsIgnoreCase("TargetDir", "TARGETDIR"));
  EXPECT_FALSE(EqualsIgnoreCase("\xE9", "\xC9"));
  EXPECT_FALSE(EqualsIgnoreCase("ab", "abc"));
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace quillset::platform
