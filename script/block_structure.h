// The script's blocks: an "If" or a "Wizard Loop" opens a block that its matching "End"
// closes; "Else If" and "Else" continue an "If" block at its own level. Disabled statements
// take no part in them.
#pragma once

#include <string_view>

namespace quillset::script {

inline bool OpensBlock(std::string_view command) { return command == "If" || command == "Wizard Loop"; }
inline bool ClosesBlock(std::string_view command) { return command == "End"; }
inline bool ContinuesBlock(std::string_view command) { return command == "Else If" || command == "Else"; }

}  // namespace quillset::script
