// "Register Library": registers or unregisters a COM server or type library by the kind its
// extension names. A type library (".TLB") goes to the system's register of type libraries; a
// program (".EXE") is started with " /regserver" or " /unregserver" and not waited for; any other
// file is loaded and its DllRegisterServer or DllUnregisterServer called. The answer, "TRUE" or
// "FALSE", goes to the result variable; failures are answers, not errors of the statement.
#pragma once

#include "commands/statement.h"

namespace quillset::commands {

void RegisterLibraryCommands(CommandTable& table);

}  // namespace quillset::commands
