// Start-up, the script run and shutdown of one engine run.
#include <optional>
#include <stdexcept>

#include "engine/bootstrap.h"
#include "engine/cache_paths.h"
#include "engine/engine.h"
#include "engine/engine_cache.h"
#include "engine/language_choice.h"
#include "engine/package_fallback.h"
#include "engine/superseded_caches.h"
#include "engine/predefined_variables.h"
#include "engine/support_folder.h"
#include "commands/architecture.h"
#include "commands/archive_commands.h"
#include "commands/component_commands.h"
#include "commands/file_commands.h"
#include "commands/instance_commands.h"
#include "commands/installer_commands.h"
#include "commands/installer_side_commands.h"
#include "commands/library_registration.h"
#include "commands/program_commands.h"
#include "commands/registry_commands.h"
#include "commands/string_commands.h"
#include "commands/system_query_commands.h"
#include "commands/text_file_commands.h"
#include "commands/user_interaction_commands.h"
#include "interp/statement_loop.h"
#include "ui/startup_forms.h"
#include "msi/package_edits.h"
#include "platform/win_path.h"
#include "script/compiler.h"
#include "script/image_locator.h"

namespace quillset::engine {
namespace {

// A start-up failure that ends the run at once with its exit code.
struct EndRun {
  // Run removes the support folder, when one exists, and returns this code without Shutdown.
  int exit_code;
};

// The script does not compile: the process ends at once, leaving the support folder for the
// author to inspect.
struct HaltRun {
  // Run returns this code and skips both the support folder removal and Shutdown.
  int exit_code;
};

// The run ends early, writing the shutdown lines itself (setup medium removed while running).
struct TerminateRun {};

constexpr const char* kInternalUseOnly = "For internal use only";
constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";

// Where the data appended to an executable image starts, and the file's size.
struct AppendedData {
  // The appended data starts where the executable image ends.
  uint64_t offset = 0;
  uint64_t file_size = 0;
  // For example, offset 40960 with file size 40960 means nothing is appended.
  bool present() const { return file_size > offset; }
};

// Every failure throws std::runtime_error, so the caller decides whether it ends the run.
AppendedData LocateAppendedData(platform::FileSystem& files, const std::string& path) {
  auto file = files.Open(path, platform::OpenMode::kRead);
  if (!file) throw std::runtime_error("Unable to open " + path);
  auto size = file->Size();
  if (!size) throw std::runtime_error("Unable to read " + path);
  script::ImageSize image = script::LocateImageEnd(script::FileReader(*file), *size);
  if (!image.size) throw std::runtime_error(path + ": " + image.error);
  return {*image.size, *size};
}

class EngineRun {
 public:
  explicit EngineRun(Engine& engine) : e_(engine), files_(engine.platform.files) {}

  // In the first phase a std::exception ends the run before anything else. In the second, the
  // inner catch turns a std::exception into kExitRuntimeError and Shutdown still runs. EndRun,
  // HaltRun and TerminateRun do not derive from std::exception, so they pass the inner catch and
  // reach the outer ones.
  int Run() {
    try {
      ProcessStartup();
    } catch (const std::exception& error) {
      e_.ShowError(e_.Message(script::kMsgRuntimeErrorInInstall) + error.what());
      return kExitRuntimeError;
    }
    try {
      try {
        StartupAndScript();
      } catch (const std::exception& error) {
        // The splash goes before the error is shown.
        startup_forms_.reset();
        e_.ShowError(e_.Message(script::kMsgRuntimeErrorInInstall) + error.what());
        e_.exit_code = kExitRuntimeError;
      }
    } catch (const EndRun& end) {
      if (!e_.startup.support_folder.empty()) RemoveSupportFolder(files_, e_.startup.support_folder);
      return end.exit_code;
    } catch (const TerminateRun&) {
      return e_.exit_code;
    } catch (const HaltRun& halt) {
      return halt.exit_code;
    }
    Shutdown();
    return e_.exit_code;
  }

 private:
  void Trace(const char* line) { e_.trace.Write(line); }

  // Always throws, so callers need no return after it.
  void Fail(const std::string& text, int exit_code) {
    startup_forms_.reset();
    e_.ShowError(text);
    throw EndRun{exit_code};
  }

  // Steps before the trace log opens: folders, the message table, the command line.
  void ProcessStartup() {
    auto& system = e_.platform.system;
    system.BindToFirstProcessor();
    auto& s = e_.startup;
    s.engine_path = system.ExecutablePath();
    s.engine_folder = platform::ExtractFilePath(s.engine_path);
    // The base name drops the extension: "setup.exe" gives "setup", the stem of the .res, .msi,
    // .msp, .dat, .par and .lan files.
    s.engine_base_name = platform::ChangeFileExt(platform::ExtractFileName(s.engine_path), "");
    // The trailing backslash lets file names be appended directly.
    s.temp_folder = platform::IncludeTrailingBackslash(system.TempFolder());
    files_.CreateDirectories(s.temp_folder);
    // The engine's own texts speak the user's language until the run applies one of its own.
    e_.resources.SetLanguage(script::LanguageNameOfId(system.UserDefaultUiLanguage()));
    // Needs the temp folder and the resources' language set just above.
    LoadLibraryMessages();
    s.resource_archive = s.engine_folder + s.engine_base_name + ".res";
    e_.command_line = ParseCommandLine(system.CommandLine());
    // Silence is set before the renderer decision, which reads it.
    e_.variables.SetSilent(e_.command_line.silent);
    // Only a run that shows windows loads the window system.
    if (!e_.silent() && !e_.platform.renderer && e_.platform.display) {
      // Open may fail, leaving the renderer null with a reason; LoadDialogs reports that reason
      // only when the script has dialogs to show.
      e_.platform.renderer = e_.platform.display->Open(&s.no_display_reason);
      e_.dialogs.UseRenderer(e_.platform.renderer);
    }
    e_.variables.SetOverrides(e_.command_line.variables);
    e_.trace.SetPath(e_.command_line.trace_log);
  }

  // zep.lib may carry a message file after its image: the engine's texts in the build's language.
  void LoadLibraryMessages() {
    std::string library = e_.startup.engine_folder + "zep.lib";
    if (!files_.FileExists(library)) return;
    AppendedData appended;
    try {
      appended = LocateAppendedData(files_, library);
    } catch (const std::exception&) {
      return;  // an unreadable library fails later, where the archives need it
    }
    // Without appended data there is no message file, and the built-in texts stay.
    if (!appended.present()) return;
    std::string message_file = e_.startup.temp_folder + "lang.loc";
    if (platform::CopyFileTail(files_, library, appended.offset, message_file)) {
      if (auto text = platform::ReadWholeFile(files_, message_file))
        e_.messages.LoadMessageFile(*text, script::LanguageNameOfId(e_.platform.system.UserDefaultUiLanguage()));
    }
    // The temporary file goes whether the copy or the read succeeded or not.
    files_.DeleteFile(message_file);
  }

  void StartupAndScript() {
    auto& s = e_.startup;
    Trace("<Quillset>");
    Trace("  <SetupSplash>");
    if (!e_.silent() && !e_.command_line.no_splash && e_.platform.renderer) {
      std::optional<std::string> picture = platform::ReadWholeFile(files_, s.engine_folder + "setup.bmp");
      startup_forms_ = std::make_unique<ui::StartupForms>(*e_.platform.renderer, e_.messages,
                                                          e_.platform.system.GetOsVersion(), picture);
    }

    Trace("    <StubSize>");
    AppendedData appended = LocateAppendedData(files_, s.engine_path);
    // No script is appended: the engine ends with kExitNoScript, before any support folder exists.
    if (!appended.present()) Fail(kInternalUseOnly, kExitNoScript);
    Trace("    </StubSize>");

    Trace("    <StubData>");
    std::string stub_file = s.temp_folder + "zep.tmp";
    if (!platform::CopyFileTail(files_, s.engine_path, appended.offset, stub_file)) {
      // A partial copy is removed before the error is raised.
      files_.DeleteFile(stub_file);
      throw std::runtime_error("Unable to copy the setup script to " + stub_file);
    }
    Trace("    </StubData>");

    Trace("    <GlobalLists>");
    auto text = platform::ReadWholeFile(files_, stub_file);
    // The temporary file is deleted before the read result is checked, so no failure leaves it
    // behind.
    files_.DeleteFile(stub_file);
    if (!text) throw std::runtime_error("Unable to read the setup script from " + stub_file);
    script::LoadResult loaded = script::LoadScript(*text);
    if (!loaded.ok) throw std::runtime_error(loaded.error);
    e_.script = std::move(loaded.script);
    e_.components.SetDefinitions(e_.script.component_definitions);
    Trace("    </GlobalLists>");

    Trace("    <SupportDir>");
    // The support folder is made only once the script has loaded; its hold is kept in the startup
    // state.
    HeldFolder support = CreateSupportFolder(files_, s.temp_folder);
    s.support_folder = support.path;
    s.support_folder_hold = std::move(support.hold);
    RemoveLeftoversOfDeadRuns(files_, s.temp_folder);
    Trace("    </SupportDir>");

    Trace("    <ExtractArchive>");
    // From here on, failures go through Fail, so EndRun removes the support folder made above.
    if (!files_.FileExists(s.resource_archive))
      Fail(e_.Message(script::kMsgSetupResourceNotFound), kExitResourceNotFound);
    std::string error;
    if (!e_.archives.ExtractArchiveFiles(s.resource_archive, "", s.support_folder, true, true, nullptr, error))
      Fail(e_.Message(script::kMsgSetupResourceDecompressionFailure), kExitResourceDecompression);
    Trace("    </ExtractArchive>");

    Trace("    <ExtractResource>");
    std::string package_base = s.engine_folder + s.engine_base_name;
    // An engine cache that lost its package may still get the installer's copy after bootstrap.
    if (!files_.FileExists(package_base + ".msi") && !files_.FileExists(package_base + ".msp") &&
        !RunsFromEngineCache(e_))
      Fail(e_.Message(script::kMsgSetupDatabaseNotFound), kExitDatabaseNotFound);
    Trace("    </ExtractResource>");

    Trace("    <ResourcePath>");
    // Both copies are tried; a failed copy, such as a .msp that does not exist, is skipped
    // silently.
    for (const char* extension : {".msi", ".msp"}) {
      std::string copy = s.support_folder + s.engine_base_name + extension;
      if (files_.CopyFile(package_base + extension, copy, true))
        files_.SetAttributes(copy, platform::kAttributeNormal);
    }
    // This always names the .msi copy, even for a patch; later checks tell a patch by the .msp
    // beside it.
    s.installer_package = s.support_folder + s.engine_base_name + ".msi";
    // The original beside the engine is what the cache copies from, unless UseSoundPackage swaps
    // in the installer's copy.
    s.package_source = package_base + ".msi";
    Trace("    </ResourcePath>");
    s.data_folder = s.engine_folder + "data\\";

    Trace("    <Dialogs>");
    LoadDialogs();
    Trace("    </Dialogs>");
    // The splash stays up through dialog loading and closes before the script runs.
    startup_forms_.reset();
    Trace("  </SetupSplash>");

    Trace("  <RunScript>");
    RunScript();
    Trace("  </RunScript>");
    Trace("  <Free>");
    e_.script = script::LoadedScript();
    e_.dialogs.FreeDialogs();
    Trace("  </Free>");
  }

  // Every enabled "Display Dialog" statement gets its own form, keyed by its statement number.
  void LoadDialogs() {
    auto& s = e_.startup;
    // The dialogs are counted first, so the progress range is set before any Step.
    s.dialog_count = 0;
    for (size_t n = 0; n < e_.script.statement_count(); ++n)
      if (e_.script.commands[n] == "Display Dialog" && !e_.script.IsDisabled(n)) ++s.dialog_count;
    if (startup_forms_) startup_forms_->SetRange(static_cast<int64_t>(s.dialog_count));
    e_.dialogs.InitDialogs(s.support_folder);
    for (size_t n = 0; n < e_.script.statement_count(); ++n) {
      if (e_.script.commands[n] != "Display Dialog" || e_.script.IsDisabled(n)) continue;
      const std::string name = e_.script.StatementParameter(n, 1);
      // Each form is keyed by its statement number and read from the ".dfm" named by the
      // statement's first parameter.
      e_.dialogs.RegisterDialog(std::to_string(n), s.support_folder + name + ".dfm");
      if (startup_forms_) startup_forms_->Step();
    }
    // The definitions are read first, so that a broken one is reported as such on any host.
    if (s.dialog_count > 0 && !e_.silent() && !e_.platform.renderer)
      Fail("This setup shows its wizard in windows and needs a display to draw them on" +
               (s.no_display_reason.empty() ? std::string() : " (" + s.no_display_reason + ")") +
               ". Start it on a desktop, or with /s to install without dialogs.",
           kExitNoDisplay);
  }

  void RunScript() {
    auto& s = e_.startup;
    Trace("    <Variables>");
    // A fresh run state. The root folder starts as the engine folder and bootstrap may change it.
    e_.run = RunState();
    e_.run.root_folder = s.engine_folder;
    e_.run.script_product_code = e_.script.product_code;
    e_.run.instance.product_code = e_.script.product_code;
    e_.run.instance.revision_code = e_.script.revision_code;
    Trace("    </Variables>");

    Trace("    <CompileScript>");
    script::CompileTables tables;
    script::CompileResult compiled = script::Compile(e_.script, e_.variables, tables, e_.resources);
    // A failed compile ends the process with the support folder left in place.
    if (compiled.result != script::kCompiledSuccessfully) throw HaltRun{kExitCompileFailure};
    e_.run.records.deferral = std::move(tables.deferral);
    Trace("    </CompileScript>");

    // Variables are cleared after compiling; the reserved and pre-initialization ones are then
    // defined before Bootstrap.
    e_.variables.manager().Clear();
    e_.components.ClearComponents();
    e_.progress.DefineReservedVariables();
    DefinePreInitializationVariables(e_);

    Trace("    <BootStrap>");
    Bootstrap();
    RemoveAbandonedCaches(e_);
    Trace("    </BootStrap>");
    // A trailing backslash is added to whatever root folder bootstrap left.
    e_.run.root_folder = platform::IncludeTrailingBackslash(e_.run.root_folder);

    const std::string& package = s.installer_package;
    // Only non-patch runs try the fallback; if the package is still missing afterwards, the run
    // fails.
    if (!package.empty() && !files_.FileExists(platform::ChangeFileExt(package, ".msp"))) {
      s.package_source = UseSoundPackage(e_, s.package_source);
      if (!files_.FileExists(package)) Fail(e_.Message(script::kMsgSetupDatabaseNotFound), kExitDatabaseNotFound);
    }
    // Neither package exists: the script phase ends without running statements, and Shutdown still
    // follows.
    if ((package.empty() || !files_.FileExists(package)) && !files_.FileExists(platform::ChangeFileExt(package, ".msp")))
      return;

    Trace("    <kvor>");
    e_.components.DefineComponent(std::string(commands::kPredefinedComponent), "", true);
    DefineInitializationVariables(e_);
    // A patch run reads its maintenance data once the initialization variables exist.
    if (files_.FileExists(platform::ChangeFileExt(package, ".msp"))) ReadPatchMaintenanceData(e_);
    RemoveResumeEntry();
    RegisterCommandHeaders();
    // A cancelled language selection ends the run before its first statement, saying nothing,
    // and saves nothing.
    const bool language_chosen = ChooseLanguage(e_);
    bool completed = false;
    if (language_chosen) {
      // Command-line overrides are injected only when statements will run.
      e_.variables.InjectOverrides();
      completed = RunStatements();
    }
    Trace("    </kvor>");

    Trace("    <ExitScript>");
    e_.system_state.read_file.Close();
    e_.dialogs.HideTrayIcon();
    Trace("    </ExitScript>");
    // A run-time error ends the run here: what it leaves is not saved for maintenance.
    if (!completed) return;

    // The medium is gone: the cache is refreshed, the support folder removed and the closing trace
    // lines written here, and TerminateRun makes Run skip Shutdown.
    if (SetupMediumRemoved()) {
      WriteEngineCacheAtEnd(e_);
      Trace("  </RunScript>");
      Trace("  <Free>");
      e_.script = script::LoadedScript();
    e_.dialogs.FreeDialogs();
      Trace("  </Free>");
      Trace("  <CachedSupportDir>");
      RemoveSupportFolder(files_, s.support_folder);
      Trace("  </CachedSupportDir>");
      Trace("  <RemovableMediaPrematureEject>");
      Trace("  </RemovableMediaPrematureEject>");
      Trace("</Quillset>");
      throw TerminateRun{};
    }
    WriteEngineCacheAtEnd(e_);
  }

  // False when a run-time error ended the statements.
  bool RunStatements() {
    ConnectInstallerStatements();
    // The offline media lies beside the setup program the user started.
    e_.web_media.source_data_folder = e_.startup.engine_folder + "data\\";
    commands::EngineServices services = e_.Services();
    interp::LoopHooks hooks;
    hooks.refresh = [this] { RefreshBeforeStatement(e_); };
    hooks.pump_messages = [this] { e_.dialogs.ProcessPendingMessages(); };
    // A statement without a media block loads the support folder's copy of the library. Otherwise
    // its media is prepared first, with no path when that fails. For example, data folder
    // "C:\s\data\", block "B1\" and library "x.dll" give "C:\s\data\B1\x.dll".
    hooks.plugin_library_path = [this, &services](size_t n, const std::string& library) -> std::optional<std::string> {
      const std::string& block = n < e_.script.statement_media.size() ? e_.script.statement_media[n] : std::string();
      if (block.empty()) return e_.startup.support_folder + platform::ExtractFileName(library);
      if (!commands::PrepareStatementMedia(services, n)) return std::nullopt;
      return e_.startup.data_folder + block + library;
    };
    hooks.show_error = [this](const std::string& text) {
      e_.platform.dialogs.MessageBox(e_.WindowCaption(), text, platform::kMbOk | platform::kMbIconError);
    };
    interp::LoopResult result = interp::StatementLoop(services, e_.commands, std::move(hooks)).Run();
    // An exit code from the loop replaces the one already set.
    if (result.exit_code) e_.exit_code = *result.exit_code;
    // A silent caller must not read a setup that could not get its data as a success.
    if (e_.web_media.statement_media_failed && !result.exit_code) e_.exit_code = kExitRuntimeError;
    if (result.runtime_error) {
      e_.ShowError(result.error_text);
      // A silent caller must not read a failed run as a success.
      e_.exit_code = kExitRuntimeError;
    }
    // Only a run-time error counts as not completed; an exit code alone does not.
    return !result.runtime_error;
  }

  void ConnectInstallerStatements() {
    commands::InstallerCommandContext& c = e_.installer;
    c.source_folder = e_.command_line.source_folder;
    // Pointers and callbacks read the engine's state when called, so later changes to the data
    // folder or trace path are seen.
    c.data_folder = &e_.startup.data_folder;
    c.support_folder = e_.startup.support_folder;
    c.trace_log_path = [this] { return e_.trace.path(); };
    c.write_trace_line = [this](const std::string& line) { e_.trace.Write(line); };
    c.window_caption = [this] { return e_.WindowCaption(); };
    c.prepare_offline_media = [this] {
      commands::EngineServices services = e_.Services();
      commands::PrepareWebMedia(services, "OFFLINE\\");
    };
    c.browse_for_folder = [this](const std::string& title) { return e_.dialogs.BrowseForFolder(title).value_or(""); };
    c.advertised_marker = [this] { return HasAdvertisementMarker(e_); };
    // These connect the installer statements to the engine cache functions.
    c.changes_applied = [this](bool install, bool remove) { WriteEngineCache(e_, install, remove); };
    c.cache_room_shortage = [this] { return EngineCacheRoomShortage(e_); };
    // The package edits go through the installer's database functions.
    auto editor = [this](const std::string& package) -> std::optional<msi::PackageEditor> {
      platform::InstallerFunctions* functions = e_.platform.installer.Bind();
      // Installer functions that cannot be bound make every edit below do nothing.
      if (!functions) return std::nullopt;
      return msi::PackageEditor(*functions, package);
    };
    c.apply_pending_properties = [this, editor](const std::string& package) {
      if (auto edits = editor(package)) edits->WritePendingProperties(e_.run.records.pending_properties, e_.run.instance, e_.guids);
    };
    c.apply_platform_edits = [this, editor](const std::string& package) {
      if (auto edits = editor(package)) {
        edits->ApplyPlatform(e_.run.records.architecture_mode);
        edits->MarkWordCount();
      }
    };
    c.apply_language_edits = [this, editor](const std::string& package) {
      if (auto edits = editor(package)) {
        edits->ApplyShortcutEdits(e_.run.records.package_edits.shortcuts);
        edits->ApplyFileTypeEdits(e_.run.records.package_edits.file_types);
      }
    };
  }

  // The engine's identity and what derives from it; run again when a new instance takes new codes.
  void Bootstrap() { engine::Bootstrap(e_); }

  // A reboot-and-resume leaves a Run entry named after the product code's first eight digits.
  void RemoveResumeEntry() {
    const std::string& code = e_.run.instance.product_code;  // an instance's own, when it has one
    // Codes shorter than 9 characters are skipped. For "{12345678-...}", substr(1, 8) skips the
    // brace and gives "12345678".
    if (code.size() < 9) return;
    std::string name = code.substr(1, 8);
    // Both hives are tried; a key that cannot be opened, or a value that is absent, is passed
    // over.
    for (auto root : {platform::RootKey::kCurrentUser, platform::RootKey::kLocalMachine}) {
      std::unique_ptr<platform::RegistryKey> key;
      if (e_.platform.registry.OpenKey(root, kRunKey, platform::kKeyAllAccess, &key) == platform::kRegOk)
        key->DeleteValue(name);
    }
  }

  // Every installer-side statement starts unreached: its property "A" + header is "FALSE".
  void RegisterCommandHeaders() {
    for (size_t n = 0; n < e_.script.statement_count(); ++n) {
      std::string header = e_.script.CommandHeader(n);
      if (header.empty()) continue;
      // Each header adds a pending property and a name/value pair to the parameter file, which the
      // cache saves as ".par".
      e_.run.records.pending_properties.emplace_back("A" + header, "FALSE");
      e_.run.records.parameter_file.push_back("A" + header);
      e_.run.records.parameter_file.push_back("FALSE");
    }
  }

  bool SetupMediumRemoved() {
    const std::string& folder = e_.startup.engine_folder;
    // Only a non-fixed drive whose engine folder has vanished counts; a fixed drive never does.
    return files_.GetDriveType(folder) != platform::DriveType::kFixed && !files_.DirectoryExists(folder);
  }

  void Shutdown() {
    Trace("  <CachedSupportDir>");
    // The DirectoryExists check skips the removal when there is no support folder to remove.
    if (!e_.startup.support_folder.empty() && files_.DirectoryExists(e_.startup.support_folder))
      RemoveSupportFolder(files_, e_.startup.support_folder);
    Trace("  </CachedSupportDir>");
    Trace("</Quillset>");
  }

  Engine& e_;
  platform::FileSystem& files_;
  // The splash and the preparing window, while the dialogs load.
  std::unique_ptr<ui::StartupForms> startup_forms_;
};

// The media preparation reaches the engine's data folder, its cache, its error box and the
// retry forms of its dialogs.
void ConnectWebMedia(Engine& e) {
  commands::WebMediaState& media = e.web_media;
  media.archive_library = e.archives.library_path();
  media.data_folder = &e.startup.data_folder;
  // Evaluated at each call, so it reflects the scope and revision that bootstrap set.
  media.engine_cache_data_folder = [&e] { return CacheRoot(e, ScopeOfAllUsers(e)) + RevisionFolderName(e) + "\\"; };
  media.show_error = [&e](const std::string& text) {
    e.platform.dialogs.MessageBox(e.WindowCaption(), text, platform::kMbOk | platform::kMbIconError);
  };
  media.questions.retry_download = [&e](const media::ProxySettings& proxy) -> std::optional<media::ProxySettings> {
    auto fields = e.dialogs.AskRetryDownload({proxy.server, proxy.port, proxy.user, proxy.password});
    // A declined retry gives no proxy settings.
    if (!fields) return std::nullopt;
    return media::ProxySettings{fields->server, fields->port, fields->user, fields->password};
  };
  media.questions.retry_broken_download = [&e] { return e.dialogs.AskRetryBrokenDownload(); };
  media.questions.retry_extraction = [&e] { return e.dialogs.AskRetryExtraction(); };
}

}  // namespace

Engine::Engine(platform::Platform& p, const std::string& archive_library)
    : platform(p),
      trace(p.files, p.system),
      archives(p.libraries, archive_library.empty()
                                ? platform::ExtractFilePath(p.system.ExecutablePath()) + "zep.lib"
                                : archive_library,
               resources) {
  instance.bootstrap = [this] { Bootstrap(*this); };
  // Always false in a silent run, which shows no messages to wait for.
  progress.wait_for_message = [this] { return !silent() && dialogs.HandleMessage(true); };
  progress.wake = [this] { dialogs.Wake(); };
  commands::RegisterStringCommands(commands);
  commands::RegisterArchiveCommands(commands);
  commands::RegisterComponentCommands(commands);
  commands::RegisterInstallerSideCommands(commands);
  commands::RegisterInstanceCommands(commands);
  commands::RegisterInstallerCommands(commands);
  commands::RegisterDialogCommands(commands);
  commands::RegisterArchitectureCommands(commands);
  commands::RegisterUserInteractionCommands(commands);
  commands::RegisterProgramCommands(commands);
  commands::RegisterLibraryCommands(commands);
  commands::RegisterSystemQueryCommands(commands);
  commands::RegisterFileCommands(commands);
  commands::RegisterTextFileCommands(commands);
  commands::RegisterRegistryCommands(commands);
  commands::RegisterWebMediaCommands(commands);
  // Called last, once every member the callbacks use exists.
  ConnectWebMedia(*this);
}

commands::EngineServices Engine::Services() {
  // Built on each call, so restart_command reflects the current command line.
  return {.platform = platform,
          .variables = variables,
          .script = script,
          .messages = messages,
          .localization = localization,
          .progress = progress,
          .temp_folder = startup.temp_folder,
          .random = random,
          .archives = archives,
          .components = components,
          .records = run.records,
          .system_state = system_state,
          .instance = &instance,
          .installer = &installer,
          .web_media = &web_media,
          .dialogs = &dialogs,
          .restart_command = RestartCommand()};
}

std::string Engine::RestartCommand() const {
  // For example, media path "D:\setup.exe" and text "/s" give "D:\setup.exe /s"; with no media
  // path the engine's own path is used.
  std::string command = command_line.media_path.empty() ? startup.engine_path : command_line.media_path;
  if (!command_line.text.empty()) command += " " + command_line.text;
  return command;
}

std::string Engine::WindowCaption() const {
  // With the logo caption, the title is used as it stands, even when empty.
  if (logo_caption) return title;
  return title.empty() ? "Quillset Wizard" : title + " - Quillset Wizard";
}

void Engine::ShowError(const std::string& text) {
  // A silent run shows nothing: its trace log is where the cause is looked for.
  if (silent())
    trace.Write(text);
  else
    platform.dialogs.MessageBox(WindowCaption(), text, platform::kMbOk | platform::kMbIconError);
}

// Each call runs with a fresh EngineRun and no splash.
int RunEngine(Engine& engine) { return EngineRun(engine).Run(); }

}  // namespace quillset::engine
