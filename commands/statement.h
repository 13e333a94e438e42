// What a statement's handler works with: the engine's state it may read and change, and the
// statement being run. Handlers report failures by throwing an exception with the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commands/component_model.h"
#include "commands/random.h"
#include "commands/system_state.h"
#include "media/seven_zip_wrap.h"
#include "platform/platform.h"
#include "script/loaded_script.h"
#include "script/localization.h"
#include "script/message_table.h"
#include "ui/progress.h"
#include "vars/variable_store.h"

namespace quillset::msi {
struct InstanceContext;
}
namespace quillset::ui {
class DialogPool;
}

namespace quillset::commands {

struct InstallerCommandContext;
struct WebMediaState;

// Installer properties in the order they are to be written into the package: name, value.
using PropertyList = std::vector<std::pair<std::string, std::string>>;

// Texts that the installer run patches into the package when a language is in use: triples of
// lines, each list only growing during the run.
struct PackageEdits {
  std::vector<std::string> shortcuts;   // folder key, "short~1|long" name, description
  std::vector<std::string> file_types;  // ProgId as stored, new ProgId, description
};

// What the script's statements record for the installer and for maintenance runs; the engine
// owns one and starts it afresh with every run.
struct ScriptRecords {
  // The architecture mode, saved with the components.
  std::string architecture_mode = "Win32";
  // Variables kept for maintenance runs, in the order first seen.
  std::vector<std::string> persisted_variables;
  // Per statement "SKIP", "FALSE" (an installer-side statement not reached yet) or "TRUE".
  std::vector<std::string> deferral;
  // The properties for the package, in order.
  PropertyList pending_properties;
  // The parameter file's lines: alternately property name and value.
  std::vector<std::string> parameter_file;
  PackageEdits package_edits;
};

// A "Display Dialog" run by a wizard loop shows its dialog modally and hands the loop the code
// that ended it.
struct WizardWalk {
  bool active = false;
  std::optional<int64_t> outcome;
};

// What statements reach of the engine context. The engine builds it in one place; members are
// named at the point of construction.
struct EngineServices {
  platform::Platform& platform;
  vars::VariableStore& variables;
  const script::LoadedScript& script;
  const script::MessageTable& messages;
  const script::Localization& localization;
  ui::Progress& progress;
  // The engine's temporary folder, with a trailing backslash.
  const std::string& temp_folder;
  // The generator of "Mathematics", one per run.
  RandomGenerator& random;
  // The archive library's wrapper, shared with start-up.
  media::SevenZipWrap& archives;
  // The components, kept for the whole process.
  ComponentModel& components;
  ScriptRecords& records;
  // The system statements' state: the registry view, the open text file, the tray.
  SystemCommandState& system_state;
  // The product identity "Transform Instance" renews; null in runs without an installer package.
  msi::InstanceContext* instance = nullptr;
  // What the installer statements need from the engine; null where a run has no installer.
  InstallerCommandContext* installer = nullptr;
  // The web media blocks and their preparation; null where a run has none.
  WebMediaState* web_media = nullptr;
  // The designed dialogs of the run.
  ui::DialogPool* dialogs = nullptr;
  WizardWalk wizard{};
  // The command that starts this setup again as it was started: the setup program the command
  // line names, or the engine, followed by the command line.
  std::string restart_command{};
  // Set by a statement after which the script ends at once (a restart of the computer).
  bool script_ended = false;
};

class Statement {
 public:
  Statement(EngineServices& services, size_t number) : services(services), number(number) {}

  EngineServices& services;
  const size_t number;  // 0-based position in the script

  const std::string& command() const { return services.script.commands[number]; }
  const std::string& identifier() const { return services.script.identifiers[number]; }
  std::string Parameter(size_t k) const { return services.script.StatementParameter(number, k); }
  // The assignment context of this statement's SetVariable calls.
  std::string Context() const { return command() + " Action"; }
  // A translatable text of this statement: its localized form while a language is in effect.
  std::string Translate(const std::string& text, size_t slot) const;

  // A result-variable parameter names the variable that receives the statement's result: as
  // written, or, where the command allows a reference, as $NAME$ too (ReferencedName).
  static std::string ReferencedName(const std::string& parameter);
  // The variable of a result-variable parameter, created empty under the name in upper case
  // when it does not exist yet; an empty parameter creates nothing. Answers the name to assign.
  std::string ResultVariable(const std::string& parameter) const;
  std::string ReferencedResultVariable(const std::string& parameter) const {
    return ResultVariable(ReferencedName(parameter));
  }
  // Sets a variable in this statement's assignment context.
  void Assign(const std::string& name, const std::string& value) const {
    services.variables.SetVariable(name, value, Context());
  }
};

using Handler = void (*)(Statement&);

// Command names (compared exactly) to their handlers.
class CommandTable {
 public:
  void Add(std::string command, Handler handler) { handlers_[std::move(command)] = handler; }
  Handler Find(const std::string& command) const {
    auto found = handlers_.find(command);
    return found == handlers_.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<std::string, Handler> handlers_;
};

}  // namespace quillset::commands
