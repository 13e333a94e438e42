// Statements that start other programs and close their windows.
//
// "Run Program" opens a program or document through the shell, "Run Program As" creates a
// process as the current user, as another user or without the setup's elevation, and "Run
// Light Mode Setup" runs another setup made of this engine and a separate script file. Each
// start happens on a worker while the main thread waits with the progress dialog alive,
// reporting PROGRESSTEXT and PROGRESS on every pass; Cancel does not stop a started program.
// The program's exit code, or the launch's own failure code, goes to the result variable:
// start failures are no errors of the statement. The engine's current folder changes only for
// the statement's duration.
//
// "Terminate Program" asks the first top-level window whose class and title contain the given
// texts to close, ten times over, and does not wait for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/statement.h"
#include "platform/processes.h"

namespace quillset::commands {

// The wShowWindow value of a "Run Program As" window mode; own_token: the program runs with the
// engine's own rights (not another user's, not the unelevated start).
int32_t ShowWindowOfMode(int32_t window_mode, bool own_token);

// The environment of a started program from its text: CR LF separated "NAME=value" lines, empty
// lines dropped; nullopt (the engine's own environment) for an empty text.
std::optional<std::vector<std::string>> EnvironmentOfText(const std::string& text);

// The window "Terminate Program" closes: the first whose class contains class_text and whose
// title contains title_text (exact substrings; an empty text matches every window).
std::optional<uint64_t> WindowToClose(const std::vector<platform::TopLevelWindow>& windows,
                                      const std::string& title_text, const std::string& class_text);

// "Run Program", "Run Program As", "Run Light Mode Setup", "Terminate Program".
void RegisterProgramCommands(CommandTable& table);

}  // namespace quillset::commands
