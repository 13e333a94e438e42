// The engine cache inside the test process: an engine prepared as start-up leaves it, over the
// posix platform on a private prefix, with an installer service double that answers what the
// product's state and package code are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "commands/uninstall_entry.h"
#include "engine/bootstrap.h"
#include "engine/cache_files.h"
#include "engine/cache_paths.h"
#include "engine/engine.h"
#include "engine/engine_cache.h"
#include "engine/predefined_variables.h"
#include "engine/superseded_caches.h"
#include "platform/posix/posix_platform.h"
#include "platform/win_path.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/test_support.h"
#include "vars/integer_text.h"

namespace quillset::engine {
namespace {

using testing::TempDir;

// The product code that both the script and the starting instance carry in every test unless one
// overrides it.
constexpr const char* kProduct = "{6A1F0C3B-2D4E-4F5A-8B9C-0D1E2F3A4B5C}";
constexpr const char* kRevision = "{11111111-2222-3333-4444-555555555555}";
// The setup folder that most engines start from; MakeSetup fills it with the engine and its
// companions.
constexpr const char* kMedia = "C:\\media\\";
// The codes a new instance takes.
constexpr const char* kNewProduct = "{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}";
constexpr const char* kNewRevision = "{1B2C3D4E-5F60-4172-93A4-B5C6D7E8F90A}";

// Answers the engine's installer queries through the function table that `Bind` returns. The
// product state comes from `state` or a per-product entry, and the package code from
// `package_code`.
class FakeInstaller : public platform::Installer {
 public:
  // The state of every product but those given their own.
  platform::INSTALLSTATE state = platform::msi::kStateUnknown;
  // States given here win over `state` for their product codes; this lets one case keep an old
  // product installed while another has it unknown.
  std::map<std::string, platform::INSTALLSTATE> product_states;
  std::string package_code;

  FakeInstaller() {
    // The product's own entry is looked up first; any product without one gets the shared `state`.
    functions_.MsiQueryProductStateA = [this](platform::LPCSTR product) {
      auto own = product_states.find(product);
      return own == product_states.end() ? state : own->second;
    };
    functions_.MsiGetProductInfoA = [this](platform::LPCSTR, platform::LPCSTR attribute, platform::LPSTR buffer,
                                           platform::DWORD* size) -> platform::UINT {
      // Only the "PackageCode" attribute is answered. The buffer must hold the code plus its NUL,
      // so with a 38-character code `*size` has to be at least 39, or the call fails with
      // kErrorUnknownProduct.
      if (std::strcmp(attribute, "PackageCode") != 0 || *size <= package_code.size()) return platform::msi::kErrorUnknownProduct;
      // Copies the terminating NUL as well; the size written back on the next line leaves it out.
      std::memcpy(buffer, package_code.c_str(), package_code.size() + 1);
      *size = static_cast<platform::DWORD>(package_code.size());
      return 0;
    };
  }
  // The table belongs to this object, so the returned pointer stays valid as long as the installer
  // does.
  platform::InstallerFunctions* Bind() override { return &functions_; }

 private:
  platform::InstallerFunctions functions_;
};

// The real file system, except that chosen files cannot be deleted (a running program) and a
// chosen folder has no room for copies.
class FilesInUse : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Paths compared by their long names, so a short and a long spelling of the same file both count
  // as busy.
  std::vector<std::string> in_use;
  // Called before every deletion, with the file's path.
  std::function<void(const std::string&)> before_delete;

  // Copies into this folder fail, as on a full disk.
  std::string full_folder;
  // The free space every drive reports, when set.
  std::optional<uint64_t> free_space;

  // When `free_space` is set, every path reports that figure; otherwise the real file system
  // answers.
  std::optional<uint64_t> FreeSpace(const std::string& p) override {
    return free_space ? free_space : real_.FreeSpace(p);
  }

  bool CopyFile(const std::string& from, const std::string& to, bool overwrite) override {
    // A prefix match: every destination inside `full_folder`, at any depth, fails as a full disk
    // would, without touching the real file system.
    if (!full_folder.empty() && to.starts_with(full_folder)) return false;
    return real_.CopyFile(from, to, overwrite);
  }
  bool DeleteFile(const std::string& p) override {
    // The hook runs before the busy check, so it also sees deletions that are about to fail. A
    // hook that throws stops the deletion where it stands, which is how tests stand in for a
    // killed process.
    if (before_delete) before_delete(p);
    for (const auto& busy : in_use)
      if (real_.LongPathName(busy) == real_.LongPathName(p)) return false;
    return real_.DeleteFile(p);
  }
};

// One simulated machine: a private prefix holding its profile, the posix platform built on it, and
// a Platform made from that platform's parts but with FilesInUse and FakeInstaller put in their
// place.
struct Machine {
  // The default profile makes the user no administrator; the tests accordingly find entries under
  // the current user and caches under local application data.
  explicit Machine(const std::string& profile = "administrator=FALSE\n") {
    testing::WriteFile(prefix / "machine.profile", profile);
    host = platform::posix::CreatePosixPlatform({prefix.path(), {"/usr/bin/test"}});
    auto& p = host->platform();
    files = std::make_unique<FilesInUse>(p.files);
    // The Platform keeps references to the wrapped file system and the fake installer, so tests
    // reach their switches through `files` and `installer` while the engine sees only the
    // Platform.
    platform.reset(new platform::Platform{*files, p.system, p.registry, p.dialogs, p.libraries, p.http, p.processes,
                                          installer});
  }
  // A missing file reads as "<missing>", which differs from every expected content, the empty text
  // included.
  std::string Read(const std::string& path) { return platform::ReadWholeFile(*files, path).value_or("<missing>"); }
  void Write(const std::string& path, const std::string& text) {
    files->CreateDirectories(platform::ExtractFilePath(path));
    // ASSERT in a void helper returns only from this function; the test goes on after a failed
    // write.
    ASSERT_TRUE(platform::WriteWholeFile(*files, path, text)) << path;
  }
  // An absent value comes back as "", which is how the tests check that an entry is gone.
  std::string Value(platform::RootKey root, const std::string& key, const std::string& name) {
    return platform::ReadRegistryString(platform->registry, root, key, name);
  }
  std::string LocalAppData() { return platform->system.SpecialFolderPath(platform::SpecialFolder::kLocalAppData); }

  // Members are destroyed in reverse order, so `platform` goes before the files, installer and
  // host it refers to, and the prefix folder is removed last.
  TempDir prefix;
  std::unique_ptr<platform::posix::PosixPlatform> host;
  FakeInstaller installer;
  std::unique_ptr<FilesInUse> files;
  std::unique_ptr<platform::Platform> platform;
};

// A setup folder holding the engine and its companions.
void MakeSetup(Machine& m, const std::string& folder) {
  // Each file holds "content of " plus its own name, so a copy can be traced to its source and a
  // stale one told from a new one.
  for (const char* name : {"setup.exe", "setup.msi", "setup.res", "zep.lib", "setup.bmp"})
    m.Write(folder + name, std::string("content of ") + name);
}

// The engine as start-up leaves it before bootstrap: started from folder + "setup.exe".
std::unique_ptr<Engine> StartedEngine(Machine& m, const std::string& folder, int media_mode = 1) {
  auto e = std::make_unique<Engine>(*m.platform);
  e->startup.engine_path = folder + "setup.exe";
  e->startup.engine_folder = folder;
  e->startup.engine_base_name = "setup";
  // The data folder lies below the engine's folder; an installation at kMedia therefore expects
  // DATADIR to be "C:\\media\\data\\".
  e->startup.data_folder = folder + "data\\";
  e->startup.package_source = folder + "setup.msi";
  auto& script = e->script;
  script.product_code = kProduct;
  script.revision_code = kRevision;
  script.title = "Demo";
  script.company = "Orvandel Demo Co";
  script.contact = "Ann Example";
  // Mode 1 is the default; other tests pass 2 (data kept in the cache) and 3 (the installed
  // product found through its uninstall entry).
  script.media_mode = media_mode;
  // Name and size pairs: Program is 1000 and Help is 250, the figures behind the installed sizes
  // checked later.
  script.component_definitions = {"Program", "1000", "Help", "250"};
  e->components.SetDefinitions(script.component_definitions);
  e->run.instance.product_code = kProduct;
  e->run.instance.revision_code = kRevision;
  // Clearing the variables first leaves only what the pre-initialization step defines, as at a
  // real start.
  e->variables.manager().Clear();
  DefinePreInitializationVariables(*e);
  return e;
}

// Bootstrap and the initialization that follows it in a run.
void Boot(Engine& e) {
  Bootstrap(e);
  // Defined after Bootstrap, as in a run; together with Program and Help this gives the three
  // component names counted after a second bootstrap.
  e.components.DefineComponent(std::string(commands::kPredefinedComponent), "", true);
  DefineInitializationVariables(e);
}

TEST(EngineCache, CacheRootFollowsTheOverrideTheRegisteredIdentityAndTheScope) {
  Machine m;
  auto e = StartedEngine(m, kMedia);
  Boot(*e);
  const std::string machine_root = m.platform->system.SpecialFolderPath(platform::SpecialFolder::kCommonAppData);
  const std::string user_root = m.LocalAppData();
  // The per-user identity key of this product; its default value names a cache folder.
  const std::string identity = std::string(kIdentityKey) + kProduct;
  struct Case {
    const char* name;
    std::string override_value, registered;
    std::string machine, user;
  } cases[] = {
      {"application data folders", "", "", machine_root, user_root},
      {"override without its backslash", "D:\\cache", "", "D:\\cache\\", "D:\\cache\\"},
      {"registered folder of this revision", "", std::string("C:\\elsewhere\\") + kRevision + "\\", "C:\\elsewhere\\",
       "C:\\elsewhere\\"},
      {"registered folder of another revision", "", "C:\\elsewhere\\{OTHER}\\", machine_root, user_root},
  };
  // One engine serves every case: each case sets the override and rebuilds the registration from
  // nothing before asking.
  for (const auto& c : cases) {
    e->variables.SetVariable("OVERRIDECACHE", c.override_value, "test");
    // Deleting the key first keeps a previous case's registration from deciding this one.
    m.platform->registry.DeleteKey(platform::RootKey::kCurrentUser, identity, 0);
    if (!c.registered.empty()) {
      std::unique_ptr<platform::RegistryKey> key;
      ASSERT_EQ(m.platform->registry.CreateKey(platform::RootKey::kCurrentUser, identity, platform::kKeyWrite, &key), 0);
      // The empty value name writes the key's default value, which is where a cache folder is
      // registered.
      key->SetValue({"", platform::kRegSz, c.registered});
    }
    EXPECT_EQ(CacheRoot(*e, CacheScope::kPerMachine), c.machine) << c.name;
    EXPECT_EQ(CacheRoot(*e, CacheScope::kPerUser), c.user) << c.name;
  }
}

TEST(EngineCache, InstallationWritesTheCacheThatMaintenanceReadsBackAndRemovalTakesAway) {
  Machine m;
  MakeSetup(m, kMedia);
  auto first = StartedEngine(m, kMedia);
  Boot(*first);
  auto& v = first->variables;
  // The per-user cache is the revision code as a folder below local application data.
  const std::string cache = m.LocalAppData() + kRevision + "\\";
  const std::string documents = m.platform->system.SpecialFolderPath(platform::SpecialFolder::kPersonal);
  EXPECT_EQ(v.GetVariable("MAINTENANCE"), "FALSE");
  EXPECT_EQ(v.GetVariable("NEWINSTANCE"), "FALSE");
  EXPECT_EQ(v.GetVariable("ALLUSERS"), "FALSE");
  // With no choice made, TARGETDIR is the title as a folder inside the parent of the documents
  // folder.
  EXPECT_EQ(v.GetVariable("TARGETDIR"),
            platform::ExtractFilePath(platform::ExcludeTrailingBackslash(documents)) + "Demo\\");
  EXPECT_EQ(v.GetVariable("ENGINECACHE"), cache);
  EXPECT_EQ(v.GetVariable("UNINSTALLLINK"), cache + "setup.exe");
  EXPECT_EQ(v.GetVariable("DATADIR"), std::string(kMedia) + "data\\");

  // The run's choices: a component left out, a kept variable with a line break, a parameter.
  first->components.DefineComponent("Program", "", true);
  first->components.DefineComponent("Help", "", false);
  v.SetVariable("TARGETDIR", "C:\\Demo\\", "test");
  v.SetVariable("SERIAL", "a\r\nb", "test");
  first->run.records.persisted_variables = {"SERIAL"};
  first->run.records.parameter_file = {"AInstallFiles1", "TRUE"};
  // With true and false the cache is written as an installation's; this is the form that registers
  // the uninstall and identity entries checked below.
  WriteEngineCache(*first, true, false);
  WriteEngineCacheAtEnd(*first);

  for (const char* name : {"setup.exe", "setup.msi", "setup.res", "zep.lib", "setup.bmp"})
    EXPECT_EQ(m.Read(cache + name), std::string("content of ") + name);
  // The kept SERIAL is written with "$NEWLINE$" in place of its CR LF, so each value keeps to one
  // line of the file.
  EXPECT_EQ(m.Read(cache + "setup.dat"),
            "KVOR-PREDEF-COMPONENT\r\nProgram\r\nHelp\r\n$\r\nTRUE\r\nTRUE\r\nFALSE\r\n$\r\n$\r\n$\r\n$\r\n"
            "Program\r\n1000\r\nHelp\r\n250\r\nKVOR-PREDEF-COMPONENT\r\n0\r\n$\r\n"
            "C:\\Demo\\\r\nFALSE\r\nDemo\r\n\r\nSERIAL\r\na$NEWLINE$b\r\nKVOR64WOW\r\nWin32\r\nOVERRIDECACHE\r\n\r\n");
  EXPECT_EQ(m.Read(cache + "setup.par"), "AInstallFiles1\r\nTRUE\r\n");
  EXPECT_EQ(m.Read(cache + "instance.dat"), std::string(kProduct) + "\r\n" + kRevision + "\r\nDemo\r\n");
  // The setup folder holds no setup.lan, so there is none to copy.
  EXPECT_FALSE(m.files->FileExists(cache + "setup.lan"));
  auto attributes = m.files->GetAttributes(cache);
  ASSERT_TRUE(attributes);
  // Only the two attribute bits are masked out, so other attributes on the folder do not matter.
  EXPECT_EQ(*attributes & (platform::kAttributeHidden | platform::kAttributeCompressed),
            platform::kAttributeHidden | platform::kAttributeCompressed);

  const auto user = platform::RootKey::kCurrentUser;
  const std::string entry = std::string(platform::kUninstallKey) + "Demo";
  // Each value under the title's uninstall entry points back at the cached engine; nothing is
  // written under the local machine, because the user is no administrator.
  EXPECT_EQ(m.Value(user, entry, "UninstallString"), "\"" + cache + "setup.exe\" REMOVE=TRUE MODIFY=FALSE");
  EXPECT_EQ(m.Value(user, entry, "ModifyPath"), cache + "setup.exe");
  EXPECT_EQ(m.Value(user, entry, "DisplayName"), "Demo");
  EXPECT_EQ(m.Value(user, entry, "Publisher"), "Orvandel Demo Co");
  EXPECT_EQ(m.Value(user, entry, "Contact"), "Ann Example");
  EXPECT_EQ(m.Value(user, entry, "InstallLocation"), "C:\\Demo\\");
  // A second entry keyed by the product code carries only the bare engine path.
  EXPECT_EQ(m.Value(user, std::string(platform::kUninstallKey) + kProduct, "UninstallString"), cache + "setup.exe");
  EXPECT_EQ(m.Value(user, std::string(kIdentityKey) + kProduct, ""), cache);
  EXPECT_EQ(m.Value(platform::RootKey::kLocalMachine, entry, "DisplayName"), "");

  // The cached engine started later: the product is installed with this package.
  m.installer.state = platform::msi::kStateDefault;
  m.installer.package_code = kRevision;
  auto again = StartedEngine(m, cache);
  Boot(*again);
  auto& w = again->variables;
  EXPECT_EQ(w.GetVariable("MAINTENANCE"), "TRUE");
  EXPECT_EQ(w.GetVariable("NEEDSUPGRADE"), "FALSE");
  // instance.dat lies beside the cached engine, so this run is no new instance.
  EXPECT_EQ(w.GetVariable("NEWINSTANCE"), "FALSE") << "instance.dat lies beside the cached engine";
  EXPECT_EQ(w.GetVariable("TARGETDIR"), "C:\\Demo\\");
  // The stored value is read back as written: "$NEWLINE$" stays in the variable.
  EXPECT_EQ(w.GetVariable("SERIAL"), "a$NEWLINE$b");
  EXPECT_EQ(again->run.records.persisted_variables, std::vector<std::string>{"SERIAL"});
  EXPECT_TRUE(again->components.GetComponentState("Program"));
  EXPECT_FALSE(again->components.GetComponentState("Help"));
  // Only Program is selected, so the installed size is 1000; Help's 250 is not counted.
  EXPECT_EQ(again->components.installed_size(), 1000);
  EXPECT_EQ(again->run.records.parameter_file, (std::vector<std::string>{"AInstallFiles1", "TRUE"}));

  // Bootstrap run again (a moved cache, a new instance) adds nothing twice; refreshing its own
  // cache copies nothing onto itself, and the data stays as it was.
  const std::string installed_data = m.Read(cache + "setup.dat");
  Bootstrap(*again);
  // Predefined component, Program and Help: a second bootstrap defines none of them again.
  EXPECT_EQ(again->components.names().size(), 3u);
  WriteEngineCache(*again, true, false);
  EXPECT_EQ(m.Read(cache + "setup.dat"), installed_data);
  EXPECT_EQ(m.Read(cache + "setup.exe"), "content of setup.exe");
  // The media's engine keeps its content, since refreshing the cache copies nothing out of it.
  EXPECT_EQ(m.Read(kMedia + std::string("setup.exe")), "content of setup.exe");

  // With false and true the cache is removed. The run is marked so that the end-of-run write below
  // cannot bring the folder back.
  WriteEngineCache(*again, false, true);
  EXPECT_TRUE(again->run.cache_writing_suppressed);
  EXPECT_FALSE(m.files->DirectoryExists(cache));
  EXPECT_EQ(m.Value(user, entry, "DisplayName"), "");
  EXPECT_EQ(m.Value(user, std::string(kIdentityKey) + kProduct, ""), "");
  WriteEngineCacheAtEnd(*again);
  EXPECT_FALSE(m.files->DirectoryExists(cache)) << "a removed cache is not written again";
}

TEST(EngineCache, AdvertisementLeavesTheMarkerUntilAnInstallation) {
  Machine m;
  MakeSetup(m, kMedia);
  auto e = StartedEngine(m, kMedia);
  Boot(*e);
  EXPECT_FALSE(HasAdvertisementMarker(*e));
  // Written this way, the cache gets its data and an advertisement marker; the installation write
  // that follows takes the marker away.
  WriteEngineCache(*e, false, false);
  EXPECT_TRUE(HasAdvertisementMarker(*e));
  EXPECT_TRUE(m.files->FileExists(EngineCacheFolder(*e) + "setup.dat"));
  WriteEngineCache(*e, true, false);
  EXPECT_FALSE(HasAdvertisementMarker(*e));
}

TEST(EngineCache, RemovalMovesAFolderItCannotDeleteAside) {
  Machine m;
  MakeSetup(m, kMedia);
  auto e = StartedEngine(m, kMedia);
  Boot(*e);
  WriteEngineCache(*e, true, false);
  const std::string cache = EngineCacheFolder(*e);
  const std::string parent = m.LocalAppData();
  // An earlier aside folder already holds "~0", so the moved cache has to take "~1".
  m.Write(parent + "~0\\left.txt", "an earlier removal");
  // The busy engine keeps the folder from being deleted, so it is moved aside; the files that
  // could be deleted, setup.dat among them, are gone from the moved folder.
  m.files->in_use = {cache + "setup.exe"};
  RemoveEngineCache(*e);
  EXPECT_FALSE(m.files->DirectoryExists(cache));
  EXPECT_EQ(m.Read(parent + "~1\\setup.exe"), "content of setup.exe");
  EXPECT_FALSE(m.files->FileExists(parent + "~1\\setup.dat"));
  EXPECT_EQ(m.Read(parent + "~0\\left.txt"), "an earlier removal");
}

// A removal that dies half-way must not leave an uninstall entry pointing to an engine that is
// gone: the entries go before the first file of the cache does.
TEST(EngineCache, RemovalUnregistersBeforeItDeletesTheCache) {
  Machine m;
  MakeSetup(m, kMedia);
  auto e = StartedEngine(m, kMedia);
  Boot(*e);
  WriteEngineCache(*e, true, false);
  // The uninstall entry is keyed by the title.
  const std::string entry = std::string(platform::kUninstallKey) + e->variables.GetVariable("TITLE");
  ASSERT_NE(m.Value(platform::RootKey::kCurrentUser, entry, "UninstallString"), "");
  const std::string cache = EngineCacheFolder(*e);
  std::vector<std::string> seen;
  // At each deletion inside the cache, records the uninstall string under both roots run together;
  // any text other than "" means an entry was still in place.
  m.files->before_delete = [&](const std::string& path) {
    if (path.starts_with(cache))
      seen.push_back(m.Value(platform::RootKey::kCurrentUser, entry, "UninstallString") +
                     m.Value(platform::RootKey::kLocalMachine, entry, "UninstallString"));
  };
  RemoveEngineCache(*e);
  // The hook captures this test's locals, so it is reset before they go.
  m.files->before_delete = nullptr;
  // Without this check a removal that deleted nothing would pass the loop below unchecked.
  ASSERT_FALSE(seen.empty());
  for (const std::string& entry_seen : seen) EXPECT_EQ(entry_seen, "");
}

// A cache that cannot take its engine never gets an entry pointing to it: a first installation
// registers nothing, and a later run leaves the entry to the engine copied before.
TEST(EngineCache, AnEngineThatCannotBeCopiedIsNeverRegistered) {
  Machine m;
  MakeSetup(m, kMedia);
  auto first = StartedEngine(m, kMedia);
  Boot(*first);
  const std::string cache = EngineCacheFolder(*first);
  const std::string entry = std::string(platform::kUninstallKey) + first->variables.GetVariable("TITLE");
  // Every copy into the cache now fails, the engine's included.
  m.files->full_folder = cache;
  WriteEngineCache(*first, true, false);
  EXPECT_FALSE(m.files->FileExists(cache + "setup.exe"));
  EXPECT_EQ(m.Value(platform::RootKey::kCurrentUser, entry, "UninstallString"), "");
  EXPECT_EQ(m.Value(platform::RootKey::kCurrentUser, std::string(kIdentityKey) + kProduct, ""), "");

  // With room again, the same write copies the engine and registers it; that path is kept to
  // compare against later.
  m.files->full_folder.clear();
  WriteEngineCache(*first, true, false);
  const std::string registered = m.Value(platform::RootKey::kCurrentUser, entry, "ModifyPath");
  ASSERT_EQ(registered, cache + "setup.exe");
  m.Write(std::string(kMedia) + "setup.exe", "a newer engine");
  // The newer engine cannot be copied, so the run must leave the entry pointing at the old engine,
  // which is still in place.
  m.files->full_folder = cache;
  auto repair = StartedEngine(m, kMedia);
  Boot(*repair);
  WriteEngineCache(*repair, true, false);
  EXPECT_EQ(m.Value(platform::RootKey::kCurrentUser, entry, "ModifyPath"), registered);
  EXPECT_EQ(m.Read(registered), "content of setup.exe");
}

// Before an installation: the room its cache takes, counted against the cache's drive. A cache
// that holds the same files already needs room only for one file written beside its old copy
// and for the installer's copy of the package.
TEST(EngineCache, RoomForTheCacheIsCountedBeforeTheInstallation) {
  Machine m;
  MakeSetup(m, kMedia);
  auto e = StartedEngine(m, kMedia);
  Boot(*e);
  uint64_t total = 0;
  for (const char* name : {"setup.exe", "setup.msi", "setup.res", "zep.lib", "setup.bmp"})
    total += m.files->FileSize(std::string(kMedia) + name).value_or(0);
  const uint64_t package = m.files->FileSize(std::string(kMedia) + "setup.msi").value_or(0);
  // 256 KiB, plus every file of the setup, plus the package once more for the installer's copy;
  // exactly this much free space passes, and one byte less fails.
  const uint64_t needed = 256 * 1024 + total + package;
  m.files->free_space = needed;
  EXPECT_EQ(EngineCacheRoomShortage(*e), "");
  m.files->free_space = needed - 1;
  EXPECT_NE(EngineCacheRoomShortage(*e).find("not enough disk space for the engine cache in "), std::string::npos);
  WriteEngineCache(*e, true, false);
  // Once the cache exists with the same files, the room needed drops to the 256 KiB and the
  // package; 100 more bytes pass.
  m.files->free_space = 256 * 1024 + package + 100;
  EXPECT_EQ(EngineCacheRoomShortage(*e), "");
}

// A removal killed once it has unregistered the product leaves a folder nothing points to; a
// later run takes it away. One killed before that keeps its folder for the uninstall entry that
// still leads to it, and a new installation of the product keeps the folder it writes.
TEST(EngineCache, ARemovalKilledAfterItUnregisteredIsFinishedByALaterRun) {
  // Thrown from the deletion hook to stand in for a process killed at that point; nothing after
  // the throw in the removal runs.
  struct Killed {};
  Machine m;
  MakeSetup(m, kMedia);
  auto installation = StartedEngine(m, kMedia);
  Boot(*installation);
  WriteEngineCache(*installation, true, false);
  const std::string cache = EngineCacheFolder(*installation);
  const std::string entry = std::string(platform::kUninstallKey) + installation->variables.GetVariable("TITLE");
  auto removal_killed_at_its_first_deletion = [&] {
    auto removal = StartedEngine(m, kMedia);
    Boot(*removal);
    m.files->before_delete = [&](const std::string& path) {
      // Throws at the first deletion inside the cache; by then the uninstall entry is already
      // gone, which the assertions just after confirm.
      if (path.starts_with(cache)) throw Killed{};
    };
    EXPECT_THROW(RemoveEngineCache(*removal), Killed);
    m.files->before_delete = nullptr;
  };
  removal_killed_at_its_first_deletion();
  ASSERT_TRUE(m.files->FileExists(cache + "setup.exe"));
  ASSERT_EQ(m.Value(platform::RootKey::kCurrentUser, entry, "UninstallString"), "");

  auto later = StartedEngine(m, kMedia);
  Boot(*later);
  // Nothing points to the folder any more, so a later run takes it away.
  RemoveAbandonedCaches(*later);
  EXPECT_FALSE(m.files->DirectoryExists(cache));

  // Still registered: the folder stays for the removal its entry starts.
  WriteEngineCache(*installation, true, false);
  // Registered again, but with the removal marker: the folder is kept for the removal that its
  // entry starts.
  m.Write(cache + kRemovalMarker, "");
  RemoveAbandonedCaches(*later);
  EXPECT_TRUE(m.files->FileExists(cache + "setup.exe"));
  // Installed again over a killed removal's folder: the marker goes with the new cache.
  removal_killed_at_its_first_deletion();
  WriteEngineCache(*installation, true, false);
  RemoveAbandonedCaches(*later);
  EXPECT_TRUE(m.files->FileExists(cache + "setup.exe"));
  // The new installation takes the marker away, so later runs no longer treat the folder as a
  // removal's leftover.
  EXPECT_FALSE(m.files->FileExists(cache + kRemovalMarker));
}

// A product keeps one cache. An installation removes, as a removal would, the folder that the
// product's identity registration named for a former release, and the folder that the title's
// uninstall entry named for a product the installer no longer knows; never a folder outside the
// cache roots, one that holds the running engine or the new cache, or another product's while
// that product is installed.
TEST(EngineCache, AnInstallationRemovesTheCachesItSupersedesAndNoOther) {
  constexpr const char* kOldRevision = "{22222222-3333-4444-5555-666666666666}";
  constexpr const char* kOldProduct = "{33333333-4444-5555-6666-777777777777}";
  enum Outcome { kKept, kRemoved, kMovedAside };
  enum Registration { kIdentity, kTitle };
  // "<root>" is replaced by the per-user cache root inside each case, because every case builds
  // its own Machine.
  const std::string old = std::string("<root>") + kOldRevision + "\\";
  const std::string outside = std::string("C:\\Products\\") + kOldRevision + "\\";
  struct Case {
    const char* name;
    std::string folder;  // "<root>" stands for the per-user cache root
    const char* owner;   // the product its instance data names
    Registration named_by;
    platform::INSTALLSTATE owner_state = platform::msi::kStateUnknown;
    Outcome expected = kKept;
    bool in_use = false;
    bool engine_in_folder = false;
    std::string override_cache = "";
  } cases[] = {
      {.name = "a former release", .folder = old, .owner = kProduct, .named_by = kIdentity, .expected = kRemoved},
      {.name = "a former release whose engine is in use", .folder = old, .owner = kProduct, .named_by = kIdentity,
       .expected = kMovedAside, .in_use = true},
      {.name = "a replaced product the installer no longer knows", .folder = old, .owner = kOldProduct,
       .named_by = kTitle, .owner_state = platform::msi::kStateUnknown, .expected = kRemoved},
      {.name = "a replaced product still installed", .folder = old, .owner = kOldProduct, .named_by = kTitle,
       .owner_state = platform::msi::kStateDefault},
      {.name = "a replaced product advertised", .folder = old, .owner = kOldProduct, .named_by = kTitle,
       .owner_state = platform::msi::kStateAdvertised},
      {.name = "a former release outside the cache roots", .folder = outside, .owner = kProduct, .named_by = kIdentity},
      {.name = "a replaced product outside the cache roots", .folder = outside, .owner = kOldProduct,
       .named_by = kTitle},
      {.name = "a folder of another product named by this one's identity", .folder = old, .owner = kOldProduct,
       .named_by = kIdentity},
      {.name = "a folder holding the new cache", .folder = old, .owner = kProduct, .named_by = kIdentity,
       .override_cache = old},
      {.name = "the folder of the running engine", .folder = old, .owner = kProduct, .named_by = kIdentity,
       .engine_in_folder = true, .override_cache = "C:\\moved\\"},
  };
  // A fresh Machine per case keeps the registrations, files and installer answers of one case out
  // of the next.
  for (const auto& c : cases) {
    Machine m;
    const std::string root = m.LocalAppData();
    // `rfind` at position 0 tests the prefix; `substr(6)` drops the six characters of "<root>".
    // Any other path, the empty override too, is returned as it is.
    auto resolve = [&](std::string path) { return path.rfind("<root>", 0) == 0 ? root + path.substr(6) : path; };
    const std::string folder = resolve(c.folder);
    MakeSetup(m, kMedia);
    MakeSetup(m, folder);
    // The old folder's instance data names the case's owner and the old revision; this is what
    // tells this product's former release from a replaced product.
    m.Write(folder + "instance.dat", std::string(c.owner) + "\r\n" + kOldRevision + "\r\nDemo\r\n");
    const auto user = platform::RootKey::kCurrentUser;
    std::unique_ptr<platform::RegistryKey> key;
    if (c.named_by == kTitle) {
      ASSERT_EQ(m.platform->registry.CreateKey(user, std::string(platform::kUninstallKey) + "Demo", platform::kKeyWrite,
                                               &key), 0);
      key->SetValue({"UninstallString", platform::kRegSz, commands::UninstallCommand(folder + "setup.exe")});
    }
    // The identity registration of this product, or of the product the title's entry names.
    const char* registered = c.named_by == kIdentity ? kProduct : c.owner;
    ASSERT_EQ(
        m.platform->registry.CreateKey(user, std::string(kIdentityKey) + registered, platform::kKeyWrite, &key), 0);
    key->SetValue({"", platform::kRegSz, folder});
    // Installed with the old revision's package, so the run is an upgrade, while kOldProduct's
    // state varies by case.
    m.installer.state = platform::msi::kStateDefault;  // installed with the former release's package
    m.installer.package_code = kOldRevision;
    m.installer.product_states[kOldProduct] = c.owner_state;
    if (c.in_use) m.files->in_use = {folder + "setup.exe"};

    // Starting the engine from the old folder makes that folder hold the running engine.
    auto e = StartedEngine(m, c.engine_in_folder ? folder : kMedia);
    Boot(*e);
    e->variables.SetVariable("OVERRIDECACHE", resolve(c.override_cache), "test");
    WriteEngineCache(*e, true, false);
    const std::string cache = EngineCacheFolder(*e);
    EXPECT_NE(cache, folder) << c.name;
    EXPECT_EQ(m.Value(user, std::string(kIdentityKey) + kProduct, ""), cache) << c.name;
    EXPECT_EQ(m.Read(cache + "setup.exe"), "content of setup.exe") << c.name;
    // A folder moved aside goes to "~0" beside it, in the parent of the old folder.
    const std::string aside = platform::ExtractFilePath(platform::ExcludeTrailingBackslash(folder)) + "~0\\";
    // The folder remains only when it is kept; one moved aside is gone from its own place too.
    EXPECT_EQ(m.files->DirectoryExists(folder), c.expected == kKept) << c.name;
    EXPECT_EQ(m.files->FileExists(aside + "setup.exe"), c.expected == kMovedAside) << c.name;
    if (c.expected == kKept) {
      EXPECT_EQ(m.Read(folder + "setup.res"), "content of setup.res") << c.name;
    }
    // For a replaced product, its identity registration goes with its folder and stays when the
    // folder stays.
    if (c.named_by == kTitle) {
      EXPECT_EQ(m.Value(user, std::string(kIdentityKey) + kOldProduct, ""), c.expected == kKept ? folder : "")
          << c.name;
    }
  }
}

TEST(EngineCache, EndOfRunRefreshesTheVariablesOfAnExistingFileOnly) {
  Machine m;
  auto e = StartedEngine(m, kMedia);
  Boot(*e);
  // Nothing has been installed yet, so the end-of-run write must not create this folder.
  const std::string folder = InstalledDataFolder(*e);
  e->run.records.persisted_variables = {"KEPT"};
  e->variables.SetVariable("KEPT", "new", "test");
  WriteEngineCacheAtEnd(*e);
  EXPECT_FALSE(m.files->DirectoryExists(folder)) << "nothing was installed: no folder, no file";

  // The fixed part of a setup.dat, up to the line before the kept variables, which the end-of-run
  // write keeps as it is.
  const std::string head = "A\r\n$\r\nTRUE\r\n$\r\n$\r\n$\r\n$\r\nA\r\n5\r\n$\r\nC:\\T\\\r\nTRUE\r\nMenu\r\nC:\\D\\\r\n";
  struct Case {
    const char* name;
    std::string old_text, expected;
  } cases[] = {
      {"variables replaced, the rest kept as written", head + "KEPT\r\nold\r\nGONE\r\nx\r\nKVOR64WOW\r\nx64\r\n",
       head + "KEPT\r\nnew\r\nKVOR64WOW\r\nWin32\r\nOVERRIDECACHE\r\n\r\n"},
      {"a last fixed line without its line end", head.substr(0, head.size() - 2),
       head + "KEPT\r\nnew\r\nKVOR64WOW\r\nWin32\r\nOVERRIDECACHE\r\n\r\n"},
      {"a file ending inside its components is left alone", "A\r\n$\r\nTRUE\r\n", "A\r\n$\r\nTRUE\r\n"},
  };
  for (const auto& c : cases) {
    m.Write(folder + "setup.dat", c.old_text);
    WriteEngineCacheAtEnd(*e);
    EXPECT_EQ(m.Read(folder + "setup.dat"), c.expected) << c.name;
    // No leftover file with an extra ".dat" may stay beside setup.dat after the rewrite.
    EXPECT_FALSE(m.files->FileExists(folder + "setup.dat.dat")) << c.name;
  }
}

TEST(EngineCache, UpgradeLoadsTheChoicesOfTheCompleteOldBuild) {
  Machine m;
  const std::string old_folder = "C:\\old\\{OLD-REVISION}\\";
  // The old folder holds every file of a complete build; the setup.dat written just after it is
  // the one whose data can be loaded.
  for (const char* name : {"stale.dat", "setup.exe", "setup.res", "setup.msi", "setup.par", "instance.dat"})
    m.Write(old_folder + name, "");
  const std::string data = "Program\r\n$\r\nFALSE\r\n$\r\n$\r\n$\r\n$\r\nProgram\r\nxx\r\n$\r\n";
  // The same form under another name; its values ("Stale") must never come through.
  m.Write(old_folder + "stale.dat", data + "C:\\Stale\\\r\nFALSE\r\nStale\r\n\r\n");
  m.Write(old_folder + "setup.dat", data + "C:\\Old\\\r\nFALSE\r\nOld Menu\r\n\r\nSERIAL\r\n42\r\n");
  std::unique_ptr<platform::RegistryKey> key;
  m.platform->registry.CreateKey(platform::RootKey::kCurrentUser, std::string(kIdentityKey) + kProduct,
                                 platform::kKeyWrite, &key);
  key->SetValue({"", platform::kRegSz, old_folder});
  m.installer.state = platform::msi::kStateDefault;
  // A package code different from kRevision marks the installed product as an older build, so
  // NEEDSUPGRADE is TRUE.
  m.installer.package_code = "{OLD-REVISION}";

  for (bool load_old_data : {false, true}) {
    auto e = StartedEngine(m, kMedia);
    // Only with LOADOLDDATA set are the old build's choices (start menu, kept variables) taken
    // over; otherwise the script's defaults stay.
    if (load_old_data) e->script.compiler_variables = {"LOADOLDDATA", "TRUE"};
    Boot(*e);
    EXPECT_EQ(e->variables.GetVariable("NEEDSUPGRADE"), "TRUE");
    EXPECT_EQ(e->variables.GetVariable("MAINTENANCE"), "FALSE");
    EXPECT_EQ(e->variables.GetVariable("NEWINSTANCE"), "TRUE");
    EXPECT_EQ(e->variables.GetVariable("STARTMENU"), load_old_data ? "Old Menu" : "Demo");
    EXPECT_EQ(e->variables.GetVariable("SERIAL"), load_old_data ? "42" : "");
    // Definitions are skipped: the old build's size of "Program" is not taken.
    EXPECT_EQ(e->components.GetComponentSize("Program"), 1000);
    EXPECT_EQ(e->components.GetComponentState("Program"), false);
  }
}

TEST(EngineCache, CacheOverrideMovesTheCacheOrIsCleared) {
  Machine m;
  MakeSetup(m, kMedia);
  // A file stands where a folder of the override would have to be, so that override can never be
  // made.
  m.Write("C:\\blocked", "a file where a folder would have to be");
  auto e = StartedEngine(m, kMedia);
  e->variables.SetSilent(true);
  e->variables.SetOverrides({{"OVERRIDECACHE", "C:\\blocked\\cache"}});
  Boot(*e);
  e->variables.InjectOverrides();
  // The override cannot be made, so it is cleared, command line or not, and the cache falls back
  // to the per-user default.
  RefreshBeforeStatement(*e);
  EXPECT_EQ(e->variables.GetVariable("OVERRIDECACHE"), "") << "cleared even though the command line set it";
  EXPECT_EQ(e->variables.GetVariable("ENGINECACHE"), m.LocalAppData() + kRevision + "\\");

  auto moved = StartedEngine(m, kMedia);
  Boot(*moved);
  moved->variables.SetVariable("OVERRIDECACHE", "C:\\new\\place", "Set Variable Action");
  RefreshBeforeStatement(*moved);
  // An override without its trailing backslash gets one.
  EXPECT_EQ(moved->variables.GetVariable("OVERRIDECACHE"), "C:\\new\\place\\");
  EXPECT_EQ(moved->variables.GetVariable("ENGINECACHE"), std::string("C:\\new\\place\\") + kRevision + "\\");
  EXPECT_FALSE(m.files->DirectoryExists("C:\\new")) << "the folders made to try the override are gone";
  WriteEngineCache(*moved, true, false);
  const std::string data = m.Read(std::string("C:\\new\\place\\") + kRevision + "\\setup.dat");
  const std::string tail = "OVERRIDECACHE\r\nC:\\new\\place\\\r\n";
  // `min` keeps `substr` in range when the data is shorter than the tail, as the "<missing>" text
  // could be.
  EXPECT_EQ(data.substr(data.size() - std::min(data.size(), tail.size())), tail);
}

TEST(EngineCache, DataFolderLineNamesTheEnginesOwnDataFolder) {
  Machine m;
  MakeSetup(m, kMedia);
  m.Write(std::string(kMedia) + "data\\block.7z", "media");
  auto e = StartedEngine(m, kMedia);
  Boot(*e);
  // Changing DATADIR must not change the data folder line written to the cache.
  e->variables.SetVariable("DATADIR", "C:\\", "Set Variable Action");  // the script's to change
  WriteEngineCache(*e, true, false);
  const std::string data = m.Read(m.LocalAppData() + kRevision + "\\setup.dat");
  // The engine's own data folder (kMedia + "data\\") follows the title line, whatever DATADIR
  // holds.
  EXPECT_NE(data.find("\r\nDemo\r\nC:\\media\\data\\\r\nKVOR64WOW\r\n"), std::string::npos) << data;
}

// The cached engine must stay able to maintain and remove its product whatever became of its
// instance data: a line it cannot use leaves the script's value.
TEST(EngineCache, DamagedInstanceDataLeavesTheScriptsValues) {
  // Each line of a whole instance.dat, ending in CR LF; the cases below cut or spoil these lines.
  const std::string product = std::string(kNewProduct) + "\r\n", revision = std::string(kNewRevision) + "\r\n";
  struct Case {
    const char* name;
    std::string text, product, revision, title;
  } cases[] = {
      {"whole", product + revision + "Second\r\n", kNewProduct, kNewRevision, "Second"},
      {"revision code climbing out of the cache root", product + "..\r\nSecond\r\n", kNewProduct, kRevision, "Second"},
      {"product code with a separator", "..\\x\r\n" + revision + "Second\r\n", kProduct, kNewRevision, "Second"},
      {"empty", "", kProduct, kRevision, "Demo"},
      {"cut inside the revision code", product + revision.substr(0, 10), kNewProduct, kRevision, "Demo"},
      {"line end lost: the title in the revision code's place",
       product.substr(0, 30) + "\x7f" + revision.substr(10) + "Second\r\n", kProduct, kRevision, "Demo"},
      {"garbled title", product + revision + "Se" + std::string(1, '\0') + "c\x01\r\n", kNewProduct, kNewRevision,
       "Demo"},
  };
  // Each case gets a fresh Machine, so that each instance.dat is read on its own.
  for (const auto& c : cases) {
    Machine m;
    auto e = StartedEngine(m, kMedia);
    m.Write(std::string(kMedia) + "instance.dat", c.text);
    // Bootstrap alone: damaged instance data must never throw, and each line it cannot use leaves
    // the script's value for that field.
    ASSERT_NO_THROW(Bootstrap(*e)) << c.name;
    EXPECT_EQ(e->variables.GetVariable("PRODUCTCODE"), c.product) << c.name;
    EXPECT_EQ(e->variables.GetVariable("REVISIONCODE"), c.revision) << c.name;
    EXPECT_EQ(e->script.title, c.title) << c.name;
  }
}

// A size that is no integer, even of an installed component, fails only the questions that need
// it; a NUL byte is text like any other.
TEST(EngineCache, DamagedDataFailsOnlyWhatNeedsIt) {
  Machine m;
  m.installer.state = platform::msi::kStateDefault;
  m.installer.package_code = kRevision;
  auto e = StartedEngine(m, kMedia);
  // Broken is an installed component whose size "many" is no integer, and KEPT holds a NUL byte
  // between "a" and "b".
  m.Write(m.LocalAppData() + kRevision + "\\setup.dat",
          "Program\r\nBroken\r\n$\r\nTRUE\r\nTRUE\r\n$\r\n$\r\n$\r\n$\r\nBroken\r\nmany\r\n$\r\n"
          "C:\\T\\\r\nFALSE\r\nDemo\r\n\r\nKEPT\r\na" + std::string(1, '\0') + "b\r\n");
  ASSERT_NO_THROW(Bootstrap(*e));
  EXPECT_EQ(e->variables.GetVariable("MAINTENANCE"), "TRUE");
  EXPECT_EQ(e->variables.GetVariable("TARGETDIR"), "C:\\T\\");
  // The length constructor keeps the NUL; built from a plain C string, the expected value would
  // stop at "a".
  EXPECT_EQ(e->variables.GetVariable("KEPT"), std::string("a\0b", 3));
  EXPECT_TRUE(e->components.GetComponentState("Broken"));
  EXPECT_EQ(e->components.GetComponentSize("Program"), 1000);
  // Only the question that needs Broken's size fails.
  EXPECT_THROW(e->components.GetComponentSize("Broken"), vars::IntegerConversionError);
  // The installed size holds Broken's: what the selection needs cannot be told.
  e->components.SetComponentState("Broken", false);
  // Broken's unreadable size is part of the installed size, so the space the new selection needs
  // cannot be worked out.
  EXPECT_THROW(e->components.RequiredSpace(), vars::IntegerConversionError);
}

TEST(EngineCache, PatchBuildReadsTheDataOfTheUninstallEntrysFolder) {
  Machine m;
  const std::string installed = m.LocalAppData() + "{INSTALLED}\\";
  // The data of the installed build, in the folder that the title's uninstall entry names.
  m.Write(installed + "setup.dat", "Program\r\n$\r\nTRUE\r\n$\r\n$\r\n$\r\n$\r\n$\r\nC:\\P\\\r\nFALSE\r\nM\r\n\r\nK\r\nv\r\n");
  m.Write(installed + "setup.par", "AX\r\nTRUE\r\n");
  std::unique_ptr<platform::RegistryKey> key;
  m.platform->registry.CreateKey(platform::RootKey::kCurrentUser, std::string(platform::kUninstallKey) + "Demo",
                                 platform::kKeyWrite, &key);
  key->SetValue({"UninstallString", platform::kRegSz, "\"" + installed + "setup.exe\" REMOVE=TRUE MODIFY=FALSE"});
  auto e = StartedEngine(m, kMedia);
  Boot(*e);
  // Finds the folder through the uninstall string and loads its data and parameters; the revision
  // code remains the script's.
  ReadPatchMaintenanceData(*e);
  // The folder's last path part, without its backslash.
  EXPECT_EQ(e->run.patch_folder_name, "{INSTALLED}");
  EXPECT_EQ(e->variables.GetVariable("TARGETDIR"), "C:\\P\\");
  EXPECT_EQ(e->variables.GetVariable("K"), "v");
  EXPECT_EQ(e->components.installed_size(), 1000);
  EXPECT_EQ(e->run.records.parameter_file, (std::vector<std::string>{"AX", "TRUE"}));
  EXPECT_EQ(e->variables.GetVariable("REVISIONCODE"), kRevision);
  EXPECT_EQ(InstalledDataFolder(*e), installed);

  // Media mode 3 addresses the installed product through the same entry from the start.
  auto located = StartedEngine(m, kMedia, 3);
  Boot(*located);
  RefreshBeforeStatement(*located);
  EXPECT_EQ(located->variables.GetVariable("ENGINECACHE"), installed);
  EXPECT_EQ(located->variables.GetVariable("UNINSTALLLINK"), installed + "setup.exe");
  EXPECT_EQ(located->variables.GetVariable("K"), "v");
}

TEST(EngineCache, NewInstanceGetsItsOwnCacheWithItsEditedPackageAndKeepsItsIdentity) {
  Machine m;
  MakeSetup(m, kMedia);
  m.Write("C:\\work\\edited.msi", "edited package");
  // The first instance is installed with this revision's package, so this run becomes a new
  // instance.
  m.installer.state = platform::msi::kStateDefault;  // the first instance is installed
  m.installer.package_code = kRevision;
  auto e = StartedEngine(m, kMedia);
  Boot(*e);
  EXPECT_EQ(e->variables.GetVariable("NEWINSTANCE"), "TRUE");

  // What "Transform Instance" leaves before it runs bootstrap again.
  msi::InstanceState& instance = e->run.instance;
  // New product and revision codes and the edited package, as the instance transform sets them
  // before bootstrap runs again.
  instance = {kNewProduct, kNewRevision, true, false, "C:\\work\\edited.msi"};
  m.installer.package_code = kNewRevision;
  Bootstrap(*e);
  const std::string cache = m.LocalAppData() + kNewRevision + "\\";
  EXPECT_EQ(e->variables.GetVariable("ENGINECACHE"), cache);
  WriteEngineCache(*e, true, false);
  // The cache takes the edited package, not the media's setup.msi.
  EXPECT_EQ(m.Read(cache + "setup.msi"), "edited package");
  EXPECT_EQ(m.Read(cache + "instance.dat"), std::string(kNewProduct) + "\r\n" + kNewRevision + "\r\nDemo\r\n");
  EXPECT_EQ(m.Value(platform::RootKey::kCurrentUser, std::string(kIdentityKey) + kNewProduct, ""), cache);
  EXPECT_FALSE(m.files->DirectoryExists(m.LocalAppData() + kRevision)) << "the first instance's cache is not touched";

  auto cached = StartedEngine(m, cache);
  Boot(*cached);
  EXPECT_EQ(cached->variables.GetVariable("PRODUCTCODE"), kNewProduct);
  EXPECT_EQ(cached->variables.GetVariable("REVISIONCODE"), kNewRevision);
  EXPECT_EQ(cached->variables.GetVariable("MAINTENANCE"), "TRUE");
  EXPECT_EQ(cached->variables.GetVariable("NEWINSTANCE"), "FALSE");

  // Its instance data lost, the instance still knows itself (the script's codes would remove the
  // first instance): its folder is named after its revision code, and its product's identity
  // registration names the folder.
  m.Write(cache + "instance.dat", "");
  auto damaged = StartedEngine(m, cache);
  Boot(*damaged);
  EXPECT_EQ(damaged->variables.GetVariable("PRODUCTCODE"), kNewProduct);
  EXPECT_EQ(damaged->variables.GetVariable("REVISIONCODE"), kNewRevision);
  EXPECT_EQ(damaged->variables.GetVariable("MAINTENANCE"), "TRUE");
}

TEST(EngineCache, MediaModeTwoKeepsTheDataInTheCacheWithAMarker) {
  Machine m;
  MakeSetup(m, kMedia);
  auto e = StartedEngine(m, kMedia, 2);
  Boot(*e);
  const std::string cache = m.LocalAppData() + kRevision + "\\";
  // In mode 2 both DATADIR and the start-up data folder are the cache itself.
  EXPECT_EQ(e->variables.GetVariable("DATADIR"), cache);
  EXPECT_EQ(e->startup.data_folder, cache);
  WriteEngineCache(*e, true, false);
  // A file named after the product code inside the cache.
  EXPECT_TRUE(m.files->FileExists(cache + kProduct));
  // Removal takes the whole folder away, the data and the marker included.
  WriteEngineCache(*e, false, true);
  EXPECT_FALSE(m.files->DirectoryExists(cache));
}

}  // namespace
}  // namespace quillset::engine
