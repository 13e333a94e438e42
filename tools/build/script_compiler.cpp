/*
 * Compiles a Project into the installer's script text: a run of sections, each ended by a line
 * "$", with every line joined by CRLF. Before anything is written, the fixed identifiers and
 * headers are collected, and parameter counts and block balance are checked. Any of these checks
 * can throw BuildError with the statement's line. Every statement then gets an identifier, and
 * every enabled installer-side statement gets a command header; missing ones are drawn from the
 * IdentitySource until they clash with none already taken. The sections are positional, so their
 * order and contents must stay in step with the loader that reads them.
 */
#include "tools/build/script_compiler.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/text_case.h"
#include "script/block_structure.h"
#include "script/loaded_script.h"
#include "tools/build/build_error.h"
#include "tools/build/command_table.h"

namespace quillset::build {
namespace {

void CheckParameterCount(const Project& project, const Statement& statement) {
  // A command listed among the project's plugin commands is checked as a plugin, whatever its
  // name.
  bool plugin = std::find(project.plugin_commands.begin(), project.plugin_commands.end(),
                          statement.command) != project.plugin_commands.end();
  auto count = FixedParameterCount(statement.command, plugin);
  // A nullopt count lets any number of parameters pass. "If" with 3 parameters fails with the
  // message "takes 4 parameters, not 3".
  if (count && *count != statement.parameters.size())
    throw BuildError(project.file, statement.line,
                     "\"" + statement.command + "\" takes " + std::to_string(*count) +
                         " parameters, not " + std::to_string(statement.parameters.size()));
}

void CheckBlocks(const Project& project) {
  // Keeps a stack of open blocks. Disabled statements are skipped, so they cannot unbalance the
  // blocks.
  std::vector<const Statement*> open;
  for (const Statement& statement : project.statements) {
    if (statement.disabled) continue;
    if (script::OpensBlock(statement.command)) {
      open.push_back(&statement);
    } else if (script::ClosesBlock(statement.command)) {
      if (open.empty()) throw BuildError(project.file, statement.line, "this End closes no block");
      open.pop_back();
    }
  }
  // When several blocks are left open, only the innermost one is reported.
  if (!open.empty())
    throw BuildError(project.file, open.back()->line,
                     "this " + open.back()->command + " has no End");
}

// Fixed identifiers and headers first, so that fresh ones can avoid them.
void CollectFixed(const Project& project, std::set<std::string>& identifiers,
                  std::set<std::string>& headers) {
  for (const Statement& statement : project.statements) {
    // Names are compared in upper case, so "abc" and "ABC" clash. Disabled statements count as
    // well.
    if (statement.identifier && !identifiers.insert(platform::UpperCase(*statement.identifier)).second)
      throw BuildError(project.file, statement.line,
                       "identifier " + *statement.identifier + " is used twice");
    if (statement.header && !headers.insert(platform::UpperCase(*statement.header)).second)
      throw BuildError(project.file, statement.line,
                       "command header " + *statement.header + " is used twice");
  }
}

// Draws until the upper-cased candidate is unused, then records it so that later draws avoid it
// too.
std::string Fresh(std::set<std::string>& used, const auto& draw) {
  for (;;) {
    std::string candidate = draw();
    if (used.insert(platform::UpperCase(candidate)).second) return candidate;
  }
}

void EndSection(std::vector<std::string>& lines) { lines.push_back("$"); }

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

}  // namespace

std::string CompileScript(const Project& project, IdentitySource& identities) {
  std::set<std::string> used_identifiers, used_headers;
  CollectFixed(project, used_identifiers, used_headers);
  // CollectFixed runs before any Fresh call, so a drawn value can never take a name that a later
  // statement fixes.
  for (const Statement& statement : project.statements) CheckParameterCount(project, statement);
  CheckBlocks(project);

  std::vector<std::string> identifiers, headers;
  for (const Statement& statement : project.statements) {
    identifiers.push_back(statement.identifier
                              ? *statement.identifier
                              : Fresh(used_identifiers, [&] { return identities.Guid(); }));
    // A disabled statement keeps its fixed header but never gets a drawn one.
    if (statement.header)
      headers.push_back(*statement.header);
    else if (!statement.disabled && IsInstallerSide(statement.command))
      headers.push_back(Fresh(used_headers, [&] { return identities.Header(); }));
    else
      headers.emplace_back();
  }

  std::vector<std::string> lines;
  for (const Statement& statement : project.statements)
    lines.push_back(statement.disabled ? "Comment" : statement.command);
  EndSection(lines);
  Append(lines, identifiers);
  EndSection(lines);
  // For each statement that has parameters, writes its identifier followed by those parameters. A
  // statement without parameters is left out, so the reader matches parameters to statements by
  // identifier, not by position.
  for (size_t n = 0; n < project.statements.size(); ++n) {
    const auto& parameters = project.statements[n].parameters;
    if (parameters.empty()) continue;
    lines.push_back(identifiers[n]);
    // A lone "$" would end the section; the loader turns the marker back into "$".
    for (const std::string& parameter : parameters)
      lines.push_back(parameter == "$" ? "$DOLLAR$" : parameter);
  }
  EndSection(lines);
  // One flag line per statement, empty when the statement is enabled.
  for (const Statement& statement : project.statements)
    lines.emplace_back(statement.disabled ? script::LoadedScript::kDisabledFlag : "");
  EndSection(lines);

  // A drawn fallback code comes straight from Guid and is not added to the used identifiers.
  lines.push_back(project.product_code.value_or(identities.Guid()));
  lines.push_back(project.title);
  Append(lines, project.plugin_commands);
  EndSection(lines);
  Append(lines, {project.company, project.contact, project.help_link, project.update_link,
                 project.comments, project.version});
  Append(lines, project.web_media_passwords);
  EndSection(lines);
  for (const Statement& statement : project.statements) lines.push_back(statement.media);
  EndSection(lines);
  lines.push_back(std::to_string(project.media_mode));
  Append(lines, project.component_definitions);
  EndSection(lines);
  lines.push_back(project.revision_code.value_or(identities.Guid()));
  Append(lines, project.web_media_files);
  EndSection(lines);
  lines.push_back(project.language_dialog ? "TRUE" : "FALSE");
  lines.push_back(project.default_language);
  // Pairs each header with its statement's index: a header H on the fourth statement gives the
  // lines "H" and "3". Statements with an empty header are skipped.
  for (size_t n = 0; n < headers.size(); ++n) {
    if (headers[n].empty()) continue;
    lines.push_back(headers[n]);
    lines.push_back(std::to_string(n));
  }
  EndSection(lines);
  Append(lines, project.compiler_variables);
  EndSection(lines);

  std::string text;
  // Every line, including the last "$", ends with CRLF.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace quillset::build
