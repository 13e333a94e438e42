#include "platform/posix/posix_processes.h"

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/posix/systemd_services.h"
#include "platform/text_case.h"
#include "platform/win_command_line.h"

extern char** environ;

namespace quillset::platform::posix {
namespace {

class PosixProcess : public Process {
 public:
  explicit PosixProcess(pid_t pid) : pid_(pid) {}

  std::optional<uint32_t> Wait(std::optional<uint32_t> timeout_ms) override {
    if (exit_code_) return exit_code_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms.value_or(0));
    for (;;) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, timeout_ms ? WNOHANG : 0);
      if (done == pid_) {
        // A program ended by a signal reads as the shell reports it.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128u + static_cast<uint32_t>(WTERMSIG(status));
        return exit_code_;
      }
      if (done < 0 && errno != EINTR) return std::nullopt;
      if (timeout_ms && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  bool Terminate() override { return !exit_code_ && kill(pid_, SIGKILL) == 0; }

 private:
  pid_t pid_;
  std::optional<uint32_t> exit_code_;
};

// A program's end as an exit code: its own, or for one ended by a signal as the shell reports it.
int32_t ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The errno of a failed start, or 0 with the pid set.
int Spawn(const std::vector<std::string>& argv, bool search_path, const std::string& host_folder,
          const std::optional<std::vector<std::string>>& environment, pid_t& pid) {
  std::vector<char*> arguments;
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> entries;
  if (environment) {
    for (const auto& entry : *environment) entries.push_back(const_cast<char*>(entry.c_str()));
    entries.push_back(nullptr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!host_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, host_folder.c_str());
  char** block = environment ? entries.data() : environ;
  int failed = search_path ? posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, arguments.data(), block)
                           : posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, arguments.data(), block);
  posix_spawn_file_actions_destroy(&actions);
  return failed;
}

// Waits for the program, or reads its state at once: kStillActive while it runs. A program
// left running is reaped by a thread of its own when it ends, so that it never lingers in the
// process list.
int32_t Finish(pid_t pid, bool wait) {
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (done == pid) return ExitCodeOf(status);
    if (done == 0) break;
    if (errno != EINTR) return kLaunchNotCreated;
  }
  std::thread([pid] {
    int ignored = 0;
    while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return kStillActive;
}

// Runs a helper that hands a file to the desktop; true when it said it did.
bool HandOver(const std::vector<std::string>& argv, const std::string& host_folder) {
  pid_t pid = 0;
  return Spawn(argv, true, host_folder, std::nullopt, pid) == 0 && Finish(pid, true) == 0;
}

bool IsExecutableProgram(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(host_path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindRunuser() {
  for (const char* path : {"/usr/sbin/runuser", "/sbin/runuser", "/usr/bin/runuser"}) {
    if (IsExecutableProgram(path)) return path;
  }
  return std::nullopt;
}

// The account name of a user id, empty when the account database has none.
std::string AccountOf(uid_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return "";
  return found->pw_name;
}

bool AccountExists(const std::string& name) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  return getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found;
}

// The desktop's user of a run elevated through sudo or pkexec; nullopt for none or root.
std::optional<uid_t> DesktopUser() {
  for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    char* end = nullptr;
    unsigned long uid = std::strtoul(value, &end, 10);
    if (*end == '\0' && uid != 0) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PosixProcesses::HostCommand> PosixProcesses::ToHostCommand(const std::string& command_line) const {
  HostCommand command{SplitCommandLine(command_line), false};
  if (command.argv.empty() || command.argv[0].empty()) return std::nullopt;
  // A bare program name is looked up on the search path; anything else is a Windows path.
  command.bare = command.argv[0].find_first_of("\\/:") == std::string::npos;
  if (!command.bare) {
    auto host = paths_.ToHost(command.argv[0]);
    if (!host) return std::nullopt;
    command.argv[0] = *host;
  }
  return command;
}

std::unique_ptr<Process> PosixProcesses::Start(const std::string& command_line, const std::string& working_folder,
                                              std::string* error) {
  auto command = ToHostCommand(command_line);
  if (!command) {
    if (error) *error = "No program on a drive is named in the command line: " + command_line;
    return nullptr;
  }
  std::string folder;
  if (!working_folder.empty()) {
    auto host = paths_.ToHost(working_folder);
    folder = host ? *host : std::string();
  }
  pid_t pid = 0;
  if (int failed = Spawn(command->argv, command->bare, folder, std::nullopt, pid)) {
    if (error) *error = "Unable to start " + command->argv[0] + ": " + std::strerror(failed);
    return nullptr;
  }
  return std::make_unique<PosixProcess>(pid);
}

namespace {

// The file name of the program a process runs. Another user's program is hidden from us: its
// first argument names it, unless the process renamed itself; the kernel's name for it is cut
// to 15 characters.
std::string ImageName(const std::filesystem::path& process) {
  std::error_code error;
  std::string image = std::filesystem::read_symlink(process / "exe", error).filename().string();
  const std::string deleted = " (deleted)";
  if (image.size() > deleted.size() && image.compare(image.size() - deleted.size(), deleted.size(), deleted) == 0)
    image.resize(image.size() - deleted.size());
  if (!error && !image.empty()) return image;
  std::string kernel_name;
  std::ifstream comm(process / "comm");
  std::getline(comm, kernel_name);
  std::string first_argument;
  std::ifstream cmdline(process / "cmdline", std::ios::binary);
  std::getline(cmdline, first_argument, '\0');
  std::string named = std::filesystem::path(first_argument).filename().string();
  if (!kernel_name.empty() && named.rfind(kernel_name, 0) == 0) return named;
  return kernel_name;
}

}  // namespace

std::vector<RunningProcess> PosixProcesses::List() {
  std::vector<RunningProcess> list;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string image_name = ImageName(entry.path());
    if (!image_name.empty()) list.push_back({static_cast<uint32_t>(std::stoul(name)), image_name});
  }
  return list;
}

bool PosixProcesses::TerminateById(uint32_t id) { return id != 0 && kill(static_cast<pid_t>(id), SIGKILL) == 0; }

int32_t PosixProcesses::ShellLaunch(const std::string& program, const std::string& arguments,
                                    const std::string& folder, bool /*show*/, bool wait) {
  // The show command has no meaning for console programs; desktop programs place their own
  // windows.
  auto host_folder = paths_.ToHost(folder);
  const std::string start_folder = host_folder ? *host_folder : std::string();
  auto start = [&](const std::string& name, bool search_path) -> std::optional<int32_t> {
    std::vector<std::string> argv = {name};
    for (auto& argument : SplitArguments(arguments)) argv.push_back(std::move(argument));
    pid_t pid = 0;
    if (Spawn(argv, search_path, start_folder, std::nullopt, pid) != 0) return std::nullopt;
    return Finish(pid, wait);
  };
  auto host = paths_.ToHost(program);
  if (!host || access(host->c_str(), F_OK) != 0) {
    // A bare name that the current folder does not hold is looked up on the search path.
    const bool bare = program.find_first_of("\\/:") == std::string::npos;
    return bare ? start(program, true).value_or(kLaunchFailed) : kLaunchFailed;
  }
  // "open": a program starts with the argument text split by Windows' rules; a document goes
  // to the desktop's opener, which takes no arguments and whose end is the end of the request.
  if (IsExecutableProgram(*host)) {
    if (auto exit_code = start(*host, false)) return *exit_code;
  } else if (HandOver({"xdg-open", *host}, start_folder)) {
    return 0;
  }
  // The default action: the application associated with the file's type.
  return HandOver({"gio", "open", *host}, start_folder) ? 0 : kLaunchFailed;
}

int32_t PosixProcesses::LaunchAs(const std::string& account, const LaunchRequest& request) {
  auto command = ToHostCommand(request.command_line);
  if (!command) return kLaunchNotCreated;
  std::vector<std::string>& arguments = command->argv;
  bool search_path = command->bare;
  std::string start_folder;
  if (!request.folder.empty()) {
    auto host = paths_.ToHost(request.folder);
    if (!host) return kLaunchNotCreated;
    start_folder = *host;
  }
  if (!account.empty()) {
    // runuser would report a program it cannot start only as its own exit code.
    auto runuser = FindRunuser();
    if (!runuser || (!search_path && !IsExecutableProgram(arguments[0]))) return kLaunchNotCreated;
    arguments.insert(arguments.begin(), {*runuser, "-u", account, "--"});
    search_path = false;
  }
  pid_t pid = 0;
  if (Spawn(arguments, search_path, start_folder, request.environment, pid) != 0) return kLaunchNotCreated;
  return Finish(pid, request.wait);
}

int32_t PosixProcesses::CreateLaunch(const LaunchRequest& request) { return LaunchAs("", request); }

// Only root may start a program as another user, and it needs no password for that; without
// PAM the password cannot be checked, so it is not. Accounts are the host's local ones: the
// domain names no other.
int32_t PosixProcesses::LogonLaunch(const LogonCredentials& credentials, const LaunchRequest& request) {
  if (geteuid() != 0 || !FindRunuser()) return kLaunchFailed;
  if (!AccountExists(credentials.user)) return kLaunchNotCreated;
  return LaunchAs(credentials.user, request);
}

// The engine runs "elevated" as root started by sudo or pkexec; the desktop's user is the one
// who asked for it. Anything else starts the program as CreateLaunch does.
int32_t PosixProcesses::UnelevatedLaunch(const LaunchRequest& request) {
  auto desktop_user = geteuid() == 0 ? DesktopUser() : std::nullopt;
  if (!desktop_user) return CreateLaunch(request);
  std::string account = AccountOf(*desktop_user);
  if (account.empty()) return kLaunchShellNotOpened;
  if (!FindRunuser()) return kLaunchTokenNotDuplicated;
  return LaunchAs(account, request);
}

// The engine holds no connection to the window system: under X11 it would need the display's
// authority, and Wayland shows no client another client's windows at all.
std::vector<TopLevelWindow> PosixProcesses::TopLevelWindows() { return {}; }

void PosixProcesses::PostClose(uint64_t /*window*/) {}

ServiceState PosixProcesses::QueryServiceState(const std::string& computer, const std::string& service) {
  // The manager answers within seconds or not at all; the statement must not hang on a stuck bus.
  constexpr std::chrono::seconds kManagerTimeout{5};
  // A computer is named as NAME or \\NAME.
  const size_t start = computer.find_first_not_of('\\');
  const std::string name = start == std::string::npos ? std::string() : computer.substr(start);
  if (!name.empty() && !EqualsIgnoreCase(name, local_computer_)) return ServiceState::kNotInstalled;
  return SystemdServiceState(service, kManagerTimeout);
}

}  // namespace quillset::platform::posix
