// INI files as "Get INI File Settings" reads them (GetPrivateProfileString) and the file masks of
// "Find All Files": any bytes are read without failing. The answer of a lookup does not depend
// on how the reads cut the file into pieces, holds no NUL and fits its buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_mask.h"
#include "platform/profile_file.h"

namespace {

using quillset::platform::ByteReader;
using quillset::platform::ReadProfileString;

// Reads of at most `piece` bytes.
ByteReader Pieces(std::string_view data, size_t piece) {
  return [data, piece, at = size_t{0}](char* buffer, size_t size) mutable -> int64_t {
    const size_t count = std::min({size, piece, data.size() - at});
    std::memcpy(buffer, data.data() + at, count);
    at += count;
    return static_cast<int64_t>(count);
  };
}

void Check(std::string_view data, std::string_view section, std::string_view key, size_t buffer_size) {
  const std::string whole = ReadProfileString(Pieces(data, data.size() + 1), section, key, "none", buffer_size);
  if (whole.find('\0') != std::string::npos || (buffer_size > 0 && whole.size() >= buffer_size)) std::abort();
  for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}}) {
    if (ReadProfileString(Pieces(data, piece), section, key, "none", buffer_size) != whole) std::abort();
  }
}

// The text between the first "[" and the "]" after it, and the name before the first "=" after
// that: a section and a key the file may hold.
void FirstSectionAndKey(std::string_view data, std::string& section, std::string& key) {
  const size_t open = data.find('[');
  const size_t close = open == std::string_view::npos ? open : data.find(']', open);
  if (close == std::string_view::npos) return;
  section = data.substr(open + 1, close - open - 1);
  const size_t line = data.find_first_of("\r\n", close);
  const size_t equals = line == std::string_view::npos ? line : data.find('=', line);
  if (equals == std::string_view::npos) return;
  const size_t start = data.find_last_of("\r\n", equals);
  key = data.substr(start + 1, equals - start - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  Check(data, "Setup", "Path", 26000);
  std::string section, key;
  FirstSectionAndKey(data, section, key);
  Check(data, section, key, 26000);
  Check(data, section, key, 8);

  // A mask and a name: the first two lines.
  const size_t end = data.find('\n');
  const std::string_view mask = data.substr(0, end);
  const std::string_view name = end == std::string_view::npos ? std::string_view() : data.substr(end + 1, 255);
  quillset::platform::FileMask file_mask(mask);
  const bool matches = file_mask.Matches(name);
  if (file_mask.MatchesEverything() && matches == name.empty()) std::abort();
  return 0;
}
