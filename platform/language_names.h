// The names Windows gives its language identifiers (VerLanguageName), in English.
#pragma once

#include <cstdint>
#include <string>

namespace quillset::platform {

// "English (United States)" for 1033; "Language Neutral" for an identifier Windows does not name.
std::string LanguageName(uint32_t language_id);

}  // namespace quillset::platform
