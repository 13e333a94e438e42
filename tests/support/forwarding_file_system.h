// A file system that hands every call to another one: test doubles derive from it and
// override only the calls they watch or change.
#pragma once

#include "platform/file_system.h"

namespace quillset::testing {

// Each override passes its arguments unchanged to real_ and returns real_'s result. A derived
// double that overrides one call keeps the real behaviour for every other call. A virtual added to
// platform::FileSystem is not forwarded until a line for it is added here.
class ForwardingFileSystem : public platform::FileSystem {
 public:
  // Holds a reference, so the wrapped file system must outlive this object.
  explicit ForwardingFileSystem(platform::FileSystem& real) : real_(real) {}

  bool FileExists(const std::string& p) override { return real_.FileExists(p); }
  bool DirectoryExists(const std::string& p) override { return real_.DirectoryExists(p); }
  bool CreateDirectories(const std::string& p) override { return real_.CreateDirectories(p); }
  bool CreateDirectoryExclusive(const std::string& p) override { return real_.CreateDirectoryExclusive(p); }
  bool RemoveDirectory(const std::string& p) override { return real_.RemoveDirectory(p); }
  bool DeleteFile(const std::string& p) override { return real_.DeleteFile(p); }
  bool CopyFile(const std::string& f, const std::string& t, bool o) override { return real_.CopyFile(f, t, o); }
  bool MoveFile(const std::string& f, const std::string& t) override { return real_.MoveFile(f, t); }
  bool ReplaceFile(const std::string& f, const std::string& t) override { return real_.ReplaceFile(f, t); }
  std::optional<uint64_t> FileSize(const std::string& p) override { return real_.FileSize(p); }
  std::vector<platform::DirectoryEntry> ListDirectory(const std::string& p) override { return real_.ListDirectory(p); }
  std::vector<platform::DirectoryEntry> ListDirectoryNames(const std::string& p) override {
    return real_.ListDirectoryNames(p);
  }
  std::optional<uint32_t> GetAttributes(const std::string& p) override { return real_.GetAttributes(p); }
  bool SetAttributes(const std::string& p, uint32_t a) override { return real_.SetAttributes(p, a); }
  // The file comes straight from real_, so reads and writes through it bypass any override in a
  // derived class.
  std::unique_ptr<platform::File> Open(const std::string& p, platform::OpenMode m) override { return real_.Open(p, m); }
  platform::DriveType GetDriveType(const std::string& p) override { return real_.GetDriveType(p); }
  std::optional<uint64_t> FreeSpace(const std::string& p) override { return real_.FreeSpace(p); }
  std::optional<platform::DiskSpace> VolumeSpace(const std::string& p) override { return real_.VolumeSpace(p); }
  std::string LongPathName(const std::string& p) override { return real_.LongPathName(p); }
  std::string FullPathName(const std::string& p) override { return real_.FullPathName(p); }
  std::string ShortPathName(const std::string& p) override { return real_.ShortPathName(p); }
  // The temp file is created through real_. A double that records created files needs to override
  // this as well as Open and CopyFile.
  std::string CreateTempFile(const std::string& f, const std::string& p) override { return real_.CreateTempFile(f, p); }
  std::optional<std::array<uint16_t, 4>> FileVersion(const std::string& p) override { return real_.FileVersion(p); }
  // The hold returned is real_'s own, with no wrapping in between.
  std::unique_ptr<platform::OwnershipHold> HoldOwnership(const std::string& p) override { return real_.HoldOwnership(p); }
  // The two redirection calls go to real_ separately. A double that overrides only one of them
  // sees only half of each pair.
  bool DisableRedirection() override { return real_.DisableRedirection(); }
  void RevertRedirection(bool was_on) override { real_.RevertRedirection(was_on); }

 protected:
  // Protected so that overrides can call the real implementation before or after changing a
  // result.
  platform::FileSystem& real_;
};

}  // namespace quillset::testing
