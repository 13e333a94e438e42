/*
 * Splits command lines by Windows' argument rules: SplitCommandLine takes argument 0 by its own
 * simpler rule and hands the rest of the line to SplitArguments, which scans one argument at a
 * time while tracking whether a quoted part is open.
 */
#include "platform/win_command_line.h"

#include <iterator>

namespace quillset::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitArguments(std::string_view line) {
  std::vector<std::string> arguments;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string argument;
    bool quoted = false;
    // The argument ends at the first blank outside a quoted part, so `a" "b` gives the single
    // argument "a b".
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      if (line[i] == '\\') {
        size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
        // Three backslashes and a quote give one backslash and a literal quote; two give one
        // backslash and leave the quote for the branch below to toggle quoting.
        if (i < line.size() && line[i] == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(backslashes, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += line[i++];
      }
    }
    // An argument made only of quotes, such as "", is still pushed, as an empty string.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  size_t i = 0;
  // Argument 0: no escapes, quotes only delimit.
  std::string program;
  if (i < line.size() && line[i] == '"') {
    size_t end = line.find('"', i + 1);
    // With no closing quote the program is the rest of the line.
    program = std::string(line.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
    i = end == std::string_view::npos ? line.size() : end + 1;
  }
  while (i < line.size() && !IsBlank(line[i])) program += line[i++];
  arguments.push_back(program);
  std::vector<std::string> rest = SplitArguments(line.substr(i));
  arguments.insert(arguments.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return arguments;
}

}  // namespace quillset::platform
