// Copies of files: DuplicateFiles (an installed file of the package again, under another name
// or in another folder; the copy goes with its component, RemoveDuplicateFiles takes it away)
// and MoveFiles (files already on the machine copied or moved elsewhere when a component
// installs; removal leaves them where they went).
#pragma once

#include "installer_service/plan/script.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

ScriptAction PlanDuplicateFiles(InstallContext& context);
ScriptAction PlanRemoveDuplicateFiles(InstallContext& context);
ScriptAction PlanMoveFiles(InstallContext& context);

}  // namespace quillset::installer_service
