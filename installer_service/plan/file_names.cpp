/*
 * Checks a proposed file or folder name against the Windows naming rules and answers the first
 * reason it fails, or "" when none applies. The checks run in a fixed order: empty, "." and "..",
 * each character in turn, a trailing dot or blank, then device names.
 */
#include "installer_service/plan/file_names.h"

#include <cstdio>
#include <string_view>

#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

bool IsDeviceName(const std::string& name) {
  // The device is the name before its first dot, whatever follows.
  const std::string stem = UpperCase(name.substr(0, name.find('.')));
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (stem == device) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string WhyForbiddenName(const std::string& name) {
  if (name.empty()) return "it is empty";
  if (name == "." || name == "..") return "it names a folder, not a file";
  for (unsigned char c : name) {
    // A control byte is shown as two hex digits, a tab as "0x09"; bytes above 0x7F pass because c
    // is unsigned.
    if (c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "%02X", c);
      return std::string("it holds the control character 0x") + code;
    }
    // The first forbidden character met decides the message.
    if (std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos)
      return std::string("it holds the character '") + static_cast<char>(c) + "'";
  }
  if (name.back() == '.') return "it ends with a dot";
  if (name.back() == ' ') return "it ends with a blank";
  if (IsDeviceName(name)) return "it is a device's name";
  return "";
}

}  // namespace quillset::installer_service
