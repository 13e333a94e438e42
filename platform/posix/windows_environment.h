// The variables Windows gives every process (USERNAME, USERPROFILE, APPDATA, TEMP, SystemRoot,
// ProgramFiles, …), with this machine's Windows paths and facts as a 32-bit process on it sees
// them. They stand in for host variables of the same names: the host's TEMP=/tmp or HOME-based
// values name no Windows folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/layout.h"
#include "platform/posix/machine_facts.h"
#include "platform/posix/paths/path_map.h"

namespace quillset::platform::posix {

struct WindowsEnvironmentSources {
  const Layout& layout;
  const PathMap& paths;
  const MachineFacts& facts;
  std::function<std::string()> temp_folder;  // with its trailing backslash; asked only for TEMP and TMP
};

// The value of a variable Windows defines (names compared without regard to case): nullopt for
// a name Windows leaves to others, an empty text where this machine has no such folder (then
// the variable does not exist, whatever the host says).
std::optional<std::string> WindowsVariable(const std::string& name, const WindowsEnvironmentSources& sources);

// Every variable of the table this machine has a value for, as "NAME=VALUE".
std::vector<std::string> WindowsVariables(const WindowsEnvironmentSources& sources);

}  // namespace quillset::platform::posix
