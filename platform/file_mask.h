// File name masks as a search of the Windows file system matches them (FindFirstFile): the
// mask is first translated as Win32 does, then matched with the file system's DOS rules
// (FsRtlIsNameInExpression), without regard to the case of ASCII letters.
//
// Translation: the empty mask matches nothing (a search of "dir\" finds no file); "*" and "*.*"
// match every name; "?" becomes DOS_QM; a "." followed by "?" or "*" becomes DOS_DOT; a mask
// ending in "*." ends in DOS_STAR instead; "<", ">" and '"' are DOS_STAR, DOS_QM and DOS_DOT
// themselves, as FindFirstFile passes them on.
// Matching:
//   *        any run of characters, the empty one included
//   DOS_STAR any run of characters up to, not including, the name's last "."
//   DOS_QM   one character other than "."; at a "." or at the end of the name it matches nothing
//   DOS_DOT  a "." or, at the end of the name, nothing
//   other    that character
// So "*." finds names without an extension, "a?.txt" also finds "a.txt", and "*.txt" finds
// "x.txt" but not "x.txt.bak". Names have no short (8.3) form here; on Windows a mask also
// matches a file whose short name it matches.
#pragma once

#include <string>
#include <string_view>

namespace quillset::platform {

class FileMask {
 public:
  explicit FileMask(std::string_view mask);
  bool Matches(std::string_view name) const;
  bool MatchesEverything() const { return all_; }

 private:
  std::string tokens_;  // the translated mask; the DOS wildcards as the codes below
  bool all_ = false;
};

}  // namespace quillset::platform
