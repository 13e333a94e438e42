#include "engine/superseded_caches.h"

#include "commands/uninstall_entry.h"
#include "engine/cache_files.h"
#include "engine/cache_paths.h"
#include "engine/engine.h"
#include "engine/support_folder.h"
#include "platform/text_case.h"
#include "platform/win_path.h"

namespace quillset::engine {
namespace {

// A folder as the disk spells it, with a trailing backslash, so that paths compare whatever
// case or short names a registration was written with.
std::string Spelled(platform::FileSystem& files, const std::string& folder) {
  const std::string path = platform::ExcludeTrailingBackslash(folder);
  const std::string spelled = files.LongPathName(path);
  return platform::IncludeTrailingBackslash(spelled.empty() ? path : spelled);
}

bool Within(const std::string& path, const std::string& folder) {
  return path.size() >= folder.size() && platform::EqualsIgnoreCase(path.substr(0, folder.size()), folder);
}

// Registrations can be edited or damaged, and the folder they name is deleted with everything in
// it: only a folder where this engine keeps caches, and none that the new cache or the running
// engine lives in.
bool MayRemove(Engine& e, const std::string& folder, const std::string& new_folder) {
  auto& files = e.platform.files;
  const std::string spelled = Spelled(files, folder);
  const std::string path = platform::ExcludeTrailingBackslash(spelled);
  if (!IsPlainFolderName(platform::ExtractFileName(path))) return false;
  const std::string parent = platform::ExtractFilePath(path);
  bool below_root = false;
  for (const std::string& root : CacheRoots(e))
    below_root = below_root || platform::EqualsIgnoreCase(Spelled(files, root), parent);
  return below_root && !Within(Spelled(files, new_folder), spelled) &&
         !Within(Spelled(files, e.startup.engine_folder), spelled);
}

// The product the folder's instance data names; empty when it has none that is usable.
std::string OwnerOf(Engine& e, const std::string& folder) {
  return ReadInstanceData(e.platform.files, folder + kInstanceFile).product_code.value_or("");
}

// A product the installer cannot be asked about counts as present: its cache stays.
bool InstalledOrAdvertised(Engine& e, const std::string& product) {
  platform::InstallerFunctions* msi = e.platform.installer.Bind();
  if (!msi || !msi->MsiQueryProductStateA) return true;
  const platform::INSTALLSTATE state = msi->MsiQueryProductStateA(product.c_str());
  return state == platform::msi::kStateDefault || state == platform::msi::kStateAdvertised;
}

}  // namespace

std::vector<SupersededCache> SupersededCaches(Engine& e, const std::string& new_folder) {
  std::vector<SupersededCache> superseded;
  auto& registry = e.platform.registry;
  const platform::RootKey hive = commands::RegistrationHive(e.variables, e.platform.system);
  const std::string product = e.variables.GetVariable("PRODUCTCODE");
  const std::string title = e.variables.GetVariable("TITLE");

  if (!product.empty()) {
    const std::string former = platform::IncludeTrailingBackslash(
        platform::ReadRegistryString(registry, hive, kIdentityKey + product, ""));
    if (!former.empty() && MayRemove(e, former, new_folder) && platform::EqualsIgnoreCase(OwnerOf(e, former), product))
      superseded.push_back({former, ""});
  }
  if (!title.empty()) {
    const std::string replaced =
        platform::ExtractFilePath(commands::RegisteredUninstallProgram(registry, hive, title));
    const std::string owner = replaced.empty() ? std::string() : OwnerOf(e, replaced);
    if (!owner.empty() && !platform::EqualsIgnoreCase(owner, product) && MayRemove(e, replaced, new_folder) &&
        !InstalledOrAdvertised(e, owner))
      superseded.push_back({replaced, owner});
  }
  return superseded;
}

void RemoveAbandonedCaches(Engine& e) {
  auto& files = e.platform.files;
  auto& registry = e.platform.registry;
  const std::string engine_folder = Spelled(files, e.startup.engine_folder);
  for (const std::string& root : CacheRoots(e)) {
    for (const platform::DirectoryEntry& entry : files.ListDirectoryNames(root)) {
      if (!entry.is_directory || entry.is_link || !IsPlainFolderName(entry.name)) continue;
      const std::string folder = Spelled(files, root + entry.name);
      if (!files.FileExists(folder + kRemovalMarker) || Within(engine_folder, folder)) continue;
      // Killed before it unregistered: the entry still leads to the removal, which finishes it.
      const std::string owner = OwnerOf(e, folder);
      bool registered = false;
      for (auto hive : {platform::RootKey::kLocalMachine, platform::RootKey::kCurrentUser}) {
        const std::string named = platform::ReadRegistryString(registry, hive, kIdentityKey + owner, "");
        registered = registered || (!owner.empty() && !named.empty() &&
                                    platform::EqualsIgnoreCase(Spelled(files, named), folder));
      }
      if (!registered) RemoveSupportFolder(files, folder);
    }
  }
}

}  // namespace quillset::engine
