// File versions as the installer compares them: the text of the File table's Version column
// and the version resource of a Windows program or library on disk.
//
// Version text (the File table):
//
//   version := field [ "." field [ "." field [ "." field ] ] ]
//   field   := digit { digit }                  a value from 0 to 65535
//
// Fields left out are 0 ("2.1" is 2.1.0.0). Blanks, signs, empty fields and a fifth field make
// the text no version.
//
// A PE image: the version resource as platform/pe_file_version.h reads it. A file without one
// (no image, a damaged one, no version resource) has no version: the installer treats such a
// file as unversioned, and the problem says why for the log.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/pe_file_version.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

struct FileVersion {
  std::array<uint16_t, 4> parts{};  // major, minor, build, revision
  auto operator<=>(const FileVersion&) const = default;
};

// "major.minor.build.revision".
std::string VersionText(const FileVersion& version);

// A version, or the reason there is none.
struct VersionReading {
  std::optional<FileVersion> version;
  std::string problem;
};

VersionReading ParseVersionText(std::string_view text);

// ByteSource: the platform's (the service uses the platform's names).
VersionReading ReadPeFileVersion(ByteSource& source);
VersionReading ReadPeFileVersion(std::string_view image);
// The file at a Windows path; a file that cannot be opened has no version either.
VersionReading ReadPeFileVersion(FileSystem& files, const std::string& path);

}  // namespace quillset::installer_service
