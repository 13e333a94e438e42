/*
 * Reads a built setup program back into a project. ReadSetupScript loads the whole file, asks
 * LocateImageEnd where the executable image ends, and parses the bytes after that point as the
 * appended script. ProjectFromScript copies the script's project-level fields into a Project and
 * turns each statement into a Statement. Each statement's parameter lines are cut out of the
 * script's single shared parameter text by SplitRecords. The package name is chosen by which of
 * base.msi and base.msp sits beside the setup.
 */
#include "tools/build/setup_dump.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/text_case.h"
#include "script/image_locator.h"
#include "tools/build/build_error.h"

namespace quillset::build {
namespace fs = std::filesystem;
namespace {

// An index past the end gives an empty string, so a list shorter than the statement count yields
// empty identifiers or media instead of out-of-range reads.
std::string At(const std::vector<std::string>& list, size_t n) {
  return n < list.size() ? list[n] : std::string();
}

// Records carry no length: a record runs from its identifier's line (the last one, as lookups
// take it) to the next record's identifier line.
std::vector<std::vector<std::string>> SplitRecords(const script::LoadedScript& script) {
  // emplace keeps an existing entry, so when two identifiers match after upper-casing, the lower
  // statement number owns the name and the later statement gets no record.
  std::map<std::string, size_t> wanted;  // upper-cased identifier -> statement
  for (size_t n = 0; n < script.statement_count(); ++n)
    wanted.emplace(platform::UpperCase(At(script.identifiers, n)), n);
  std::map<size_t, size_t> start_of;  // statement -> line of its record
  // Every line equal to a wanted identifier overwrites start_of, so the last matching line wins,
  // even a parameter line that merely equals an identifier.
  for (size_t line = 0; line < script.parameter_text.size(); ++line) {
    auto found = wanted.find(platform::UpperCase(script.parameter_text[line]));
    if (found != wanted.end()) start_of[found->second] = line;
  }
  std::vector<size_t> starts;
  for (const auto& entry : start_of) starts.push_back(entry.second);
  // start_of is ordered by statement, not by line, so the line numbers are sorted before each
  // record's successor is looked up.
  std::sort(starts.begin(), starts.end());

  // Statements whose identifier never appears keep an empty parameter list.
  std::vector<std::vector<std::string>> records(script.statement_count());
  for (const auto& [statement, start] : start_of) {
    auto next = std::upper_bound(starts.begin(), starts.end(), start);
    // The record that starts last runs to the end of the parameter text.
    size_t end = next == starts.end() ? script.parameter_text.size() : *next;
    records[statement].assign(script.parameter_text.begin() + static_cast<long>(start) + 1,
                              script.parameter_text.begin() + static_cast<long>(end));
  }
  return records;
}

}  // namespace

// The whole file is read into memory, and the reader lambda serves LocateImageEnd by copying
// bounded slices of those bytes.
script::LoadedScript ReadSetupScript(const std::string& setup_path) {
  std::ifstream in(setup_path, std::ios::binary);
  // The regular-file test turns away directories and other non-files, alongside the stream check.
  if (!fs::is_regular_file(setup_path) || !in) throw BuildError(setup_path, 0, "cannot read the setup");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  script::ByteReader read = [&bytes](uint64_t offset, uint64_t length, std::string& out) {
    // The bound is written as length > size - offset so that offset + length cannot overflow. An
    // offset equal to the size with length 0 passes and yields an empty string.
    if (offset > bytes.size() || length > bytes.size() - offset) return false;
    out.assign(bytes, offset, length);
    return true;
  };
  script::ImageSize image = script::LocateImageEnd(read, bytes.size());
  if (!image.size) throw BuildError(setup_path, 0, "not a setup program: " + image.error);
  // An image that fills the whole file leaves nothing after it to parse.
  if (*image.size >= bytes.size()) throw BuildError(setup_path, 0, "no script is appended");
  // The script is parsed from the first byte after the image.
  script::LoadResult loaded = script::LoadScript(std::string_view(bytes).substr(*image.size));
  if (!loaded.ok) throw BuildError(setup_path, 0, "the appended script is damaged: " + loaded.error);
  return std::move(loaded.script);
}

// The project file is named setup.qsp without a folder and the support folder is "support"; base
// is the setup's file name without its extension.
Project ProjectFromScript(const script::LoadedScript& script, const std::string& setup_path) {
  Project project;
  fs::path setup(setup_path);
  project.file = "setup.qsp";
  project.base = setup.stem().string();
  // .msp is chosen only when base.msp exists and base.msi does not; with both or neither present,
  // the package is base.msi.
  bool only_patch = !fs::exists(setup.parent_path() / (project.base + ".msi")) &&
                    fs::exists(setup.parent_path() / (project.base + ".msp"));
  project.package = project.base + (only_patch ? ".msp" : ".msi");
  project.support = "support";

  project.product_code = script.product_code;
  project.revision_code = script.revision_code;
  project.title = script.script_title;
  project.media_mode = script.media_mode;
  project.language_dialog = script.language_dialog;
  project.default_language = script.default_language;
  project.company = script.company;
  project.contact = script.contact;
  project.help_link = script.help_link;
  project.update_link = script.update_link;
  project.comments = script.comments;
  project.version = script.version;
  project.plugin_commands = script.plugin_commands;
  project.web_media_passwords = script.web_media_passwords;
  project.component_definitions = script.component_definitions;
  project.web_media_files = script.web_media_files;
  project.compiler_variables = script.compiler_variables;

  std::vector<std::vector<std::string>> records = SplitRecords(script);
  for (size_t n = 0; n < script.statement_count(); ++n) {
    Statement statement;
    statement.command = script.commands[n];
    statement.parameters = std::move(records[n]);
    statement.identifier = At(script.identifiers, n);
    std::string header = script.CommandHeader(n);
    // An empty header leaves statement.header at its default.
    if (!header.empty()) statement.header = header;
    statement.media = At(script.statement_media, n);
    statement.disabled = script.IsDisabled(n);
    project.statements.push_back(std::move(statement));
  }
  return project;
}

}  // namespace quillset::build
