// The statements that ask the system about itself: "Get System Settings", "Get OS or SP Level",
// "Get Folder Location", "Check Process" and "Check Service".
//
// Each stores its answer in the result variable its parameter names (created empty, name in
// upper case, when missing); an empty parameter stores nothing. Failed queries answer the
// empty text or "FALSE"; only a setting or folder code that is no integer fails the statement.
// The first three apply the registry view and engage the redirection guard for their run.
#pragma once

#include <string>

#include "commands/statement.h"

namespace quillset::commands {

// The folder a "Get Folder Location" code names, with a trailing backslash; empty when the
// system has none. all_users picks the shared folder where there are two.
std::string FolderLocation(EngineServices& services, int32_t code, bool all_users, uint32_t registry_view);

// The service state's text: "STOPPED", "STARTING", ... "PAUSED", or "NOTINSTALLED".
std::string ServiceStateText(platform::ServiceState state);

void RegisterSystemQueryCommands(CommandTable& table);

}  // namespace quillset::commands
