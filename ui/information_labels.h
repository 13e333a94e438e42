// Byte counts as the component information labels show them: below 1,048,576 bytes (and every
// negative count) in bytes, below 1,073,741,824 in KB, above in MB, integer division; the digits
// grouped by threes with ",", a leading "-" for a negative count, then a blank and the unit.
#pragma once

#include <cstdint>
#include <string>

#include "script/message_table.h"

namespace quillset::ui {

std::string FormatSize(int64_t bytes, const script::MessageTable& messages);

}  // namespace quillset::ui
