/*
 * Works out the hive that holds the product's uninstall entry, builds the UninstallString command
 * line stored there, and recovers the program path from that line.
 */
#include "commands/uninstall_entry.h"

namespace quillset::commands {

platform::RootKey RegistrationHive(const vars::VariableStore& variables, platform::System& system) {
  return vars::IsTrue(variables.GetVariable("ALLUSERS")) || !system.GetOsVersion().nt_family
             ? platform::RootKey::kLocalMachine
             : platform::RootKey::kCurrentUser;
}

std::string UninstallCommand(const std::string& program) {
  return "\"" + program + "\" REMOVE=TRUE MODIFY=FALSE";
}

std::string UninstallProgram(std::string_view uninstall_string) {
  std::string program(uninstall_string);
  // Example: "C:\App\setup.exe" REMOVE=TRUE MODIFY=FALSE first loses its opening quote, then
  // everything from the closing quote on, which leaves C:\App\setup.exe; a string with no quotes
  // comes back whole.
  size_t quote = program.find('"');
  if (quote != std::string::npos) program.erase(quote, 1);
  quote = program.find('"');
  if (quote != std::string::npos) program.erase(quote);
  return program;
}

std::string RegisteredUninstallProgram(platform::Registry& registry, platform::RootKey root, const std::string& title) {
  const std::string key = platform::kUninstallKey + title;
  return UninstallProgram(platform::ReadRegistryString(registry, root, key, "UninstallString"));
}

}  // namespace quillset::commands
