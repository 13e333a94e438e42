#include "commands/text_file_commands.h"

#include <memory>
#include <optional>

#include "commands/architecture.h"
#include "platform/profile_file.h"
#include "platform/text_case.h"

namespace quillset::commands {
namespace {

constexpr std::string_view kReadAllPrefix = "#READALL\\";
constexpr const char* kNewlineMarker = "$NEWLINE$";
// GetPrivateProfileStringA's buffer: at most one byte less of text.
constexpr size_t kProfileBufferBytes = 26000;

std::string ExpandedPath(Statement& statement, size_t k) {
  auto& variables = statement.services.variables;
  return variables.ExpandPath(variables.Expand(statement.Parameter(k)));
}

void ReadFromTextFile(Statement& statement) {
  EngineServices& services = statement.services;
  RedirectionGuard guard(services);
  std::string path = ExpandedPath(statement, 1);
  const std::string text_name = statement.ResultVariable(statement.Parameter(2));
  const std::string end_name = statement.ResultVariable(statement.Parameter(3));

  const bool read_all = path.starts_with(kReadAllPrefix);
  if (read_all) path.erase(0, kReadAllPrefix.size());

  OpenReadFile& open = services.system_state.read_file;
  if (!open.IsOpen() || !platform::EqualsIgnoreCase(path, open.name)) {
    open.Close();
    std::unique_ptr<platform::File> file = services.platform.files.Open(path, platform::OpenMode::kRead);
    if (!file) {
      statement.Assign(end_name, "TRUE");  // the text variable keeps its value
      return;
    }
    open.name = path;
    open.reader = std::make_unique<TextLineReader>(std::move(file));
  }

  TextLineReader& reader = *open.reader;
  if (!reader.AtEnd()) {
    std::string text = reader.ReadLine();
    if (read_all) {
      while (!reader.AtEnd() && text.size() < kMaxReadAllBytes) text.append(kNewlineMarker).append(reader.ReadLine());
    }
    statement.Assign(text_name, text);
  }
  const bool at_end = reader.AtEnd();
  if (at_end) open.Close();  // a later read of the same file starts again at its first line
  statement.Assign(end_name, vars::BoolText(at_end));
}

// Appends the lines of text as TStringList reads them (a line ends at CR LF, LF or CR; a line
// end at the very end adds no empty line), each followed by CR LF.
void AppendLines(std::string_view text, std::string& out) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      out.append(text.substr(at)).append("\r\n");
      return;
    }
    out.append(text.substr(at, end - at)).append("\r\n");
    at = end + 1;
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
}

// Whether the file is what writing its own lines back gives: every line end a CR LF and the
// last line ended too (or no text at all). Read in pieces: nothing of it is kept. nullopt when
// the file cannot be read.
std::optional<bool> IsInWrittenForm(platform::FileSystem& files, const std::string& path) {
  std::unique_ptr<platform::File> file = files.Open(path, platform::OpenMode::kRead);
  if (!file) return std::nullopt;
  auto buffer = std::make_unique<char[]>(TextLineReader::kBufferBytes);
  bool pending_cr = false;
  char last = '\n';  // the empty file is in written form
  for (;;) {
    const int64_t got = file->Read(buffer.get(), TextLineReader::kBufferBytes);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    for (const char* c = buffer.get(); c < buffer.get() + got; ++c) {
      if (pending_cr) {
        if (*c != '\n') return false;
        pending_cr = false;
      } else if (*c == '\n') {
        return false;
      } else if (*c == '\r') {
        pending_cr = true;
      }
    }
    last = buffer[static_cast<size_t>(got) - 1];
  }
  return !pending_cr && last == '\n';
}

void WriteToTextFile(Statement& statement) {
  EngineServices& services = statement.services;
  RedirectionGuard guard(services);
  platform::FileSystem& files = services.platform.files;
  const std::string path = ExpandedPath(statement, 1);
  const std::string text = services.variables.Expand(statement.Parameter(2));
  const bool insert = vars::IsTrue(services.variables.Expand(statement.Parameter(3)));

  OpenReadFile& open = services.system_state.read_file;
  if (open.IsOpen() && platform::EqualsIgnoreCase(path, open.name)) open.Close();

  // The new text is one item of the list: written as it is, line breaks and all, then CR LF.
  const std::string item = text + "\r\n";
  if (!insert && IsInWrittenForm(files, path).value_or(false)) {
    // Nothing before the new line changes: the new line is written at the end, and an append
    // to a large file costs neither its size in memory nor a rewrite.
    files.SetAttributes(path, platform::kAttributeNormal);
    std::unique_ptr<platform::File> file = files.Open(path, platform::OpenMode::kReadWrite);
    if (file && file->SeekToEnd()) file->Write(item.data(), item.size());
    return;
  }
  const std::string existing = platform::ReadWholeFile(files, path).value_or("");
  std::string written;
  written.reserve(existing.size() + item.size() + existing.size() / 16);
  if (insert) written = item;
  AppendLines(existing, written);
  if (!insert) written += item;
  files.SetAttributes(path, platform::kAttributeNormal);
  platform::WriteWholeFile(files, path, written);
}

void GetIniFileSettings(Statement& statement) {
  EngineServices& services = statement.services;
  RedirectionGuard guard(services);
  auto& variables = services.variables;
  const std::string name = statement.ResultVariable(statement.Parameter(1));
  const std::string file = variables.ExpandPath(statement.Parameter(2));
  const std::string section = variables.ExpandPath(statement.Parameter(3));
  const std::string key = variables.ExpandPath(statement.Parameter(4));
  std::string value;
  if (!section.empty() && !key.empty()) {
    value = platform::ReadProfileString(services.platform.files,
                                        services.platform.system.SpecialFolderPath(platform::SpecialFolder::kWindows),
                                        file, section, key, "", kProfileBufferBytes);
  }
  statement.Assign(name, value);
}

}  // namespace

void RegisterTextFileCommands(CommandTable& table) {
  table.Add("Read from Text File", ReadFromTextFile);
  table.Add("Write to Text File", WriteToTextFile);
  table.Add("Get INI File Settings", GetIniFileSettings);
}

}  // namespace quillset::commands
