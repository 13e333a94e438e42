/*
 * Turns version text into four 16-bit fields and converts the platform's PE version reading into
 * the same FileVersion, so both compare through FileVersion's defaulted ordering. Parsing walks
 * the text once, field by field, and every failure quotes the whole text in the problem.
 */
#include "installer_service/plan/file_version.h"

#include "installer_service/platform_names.h"

namespace quillset::installer_service {

std::string VersionText(const FileVersion& version) {
  return std::to_string(version.parts[0]) + "." + std::to_string(version.parts[1]) + "." +
         std::to_string(version.parts[2]) + "." + std::to_string(version.parts[3]);
}

VersionReading ParseVersionText(std::string_view text) {
  FileVersion version;
  size_t field = 0, at = 0;
  while (true) {
    // Each field must start with a digit, which rejects an empty text, a leading dot, "2..1" and a
    // trailing dot.
    if (at == text.size() || text[at] < '0' || text[at] > '9')
      return {std::nullopt, "\"" + std::string(text) + "\" is no version (a field without digits)"};
    uint32_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      value = value * 10 + static_cast<uint32_t>(text[at] - '0');
      // Tested after every digit, so value never overflows: "65536" fails on its last digit, while
      // "00012" is 12.
      if (value > 0xFFFF) return {std::nullopt, "\"" + std::string(text) + "\" is no version (a field above 65535)"};
    }
    version.parts[field++] = static_cast<uint16_t>(value);
    // Fields not reached keep their zero from parts{}: "2.1" yields 2.1.0.0.
    if (at == text.size()) return {version, ""};
    // After a fourth field only the end may follow, so "1.2.3.4.5" fails here.
    if (text[at] != '.' || field == version.parts.size())
      return {std::nullopt, "\"" + std::string(text) + "\" is no version (more than four fields or a stray character)"};
    ++at;
  }
}

namespace {

// A reading without a version passes the platform's problem through unchanged.
VersionReading FromPlatform(const PeVersionReading& reading) {
  if (!reading.version) return {std::nullopt, reading.problem};
  return {FileVersion{*reading.version}, ""};
}

}  // namespace

VersionReading ReadPeFileVersion(ByteSource& source) { return FromPlatform(ReadPeVersion(source)); }

VersionReading ReadPeFileVersion(std::string_view image) { return FromPlatform(ReadPeVersion(image)); }

VersionReading ReadPeFileVersion(FileSystem& files, const std::string& path) {
  return FromPlatform(ReadPeVersion(files, path));
}

}  // namespace quillset::installer_service
