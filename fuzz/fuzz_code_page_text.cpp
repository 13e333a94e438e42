// 8-bit texts turned into UTF-8 for the windows and the trace log: any bytes in any of the
// languages' code pages give valid UTF-8, and text that is UTF-8 already stays as it is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/text/code_page_text.h"

namespace {

bool ValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using quillset::platform::posix::CodePageTextToUtf8;
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  for (uint32_t code_page : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u,
                             1258u, 12345u}) {
    const std::string utf8 = CodePageTextToUtf8(data, code_page);
    if (!ValidUtf8(utf8)) std::abort();
    if (CodePageTextToUtf8(utf8, code_page) != utf8) std::abort();  // UTF-8 stays
  }
  return 0;
}
