// Wide text of the dialog files: UTF-16 code units (the binary form's wide strings, the text
// form's character codes above 255) kept in the tree as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quillset::ui::forms {

// Appends the units as UTF-8; a surrogate pair becomes one character, an unpaired surrogate
// U+FFFD, as the platform's conversion does.
void AppendUtf16AsUtf8(std::u16string_view units, std::string& out);

}  // namespace quillset::ui::forms
