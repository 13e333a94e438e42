#include "installer_service/records/uninstall_entry.h"

#include "installer_service/execute/registry_actions.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

std::string Dword(uint32_t number) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace

ScriptAction PlanUninstallEntry(InstallContext& context, const std::string& product_code) {
  ScriptAction action{"PublishProduct", "Publishing product information", {}, kTicksPerEntry};
  if (!context.selection.ProductRemains() || context.selection.AdvertisesOnly()) return action;
  const Properties& p = context.session.properties;
  // The view of the package's own bitness: a 32-bit package's entry lies where 32-bit programs
  // (the setup engine among them) read and write the product's entry.
  RegistryPlace place{PerMachine(context.session) ? RootKey::kLocalMachine : RootKey::kCurrentUser,
                      Is64BitPackage(context.session) ? kKeyWow64_64Key : kKeyWow64_32Key,
                      kUninstallKey + product_code};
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
