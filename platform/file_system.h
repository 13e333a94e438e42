// Files and folders as the engine sees them: Windows paths ("C:\dir\file"), 8-bit text,
// Windows attribute bits. Implementations map paths to the host at their boundary.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillset::platform {

// Windows file attribute bits the engine reads or writes.
enum FileAttribute : uint32_t {
  kAttributeReadOnly = 0x1,
  kAttributeHidden = 0x2,
  kAttributeSystem = 0x4,
  kAttributeDirectory = 0x10,
  kAttributeArchive = 0x20,
  kAttributeNormal = 0x80,
  kAttributeCompressed = 0x800,
};

enum class DriveType { kUnknown, kNoRootDir, kRemovable, kFixed, kRemote, kCdRom, kRamDisk };

// The space of a volume in bytes, as GetDiskFreeSpaceEx answers.
struct DiskSpace {
  uint64_t available = 0;  // free for the calling user
  uint64_t total = 0;      // the size of the volume
  uint64_t free = 0;       // free on the volume
};

struct DirectoryEntry {
  std::string name;  // file name only, as stored on disk
  bool is_directory = false;  // a folder, or a link to one
  bool is_link = false;       // a symbolic link or other reparse point: delete it, never descend
  uint64_t size = 0;
};

// An open file for sequential or positioned access.
class File {
 public:
  virtual ~File() = default;
  // Reads up to size bytes at the current position; returns the count read (0 at the end),
  // or -1 on error.
  virtual int64_t Read(void* buffer, size_t size) = 0;
  // Writes all bytes; false on error.
  virtual bool Write(const void* data, size_t size) = 0;
  virtual bool Seek(uint64_t offset) = 0;
  virtual bool SeekToEnd() = 0;
  // Cuts the file at the current position (SetEndOfFile); false on error.
  virtual bool Truncate() = 0;
  virtual std::optional<uint64_t> Size() = 0;
};

enum class OpenMode {
  kRead,            // existing file, read only
  kReadWrite,       // existing file, or created empty
  kCreateTruncate,  // created or emptied, write
  kCreatePrivate,   // created or emptied, write; readable and writable by its owner alone
};

// A run's claim on a file or folder it keeps while it lives: no other run can take it while the
// object lives, and it ends with the process however the process ends. What a run that died
// left behind is thus told from what a living one still uses.
class OwnershipHold {
 public:
  virtual ~OwnershipHold() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual bool FileExists(const std::string& path) = 0;       // a file, not a folder
  virtual bool DirectoryExists(const std::string& path) = 0;  // a folder
  // Creates the folder and every missing parent; true when the folder exists afterwards.
  virtual bool CreateDirectories(const std::string& path) = 0;
  // Creates one folder; false when it exists already (of any kind) or cannot be made.
  // Two processes racing for the same name: exactly one succeeds.
  virtual bool CreateDirectoryExclusive(const std::string& path) = 0;
  virtual bool RemoveDirectory(const std::string& path) = 0;  // an empty folder
  virtual bool DeleteFile(const std::string& path) = 0;
  virtual bool CopyFile(const std::string& from, const std::string& to, bool overwrite) = 0;
  virtual bool MoveFile(const std::string& from, const std::string& to) = 0;
  // Moves a file over another of the same folder, replacing it in one step (MoveFileEx with
  // MOVEFILE_REPLACE_EXISTING): whoever looks finds the old file or the new one, never a part.
  virtual bool ReplaceFile(const std::string& from, const std::string& to) = 0;
  virtual std::optional<uint64_t> FileSize(const std::string& path) = 0;
  virtual std::vector<DirectoryEntry> ListDirectory(const std::string& path) = 0;
  // The entries of a folder as a search lists them (FindFirstFile over "*.*"), in the order the
  // file system gives them: names and kinds as ListDirectory answers, sizes left 0, so that a
  // walk over a whole tree costs no look-up per file where the host lists kinds for free.
  virtual std::vector<DirectoryEntry> ListDirectoryNames(const std::string& path) = 0;
  // Windows attribute bits; nullopt when the path does not exist.
  virtual std::optional<uint32_t> GetAttributes(const std::string& path) = 0;
  virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
  virtual DriveType GetDriveType(const std::string& path) = 0;
  // The bytes free for this user on the drive of the path (GetDiskFreeSpaceEx); nullopt when the
  // drive does not exist.
  virtual std::optional<uint64_t> FreeSpace(const std::string& path) = 0;
  // The space of the volume that holds an existing folder (GetDiskFreeSpaceEx); nullopt when the
  // folder does not exist or the system does not answer.
  virtual std::optional<DiskSpace> VolumeSpace(const std::string& folder) = 0;
  // The long form of a path as stored on disk; the short (8.3) form of a name is the name itself
  // where the host has no short names.
  virtual std::string LongPathName(const std::string& path) = 0;
  // The full path (GetFullPathName): drive and folders of a relative or driveless path taken
  // from the current folder, "." and ".." resolved; the file need not exist. Empty when the
  // path names no drive of this system.
  virtual std::string FullPathName(const std::string& path) = 0;
  virtual std::string ShortPathName(const std::string& path) = 0;
  // A new empty file with a unique name in the folder, as GetTempFileName numbers it: the first
  // three characters of the prefix, a hexadecimal number and ".tmp". Answers its full path, or
  // empty when no file could be made or the path would not fit in 260 bytes.
  virtual std::string CreateTempFile(const std::string& folder, const std::string& prefix) = 0;
  // The fixed file version of a program's or library's version resource (GetFileVersionInfo):
  // major, minor, build, revision; nullopt when the file has none or cannot be read.
  virtual std::optional<std::array<uint16_t, 4>> FileVersion(const std::string& path) = 0;
  // Takes the hold of an existing file or folder; null when another living holder has it or the
  // path is not there.
  virtual std::unique_ptr<OwnershipHold> HoldOwnership(const std::string& path) = 0;

  // The engine is a 32-bit program: on a 64-bit system the system folder's name leads it to the
  // 32-bit system folder until the calling thread disables that redirection
  // (Wow64DisableWow64FsRedirection). Disabling answers whether redirection was on; reverting
  // with that answer restores the thread's earlier state.
  virtual bool DisableRedirection() = 0;
  virtual void RevertRedirection(bool was_on) = 0;
};

// Whole-file helpers over FileSystem::Open.
std::optional<std::string> ReadWholeFile(FileSystem& files, const std::string& path);
bool WriteWholeFile(FileSystem& files, const std::string& path, const std::string& data);
// The same, for files kept across runs: written beside the file under the name + ".new" and then
// put in its place, so that a run that dies while writing leaves the old file whole.
bool WriteWholeFileReplacing(FileSystem& files, const std::string& path, const std::string& data);
// A copy kept across runs, made the same way: the target is the old file or the whole copy.
bool CopyFileReplacing(FileSystem& files, const std::string& from, const std::string& to);
// Copies bytes [offset, end of file) of one file into a new file; false on any error.
bool CopyFileTail(FileSystem& files, const std::string& from, uint64_t offset, const std::string& to);

}  // namespace quillset::platform
