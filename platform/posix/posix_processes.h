// Programs started with posix_spawn; the process list from /proc; services from systemd.
// Launches by another user's rights go through runuser and need the engine to run as root.
// Documents go to xdg-open, the default action to gio. No windows of other programs are
// visible (see README.md).
#pragma once

#include <string>
#include <utility>

#include "platform/posix/paths/path_map.h"
#include "platform/processes.h"

namespace quillset::platform::posix {

class PosixProcesses : public Processes {
 public:
  // local_computer: the name under which this machine's services are also asked for.
  PosixProcesses(const PathMap& paths, std::string local_computer)
      : paths_(paths), local_computer_(std::move(local_computer)) {}
  std::unique_ptr<Process> Start(const std::string& command_line, const std::string& working_folder,
                                 std::string* error) override;
  std::vector<RunningProcess> List() override;
  bool TerminateById(uint32_t id) override;
  int32_t ShellLaunch(const std::string& program, const std::string& arguments, const std::string& folder, bool show,
                      bool wait) override;
  int32_t CreateLaunch(const LaunchRequest& request) override;
  int32_t LogonLaunch(const LogonCredentials& credentials, const LaunchRequest& request) override;
  int32_t UnelevatedLaunch(const LaunchRequest& request) override;
  std::vector<TopLevelWindow> TopLevelWindows() override;
  void PostClose(uint64_t window) override;
  // Services of this computer only: another computer has no manager to answer.
  ServiceState QueryServiceState(const std::string& computer, const std::string& service) override;

 private:
  // A Windows command line as the host starts it: argv with the program's host path first, or
  // with a bare name for the search path. nullopt when it names no program, or one on no drive.
  struct HostCommand {
    std::vector<std::string> argv;
    bool bare = false;
  };
  std::optional<HostCommand> ToHostCommand(const std::string& command_line) const;
  // Starts the request's program, as the named account when one is given (through runuser),
  // and answers its exit code, kStillActive or kLaunchNotCreated.
  int32_t LaunchAs(const std::string& account, const LaunchRequest& request);

  const PathMap& paths_;
  std::string local_computer_;
};

}  // namespace quillset::platform::posix
