/*
 * Serves the platform's installer function table on a posix host: `Bind` fills one
 * `InstallerFunctions` table once with database, product and session entry points, whose lambdas
 * all call back into this `Service`. Installs and patches both create the records folder, take the
 * `InstallLock` there, undo what interrupted runs left through the journal, then hand a `Session`
 * to `RunInstall`. UI and log settings are written by their entry points under `mutex_` and copied
 * into a fresh `Messenger` for each installation. Sessions opened by `MsiOpenPackageA` live in
 * `handles_`, so `MsiSetPropertyA`, `MsiDoActionA` and `MsiGetMode` reach them by handle. A patch
 * is merged into a working copy taken from the `PackageCache`, and the product is then reinstalled
 * from that copy.
 */
#include "installer_service/installer_service.h"

#include <cstring>
#include <filesystem>
#include <mutex>

#include "installer_service/database/database_functions.h"
#include "installer_service/database/handle_table.h"
#include "installer_service/records/install_lock.h"
#include "installer_service/execute/install_run.h"
#include "installer_service/records/journal.h"
#include "installer_service/language/property_command_line.h"
#include "installer_service/execute/messages.h"
#include "installer_service/records/package_cache.h"
#include "installer_service/execute/patch.h"
#include "installer_service/records/registration.h"
#include "installer_service/execute/session.h"
#include "platform/win_path.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

// Windows' rule for string answers: size counts characters without the terminating zero.
UINT CopyOut(const std::string& value, LPSTR buffer, DWORD* size) {
  // Without a size pointer no length can be reported, so only a null buffer is accepted; a buffer
  // with no size is a parameter error.
  if (!size) return buffer ? msi::kErrorInvalidParameter : msi::kSuccess;
  DWORD room = *size;
  *size = static_cast<DWORD>(value.size());
  if (!buffer) return msi::kSuccess;
  // The buffer must hold the terminator too. For the value "abc", `*size` becomes 3 whatever the
  // room: with room 3 only "ab" plus a zero is written and `kErrorMoreData` returned; with room 4
  // all four bytes are copied; with room 0 nothing is written at all.
  if (room <= value.size()) {
    if (room > 0) {
      std::memcpy(buffer, value.data(), room - 1);
      buffer[room - 1] = '\0';
    }
    return msi::kErrorMoreData;
  }
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return msi::kSuccess;
}

class Service : public platform::Installer {
 public:
  Service(FileSystem& files, Registry& registry, System& system, const PathMap& paths, const std::string& records)
      : host_{files, registry, system, paths, records}, registrations_(records, system.UserName()) {}

  // Filled only on the first call and under the mutex, so concurrent callers get one fully built
  // table. The lambdas capture this, so the table is usable only while the `Service` lives.
  InstallerFunctions* Bind() override {
    std::lock_guard lock(mutex_);
    if (!bound_) {
      // Database functions and session functions share `handles_`, so handles of both kinds come
      // from one table.
      FillDatabaseFunctions(table_, handles_, host_.paths);
      FillProductFunctions();
      FillSessionFunctions();
      bound_ = true;
    }
    return &table_;
  }

 private:
  void FillProductFunctions();
  void FillSessionFunctions();
  UINT Install(Session& session, Messenger& messenger);
  // Undoes what runs that died or could not finish their rollback left; what still cannot be
  // undone is logged and given up.
  void RecoverEarlierRuns(Messenger& messenger);
  UINT Patch(const std::string& patch, const std::vector<PropertyAssignment>& assignments, Messenger& messenger);
  std::string ProductInfo(const ProductRecord& record, const std::string& attribute, bool* known) const;

  // The settings an installation starts with, copied so that a handler registered meanwhile
  // from another thread does not change a running one.
  ExternalUi Ui() {
    std::lock_guard lock(mutex_);
    return ui_;
  }
  LogSettings Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

  Host host_;
  Registrations registrations_;
  HandleTable handles_;
  InstallerFunctions table_;
  // Guarded by `mutex_`, like `ui_`, `ui_level_` and `log_`.
  bool bound_ = false;
  std::mutex mutex_;
  ExternalUi ui_;
  UINT ui_level_ = msi::kUiLevelDefault;
  LogSettings log_;
};

// Why an installation could not take the lock: another one holds it (1618, which callers
// wait on), or the records folder cannot be written (a failure, not worth waiting for).
UINT Refused(const InstallLock& lock, Messenger& messenger) {
  // `busy` separates a lock held by another run from a lock that could not be created at all.
  if (lock.busy()) {
    messenger.Info("Another installation is in progress. You must complete that installation before continuing "
                   "this one.");
    return msi::kErrorInstallAlreadyRunning;
  }
  messenger.Error("The installer's records folder cannot be written.");
  return msi::kErrorInstallFailure;
}

// An installation whose log cannot be written does not start: a log asked for and silently
// missing would hide what happened.
UINT LogFailure(Messenger& messenger) {
  messenger.Error("Error opening installation log file. Verify that the specified log file location exists and that "
                  "you can write to it. (" + messenger.log_failure() + ")");
  return msi::kErrorInstallLogFailure;
}

void Service::RecoverEarlierRuns(Messenger& messenger) {
  for (const std::string& cause : Journal::Recover(host_, registrations_))
    messenger.Info("The rollback of an earlier installation " + cause + ".");
}

UINT Service::Install(Session& session, Messenger& messenger) {
  std::error_code ignored;
  // Errors are ignored here because a folder that cannot be made shows up as a lock that is
  // neither held nor busy, which `Refused` reports.
  std::filesystem::create_directories(host_.records, ignored);
  InstallLock lock(host_.records);
  if (!lock.held()) return Refused(lock, messenger);
  // What a process that died during an installation left behind is undone first.
  RecoverEarlierRuns(messenger);
  return RunInstall(session, messenger, registrations_);
}

UINT Service::Patch(const std::string& patch, const std::vector<PropertyAssignment>& assignments, Messenger& messenger) {
  auto patch_host = host_.paths.ToHost(patch);
  std::unique_ptr<PackageDatabase> patch_database;
  std::string product;
  try {
    // Every open failure is retagged with `kErrorPatchPackageOpenFailed`, so callers see one code
    // whatever the cause. Failures from `PatchTarget` keep their own code.
    if (!patch_host) throw PackageError("the patch path lies on no drive", msi::kErrorPatchPackageOpenFailed);
    try {
      patch_database = PackageDatabase::Open(*patch_host, PackageDatabase::Mode::kReadOnly);
    } catch (const PackageError& failure) {
      throw PackageError(failure.what(), msi::kErrorPatchPackageOpenFailed);
    }
    product = PatchTarget(*patch_database);
  } catch (const PackageError& failure) {
    messenger.Error("This patch package could not be opened. Verify that the patch package exists and that you can "
                    "access it. (" + std::string(failure.what()) + ")");
    return failure.code();
  }
  std::error_code ignored;
  // The lock is taken only after the patch has been read, so an unreadable patch is rejected
  // without touching the records.
  std::filesystem::create_directories(host_.records, ignored);
  InstallLock lock(host_.records);
  if (!lock.held()) return Refused(lock, messenger);
  RecoverEarlierRuns(messenger);
  auto record = registrations_.Find(product);
  PackageCache cache(host_.records);
  std::string working = record ? cache.WorkingCopy(product) : "";
  // A product with no record and one with no cached working copy are reported the same way.
  if (working.empty()) {
    messenger.Error("The upgrade patch cannot be installed: the program to be upgraded is missing.");
    return msi::kErrorPatchTargetNotFound;
  }
  // The patch is kept in the cache before merging. It is deleted again at the end unless the run
  // succeeded, counting a success that needs a reboot.
  std::string kept_patch = cache.KeepPatch(product, *patch_host);
  UINT result = msi::kErrorInstallFailure;
  try {
    std::set<std::string> patched;
    {
      auto merged = PackageDatabase::Open(working, PackageDatabase::Mode::kDirect);
      patched = MergePatch(*patch_database, *merged);
      merged->Commit();
    }
    Session session(host_, host_.paths.ToWindows(working));
    session.stream_sources.push_back(kept_patch);
    session.patched_files = std::move(patched);
    // Patch paths accumulate separated by semicolons: with "a.msp" recorded, keeping "b.msp"
    // records "a.msp;b.msp".
    std::string patches = record->info.count("Patches") ? record->info.at("Patches") + ";" : "";
    session.record_info["Patches"] = patches + kept_patch;
    for (const auto& [name, value] : assignments) session.properties.Set(name, value);
    // Command-line assignments are set first, so these defaults apply only when the caller gave no
    // `REINSTALL` or `REINSTALLMODE`. `PATCH` always holds the path as the caller gave it.
    session.properties.Default("REINSTALL", "ALL");
    session.properties.Default("REINSTALLMODE", "omus");
    session.properties.Set("PATCH", patch);
    result = RunInstall(session, messenger, registrations_);
  } catch (const PackageError& failure) {
    messenger.Error(std::string("The patch could not be merged: ") + failure.what());
    result = msi::kErrorPatchPackageInvalid;
  }
  // The working copy is removed whatever the outcome, including a failed merge.
  std::filesystem::remove(working, ignored);
  if (result != msi::kSuccess && result != msi::kErrorSuccessRebootRequired) std::filesystem::remove(kept_patch, ignored);
  return result;
}

// `known` turns false only for an attribute name this does not recognise. A recognised attribute
// absent from the record yields "" with `known` left true.
std::string Service::ProductInfo(const ProductRecord& record, const std::string& attribute, bool* known) const {
  *known = true;
  if (attribute == "PackageCode") return record.package_code;
  if (attribute == "AssignmentType") return record.per_machine ? "1" : "0";
  if (attribute == "LocalPackage") {
    auto found = record.info.find("LocalPackage");
    return found == record.info.end() ? "" : found->second;
  }
  // Both attributes come from the one `PackagePath` entry, as its file name and folder parts
  // respectively.
  if (attribute == "PackageName" || attribute == "InstallSource") {
    auto found = record.info.find("PackagePath");
    if (found == record.info.end()) return "";
    return attribute == "PackageName" ? platform::ExtractFileName(found->second) : platform::ExtractFilePath(found->second);
  }
  for (const char* name : {"ProductName", "VersionString", "Publisher", "Language", "InstallLocation", "InstallDate"})
    if (attribute == name) {
      auto found = record.info.find(attribute);
      return found == record.info.end() ? "" : found->second;
    }
  *known = false;
  return "";
}

void Service::FillProductFunctions() {
  table_.MsiQueryProductStateA = [this](LPCSTR product) -> INSTALLSTATE {
    // A malformed product code is an invalid argument; a well-formed but unregistered one is just
    // unknown.
    if (!product || !NormalizeProductCode(product)) return msi::kStateInvalidArg;
    auto record = registrations_.Find(product);
    return record ? record->state : msi::kStateUnknown;
  };
  table_.MsiGetProductInfoA = [this](LPCSTR product, LPCSTR attribute, LPSTR buffer, DWORD* size) -> UINT {
    if (!product || !attribute || !NormalizeProductCode(product)) return msi::kErrorInvalidParameter;
    auto record = registrations_.Find(product);
    if (!record) return msi::kErrorUnknownProduct;
    bool known = false;
    std::string value = ProductInfo(*record, attribute, &known);
    if (!known) return msi::kErrorUnknownProperty;
    return CopyOut(value, buffer, size);
  };
  table_.MsiSetInternalUI = [this](UINT level, void**) -> UINT {
    std::lock_guard lock(mutex_);
    UINT previous = ui_level_;
    // `kUiLevelNoChange` only queries: the current level is returned and left as it is.
    if (level != msi::kUiLevelNoChange) ui_level_ = level;
    return previous;
  };
  table_.MsiSetExternalUIA = [this](INSTALLUI_HANDLERA handler, DWORD filter, void* context) -> INSTALLUI_HANDLERA {
    std::lock_guard lock(mutex_);
    INSTALLUI_HANDLERA previous = ui_.handler;
    // Handler, filter and context are replaced together; only the previous handler is handed back.
    ui_ = {handler, filter, context};
    return previous;
  };
  table_.MsiEnableLogA = [this](DWORD mode, LPCSTR path, DWORD attributes) -> UINT {
    std::lock_guard lock(mutex_);
    // A null or empty path turns logging off by clearing all log settings.
    if (!path || !*path) {
      log_ = {};
      return msi::kSuccess;
    }
    auto host_path = host_.paths.ToHost(path);
    if (!host_path) return msi::kErrorInvalidParameter;
    log_ = {mode, *host_path, attributes};
    return msi::kSuccess;
  };
  table_.MsiSourceListAddSourceA = [this](LPCSTR product, LPCSTR, DWORD, LPCSTR source) -> UINT {
    if (!product || !NormalizeProductCode(product) || !source || !*source) return msi::kErrorInvalidParameter;
    std::error_code ignored;
    std::filesystem::create_directories(host_.records, ignored);
    InstallLock lock(host_.records);  // the record is rewritten: not while an installation writes it
    // The same distinction `Refused` makes, but reported through the code alone, with no message.
    if (!lock.held()) return lock.busy() ? msi::kErrorInstallAlreadyRunning : msi::kErrorInstallFailure;
    auto record = registrations_.Find(product);
    if (!record) return msi::kErrorUnknownProduct;
    // The folder is normalised to end in a backslash, and the list is wrapped in semicolons so
    // that only whole entries match. With the list "C:\a\;C:\b\", adding "C:\b" finds ";C:\b\;"
    // and leaves the list unchanged.
    std::string folder = IncludeTrailingBackslash(source);
    std::string& list = record->info["SourceList"];
    if ((";" + list + ";").find(";" + folder + ";") == std::string::npos) list += (list.empty() ? "" : ";") + folder;
    try {
      registrations_.Write(*record);
    } catch (const std::runtime_error&) {
      return msi::kErrorFunctionFailed;
    }
    return msi::kSuccess;
  };
  table_.MsiApplyPatchA = [this](LPCSTR patch, LPCSTR, int32_t, LPCSTR command_line) -> UINT {
    Messenger messenger(Ui(), Log(), host_.system);
    // The `Messenger` is built before anything else, so a log that cannot be opened refuses the
    // call before parsing or patching.
    if (!messenger.log_failure().empty()) return LogFailure(messenger);
    std::vector<PropertyAssignment> assignments;
    std::string error;
    if (!ParsePropertyCommandLine(command_line ? command_line : "", assignments, &error)) {
      messenger.Info("Invalid command line argument: " + error);
      return msi::kErrorInvalidCommandLine;
    }
    return Patch(patch ? patch : "", assignments, messenger);
  };
  table_.MsiInstallProductA = [this](LPCSTR package, LPCSTR command_line) -> UINT {
    Messenger messenger(Ui(), Log(), host_.system);
    if (!messenger.log_failure().empty()) return LogFailure(messenger);
    // Logged before any check, so rejected calls still leave a trace in the log.
    messenger.Verbose("Installing " + std::string(package ? package : "") + " with the command line: " +
                      (command_line ? command_line : ""));
    std::vector<PropertyAssignment> assignments;
    std::string error;
    if (!ParsePropertyCommandLine(command_line ? command_line : "", assignments, &error)) {
      messenger.Info("Invalid command line argument: " + error);
      return msi::kErrorInvalidCommandLine;
    }
    // The package is checked after parsing, so a bad command line is reported even when no package
    // is given.
    if (!package || !*package) return msi::kErrorInvalidParameter;
    std::unique_ptr<Session> session;
    try {
      session = std::make_unique<Session>(host_, package);
    } catch (const PackageError& failure) {
      messenger.Error("This installation package could not be opened. Verify that the package exists and that you can "
                      "access it. (" + std::string(failure.what()) + ")");
      return failure.code();
    }
    for (const auto& [name, value] : assignments) session->properties.Set(name, value);
    return Install(*session, messenger);
  };
}

void Service::FillSessionFunctions() {
  table_.MsiOpenPackageA = [this](LPCSTR package, MSIHANDLE* install) -> UINT {
    if (!package || !install) return msi::kErrorInvalidParameter;
    try {
      *install = handles_.Add(std::make_shared<Session>(host_, package));
      return msi::kSuccess;
    } catch (const PackageError& failure) {
      *install = 0;
      return failure.code();
    }
  };
  table_.MsiSetPropertyA = [this](MSIHANDLE install, LPCSTR name, LPCSTR value) -> UINT {
    auto session = handles_.Get<Session>(install);
    if (!session) return msi::kErrorInvalidHandle;
    if (!name || !*name) return msi::kErrorInvalidParameter;
    session->properties.Set(name, value ? value : "");
    return msi::kSuccess;
  };
  table_.MsiDoActionA = [this](MSIHANDLE install, LPCSTR action) -> UINT {
    auto session = handles_.Get<Session>(install);
    if (!session) return msi::kErrorInvalidHandle;
    // Only the "INSTALL" action is run; any other name, or none, answers
    // `kErrorFunctionNotCalled`.
    if (!action || std::string(action) != "INSTALL") return msi::kErrorFunctionNotCalled;
    Messenger messenger(Ui(), Log(), host_.system);
    if (!messenger.log_failure().empty()) return LogFailure(messenger);
    return Install(*session, messenger);
  };
  table_.MsiGetMode = [this](MSIHANDLE install, int32_t run_mode) -> int32_t {
    auto session = handles_.Get<Session>(install);
    // An unknown handle answers 0, the same as a mode that is not set.
    if (!session) return 0;
    switch (run_mode) {
      case msi::kRunModeRebootAtEnd: return session->reboot_required ? 1 : 0;
      // Maintenance mode means the session has an `Installed` property, whatever its value.
      case msi::kRunModeMaintenance: return session->properties.Find("Installed") ? 1 : 0;
      default: return 0;
    }
  };
}

}  // namespace

// The only way out of this file to a `Service`; the records folder given here holds the locks,
// journals, registrations and cached packages.
std::unique_ptr<platform::Installer> CreatePosixInstaller(FileSystem& files, Registry& registry, System& system,
                                                          const PathMap& paths, const std::string& records_folder) {
  return std::make_unique<Service>(files, registry, system, paths, records_folder);
}

}  // namespace quillset::installer_service
