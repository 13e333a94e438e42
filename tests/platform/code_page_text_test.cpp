// 8-bit texts as the host shows them: UTF-8 as it is, anything else in the language's Windows
// code page, with undefined bytes replaced.
#include "platform/posix/text/code_page_text.h"

#include <gtest/gtest.h>

#include "platform/posix/windows_text.h"
#include "tests/platform/platform_fixture.h"

namespace quillset::platform::posix {
namespace {

// Each case gives the bytes, the code page they are read in and the UTF-8 expected back, and names
// itself in any failure message. Text that already forms valid UTF-8 is kept whatever the page. An
// undefined byte, a lead byte with no trail, or an unknown page each become a replacement in the
// output. An overlong form is rejected as UTF-8 and read byte by byte in the page instead.
TEST(CodePageText, UnlessItIsUtf8TheTextIsReadInItsCodePage) {
  struct Case {
    const char* what;
    std::string text;
    uint32_t code_page;
    std::string utf8;
  } cases[] = {
      {"ASCII", "Setup", 1251, "Setup"},
      {"UTF-8 stays, whatever the code page", "Gr\xC3\xBC\xC3\x9F" "e", 1251, "Gr\xC3\xBC\xC3\x9F" "e"},
      {"German", "Gr\xFC\xDF" "e", 1252, "Gr\xC3\xBC\xC3\x9F" "e"},
      {"Russian", "\xCF\xF0\xE8\xE2\xE5\xF2", 1251, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"Polish", "\xB3\xF3" "d\x9F", 1250, "\xC5\x82\xC3\xB3" "d\xC5\xBA"},
      {"Japanese", "\x93\xFA\x96\x7B", 932, "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"a byte Windows-1252 leaves undefined", "a\x81" "b\xE9", 1252, "a\xEF\xBF\xBD" "b\xC3\xA9"},
      {"a lead byte without its trail", "x\x93", 932, "x\xEF\xBF\xBD"},
      {"an overlong form is no UTF-8", "\xC0\xAF", 1252, "\xC3\x80\xC2\xAF"},
      {"an unknown code page", "a\xE9", 99999, "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageTextToUtf8(c.text, c.code_page), c.utf8) << c.what;
}

// SetTextCodePage changes the page that AnsiToUtf16Le decodes with, so the same two bytes convert
// differently before and after the switch.
TEST(CodePageText, TheTraceLogReadsTextsInTheLanguagesCodePage) {
  PrefixPlatform platform;
  System& system = platform->system;
  EXPECT_EQ(system.AnsiToUtf16Le("\xCF\xF0"), Utf8ToUtf16Le("\xC3\x8F\xC3\xB0"));  // Windows-1252 at first
  system.SetTextCodePage(1251);
  EXPECT_EQ(system.AnsiToUtf16Le("\xCF\xF0"), Utf8ToUtf16Le("\xD0\x9F\xD1\x80"));
  EXPECT_EQ(system.AnsiToUtf16Le("\xD0\x9F"), Utf8ToUtf16Le("\xD0\x9F"));  // the host's UTF-8 stays
}

}  // namespace
}  // namespace quillset::platform::posix
