// ReadRtf over arbitrary bytes. Besides sanitizer faults it checks what the renderer relies on:
// every run's text is non-empty, valid UTF-8 without control characters other than tab and line
// break; neighbouring runs differ in format; and only documents that look like RTF are read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/gtk/rtf/rtf_reader.h"

namespace {

bool IsCleanUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code_point = 0;
    if (lead < 0x80) {
      if (lead < 0x20 && lead != '\t' && lead != '\n') return false;
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code_point = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < kSmallest[length] || code_point > 0x10FFFF) return false;
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillset::ui::gtk::rtf;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RtfDocument document;
  try {
    document = ReadRtf(bytes);
  } catch (const RtfError&) {
    return 0;
  }
  if (!LooksLikeRtf(bytes)) std::abort();
  for (const RtfParagraph& paragraph : document.paragraphs) {
    for (size_t i = 0; i < paragraph.runs.size(); ++i) {
      const RtfRun& run = paragraph.runs[i];
      if (run.text.empty() || !IsCleanUtf8(run.text) || !IsCleanUtf8(run.format.font)) std::abort();
      if (i > 0 && paragraph.runs[i - 1].format == run.format) std::abort();
    }
  }
  return 0;
}
