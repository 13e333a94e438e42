/*
 * Gives the values of the variables Windows defines, computed from the layout, the path map, the
 * machine facts and the temp folder. One table pairs each name with a function that builds its
 * value. WindowsVariable evaluates only the entry that matches a name, while WindowsVariables
 * evaluates all of them and drops empty ones. Drive-style values take the first two characters of
 * a folder path, and HOMEPATH is what follows them in the profile path.
 */
#include "platform/posix/windows_environment.h"

#include "platform/text_case.h"
#include "platform/win_path.h"

namespace quillset::platform::posix {

namespace {

using Sources = WindowsEnvironmentSources;

// Each folder comes from SpecialFolderPath with the same layout, paths and facts.
std::string Folder(const Sources& s, SpecialFolder folder) { return SpecialFolderPath(s.layout, s.paths, s.facts, folder); }

// temp_folder ends in a backslash; the variable's value does not.
std::string Temp(const Sources& s) { return ExcludeTrailingBackslash(s.temp_folder()); }

// On a 32-bit machine the value is empty, which removes the variable.
std::string OnlyOn64Bit(const Sources& s, std::string value) { return s.facts.is_64bit ? value : ""; }

// Captureless lambdas convert to the function pointer, which lets the table be constexpr.
struct Variable {
  const char* name;  // as Windows spells it
  std::string (*value)(const Sources&);
};

// A 32-bit process on a 64-bit Windows: ProgramFiles names the x86 folder, ProgramW6432 the
// native one. ComSpec keeps "system32" there too (the process's view redirects it).
constexpr Variable kVariables[] = {
    {"ALLUSERSPROFILE", [](const Sources& s) { return Folder(s, SpecialFolder::kCommonAppData); }},
    {"APPDATA", [](const Sources& s) { return Folder(s, SpecialFolder::kAppData); }},
    {"CommonProgramFiles", [](const Sources& s) { return Folder(s, SpecialFolder::kCommonProgramFiles); }},
    {"CommonProgramFiles(x86)",
     [](const Sources& s) { return OnlyOn64Bit(s, Folder(s, SpecialFolder::kCommonProgramFiles)); }},
    {"CommonProgramW6432",
     [](const Sources& s) { return OnlyOn64Bit(s, NativeProgramFilesPath(s.layout, s.paths, s.facts, true)); }},
    {"COMPUTERNAME", [](const Sources& s) { return s.facts.computer; }},
    {"ComSpec", [](const Sources& s) { return Folder(s, SpecialFolder::kWindows) + "\\system32\\cmd.exe"; }},
    {"HOMEDRIVE", [](const Sources& s) { return Folder(s, SpecialFolder::kProfile).substr(0, 2); }},
    {"HOMEPATH", [](const Sources& s) { return Folder(s, SpecialFolder::kProfile).substr(2); }},
    {"LOCALAPPDATA", [](const Sources& s) { return Folder(s, SpecialFolder::kLocalAppData); }},
    {"OS", [](const Sources& s) { return std::string(s.facts.os.nt_family ? "Windows_NT" : ""); }},
    {"PROCESSOR_ARCHITECTURE", [](const Sources&) { return std::string("x86"); }},
    {"PROCESSOR_ARCHITEW6432", [](const Sources& s) { return OnlyOn64Bit(s, "AMD64"); }},
    {"ProgramData", [](const Sources& s) { return Folder(s, SpecialFolder::kCommonAppData); }},
    {"ProgramFiles", [](const Sources& s) { return Folder(s, SpecialFolder::kProgramFiles); }},
    {"ProgramFiles(x86)", [](const Sources& s) { return Folder(s, SpecialFolder::kProgramFilesX86); }},
    {"ProgramW6432",
     [](const Sources& s) { return OnlyOn64Bit(s, NativeProgramFilesPath(s.layout, s.paths, s.facts, false)); }},
    {"PUBLIC",
     [](const Sources& s) {
       // PUBLIC is the parent of the common documents folder: "C:\Users\Public\Documents" becomes
       // "C:\Users\Public\" and then "C:\Users\Public".
       return ExcludeTrailingBackslash(ExtractFilePath(Folder(s, SpecialFolder::kCommonDocuments)));
     }},
    {"SystemDrive", [](const Sources& s) { return Folder(s, SpecialFolder::kWindows).substr(0, 2); }},
    {"SystemRoot", [](const Sources& s) { return Folder(s, SpecialFolder::kWindows); }},
    {"TEMP", Temp},
    {"TMP", Temp},
    {"USERDOMAIN", [](const Sources& s) { return s.facts.domain; }},
    {"USERNAME", [](const Sources& s) { return s.facts.user; }},
    {"USERPROFILE", [](const Sources& s) { return Folder(s, SpecialFolder::kProfile); }},
    {"windir", [](const Sources& s) { return Folder(s, SpecialFolder::kWindows); }},
};

}  // namespace

// A name missing from the table gives nullopt; a listed name whose value is empty gives an empty
// string, not nullopt.
std::optional<std::string> WindowsVariable(const std::string& name, const WindowsEnvironmentSources& sources) {
  for (const Variable& variable : kVariables)
    if (EqualsIgnoreCase(name, variable.name)) return variable.value(sources);
  return std::nullopt;
}

std::vector<std::string> WindowsVariables(const WindowsEnvironmentSources& sources) {
  std::vector<std::string> entries;
  for (const Variable& variable : kVariables)
    if (std::string value = variable.value(sources); !value.empty()) entries.push_back(variable.name + ("=" + value));
  return entries;
}

}  // namespace quillset::platform::posix
