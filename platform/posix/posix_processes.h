// Programs started with posix_spawn; the process list from /proc; services from systemd.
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
  // Services of this computer only: another computer has no manager to answer.
  ServiceState QueryServiceState(const std::string& computer, const std::string& service) override;

 private:
  const PathMap& paths_;
  std::string local_computer_;
};

}  // namespace quillset::platform::posix
