#include "commands/installer_commands.h"

#include <memory>

#include "commands/uninstall_entry.h"
#include "msi/installer_run.h"
#include "platform/win_path.h"

namespace quillset::commands {
namespace {

constexpr size_t kLocateSourcesMessage = 17;
constexpr size_t kSourcesNotFoundMessage = 18;

InstallerCommandContext& Context(Statement& statement) {
  InstallerCommandContext* context = statement.services.installer;
  if (!context) throw std::runtime_error("The installer service is not available in this run");
  return *context;
}

bool IsTrueVariable(const vars::VariableStore& variables, const char* name) {
  return vars::IsTrue(variables.GetVariable(name));
}

const char* OutcomeText(msi::InstallerOutcome outcome) {
  switch (outcome) {
    case msi::InstallerOutcome::kComplete: return "COMPLETE";
    case msi::InstallerOutcome::kReboot: return "REBOOT";
    case msi::InstallerOutcome::kCancel: return "CANCEL";
    case msi::InstallerOutcome::kError: break;
  }
  return "ERROR";
}

// Sources missing: asks for them unless the run cannot ask; false when it gives up.
bool LocateSources(Statement& statement, InstallerCommandContext& context, const std::string& package_name) {
  EngineServices& s = statement.services;
  if (s.variables.silent() || !context.browse_for_folder) return false;
  platform::FileSystem& files = s.platform.files;
  for (;;) {
    std::string folder = context.browse_for_folder(s.messages.Get(kLocateSourcesMessage));
    if (folder.empty()) return false;
    folder = platform::IncludeTrailingBackslash(folder);
    if (files.FileExists(folder + package_name)) {
      *context.data_folder = folder;
      return true;
    }
    if (files.FileExists(folder + "data\\" + package_name)) {
      *context.data_folder = folder + "data\\";
      return true;
    }
  }
}

// The folder of the package the installer reads by the uninstall entry: the registered setup
// folder, or "/p=" of the command line; the data folder when only it holds the package.
std::string RegisteredSourceFolder(Statement& statement, const std::string& package_name) {
  EngineServices& s = statement.services;
  InstallerCommandContext& context = Context(statement);
  std::string registered = RegisteredSetupFolder(s);
  if (!context.source_folder.empty()) registered = platform::IncludeTrailingBackslash(context.source_folder);
  platform::FileSystem& files = s.platform.files;
  if (s.script.media_mode == script::kMediaByUninstallEntry && !files.FileExists(registered + package_name) &&
      files.FileExists(*context.data_folder + package_name))
    return *context.data_folder;
  return registered;
}

// Makes the package's sources ready: with the package missing where the media mode looks for it
// and the sources needed, the user is asked for them. False when the user gave up: LASTERROR
// says why and the result variable holds CANCEL. Then the offline media is prepared, and the
// temporary folder is recorded for the installer.
bool PrepareSources(Statement& statement, const std::string& registered, const std::string& package_name,
                    bool sources_needed, const std::string& result_parameter) {
  EngineServices& s = statement.services;
  InstallerCommandContext& context = Context(statement);
  platform::FileSystem& files = s.platform.files;
  const bool in_engine_cache = s.script.media_mode == script::kMediaInEngineCache;
  const bool missing = s.script.media_mode == script::kMediaByUninstallEntry
                           ? !files.FileExists(registered + package_name)
                           : !files.FileExists(*context.data_folder + package_name);
  if (missing && sources_needed && !in_engine_cache && !LocateSources(statement, context, package_name)) {
    s.variables.SetVariable("LASTERROR", s.messages.Get(kSourcesNotFoundMessage), "Apply Changes Action");
    if (!result_parameter.empty()) statement.Assign(Statement::ReferencedName(result_parameter), "CANCEL");
    return false;
  }
  if (in_engine_cache) {
    if (!context.prepare_offline_media) throw std::runtime_error("The offline media cannot be prepared in this run");
    context.prepare_offline_media();
  }
  const std::string temp = s.variables.GetVariable("TEMPDIR");
  s.records.pending_properties.emplace_back("MSINTEMP", temp);
  s.records.parameter_file.push_back("MSINTEMP");
  s.records.parameter_file.push_back(temp);
  return true;
}

// Fills what every installer run takes from the run's state, runs the installer and writes its
// result: LASTERROR, and the result variable (REBOOTCOMPUTER too for a restart).
msi::InstallerOutcome RunInstaller(Statement& statement, msi::InstallerRunInputs& inputs, const std::string& registered,
                                   const std::string& progress_dialog, const std::string& result_parameter) {
  EngineServices& s = statement.services;
  InstallerCommandContext& context = Context(statement);
  vars::VariableStore& variables = s.variables;
  inputs.target_folder = variables.ExpandPath(variables.GetVariable("TARGETDIR"));
  inputs.product_code = variables.GetVariable("PRODUCTCODE");
  inputs.parameter_text = vars::JoinSnapshotLines(s.records.parameter_file);
  inputs.variables_text = variables.SaveVariables();
  inputs.data_folder = *context.data_folder;
  inputs.registered_setup_folder = registered;
  inputs.advertised_marker = context.advertised_marker && context.advertised_marker();
  inputs.trace_log_path = context.trace_log_path ? context.trace_log_path() : std::string();
  inputs.write_trace_line = context.write_trace_line;
  inputs.window_caption = context.window_caption ? context.window_caption() : std::string();
  const std::string package = inputs.package_path;
  if (context.apply_pending_properties)
    inputs.apply_pending_properties = [&context, package] { context.apply_pending_properties(package); };
  if (context.apply_platform_edits)
    inputs.apply_platform_edits = [&context, package] { context.apply_platform_edits(package); };

  msi::InstallerRun run(s.platform, variables, s.progress, s.messages, context.progress_state);
  const msi::InstallerOutcome result = run.Run(inputs, progress_dialog);
  const std::string context_name = statement.Context();
  if (!run.outputs().result_message.empty()) variables.SetVariable("LASTERROR", run.outputs().result_message, context_name);
  if (!result_parameter.empty()) {
    if (result == msi::InstallerOutcome::kReboot) variables.SetVariable("REBOOTCOMPUTER", "TRUE", context_name);
    statement.Assign(statement.ResultVariable(result_parameter), OutcomeText(result));
  }
  return result;
}

void ApplyChanges(Statement& statement) {
  EngineServices& s = statement.services;
  InstallerCommandContext& context = Context(statement);
  const std::string result_parameter = statement.Parameter(2);
  const bool install = vars::IsTrue(statement.Parameter(3));
  const bool remove = !install && vars::IsTrue(statement.Parameter(4));
  const std::string msi_file = s.variables.GetVariable("MSIFILE");
  const std::string package_name = platform::ExtractFileName(msi_file);
  const std::string registered = RegisteredSourceFolder(statement, package_name);
  // Only an installation over an installed product reads files it may lack.
  const bool sources_needed = install && IsTrueVariable(s.variables, "MAINTENANCE");
  if (!PrepareSources(statement, registered, package_name, sources_needed, result_parameter)) return;
  if (install && context.cache_room_shortage) {
    if (const std::string shortage = context.cache_room_shortage(); !shortage.empty()) {
      s.variables.SetVariable("LASTERROR", shortage, statement.Context());
      if (context.write_trace_line) context.write_trace_line(shortage);
      if (!result_parameter.empty())
        statement.Assign(statement.ResultVariable(result_parameter), OutcomeText(msi::InstallerOutcome::kError));
      return;
    }
  }

  msi::InstallerRunInputs inputs;
  if (s.localization.active()) {
    s.records.pending_properties.emplace_back("ProductLanguage", std::to_string(script::LanguageIdOfName(s.localization.current_language())));
    if (context.apply_language_edits) context.apply_language_edits(msi_file);
  }
  inputs.package_path = msi_file;
  inputs.advertise = !install && !remove;
  // An advertisement goes to the installer as an installation that only advertises: with the
  // install flag false it would be composed as a removal.
  inputs.install = install || inputs.advertise;
  const std::string progress_dialog = context.support_folder + statement.Parameter(1) + ".dfm";
  const msi::InstallerOutcome result = RunInstaller(statement, inputs, registered, progress_dialog, result_parameter);
  const bool succeeded = result == msi::InstallerOutcome::kComplete || result == msi::InstallerOutcome::kReboot;
  if (succeeded && context.changes_applied) context.changes_applied(install, remove);
}

// A patch reads the files of the installed product: its sources are always needed, and its
// data folder is the registered one.
void ApplyPatch(Statement& statement) {
  EngineServices& s = statement.services;
  InstallerCommandContext& context = Context(statement);
  const std::string result_parameter = statement.Parameter(1);
  const std::string msi_file = s.variables.GetVariable("MSIFILE");
  const std::string package_name = platform::ExtractFileName(msi_file);
  const std::string registered = RegisteredSourceFolder(statement, package_name);
  if (!PrepareSources(statement, registered, package_name, true, result_parameter)) return;

  *context.data_folder = registered;
  msi::InstallerRunInputs inputs;
  inputs.patch_mode = true;
  inputs.package_path = platform::ExtractFilePath(msi_file) + platform::ChangeFileExt(package_name, ".msp");
  RunInstaller(statement, inputs, registered, "", result_parameter);
}

void IsMsiSetupInstalled(Statement& statement) {
  EngineServices& s = statement.services;
  const std::string name = statement.ResultVariable(statement.Parameter(2));
  platform::InstallerFunctions* msi = s.platform.installer.Bind();
  const std::string product = s.variables.ExpandPath(statement.Parameter(1));
  bool installed = msi && msi->MsiQueryProductStateA &&
                   msi->MsiQueryProductStateA(product.c_str()) == platform::msi::kStateDefault;
  s.variables.SetVariable(name, vars::BoolText(installed), "MsiQueryProductState");
}

}  // namespace

std::string RegisteredSetupFolder(EngineServices& s) {
  return platform::ExtractFilePath(RegisteredUninstallProgram(
      s.platform.registry, RegistrationHive(s.variables, s.platform.system), s.variables.GetVariable("TITLE")));
}

void RegisterInstallerCommands(CommandTable& table) {
  table.Add("Apply Changes", ApplyChanges);
  table.Add("Apply Patch", ApplyPatch);
  table.Add("Is MSI Setup Installed", IsMsiSetupInstalled);
}

}  // namespace quillset::commands
