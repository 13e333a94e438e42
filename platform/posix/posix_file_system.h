// Files and folders through the path map. Windows rules kept where the engine relies on them:
// a read-only file cannot be written or deleted, MoveFile never replaces, attribute bits
// without a posix meaning live in a user extended attribute.
#pragma once

#include <mutex>
#include <set>
#include <thread>

#include "platform/file_system.h"
#include "platform/posix/paths/path_map.h"

namespace quillset::platform::posix {

class PosixFileSystem : public FileSystem {
 public:
  // redirects_system_folder: the machine is a 64-bit Windows whose system32 folder a 32-bit
  // program sees as its syswow64 folder.
  explicit PosixFileSystem(const PathMap& paths, bool redirects_system_folder = false)
      : paths_(paths), redirects_system_folder_(redirects_system_folder) {}

  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  bool CreateDirectories(const std::string& path) override;
  bool CreateDirectoryExclusive(const std::string& path) override;
  bool RemoveDirectory(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to, bool overwrite) override;
  bool MoveFile(const std::string& from, const std::string& to) override;
  std::unique_ptr<OwnershipHold> HoldOwnership(const std::string& path) override;
  bool ReplaceFile(const std::string& from, const std::string& to) override;
  std::optional<uint64_t> FileSize(const std::string& path) override;
  std::vector<DirectoryEntry> ListDirectory(const std::string& path) override;
  std::vector<DirectoryEntry> ListDirectoryNames(const std::string& path) override;
  std::optional<uint32_t> GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  DriveType GetDriveType(const std::string& path) override;
  std::optional<uint64_t> FreeSpace(const std::string& path) override;
  std::optional<DiskSpace> VolumeSpace(const std::string& folder) override;
  std::string LongPathName(const std::string& path) override;
  std::string FullPathName(const std::string& path) override;
  std::string ShortPathName(const std::string& path) override;
  std::string CreateTempFile(const std::string& folder, const std::string& prefix) override;
  // From the PE image's version resource, as the installer service reads it.
  std::optional<std::array<uint16_t, 4>> FileVersion(const std::string& path) override;
  bool DisableRedirection() override;
  void RevertRedirection(bool was_on) override;

 private:
  // The host path of a Windows path as the calling thread sees it.
  std::optional<std::string> ToHost(const std::string& path) const;

  const PathMap& paths_;
  const bool redirects_system_folder_;
  mutable std::mutex redirection_mutex_;
  std::set<std::thread::id> unredirected_threads_;
};

}  // namespace quillset::platform::posix
