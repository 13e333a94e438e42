// The file actions: InstallFiles (from cabinets embedded in the package or beside it, or
// uncompressed from the source folders), RemoveFiles (the files of removed components and
// the RemoveFile table), CreateFolders, and the removal of emptied folders the product made.
#pragma once

#include "installer_service/plan/script.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

ScriptAction PlanInstallFiles(InstallContext& context);
ScriptAction PlanRemoveFiles(InstallContext& context);
// The installed files and duplicates of removed components alone (without the RemoveFile table).
ScriptAction PlanRemoveFileItems(InstallContext& context);
ScriptAction PlanCreateFolders(InstallContext& context);
// Wildcards in file names: * any run, ? one character, without regard to case.
bool MatchesWildcard(const std::string& pattern, const std::string& name);
// Removes the folders of the record that are empty once this installation is done (all of
// the product's when it is removed). Planned as the last step of every script.
ScriptStep PlanFolderCleanup(InstallContext& context);

}  // namespace quillset::installer_service
