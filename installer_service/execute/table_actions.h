// The smaller tables: Shortcut (a freedesktop .desktop file in the shortcut's folder),
// Environment (the variables in the registry, as Windows keeps them), IniFile and RemoveIniFile.
#pragma once

#include <optional>
#include <string>

#include "installer_service/plan/script.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

ScriptAction PlanCreateShortcuts(InstallContext& context);
ScriptAction PlanRemoveShortcuts(InstallContext& context);
ScriptAction PlanWriteEnvironment(InstallContext& context);
ScriptAction PlanRemoveEnvironment(InstallContext& context);
ScriptAction PlanWriteIniValues(InstallContext& context);
// The INI lines of the record whose components go: also what any removal takes away last, when
// the sequence has no RemoveIniValues.
ScriptAction PlanRemoveIniItems(InstallContext& context);
// The RemoveIniValues action: the above, then the RemoveIniFile table's entries of the
// components that install (Action 2 removes the line, 4 a tag from its comma-separated list).
ScriptAction PlanRemoveIniValues(InstallContext& context);

// INI text edits: the value of key in section set (create_only: only when the key is
// missing); the line removed when it holds value (any value when none is given); a tag taken
// out of the line's comma-separated list, the line removed with its last tag. A section left
// without entries goes.
std::string IniSet(const std::string& text, const std::string& section, const std::string& key,
                   const std::string& value, bool create_only);
std::string IniRemove(const std::string& text, const std::string& section, const std::string& key,
                      const std::optional<std::string>& value);
std::string IniRemoveTag(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& tag);

}  // namespace quillset::installer_service
