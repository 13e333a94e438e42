/*
 * Builds setups on disk and runs them for the process tests. ScriptOf turns a list of Statement
 * values into the script's eleven sections, giving each statement a generated GUID, and
 * ComposeScript joins those sections. SetupFolder appends the script to a copy of the built
 * engine, copies its libraries beside it and can pack a resource archive with 7z. RunSetup starts
 * that engine under a private prefix with no display, then decodes its UTF-16LE trace log into
 * UTF-8 lines.
 */
#include "tests/support/setup_fixture.h"

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace quillset::testing {

// Each section's lines are written in order and then closed by a "$" line, so an empty section
// still gives "$\r\n"; for example {{"a"},{}} gives "a\r\n$\r\n$\r\n".
std::string ComposeScript(const std::vector<std::vector<std::string>>& sections) {
  std::string text;
  for (const auto& section : sections) {
    for (const auto& line : section) text += line + "\r\n";
    text += "$\r\n";
  }
  return text;
}

// The parameters are stored as variable, mode, value and a fixed "FALSE", which is not the order
// of this function's arguments.
Statement If(const std::string& variable, const std::string& value, const std::string& mode) {
  return {"If", {variable, mode, value, "FALSE"}};
}
Statement End() { return {"End", {}}; }
Statement ExitWith(const std::string& code) { return {"Terminate with Exit Code", {code}}; }

std::string ScriptOf(const std::vector<Statement>& statements, const std::string& product_code,
                     const std::vector<std::string>& plugin_commands, int media_mode,
                     const std::string& revision_code) {
  return ScriptOf(statements, ScriptSections{.product_code = product_code,
                                             .revision_code = revision_code,
                                             .plugin_commands = plugin_commands,
                                             .media_mode = media_mode});
}

std::string ScriptOf(const std::vector<Statement>& statements, const ScriptSections& sections) {
  std::vector<std::string> commands, identifiers, parameters, disabled, media, headers;
  for (size_t n = 0; n < statements.size(); ++n) {
    char id[64];
    // Identifiers count from 1 in the last twelve hex digits, so statement 0 gets
    // {00000000-0000-4000-8000-000000000001} and statement 10 gets ...-00000000000B.
    std::snprintf(id, sizeof id, "{00000000-0000-4000-8000-%012zX}", n + 1);
    commands.push_back(statements[n].command);
    identifiers.push_back(id);
    // A statement without parameters adds nothing to the parameter section. One with parameters
    // adds its identifier followed by its parameters, so the entries there are grouped by
    // identifier rather than by position.
    if (!statements[n].parameters.empty()) {
      parameters.push_back(id);
      for (const auto& p : statements[n].parameters) parameters.push_back(p);
    }
    // This section gets one line per statement, empty when the statement is enabled, so its lines
    // stay aligned with the command list.
    disabled.push_back(statements[n].disabled ? "C" : "");
    media.push_back(statements[n].media);
    // A header goes into the language section as a pair: the header text, then the statement's
    // zero-based index. A header on the third statement adds its text and then "2".
    if (!statements[n].header.empty()) {
      headers.push_back(statements[n].header);
      headers.push_back(std::to_string(n));
    }
  }
  std::vector<std::string> language = {sections.language_dialog ? "TRUE" : "FALSE", sections.default_language};
  language.insert(language.end(), headers.begin(), headers.end());
  std::vector<std::string> product = {sections.product_code, "Test Product"};
  product.insert(product.end(), sections.plugin_commands.begin(), sections.plugin_commands.end());
  std::vector<std::string> publisher = {"Test Company", "", "", "", "", "1.0"};
  publisher.insert(publisher.end(), sections.web_media_passwords.begin(), sections.web_media_passwords.end());
  std::vector<std::string> revision = {sections.revision_code};
  revision.insert(revision.end(), sections.web_media_files.begin(), sections.web_media_files.end());
  // The sections are passed in this fixed order; the media mode forms a one-line section of its
  // own, between the media lines and the revision section.
  return ComposeScript({commands,
                        identifiers,
                        parameters,
                        disabled,
                        product,
                        publisher,
                        media,
                        {std::to_string(sections.media_mode)},
                        revision,
                        language,
                        {"LANGUAGE", "English"}});
}

// Each byte becomes two hex digits with the low digit first, then each character is XORed with its
// index modulo 256. For "A" (0x41) this gives "14", and the XOR with 0 and 1 turns it into "15".
// An empty password gives an empty string.
std::string ProtectedPassword(const std::string& password) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : password) {
    text += kDigits[c & 15];
    text += kDigits[c >> 4];
  }
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ (i & 0xFF));
  return text;
}

SetupFolder::SetupFolder(const TempDir& root, const std::string& script)
    : folder_(root / "setup"), staging_(root / "resources") {
  fs::create_directories(folder_);
  std::string engine = ReadFile(BinPath("quillset"));
  // ReadFile returns an empty string for a missing file, so an engine that was not built is
  // reported here instead of producing a setup that holds only the script.
  if (engine.empty()) throw std::runtime_error("the engine is not built: " + BinPath("quillset"));
  WriteFile(this->engine(), engine + script);
  fs::permissions(this->engine(), fs::perms::owner_all);
  fs::copy_file(BinPath("zep.lib"), folder_ + "/zep.lib");
  fs::copy_file(BinPath("quillset-ui-gtk.so"), folder_ + "/quillset-ui-gtk.so");
}

void SetupFolder::AddResources(const std::vector<std::pair<std::string, std::string>>& files) {
  fs::create_directories(staging_);
  for (const auto& [name, content] : files) WriteFile(staging_ + "/" + name, content);
  // 7z runs inside the staging folder and adds ".", so paths in the archive are relative to it.
  // Files staged by earlier calls are still there and are packed again.
  auto packed = RunProcess({"/usr/bin/7z", "a", "-t7z", "-bd", folder_ + "/setup.res", "."}, {}, 120, staging_);
  if (packed.exit_code != 0) throw std::runtime_error("7z failed: " + packed.out + packed.err);
}

void SetupFolder::AddFile(const std::string& name, const std::string& content) { WriteFile(folder_ + "/" + name, content); }

std::string Utf16LeToUtf8(const std::string& bytes) {
  std::string out;
  // A trailing odd byte is dropped. A high surrogate is joined with the next unit: bytes 3D D8 00
  // DE give 0xD83D and 0xDE00, so the code is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
  // four bytes. A high surrogate in the last unit is written alone in three bytes.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    uint32_t code = unit;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      uint32_t low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
      code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// "a\r\n\r\nb" gives "a", "", "b"; "a\r\n" gives only "a"; an empty text gives no lines. A lone LF
// stays inside its line.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

EngineRun RunSetup(const SetupFolder& setup, const std::string& prefix, std::vector<std::string> arguments) {
  std::string log = prefix + "/trace.log";
  bool names_log = false;
  // Any argument that contains "l=" counts as naming a log. Only when none does is the default /l=
  // switch added and the trace read back afterwards; otherwise trace and trace_lines stay empty.
  for (const auto& a : arguments) names_log |= a.find("l=") != std::string::npos;
  if (!names_log) arguments.push_back("/l=" + log);
  arguments.insert(arguments.begin(), setup.engine());
  EngineRun run;
  // Without a display: an interactive run shows its message boxes on standard error, and one
  // with dialogs ends as on a machine without a desktop. Window tests start setups themselves.
  run.process = RunProcess(arguments, {{"QUILLSET_PREFIX", prefix}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 120,
                           setup.folder());
  if (!names_log) {
    run.trace = Utf16LeToUtf8(ReadFile(log));
    run.trace_lines = SplitCrLf(run.trace);
  }
  return run;
}

}  // namespace quillset::testing
