#include "platform/posix/posix_dialogs.h"

#include <string_view>

namespace quillset::platform::posix {
namespace {

// The line of text that starts at start, and where the next one starts: CR LF, a lone CR (as the
// engine's own messages break lines) and a lone LF each end a line. A terminal would otherwise
// return to the start of the line at a bare CR and write the next line over the first.
std::string_view NextLine(std::string_view text, size_t& start) {
  size_t end = text.find_first_of("\r\n", start);
  std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  if (end == std::string_view::npos) {
    start = text.size();
  } else {
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return line;
}

}  // namespace

int PosixDialogs::MessageBox(const std::string& caption, const std::string& text, uint32_t style) {
  if (renderer_ && *renderer_) return (*renderer_)->MessageBox(nullptr, caption, text, style);
  size_t start = 0;
  do {
    out_ << caption << ": " << NextLine(text, start) << "\n";
  } while (start < text.size());
  out_.flush();
  return DefaultAnswer(style);
}

}  // namespace quillset::platform::posix
