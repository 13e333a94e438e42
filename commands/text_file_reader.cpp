#include "commands/text_file_reader.h"

#include <algorithm>
#include <cstring>

namespace quillset::commands {
namespace {

// The first CR or LF of the bytes, or their end: the first LF, then the first CR before it.
const char* FindLineEnd(const char* begin, size_t size) {
  const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', size));
  const size_t before = lf ? static_cast<size_t>(lf - begin) : size;
  const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', before));
  return cr ? cr : lf ? lf : begin + size;
}

}  // namespace

TextLineReader::TextLineReader(std::unique_ptr<platform::File> file, size_t max_line_bytes)
    : file_(std::move(file)), max_line_bytes_(std::max<size_t>(max_line_bytes, 1)),
      buffer_(std::make_unique<char[]>(kBufferBytes)) {}

bool TextLineReader::Fill() {
  if (position_ < end_) return true;
  position_ = end_ = 0;
  if (exhausted_) return false;
  const int64_t got = file_->Read(buffer_.get(), kBufferBytes);
  if (got <= 0) {
    exhausted_ = true;  // the end, or an error that ends the reading
    return false;
  }
  end_ = static_cast<size_t>(got);
  return true;
}

bool TextLineReader::AtEnd() { return !Fill(); }

std::string TextLineReader::ReadLine() {
  std::string line;
  while (Fill()) {
    const char* begin = buffer_.get() + position_;
    const char* limit = begin + std::min(end_ - position_, max_line_bytes_ - line.size());
    const char* stop = FindLineEnd(begin, static_cast<size_t>(limit - begin));
    line.append(begin, stop);
    position_ += static_cast<size_t>(stop - begin);
    if (stop == limit) {
      if (line.size() < max_line_bytes_) continue;  // the buffer ran out: read on
      return line;  // a piece of an overlong line; the rest comes with the next read
    }
    ++position_;
    if (*stop == '\r' && Fill() && buffer_[position_] == '\n') ++position_;
    return line;
  }
  return line;
}

}  // namespace quillset::commands
