/*
 * Registers five script statements in the command table, and each one reads its parameters from
 * the Statement and acts through EngineServices. Message boxes and balloons expand variables in
 * their caption and text, then translate them. They map integer codes to platform styles through
 * fixed tables and return early in silent runs. The two reboot statements mark the script as ended
 * after they request a restart.
 */
#include "commands/user_interaction_commands.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/dialogs.h"
#include "ui/dialog_pool.h"
#include "vars/integer_text.h"

namespace quillset::commands {

namespace {

using platform::BalloonIcon;

// The caption and the text of a box or balloon: substituted, then translated.
std::pair<std::string, std::string> CaptionAndText(Statement& statement) {
  const vars::VariableStore& variables = statement.services.variables;
  return {statement.Translate(variables.Expand(statement.Parameter(1)), 1),
          statement.Translate(variables.Expand(statement.Parameter(2)), 2)};
}

uint32_t MessageBoxIcon(int32_t code) {
  static constexpr std::array<uint32_t, 4> kIcons = {platform::kMbIconInformation, platform::kMbIconQuestion,
                                                     platform::kMbIconWarning, platform::kMbIconError};
  // Code 0 gives information and 3 gives error; any other value, negatives included, yields 0, so
  // no icon bits are set.
  return code >= 0 && code < 4 ? kIcons[static_cast<size_t>(code)] : 0;
}

uint32_t MessageBoxButtons(int32_t code) {
  static constexpr std::array<uint32_t, 6> kButtons = {platform::kMbAbortRetryIgnore, platform::kMbOk,
                                                       platform::kMbOkCancel,        platform::kMbRetryCancel,
                                                       platform::kMbYesNo,           platform::kMbYesNoCancel};
  // Codes 0 to 5 pick from the table, so 1 is OK alone; out-of-range codes fall back to OK rather
  // than to no buttons at all.
  return code >= 0 && code < 6 ? kButtons[static_cast<size_t>(code)] : platform::kMbOk;
}

// The pressed button by name; a box that failed answers 0 and names none.
std::string AnswerName(int answer) {
  static constexpr std::array<const char*, 7> kNames = {"OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
  // Answers are indexed by answer - 1, so 1 is OK and 6 is YES; 0 and anything above 7 give the
  // empty name.
  return answer >= 1 && answer <= 7 ? kNames[static_cast<size_t>(answer - 1)] : "";
}

void MessageBoxStatement(Statement& statement) {
  EngineServices& services = statement.services;
  auto [caption, text] = CaptionAndText(statement);
  // The style is built before the silent check, so both code parameters are converted even when no
  // box will be shown.
  const uint32_t style = MessageBoxIcon(vars::TextToInt(statement.Parameter(3))) |
                         MessageBoxButtons(vars::TextToInt(statement.Parameter(4)));
  if (services.variables.silent()) return;
  ui::DialogPool* dialogs = services.dialogs;
  // Owned by the current dialog's window; a run that draws no windows asks the system's box.
  const int answer = dialogs && dialogs->services().renderer
                         ? dialogs->MessageBox(dialogs->CurrentForm(), caption, text, style)
                         : services.platform.dialogs.MessageBox(caption, text, style);
  // Parameter 5 names the variable that receives the pressed button; with no name the answer is
  // discarded.
  const std::string name = statement.ResultVariable(statement.Parameter(5));
  if (!name.empty()) statement.Assign(name, AnswerName(answer));
}

BalloonIcon BalloonIconOf(int32_t code) {
  static constexpr std::array<BalloonIcon, 3> kIcons = {BalloonIcon::kInformation, BalloonIcon::kWarning,
                                                        BalloonIcon::kError};
  return code >= 0 && code < 3 ? kIcons[static_cast<size_t>(code)] : BalloonIcon::kNone;
}

void MessageBalloon(Statement& statement) {
  EngineServices& services = statement.services;
  auto [title, text] = CaptionAndText(statement);
  const BalloonIcon icon = BalloonIconOf(vars::TextToInt(statement.Parameter(3)));
  int32_t seconds = 10;
  // The value is reset after a failed conversion, so a non-integer falls back to 10 seconds; the
  // clamp then turns 5 into 10 and 45 into 30.
  if (!vars::TryTextToInt(statement.Parameter(4), seconds)) seconds = 10;
  seconds = std::clamp(seconds, 10, 30);
  // Unlike the message box, a balloon also needs the dialog pool; without it nothing is shown.
  if (services.variables.silent() || !services.dialogs) return;
  services.dialogs->ShowBalloon(title, text, icon, std::chrono::seconds(seconds),
                                services.variables.GetVariable("TITLE"));
}

// Each parameter acts only when it is exactly "TRUE", in order: into the tray, show the icon,
// restore, remove the icon and restore.
void SystemTray(Statement& statement) {
  ui::DialogPool* dialogs = statement.services.dialogs;
  if (!dialogs) return;
  const std::string hint = statement.services.variables.GetVariable("TITLE");
  // The four checks run in this order, so a statement with parameters 1 and 4 both TRUE ends with
  // the wizard restored and the icon hidden.
  if (statement.Parameter(1) == "TRUE") {
    dialogs->ShowTrayIcon(hint);
    dialogs->MinimizeToTray();
  }
  if (statement.Parameter(2) == "TRUE") dialogs->ShowTrayIcon(hint);
  if (statement.Parameter(3) == "TRUE") dialogs->RestoreWizard();
  if (statement.Parameter(4) == "TRUE") {
    dialogs->HideTrayIcon();
    dialogs->RestoreWizard();
  }
}

void RebootComputer(Statement& statement) {
  statement.services.platform.system.RequestRestart();
  // The script ends whatever RequestRestart achieves.
  statement.services.script_ended = true;
}

// Starts this setup again with its command line when the user next logs on, then restarts.
void RebootAndResume(Statement& statement) {
  EngineServices& services = statement.services;
  const bool all_users = vars::IsTrue(services.variables.GetVariable("ALLUSERS"));
  std::unique_ptr<platform::RegistryKey> key;
  const std::string product_code = services.variables.GetVariable("PRODUCTCODE");
  // The value is named by the product code's first eight digits, which start-up looks for.
  if (product_code.size() >= 9 &&
      services.platform.registry.CreateKey(all_users ? platform::RootKey::kLocalMachine : platform::RootKey::kCurrentUser,
                                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\",
                                           platform::kKeyWrite, &key) == platform::kRegOk) {
    // substr(1, 8) skips the first character and takes the next eight, which the size check of at
    // least nine guarantees. The value holds restart_command. If the key cannot be created, the
    // entry is skipped but the computer is still restarted.
    key->SetValue({product_code.substr(1, 8), platform::kRegSz, services.restart_command});
  }
  RebootComputer(statement);
}

}  // namespace

void RegisterUserInteractionCommands(CommandTable& table) {
  table.Add("MessageBox", MessageBoxStatement);
  table.Add("MessageBalloon", MessageBalloon);
  table.Add("System Tray", SystemTray);
  table.Add("Reboot Computer", RebootComputer);
  table.Add("Reboot and Resume", RebootAndResume);
}

}  // namespace quillset::commands
