#include "engine/engine_cache.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "commands/uninstall_entry.h"
#include "engine/cache_files.h"
#include "engine/cache_paths.h"
#include "engine/engine.h"
#include "engine/superseded_caches.h"
#include "engine/support_folder.h"
#include "platform/renderer_library.h"
#include "platform/text_case.h"
#include "platform/win_path.h"

namespace quillset::engine {
namespace {

constexpr const char* kAdvertisementMarker = "__ad";

// Compression follows KVOR_COMPRESS_INSTALLER_CACHE; the folder's other bits stay.
void SetCacheAttributes(Engine& e, const std::string& folder, bool hidden) {
  auto& files = e.platform.files;
  auto attributes = files.GetAttributes(folder);
  if (!attributes) return;
  uint32_t bits = *attributes & ~uint32_t{platform::kAttributeNormal | platform::kAttributeDirectory};
  if (hidden) bits |= platform::kAttributeHidden;
  if (vars::IsTrue(e.variables.GetVariable("KVOR_COMPRESS_INSTALLER_CACHE")))
    bits |= platform::kAttributeCompressed;
  else
    bits &= ~uint32_t{platform::kAttributeCompressed};
  files.SetAttributes(folder, bits);
}

bool SamePath(platform::FileSystem& files, const std::string& a, const std::string& b) {
  return platform::EqualsIgnoreCase(files.LongPathName(a), files.LongPathName(b));
}

// The cached engine refreshing its own cache copies nothing onto itself: a copy onto its own
// source would empty the file.
void CopyIntoCache(Engine& e, const std::string& source, const std::string& target) {
  auto& files = e.platform.files;
  if (!files.FileExists(source) || SamePath(files, source, target)) return;
  files.SetAttributes(target, platform::kAttributeNormal);
  // A copy cut short by a run that dies is never left where the uninstall entry points.
  platform::CopyFileReplacing(files, source, target);
}

void SetString(platform::RegistryKey& key, const std::string& name, const std::string& data) {
  key.SetValue({name, platform::kRegSz, data});
}

void Register(Engine& e, const std::string& folder) {
  e.run.cache_variables = {};  // the identity registration moves the cache root
  auto& registry = e.platform.registry;
  auto& v = e.variables;
  const auto& script = e.script;
  const platform::RootKey hive = commands::RegistrationHive(e.variables, e.platform.system);
  const std::string engine_file = platform::ExtractFileName(e.startup.engine_path);
  const std::string product = v.GetVariable("PRODUCTCODE");
  const std::string title = v.GetVariable("TITLE");
  // The cache's own record first: registrations cut short (a full disk) then point to a cache
  // that names its instance, and the entry leads to a removal that finds it.
  WriteTextLines(e.platform.files, folder + kInstanceFile, {product, v.GetVariable("REVISIONCODE"), title});
  std::unique_ptr<platform::RegistryKey> key;
  platform::OsVersion os = e.platform.system.GetOsVersion();
  if (os.nt_family && os.major >= 5 && !product.empty() &&
      registry.CreateKey(hive, platform::kUninstallKey + product, platform::kKeyWrite, &key) == platform::kRegOk)
    SetString(*key, "UninstallString", folder + engine_file);  // base name + ".exe" on Windows
  // Without a title the values would land in the uninstall key itself.
  if (!title.empty() &&
      registry.CreateKey(hive, platform::kUninstallKey + title, platform::kKeyWrite, &key) == platform::kRegOk) {
    SetString(*key, "DisplayIcon", folder + engine_file);
    SetString(*key, "DisplayName", title);
    SetString(*key, "UninstallString", commands::UninstallCommand(folder + engine_file));
    SetString(*key, "ModifyPath", folder + engine_file);
    SetString(*key, "Publisher", script.company);
    SetString(*key, "Contact", script.contact);
    SetString(*key, "HelpLink", script.help_link);
    SetString(*key, "URLUpdateInfo", script.update_link);
    SetString(*key, "Comments", script.comments);
    SetString(*key, "InstallLocation", v.ExpandPath(v.GetVariable("TARGETDIR")));
  }
  if (!product.empty() && registry.CreateKey(hive, kIdentityKey + product, platform::kKeyWrite, &key) == platform::kRegOk)
    SetString(*key, "", folder);
}

// Deletes the key and then its parents while they hold nothing, up to the path's first key
// (SOFTWARE), which stays: the maker's keys above the registration are made by registering and
// have no other owner.
void DeleteKeyAndEmptyParents(platform::Registry& registry, platform::RootKey hive, std::string path) {
  if (registry.DeleteKey(hive, path, 0) != platform::kRegOk) return;
  for (size_t cut = path.rfind('\\'); cut != std::string::npos && path.find('\\') < cut; cut = path.rfind('\\')) {
    path.resize(cut);
    std::unique_ptr<platform::RegistryKey> key;
    std::vector<std::string> subkeys;
    std::vector<platform::RegistryValue> values;
    if (registry.OpenKey(hive, path, platform::kKeyRead, &key) != platform::kRegOk ||
        key->EnumSubKeys(&subkeys) != platform::kRegOk || key->EnumValues(&values) != platform::kRegOk ||
        !subkeys.empty() || !values.empty())
      return;
    key.reset();
    if (registry.DeleteKey(hive, path, 0) != platform::kRegOk) return;
  }
}

void DeleteIdentityRegistration(platform::Registry& registry, const std::string& product) {
  for (auto hive : {platform::RootKey::kLocalMachine, platform::RootKey::kCurrentUser})
    DeleteKeyAndEmptyParents(registry, hive, kIdentityKey + product);
}

void Unregister(Engine& e) {
  e.run.cache_variables = {};
  auto& registry = e.platform.registry;
  const std::string title = e.variables.GetVariable("TITLE");
  const std::string product = e.variables.GetVariable("PRODUCTCODE");
  if (!title.empty()) {
    for (auto hive : {platform::RootKey::kLocalMachine, platform::RootKey::kCurrentUser})
      registry.DeleteKey(hive, platform::kUninstallKey + title, 0);
  }
  if (!product.empty()) DeleteIdentityRegistration(registry, product);
}

// The folder's content, then the folder. Something in it that cannot be deleted yet (on Windows
// a running engine) leaves the folder, which is moved out of the way to "~N" beside it, so that
// a later installation starts from no cache.
void RemoveCacheFolder(Engine& e, const std::string& folder) {
  auto& files = e.platform.files;
  RemoveSupportFolder(files, folder);
  const std::string path = platform::ExcludeTrailingBackslash(folder);
  if (!files.DirectoryExists(path)) return;
  const std::string parent = platform::ExtractFilePath(path);
  for (int n = 0;; ++n) {
    std::string aside = parent + "~" + std::to_string(n);
    if (files.DirectoryExists(aside) || files.FileExists(aside)) continue;
    files.MoveFile(path, aside);
    return;
  }
}

// The marker file of media mode 2 is named after the product code.
std::string MarkerFile(Engine& e, const std::string& folder) {
  std::string product = e.variables.GetVariable("PRODUCTCODE");
  return IsPlainFolderName(product) ? folder + product : std::string();
}

struct CacheCopy {
  std::string source, target;
};

// The files a cache takes from the setup, as they are copied into folder.
std::vector<CacheCopy> CacheCopies(Engine& e, const std::string& folder) {
  const auto& s = e.startup;
  const std::string base = s.engine_folder + s.engine_base_name;
  const msi::InstanceState& instance = e.run.instance;
  return {{s.engine_path, folder + platform::ExtractFileName(s.engine_path)},
          {instance.edited_package.empty() ? s.package_source : instance.edited_package,
           folder + s.engine_base_name + ".msi"},
          {base + ".res", folder + s.engine_base_name + ".res"},
          {s.engine_folder + "zep.lib", folder + "zep.lib"},
          // The window system's renderer travels with the engine: maintenance runs show the wizard too.
          {s.engine_folder + platform::kRendererLibraryFile, folder + platform::kRendererLibraryFile},
          {s.engine_folder + "setup.bmp", folder + "setup.bmp"}};
}

void WriteCache(Engine& e, const std::string& folder) {
  auto& files = e.platform.files;
  const auto& s = e.startup;
  // Found through the registrations that Register is about to rewrite.
  const std::vector<SupersededCache> superseded = SupersededCaches(e, folder);
  files.CreateDirectories(folder);
  files.DeleteFile(folder + kRemovalMarker);
  SetCacheAttributes(e, folder, false);
  if (e.script.media_mode == script::kMediaInEngineCache) {
    std::string marker = MarkerFile(e, folder);
    if (!marker.empty()) platform::WriteWholeFile(files, marker, "");
  }
  for (const CacheCopy& copy : CacheCopies(e, folder)) CopyIntoCache(e, copy.source, copy.target);

  const std::string data = folder + s.engine_base_name;
  WriteEngineCacheData(e, data + ".dat", true);
  WriteTextLines(files, data + ".par", e.run.records.parameter_file);
  if (e.localization.active())
    WriteTextLines(files, data + ".lan", {e.localization.current_language()});
  else
    files.DeleteFile(data + ".lan");
  e.run.cache_fully_written = true;
  e.run.cache_writing_suppressed = false;
  // An entry that pointed to no engine would fail whoever starts it: a cache that could not
  // take its engine (a full disk) registers nothing and leaves earlier registrations as they are.
  const std::string cached_engine = folder + platform::ExtractFileName(s.engine_path);
  if (!files.FileExists(cached_engine)) {
    e.trace.Write("    The engine cannot be copied to " + cached_engine +
                  ": the product gets no uninstall entry, and its setup must be started again to change or remove it.");
    return;
  }
  // Registered last: the uninstall entry points to a cache that is complete.
  Register(e, folder);
  for (const SupersededCache& old : superseded) {
    if (!old.retired_product.empty()) DeleteIdentityRegistration(e.platform.registry, old.retired_product);
    RemoveCacheFolder(e, old.folder);
  }
}

}  // namespace

std::string EngineCacheRoomShortage(Engine& e) {
  auto& files = e.platform.files;
  std::string folder;
  try {
    folder = EngineCacheFolder(e);
  } catch (const std::exception&) {
    return "";  // the cache write reports what is wrong with its folder
  }
  // Each copy is written beside its old file before it replaces it; the installer keeps a copy
  // of the package too; the cache's own data files and registrations take little.
  constexpr uint64_t kDataRoom = 256 * 1024;
  uint64_t growth = kDataRoom, largest = 0;
  for (const CacheCopy& copy : CacheCopies(e, folder)) {
    if (SamePath(files, copy.source, copy.target)) continue;
    const uint64_t size = files.FileSize(copy.source).value_or(0);
    const uint64_t old_size = files.FileSize(copy.target).value_or(0);
    if (size > old_size) growth += size - old_size;
    largest = std::max(largest, std::min(size, old_size));
    if (copy.target.ends_with(".msi")) growth += size;
  }
  const uint64_t needed = growth + largest;
  const std::optional<uint64_t> free = files.FreeSpace(folder);
  if (!free || *free >= needed) return "";
  return "There is not enough disk space for the engine cache in " + folder + ": " + std::to_string(needed / 1024) +
         " KB are needed, " + std::to_string(*free / 1024) + " KB are free";
}

bool HasAdvertisementMarker(Engine& e) {
  return e.platform.files.DirectoryExists(EngineCacheFolder(e) + kAdvertisementMarker);
}

void WriteEngineCache(Engine& e, bool install, bool remove) {
  auto& files = e.platform.files;
  const std::string folder = EngineCacheFolder(e);
  const std::string marker = folder + kAdvertisementMarker;
  if (!install && !remove) {
    files.CreateDirectories(marker);
    SetCacheAttributes(e, marker, false);
  } else {
    files.RemoveDirectory(marker);
  }
  if (!install && remove)
    RemoveEngineCache(e);
  else
    WriteCache(e, folder);
}

// The registrations go first: a run that dies half-way through leaves a cache that nothing
// points to, never an uninstall entry pointing to an engine that is gone.
void RemoveEngineCache(Engine& e) {
  auto& files = e.platform.files;
  const std::string folder = EngineCacheFolder(e);
  if (files.DirectoryExists(folder)) platform::WriteWholeFile(files, folder + kRemovalMarker, "");
  Unregister(e);
  if (e.script.media_mode == script::kMediaInEngineCache) {
    std::string marker = MarkerFile(e, folder);
    if (!marker.empty()) files.DeleteFile(marker);
  }
  RemoveCacheFolder(e, folder);
  e.run.cache_writing_suppressed = true;
}

void WriteEngineCacheAtEnd(Engine& e) {
  if (e.run.cache_writing_suppressed) return;
  if (e.run.patch_folder_name.empty() && !IsPlainFolderName(e.variables.GetVariable("REVISIONCODE"))) return;
  auto& files = e.platform.files;
  const std::string folder = InstalledDataFolder(e);
  SetCacheAttributes(e, folder, true);
  if (e.run.records.persisted_variables.empty()) return;
  const std::string data = folder + e.startup.engine_base_name + ".dat";
  // Only a full write creates anything: a run that installed nothing leaves no folder behind.
  if (e.run.cache_fully_written) {
    files.CreateDirectories(folder);
    WriteEngineCacheData(e, data, true);
  } else if (files.FileExists(data)) {
    WriteEngineCacheData(e, data, false);
  }
}

}  // namespace quillset::engine
