/*
 * Works out the folders where a product's engine cache lives. CacheRoot picks one root in order of
 * priority. It takes OVERRIDECACHE first, then the root named by the identity registration when
 * its last folder is this revision's, then the application data folder of a scope. CacheRoots
 * instead lists every candidate root and leaves the registration out. The folder name appended to
 * a root is the patch folder name from the run state, or else the revision code once
 * IsPlainFolderName accepts it. LookupScope probes the per-user root for the installed ".dat" to
 * choose the root the installed data is read from.
 */
#include "engine/cache_paths.h"

#include <stdexcept>

#include "engine/engine.h"
#include "platform/win_path.h"

namespace quillset::engine {
namespace {

bool NtFamily(Engine& e) { return e.platform.system.GetOsVersion().nt_family; }

std::string Revision(Engine& e) { return e.variables.GetVariable("REVISIONCODE"); }

// The root the identity registration names, when its folder is this revision's.
std::string RegisteredRoot(Engine& e) {
  // The key is looked up under the product code, machine-wide first and then per-user. A key that
  // opens in neither, a value that is not a string, or a folder whose last part is not
  // REVISIONCODE gives an empty root, so CacheRoot falls through to the next choice.
  std::string key = std::string(kIdentityKey) + e.variables.GetVariable("PRODUCTCODE");
  std::unique_ptr<platform::RegistryKey> handle;
  auto& registry = e.platform.registry;
  if (registry.OpenKey(platform::RootKey::kLocalMachine, key, platform::kKeyRead, &handle) != platform::kRegOk &&
      registry.OpenKey(platform::RootKey::kCurrentUser, key, platform::kKeyRead, &handle) != platform::kRegOk)
    return std::string();
  platform::RegistryValue value;
  if (handle->QueryValue("", &value) != platform::kRegOk || value.type != platform::kRegSz) return std::string();
  // The data is cut at its first NUL and its trailing backslash is dropped. For example,
  // "C:\Cache\{R}\" with revision "{R}" passes the check, and the part before "{R}" is returned.
  std::string folder = platform::ExcludeTrailingBackslash(value.data.substr(0, value.data.find('\0')));
  const std::string revision = Revision(e);
  if (revision.empty() || platform::ExtractFileName(folder) != revision) return std::string();
  return platform::ExtractFilePath(folder);
}

std::string ApplicationDataRoot(Engine& e, CacheScope scope) {
  auto& system = e.platform.system;
  // Outside the NT family the scope makes no difference: the common program files folder is used.
  if (!NtFamily(e)) return system.SpecialFolderPath(platform::SpecialFolder::kCommonProgramFiles);
  std::string folder;
  if (scope == CacheScope::kPerMachine) {
    folder = system.SpecialFolderPath(platform::SpecialFolder::kCommonAppData);
  } else {
    folder = system.SpecialFolderPath(platform::SpecialFolder::kLocalAppData);
    // A per-user run prefers the local application data folder and falls back to the roaming one
    // when the system reports none.
    if (folder.empty()) folder = system.SpecialFolderPath(platform::SpecialFolder::kAppData);
  }
  if (!folder.empty()) return platform::IncludeTrailingBackslash(folder);
  // With no folder reported, the desktop's parent stands in, e.g. "C:\Profile\Desktop\" gives
  // "C:\Profile\Application Data\".
  std::string desktop = platform::ExcludeTrailingBackslash(system.SpecialFolderPath(platform::SpecialFolder::kDesktop));
  return platform::ExtractFilePath(desktop) + "Application Data\\";
}

}  // namespace

CacheScope ScopeOfAllUsers(Engine& e) {
  return vars::IsTrue(e.variables.GetVariable("ALLUSERS")) ? CacheScope::kPerMachine : CacheScope::kPerUser;
}

CacheScope ScopeOfUser(Engine& e) {
  return e.platform.system.IsAdministrator() ? CacheScope::kPerMachine : CacheScope::kPerUser;
}

std::string CacheRoot(Engine& e, CacheScope scope) {
  std::string overridden = e.variables.GetVariable("OVERRIDECACHE");
  if (!overridden.empty()) return platform::IncludeTrailingBackslash(overridden);
  std::string registered = RegisteredRoot(e);
  if (!registered.empty()) return registered;
  return ApplicationDataRoot(e, scope);
}

std::vector<std::string> CacheRoots(Engine& e) {
  std::vector<std::string> roots = {ApplicationDataRoot(e, CacheScope::kPerMachine),
                                    ApplicationDataRoot(e, CacheScope::kPerUser)};
  std::string overridden = e.variables.GetVariable("OVERRIDECACHE");
  if (!overridden.empty()) roots.push_back(platform::IncludeTrailingBackslash(overridden));
  return roots;
}

bool IsPlainFolderName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

std::string RevisionFolderName(Engine& e) {
  std::string revision = Revision(e);
  if (!IsPlainFolderName(revision))
    throw std::runtime_error("The revision code '" + revision + "' cannot name an engine cache folder");
  return revision;
}

std::string InstalledDataName(Engine& e) {
  return e.run.patch_folder_name.empty() ? RevisionFolderName(e) : e.run.patch_folder_name;
}

std::string EngineCacheFolder(Engine& e) { return CacheRoot(e, ScopeOfAllUsers(e)) + RevisionFolderName(e) + "\\"; }

CacheScope LookupScope(Engine& e) {
  // Per-user CacheRoot still honours OVERRIDECACHE and the registration, so when either applies
  // both scopes name the same root.
  std::string data = CacheRoot(e, CacheScope::kPerUser) + InstalledDataName(e) + "\\" + e.startup.engine_base_name + ".dat";
  return e.platform.files.FileExists(data) ? CacheScope::kPerUser : CacheScope::kPerMachine;
}

std::string InstalledDataFolder(Engine& e) { return CacheRoot(e, LookupScope(e)) + InstalledDataName(e) + "\\"; }

}  // namespace quillset::engine
