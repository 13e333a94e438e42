// The files of the engine cache folder besides the copies: the engine cache data (".dat"), the
// parameter file (".par"), the language file (".lan") and the instance data ("instance.dat").
// CR LF text; a missing file means that nothing was saved.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/cache_data.h"
#include "platform/file_system.h"

namespace quillset::engine {

class Engine;

// The engine's component model, variables, persisted names and architecture mode.
commands::CacheDataState CacheDataOf(Engine& engine);

// Reads a ".dat" into the engine; nothing happens when it does not exist. Damaged content is
// read as it stands: what a statement cannot use fails that statement, never the run.
void ReadEngineCacheData(Engine& engine, const std::string& path, commands::CacheDataRead mode);
// All thirteen parts, or (full false, the file existing) the old component parts with the
// current variables. The text goes to path + ".dat" first and then replaces the file.
void WriteEngineCacheData(Engine& engine, const std::string& path, bool full);

// The lines of a CR LF text file; empty when it cannot be read.
std::vector<std::string> ReadTextLines(platform::FileSystem& files, const std::string& path);
// Written beside the file and put in its place (the engine cache's files outlive the run).
bool WriteTextLines(platform::FileSystem& files, const std::string& path, const std::vector<std::string>& lines);

// The identity of a product instance: "instance.dat" beside its cached engine. A line that is
// missing, cut short or damaged is left out, so that the script's own value stands and the
// product can still be maintained and removed: a code that is no braced GUID (a damaged one
// would address, and remove, another folder than the cache), a title holding control characters.
struct InstanceData {
  std::optional<std::string> product_code, revision_code, title;
};
InstanceData ReadInstanceData(platform::FileSystem& files, const std::string& path);
bool IsBracedGuid(std::string_view text);

}  // namespace quillset::engine
