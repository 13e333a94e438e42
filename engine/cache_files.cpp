#include "engine/cache_files.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/maintenance_data.h"
#include "script/text_lines.h"

namespace quillset::engine {
namespace {

bool HoldsNoControlCharacter(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits, as every product and package
// code is: a damaged line, or one shifted into the place of another, hardly keeps that form.
bool IsBracedGuid(std::string_view text) {
  constexpr std::string_view kForm = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != kForm.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kForm[i] == 'X' ? !std::isxdigit(static_cast<unsigned char>(text[i])) : text[i] != kForm[i]) return false;
  }
  return true;
}

commands::CacheDataState CacheDataOf(Engine& e) {
  return {e.components, e.variables, e.run.records.persisted_variables, e.run.records.architecture_mode};
}

void ReadEngineCacheData(Engine& e, const std::string& path, commands::CacheDataRead mode) {
  auto& files = e.platform.files;
  if (!files.FileExists(path)) return;
  auto text = platform::ReadWholeFile(files, path);
  if (!text) throw std::runtime_error("Unable to read the engine cache data " + path);
  commands::CacheDataState state = CacheDataOf(e);
  commands::ReadCacheData(*text, mode, state);
}

void WriteEngineCacheData(Engine& e, const std::string& path, bool full) {
  auto& files = e.platform.files;
  commands::CacheDataState state = CacheDataOf(e);
  std::string text;
  if (full) {
    // The engine's own data folder: DATADIR is the script's to change.
    const std::string& data_folder = e.startup.data_folder;
    text = commands::FormatCacheData(state, data_folder.empty() ? data_folder : files.ShortPathName(data_folder));
  } else {
    auto old = platform::ReadWholeFile(files, path);
    if (!old) return;
    auto rewritten = RewriteMaintenanceVariables(*old, state);
    if (!rewritten) return;
    text = std::move(*rewritten);
  }
  // Written beside the old file and moved over it in one step: a run that dies meanwhile leaves
  // the old data whole.
  const std::string fresh = path + ".dat";
  files.SetAttributes(path, platform::kAttributeNormal);
  if (!platform::WriteWholeFile(files, fresh, text) || !files.ReplaceFile(fresh, path)) files.DeleteFile(fresh);
}

std::vector<std::string> ReadTextLines(platform::FileSystem& files, const std::string& path) {
  std::vector<std::string> lines;
  auto text = platform::ReadWholeFile(files, path);
  if (!text) return lines;
  script::LineReader reader(*text);
  while (auto line = reader.Next()) lines.emplace_back(*line);
  return lines;
}

bool WriteTextLines(platform::FileSystem& files, const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text.append(line).append("\r\n");
  return platform::WriteWholeFileReplacing(files, path, text);
}

InstanceData ReadInstanceData(platform::FileSystem& files, const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = platform::ReadWholeFile(files, path).value_or("");
  script::LineReader reader(text);
  while (auto line = reader.Next()) lines.emplace_back(*line);
  // A file cut short inside a line leaves only the start of that line.
  if (!text.empty() && text.back() != '\n') lines.pop_back();
  auto line = [&](size_t n, bool (*usable)(std::string_view)) -> std::optional<std::string> {
    if (n >= lines.size() || !usable(lines[n])) return std::nullopt;
    return lines[n];
  };
  return {line(0, IsBracedGuid), line(1, IsBracedGuid), line(2, HoldsNoControlCharacter)};
}

}  // namespace quillset::engine
