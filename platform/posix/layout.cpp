/*
 * Decides where the runtime keeps its data on a POSIX host and how Windows special folders resolve
 * there. MakeLayout picks either a machine-wide layout under a fixed data folder plus the user's
 * XDG data folder, or a prefix layout where registries, installer data and temp all sit under one
 * normalized root. SpecialFolderPath answers a prefix layout with Windows paths built from the
 * user name and bitness, and otherwise with XDG and system folders turned into Windows form by the
 * PathMap. HOME, the XDG variables and user-dirs.dirs are read afresh on every call.
 */
#include "platform/posix/layout.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillset::platform::posix {

namespace {

const char* const kMachineData = "/var/lib/quillset";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // HOME counts only when it is absolute; otherwise the password entry of the effective user is
  // used, and "/" when there is none.
  if (home && *home == '/') return home;
  if (const passwd* entry = getpwuid(geteuid())) return entry->pw_dir;
  return "/";
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string XdgFolder(const char* variable, const std::string& home, const char* fallback) {
  const char* value = std::getenv(variable);
  // An empty or relative value is ignored, as the XDG base rules require; e.g.
  // XDG_CONFIG_HOME=config falls back to home + "/.config".
  if (value && *value == '/') return value;
  return home + fallback;
}

// A folder of the user's XDG user-dirs file (XDG_DOCUMENTS_DIR="$HOME/Documents"), or the
// fallback below the home folder when the file does not name it.
std::string XdgUserFolder(const std::string& home, const std::string& config, const std::string& key,
                          const char* fallback) {
  // A missing file reads as no lines, so every key falls back.
  std::ifstream in(config + "/user-dirs.dirs");
  for (std::string line; std::getline(in, line);) {
    // A line must start with key=" and end with a quote; the size check keeps the substr below
    // from running negative when the opening quote is also the last character.
    if (line.rfind(key + "=\"", 0) != 0 || line.size() < key.size() + 3 || line.back() != '"') continue;
    // e.g. the line XDG_MUSIC_DIR="$HOME/Music" yields $HOME/Music for key XDG_MUSIC_DIR.
    std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
    // Only a leading $HOME is expanded; a value of exactly "$HOME" gives the home folder itself.
    if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
    // Any other relative value is skipped and later lines are still searched, so the first usable
    // line wins.
    if (!value.empty() && value[0] == '/') return value;
  }
  return home + fallback;
}

std::string HostSpecialFolder(const Layout& layout, SpecialFolder folder) {
  const std::string& home = layout.home;
  // Both base folders are worked out for every folder kind because several cases build on them.
  std::string config = XdgFolder("XDG_CONFIG_HOME", home, "/.config");
  std::string data = XdgFolder("XDG_DATA_HOME", home, "/.local/share");
  switch (folder) {
    case SpecialFolder::kDesktop:
    case SpecialFolder::kDesktopDirectory:
      return XdgUserFolder(home, config, "XDG_DESKTOP_DIR", "/Desktop");
    case SpecialFolder::kPersonal:
      return XdgUserFolder(home, config, "XDG_DOCUMENTS_DIR", "/Documents");
    case SpecialFolder::kMyMusic:
      return XdgUserFolder(home, config, "XDG_MUSIC_DIR", "/Music");
    case SpecialFolder::kMyPictures:
      return XdgUserFolder(home, config, "XDG_PICTURES_DIR", "/Pictures");
    case SpecialFolder::kMyVideo:
      return XdgUserFolder(home, config, "XDG_VIDEOS_DIR", "/Videos");
    case SpecialFolder::kTemplates:
      return XdgUserFolder(home, config, "XDG_TEMPLATES_DIR", "/Templates");
    case SpecialFolder::kInternetCache:
      return XdgFolder("XDG_CACHE_HOME", home, "/.cache");
    // Programs and Start Menu share the applications folder under the user's data folder.
    case SpecialFolder::kPrograms:
    case SpecialFolder::kStartMenu:
      return data + "/applications";
    case SpecialFolder::kStartup:
      return config + "/autostart";
    case SpecialFolder::kFonts:
      return "/usr/share/fonts";
    case SpecialFolder::kCommonStartMenu:
    case SpecialFolder::kCommonPrograms:
      return "/usr/share/applications";
    case SpecialFolder::kCommonStartup:
      return "/etc/xdg/autostart";
    case SpecialFolder::kAppData:
      return config;
    case SpecialFolder::kLocalAppData:
      return data;
    case SpecialFolder::kCommonAppData:
      return kMachineData;
    case SpecialFolder::kWindows:
      return "/usr";
    case SpecialFolder::kSystem:
    case SpecialFolder::kSystemX86:
      return "/usr/lib";
    case SpecialFolder::kProgramFiles:
    case SpecialFolder::kProgramFilesX86:
      return "/opt";
    case SpecialFolder::kCommonProgramFiles:
      return "/opt/common";
    case SpecialFolder::kProfile:
      return home;
    case SpecialFolder::kProfiles:
      // The parent of home, e.g. /home for /home/user.
      return std::filesystem::path(home).parent_path().string();
    case SpecialFolder::kCommonDesktopDirectory:
    case SpecialFolder::kCommonDocuments:
    case SpecialFolder::kCommonFavorites:
    case SpecialFolder::kCommonMusic:
    case SpecialFolder::kCommonPictures:
    case SpecialFolder::kCommonVideo:
      break;  // the host shares no desktop, documents or media between users
    case SpecialFolder::kFavorites:
    case SpecialFolder::kRecent:
    case SpecialFolder::kSendTo:
    case SpecialFolder::kNetHood:
    case SpecialFolder::kPrintHood:
    case SpecialFolder::kCookies:
    case SpecialFolder::kAdminTools:
    case SpecialFolder::kCommonAdminTools:
    case SpecialFolder::kCdBurnArea:
      break;  // the host keeps these as no folder
  }
  // The cases that break land here and answer empty, which SpecialFolderPath passes on without
  // mapping.
  return "";
}

std::string PrefixSpecialFolder(const MachineFacts& facts, SpecialFolder folder) {
  // Every per-user folder in the prefix hangs off this profile path on drive C.
  const std::string profile = "C:\\users\\" + facts.user;
  const std::string roaming_windows = profile + "\\AppData\\Roaming\\Microsoft\\Windows";
  const std::string local_windows = profile + "\\AppData\\Local\\Microsoft\\Windows";
  const std::string start_menu = roaming_windows + "\\Start Menu";
  const std::string common_start_menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu";
  // A 32-bit process on 64-bit Windows sees the x86 program files and the WOW64 system folder.
  const std::string program_files = facts.is_64bit ? "C:\\Program Files (x86)" : "C:\\Program Files";
  switch (folder) {
    case SpecialFolder::kDesktop:
    case SpecialFolder::kDesktopDirectory:
      return profile + "\\Desktop";
    case SpecialFolder::kPersonal:
      return profile + "\\Documents";
    case SpecialFolder::kStartMenu:
      return start_menu;
    case SpecialFolder::kPrograms:
      return start_menu + "\\Programs";
    case SpecialFolder::kStartup:
      return start_menu + "\\Programs\\Startup";
    case SpecialFolder::kFonts:
      return "C:\\windows\\Fonts";
    case SpecialFolder::kCommonStartMenu:
      return common_start_menu;
    case SpecialFolder::kCommonPrograms:
      return common_start_menu + "\\Programs";
    case SpecialFolder::kCommonStartup:
      return common_start_menu + "\\Programs\\Startup";
    case SpecialFolder::kCommonDesktopDirectory:
      return "C:\\users\\Public\\Desktop";
    case SpecialFolder::kCommonDocuments:
      return "C:\\users\\Public\\Documents";
    case SpecialFolder::kAppData:
      return profile + "\\AppData\\Roaming";
    case SpecialFolder::kLocalAppData:
      return profile + "\\AppData\\Local";
    case SpecialFolder::kCommonAppData:
      return "C:\\ProgramData";
    case SpecialFolder::kWindows:
      return "C:\\windows";
    case SpecialFolder::kSystem:
      return "C:\\windows\\system32";  // a 32-bit process reaches it redirected
    case SpecialFolder::kSystemX86:
      return facts.is_64bit ? "C:\\windows\\syswow64" : "C:\\windows\\system32";
    case SpecialFolder::kProgramFiles:
      return program_files;
    case SpecialFolder::kProgramFilesX86:
      // A 32-bit machine has no separate x86 folder, so it answers empty.
      return facts.is_64bit ? program_files : "";
    case SpecialFolder::kCommonProgramFiles:
      return program_files + "\\Common Files";
    case SpecialFolder::kProfile:
      return profile;
    case SpecialFolder::kProfiles:
      return "C:\\users";
    case SpecialFolder::kFavorites:
      return profile + "\\Favorites";
    case SpecialFolder::kCommonFavorites:
      return "C:\\users\\Public\\Favorites";
    case SpecialFolder::kMyMusic:
      return profile + "\\Music";
    case SpecialFolder::kCommonMusic:
      return "C:\\users\\Public\\Music";
    case SpecialFolder::kMyPictures:
      return profile + "\\Pictures";
    case SpecialFolder::kCommonPictures:
      return "C:\\users\\Public\\Pictures";
    case SpecialFolder::kMyVideo:
      return profile + "\\Videos";
    case SpecialFolder::kCommonVideo:
      return "C:\\users\\Public\\Videos";
    case SpecialFolder::kRecent:
      return roaming_windows + "\\Recent";
    case SpecialFolder::kSendTo:
      return roaming_windows + "\\SendTo";
    case SpecialFolder::kTemplates:
      return roaming_windows + "\\Templates";
    case SpecialFolder::kNetHood:
      return roaming_windows + "\\Network Shortcuts";
    case SpecialFolder::kPrintHood:
      return roaming_windows + "\\Printer Shortcuts";
    case SpecialFolder::kCookies:
      return roaming_windows + "\\Cookies";
    case SpecialFolder::kInternetCache:
      return local_windows + "\\Temporary Internet Files";
    case SpecialFolder::kCdBurnArea:
      return local_windows + "\\Burn\\Burn";
    case SpecialFolder::kAdminTools:
      return start_menu + "\\Programs\\Administrative Tools";
    case SpecialFolder::kCommonAdminTools:
      return common_start_menu + "\\Programs\\Administrative Tools";
  }
  // Reached only for a value outside the listed cases, since each listed case returns.
  return "";
}

}  // namespace

Layout MakeLayout(const std::string& prefix) {
  Layout layout;
  layout.home = HomeFolder();
  // Without a prefix, machine data goes under the fixed folder and the user's registry under the
  // XDG data folder.
  if (prefix.empty()) {
    layout.machine_registry = std::string(kMachineData) + "/registry";
    layout.installer = std::string(kMachineData) + "/installer";
    layout.user_registry = XdgFolder("XDG_DATA_HOME", layout.home, "/.local/share") + "/quillset/registry";
    layout.temp_parent = "/tmp";
    return layout;
  }
  // The prefix is made absolute against the working directory and normalized, so "./p/" and "p"
  // name the same root once the trailing slash is trimmed.
  std::string root = std::filesystem::absolute(prefix).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  layout.prefix = root;
  layout.machine_registry = root + "/registry";
  // In a prefix both registry paths are the same folder.
  layout.user_registry = root + "/registry";
  layout.installer = root + "/installer";
  layout.temp_parent = root + "/drive_c/tmp";
  return layout;
}

std::string SpecialFolderPath(const Layout& layout, const PathMap& paths, const MachineFacts& facts,
                              SpecialFolder folder) {
  // A prefix ignores the host folders and the PathMap entirely.
  if (!layout.prefix.empty()) return PrefixSpecialFolder(facts, folder);
  std::string host = HostSpecialFolder(layout, folder);
  // Empty stays empty rather than being mapped, so callers can tell a missing folder from a mapped
  // one.
  return host.empty() ? host : paths.ToWindows(host);
}

std::string NativeProgramFilesPath(const Layout& layout, const PathMap& paths, const MachineFacts& facts, bool common) {
  // Only here does a 64-bit prefix answer the native Program Files; SpecialFolderPath alone
  // answers the x86 folder, e.g. "C:\Program Files (x86)".
  if (!layout.prefix.empty() && facts.is_64bit) return common ? "C:\\Program Files\\Common Files" : "C:\\Program Files";
  // Without a prefix, or with a 32-bit one, the ordinary special folder is the answer.
  return SpecialFolderPath(layout, paths, facts, common ? SpecialFolder::kCommonProgramFiles : SpecialFolder::kProgramFiles);
}

}  // namespace quillset::platform::posix
