/*
 * Answers one GetPrivateProfileStringA-style lookup in a single pass. ReadProfileString pulls 64
 * KiB chunks from the ByteReader. Decoder turns them into 8-bit text, LineSplitter cuts that into
 * bounded lines, and Lookup matches section and key. Reading stops as soon as Lookup reports that
 * later lines cannot change the answer. The found value, or the default, then loses its quotes, is
 * cut at a NUL and fitted to buffer_size; the file-name overload resolves the path and wraps the
 * opened File as the reader.
 */
#include "platform/profile_file.h"

#include <memory>
#include <optional>

#include "platform/text_case.h"

namespace quillset::platform {
namespace {

constexpr size_t kChunkBytes = 1 << 16;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == '\x1a';
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

// The search for one key, fed the file's lines in order.
class Lookup {
 public:
  Lookup(std::string_view section, std::string_view key)
      : section_(Trim(section)), key_(Trim(key)), in_section_(section_.empty()) {}

  // Answers true once later lines cannot change the answer.
  bool Line(std::string_view raw) {
    const std::string_view line = Trim(raw);
    if (line.empty()) return false;
    if (line.front() == '[') {
      const size_t close = line.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        // After the wanted section has been entered, the next header ends the search without a
        // value.
        if (in_section_) return true;  // the first section of the name has ended
        // The name runs to the line's last "]": "[a]b]" names the section a]b.
        in_section_ = EqualsIgnoreCase(line.substr(1, close - 1), section_);
        return false;
      }
    }
    const size_t equals = line.find('=');
    if (!in_section_ || equals == std::string_view::npos) return false;  // a line without "=" is no key
    // The line's left side is already trimmed, so trimming the right of the name is enough.
    if (!EqualsIgnoreCase(TrimRight(line.substr(0, equals)), key_)) return false;
    value_ = std::string(TrimLeft(line.substr(equals + 1)));
    return true;
  }

  const std::optional<std::string>& value() const { return value_; }

 private:
  const std::string_view section_, key_;
  bool in_section_;
  std::optional<std::string> value_;
};

// The file's bytes as 8-bit text: byte-order marks read and dropped, UTF-16 narrowed.
class Decoder {
 public:
  void Feed(const char* data, size_t size, std::string& out) {
    if (mode_ == Mode::kUnknown) {
      // The first bytes are held until three arrive, enough to recognise any of the byte-order
      // marks.
      head_.append(data, size);
      if (head_.size() < 3) return;
      Decide(out);
      return;
    }
    Decode(data, size, out);
  }
  void Finish(std::string& out) {
    // A file shorter than three bytes is decided at its end.
    if (mode_ == Mode::kUnknown) Decide(out);
  }

 private:
  enum class Mode { kUnknown, kBytes, kUtf16Le, kUtf16Be };

  void Decide(std::string& out) {
    auto starts = [&](std::string_view mark) { return std::string_view(head_).substr(0, mark.size()) == mark; };
    size_t skip = 0;
    mode_ = Mode::kBytes;
    if (starts("\xEF\xBB\xBF")) {
      skip = 3;
    } else if (starts("\xFF\xFE")) {
      mode_ = Mode::kUtf16Le, skip = 2;
    } else if (starts("\xFE\xFF")) {
      mode_ = Mode::kUtf16Be, skip = 2;
    }
    std::string head = std::move(head_);
    Decode(head.data() + skip, head.size() - skip, out);
  }

  void Decode(const char* data, size_t size, std::string& out) {
    if (mode_ == Mode::kBytes) {
      out.append(data, size);
      return;
    }
    for (size_t i = 0; i < size; ++i) {
      // odd_ carries a unit's first byte across chunk boundaries; a lone byte at the end is
      // dropped.
      if (odd_ < 0) {
        odd_ = static_cast<unsigned char>(data[i]);
        continue;
      }
      const unsigned first = static_cast<unsigned>(odd_), second = static_cast<unsigned char>(data[i]);
      const unsigned unit = mode_ == Mode::kUtf16Le ? first | second << 8 : first << 8 | second;
      // Units up to 255 map to the same byte, so 0x00E9 gives 0xE9. Anything higher, including
      // each half of a surrogate pair, becomes '?'.
      out += unit < 0x100 ? static_cast<char>(unit) : '?';
      odd_ = -1;
    }
  }

  Mode mode_ = Mode::kUnknown;
  std::string head_;
  int odd_ = -1;  // the first byte of a UTF-16 unit read so far
};

// Cuts the text into lines at LF and CR, keeping at most kMaxProfileLineBytes of each.
class LineSplitter {
 public:
  explicit LineSplitter(Lookup& lookup) : lookup_(lookup) {}

  // Answers true once the lookup is done.
  bool Feed(std::string_view text) {
    while (!text.empty()) {
      size_t end = text.find_first_of("\r\n");
      std::string_view part = text.substr(0, end);
      // Only the first kMaxProfileLineBytes of a line are kept: with 10 bytes of room left, a
      // 30-byte part adds 10.
      if (line_.size() < kMaxProfileLineBytes) line_.append(part.substr(0, kMaxProfileLineBytes - line_.size()));
      // No line end yet: the partial line waits in line_ for the next chunk.
      if (end == std::string_view::npos) return false;
      if (lookup_.Line(line_)) return true;
      line_.clear();
      // CR LF leaves an empty line between the two, which Lookup skips.
      text.remove_prefix(end + 1);
    }
    return false;
  }
  void Finish() {
    // A last line with no line end is still looked up.
    if (!line_.empty()) lookup_.Line(line_);
  }

 private:
  Lookup& lookup_;
  std::string line_;
};

}  // namespace

std::string ReadProfileString(const ByteReader& read, std::string_view section, std::string_view key,
                              std::string_view default_value, size_t buffer_size) {
  Lookup lookup(section, key);
  LineSplitter lines(lookup);
  Decoder decoder;
  auto chunk = std::make_unique<char[]>(kChunkBytes);
  std::string text;
  bool done = false;
  while (!done) {
    const int64_t got = read(chunk.get(), kChunkBytes);
    text.clear();
    // At end of file or on a read error, what the decoder still holds is flushed. The unterminated
    // last line is then looked up unless the lookup already ended.
    if (got <= 0) {
      decoder.Finish(text);
      if (!lines.Feed(text)) lines.Finish();
      break;
    }
    decoder.Feed(chunk.get(), static_cast<size_t>(got), text);
    done = lines.Feed(text);
  }

  std::string value(lookup.value() ? std::string_view(*lookup.value()) : default_value);
  if (size_t nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
  // Quotes are removed only when the same mark opens and closes a value of at least two bytes, so
  // a lone ' stays. The default value gets the same treatment.
  if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  // buffer_size counts the NUL: 5 keeps 4 bytes, and 0 or 1 keep none.
  if (value.size() + 1 > buffer_size) value.resize(buffer_size > 0 ? buffer_size - 1 : 0);
  return value;
}

std::string ReadProfileString(FileSystem& files, const std::string& windows_folder, const std::string& file,
                              std::string_view section, std::string_view key, std::string_view default_value,
                              size_t buffer_size) {
  std::string path = file;
  // A name with no \, / or : is joined to windows_folder, adding a backslash when it is missing:
  // C:\Windows and setup.ini give C:\Windows\setup.ini.
  if (file.find_first_of("\\/:") == std::string::npos) {
    path = windows_folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += file;
  }
  // An empty file name is never opened.
  std::unique_ptr<File> opened = file.empty() ? nullptr : files.Open(path, OpenMode::kRead);
  // A file that cannot be opened reads as empty, so the default goes through the same quoting and
  // length rules.
  if (!opened) return ReadProfileString([](char*, size_t) -> int64_t { return 0; }, section, key, default_value,
                                        buffer_size);
  return ReadProfileString([&](char* buffer, size_t size) { return opened->Read(buffer, size); }, section, key,
                           default_value, buffer_size);
}

}  // namespace quillset::platform
