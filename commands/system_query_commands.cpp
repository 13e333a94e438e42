/*
 * Carries out the system query statements: system settings, the Windows version or service pack,
 * special folder locations, and whether a process is running or what state a service is in. The
 * settings, version and folder handlers open a RegistryViewScope and a RedirectionGuard for the
 * statement, and pass the view flag on to the registry reads. FolderLocation indexes kFolderRules
 * by folder code, either to a pair of shell folders or to a rule computed here from the registry,
 * the drives or the system folders. Results go to a variable prepared by ResultVariable, and an
 * empty result parameter assigns nothing.
 */
#include "commands/system_query_commands.h"

#include <iterator>
#include <memory>
#include <optional>
#include <variant>

#include "commands/architecture.h"
#include "commands/system_settings.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "vars/integer_text.h"

namespace quillset::commands {
namespace {

using platform::SpecialFolder;

// ResultVariable answers an empty name for an empty parameter, and then the assignment is skipped.
void AssignResult(Statement& statement, const std::string& name, const std::string& value) {
  if (!name.empty()) statement.Assign(name, value);
}

// %NAME% references replaced by the environment's values; unknown ones stay as written.
std::string ExpandEnvironmentReferences(platform::System& system, const std::string& text) {
  std::string result;
  size_t from = 0;
  for (size_t open; (open = text.find('%', from)) != std::string::npos;) {
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    std::optional<std::string> value = system.GetEnvironmentVariable(text.substr(open + 1, close - open - 1));
    if (close == open + 1 || !value) {
      result.append(text, from, close - from);
      from = close;
      continue;
    }
    result.append(text, from, open - from).append(*value);
    from = close + 1;
  }
  return result.append(text, from);
}

constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The program files folders come from the registry, so that the view picks the 32-bit or
// the native one.
std::string ShellFolder(EngineServices& services, SpecialFolder folder, uint32_t registry_view) {
  using platform::RootKey;
  if (folder == SpecialFolder::kProgramFiles)
    return ReadRegistryText(services, RootKey::kLocalMachine, kCurrentVersion, "ProgramFilesDir", registry_view);
  if (folder == SpecialFolder::kCommonProgramFiles)
    return ReadRegistryText(services, RootKey::kLocalMachine, kCurrentVersion, "CommonFilesDir", registry_view);
  // All other folders come from the shell, whatever the view.
  return services.platform.system.SpecialFolderPath(folder);
}

std::string FirstCdRomDrive(EngineServices& services) {
  // Drives A to Z in order; the first that reports as a CD-ROM wins, and none gives the empty
  // text.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    if (services.platform.files.GetDriveType(root) == platform::DriveType::kCdRom) return root;
  }
  return "";
}

// GetSystemWow64Directory in the mode "Win32" on a 64-bit system, else GetSystemDirectory.
std::string SystemFolder(EngineServices& services) {
  platform::System& system = services.platform.system;
  if (system.Is64BitSystem() && services.records.architecture_mode == "Win32") {
    std::string folder = system.SpecialFolderPath(SpecialFolder::kSystemX86);
    // The 32-bit system folder is used only when it is non-empty and shorter than 261 characters;
    // otherwise the native one is answered.
    if (!folder.empty() && folder.size() < 261) return folder;
  }
  return system.SpecialFolderPath(SpecialFolder::kSystem);
}

std::string QuickLaunch(EngineServices& services, uint32_t registry_view) {
  std::string app_data =
      ReadRegistryText(services, platform::RootKey::kCurrentUser,
                       "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\", "AppData", registry_view);
  // Without an AppData value there is no Quick Launch path; otherwise the fixed sub-path follows a
  // backslash.
  if (app_data.empty()) return "";
  return platform::IncludeTrailingBackslash(app_data) + "Microsoft\\Internet Explorer\\Quick Launch\\";
}

std::string WebRoot(EngineServices& services, uint32_t registry_view) {
  using platform::RootKey;
  // PathWWWRoot is tried first, with its environment references expanded. Failing that, the W3SVC
  // virtual root named "/" is read, then "/,".
  std::string root = ExpandEnvironmentReferences(
      services.platform.system,
      ReadRegistryText(services, RootKey::kLocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot", registry_view));
  if (!root.empty()) return root;
  const char* kVirtualRoots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots\\";
  root = ReadRegistryText(services, RootKey::kLocalMachine, kVirtualRoots, "/", registry_view);
  if (root.empty()) root = ReadRegistryText(services, RootKey::kLocalMachine, kVirtualRoots, "/,", registry_view);
  // Only the text before the first comma is kept, e.g. "C:\Web,,5" gives "C:\Web".
  return root.substr(0, root.find(','));
}

// A folder code's shell folder: the shared and the user's one, the same where there is one.
struct ShellFolders {
  SpecialFolder all_users;
  SpecialFolder user;
};
// The codes the shell does not answer.
enum class SpecialRule { kBootFolder, kCdRom, kSystemFolder, kWindowsFolder, kQuickLaunch, kWebRoot };
using FolderRule = std::variant<ShellFolders, SpecialRule>;

// For a code with a single folder, the shared and the user's choice both name it.
constexpr ShellFolders Shell(SpecialFolder folder) { return {folder, folder}; }

// By folder code, from 0.
const FolderRule kFolderRules[] = {
    Shell(SpecialFolder::kInternetCache),
    Shell(SpecialFolder::kCookies),
    ShellFolders{SpecialFolder::kCommonDocuments, SpecialFolder::kPersonal},
    ShellFolders{SpecialFolder::kCommonFavorites, SpecialFolder::kFavorites},
    ShellFolders{SpecialFolder::kCommonMusic, SpecialFolder::kMyMusic},
    ShellFolders{SpecialFolder::kCommonPictures, SpecialFolder::kMyPictures},
    ShellFolders{SpecialFolder::kCommonVideo, SpecialFolder::kMyVideo},
    Shell(SpecialFolder::kNetHood),
    Shell(SpecialFolder::kPrintHood),
    SpecialRule::kBootFolder,
    SpecialRule::kCdRom,
    ShellFolders{SpecialFolder::kCommonAdminTools, SpecialFolder::kAdminTools},
    ShellFolders{SpecialFolder::kCommonStartMenu, SpecialFolder::kStartMenu},
    ShellFolders{SpecialFolder::kCommonStartup, SpecialFolder::kStartup},
    ShellFolders{SpecialFolder::kCommonPrograms, SpecialFolder::kPrograms},
    ShellFolders{SpecialFolder::kCommonAppData, SpecialFolder::kAppData},
    Shell(SpecialFolder::kCdBurnArea),
    ShellFolders{SpecialFolder::kCommonDesktopDirectory, SpecialFolder::kDesktop},
    Shell(SpecialFolder::kFonts),
    ShellFolders{SpecialFolder::kProfiles, SpecialFolder::kProfile},
    ShellFolders{SpecialFolder::kCommonProgramFiles, SpecialFolder::kProgramFiles},
    Shell(SpecialFolder::kRecent),
    Shell(SpecialFolder::kSendTo),
    SpecialRule::kSystemFolder,
    Shell(SpecialFolder::kTemplates),
    SpecialRule::kWindowsFolder,
    SpecialRule::kQuickLaunch,
    SpecialRule::kWebRoot,
};

// The CD-ROM, system and Windows folder rules ignore the view; the others read the registry in it.
std::string SpecialFolderOfRule(EngineServices& services, SpecialRule rule, uint32_t registry_view) {
  switch (rule) {
    case SpecialRule::kBootFolder:
      return ReadRegistryText(services, platform::RootKey::kLocalMachine,
                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", "BootDir", registry_view);
    case SpecialRule::kCdRom:
      return FirstCdRomDrive(services);
    case SpecialRule::kSystemFolder:
      return SystemFolder(services);
    case SpecialRule::kWindowsFolder:
      return services.platform.system.SpecialFolderPath(SpecialFolder::kWindows);
    case SpecialRule::kQuickLaunch:
      return QuickLaunch(services, registry_view);
    case SpecialRule::kWebRoot:
      return WebRoot(services, registry_view);
  }
  return "";
}

// Text that is no integer fails the statement through TextToInt.
int32_t CodeParameter(const Statement& statement, size_t k) { return vars::TextToInt(statement.Parameter(k)); }

void GetSystemSettings(Statement& statement) {
  RegistryViewScope view(statement.services);
  RedirectionGuard guard(statement.services);
  // The result variable is created before the code is converted, so it exists even when parameter
  // 2 then fails.
  const std::string name = statement.ResultVariable(statement.Parameter(1));
  const int32_t code = CodeParameter(statement, 2);
  AssignResult(statement, name, SystemSetting(statement.services, code, view.flag()));
}

// NT 6.0 is decided separately: a server with service pack 1 or later is "2008", anything else
// "VISTA". E.g. the 9x family 4.10 is "98", while NT 6.1 or any other unlisted pair is "UNKNOWN".
std::string SystemName(const WindowsVersion& version) {
  struct Named {
    bool nt_family;
    uint32_t major, minor;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {true, 4, 0, "NT4"}, {true, 5, 0, "2000"},  {true, 5, 1, "XP"},     {true, 5, 2, "2003"},
      {false, 4, 0, "95"}, {false, 4, 10, "98"}, {false, 4, 11, "98SE"}, {false, 4, 90, "ME"},
  };
  if (version.nt_family && version.major == 6 && version.minor == 0)
    return version.service_pack >= 1 && version.server ? "2008" : "VISTA";
  for (const Named& named : kNames)
    if (named.nt_family == version.nt_family && named.major == version.major && named.minor == version.minor)
      return named.name;
  return "UNKNOWN";
}

void GetOsOrSpLevel(Statement& statement) {
  RegistryViewScope view(statement.services);
  RedirectionGuard guard(statement.services);
  const std::string name = statement.ResultVariable(statement.Parameter(1));
  const WindowsVersion version = ReadWindowsVersion(statement.services.platform.system);
  AssignResult(statement, name,
               vars::IsTrue(statement.Parameter(2)) ? SystemName(version) : std::to_string(version.service_pack));
}

void GetFolderLocation(Statement& statement) {
  RedirectionGuard guard(statement.services);
  RegistryViewScope view(statement.services);
  const std::string name = statement.ResultVariable(statement.Parameter(1));
  const int32_t code = CodeParameter(statement, 2);
  AssignResult(statement, name,
               FolderLocation(statement.services, code, vars::IsTrue(statement.Parameter(3)), view.flag()));
}

void CheckProcess(Statement& statement) {
  const std::string program = statement.services.variables.Expand(statement.Parameter(1));
  const std::string name = statement.ResultVariable(statement.Parameter(2));
  bool running = false;
  for (const platform::RunningProcess& process : statement.services.platform.processes.List()) {
    // Only each image's file name is compared, ignoring case, so parameter 1 is a bare name:
    // "notepad.exe" matches C:\Windows\notepad.exe.
    if (platform::EqualsIgnoreCase(platform::ExtractFileName(process.image_name), program)) {
      running = true;
      break;
    }
  }
  AssignResult(statement, name, vars::BoolText(running));
}

void CheckService(Statement& statement) {
  auto& variables = statement.services.variables;
  const std::string service = variables.Expand(statement.Parameter(1));
  const std::string computer = variables.Expand(statement.Parameter(2));
  const std::string name = statement.ResultVariable(statement.Parameter(3));
  AssignResult(statement, name,
               ServiceStateText(statement.services.platform.processes.QueryServiceState(computer, service)));
}

}  // namespace

std::string FolderLocation(EngineServices& services, int32_t code, bool all_users, uint32_t registry_view) {
  // Codes 0 to 27 index kFolderRules. Any other code, negative included, answers the empty text,
  // without a trailing backslash.
  if (code < 0 || static_cast<size_t>(code) >= std::size(kFolderRules)) return "";
  const FolderRule& rule = kFolderRules[code];
  std::string path;
  // E.g. code 20 reads CommonFilesDir with all_users and ProgramFilesDir without it; code 2 gives
  // the shared or the user's documents.
  if (const auto* shell = std::get_if<ShellFolders>(&rule))
    path = ShellFolder(services, all_users ? shell->all_users : shell->user, registry_view);
  else
    path = SpecialFolderOfRule(services, std::get<SpecialRule>(rule), registry_view);
  return platform::IncludeTrailingBackslash(path);
}

// kNotInstalled, and any value outside the listed states, answers NOTINSTALLED.
std::string ServiceStateText(platform::ServiceState state) {
  using platform::ServiceState;
  switch (state) {
    case ServiceState::kStopped:
      return "STOPPED";
    case ServiceState::kStartPending:
      return "STARTING";
    case ServiceState::kStopPending:
      return "STOPPING";
    case ServiceState::kRunning:
      return "RUNNING";
    case ServiceState::kContinuePending:
      return "CONTINUE_PENDING";
    case ServiceState::kPausePending:
      return "PAUSE_PENDING";
    case ServiceState::kPaused:
      return "PAUSED";
    case ServiceState::kNotInstalled:
      break;
  }
  return "NOTINSTALLED";
}

void RegisterSystemQueryCommands(CommandTable& table) {
  table.Add("Get System Settings", GetSystemSettings);
  table.Add("Get OS or SP Level", GetOsOrSpLevel);
  table.Add("Get Folder Location", GetFolderLocation);
  table.Add("Check Process", CheckProcess);
  table.Add("Check Service", CheckService);
}

}  // namespace quillset::commands
