/*
 * Appends UTF-16 code units to a string as UTF-8: a high surrogate followed by a low one becomes
 * one character, any other surrogate becomes U+FFFD, and every other unit is written as it is.
 */
#include "ui/forms/wide_text.h"

#include "platform/utf8.h"

namespace quillset::ui::forms {

namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

}  // namespace

void AppendUtf16AsUtf8(std::u16string_view units, std::string& out) {
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      platform::AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      platform::AppendUtf8(out, 0xFFFD);
    } else {
      platform::AppendUtf8(out, u);
    }
  }
}

}  // namespace quillset::ui::forms
