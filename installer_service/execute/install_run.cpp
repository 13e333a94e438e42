/*
 * Runs an installation package's InstallExecuteSequence for one product: Begin finds the product's
 * registration and sets session properties, NewContext builds the evaluation context, and
 * RunSequence walks the due rows in Sequence order. RunAction sends each action to one of four
 * places, tried in this order: a planner that appends steps to the script, a handler on
 * Installation, the quiet list, or a custom action row. The script runs through RunPending under a
 * journal that can undo it, and ExecuteScript completes it, runs what is left and commits the
 * registration. Plan walks the same sequence with planning_ set, so nothing runs.
 * RemoveExistingProducts nests a second Installation for each related product, which shares the
 * outer journal while it runs within the transaction.
 */
#include "installer_service/execute/install_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "installer_service/plan/directories.h"
#include "installer_service/execute/file_actions.h"
#include "installer_service/execute/file_copies.h"
#include "installer_service/records/journal.h"
#include "installer_service/records/package_cache.h"
#include "installer_service/execute/registry_actions.h"
#include "installer_service/execute/related_products.h"
#include "installer_service/plan/script.h"
#include "installer_service/plan/selection.h"
#include "installer_service/execute/table_actions.h"
#include "installer_service/records/uninstall_entry.h"
#include "installer_service/platform_names.h"
#include "platform/win_path.h"

namespace quillset::installer_service {

namespace {

// Standard actions that have nothing to do here beyond their messages.
const std::set<std::string>& QuietActions() {
  // RunAction looks up Planners and Handlers before this list, so a name here only skips the "not
  // carried out" log and the custom action lookup. The action still gets its ActionStart and
  // ActionEnd messages.
  static const std::set<std::string> actions = {
      "AppSearch",         "CCPSearch",           "RMCCPSearch",
      "ValidateProductID", "CostInitialize",      "FileCost",           "InstallValidate",     "InstallInitialize",
      "ProcessComponents", "UnpublishFeatures",   "RegisterUser",       "RegisterProduct",     "PublishFeatures",
      "PublishProduct",    "AllocateRegistrySpace", "InstallAdminPackage", "IsolateComponents",
      "ResolveSource",     "SetODBCFolders",      "InstallSFPCatalogFile", "DeleteServices",   "UnpublishComponents",
      "PublishComponents", "RemoveODBC",          "InstallODBC",        "RegisterFonts",       "UnregisterFonts",
      "SelfRegModules",    "SelfUnregModules",    "RegisterTypeLibraries", "UnregisterTypeLibraries", "RegisterClassInfo",
      "UnregisterClassInfo", "RegisterExtensionInfo", "UnregisterExtensionInfo", "RegisterProgIdInfo",
      "UnregisterProgIdInfo", "RegisterMIMEInfo",  "UnregisterMIMEInfo", "RegisterComPlus",     "UnregisterComPlus",
      "InstallServices",   "StartServices",       "StopServices",       "MsiPublishAssemblies", "MsiUnpublishAssemblies",
      "PatchFiles",        "BindImage",
      "RemoveFolders",     "ExecuteAction",       "DisableRollback"};
  return actions;
}

// The text that goes with ActionStart. An action missing from this map gets an empty description,
// so the entries with "" give the same result as leaving them out.
const std::map<std::string, std::string>& Descriptions() {
  static const std::map<std::string, std::string> texts = {
      {"CostInitialize", "Computing space requirements"}, {"FileCost", "Computing space requirements"},
      {"CostFinalize", "Computing space requirements"},   {"InstallValidate", "Validating install"},
      {"InstallInitialize", ""},                          {"ProcessComponents", "Updating component registration"},
      {"UnpublishFeatures", "Unpublishing Product Features"},
      {"RegisterUser", "Registering user"},               {"RegisterProduct", "Registering product"},
      {"PublishFeatures", "Publishing Product Features"}, {"PublishProduct", "Publishing product information"},
      {"InstallFinalize", ""},                            {"LaunchConditions", "Evaluating launch conditions"},
      {"AppSearch", "Searching for installed applications"}, {"FindRelatedProducts", "Searching for related applications"},
      {"ValidateProductID", ""},                          {"RemoveExistingProducts", "Removing applications"}};
  return texts;
}

using Planner = ScriptAction (*)(InstallContext&);

// The actions that write steps into the execution script.
const std::map<std::string, Planner>& Planners() {
  // Each planner reads the context and returns one ScriptAction. RunAction appends it only when it
  // has steps, so an action with nothing to do leaves no entry in the script.
  static const std::map<std::string, Planner> planners = {
      {"InstallFiles", PlanInstallFiles},
      {"RemoveFiles", PlanRemoveFiles},
      {"CreateFolders", PlanCreateFolders},
      {"WriteRegistryValues", PlanWriteRegistryValues},
      {"RemoveRegistryValues", PlanRemoveRegistryValues},
      {"CreateShortcuts", PlanCreateShortcuts},
      {"RemoveShortcuts", PlanRemoveShortcuts},
      {"WriteEnvironmentStrings", PlanWriteEnvironment},
      {"RemoveEnvironmentStrings", PlanRemoveEnvironment},
      {"WriteIniValues", PlanWriteIniValues},
      {"RemoveIniValues", PlanRemoveIniValues},
      {"DuplicateFiles", PlanDuplicateFiles},
      {"RemoveDuplicateFiles", PlanRemoveDuplicateFiles},
      {"MoveFiles", PlanMoveFiles}};
  return planners;
}

// Local date as eight digits, year then month then day. Commit uses it as InstallDate only when
// the earlier registration has none. The 16-byte buffer holds the eight digits and the terminator.
std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// Process id and steady-clock ticks joined by a dash. The journal is opened under this name, and
// Commit stores it in the record's run field.
std::string NewRunName() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::to_string(getpid()) + "-" + std::to_string(ticks);
}

// A step's progress: action data, and its ticks in progress reports, or (per_data above 0)
// as the ticks the action information gave each action data message.
class Progress : public StepProgress {
 public:
  // per_data is the action's ticks_per_data. When it is zero, every Advance sends its ticks
  // explicitly.
  Progress(Messenger& messenger, uint64_t per_data) : messenger_(messenger), per_data_(per_data) {}
  // Example with per_data 10: the first call with data, Advance("a.txt", 10), sends only the
  // action data and counts 10 as reported, because the per-data rate accounts for it. RunPending
  // then finds reported equal to the step's 10 ticks and adds nothing. Empty data or a later call
  // takes the else branch and sends the ticks as a progress message.
  void Advance(const std::string& data, uint64_t ticks) override {
    if (per_data_ && !data.empty() && reported == 0) {
      messenger_.ActionData(data);
      reported = per_data_;
    } else {
      if (!data.empty()) messenger_.ActionData(data);
      // Cancellation is checked between the data message and the ticks, so a cancelled run sends
      // no further progress for this step.
      if (messenger_.cancelled()) throw UserExit();
      messenger_.Progress(2, static_cast<int64_t>(ticks));
      reported += ticks;
    }
    if (messenger_.cancelled()) throw UserExit();
  }
  // Ticks this step has accounted for so far. RunPending reads it after the step to top up to the
  // step's share.
  uint64_t reported = 0;

 private:
  Messenger& messenger_;
  uint64_t per_data_;
};

// With a per-data rate, every step of the action counts that rate and its own ticks are ignored.
// RunPending uses this both for the total and for each step's top-up, so the two always agree.
uint64_t StepTicks(const ScriptAction& action, const ScriptStep& step) {
  return action.ticks_per_data ? action.ticks_per_data : step.ticks;
}

// One run of one package. A related product's removal gets its own instance, made in RemoveRelated
// with nested_ set.
class Installation {
 public:
  Installation(Session& session, Messenger& messenger, const Registrations& registrations)
      : session_(session), messenger_(messenger), registrations_(registrations), run_(NewRunName()) {}

  // Carries out the sequence and answers the result code. Failures and cancellation are caught
  // here, not thrown.
  UINT Run();
  // Walks the sequence without changing anything and answers the script it would run, with the
  // steps' run functions cleared.
  std::vector<ScriptAction> Plan();

 private:
  using Handler = void (Installation::*)(InstallContext&);
  // The actions the installation carries out itself.
  static const std::map<std::string, Handler>& Handlers();

  // UserExit is mapped by Run to the user-exit code, and the transaction is rolled back there.
  void CheckCancel() {
    if (messenger_.cancelled()) throw UserExit();
  }
  // Finds the product's record and sets the session's own properties; answers the result
  // code that refuses the installation, 0 when it may go on.
  UINT Begin();
  InstallContext NewContext();
  void Load(InstallContext& context);
  void LoadFiles();
  void MakeContexts(InstallContext& context);
  std::vector<Row> Sequence();
  // Whether the sequence's row is an action to carry out now: its condition holds.
  bool Due(InstallContext& context, const Row& row);
  // Carries out the sequence's due actions, and the script when no InstallFinalize ran it.
  void RunSequence(InstallContext& context);
  void RunAction(InstallContext& context, const std::string& action);
  bool RunCustomAction(InstallContext& context, const std::string& action);
  void CostFinalize(InstallContext& context);
  void CheckLaunchConditions(InstallContext& context);
  void ScheduleReboot(InstallContext&) { session_.reboot_required = true; }
  void FindRelated(InstallContext& context);
  void MigrateFeatureStates(InstallContext& context);
  void RemoveExistingProducts(InstallContext& context);
  // Removes one related product: within this installation's transaction before
  // InstallFinalize, as an installation of its own after it.
  void RemoveRelated(InstallContext& context, const RelatedRemoval& removal);
  // InstallExecute: what the script holds so far is done now.
  void ExecutePending(InstallContext& context);
  // Adds what every script ends with: the removal of what the sequence left, the product's
  // entry in the list of installed programs and the cleanup of emptied folders.
  void CompleteScript(InstallContext& context);
  void ExecuteScript(InstallContext& context);
  // Runs the script's actions that have not run yet, with progress over their total.
  void RunPending(InstallContext& context);
  // The journal of the transaction this installation's changes belong to, begun on first use.
  Journal& TransactionJournal();
  // Undoes the transaction; what could not be undone is logged after the failure that caused it.
  void RollBack();
  void LogUndoFailures(const std::vector<std::string>& causes);
  void Commit(InstallContext& context);
  // The package kept for later runs, replaced through the journal: a commit that fails after
  // it puts back the one kept before, or none.
  void KeepPackage(const PackageCache& cache);
  // The product as it will be registered, for a related product removed while it installs.
  ProductRecord ProvisionalRecord(const InstallContext& context) const;
  // The components the product has once this installation is done: component key -> code.
  std::map<std::string, std::string> InstalledComponents() const;

  Session& session_;
  Messenger& messenger_;
  const Registrations& registrations_;
  // Empty for a fresh installation. Its presence makes FindRelated and MigrateFeatureStates skip,
  // and Commit carries over its date, source list, patches and items.
  std::optional<ProductRecord> record_;
  std::string product_code_;
  Directories directories_;
  Selection selection_;
  std::map<std::string, std::pair<std::string, std::string>> files_;  // File key -> component, long name
  // Set first thing in ExecuteScript. RemoveRelated reads it to decide whether a removal joins
  // this transaction, and RunSequence runs the script itself while it is still false.
  bool script_done_ = false;
  bool planning_ = false;  // Plan(): nothing is changed
  const std::string run_;
  // Owned only by an instance without outer_; a nested removal within the transaction writes to
  // its outer instance's journal instead.
  std::unique_ptr<Journal> journal_;
  // Index of the first script action not yet run. RunPending resumes from here, so an action that
  // throws keeps the index on itself.
  size_t executed_ = 0;  // the script's actions that have run

  // Removal of a related product by an upgrade: the installation that removes it, whose
  // transaction takes its changes when shared; the products of the chain (never removed by
  // it); the upgrading product as it will be registered (its components stay).
  Installation* outer_ = nullptr;
  // Makes Run rethrow failures instead of answering a code, and makes Begin skip the messenger's
  // Initialize and Terminate.
  bool nested_ = false;
  std::set<std::string> chain_;
  std::vector<ProductRecord> also_installed_;
  // Related products removed within the transaction: their records go at its commit.
  std::vector<ProductRecord> superseded_;
};

// Without a File table files_ stays empty, and every file-path lookup made while formatting text
// answers nothing.
void Installation::LoadFiles() {
  if (!session_.database->HasTable("File")) return;
  for (const Row& row : session_.database->Select("SELECT `File`, `Component_`, `FileName` FROM `File`"))
    files_[row.Text(0)] = {row.Text(1), LongName(row.Text(2))};
}

// The lambdas capture this and read selection_ and directories_ live, so conditions evaluated
// after CostFinalize see the chosen states. The context must not outlive this Installation. An
// unknown component or feature key answers kUnknown. The bool picks the requested action state
// (true) or the installed state (false), and context.conditions takes them as installed component,
// action component, installed feature, action feature.
void Installation::MakeContexts(InstallContext& context) {
  Properties& properties = session_.properties;
  System& system = session_.host.system;
  auto property = [&properties](const std::string& name) { return properties.Find(name); };
  auto environment = [&system](const std::string& name) { return system.GetEnvironmentVariable(name); };
  auto component_state = [this](bool action) {
    return [this, action](const std::string& key) {
      auto found = selection_.components.find(key);
      if (found == selection_.components.end()) return kUnknown;
      return action ? found->second.action : found->second.installed;
    };
  };
  auto feature_state = [this](bool action) {
    return [this, action](const std::string& key) {
      auto found = selection_.features.find(key);
      if (found == selection_.features.end()) return kUnknown;
      return action ? found->second.action : found->second.installed;
    };
  };
  context.conditions = {property, environment, component_state(false), component_state(true), feature_state(false),
                        feature_state(true)};
  context.format.property = property;
  context.format.environment = environment;
  // A file key goes to its component, then to that component's directory's target, then to the
  // folder text plus the file's long name. Each step can fail and answer nullopt, including a
  // directory whose target is still empty before CostFinalize resolves it.
  context.format.file_path = [this](const std::string& key) -> std::optional<std::string> {
    auto file = files_.find(key);
    if (file == files_.end()) return std::nullopt;
    auto component = selection_.components.find(file->second.first);
    if (component == selection_.components.end()) return std::nullopt;
    std::string folder = directories_.Target(component->second.directory);
    if (folder.empty()) return std::nullopt;
    return folder + file->second.second;
  };
  context.format.component_folder = [this](const std::string& key) -> std::optional<std::string> {
    auto component = selection_.components.find(key);
    if (component == selection_.components.end()) return std::nullopt;
    std::string folder = directories_.Target(component->second.directory);
    if (folder.empty()) return std::nullopt;
    return folder;
  };
}

// Answers false when there is no CustomAction table or no row, which lets RunAction log that the
// action is not carried out. Every found row answers true, including the kinds that are only
// logged as skipped.
bool Installation::RunCustomAction(InstallContext& context, const std::string& action) {
  PackageDatabase& database = *session_.database;
  if (!database.HasTable("CustomAction")) return false;
  auto rows = database.Query("SELECT `Type`, `Source`, `Target` FROM `CustomAction` WHERE `Action`=?",
                             {Field{Field::Kind::kString, 0, action}})
                  .rows;
  if (rows.empty()) return false;
  int type = rows[0].Integer(0, 0);
  std::string source = rows[0].Text(1), target = rows[0].Text(2);
  // Only the low six bits choose the kind; the higher bits of Type are ignored here. Only the
  // first matching row is used.
  switch (type & 0x3F) {
    case 51:  // set a property
      // Both the property name (Source) and its value (Target) are formatted before the property
      // is set.
      session_.properties.Set(context.Format(source), context.Format(target));
      break;
    case 35:  // set a directory
      // Source is taken as the directory key without formatting; only the new target path is
      // formatted.
      directories_.SetTarget(source, context.Format(target), session_.properties);
      break;
    case 19:  // end the installation with an error text
      throw InstallFailure(context.Format(target));
    default:
      messenger_.Info("Custom action " + action + " of type " + std::to_string(type) +
                      " is skipped: no foreign code is run on this system.");
  }
  return true;
}

// InstallExecute and InstallExecuteAgain both just run what the script holds so far.
// InstallFinalize completes and runs the whole script, and both reboot actions only raise the
// reboot flag.
const std::map<std::string, Installation::Handler>& Installation::Handlers() {
  static const std::map<std::string, Handler> handlers = {
      {"CostFinalize", &Installation::CostFinalize},
      {"LaunchConditions", &Installation::CheckLaunchConditions},
      {"FindRelatedProducts", &Installation::FindRelated},
      {"MigrateFeatureStates", &Installation::MigrateFeatureStates},
      {"RemoveExistingProducts", &Installation::RemoveExistingProducts},
      {"InstallExecute", &Installation::ExecutePending},
      {"InstallExecuteAgain", &Installation::ExecutePending},
      {"InstallFinalize", &Installation::ExecuteScript},
      {"ScheduleReboot", &Installation::ScheduleReboot},
      {"ForceReboot", &Installation::ScheduleReboot}};
  return handlers;
}

// Cancellation is checked before and after the work. ActionEnd is skipped when the action throws.
void Installation::RunAction(InstallContext& context, const std::string& action) {
  auto description = Descriptions().find(action);
  messenger_.ActionStart(action, description == Descriptions().end() ? "" : description->second);
  CheckCancel();
  if (auto planner = Planners().find(action); planner != Planners().end()) {
    if (ScriptAction planned = planner->second(context); !planned.steps.empty())
      context.script.push_back(std::move(planned));
  } else if (auto handler = Handlers().find(action); handler != Handlers().end()) {
    (this->*handler->second)(context);
  } else if (!QuietActions().count(action) && !RunCustomAction(context, action)) {
    messenger_.Verbose("Action " + action + " is not carried out on this system.");
  }
  messenger_.ActionEnd(action, 1);
  CheckCancel();
}

// A directory resolution error becomes an InstallFailure with its own text, instead of reaching
// RunSequence's "package is damaged" wrapper. Directories are resolved before Select so that
// lookups made while choosing states see target paths.
void Installation::CostFinalize(InstallContext& context) {
  try {
    directories_.Resolve(session_.properties);
  } catch (const PackageError& error) {
    throw InstallFailure(error.what());
  }
  selection_.Select(session_.properties, context.conditions, *session_.database);
}

// Rows are checked in the order returned. The first one whose condition does not hold ends the
// installation with its formatted Description as the error text.
void Installation::CheckLaunchConditions(InstallContext& context) {
  if (!session_.database->HasTable("LaunchCondition")) return;
  for (const Row& row : session_.database->Select("SELECT `Condition`, `Description` FROM `LaunchCondition`"))
    if (!ConditionHolds(EvaluateCondition(row.Text(0), context.conditions)))
      throw InstallFailure(context.Format(row.Text(1)));
}

void Installation::FindRelated(InstallContext&) {
  // An installed product is not upgraded by others of its family, nor refused by them: its
  // removal by a newer release must not find that release as newer than itself.
  if (record_) {
    messenger_.Verbose("Skipping FindRelatedProducts action: not run in maintenance mode");
    return;
  }
  FindRelatedProducts(session_, messenger_, registrations_.All(), product_code_, PerMachine(session_));
}

void Installation::MigrateFeatureStates(InstallContext& context) {
  // Only a fresh installation whose features nobody chose takes the older product's states.
  if (record_) {
    messenger_.Verbose("Skipping MigrateFeatureStates action: not run in maintenance mode");
    return;
  }
  // Find answers whether the property is present, so any one of these present, even empty, leaves
  // the feature states alone.
  for (const char* chosen : {"ADDLOCAL", "REMOVE", "REINSTALL", "ADVERTISE", "ADDSOURCE", "ADDDEFAULT"})
    if (session_.properties.Find(chosen)) return;
  // For each product, its kept package's features are seeded as absent with emplace, which leaves
  // a feature already in the map untouched. Its registered states are then assigned over them.
  // Example: product A registers F1 as local, and product B's package lists F1 and F2 but
  // registers only F2. The result is F1 local from A and F2 with B's state.
  std::map<std::string, int> states;
  for (const std::string& code : ProductsToMigrate(session_)) {
    auto related = registrations_.Find(code);
    if (!related) continue;
    const std::string kept = PackageCache(session_.host.records).PackagePath(code);
    // A package that cannot be opened is only logged; the registered states of that product still
    // count.
    try {
      auto package = PackageDatabase::Open(kept, PackageDatabase::Mode::kReadOnly);
      if (package->HasTable("Feature"))
        for (const Row& row : package->Select("SELECT `Feature` FROM `Feature`")) states.emplace(row.Text(0), kAbsent);
    } catch (const PackageError& error) {
      messenger_.Verbose("The package of " + code + " cannot be read for its features: " + error.what());
    }
    for (const auto& [feature, state] : related->features) states[feature] = state;
    messenger_.Info("MigrateFeatureStates: Migrating the feature states of " + code + ".");
  }
  if (!states.empty()) selection_.Migrate(states, context.conditions);
}

// RelatedRemovals gets a formatter so its rows' texts can be formatted with this context. The
// product itself and any product in the upgrade chain are skipped, so a nested removal never
// removes the installation that started it. An unregistered product is logged and passed over.
void Installation::RemoveExistingProducts(InstallContext& context) {
  for (const RelatedRemoval& removal :
       RelatedRemovals(session_, [&context](const std::string& text) { return context.Format(text); })) {
    if (removal.product_code == product_code_ || chain_.count(removal.product_code)) continue;
    if (!registrations_.Find(removal.product_code)) {
      messenger_.Verbose("The related product " + removal.product_code + " is not installed.");
      continue;
    }
    RemoveRelated(context, removal);
  }
}

void Installation::RemoveRelated(InstallContext& context, const RelatedRemoval& removal) {
  // Before InstallFinalize the removal joins this transaction; after it, the removal runs and
  // commits as its own installation.
  const bool within = !script_done_;
  // Within the transaction a removal that may fail on its own is undone back to this mark.
  const bool marked = within && !planning_;
  // Running the pending script first puts the mark after this installation's own steps, so an
  // ignored failure undoes only the removal's steps.
  if (marked) RunPending(context);  // what the sequence put before it happens first
  const size_t mark = marked ? TransactionJournal().step_count() : 0;
  // The count of superseded_ is kept so records added by a failed removal can be dropped from it.
  const size_t superseded = superseded_.size();
  try {
    const std::string kept = PackageCache(session_.host.records).PackagePath(removal.product_code);
    if (!session_.host.files.FileExists(session_.host.paths.ToWindows(kept)))
      throw InstallFailure("The installation package of " + removal.product_code + " is not kept on this machine.");
    Session related(session_.host, session_.host.paths.ToWindows(kept));
    // The nested run reads REMOVE to choose what to take away, and UPGRADINGPRODUCTCODE to know
    // which product upgrades it.
    related.properties.Set("REMOVE", removal.remove);
    related.properties.Set("UPGRADINGPRODUCTCODE", product_code_);
    Installation removing(related, messenger_, registrations_);
    removing.nested_ = true;
    // With outer_ set, the nested instance uses this instance's journal and leaves its record in
    // superseded_ instead of committing.
    removing.outer_ = within ? this : nullptr;
    removing.chain_ = chain_;
    removing.chain_.insert(product_code_);
    // Once some of this script has run, the removed product sees the upgrade as another installed
    // product, with the components it will have and the items added so far. Shared components
    // therefore stay.
    if (within && executed_ > 0) removing.also_installed_.push_back(ProvisionalRecord(context));
    messenger_.Info("RemoveExistingProducts: Removing the related product " + removal.product_code + ".");
    // In planning the nested instance's script is appended to this one's, and nothing is run.
    if (planning_) {
      for (ScriptAction& action : removing.Plan()) context.script.push_back(std::move(action));
      return;
    }
    removing.Run();
  } catch (const UserExit&) {
    // Cancellation passes through unchanged, so it is neither turned into a failure nor ignored by
    // ignore_failure.
    throw;
  } catch (const std::exception& failure) {
    // Without ignore_failure, any failure of the removal fails this installation, which then rolls
    // back the whole transaction.
    if (!removal.ignore_failure)
      throw InstallFailure("The related product " + removal.product_code + " could not be removed: " + failure.what());
    messenger_.Info("The related product " + removal.product_code + " could not be removed and is left installed (" +
                    failure.what() + ").");
    if (marked) LogUndoFailures(TransactionJournal().RollBackTo(mark));
    superseded_.resize(superseded);
    return;
  }
  // The products this installation shares things with are those that stay.
  std::erase_if(context.others, [&removal](const ProductRecord& other) { return other.product_code == removal.product_code; });
}

// A partial record: code, context, components as they will be, and items added so far. It has no
// package code or product info.
ProductRecord Installation::ProvisionalRecord(const InstallContext& context) const {
  ProductRecord record;
  record.product_code = product_code_;
  record.per_machine = PerMachine(session_);
  record.components = InstalledComponents();
  record.items = context.added;
  return record;
}

// A component counts when its action installs it, or when it is installed locally and its action
// does not remove it. Example: local with no action is kept; local with a removing action is
// dropped; absent with an installing action is kept.
std::map<std::string, std::string> Installation::InstalledComponents() const {
  std::map<std::string, std::string> installed;
  for (const auto& [key, component] : selection_.components)
    if (component.Installs() || (component.installed == kLocal && !component.Removes())) installed[key] = component.code;
  return installed;
}

// In planning, InstallExecute leaves the steps in the script for the final plan.
void Installation::ExecutePending(InstallContext& context) {
  if (!planning_) RunPending(context);
}

// The order is fixed: leftovers, then the installed-programs entry, then InstallFinalize with the
// folder cleanup. Folders are therefore cleaned only after everything that could empty them.
void Installation::CompleteScript(InstallContext& context) {
  // Whatever the removal planned leaves behind (items of kinds no action of the sequence
  // took away) goes in a last action, so that removal is complete whatever the sequence.
  ScriptAction leftovers{"RemoveLeftovers", "Removing files", {}, kTicksPerEntry};
  for (const ScriptAction& planned :
       {PlanRemoveFileItems(context), PlanRemoveShortcuts(context), PlanRemoveRegistryItems(context),
        PlanRemoveEnvironment(context), PlanRemoveIniItems(context)})
    leftovers.steps.insert(leftovers.steps.end(), planned.steps.begin(), planned.steps.end());
  // The leftovers action counts kTicksPerEntry for each of its steps, whatever the steps' own
  // ticks.
  if (!leftovers.steps.empty()) context.script.push_back(std::move(leftovers));
  if (ScriptAction entry = PlanUninstallEntry(context, product_code_); !entry.steps.empty())
    context.script.push_back(std::move(entry));
  context.script.push_back({"InstallFinalize", "", {PlanFolderCleanup(context)}});
}

// A nested removal within the transaction climbs outer_ to the outermost instance, so every change
// lands in one journal. The journal is created on first use, with the run name, the product code
// and whether the product was already registered.
Journal& Installation::TransactionJournal() {
  if (outer_) return outer_->TransactionJournal();
  if (!journal_) journal_ = std::make_unique<Journal>(session_.host, run_, product_code_, record_.has_value());
  return *journal_;
}

// Sums the ticks of the unrun actions, then resets progress to that total. The sum is made before
// the early return, which only leaves when nothing is pending.
void Installation::RunPending(InstallContext& context) {
  context.journal = &TransactionJournal();
  uint64_t total = 0;
  for (size_t index = executed_; index < context.script.size(); ++index)
    for (const ScriptStep& step : context.script[index].steps) total += StepTicks(context.script[index], step);
  if (executed_ == context.script.size()) return;
  messenger_.Progress(0, static_cast<int64_t>(total), 0, 0);
  CheckCancel();
  for (; executed_ < context.script.size(); ++executed_) {
    const ScriptAction& action = context.script[executed_];
    messenger_.ActionStart(action.name, action.description);
    // The action information message carries the per-data tick count. Its third value is 1 only
    // when that count is nonzero.
    messenger_.Progress(1, static_cast<int64_t>(action.ticks_per_data), action.ticks_per_data ? 1 : 0);
    CheckCancel();
    for (const ScriptStep& step : action.steps) {
      Progress progress(messenger_, action.ticks_per_data);
      step.run(progress);
      uint64_t ticks = StepTicks(action, step);
      // Each step contributes at least its share. Example: share 100 and 30 reported leads to
      // Advance("", 70); 120 reported adds nothing.
      if (progress.reported < ticks) progress.Advance("", ticks - progress.reported);
    }
  }
}

void Installation::ExecuteScript(InstallContext& context) {
  // Set before anything else, so a RemoveExistingProducts after InstallFinalize runs its removals
  // as separate installations.
  script_done_ = true;
  CompleteScript(context);
  // Planning stops once the last actions are appended.
  if (planning_) return;
  RunPending(context);
  if (outer_) {
    // Removed within an upgrade: its record goes when the upgrade commits.
    outer_->superseded_.push_back(*record_);
    return;
  }
  Commit(context);
  // After a successful commit the journal is thrown away, so nothing done in this transaction can
  // be rolled back any more.
  journal_->Discard();
  journal_.reset();
  context.journal = nullptr;
}

void Installation::RollBack() {
  // No journal means nothing was changed, or this is a nested removal whose steps sit in its outer
  // instance's journal. Those steps are undone by that instance.
  if (!journal_) return;
  messenger_.ActionStart("Rollback", "Rolling back action:");
  // The position runs backward over what is undone, a tick a step.
  messenger_.Progress(0, static_cast<int64_t>(journal_->step_count()), 1, 0);
  // The callback advances progress by one tick for each undone step. Steps that could not be
  // undone come back as causes to log.
  LogUndoFailures(journal_->RollBack([this] { messenger_.Progress(2, 1); }));
  journal_.reset();
}

void Installation::LogUndoFailures(const std::vector<std::string>& causes) {
  for (const std::string& cause : causes)
    messenger_.Info("The rollback " + cause + "; the next installation tries again.");
}

void Installation::KeepPackage(const PackageCache& cache) {
  // Nothing changes when the package already is the kept one.
  if (cache.IsKept(product_code_, session_.package_host)) return;
  const std::string kept = cache.PackagePath(product_code_);
  const std::string kept_windows = session_.host.paths.ToWindows(kept);
  Journal& journal = TransactionJournal();
  FileSystem& files = session_.host.files;
  // The undo entry is recorded before the file is moved or created, so a failure partway still
  // leaves the journal able to put things back.
  if (files.FileExists(kept_windows)) {
    const std::string backup = journal.NewBackupPath();
    journal.Record(UndoRestoreFile{backup, kept_windows});
    if (!files.MoveFile(kept_windows, backup))
      throw InstallFailure("Could not replace the kept installation package " + kept + ": " + std::strerror(errno) + ".");
  } else {
    journal.Record(UndoDeleteFile{kept_windows});
  }
  try {
    cache.Keep(product_code_, session_.package_host);
  } catch (const std::runtime_error& failure) {
    throw InstallFailure(std::string("Could not complete the installation: ") + failure.what() + ".");
  }
}

void Installation::Commit(InstallContext& context) {
  PackageCache cache(session_.host.records);
  // The upgraded products go once this one's record stands: a process that dies between the
  // two leaves both registered rather than neither.
  auto retire_superseded = [&] {
    for (const ProductRecord& old : superseded_) {
      if (!registrations_.Remove(old.product_code, old.per_machine))
        throw InstallFailure("The registration of " + old.product_code + " could not be removed.");
      cache.Forget(old.product_code);
    }
  };
  // A product that does not remain loses its registration (when it had one) and its kept package,
  // and the products it superseded are retired too.
  if (!selection_.ProductRemains()) {
    if (record_ && !registrations_.Remove(record_->product_code, record_->per_machine))
      throw InstallFailure("The product's registration could not be removed.");
    cache.Forget(product_code_);
    retire_superseded();
    return;
  }
  Properties& p = session_.properties;
  ProductRecord record;
  record.product_code = product_code_;
  record.package_code = session_.package_code;
  record.state = selection_.AdvertisesOnly() ? kAdvertised : 5;
  record.per_machine = PerMachine(session_);
  record.run = run_;
  record.info["ProductName"] = p.Get("ProductName");
  record.info["VersionString"] = p.Get("ProductVersion");
  record.info["Publisher"] = p.Get("Manufacturer");
  record.info["Language"] = p.Get("ProductLanguage");
  record.info["InstallLocation"] = p.Get("ARPINSTALLLOCATION");
  record.info["PackagePath"] = session_.package;
  record.info["UpgradeCode"] = p.Get("UpgradeCode");
  // The first installation's date is kept across maintenance runs; only a new registration gets
  // today's date.
  record.info["InstallDate"] = record_ && record_->info.count("InstallDate") ? record_->info.at("InstallDate") : Today();
  if (record_)
    for (const char* kept : {"SourceList", "Patches"})
      if (record_->info.count(kept)) record.info[kept] = record_->info.at(kept);
  // Session record info overrides every entry set above, including PackagePath from Begin.
  // LocalPackage is set after it and cannot be overridden.
  for (const auto& [name, value] : session_.record_info) record.info[name] = value;
  record.info["LocalPackage"] = session_.host.paths.ToWindows(cache.PackagePath(product_code_));
  // Only features ending local or advertised are registered; absent ones are left out.
  for (const auto& [key, feature] : selection_.features)
    if (feature.Final() == kLocal || feature.Final() == kAdvertised) record.features[key] = feature.Final();
  record.components = InstalledComponents();
  // Earlier items stay unless this run removed them, then new items follow. seen keeps one copy of
  // each. Example: earlier {a, b}, b removed, c and a added gives [a, c].
  std::set<InstalledItem> seen;
  if (record_)
    for (const InstalledItem& item : record_->items)
      if (!context.removed.count(item) && seen.insert(item).second) record.items.push_back(item);
  for (const InstalledItem& item : context.added)
    if (seen.insert(item).second) record.items.push_back(item);
  // Before anything is committed: a disk found full here fails the installation with its cause,
  // where a commit that failed halfway would leave the rollback a full disk to work on.
  if (std::string shortage = cache.SpaceShortage(product_code_, session_.package_host, RecordText(record).size());
      !shortage.empty())
    throw InstallFailure("Could not complete the installation: " + shortage + ".");
  KeepPackage(cache);
  try {
    registrations_.Write(record);
  } catch (const std::runtime_error& failure) {
    throw InstallFailure(std::string("The product could not be registered: ") + failure.what() + ".");
  }
  // When the product moved between per-machine and per-user, the registration in the old context
  // goes once the new one is written. Its result is not checked.
  if (record_ && record_->per_machine != record.per_machine) registrations_.Remove(product_code_, record_->per_machine);
  retire_superseded();
}

UINT Installation::Begin() {
  auto code = NormalizeProductCode(session_.properties.Get("ProductCode"));
  if (!code) {
    messenger_.Error("This installation package has no valid ProductCode.");
    return msi::kErrorInstallPackageInvalid;
  }
  product_code_ = *code;
  record_ = registrations_.Find(product_code_);
  // An installed product keeps its context unless ALLUSERS names the other one.
  const std::string all_users = session_.properties.Get("ALLUSERS");
  // Only when ALLUSERS is empty or "2" is the installed context forced: ALLUSERS=1 for a
  // per-machine record, MSIINSTALLPERUSER=1 otherwise.
  if (record_ && record_->per_machine != PerMachine(session_) && (all_users.empty() || all_users == "2"))
    session_.properties.Set(record_->per_machine ? "ALLUSERS" : "MSIINSTALLPERUSER", "1");
  if (record_) {
    // The cabinets of patches applied before live in the kept patches.
    auto patches = record_->info.find("Patches");
    // Patches holds names separated by ';'. Empty pieces and names already in stream_sources are
    // skipped, so "a;;b;a" adds a and b once.
    for (size_t start = 0; patches != record_->info.end() && start < patches->second.size();) {
      size_t end = patches->second.find(';', start);
      std::string patch = patches->second.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!patch.empty() && std::find(session_.stream_sources.begin(), session_.stream_sources.end(), patch) ==
                                session_.stream_sources.end())
        session_.stream_sources.push_back(patch);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  // A run from the kept package (maintenance, repair, a patch) keeps the product's source and
  // reads the product's files where it was installed from.
  if (record_ && record_->info.count("PackagePath") && PackageCache(session_.host.records).Holds(session_.package_host)) {
    session_.record_info.emplace("PackagePath", record_->info.at("PackagePath"));
    session_.properties.Default("SourceDir", ExtractFilePath(record_->info.at("PackagePath")));
  }
  // -1 stands for no registered product.
  SetSystemProperties(session_, record_ ? record_->state : -1,
                      record_ && record_->info.count("InstallDate") ? record_->info.at("InstallDate") : "");
  Properties& properties = session_.properties;
  if (!nested_)
    messenger_.Initialize(properties.Get("ProductName"),
                          static_cast<uint32_t>(std::atoi(properties.Get("ProductLanguage").c_str())));

  // A registered product with a different package code is refused unless REINSTALLMODE contains
  // 'v'.
  if (record_ && record_->package_code != session_.package_code &&
      ReinstallMode(properties).find('v') == std::string::npos) {
    messenger_.Error("Another version of this product is already installed. Installation of this version cannot "
                     "continue. To configure or remove the existing version of this product, use Add/Remove Programs "
                     "on the Control Panel.");
    if (!nested_) messenger_.Terminate();
    return msi::kErrorProductVersion;
  }
  return msi::kSuccess;
}

// Every other registered product, plus the provisional upgrading record of a nested removal. These
// are the products whose shared items must stay.
InstallContext Installation::NewContext() {
  std::vector<ProductRecord> others;
  for (ProductRecord& other : registrations_.All())
    if (other.product_code != product_code_) others.push_back(std::move(other));
  others.insert(others.end(), also_installed_.begin(), also_installed_.end());
  InstallContext context{session_, directories_, selection_, messenger_, record_ ? &*record_ : nullptr,
                         std::move(others), {}, {}, nullptr, {}, {}, {}, {}};
  MakeContexts(context);
  return context;
}

// The selection's installed states come from the registration, and stay unset for a fresh
// installation.
void Installation::Load(InstallContext& context) {
  directories_.Load(*session_.database, session_.word_count & 1);
  selection_.Load(*session_.database);
  LoadFiles();
  selection_.SetInstalled(context.record);
}

// Without the table the sequence is empty, and RunSequence still completes, runs and commits the
// script.
std::vector<Row> Installation::Sequence() {
  if (!session_.database->HasTable("InstallExecuteSequence")) return {};
  return session_.database->Select(
      "SELECT `Action`, `Condition`, `Sequence` FROM `InstallExecuteSequence` ORDER BY `Sequence`");
}

bool Installation::Due(InstallContext& context, const Row& row) {
  if (row.Integer(2, 0) <= 0) return false;  // the exit dialogs of the interface sequences
  const std::string action = row.Text(0);
  // A condition that cannot be evaluated is logged, and ConditionHolds then decides on it like any
  // other result.
  ConditionResult condition = EvaluateCondition(row.Text(1), context.conditions);
  if (condition == ConditionResult::kError)
    messenger_.Verbose("The condition of " + action + " cannot be evaluated: " + row.Text(1));
  if (!ConditionHolds(condition)) {
    messenger_.Verbose("Skipping action: " + action + " (condition is false)");
    return false;
  }
  return true;
}

// RunSequence runs the script itself when the sequence has no InstallFinalize. Actions after
// InstallFinalize are never planned. PackageError from loading or from any action is reported as a
// damaged package.
void Installation::RunSequence(InstallContext& context) {
  try {
    Load(context);
    for (const Row& row : Sequence()) {
      if (!Due(context, row)) continue;
      // Planning stops before InstallFinalize, and ExecuteScript below completes the plan.
      if (planning_ && row.Text(0) == "InstallFinalize") break;
      RunAction(context, row.Text(0));
    }
    if (!script_done_) ExecuteScript(context);
  } catch (const PackageError& error) {
    throw InstallFailure(std::string("The installation package is damaged: ") + error.what());
  }
}

UINT Installation::Run() {
  // The name is read before Begin, because Begin sets further properties.
  const std::string product_name = session_.properties.Get("ProductName");
  // Begin's nonzero code refuses the run. A nested instance turns it into a failure for the
  // upgrade to handle.
  if (UINT refused = Begin()) {
    if (nested_) throw InstallFailure("its removal cannot begin: error " + std::to_string(refused) + ".");
    return refused;
  }
  InstallContext context = NewContext();
  // Evaluated at the end, so "Removal" is logged only for a registered product that does not
  // remain after the run.
  auto what = [this] { return record_ && !selection_.ProductRemains() ? "Removal" : "Installation"; };
  if (nested_) {
    // A related product removed by an upgrade: its failure is the upgrade's to handle.
    try {
      RunSequence(context);
    } catch (...) {
      // Rolls back only a journal this nested instance owns.
      RollBack();
      messenger_.Info("Product: " + product_name + " -- " + what() + " failed.");
      throw;
    }
    messenger_.Info("Product: " + product_name + " -- " + what() + " completed successfully.");
    return msi::kSuccess;
  }

  UINT result = msi::kSuccess;
  try {
    RunSequence(context);
    if (session_.reboot_required) result = msi::kErrorSuccessRebootRequired;
  } catch (const UserExit&) {
    result = msi::kErrorInstallUserExit;
  } catch (const InstallFailure& failure) {
    messenger_.Error(failure.what());
    result = msi::kErrorInstallFailure;
  } catch (const std::exception& failure) {
    messenger_.Error(std::string("Internal installer error: ") + failure.what());
    result = msi::kErrorInstallFailure;
  }
  // Rollback happens only on failure or cancellation; a required reboot still counts as success.
  if (result != msi::kSuccess && result != msi::kErrorSuccessRebootRequired) RollBack();
  Properties& properties = session_.properties;
  if (result == msi::kSuccess || result == msi::kErrorSuccessRebootRequired)
    messenger_.Info("Product: " + product_name + " -- " + what() + " completed successfully.");
  else if (result == msi::kErrorInstallUserExit)
    messenger_.Info("Product: " + product_name + " -- " + what() + " operation was cancelled.");
  else
    messenger_.Info("Product: " + product_name + " -- " + what() + " failed.");
  messenger_.Info("Installation success or error status: " + std::to_string(result) + ".");
  messenger_.PropertyDump(properties.all());
  messenger_.Terminate();
  return result;
}

std::vector<ScriptAction> Installation::Plan() {
  // Set before Begin, so nested removals and every handler already see planning mode.
  planning_ = true;
  if (UINT refused = Begin())
    throw InstallFailure("The installation cannot begin: error " + std::to_string(refused) + ".");
  InstallContext context = NewContext();
  RunSequence(context);
  // The deeds hold on to the context, which ends here; what they would change stays.
  for (ScriptAction& action : context.script)
    for (ScriptStep& step : action.steps) step.run = nullptr;
  return std::move(context.script);
}

}  // namespace

// A fresh Installation for each call.
UINT RunInstall(Session& session, Messenger& messenger, const Registrations& registrations) {
  return Installation(session, messenger, registrations).Run();
}

// Like RunInstall, but answers the planned script instead of a result code, and throws when Begin
// refuses.
std::vector<ScriptAction> PlanInstall(Session& session, Messenger& messenger, const Registrations& registrations) {
  return Installation(session, messenger, registrations).Plan();
}

}  // namespace quillset::installer_service
