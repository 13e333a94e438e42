// The engine's 8-bit texts as the toolkit's UTF-8: UTF-8 text (the host's own: file names,
// what the user typed) as it is, other text in the code page of the language the run speaks.
// The renderer holds one and every window it made reads it, so a language applied later shows
// in the windows drawn after.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/posix/text/code_page_text.h"

namespace quillset::ui::gtk {

class DisplayText {
 public:
  void SetCodePage(uint32_t code_page) { code_page_.store(code_page); }
  std::string Utf8(std::string_view text) const {
    return platform::posix::CodePageTextToUtf8(text, code_page_.load());
  }

 private:
  // Message boxes are shown for worker threads too.
  std::atomic<uint32_t> code_page_{platform::posix::kDefaultCodePage};
};

}  // namespace quillset::ui::gtk
