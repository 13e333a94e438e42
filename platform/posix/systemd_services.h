// Service states from systemd, asked over the system bus. A Windows service name is a unit:
// "cron" is "cron.service".
#pragma once

#include <chrono>
#include <string>

#include "platform/processes.h"

namespace quillset::platform::posix {

// The state a service manager would report for a unit with these properties: LoadState,
// ActiveState and FreezerState (empty where the manager has no freezer).
ServiceState ServiceStateOfUnit(const std::string& load_state, const std::string& active_state,
                                const std::string& freezer_state);

// Asks systemd for the unit of the service; kNotInstalled when no manager answers within the
// timeout (the whole exchange) or the unit does not exist.
ServiceState SystemdServiceState(const std::string& service, std::chrono::milliseconds timeout);

}  // namespace quillset::platform::posix
