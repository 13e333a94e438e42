/*
 * Each run statement reads and expands its parameters under a RedirectionGuard, with a scoped
 * current folder. It hands a launch closure to RunLaunch, which runs it on a background worker
 * while a report callback shows progress. AssignExitCode then stores the result. "Run Light Mode
 * Setup" brackets its launch with Assemble and TakeApart, and it also takes the setup apart when
 * the launch throws.
 */
#include "commands/program_commands.h"

#include <atomic>
#include <functional>

#include "commands/architecture.h"
#include "commands/current_folder.h"
#include "commands/light_mode_setup.h"
#include "platform/win_path.h"
#include "ui/background_work.h"
#include "vars/integer_text.h"

namespace quillset::commands {
namespace {

// A user name that selects the unelevated start instead of a logon as that user.
constexpr const char* kUnelevatedUser = "$KVOR_UAC$";
constexpr int kTerminatePasses = 10;

// The worker of a program run (TRunApp, TRunAs): the launch, filled in before it starts, and
// its exit code, written before it finishes. The wait shows PROGRESSTEXT and PROGRESS on every
// pass; a PROGRESS that is no integer fails the statement once the worker is done. Cancel is
// not passed on: a started program runs on.
int32_t RunLaunch(EngineServices& services, const std::function<int32_t()>& launch) {
  // Stays kLaunchFailed when the worker never stores a code.
  int32_t exit_code = platform::kLaunchFailed;
  // Nothing sets this flag, so the work is never asked to stop.
  std::atomic<bool> never_asked_to_stop{false};
  auto report = [&services] {
    vars::VariableStore& variables = services.variables;
    std::string text = variables.GetVariable("PROGRESSTEXT");
    // PROGRESS is reported as a position in the range 0 to 100.
    int32_t position = vars::TextToInt(variables.GetVariable("PROGRESS"));
    services.progress.Report(text, 0, 100, position);
  };
  // The worker writes exit_code through the reference capture; it is read only after
  // RunBackgroundWork returns.
  ui::RunBackgroundWork(services.progress, never_asked_to_stop, [&] { exit_code = launch(); }, report);
  return exit_code;
}

void AssignExitCode(Statement& statement, const std::string& result_parameter, int32_t exit_code) {
  if (result_parameter.empty()) return;
  // Stored as decimal text, so -1 becomes "-1".
  statement.Assign(statement.ResultVariable(result_parameter), std::to_string(exit_code));
}

void RunProgram(Statement& statement) {
  EngineServices& services = statement.services;
  RedirectionGuard guard(services);
  vars::VariableStore& variables = services.variables;
  const std::string program = variables.ExpandPath(statement.Parameter(1));
  const bool hide = vars::IsTrue(statement.Parameter(2));
  const std::string arguments = variables.ExpandPath(statement.Parameter(3));
  const bool wait = vars::IsTrue(statement.Parameter(4));
  // The program's folder serves both as the current folder and, with a trailing backslash, as the
  // start folder.
  const std::string folder = platform::ExtractFilePath(program);
  int32_t exit_code = 0;
  {
    CurrentFolderScope in_program_folder(services.platform.system, folder);
    platform::Processes& processes = services.platform.processes;
    const std::string start_folder = platform::IncludeTrailingBackslash(folder);
    // The closure captures locals by reference, which is sound because RunLaunch returns before
    // this scope ends.
    exit_code = RunLaunch(services, [&] { return processes.ShellLaunch(program, arguments, start_folder, !hide, wait); });
  }
  AssignExitCode(statement, statement.Parameter(5), exit_code);
}

enum class LaunchKind { kCreate, kLogon, kUnelevated };

// Who the program of "Run Program As" runs as: the unelevated start needs a system from
// Vista on; another user's logon one of the NT family.
LaunchKind KindOfLaunch(const std::string& user, const platform::OsVersion& version) {
  // Vista is version 6.0, so on 5.x, for example XP at 5.1, the unelevated request becomes an
  // ordinary start as the current user.
  if (user == kUnelevatedUser) return version.major > 5 ? LaunchKind::kUnelevated : LaunchKind::kCreate;
  if (!user.empty() && version.nt_family) return LaunchKind::kLogon;
  return LaunchKind::kCreate;
}

void RunProgramAs(Statement& statement) {
  EngineServices& services = statement.services;
  RedirectionGuard guard(services);
  vars::VariableStore& variables = services.variables;
  const std::string program = variables.ExpandPath(statement.Parameter(1));
  const std::string working_folder = variables.ExpandPath(statement.Parameter(2));
  const std::string arguments = variables.ExpandPath(statement.Parameter(3));
  const int32_t window_mode = vars::TextToInt(statement.Parameter(4));
  platform::LogonCredentials credentials;
  credentials.user = variables.ExpandPath(statement.Parameter(5));
  credentials.password = variables.ExpandPath(statement.Parameter(6));
  credentials.domain = variables.ExpandPath(statement.Parameter(7));
  const std::string result_parameter = statement.Parameter(8);
  const bool wait = vars::IsTrue(statement.Parameter(9));
  const std::string environment_text = variables.ExpandPath(statement.Parameter(10));

  platform::System& system = services.platform.system;
  const LaunchKind kind = KindOfLaunch(credentials.user, system.GetOsVersion());
  int32_t exit_code = 0;
  {
    // An empty working folder leaves the current folder unchanged, and request.folder is then the
    // engine's own current directory.
    std::optional<CurrentFolderScope> in_working_folder;
    if (!working_folder.empty()) in_working_folder.emplace(system, working_folder);
    platform::LaunchRequest request;
    // The arguments follow a space even when empty.
    request.command_line = "\"" + program + "\" " + arguments;
    request.folder = system.CurrentDirectory();
    // Only kCreate counts as the engine's own token, which changes the default of an unknown
    // window mode.
    request.show_window = ShowWindowOfMode(window_mode, kind == LaunchKind::kCreate);
    request.wait = wait;
    request.environment = EnvironmentOfText(environment_text);
    platform::Processes& processes = services.platform.processes;
    exit_code = RunLaunch(services, [&]() -> int32_t {
      switch (kind) {
        case LaunchKind::kUnelevated:
          return processes.UnelevatedLaunch(request);
        case LaunchKind::kLogon:
          return processes.LogonLaunch(credentials, request);
        case LaunchKind::kCreate:
          break;
      }
      return processes.CreateLaunch(request);
    });
  }
  AssignExitCode(statement, result_parameter, exit_code);
}

// The setup is assembled from the engine's own executable and the script, launched shown from the
// script's folder, and taken apart after the launch returns.
void RunLightModeSetup(Statement& statement) {
  EngineServices& services = statement.services;
  RedirectionGuard guard(services);
  vars::VariableStore& variables = services.variables;
  const std::string script = variables.ExpandPath(statement.Parameter(1));
  const std::string result_parameter = statement.Parameter(2);
  const std::string arguments = variables.ExpandPath(statement.Parameter(3));
  const bool wait = vars::IsTrue(statement.Parameter(4));

  LightModeSetup setup(services.platform.files, services.platform.system.ExecutablePath(), script);
  // When assembly fails, the files are left as they were and kLaunchFailed is stored.
  if (!setup.Assemble()) {
    AssignExitCode(statement, result_parameter, platform::kLaunchFailed);
    return;
  }
  int32_t exit_code = platform::kLaunchFailed;
  // The catch takes the setup apart even when the launch throws, then rethrows.
  try {
    platform::Processes& processes = services.platform.processes;
    const std::string folder = platform::ExtractFilePath(script);
    exit_code = RunLaunch(services, [&] { return processes.ShellLaunch(script, arguments, folder, true, wait); });
  } catch (...) {
    setup.TakeApart();
    throw;
  }
  setup.TakeApart();
  AssignExitCode(statement, result_parameter, exit_code);
}

void TerminateProgram(Statement& statement) {
  EngineServices& services = statement.services;
  const std::string title = services.variables.ExpandPath(statement.Parameter(1));
  const std::string class_name = services.variables.ExpandPath(statement.Parameter(2));
  // With both texts empty nothing happens; a single empty text matches every window.
  if (title.empty() && class_name.empty()) return;
  platform::Processes& processes = services.platform.processes;
  // Each pass lists the windows again and posts a close to the first match, so one window can
  // receive up to ten requests.
  for (int pass = 0; pass < kTerminatePasses; ++pass) {
    if (auto window = WindowToClose(processes.TopLevelWindows(), title, class_name)) processes.PostClose(*window);
  }
}

}  // namespace

// An unknown mode, such as 7, hides the window under the engine's own token and shows it normally
// otherwise.
int32_t ShowWindowOfMode(int32_t window_mode, bool own_token) {
  switch (window_mode) {
    case 0:
      return platform::kSwShow;
    case 1:
      return platform::kSwHide;
    case 2:
      return platform::kSwShowMaximized;
    case 3:
      return platform::kSwShowMinimized;
    case 4:
      return platform::kSwShowMinNoActive;
    default:
      return own_token ? platform::kSwHide : platform::kSwShowNormal;
  }
}

std::optional<std::vector<std::string>> EnvironmentOfText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // An empty line would end a Windows environment block early and lose the lines after it.
  std::vector<std::string> entries;
  // The "<=" keeps a last line that has no CR LF after it. "A=1\r\n\r\nB=2" gives "A=1" and "B=2",
  // and the empty middle line is dropped.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) entries.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return entries;
}

std::optional<uint64_t> WindowToClose(const std::vector<platform::TopLevelWindow>& windows,
                                      const std::string& title_text, const std::string& class_text) {
  // The first match in list order wins.
  for (const auto& window : windows) {
    if (window.class_name.find(class_text) != std::string::npos && window.title.find(title_text) != std::string::npos)
      return window.handle;
  }
  return std::nullopt;
}

void RegisterProgramCommands(CommandTable& table) {
  table.Add("Run Program", RunProgram);
  table.Add("Run Program As", RunProgramAs);
  table.Add("Run Light Mode Setup", RunLightModeSetup);
  table.Add("Terminate Program", TerminateProgram);
}

}  // namespace quillset::commands
