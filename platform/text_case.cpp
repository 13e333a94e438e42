/*
 * Applies the ASCII-only case rule of UpperAscii and LowerAscii to whole strings, and compares two
 * texts by upper-casing each pair of bytes.
 */
#include "platform/text_case.h"

namespace quillset::platform {

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperAscii(c);
  return result;
}

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Every byte maps to exactly one byte, so texts of different length can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

}  // namespace quillset::platform
