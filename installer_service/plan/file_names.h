// The names Windows cannot give a file or a folder: control characters, < > : " / \ | ? *,
// a trailing dot or blank, "." and "..", and the device names (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, with or without an extension). A package that asks for such a name is refused before
// anything is written: the file would land elsewhere than its path says, or under a name no
// later run finds again to remove it.
#pragma once

#include <string>

namespace quillset::installer_service {

// Why the name cannot be a file's name ("it ends with a dot"), "" when it can.
std::string WhyForbiddenName(const std::string& name);

}  // namespace quillset::installer_service
