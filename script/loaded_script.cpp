/*
 * Implements the LoadedScript lookups over the lists LoadScript fills. Parameters go through the
 * identifier index and the per-statement parameter line, falling back to a backward scan of the
 * parameter text for names that belong to no statement. Command headers go through the header
 * index, web media passwords through a scan of their pairs. Compiler variable expansion replaces
 * #NAME# in rounds with a case-folding Boyer-Moore-Horspool search, bounded in rounds and in
 * length.
 */
#include "script/loaded_script.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

#include "platform/text_case.h"
#include "script/text_lines.h"

namespace quillset::script {
namespace {

// The searcher needs hash and equality to agree, so both fold to upper ASCII: 'a' and 'A' hash
// alike and compare equal.
struct FoldedHash {
  size_t operator()(char c) const { return static_cast<unsigned char>(platform::UpperAscii(c)); }
};
struct FoldedEqual {
  bool operator()(char a, char b) const { return platform::UpperAscii(a) == platform::UpperAscii(b); }
};

// Replaces every occurrence of needle in text, letters compared without regard to case. Once a
// replacement would take the text beyond max_length, the rest stays as it is.
void ReplaceIgnoreCase(std::string& text, const std::string& needle, const std::string& value,
                       size_t max_length) {
  const std::boyer_moore_horspool_searcher search(needle.begin(), needle.end(), FoldedHash(),
                                                  FoldedEqual());
  auto found = std::search(text.cbegin(), text.cend(), search);
  if (found == text.cend()) return;
  std::string result;
  auto start = text.cbegin();
  // Tracking the final length lets the growth check run before anything is appended.
  size_t total = text.size();  // the length the result will have
  for (; found != text.cend(); found = std::search(start, text.cend(), search)) {
    // Only a growing replacement is checked; one that keeps or shrinks the length always proceeds.
    // For example, with a 65536 limit, a 65530-byte text and a 3-byte needle replaced by 10 bytes
    // gives 65537, so replacing stops there.
    if (value.size() > needle.size() && total + (value.size() - needle.size()) > max_length) break;
    total = total + value.size() - needle.size();
    result.append(start, found);
    result += value;
    // Searching resumes after the replaced needle, so overlapping occurrences are not matched
    // twice.
    start = found + static_cast<std::ptrdiff_t>(needle.size());
  }
  // The tail after the last replacement, including any occurrences left after a stop, is copied
  // unchanged.
  result.append(start, text.cend());
  text = std::move(result);
}

}  // namespace

namespace {

std::string LineBelow(const std::vector<std::string>& text, size_t line, size_t k) {
  // Comparing k with size - line avoids the overflow that line + k could reach.
  if (line >= text.size() || k >= text.size() - line) return {};
  return text[line + k];
}

}  // namespace

std::string LoadedScript::Parameter(std::string_view identifier, size_t k) const {
  size_t statement = identifier_index.Find(identifiers, identifier);
  if (statement != IdentifierIndex::kNone) return StatementParameter(statement, k);
  // Not a statement's identifier: look for the line itself.
  for (size_t line = parameter_text.size(); line-- > 0;)
    if (platform::EqualsIgnoreCase(parameter_text[line], identifier)) return LineBelow(parameter_text, line, k);
  return {};
}

std::string LoadedScript::StatementParameter(size_t statement, size_t k) const {
  // A stored npos position fails the bounds test in LineBelow, so the result is empty.
  if (statement >= parameter_line.size()) return {};
  return LineBelow(parameter_text, parameter_line[statement], k);
}

std::string LoadedScript::CommandHeader(size_t statement) const {
  // The key is the statement number as decimal text; the index gives the number line's position,
  // and the header is the line before it.
  auto it = header_index.find(std::to_string(statement));
  if (it == header_index.end()) return {};
  return command_headers[it->second - 1];
}

std::string LoadedScript::RequiredCommandHeader(size_t statement) const {
  std::string header = CommandHeader(statement);
  if (header.empty()) {
    throw std::runtime_error("Unable to obtain command headers. Please rebuild your project.");
  }
  return header;
}

std::string LoadedScript::ExpandCompilerVariables(const std::string& text) const {
  std::string current = text;
  for (size_t round = 0; round < kMaxExpansionRounds; ++round) {
    // A text without '#' holds no variable, so no round is spent on it.
    if (current.find('#') == std::string::npos) return current;
    std::string next = current;
    // Names and values alternate; an unpaired trailing name is skipped.
    for (size_t i = 0; i + 1 < compiler_variables.size(); i += 2) {
      ReplaceIgnoreCase(next, "#" + compiler_variables[i] + "#", compiler_variables[i + 1],
                        kMaxExpandedLength);
    }
    // Another round runs only while the result still holds '$' and the last round changed
    // something.
    if (next.find('$') == std::string::npos || next == current) return next;
    current = std::move(next);
  }
  return current;
}

std::string LoadedScript::WebMediaPassword(std::string_view block) const {
  // The first pair with a matching block name wins.
  for (size_t i = 0; i + 1 < web_media_passwords.size(); i += 2) {
    if (platform::EqualsIgnoreCase(web_media_passwords[i], block)) return web_media_passwords[i + 1];
  }
  return {};
}

}  // namespace quillset::script
