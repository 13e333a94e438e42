#include "engine/maintenance_data.h"

#include "script/text_lines.h"

namespace quillset::engine {
namespace {

constexpr std::string_view kPartEnd = "$";
constexpr size_t kListParts = 6;   // the five component lists and the definitions
constexpr size_t kFixedLines = 4;  // TARGETDIR, ALLUSERS, STARTMENU, the data folder

}  // namespace

std::optional<std::string> RewriteMaintenanceVariables(std::string_view old_text,
                                                       const commands::CacheDataState& state) {
  script::LineReader reader(old_text);
  size_t parts = 0, fixed = 0;
  while (fixed < kFixedLines) {
    auto line = reader.Next();
    if (!line) return std::nullopt;
    if (parts < kListParts) {
      if (*line == kPartEnd) ++parts;
    } else {
      ++fixed;
    }
  }
  std::string text(old_text.substr(0, reader.position()));
  if (text.back() != '\n') text += "\r\n";  // the old file ended without a line end
  return text + commands::FormatCacheVariables(state);
}

}  // namespace quillset::engine
