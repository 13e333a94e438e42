// Engine cache data read back by a maintenance run: any text is read without a fault; a size
// that is no integer fails only the questions that need it; what was read keeps its content when
// written and read again, and survives the variables-only rewrite.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/maintenance_data.h"

namespace {

using quillset::commands::CacheDataRead;

struct Loaded {
  quillset::commands::ComponentModel model;
  quillset::vars::VariableStore store;
  std::vector<std::string> persisted;
  std::string architecture = "Win32";
  quillset::commands::CacheDataState state{model, store, persisted, architecture};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillset;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (CacheDataRead mode : {CacheDataRead::kLoad, CacheDataRead::kLoadWithoutDefinitions, CacheDataRead::kMerge}) {
    Loaded first;
    first.model.DefineComponent("A", "", true);
    commands::ReadCacheData(text, mode, first.state);
    first.model.TakeSelectionAsInstalled();  // as bootstrap does: never throws
    try {
      (void)first.model.RequiredSpace();
    } catch (const vars::IntegerConversionError&) {
    }
    if (auto rewritten = engine::RewriteMaintenanceVariables(text, first.state)) {
      Loaded again;
      commands::ReadCacheData(*rewritten, mode, again.state);
    }
    if (mode != CacheDataRead::kLoad) continue;
    const std::string written = commands::FormatCacheData(first.state, "");
    Loaded second;
    commands::ReadCacheData(written, mode, second.state);
    if (commands::FormatCacheData(second.state, "") != written) std::abort();
  }
  return 0;
}
