// The statements that talk to the user or restart the computer: "MessageBox",
// "MessageBalloon", "System Tray", "Reboot Computer" and "Reboot and Resume".
//
// Silent runs show nothing: a message box leaves its result variable as it was, and neither a
// balloon nor the tray icon appears. A restart request ends the script at once, also when the
// system refuses it. An icon or button code that is no integer fails the statement; codes out of
// their range show no icon (message boxes and balloons) or the OK button alone.
#pragma once

#include "commands/statement.h"

namespace quillset::commands {

void RegisterUserInteractionCommands(CommandTable& table);

}  // namespace quillset::commands
