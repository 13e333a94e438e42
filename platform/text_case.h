// The engine's case rule for names (variables, identifiers, labels, files, registry keys and
// values, switches): only the ASCII letters have a case. Every other byte, the 8-bit ones
// included, compares as it is, whatever locale the host runs in.
#pragma once

#include <string>
#include <string_view>

namespace quillset::platform {

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace quillset::platform
