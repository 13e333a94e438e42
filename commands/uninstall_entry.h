// The product's entry in the system's list of installed programs. A successful installation
// registers the cached engine there under the product's title; later runs (patches, media
// mode 3, "Apply Changes") find the installed product's cache folder through it.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "vars/variable_store.h"

namespace quillset::commands {

// The hive of the product's entries: the machine when ALLUSERS is true or on Windows 9x, else
// the user.
platform::RootKey RegistrationHive(const vars::VariableStore& variables, platform::System& system);

// The "UninstallString" of the product's entry: the quoted program path, then the switches of a
// removal run.
std::string UninstallCommand(const std::string& program);
// The program path of an "UninstallString": its first double quote removed and everything from
// the next double quote on, so that the quoted path of the registered command line stays.
std::string UninstallProgram(std::string_view uninstall_string);

// The program path of the entry registered under this title in the hive; empty when there is
// none.
std::string RegisteredUninstallProgram(platform::Registry& registry, platform::RootKey root, const std::string& title);

}  // namespace quillset::commands
