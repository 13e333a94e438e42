// The engine cache data as maintenance runs rewrite it: the variables-only rewrite that keeps a
// file's component parts as they were written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/cache_data.h"

namespace quillset::engine {

// The old text up to and including its sixth "$" line and the four lines after it, then the
// variables of the state. Nothing when the old text ends before that: its component parts
// cannot be kept.
std::optional<std::string> RewriteMaintenanceVariables(std::string_view old_text,
                                                       const commands::CacheDataState& state);

}  // namespace quillset::engine
