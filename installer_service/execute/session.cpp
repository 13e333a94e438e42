/*
 * Builds an install session and fills the installer's own properties. The constructor maps the
 * package's Windows path to the host, opens the package read-only, and loads its Property table
 * and summary facts; the free functions then settle the installation context. SetSystemProperties
 * has to run after the package's and the command line's properties are in, because it reads
 * ALLUSERS and MSIINSTALLPERUSER and uses Default so that values already set win. It also rewrites
 * ALLUSERS=2 to "1" or empty, so PerMachine called afterwards answers from the settled value.
 */
#include "installer_service/execute/session.h"

#include <unistd.h>

#include <cctype>

#include "platform/installer.h"
#include "platform/win_path.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

std::string ReinstallMode(const Properties& properties) {
  // Only an absent property gives "omus"; since Set never stores empty values, an empty
  // REINSTALLMODE is absent as well.
  return LowerCase(properties.Find("REINSTALLMODE").value_or("omus"));
}

std::optional<std::string> Properties::Find(const std::string& name) const {
  auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void Properties::Set(const std::string& name, const std::string& value) {
  // Empty values are never stored, so Find answers nullopt for them and all() never lists them.
  if (value.empty())
    values_.erase(name);
  else
    values_[name] = value;
}

void Properties::Default(const std::string& name, const std::string& value) {
  // Only presence counts, and because empty values are never kept, a property set empty earlier
  // still receives the default.
  if (!values_.count(name)) Set(name, value);
}

namespace {

std::string HostPathOf(Host& host, const std::string& package) {
  auto mapped = host.paths.ToHost(package);
  // A path the host cannot map throws with the open-failed code before any file is touched.
  if (!mapped) throw PackageError("the package path " + package + " lies on no drive", msi::kErrorInstallPackageOpenFailed);
  return *mapped;
}

std::unique_ptr<PackageDatabase> OpenPackage(const std::string& host_path) {
  try {
    return PackageDatabase::Open(host_path, PackageDatabase::Mode::kReadOnly);
  } catch (const PackageError& error) {
    // A file that is there and readable but no package is an invalid package, as on Windows.
    const bool readable = access(host_path.c_str(), R_OK) == 0;
    throw PackageError(error.what(), readable ? msi::kErrorInstallPackageInvalid : msi::kErrorInstallPackageOpenFailed);
  }
}

// The folder of a 64-bit Windows that the platform keeps in the 64-bit registry view (the
// platform itself answers as a 32-bit process does).
std::string NativeFolder(Host& host, const std::string& value, SpecialFolder fallback) {
  std::unique_ptr<RegistryKey> key;
  RegistryValue data;
  if (host.registry.OpenKey(RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                            kKeyRead | kKeyWow64_64Key, &key) == kRegOk &&
      key->QueryValue(value, &data) == kRegOk && !data.data.empty())
    return IncludeTrailingBackslash(data.data);
  return host.system.SpecialFolderPath(fallback);
}

}  // namespace

Session::Session(Host& host_, const std::string& package_)
    : host(host_), package(package_), package_host(HostPathOf(host_, package_)), database(OpenPackage(package_host)) {
  try {
    if (database->HasTable("Property"))
      for (const Row& row : database->Select("SELECT `Property`, `Value` FROM `Property`"))
        properties.Set(row.Text(0), row.Text(1));
    package_code = database->SummaryString(msi::kPidRevNumber).value_or("");
    std::string platform = database->SummaryString(msi::kPidTemplate).value_or("");
    // Only the part before the first ';' is kept: "x64;1033" gives "x64". Without a ';', find
    // answers npos and the whole string stays.
    template_platform = platform.substr(0, platform.find(';'));
    word_count = database->SummaryInteger(msi::kPidWordCount).value_or(0);
    stream_sources.push_back(package_host);
  } catch (const PackageError& error) {
    // Any PackageError while reading the tables or the summary becomes an invalid-package error.
    throw PackageError(std::string("the package is damaged: ") + error.what(), msi::kErrorInstallPackageInvalid);
  }
}

bool PerMachine(const Session& session) {
  const Properties& p = session.properties;
  const std::string all_users = p.Get("ALLUSERS");
  // Any value other than "2" decides on its own: "1" is per machine, and anything else (empty,
  // "0") is per user.
  if (all_users != "2") return all_users == "1";
  System& system = session.host.system;
  // Example: ALLUSERS=2 with an elevated administrator and MSIINSTALLPERUSER unset is per machine;
  // the same user with MSIINSTALLPERUSER=1 is per user.
  return p.Get("MSIINSTALLPERUSER") != "1" && system.IsAdministrator() && system.IsElevated();
}

bool Is64BitPackage(const Session& session) {
  const std::string& platform = session.template_platform;
  // Arm64 counts as 64-bit here along with the two Intel-family names.
  return platform == "x64" || platform == "Intel64" || platform == "Arm64";
}

void SetSystemProperties(Session& session, int product_state, const std::string& installed_date) {
  Properties& p = session.properties;
  System& system = session.host.system;
  OsVersion os = system.GetOsVersion();
  bool machine = PerMachine(session);
  bool is64 = system.Is64BitSystem();
  auto folder = [&](SpecialFolder which) { return IncludeTrailingBackslash(system.SpecialFolderPath(which)); };
  // ALLUSERS=2 leaves the context to the installer, which settles it for the run; a package
  // that may go either way puts its programs, when it goes per user, in the user's own
  // programs folder instead of the machine's.
  const bool user_programs = p.Get("ALLUSERS") == "2" && !machine;
  if (p.Get("ALLUSERS") == "2") p.Set("ALLUSERS", machine ? "1" : "");

  // Example: major 6 and minor 1 give "601".
  std::string version = std::to_string(os.major * 100 + os.minor);
  // Only one of VersionNT or Version9X is set, according to the OS family.
  p.Set(os.nt_family ? "VersionNT" : "Version9X", version);
  if (is64) {
    p.Set("VersionNT64", version);
    p.Set("Msix64", version);
    p.Set("MsiAMD64", version);
  }
  p.Set("WindowsBuild", std::to_string(os.build));
  p.Set("ServicePackLevel", std::to_string(os.service_pack_major));
  p.Set("ServicePackLevelMinor", std::to_string(os.service_pack_minor));
  p.Set("VersionMsi", "5.00");
  p.Set("VersionDatabase", "200");
  if (system.IsAdministrator()) p.Set("AdminUser", "1");
  // A per-user installation always gets Privileged; a per-machine one needs an elevated
  // administrator.
  if (machine ? system.IsAdministrator() && system.IsElevated() : true) p.Set("Privileged", "1");
  p.Set("LogonUser", system.UserName());
  p.Set("UserLanguageID", std::to_string(system.UserDefaultUiLanguage()));
  p.Set("SystemLanguageID", std::to_string(system.UserDefaultUiLanguage()));
  p.Set("ComputerName", system.ComputerName());
  p.Set("MsiNTProductType", "1");
  p.Set("UILevel", "2");
  p.Set("PackageCode", session.package_code);
  p.Set("OriginalDatabase", session.package);
  p.Set("DATABASE", session.package);
  p.Set("ProductState", std::to_string(product_state));
  p.Set("Installed", installed_date);
  // SourceDir defaults to the package's folder first, and SOURCEDIR then copies SourceDir, so a
  // SourceDir given on the command line also feeds SOURCEDIR.
  p.Default("SourceDir", ExtractFilePath(session.package));
  p.Default("SOURCEDIR", p.Get("SourceDir"));
  p.Default("ROOTDRIVE", "C:\\");
  p.Default("INSTALLLEVEL", "1");

  // The user's programs folder is LocalAppData plus "Programs\"; it is used only when ALLUSERS=2
  // settled on per user.
  const std::string programs = folder(SpecialFolder::kLocalAppData) + "Programs\\";
  p.Default("ProgramFilesFolder", user_programs ? programs : folder(SpecialFolder::kProgramFilesX86));
  p.Default("CommonFilesFolder", user_programs ? programs + "Common\\" : folder(SpecialFolder::kCommonProgramFiles));
  if (is64) {
    p.Default("ProgramFiles64Folder",
              user_programs ? programs : NativeFolder(session.host, "ProgramFilesDir", SpecialFolder::kProgramFiles));
    p.Default("CommonFiles64Folder", user_programs ? programs + "Common\\"
                                                   : NativeFolder(session.host, "CommonFilesDir", SpecialFolder::kCommonProgramFiles));
  }
  std::string windows = folder(SpecialFolder::kWindows);
  p.Default("WindowsFolder", windows);
  // The first three characters of the Windows folder, for example "C:\" from "C:\Windows\".
  p.Default("WindowsVolume", windows.substr(0, 3));
  p.Default("SystemFolder", folder(SpecialFolder::kSystem));
  // System64Folder is built from the Windows folder rather than asked of the platform.
  if (is64) p.Default("System64Folder", windows + "system32\\");
  p.Default("TempFolder", IncludeTrailingBackslash(system.TempFolder()));
  p.Default("FontsFolder", folder(SpecialFolder::kFonts));
  p.Default("AppDataFolder", folder(SpecialFolder::kAppData));
  p.Default("LocalAppDataFolder", folder(SpecialFolder::kLocalAppData));
  p.Default("CommonAppDataFolder", folder(SpecialFolder::kCommonAppData));
  p.Default("PersonalFolder", folder(SpecialFolder::kPersonal));
  // The shell folders switch between the common and the user's own location by the settled
  // per-machine decision.
  p.Default("DesktopFolder", folder(machine ? SpecialFolder::kCommonDesktopDirectory : SpecialFolder::kDesktopDirectory));
  p.Default("ProgramMenuFolder", folder(machine ? SpecialFolder::kCommonPrograms : SpecialFolder::kPrograms));
  p.Default("StartMenuFolder", folder(machine ? SpecialFolder::kCommonStartMenu : SpecialFolder::kStartMenu));
  p.Default("StartupFolder", folder(machine ? SpecialFolder::kCommonStartup : SpecialFolder::kStartup));
}

}  // namespace quillset::installer_service
