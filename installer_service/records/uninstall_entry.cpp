#include "installer_service/records/uninstall_entry.h"

#include <memory>
#include <vector>

#include "installer_service/execute/registry_actions.h"
#include "installer_service/records/undo_steps.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

std::string Dword(uint32_t number) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
  return bytes;
}

// The view of the package's own bitness: a 32-bit package's entry lies where 32-bit programs
// (the setup engine among them) read and write the product's entry.
RegistryPlace EntryPlace(const InstallContext& context, bool per_machine, const std::string& product_code) {
  return {per_machine ? RootKey::kLocalMachine : RootKey::kCurrentUser,
          Is64BitPackage(context.session) ? kKeyWow64_64Key : kKeyWow64_32Key, kUninstallKey + product_code};
}

// The entry is the product's: it goes whole, with the values others wrote in it (the setup
// engine keeps its own there).
ScriptStep RemoveEntry(InstallContext& context, const RegistryPlace& place) {
  return {.change = {StepKind::kRemoveRegistryKey, PlaceText(place)},
          .run = [&context, place](StepProgress& progress) {
            progress.Advance("Key: " + place.key, 0);
            Registry& registry = context.host().registry;
            std::unique_ptr<RegistryKey> key;
            std::vector<RegistryValue> values;
            if (registry.OpenKey(place.root, place.key, kKeyRead | place.view, &key) != kRegOk) return;
            key->EnumValues(&values);
            key.reset();
            for (const RegistryValue& value : values) {
              context.undo().Record(UndoRegistryValue{place, value.name, value});
              DeleteValue(registry, place, value.name);
            }
            context.undo().Record(UndoCreateKey{place});
            DeleteKeyIfEmpty(registry, place);
          }};
}

}  // namespace

ScriptAction PlanUninstallEntry(InstallContext& context, const std::string& product_code) {
  ScriptAction action{"PublishProduct", "Publishing product information", {}, kTicksPerEntry};
  if (!context.selection.ProductRemains()) {
    if (context.record) action.steps.push_back(RemoveEntry(context, EntryPlace(context, context.record->per_machine, product_code)));
    return action;
  }
  if (context.selection.AdvertisesOnly()) return action;
  const Properties& p = context.session.properties;
  const RegistryPlace place = EntryPlace(context, PerMachine(context.session), product_code);
  std::vector<RegistryValue> values = {
      {"DisplayName", kRegSz, p.Get("ProductName")},
      {"DisplayVersion", kRegSz, p.Get("ProductVersion")},
      {"Publisher", kRegSz, p.Get("Manufacturer")},
      {"InstallLocation", kRegSz, p.Get("ARPINSTALLLOCATION")},
      {"InstallSource", kRegSz, p.Get("SourceDir")},
      {"WindowsInstaller", kRegDword, Dword(1)},
  };
  // The list of programs runs UninstallString for its one button: the maintenance run, or the
  // removal when the product may not be changed; a product that may not be removed has none.
  const bool no_modify = !p.Get("ARPNOMODIFY").empty();
  if (p.Get("ARPNOREMOVE").empty())
    values.push_back({"UninstallString", kRegExpandSz, (no_modify ? "MsiExec.exe /X" : "MsiExec.exe /I") + product_code});
  if (!no_modify) values.push_back({"ModifyPath", kRegExpandSz, "MsiExec.exe /I" + product_code});
  for (const char* flag : {"ARPSYSTEMCOMPONENT", "ARPNOREMOVE", "ARPNOMODIFY", "ARPNOREPAIR"})
    if (!p.Get(flag).empty()) {
      static const std::map<std::string, std::string> kNames = {{"ARPSYSTEMCOMPONENT", "SystemComponent"},
                                                                {"ARPNOREMOVE", "NoRemove"},
                                                                {"ARPNOMODIFY", "NoModify"},
                                                                {"ARPNOREPAIR", "NoRepair"}};
      values.push_back({kNames.at(flag), kRegDword, Dword(1)});
    }
  action.steps.push_back({.change = {StepKind::kRegisterProduct, PlaceText(place)},
                          .run = [&context, place, values](StepProgress& progress) {
                            progress.Advance("Key: " + place.key, 0);
                            for (const RegistryValue& value : values) WriteValueRecorded(context, "", place, value);
                          }});
  return action;
}

}  // namespace quillset::installer_service
