/*
 * Parses a setup script's text into a LoadedScript. The text is eleven "$"-terminated sections
 * interleaved with single lines, read in one fixed order through ScriptReader, which checks every
 * byte, counts sections and keeps the failing step's message. CheckPerStatement then verifies that
 * the per-statement sections line up with the statement count. On any failure the script is reset
 * and only the error is returned; on success, RestoreDollarsAndIndex turns marker lines back into
 * "$" and builds the lookups by identifier and by command header.
 */
#include <charconv>
#include <utility>

#include "platform/text_case.h"
#include "script/loaded_script.h"
#include "script/text_lines.h"

namespace quillset::script {
namespace {

constexpr int kSectionCount = 11;

// Accepts tab, CR, LF and every byte from 0x20 up except 0x7F, so 8-bit code page text such as
// 0xE9 passes while 0x1B fails.
bool IsTextByte(unsigned char c) {
  return c >= 0x20 ? c != 0x7F : c == '\t' || c == '\r' || c == '\n';
}

std::string HexByte(unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[c >> 4] + kDigits[c & 0xF];
}

// Reads the sections in order; each call fails once the text has ended or holds a byte that is
// no text, and the first failure's reason is kept.
class ScriptReader {
 public:
  explicit ScriptReader(std::string_view text) : lines_(text) {}

  // Fails at the end of the text, or at the first non-text byte; the reported offset is the
  // reader's position before the line plus the byte's index within it.
  bool Line(std::string& out) {
    size_t offset = lines_.position();
    auto line = lines_.Next();
    if (!line) {
      error_ = "The setup script is incomplete: it ends in section " + std::to_string(section_) +
               " of " + std::to_string(kSectionCount);
      return false;
    }
    for (size_t i = 0; i < line->size(); ++i) {
      auto c = static_cast<unsigned char>((*line)[i]);
      if (!IsTextByte(c)) {
        error_ = "The setup script holds a byte that is no text (" + HexByte(c) +
                 " at offset " + std::to_string(offset + i) + ")";
        return false;
      }
    }
    out.assign(*line);
    return true;
  }

  // Lines up to the "$" line that ends the current section.
  bool Section(std::vector<std::string>& out) {
    std::string line;
    while (Line(line)) {
      // Only a line that is exactly "$" ends a section; section_ then names the next section,
      // which an early end of text reports.
      if (line == "$") {
        ++section_;
        return true;
      }
      out.push_back(std::move(line));
    }
    return false;
  }

  bool Fail(std::string error) {
    error_ = std::move(error);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  LineReader lines_;
  int section_ = 1;
  std::string error_;
};

bool ParseDecimal(const std::string& text, int32_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes no leading '+', so one is skipped here. "+-3" is refused, because from_chars
  // would otherwise accept the '-' that follows.
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return false;
  }
  auto [stop, status] = std::from_chars(begin, end, value);
  // Every character must be used, so "2x" and "" fail, as does a value outside int32_t; "+12"
  // gives 12 and "-3" gives -3.
  return status == std::errc() && stop == end;
}

bool ReadMediaMode(ScriptReader& reader, int32_t& mode) {
  std::string line;
  if (!reader.Line(line)) return false;
  if (!ParseDecimal(line, mode)) {
    return reader.Fail("The setup script is damaged: its media mode \"" + line +
                       "\" is no decimal number");
  }
  return true;
}

bool ReadLanguageFlag(ScriptReader& reader, bool& flag) {
  std::string line;
  if (!reader.Line(line)) return false;
  // Only the exact upper-case "TRUE" sets the flag; "true" or any other line clears it without an
  // error.
  flag = line == "TRUE";
  return true;
}

bool CheckPerStatement(ScriptReader& reader, const LoadedScript& script) {
  const std::pair<int, const std::vector<std::string>*> sections[] = {
      {2, &script.identifiers}, {4, &script.disabled_flags}, {7, &script.statement_media}};
  for (auto [number, lines] : sections) {
    if (lines->size() != script.statement_count()) {
      return reader.Fail("The setup script is damaged: it has " +
                         std::to_string(script.statement_count()) + " statements but " +
                         std::to_string(lines->size()) + " lines in section " +
                         std::to_string(number));
    }
  }
  return true;
}

// "$" alone would end the section, so the compiler writes a lone "$" parameter as a marker.
void RestoreDollarsAndIndex(LoadedScript& script) {
  // Only lines that equal an identifier are ever looked up by one.
  std::vector<size_t> first = script.identifier_index.Build(script.identifiers);
  std::vector<size_t> last_line(script.identifiers.size(), std::string::npos);
  // Records come in statement order as the compiler writes them: the next statement's
  // identifier is tried first, which spares most lookups in the index.
  size_t next = 0;
  for (size_t i = 0; i < script.parameter_text.size(); ++i) {
    std::string& line = script.parameter_text[i];
    // Markers are restored before the identifier comparison, and only whole lines match, so
    // "$DOLLAR$ beside" stays as it is.
    if (platform::EqualsIgnoreCase(line, "$WILD_DOLLAR$") || platform::EqualsIgnoreCase(line, "$DOLLAR$")) line = "$";
    size_t statement = IdentifierIndex::kNone;
    if (next < first.size() && platform::EqualsIgnoreCase(line, script.identifiers[next])) {
      statement = first[next];
    } else {
      statement = script.identifier_index.Find(script.identifiers, line);
    }
    if (statement == IdentifierIndex::kNone) continue;
    // Later matches overwrite earlier ones, so each statement keeps the position of the last line
    // equal to its identifier.
    last_line[statement] = i;
    next = statement + 1;
  }
  script.parameter_line.resize(script.identifiers.size());
  // parameter_line[n] is that line position for identifier n, reached through first, or npos when
  // no line matched.
  for (size_t n = 0; n < first.size(); ++n) script.parameter_line[n] = last_line[first[n]];
  // Every second entry, from position 1, is keyed to its own position; a repeated value keeps the
  // later position.
  for (size_t i = 1; i < script.command_headers.size(); i += 2) {
    script.header_index.insert_or_assign(script.command_headers[i], i);
  }
}

}  // namespace

LoadResult LoadScript(std::string_view text) {
  LoadResult result;
  LoadedScript& s = result.script;
  ScriptReader r(text);
  // The && chain stops at the first failing read. Its order is the layout of the text, so reading
  // a field out of order would shift every later one.
  result.ok = r.Section(s.commands) && r.Section(s.identifiers) &&
              r.Section(s.parameter_text) && r.Section(s.disabled_flags) &&
              r.Line(s.product_code) && r.Line(s.title) && r.Section(s.plugin_commands) &&
              r.Line(s.company) && r.Line(s.contact) && r.Line(s.help_link) &&
              r.Line(s.update_link) && r.Line(s.comments) && r.Line(s.version) &&
              r.Section(s.web_media_passwords) && r.Section(s.statement_media) &&
              ReadMediaMode(r, s.media_mode) && r.Section(s.component_definitions) &&
              r.Line(s.revision_code) && r.Section(s.web_media_files) &&
              ReadLanguageFlag(r, s.language_dialog) && r.Line(s.default_language) &&
              r.Section(s.command_headers) && r.Section(s.compiler_variables) &&
              CheckPerStatement(r, s);
  if (!result.ok) {
    result.error = r.error();
    // Discards any partly read fields, so a failed load carries only ok false and the error.
    result.script = LoadedScript();
    return result;
  }
  s.script_title = s.title;
  RestoreDollarsAndIndex(s);
  return result;
}

}  // namespace quillset::script
