// File masks as FindFirstFile matches them: the Win32 translation, then the DOS wildcards.
#include "platform/file_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace quillset::platform {
namespace {

TEST(FileMaskTest, MatchesAsFindFirstFileDoes) {
  struct Case {
    std::string mask, name;
    bool matches;
  } cases[] = {
      {"*", "anything.at.all", true},
      {"*.*", "README", true},  // "*.*" is every name, with or without a dot
      {"*.txt", "a.txt", true},
      {"*.txt", "A.TXT", true},  // without regard to case
      {"*.txt", "a.txt.bak", false},
      {"*.txt", ".txt", true},
      {"*.", "README", true},  // no extension
      {"*.", "a.txt", false},
      {"*.", "a.b.c", false},
      {"a?.txt", "a.txt", true},  // "?" matches nothing before a dot
      {"a?.txt", "ab.txt", true},
      {"a?.txt", "abc.txt", false},
      {"a??", "a", true},  // ... and at the end of the name
      {"a??", "abcd", false},
      {"?", "", false},
      {"a.*", "a", true},  // ".*" also matches no extension at all
      {"a.*", "a.b", true},
      {"a.*", "ab", false},
      {"*a*", "banana", true},
      {"*a*", "xyz", false},
      {"file.txt", "FILE.txt", true},
      {"file.txt", "file.txt2", false},
      {"<.txt", "a.b.txt", true},  // "<", ">" and '"' are the DOS wildcards themselves
      {"a\".txt", "a.txt", false},
      {"", "a", false},  // the empty mask finds nothing
      {"\xE4*", "\xE4x", true},
      {"\xE4*", "\xC4x", false},  // only ASCII letters have a case
  };
  for (const Case& c : cases) EXPECT_EQ(FileMask(c.mask).Matches(c.name), c.matches) << c.mask << " " << c.name;
}

TEST(FileMaskTest, LongMasksAndNamesCostTheProductOfTheirLengthsAtMost) {
  const std::string mask = std::string(5000, '*') + "x";
  EXPECT_FALSE(FileMask(mask).Matches(std::string(255, 'a')));
  EXPECT_TRUE(FileMask(mask).Matches(std::string(254, 'a') + "x"));
  EXPECT_TRUE(FileMask(std::string(100000, '?')).Matches("a"));  // up to 100,000 characters
}

}  // namespace
}  // namespace quillset::platform
