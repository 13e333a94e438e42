// The execution script: what the actions between InstallInitialize and InstallFinalize
// decided to do, carried out at InstallFinalize with progress over its exact total. The
// actions only plan; each step names what it will change (its kind and target, readable as
// data) and changes the machine when the script runs, recording its undo step in the journal
// first.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "installer_service/plan/directories.h"
#include "installer_service/records/journal.h"
#include "installer_service/language/condition.h"
#include "installer_service/language/formatted_text.h"
#include "installer_service/execute/messages.h"
#include "installer_service/records/registration.h"
#include "installer_service/plan/selection.h"
#include "installer_service/execute/session.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

// An error that ends the installation (1603 after rollback); the text goes to the handler.
class InstallFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The handler answered cancel (1602 after rollback).
class UserExit : public std::exception {};

// Progress of a running step: action data text and ticks; throws UserExit after a cancel.
class StepProgress {
 public:
  virtual ~StepProgress() = default;
  virtual void Advance(const std::string& data, uint64_t ticks) = 0;
};

// What a step changes. Targets are Windows paths, or registry keys written as
// "HKLM\Software\Maker" (" (64-bit view)" follows a key of the 64-bit view).
enum class StepKind {
  kInstallFile,          // target: the file; detail: its source when it is not in a cabinet
  kKeepFile,             // target: a file of the package left as it is (the versioning rules)
  kExtractCabinet,       // target: the cabinet ("#" and a stream name when embedded); parts: its files
  kRemoveFile,           // target: a file, or a folder with a wildcard name
  kCopyFile,             // target: the copy (a folder with a wildcard name for several); detail: what is copied
  kMoveFile,             // target: the new place (as for a copy); detail: what is moved there
  kCreateFolder,         // target: the folder
  kRemoveFolder,         // target: the folder
  kRemoveEmptyFolders,   // parts: the product's folders, deepest first, each removed when empty
  kCreateRegistryKey,    // target: the key
  kWriteRegistryValue,   // target: the key; detail: the value's name
  kRemoveRegistryValue,  // target: the key; detail: the value's name
  kRemoveRegistryKey,    // target: the key, removed when empty
  kRemoveRegistryTree,   // target: the key, removed with everything below it
  kCreateShortcut,       // target: the shortcut's file; detail: what it starts
  kRemoveShortcut,       // target: the shortcut's file
  kSetEnvironment,       // target: the environment's key; detail: the variable
  kRemoveEnvironment,    // target: the environment's key; detail: the variable
  kWriteIniValue,        // target: the INI file; detail: "[section] key=value"
  kRemoveIniValue,       // target: the INI file; detail: "[section] key=value" ("key=" any value)
  kRegisterProduct,      // target: the product's key in the list of installed programs
};
std::string_view StepKindName(StepKind kind);

struct PlannedChange {
  StepKind kind = StepKind::kInstallFile;
  std::string target{};
  std::string detail{};
};

// One step of the script: what it changes, as data, and the deed that changes it.
struct ScriptStep {
  PlannedChange change{};
  std::vector<PlannedChange> parts{};  // the changes of a step that makes several at once
  uint64_t ticks = 0;  // what the step reports in all; whatever it does not report is added after it
  std::function<void(StepProgress&)> run{};
};

struct ScriptAction {
  std::string name;
  std::string description;
  std::vector<ScriptStep> steps;
  // Above 0: each step is worth this many ticks, told by its one action data message (the
  // action information announces it); 0: steps report their own ticks.
  uint64_t ticks_per_data = 0;
};

// What one registry value, shortcut, folder or removal counts for in the progress: about
// the cost of writing a small file.
inline constexpr uint64_t kTicksPerEntry = 4096;

// What the planned actions share while the script is written and run.
struct InstallContext {
  Session& session;
  Directories& directories;
  Selection& selection;
  Messenger& messenger;
  const ProductRecord* record;  // the product as installed before, or nullptr
  std::vector<ProductRecord> others;  // the other products (for shared components)
  ConditionContext conditions;
  FormatContext format;
  Journal* journal = nullptr;  // set when the script runs
  std::vector<InstalledItem> added;    // items this installation put on the machine
  std::set<InstalledItem> removed;     // items of the record it took away
  std::set<std::string> folders_used;  // folders (upper case) files went into, each shared once
  std::vector<ScriptAction> script;

  Host& host() { return session.host; }
  Journal& undo() { return *journal; }
  std::string Format(const std::string& text) const { return FormatText(text, format); }
  // The record's items of components that this installation removes, of one kind.
  std::vector<InstalledItem> ItemsToRemove(const std::string& kind) const;
  // Whether another product has the component's code installed (then its items stay).
  bool Shared(const std::string& component) const;
};

// Creates a folder with its parents, recording each folder it makes (undo and the record).
void CreateFolderRecorded(InstallContext& context, const std::string& folder);
// Writes a file's bytes into place through the journal: a file that exists is kept as a
// backup until the installation commits. The source is moved (a staged file) or copied.
void PlaceFile(InstallContext& context, const std::string& source, const std::string& target, bool move);
// Moves a file of the machine to target through the journal: a rollback moves it back.
void MoveFileRecorded(InstallContext& context, const std::string& source, const std::string& target);
// Removes a file through the journal (kept as a backup until the installation commits).
void RemoveFileRecorded(InstallContext& context, const std::string& path);

}  // namespace quillset::installer_service
