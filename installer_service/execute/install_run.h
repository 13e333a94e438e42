// The INSTALL action: the InstallExecuteSequence of a session carried out in sequence order,
// each action under its condition. Actions before InstallFinalize decide (directories,
// features and components) and write the execution script; InstallFinalize runs the script
// with progress, commits the product's record and discards the journal, or rolls everything
// back after a cancel (1602) or an error (1603).
#pragma once

#include <vector>

#include "platform/installer.h"
#include "installer_service/execute/messages.h"
#include "installer_service/plan/script.h"
#include "installer_service/records/registration.h"
#include "installer_service/execute/session.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

// The session's properties are those of the package and the command line; the caller holds
// the installation lock. Answers the installer's result code.
UINT RunInstall(Session& session, Messenger& messenger, const Registrations& registrations);

// What RunInstall would do, with nothing done: the actions before InstallFinalize carried
// out (they decide and plan, and change nothing on the machine) and the script they write,
// each step's run left empty. Throws InstallFailure when an action fails or the
// installation cannot begin.
std::vector<ScriptAction> PlanInstall(Session& session, Messenger& messenger, const Registrations& registrations);

}  // namespace quillset::installer_service
