// The text file statements: "Read from Text File", "Write to Text File" and
// "Get INI File Settings", each under the redirection guard.
//
// "Read from Text File" keeps the file open between statements (SystemCommandState::read_file)
// with its reading position, so that reading a file line by line is linear in its size and
// holds one buffer in memory (commands/text_file_reader.h for the line rules and bounds).
// "Write to Text File" rewrites the file with CR LF after every line, the new text as one line
// written as it is (line breaks inside it included); a file that cannot be read counts as empty,
// one that cannot be written is left as it was. Every byte of the old lines is kept, NUL bytes
// too (the list class of the original stopped reading at a NUL, cutting the file there). An
// append to a file whose lines all end in CR LF writes only the new line at its end.
// "Get INI File Settings" reads as GetPrivateProfileStringA does (platform/profile_file.h).
#pragma once

#include "commands/statement.h"

namespace quillset::commands {

// The rest of a file read with "#READALL\" stops after this much text (the joined lines); the
// file stays open and the next statement goes on from there.
inline constexpr size_t kMaxReadAllBytes = size_t{64} << 20;

void RegisterTextFileCommands(CommandTable& table);

}  // namespace quillset::commands
