// The engine context: the process-wide state of one engine run, owned per concern and passed
// by reference. Tests may build several, each over its own platform.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "commands/dialog_commands.h"
#include "commands/installer_commands.h"
#include "commands/random.h"
#include "commands/statement.h"
#include "commands/web_media.h"
#include "engine/command_line.h"
#include "engine/trace_log.h"
#include "media/seven_zip_wrap.h"
#include "msi/instance_transform.h"
#include "platform/platform.h"
#include "script/compiler.h"
#include "script/loaded_script.h"
#include "script/localization.h"
#include "script/message_table.h"
#include "script/resource_strings.h"
#include "ui/dialog_pool.h"
#include "ui/progress.h"
#include "vars/variable_store.h"

namespace quillset::engine {

// Exit codes of start-up.
enum ExitCode : int {
  kExitRuntimeError = 11,
  kExitNoScript = 13,
  kExitResourceNotFound = 14,
  kExitResourceDecompression = 15,
  kExitDatabaseNotFound = 16,
  kExitNoDisplay = 17,  // an interactive run with dialogs on a host without a display
  kExitCompileFailure = 314,
};

// Folders and files fixed at start-up.
struct StartupState {
  std::string engine_path;         // the running executable
  std::string engine_folder;       // with trailing backslash
  std::string engine_base_name;    // file name without extension
  std::string temp_folder;         // with trailing backslash
  std::string resource_archive;    // engine folder + base name + ".res"
  std::string support_folder;      // temp folder + "zep" + N + "\", empty until created
  std::unique_ptr<platform::OwnershipHold> support_folder_hold;  // held from creation to the end of the process
  std::string installer_package;   // support folder + base name + ".msi"
  std::string package_source;      // the file installer_package was copied from
  std::string data_folder;         // engine folder + "data\"
  size_t dialog_count = 0;         // enabled "Display Dialog" statements, preloaded at start-up
  std::string no_display_reason;   // why an interactive run has no renderer; empty when it has one
};

// The language no run is in: the one last applied before any has been.
inline constexpr const char* kNoLanguageApplied = "ZILCH";

// State that every script run starts afresh.
struct RunState {
  // The language whose translations were loaded last.
  std::string last_applied_language = kNoLanguageApplied;
  // OVERRIDECACHE as last applied to the engine cache; empty when none is.
  std::string applied_cache_override;
  // The installed product's cache folder name taken from its uninstall entry (patch builds,
  // media mode 3); empty where the revision code names it.
  std::string patch_folder_name;
  // ENGINECACHE and UNINSTALLLINK as last derived: the registry is read again when the
  // variables they depend on change, and otherwise at most once a second.
  struct CacheVariables {
    std::string inputs, folder, link;
    uint64_t second = 0;
  } cache_variables;
  bool cache_writing_suppressed = false;
  bool cache_fully_written = false;
  std::string root_folder;
  std::string script_product_code;
  // What the statements record for the installer and for maintenance runs.
  commands::ScriptRecords records;
  // The product identity of the run and what a new instance has done to the package.
  msi::InstanceState instance;
};

class Engine {
 public:
  // archive_library: the Windows path of zep.lib; empty for the one beside the engine.
  explicit Engine(platform::Platform& platform, const std::string& archive_library = {});

  platform::Platform& platform;
  CommandLine command_line;
  TraceLog trace;
  script::MessageTable messages;
  // The texts outside the message table, in the language the run speaks.
  script::ResourceStrings resources;
  script::LoadedScript script;
  StartupState startup;
  RunState run;
  vars::VariableStore variables;
  // The component model; its definitions come with the script and live for the process.
  commands::ComponentModel components;
  ui::Progress progress{variables};
  media::SevenZipWrap archives;
  script::Localization localization;
  commands::RandomGenerator random;
  msi::RandomGuidSource guids;  // a new instance's codes and component identifiers
  commands::CommandTable commands;
  // What the system statements keep between statements.
  commands::SystemCommandState system_state;
  // What the installer statements reach of the engine; its progress state lives for the process.
  commands::InstallerCommandContext installer;
  // The current web media block and what its preparation keeps for the run.
  commands::WebMediaState web_media;
  // The designed dialogs, loaded at start-up and kept for the run.
  commands::DialogComponentChoices component_choices{components};
  ui::DialogPool dialogs{ui::DialogServices{.files = platform.files,
                                            .system = platform.system,
                                            .processes = platform.processes,
                                            .renderer = platform.renderer,
                                            .variables = variables,
                                            .messages = messages,
                                            .localization = localization,
                                            .progress = progress,
                                            .components = component_choices,
                                            .window_caption = [this] { return WindowCaption(); }}};
  // What "Transform Instance" works on; the run connects its bootstrap.
  msi::InstanceContext instance{run.instance, guids, startup.installer_package, {}};
  std::string title;  // the TITLE variable as copied before every statement
  bool logo_caption = false;  // KVORLOGO as copied before every statement
  int exit_code = 0;
  // DATE and TIME as last formatted, and the second of the tick count they belong to.
  struct ClockTexts {
    uint64_t second = 0;
    std::string date, time;
  } clock_texts;

  bool silent() const { return variables.silent(); }
  // The caption of the engine's message boxes and windows.
  std::string WindowCaption() const;
  // An error message box; nothing is shown in silent runs.
  void ShowError(const std::string& text);
  // What the statements reach of this engine, with the installer parts the run has connected.
  commands::EngineServices Services();
  // The setup program and command line a restart of the computer resumes with.
  std::string RestartCommand() const;
  // The text of message-table line n.
  const std::string& Message(size_t n) const { return messages.Get(n); }
};

// Runs the whole engine: start-up, the script, shutdown. Answers the process exit code.
int RunEngine(Engine& engine);

}  // namespace quillset::engine
