// The product's entry in the system's list of installed programs: the key
// SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<ProductCode> (per machine in
// HKEY_LOCAL_MACHINE, in the 32-bit view for a 32-bit package and the 64-bit view for a 64-bit
// one; per user in HKEY_CURRENT_USER), written when the product stays installed and recorded as
// the product's own items. The product's removal takes the whole key away, with the values
// others wrote in it. UninstallString and ModifyPath
// are "MsiExec.exe /I<ProductCode>" (the maintenance run); with ARPNOMODIFY there is no
// ModifyPath and UninstallString is "MsiExec.exe /X<ProductCode>"; with ARPNOREMOVE there is
// no UninstallString. ARPNOMODIFY, ARPNOREMOVE, ARPNOREPAIR and ARPSYSTEMCOMPONENT each add
// their DWORD 1 (NoModify, NoRemove, NoRepair, SystemComponent).
#pragma once

#include "installer_service/plan/script.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

ScriptAction PlanUninstallEntry(InstallContext& context, const std::string& product_code);

}  // namespace quillset::installer_service
