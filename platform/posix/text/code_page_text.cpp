/*
 * Converts 8-bit text to UTF-8. Text that already validates as UTF-8 is returned unchanged.
 * Anything else goes through iconv from the code page named "CP" plus its number. When iconv has
 * no such converter, bytes below 0x80 are kept and every other byte becomes the replacement
 * character.
 */
#include "platform/posix/text/code_page_text.h"

#include <iconv.h>

#include <cerrno>

namespace quillset::platform::posix {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4, and anything else (a stray continuation byte or 0xF8 and above) gives 0,
    // which fails.
    size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // Keeps the lead byte's payload bits: for length 2 the mask is 0x7F >> 2 = 0x1F, for 3 it is
    // 0x0F, for 4 it is 0x07.
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no UTF-8.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, which is below kSmallest[2] = 0x80, so it is rejected.
    if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string CodePageTextToUtf8(std::string_view text, uint32_t code_page) {
  if (IsUtf8(text)) return std::string(text);
  // Code page 1252 gives "CP1252".
  const std::string name = "CP" + std::to_string(code_page);
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  std::string out;
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    for (char c : text) out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string(kReplacement);
    return out;
  }
  out.reserve(text.size() * 2);
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char buffer[4096];
  while (in_left > 0) {
    char* put = buffer;
    size_t put_left = sizeof buffer;
    // iconv advances in, in_left and put, so whatever it converted is appended even when it stops
    // with an error.
    const size_t done = iconv(converter, &in, &in_left, &put, &put_left);
    out.append(buffer, static_cast<size_t>(put - buffer));
    if (done != static_cast<size_t>(-1)) continue;
    // The buffer filled up; the loop goes on with an empty buffer.
    if (errno == E2BIG) continue;
    // A byte the code page leaves undefined, or a lead byte without its trail: one replacement
    // character, then on with the next byte.
    out += kReplacement;
    // Skips the offending byte, and the reset clears any shift state the converter had before it
    // resumes.
    ++in;
    --in_left;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return out;
}

}  // namespace quillset::platform::posix
