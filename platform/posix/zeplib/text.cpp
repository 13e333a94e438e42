/*
 * Converts between UTF-8 and the wide strings the plugin takes. Decoding never fails: a byte that
 * does not start a complete sequence is kept as its Latin-1 character. Encoding joins surrogate
 * pairs and replaces lone surrogates and values above U+10FFFF with U+FFFD.
 */
#include "platform/posix/zeplib/text.h"

#include <cstdint>

#include "platform/utf8.h"

namespace quillset::zeplib {

using platform::AppendUtf8;

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<uint8_t>(text[i]);
    // The lead byte's top bits give the number of continuation bytes: 110 gives one, 1110 two and
    // 11110 three; anything else gives -1.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    // i + extra < size makes sure every continuation byte exists.
    bool valid = extra >= 0 && i + extra < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      auto next = static_cast<uint8_t>(text[i + k]);
      if ((next >> 6) != 2) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Not UTF-8: keep the byte as the Latin-1 character it would be.
      out += static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += extra + 1;
  }
  return out;
}

std::string Utf8FromWide(const std::wstring& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<char32_t>(text[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      auto low = static_cast<char32_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = kReplacement;
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace quillset::zeplib
