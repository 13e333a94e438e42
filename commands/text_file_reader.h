// The text file that "Read from Text File" reads line by line: the file stays open between
// statements with its reading position, so that reading a file of n lines costs O(n) in all,
// and a buffer of fixed size is all it holds in memory.
//
// Lines as a line-by-line text read takes them: a line ends at CR LF, at a lone LF or at a
// lone CR; the end of the file ends the last line, and a line end just before the end of the
// file adds no empty line after it. Every other byte, NUL and Ctrl+Z included, is text: Ctrl+Z
// does not end the file. A read error counts as the end of the file.
//
// Bounded memory for any input: a line longer than kMaxLineBytes comes in pieces of that size,
// one piece a read, and the rest of a file read whole stops after kMaxReadAllBytes of text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace quillset::commands {

class TextLineReader {
 public:
  static constexpr size_t kBufferBytes = 1 << 16;
  static constexpr size_t kMaxLineBytes = size_t{16} << 20;

  explicit TextLineReader(std::unique_ptr<platform::File> file, size_t max_line_bytes = kMaxLineBytes);

  // No character is left to read.
  bool AtEnd();
  // The next line without its line end; the empty text at the end of the file.
  std::string ReadLine();

 private:
  bool Fill();  // false at the end of the file

  std::unique_ptr<platform::File> file_;
  const size_t max_line_bytes_;
  std::unique_ptr<char[]> buffer_;
  size_t position_ = 0;
  size_t end_ = 0;
  bool exhausted_ = false;
};

// The open read file of the run (at most one): its name as the statement gave it, empty when
// none is open.
struct OpenReadFile {
  std::string name;
  std::unique_ptr<TextLineReader> reader;

  bool IsOpen() const { return reader != nullptr; }
  void Close() {
    reader.reset();
    name.clear();
  }
};

}  // namespace quillset::commands
