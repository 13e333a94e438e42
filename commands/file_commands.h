// The file statements that look at files and folders: "Does File/Folder Exist",
// "Find All Files", "Delete Files Recursive", "Get File Version", "Check File Version" and
// "Check Disk Space". Each engages the redirection guard for its whole run; the search of
// "Find All Files" runs on a worker thread, which engages a guard of its own (the guard is the
// calling thread's). A missing file or folder is never an error: each gives its "not found"
// result ("FALSE", the empty text, "0.0.0.0", 0). Only a reference version that
// CompareVersions cannot read fails "Check File Version".
#pragma once

#include "commands/statement.h"

namespace quillset::commands {

void RegisterFileCommands(CommandTable& table);

}  // namespace quillset::commands
