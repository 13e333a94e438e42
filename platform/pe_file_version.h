// The fixed file version of a Windows program or library on disk, read from the version
// resource of its PE image, as GetFileVersionInfo and VerQueryValue answer it.
//
// A PE image (all numbers little-endian; every offset and count is checked against the file
// before it is followed):
//
//   DOS header       "MZ" at 0; u32 at 0x3C: the file offset of the PE header
//   PE header        "PE\0\0", then the file header (20 bytes): u16 section count at +2, u16 size
//                    of the optional header at +16; then the optional header
//   optional header  u16 magic 0x10B (PE32) or 0x20B (PE32+); u32 count of data directories at
//                    +92 (PE32) or +108 (PE32+), then the directories, 8 bytes each (u32 RVA,
//                    u32 size); index 2 is the resource directory
//   section table    after the optional header, 40 bytes a section: u32 virtual address at +12,
//                    u32 raw size at +16, u32 raw offset at +20; an RVA belongs to the section
//                    whose raw bytes [virtual address, virtual address + raw size) hold it
//   resource tree    directories of 16 bytes (u16 named entry count at +12, u16 id entry count
//                    at +14) followed by 8-byte entries (u32 name or id, u32 offset; the offset's
//                    high bit marks a subdirectory), offsets counted from the start of the
//                    resource directory and staying inside its section. Level one: the id entry
//                    16 (the version type); levels two and three: the first entry (name,
//                    language). The leaf is a data entry: u32 RVA, u32 size.
//   version data     u16 length, u16 value length (52), u16 type, the key "VS_VERSION_INFO" in
//                    UTF-16 with its terminator, padding to a 4-byte boundary, then the fixed
//                    file information: u32 signature 0xFEEF04BD, u32 structure version, u32 file
//                    version high (major << 16 | minor), u32 file version low (build << 16 |
//                    revision).
//
// Anything else (no image, a damaged one, no version resource) has no version, and the problem
// says why. The engine's file statements and the installer service both read versions here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quillset::platform {

// major, minor, build (release), revision (build): the high and low halves of the two words.
using PeVersion = std::array<uint16_t, 4>;

// A version, or the reason there is none.
struct PeVersionReading {
  std::optional<PeVersion> version;
  std::string problem;
};

// Bytes of one file read at given offsets.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Fills buffer with the length bytes at offset; false when they cannot all be read.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t length) = 0;
};

PeVersionReading ReadPeVersion(ByteSource& source);
PeVersionReading ReadPeVersion(std::string_view image);
// The file at a Windows path; a file that cannot be opened has no version either.
PeVersionReading ReadPeVersion(FileSystem& files, const std::string& path);

}  // namespace quillset::platform
