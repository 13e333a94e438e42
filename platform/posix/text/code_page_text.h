// 8-bit text as the host shows it. The engine keeps texts as the bytes setups write: the host's
// own texts (file names, typed input) are UTF-8, while translations and message files are in
// the Windows ANSI code page of their language. Text that is valid UTF-8 is taken as UTF-8;
// any other text is read in the code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillset::platform::posix {

// The code page of texts that are not UTF-8 until a language says otherwise.
inline constexpr uint32_t kDefaultCodePage = 1252;

// The text in UTF-8. A byte the code page does not define (or an unknown code page's bytes
// above 0x7F) becomes U+FFFD.
std::string CodePageTextToUtf8(std::string_view text, uint32_t code_page);

}  // namespace quillset::platform::posix
