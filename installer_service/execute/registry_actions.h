// WriteRegistryValues and RemoveRegistryValues: the Registry table into the platform's
// registry store. Roots: -1 per machine or per user by ALLUSERS, 0 classes, 1 current user,
// 2 local machine, 3 users. Views: an "Intel" package writes into the 32-bit view; an "x64"
// or "Intel64" package writes the components with attribute 0x100 into the 64-bit view.
#pragma once

#include "installer_service/execute/registry_edit.h"
#include "installer_service/plan/script.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

// The data of a Registry table value after formatting: "#x" binary, "#%" expandable,
// "#" a number, "##" a string starting with "#", "[~]" separated strings, else a string.
// format: the formatted-text rules for the parts; existing: the value there now, for "[~]"
// lists that append or prepend.
RegistryValue RegistryData(const std::string& name, const std::string& value,
                           const std::function<std::string(const std::string&)>& format,
                           const std::optional<RegistryValue>& existing);

// The Registry table's values and keys of the components that install. A row without a value
// names what happens to its key by its Name: "+" creates it and removal leaves it, "*" creates
// it and removal deletes it with everything below, "-" has removal delete it so; without a name
// the key is created and removal deletes it when it is left empty.
ScriptAction PlanWriteRegistryValues(InstallContext& context);
// The registry values and keys of the record whose components go: also what any removal takes
// away last, when the sequence has no RemoveRegistryValues.
ScriptAction PlanRemoveRegistryItems(InstallContext& context);
// The RemoveRegistryValues action: the above, then the RemoveRegistry table's values of the
// components that install (a Name "-" deletes the key with everything below it).
ScriptAction PlanRemoveRegistryValues(InstallContext& context);

// The view a component's registry entries go to.
uint32_t ComponentView(const InstallContext& context, const std::string& component);

// Writes one value through the journal and records it as the component's item.
void WriteValueRecorded(InstallContext& context, const std::string& component, const RegistryPlace& place,
                        const RegistryValue& value);

}  // namespace quillset::installer_service
