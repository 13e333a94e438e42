// Programs the engine starts, waits for, finds and stops, shaped after CreateProcess,
// WaitForSingleObject, GetExitCodeProcess and the process list; the launches of the program
// statements; the other programs' top-level windows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillset::platform {

// A started program. Dropping the object does not stop the program.
class Process {
 public:
  virtual ~Process() = default;
  // Waits up to timeout_ms (nullopt: without end); the exit code once the program has ended.
  virtual std::optional<uint32_t> Wait(std::optional<uint32_t> timeout_ms) = 0;
  virtual bool Terminate() = 0;
};

struct RunningProcess {
  uint32_t id = 0;
  std::string image_name;  // file name of the program, as Windows lists it
};

// Window show commands (wShowWindow) a launch passes on.
enum ShowWindow : int32_t {
  kSwHide = 0,
  kSwShowNormal = 1,
  kSwShowMinimized = 2,
  kSwShowMaximized = 3,
  kSwShow = 5,
  kSwShowMinNoActive = 7,
};

// Exit codes the launches produce themselves; any other is the program's own.
inline constexpr int32_t kLaunchFailed = -1;             // the shell failed; logon not available
inline constexpr int32_t kLaunchShellNotOpened = -7;     // unelevated: the desktop shell's process
inline constexpr int32_t kLaunchTokenNotOpened = -8;     // unelevated: the shell's token
inline constexpr int32_t kLaunchTokenNotDuplicated = -9; // unelevated: duplicating that token
inline constexpr int32_t kLaunchNotCreated = -11;        // creating the process failed
inline constexpr int32_t kStillActive = 259;             // started without waiting, still running

// A program start by command line.
struct LaunchRequest {
  std::string command_line;  // Windows rules, the program first
  std::string folder;        // the program's current folder: the engine's, as a Windows path
  int32_t show_window = kSwShowNormal;
  // Wait for the program to end; otherwise its exit code is read at once (kStillActive).
  bool wait = false;
  // The program's whole environment, "NAME=value" entries; nullopt: the engine's own.
  std::optional<std::vector<std::string>> environment;
};

struct LogonCredentials {
  std::string user;
  std::string domain;
  std::string password;
};

struct TopLevelWindow {
  uint64_t handle = 0;
  std::string class_name;
  std::string title;
};

// The states a service manager reports (SERVICE_STATUS.dwCurrentState); kNotInstalled when the
// manager or the service cannot be opened or the state cannot be read.
enum class ServiceState {
  kNotInstalled = 0,
  kStopped = 1,
  kStartPending = 2,
  kStopPending = 3,
  kRunning = 4,
  kContinuePending = 5,
  kPausePending = 6,
  kPaused = 7,
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Starts a program from a Windows command line (the program first, quoted when it holds
  // blanks); working_folder may be empty. nullptr with error set when it cannot be started.
  virtual std::unique_ptr<Process> Start(const std::string& command_line, const std::string& working_folder,
                                         std::string* error) = 0;
  virtual std::vector<RunningProcess> List() = 0;
  // Stops every process of that id; false when there is none or it may not be stopped.
  virtual bool TerminateById(uint32_t id) = 0;

  // The launches answer the program's exit code or one of the kLaunch codes above.
  // ShellExecuteEx with the verb "open" for a program or document, repeated once with the
  // file's default action when that fails; kLaunchFailed when both fail. folder: the program's
  // current folder; show: SW_SHOW, else SW_HIDE.
  virtual int32_t ShellLaunch(const std::string& program, const std::string& arguments, const std::string& folder,
                              bool show, bool wait) = 0;
  // CreateProcess with the engine's own rights.
  virtual int32_t CreateLaunch(const LaunchRequest& request) = 0;
  // CreateProcessWithLogonW with the user's profile; kLaunchFailed where the system offers no
  // such start.
  virtual int32_t LogonLaunch(const LogonCredentials& credentials, const LaunchRequest& request) = 0;
  // While the engine runs elevated and the desktop's user does not: the program starts with
  // that user's ordinary rights; otherwise as CreateLaunch.
  virtual int32_t UnelevatedLaunch(const LaunchRequest& request) = 0;

  // The top-level windows of the desktop, in their order below it (EnumWindows).
  virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
  // Posts WM_CANCELMODE and WM_CLOSE to the window, without waiting for it.
  virtual void PostClose(uint64_t window) = 0;

  // The current state of a service of the computer (empty: this one).
  virtual ServiceState QueryServiceState(const std::string& computer, const std::string& service) = 0;
};

}  // namespace quillset::platform
