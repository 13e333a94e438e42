/*
 * Chooses the registration path by the file's upper-cased extension. The choice is made while the
 * current folder is switched to the library's own folder, and that switch ends before the result
 * is written. The redirection guard and registry view scope last for the whole statement.
 */
#include "commands/library_registration.h"

#include <cstdint>

#include "commands/architecture.h"
#include "commands/current_folder.h"
#include "platform/text_case.h"
#include "platform/win_path.h"

namespace quillset::commands {
namespace {

// The self-registration entry points of a library: no arguments, an HRESULT back.
using SelfRegistration = int32_t (*)();

// Fails on a load failure, a missing entry point or a negative HRESULT. Non-negative codes such as
// S_FALSE (1) count as success.
bool CallSelfRegistration(platform::Libraries& libraries, const std::string& path, bool register_it) {
  auto library = libraries.Load(path, nullptr);
  if (!library) return false;
  auto entry = reinterpret_cast<SelfRegistration>(library->Symbol(register_it ? "DllRegisterServer" : "DllUnregisterServer"));
  if (!entry) return false;
  const int32_t result = entry();
  if (result < 0) return false;
  // A library that answered S_OK is asked once more; what it says then does not count.
  if (result == 0) entry();
  return true;
}

// Success means only that the process was created; its own outcome is not looked at.
bool StartServerProgram(platform::Processes& processes, const std::string& path, const std::string& folder,
                        bool register_it) {
  platform::LaunchRequest request;
  // Quoted: a path with blanks would otherwise name another program.
  request.command_line = "\"" + path + "\"" + (register_it ? " /regserver" : " /unregserver");
  request.folder = folder;
  request.show_window = platform::kSwShowNormal;
  return processes.CreateLaunch(request) != platform::kLaunchNotCreated;
}

void RegisterLibrary(Statement& statement) {
  EngineServices& services = statement.services;
  RedirectionGuard guard(services);
  RegistryViewScope view(services);
  const std::string path = services.variables.ExpandPath(statement.Parameter(1));
  const bool register_it = vars::IsTrue(statement.Parameter(2));
  const std::string result_parameter = statement.Parameter(3);

  bool succeeded = false;
  {
    platform::System& system = services.platform.system;
    CurrentFolderScope in_library_folder(system, platform::ExtractFilePath(path));
    // Upper-casing lets ".tlb" and ".Tlb" match ".TLB".
    const std::string extension = platform::UpperCase(platform::ExtractFileExt(path));
    if (extension == ".TLB") {
      succeeded = services.platform.libraries.RegisterTypeLibrary(path, register_it);
    } else if (extension == ".EXE") {
      // The start folder is the library's folder that the scope above made current.
      succeeded = StartServerProgram(services.platform.processes, path, system.CurrentDirectory(), register_it);
    } else {
      succeeded = CallSelfRegistration(services.platform.libraries, path, register_it);
    }
  }
  // An empty third parameter means no answer is stored.
  if (!result_parameter.empty())
    statement.Assign(statement.ResultVariable(result_parameter), vars::BoolText(succeeded));
}

}  // namespace

void RegisterLibraryCommands(CommandTable& table) { table.Add("Register Library", RegisterLibrary); }

}  // namespace quillset::commands
