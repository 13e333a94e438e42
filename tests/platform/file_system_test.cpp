/*
 * Tests the POSIX FileSystem through Windows-style paths, which are stored under the prefix
 * directory with its drive_c folder standing for C:. Each test builds its own PrefixPlatform
 * through the fixture. Host reaches the same tree directly, so a test can check on disk what a
 * call produced, or probe the host's own abilities. The tests cover case-blind lookup that keeps
 * stored spelling, open-file reads, writes, seeks and truncation, attribute bits and read-only
 * protection, copy, move and remove rules, replacing copies, exclusive folder creation, drive
 * types, listings with links, and volume space.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/platform/platform_fixture.h"
#include "tests/support/forwarding_file_system.h"

namespace quillset::platform::posix {
namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  PrefixPlatform platform_;
  // This binds into platform_, so it must stay declared after platform_, which members initialise
  // before it.
  FileSystem& files_ = platform_->files;
  std::string Host(const std::string& relative) { return platform_.prefix() / ("drive_c/" + relative); }
};

TEST_F(FileSystemTest, FilesAreWrittenReadAndFoundWithoutRegardToCase) {
  ASSERT_TRUE(files_.CreateDirectories("C:\\Data\\Sub"));
  ASSERT_TRUE(WriteWholeFile(files_, "C:\\Data\\Sub\\File.txt", "hello"));
  EXPECT_EQ(ReadWholeFile(files_, "c:/DATA/sub/FILE.TXT").value_or(""), "hello");
  EXPECT_TRUE(files_.FileExists("C:\\data\\SUB\\file.txt"));
  EXPECT_FALSE(files_.FileExists("C:\\data\\SUB"));
  EXPECT_TRUE(files_.DirectoryExists("C:\\data\\SUB\\"));
  EXPECT_EQ(files_.FileSize("C:\\DATA\\Sub\\File.txt").value_or(0), 5u);
  // LongPathName answers with the spelling stored on disk, not the spelling asked for, and with an
  // empty string for a path that does not exist.
  EXPECT_EQ(files_.LongPathName("c:\\data\\sub\\file.txt"), "C:\\Data\\Sub\\File.txt");
  EXPECT_EQ(files_.ShortPathName("c:\\data\\sub\\"), "C:\\Data\\Sub\\");
  EXPECT_EQ(files_.LongPathName("C:\\data\\none"), "");
  // A new name below existing folders reuses their spelling.
  ASSERT_TRUE(files_.CreateDirectories("C:\\DATA\\SUB\\New"));
  // Checked on the host: New went inside the existing Data/Sub, not inside new DATA/SUB folders.
  EXPECT_TRUE(std::filesystem::is_directory(Host("Data/Sub/New")));

  auto file = files_.Open("C:\\Data\\Sub\\File.txt", OpenMode::kReadWrite);
  ASSERT_TRUE(file);
  // After the append the file holds 11 bytes. A seek to 6 leaves 5 to read, and the zeroed buffer
  // turns them into a terminated string.
  ASSERT_TRUE(file->SeekToEnd());
  ASSERT_TRUE(file->Write(" world", 6));
  ASSERT_TRUE(file->Seek(6));
  char buffer[16] = {};
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer), "world");
  EXPECT_EQ(file->Size().value_or(0), 11u);
  // Open fails for a folder, for a missing file in read mode, and for an unknown drive even when
  // asked to create.
  EXPECT_FALSE(files_.Open("C:\\Data\\Sub", OpenMode::kRead));
  EXPECT_FALSE(files_.Open("C:\\Data\\missing.txt", OpenMode::kRead));
  EXPECT_FALSE(files_.Open("Q:\\x.txt", OpenMode::kCreateTruncate));

  // The listing's order is not assumed, so entries are sorted by name. The size of 11 reflects the
  // write made through the handle that is still open.
  auto entries = files_.ListDirectory("c:\\data\\sub");
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "File.txt");
  EXPECT_FALSE(entries[0].is_directory);
  EXPECT_EQ(entries[0].size, 11u);
  EXPECT_EQ(entries[1].name, "New");
  EXPECT_TRUE(entries[1].is_directory);

  // Cut at the current position: what follows is gone, what precedes stays.
  ASSERT_TRUE(file->Seek(5));
  // Truncate cuts at the current position of 5, so only "hello" remains. The separate read below
  // sees it while the handle stays open.
  ASSERT_TRUE(file->Truncate());
  EXPECT_EQ(file->Size().value_or(0), 5u);
  EXPECT_EQ(ReadWholeFile(files_, "C:\\Data\\Sub\\File.txt").value_or(""), "hello");
}

TEST_F(FileSystemTest, AttributesKeepWindowsBitsAndReadOnlyProtects) {
  ASSERT_TRUE(WriteWholeFile(files_, "C:\\a.txt", "a"));
  // A plain file reports kAttributeNormal, the root reports kAttributeDirectory, and a missing
  // path gives no value.
  EXPECT_EQ(files_.GetAttributes("C:\\a.txt"), kAttributeNormal);
  EXPECT_EQ(files_.GetAttributes("C:\\"), kAttributeDirectory);
  EXPECT_FALSE(files_.GetAttributes("C:\\none"));

  ASSERT_TRUE(files_.SetAttributes("C:\\a.txt", kAttributeReadOnly));
  EXPECT_EQ(files_.GetAttributes("C:\\a.txt"), kAttributeReadOnly);
  // As on Windows, a read-only file is neither written, replaced nor deleted, whoever asks.
  EXPECT_FALSE(files_.Open("C:\\a.txt", OpenMode::kCreateTruncate));
  EXPECT_FALSE(files_.DeleteFile("C:\\a.txt"));
  ASSERT_TRUE(WriteWholeFile(files_, "C:\\b.txt", "b"));
  // Even with replacement allowed, a copy onto the read-only file is refused. The file can still
  // be opened for reading.
  EXPECT_FALSE(files_.CopyFile("C:\\b.txt", "C:\\a.txt", true));
  EXPECT_TRUE(files_.Open("C:\\a.txt", OpenMode::kRead));

  // Without extended attributes the bits are dropped, which is all the host can do.
  bool xattrs = setxattr(Host("b.txt").c_str(), "user.probe", "1", 1, 0) == 0;
  const uint32_t marks = kAttributeHidden | kAttributeSystem | kAttributeArchive;
  const uint32_t kept = xattrs ? marks : kAttributeNormal;
  ASSERT_TRUE(files_.SetAttributes("C:\\b.txt", marks));
  EXPECT_EQ(files_.GetAttributes("C:\\b.txt"), kept);
  // The copy carries the source's attribute bits, so it reports the same value as the source.
  ASSERT_TRUE(files_.CopyFile("C:\\b.txt", "C:\\c.txt", false));
  EXPECT_EQ(files_.GetAttributes("C:\\c.txt"), kept);

  // Setting kAttributeNormal clears read-only, and that is what lets the delete below succeed.
  ASSERT_TRUE(files_.SetAttributes("C:\\a.txt", kAttributeNormal));
  EXPECT_EQ(files_.GetAttributes("C:\\a.txt"), kAttributeNormal);
  EXPECT_TRUE(files_.DeleteFile("C:\\a.txt"));
  EXPECT_FALSE(files_.FileExists("C:\\a.txt"));

  // A folder's read-only bit is a mark only: files can still be made inside.
  ASSERT_TRUE(files_.CreateDirectories("C:\\ro"));
  ASSERT_TRUE(files_.SetAttributes("C:\\ro", kAttributeReadOnly | kAttributeDirectory));
  // The directory bit is always reported, but the read-only mark survives only where xattrs are
  // stored.
  EXPECT_EQ(files_.GetAttributes("C:\\ro"), kAttributeDirectory | (xattrs ? uint32_t{kAttributeReadOnly} : 0u));
  EXPECT_TRUE(WriteWholeFile(files_, "C:\\ro\\x", "x"));
}

TEST_F(FileSystemTest, CopyMoveAndRemoveFollowWindowsRules) {
  ASSERT_TRUE(WriteWholeFile(files_, "C:\\from.txt", "data"));
  ASSERT_TRUE(WriteWholeFile(files_, "C:\\taken.txt", "old"));
  // With replacement off, an existing target is refused and left as it was. With replacement on,
  // it is overwritten.
  EXPECT_FALSE(files_.CopyFile("C:\\from.txt", "C:\\taken.txt", false));
  EXPECT_EQ(ReadWholeFile(files_, "C:\\taken.txt").value_or(""), "old");
  EXPECT_TRUE(files_.CopyFile("C:\\from.txt", "C:\\taken.txt", true));
  EXPECT_EQ(ReadWholeFile(files_, "C:\\taken.txt").value_or(""), "data");
  EXPECT_FALSE(files_.CopyFile("C:\\missing.txt", "C:\\new.txt", true));

  EXPECT_FALSE(files_.MoveFile("C:\\from.txt", "C:\\taken.txt"));  // never replaces
  // The source is found whatever its case, and afterwards it is gone under its original spelling.
  EXPECT_TRUE(files_.MoveFile("C:\\FROM.TXT", "C:\\moved.txt"));
  EXPECT_FALSE(files_.FileExists("C:\\from.txt"));
  EXPECT_EQ(ReadWholeFile(files_, "C:\\moved.txt").value_or(""), "data");

  ASSERT_TRUE(files_.CreateDirectories("C:\\dir"));
  ASSERT_TRUE(WriteWholeFile(files_, "C:\\dir\\x", "x"));
  // A folder that still holds a file cannot be removed, and DeleteFile refuses a folder. Once it
  // is empty, removal works in any case.
  EXPECT_FALSE(files_.RemoveDirectory("C:\\dir"));
  EXPECT_FALSE(files_.DeleteFile("C:\\dir"));
  EXPECT_TRUE(files_.DeleteFile("C:\\dir\\x"));
  EXPECT_TRUE(files_.RemoveDirectory("C:\\DIR"));
  EXPECT_FALSE(files_.DirectoryExists("C:\\dir"));
}

// A copy that dies half-way: it leaves what it wrote so far and fails.
class CopyCutShort : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Writes "half" to the target through this forwarding wrapper, so it lands in the wrapped file
  // system, and then reports failure, like a copy interrupted midway.
  bool CopyFile(const std::string&, const std::string& to, bool) override {
    WriteWholeFile(*this, to, "half");
    return false;
  }
};

TEST_F(FileSystemTest, KeptFilesAreReplacedWholeOrNotAtAll) {
  FileSystem& files = files_;
  ASSERT_TRUE(files.CreateDirectories("C:\\cache"));
  ASSERT_TRUE(WriteWholeFile(files, "C:\\cache\\setup.dat", "old"));
  ASSERT_TRUE(WriteWholeFileReplacing(files, "C:\\cache\\setup.dat", "new"));
  EXPECT_EQ(ReadWholeFile(files, "C:\\cache\\setup.dat"), "new");
  ASSERT_TRUE(WriteWholeFile(files, "C:\\source.exe", "engine"));
  ASSERT_TRUE(CopyFileReplacing(files, "C:\\source.exe", "C:\\cache\\setup.exe"));
  EXPECT_EQ(ReadWholeFile(files, "C:\\cache\\setup.exe"), "engine");

  CopyCutShort dying(files);
  // The replacing copy fails, yet the target keeps its earlier "engine" content and no
  // setup.exe.new is left behind.
  EXPECT_FALSE(CopyFileReplacing(dying, "C:\\source.exe", "C:\\cache\\setup.exe"));
  EXPECT_EQ(ReadWholeFile(files, "C:\\cache\\setup.exe"), "engine");
  EXPECT_FALSE(files.FileExists("C:\\cache\\setup.exe.new"));

  // A folder is never replaced by a file.
  ASSERT_TRUE(files.CreateDirectories("C:\\cache\\folder"));
  // With a folder as the target, the replacing copy fails and the folder stays.
  EXPECT_FALSE(CopyFileReplacing(files, "C:\\source.exe", "C:\\cache\\folder"));
  EXPECT_TRUE(files.DirectoryExists("C:\\cache\\folder"));
}

TEST_F(FileSystemTest, ExclusiveFolderHasExactlyOneWinner) {
  constexpr int kRacers = 8;
  for (int round = 0; round < 20; ++round) {
    std::string name = "C:\\race" + std::to_string(round);
    std::atomic<int> winners{0};
    std::vector<std::thread> racers;
    // Eight threads race for the same name in each of 20 rounds. Every true result adds to the
    // atomic count, so a round passes only if exactly one thread created the folder.
    for (int i = 0; i < kRacers; ++i) racers.emplace_back([&] { winners += files_.CreateDirectoryExclusive(name); });
    for (auto& racer : racers) racer.join();
    EXPECT_EQ(winners, 1) << name;
  }
  // A folder that already exists, or a file by that name, also makes exclusive creation fail.
  EXPECT_FALSE(files_.CreateDirectoryExclusive("C:\\race0"));
  ASSERT_TRUE(WriteWholeFile(files_, "C:\\plain", ""));
  EXPECT_FALSE(files_.CreateDirectoryExclusive("C:\\plain"));
}

TEST_F(FileSystemTest, DriveTypes) {
  // C:, a lower-case z: and an empty root report kFixed. D: and a UNC share report kNoRootDir.
  EXPECT_EQ(files_.GetDriveType("C:\\"), DriveType::kFixed);
  EXPECT_EQ(files_.GetDriveType("z:\\"), DriveType::kFixed);
  EXPECT_EQ(files_.GetDriveType(""), DriveType::kFixed);
  EXPECT_EQ(files_.GetDriveType("D:\\"), DriveType::kNoRootDir);
  EXPECT_EQ(files_.GetDriveType("\\\\server\\share\\"), DriveType::kNoRootDir);
}

// The search's listing: the same entries and kinds as ListDirectory, without sizes.
TEST_F(FileSystemTest, ListDirectoryNamesTellsKindsLikeListDirectory) {
  ASSERT_TRUE(files_.CreateDirectories("C:\\List\\Folder"));
  ASSERT_TRUE(WriteWholeFile(files_, "C:\\List\\file.txt", "12345"));
  // The links are made on the host: one to a folder, one to a file, and one to nothing. Together
  // with the folder and the file, that makes 5 entries.
  std::filesystem::create_directory_symlink(Host("List/Folder"), Host("List/to-folder"));
  std::filesystem::create_symlink(Host("List/file.txt"), Host("List/to-file"));
  std::filesystem::create_symlink(Host("List/gone"), Host("List/dangling"));
  auto by_name = [](std::vector<DirectoryEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
  };
  std::vector<DirectoryEntry> full = by_name(files_.ListDirectory("c:\\list"));
  // Lower case and a trailing backslash are accepted. Both listings are sorted so they can be
  // compared entry by entry.
  std::vector<DirectoryEntry> names = by_name(files_.ListDirectoryNames("c:\\list\\"));
  ASSERT_EQ(names.size(), 5u);
  ASSERT_EQ(full.size(), names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(names[k].name, full[k].name);
    EXPECT_EQ(names[k].is_directory, full[k].is_directory) << names[k].name;
    EXPECT_EQ(names[k].is_link, full[k].is_link) << names[k].name;
    EXPECT_EQ(names[k].size, 0u);
  }
  // A path that is a file, or one that is missing, lists nothing.
  EXPECT_TRUE(files_.ListDirectoryNames("C:\\List\\file.txt").empty());
  EXPECT_TRUE(files_.ListDirectoryNames("C:\\Missing").empty());
}

TEST_F(FileSystemTest, VolumeSpaceAnswersForExistingFoldersOnly) {
  ASSERT_TRUE(files_.CreateDirectories("C:\\Space"));
  std::optional<DiskSpace> space = files_.VolumeSpace("C:\\Space\\");
  ASSERT_TRUE(space);
  EXPECT_GT(space->total, 0u);
  // The space reported must be ordered so that available is at most free, and free is at most
  // total.
  EXPECT_LE(space->available, space->free);
  EXPECT_LE(space->free, space->total);
  ASSERT_TRUE(WriteWholeFile(files_, "C:\\Space\\file", "x"));
  // Only an existing folder gets an answer; a file, a missing path and the unmapped D: get none.
  EXPECT_FALSE(files_.VolumeSpace("C:\\Space\\file"));
  EXPECT_FALSE(files_.VolumeSpace("C:\\Space\\missing"));
  EXPECT_FALSE(files_.VolumeSpace("D:\\"));
}

}  // namespace
}  // namespace quillset::platform::posix
