// INI files read as GetPrivateProfileStringA reads one value: an outside file, so any bytes are
// read without failing, in one pass, with memory bounded whatever the file holds.
//
// The file ("profile"): lines end at LF or CR. On every line blanks (space, tab, vertical tab,
// form feed, CR, LF and Ctrl+Z, as Windows counts them in profiles) before the first and after
// the last other character are dropped; empty lines are skipped.
//   section header  a line starting with "[" that holds a "]": the name is everything between
//                   the "[" and the line's last "]", as written (a "[" line without "]" is no
//                   header: it is read as a key line of the current section)
//   key line        every other line holding a "=": "name = value", the blanks around the first
//                   "=" dropped; a line without "=" (a comment, a "[" line without "]") is no key
// Lines before the first header belong to the section with the empty name. Section and key
// names compare without regard to the case of ASCII letters, after the blanks around the wanted
// names are dropped (not those inside a header's brackets). Only the first section of the name
// is searched, and in it the first key of the name decides. A value enclosed in a pair of the
// same quotation marks (' or ") loses them. The answer ends before its first NUL byte (the caller
// reads a C string) and keeps at most buffer_size - 1 bytes.
//
// Encodings: a UTF-8 byte-order mark is skipped; a file starting with a UTF-16 byte-order mark
// (either order) is read as UTF-16, each character above 255 becoming "?" as the ANSI function
// converts what the code page lacks.
//
// Bounds: only the first kMaxProfileLineBytes of a line are read; the rest of such a line is
// skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quillset::platform {

inline constexpr size_t kMaxProfileLineBytes = size_t{1} << 20;

// Fills up to size bytes; answers the count (0 at the end) or -1 on an error, which ends the
// file as its end does.
using ByteReader = std::function<int64_t(char* buffer, size_t size)>;

// The value of a key (or default_value when the file, section or key is missing), as
// GetPrivateProfileStringA copies it into a buffer of buffer_size bytes.
std::string ReadProfileString(const ByteReader& read, std::string_view section, std::string_view key,
                              std::string_view default_value, size_t buffer_size);

// The file named as GetPrivateProfileString takes it: a name without a folder ("setup.ini", no
// "\", "/" or ":") lies in windows_folder. A file that cannot be opened gives default_value.
std::string ReadProfileString(FileSystem& files, const std::string& windows_folder, const std::string& file,
                              std::string_view section, std::string_view key, std::string_view default_value,
                              size_t buffer_size);

}  // namespace quillset::platform
