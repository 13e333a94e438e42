/*
 * Implements the platform's files and file system on POSIX. Every Windows path goes through
 * ToHost, which maps it with the PathMap and, when enabled, sends System32 to syswow64 except on
 * threads that have switched redirection off. A file's read-only attribute lives in its write
 * permission bits. Hidden, system, archive, compressed and a folder's read-only bit are kept as
 * decimal text in an extended attribute. Open files are PosixFile objects that own their
 * descriptor.
 */
#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "installer_service/plan/file_version.h"
#include "platform/text_case.h"

namespace quillset::platform::posix {

namespace {

// The "user." namespace is the one unprivileged processes may write on regular files and folders.
const char* const kAttributeName = "user.quillset.attributes";
// Bits kept in the extended attribute; read-only of a file is its write permission instead.
constexpr uint32_t kStoredBits = kAttributeHidden | kAttributeSystem | kAttributeArchive | kAttributeCompressed;

// A regular file is read-only only when no one has write permission; folders never are, by mode.
bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

// A missing attribute, a file system without extended attributes, or an unreadable value all give
// 0; the zeroed buffer and the size minus one keep the text NUL-terminated.
uint32_t StoredAttributes(const std::string& host) {
  char text[16] = {};
  ssize_t size = getxattr(host.c_str(), kAttributeName, text, sizeof text - 1);
  return size > 0 ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0;
}

// Unsupported extended attributes drop the bits: the file system cannot keep them.
// The compressed attribute asks the file system to compress the file or folder, as Windows'
// compression request does; a file system that cannot compress keeps it as it is.
void RequestCompression(const std::string& host, bool compress) {
  // O_NONBLOCK keeps the open from waiting on a FIFO; failures to open or to change flags are
  // ignored.
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    const int wanted = compress ? flags | FS_COMPR_FL : flags & ~FS_COMPR_FL;
    if (wanted != flags) ioctl(fd, FS_IOC_SETFLAGS, &wanted);
  }
  close(fd);
}

// Zero removes the attribute rather than storing "0", so a file with no stored bits carries none.
void StoreAttributes(const std::string& host, uint32_t bits) {
  if (bits == 0) {
    removexattr(host.c_str(), kAttributeName);
    return;
  }
  std::string text = std::to_string(bits);
  setxattr(host.c_str(), kAttributeName, text.data(), text.size(), 0);
}

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Retries only when a signal interrupts; returns 0 at end of file and -1 on any other error.
  int64_t Read(void* buffer, size_t size) override {
    for (;;) {
      ssize_t n = read(fd_, buffer, size);
      if (n >= 0 || errno != EINTR) return n;
    }
  }
  // Loops over short writes until every byte is written; an error or a zero-byte write gives
  // false.
  bool Write(const void* data, size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = write(fd_, bytes, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool Seek(uint64_t offset) override { return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0; }
  bool SeekToEnd() override { return lseek(fd_, 0, SEEK_END) >= 0; }
  // Cuts the file at the current position, so a Seek followed by Truncate discards everything past
  // that offset.
  bool Truncate() override {
    off_t position = lseek(fd_, 0, SEEK_CUR);
    return position >= 0 && ftruncate(fd_, position) == 0;
  }
  std::optional<uint64_t> Size() override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
  }

 private:
  int fd_;
};

// The source must be a regular file. Without overwrite, O_EXCL makes an existing target fail. On a
// failed read or write the partial target is left behind, and PosixFile closes both descriptors on
// every return.
bool CopyContents(const std::string& from, const std::string& to, bool overwrite) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (overwrite ? 0 : O_EXCL), 0666);
  if (out < 0) {
    close(in);
    return false;
  }
  PosixFile source(in), target(out);
  char buffer[1 << 16];
  for (;;) {
    int64_t n = source.Read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    if (!target.Write(buffer, static_cast<size_t>(n))) return false;
  }
  // A copy keeps the source's attributes, read-only included.
  return fchmod(out, st.st_mode & 07777) == 0;
}

// Folders of system32 that a 32-bit program sees unredirected, as Windows exempts them.
bool IsExemptFromRedirection(const std::vector<std::string>& components) {
  // components[0] and [1] are windows and system32, so [2] is the folder checked:
  // C:\Windows\System32\drivers\etc\hosts is exempt, C:\Windows\System32\drivers\x.sys is
  // redirected.
  if (components.size() < 3) return false;
  const std::string& folder = components[2];
  return EqualsIgnoreCase(folder, "catroot") || EqualsIgnoreCase(folder, "catroot2") ||
         EqualsIgnoreCase(folder, "logfiles") || EqualsIgnoreCase(folder, "spool") ||
         (EqualsIgnoreCase(folder, "drivers") && components.size() >= 4 && EqualsIgnoreCase(components[3], "etc"));
}

}  // namespace

// The lock covers only the thread lookup. Redirection is judged on the resolved path, so
// C:\WINDOWS\.\System32\a.dll also becomes C:\Windows\syswow64\a.dll before mapping.
std::optional<std::string> PosixFileSystem::ToHost(const std::string& path) const {
  if (!redirects_system_folder_) return paths_.ToHost(path);
  {
    std::lock_guard lock(redirection_mutex_);
    if (unredirected_threads_.count(std::this_thread::get_id())) return paths_.ToHost(path);
  }
  std::optional<WindowsPath> resolved = paths_.Resolve(path);
  if (!resolved) return std::nullopt;
  std::vector<std::string>& parts = resolved->components;
  if (resolved->drive == 'C' && parts.size() >= 2 && EqualsIgnoreCase(parts[0], "windows") &&
      EqualsIgnoreCase(parts[1], "system32") && !IsExemptFromRedirection(parts)) {
    parts[1] = "syswow64";
  }
  return paths_.ToHost(resolved->ToString());
}

// True only when this call switched the thread off; passing that to RevertRedirection makes nested
// pairs work. Disable gives true, a second Disable gives false, Revert(false) does nothing, and
// Revert(true) turns redirection back on.
bool PosixFileSystem::DisableRedirection() {
  std::lock_guard lock(redirection_mutex_);
  return unredirected_threads_.insert(std::this_thread::get_id()).second;
}

void PosixFileSystem::RevertRedirection(bool was_on) {
  std::lock_guard lock(redirection_mutex_);
  if (was_on) unredirected_threads_.erase(std::this_thread::get_id());
}

// stat follows links, so a link to a file counts and a dangling link does not.
bool PosixFileSystem::FileExists(const std::string& path) {
  auto host = ToHost(path);
  struct stat st;
  return host && stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PosixFileSystem::DirectoryExists(const std::string& path) {
  auto host = ToHost(path);
  struct stat st;
  return host && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Each ancestor is created with its errors ignored, since most already exist; only the final stat
// decides success. Starting the search at index 1 skips the leading root slash.
bool PosixFileSystem::CreateDirectories(const std::string& path) {
  auto host = ToHost(path);
  if (!host) return false;
  for (size_t slash = host->find('/', 1); slash != std::string::npos; slash = host->find('/', slash + 1))
    mkdir(host->substr(0, slash).c_str(), 0777);
  mkdir(host->c_str(), 0777);
  struct stat st;
  return stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixFileSystem::CreateDirectoryExclusive(const std::string& path) {
  auto host = ToHost(path);
  return host && mkdir(host->c_str(), 0777) == 0;  // atomic: EEXIST for every loser
}

// rmdir removes only empty folders, as Windows does.
bool PosixFileSystem::RemoveDirectory(const std::string& path) {
  auto host = ToHost(path);
  return host && rmdir(host->c_str()) == 0;
}

// lstat makes a link itself the thing removed, never its target. Read-only files refuse deletion,
// as on Windows.
bool PosixFileSystem::DeleteFile(const std::string& path) {
  auto host = ToHost(path);
  struct stat st;
  if (!host || lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode) || IsReadOnly(st)) return false;
  return unlink(host->c_str()) == 0;
}

// These checks run before any copying. An existing target fails without overwrite, and a folder or
// read-only target always fails. The stored attributes follow the contents.
bool PosixFileSystem::CopyFile(const std::string& from, const std::string& to, bool overwrite) {
  auto source = ToHost(from);
  auto target = ToHost(to);
  if (!source || !target) return false;
  struct stat st;
  if (stat(target->c_str(), &st) == 0 && (!overwrite || S_ISDIR(st.st_mode) || IsReadOnly(st))) return false;
  if (!CopyContents(*source, *target, overwrite)) return false;
  StoreAttributes(*target, StoredAttributes(*source));
  return true;
}

// RENAME_NOREPLACE makes "target exists" fail atomically. The fallback and the cross-file-system
// copy below also refuse an existing target.
bool PosixFileSystem::MoveFile(const std::string& from, const std::string& to) {
  auto source = ToHost(from);
  auto target = ToHost(to);
  if (!source || !target) return false;
  if (renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL) {
    // A file system without no-replace renames: check first, accepting the small race.
    struct stat st;
    if (lstat(target->c_str(), &st) == 0) return false;
    if (rename(source->c_str(), target->c_str()) == 0) return true;
  }
  // errno here comes from whichever rename failed last; only EXDEV leads to the copy, and
  // CopyContents rejects a folder.
  if (errno != EXDEV) return false;
  // Across file systems a file is copied and then removed; a folder cannot move.
  return CopyContents(*source, *target, false) && unlink(source->c_str()) == 0;
}

namespace {

// An exclusive advisory lock on an open descriptor: the kernel drops it when the process ends,
// and children started later do not inherit the descriptor.
class FlockHold : public OwnershipHold {
 public:
  // Owns the locked descriptor; destroying the hold closes it and so releases the lock.
  explicit FlockHold(int fd) : fd_(fd) {}
  ~FlockHold() override { close(fd_); }
  FlockHold(const FlockHold&) = delete;
  FlockHold& operator=(const FlockHold&) = delete;

 private:
  int fd_;
};

}  // namespace

// O_NOFOLLOW refuses a link as the final component. LOCK_NB makes a second claimant get nullptr at
// once instead of waiting.
std::unique_ptr<OwnershipHold> PosixFileSystem::HoldOwnership(const std::string& path) {
  auto host = ToHost(path);
  if (!host) return nullptr;
  const int fd = open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<FlockHold>(fd);
}

// Unlike MoveFile, an existing target file is replaced atomically by rename.
bool PosixFileSystem::ReplaceFile(const std::string& from, const std::string& to) {
  auto source = ToHost(from);
  auto target = ToHost(to);
  if (!source || !target) return false;
  struct stat st;
  // A folder is never replaced by a file.
  if (lstat(target->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  return rename(source->c_str(), target->c_str()) == 0;
}

std::optional<uint64_t> PosixFileSystem::FileSize(const std::string& path) {
  auto host = ToHost(path);
  struct stat st;
  if (!host || stat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

// Links are followed for kind and size, so a link to a folder is listed as a folder with the link
// flag set; folders report size 0.
std::vector<DirectoryEntry> PosixFileSystem::ListDirectory(const std::string& path) {
  std::vector<DirectoryEntry> entries;
  auto host = ToHost(path);
  if (!host) return entries;
  DIR* dir = opendir(host->c_str());
  if (!dir) return entries;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = *host + "/" + name;
    struct stat link, st;
    if (lstat(full.c_str(), &link) != 0) continue;  // gone meanwhile
    if (stat(full.c_str(), &st) != 0) {
      // A dangling link is listed as a link, so that a folder holding one can still be emptied.
      if (S_ISLNK(link.st_mode)) entries.push_back({name, false, true, 0});
      continue;
    }
    entries.push_back({name, S_ISDIR(st.st_mode), S_ISLNK(link.st_mode),
                       S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size)});
  }
  closedir(dir);
  return entries;
}

// d_type avoids a stat per entry; every size is 0. Only links and unknown kinds are checked with
// fstatat relative to the open folder.
std::vector<DirectoryEntry> PosixFileSystem::ListDirectoryNames(const std::string& path) {
  std::vector<DirectoryEntry> entries;
  auto host = ToHost(path);
  if (!host) return entries;
  DIR* dir = opendir(host->c_str());
  if (!dir) return entries;
  const int folder = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    switch (entry->d_type) {
      case DT_DIR:
        entries.push_back({name, true, false, 0});
        continue;
      case DT_LNK:
      case DT_UNKNOWN:
        break;
      default:  // files, and what Windows would list as files (sockets, pipes, devices)
        entries.push_back({name, false, false, 0});
        continue;
    }
    // Links, and file systems that do not tell the kind: asked one at a time, as ListDirectory does.
    struct stat link, st;
    if (fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    const bool is_link = S_ISLNK(link.st_mode);
    if (!is_link) {
      entries.push_back({name, S_ISDIR(link.st_mode), false, 0});
    } else {
      // A link counts as a folder only when its target is one; a dangling link is listed as a file
      // link.
      entries.push_back({name, fstatat(folder, name, &st, 0) == 0 && S_ISDIR(st.st_mode), true, 0});
    }
  }
  closedir(dir);
  return entries;
}

// Without any bit a file reports Normal, so a plain file with mode 0644 and no stored attribute
// gives kAttributeNormal.
std::optional<uint32_t> PosixFileSystem::GetAttributes(const std::string& path) {
  auto host = ToHost(path);
  struct stat st;
  if (!host || stat(host->c_str(), &st) != 0) return std::nullopt;
  uint32_t attributes = StoredAttributes(*host);
  if (S_ISDIR(st.st_mode)) attributes |= kAttributeDirectory;
  if (IsReadOnly(st)) attributes |= kAttributeReadOnly;
  return attributes == 0 ? kAttributeNormal : attributes;
}

// ReadOnly together with Hidden on a 0644 file sets mode 0444 and stores only Hidden. Clearing
// read-only restores owner write alone. A folder keeps its read-only bit in the stored attributes.
bool PosixFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  auto host = ToHost(path);
  struct stat st;
  if (!host || stat(host->c_str(), &st) != 0) return false;
  uint32_t stored = attributes & kStoredBits;
  if (S_ISDIR(st.st_mode)) {
    // A folder's read-only bit is only a mark on Windows; it must not stop writing inside.
    stored |= attributes & kAttributeReadOnly;
  } else {
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & kAttributeReadOnly) ? mode & ~mode_t{0222} : mode | S_IWUSR;
    if (chmod(host->c_str(), mode) != 0) return false;
  }
  const bool compress = stored & kAttributeCompressed;
  // Compression is asked for only when the stored compressed bit changes, so repeated calls do not
  // repeat the request.
  if (compress != static_cast<bool>(StoredAttributes(*host) & kAttributeCompressed)) RequestCompression(*host, compress);
  StoreAttributes(*host, stored);
  return true;
}

// kReadWrite creates the file but keeps its contents; both create modes truncate it. An existing
// folder is refused, and so is a read-only file for any mode except kRead.
std::unique_ptr<File> PosixFileSystem::Open(const std::string& path, OpenMode mode) {
  auto host = ToHost(path);
  if (!host) return nullptr;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR | O_CREAT;
      break;
    case OpenMode::kCreateTruncate:
    case OpenMode::kCreatePrivate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  struct stat st;
  bool exists = stat(host->c_str(), &st) == 0;
  if (exists && (S_ISDIR(st.st_mode) || (mode != OpenMode::kRead && IsReadOnly(st)))) return nullptr;
  // For a private file a link at the final component makes open fail, so writing cannot land in
  // another file.
  if (mode == OpenMode::kCreatePrivate) flags |= O_NOFOLLOW;
  int fd = open(host->c_str(), flags, mode == OpenMode::kCreatePrivate ? 0600 : 0666);
  if (fd < 0) return nullptr;
  // A file that existed keeps its mode through open: narrow it before anything is written.
  if (mode == OpenMode::kCreatePrivate && fchmod(fd, 0600) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

// Every path that resolves to a mapped drive reports fixed; an empty path asks about the current
// drive's root.
DriveType PosixFileSystem::GetDriveType(const std::string& path) {
  auto resolved = paths_.Resolve(path.empty() ? "\\" : path);
  return resolved ? DriveType::kFixed : DriveType::kNoRootDir;
}

// Measures the drive's root, not the path's own folder; f_bavail is the space unprivileged users
// may take, so 1000 blocks of 4096 bytes give 4096000.
std::optional<uint64_t> PosixFileSystem::FreeSpace(const std::string& path) {
  auto resolved = paths_.Resolve(path);
  if (!resolved) return std::nullopt;
  auto root = paths_.DriveRoot(resolved->drive);
  struct statvfs st;
  if (!root || statvfs(root->c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

// The three sizes are the bytes unprivileged users may take, the total, and all free bytes, each
// block count times f_frsize.
std::optional<DiskSpace> PosixFileSystem::VolumeSpace(const std::string& folder) {
  auto host = ToHost(folder);
  struct stat st;
  if (!host || stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  struct statvfs volume;
  if (statvfs(host->c_str(), &volume) != 0) return std::nullopt;
  const uint64_t unit = volume.f_frsize;
  return DiskSpace{static_cast<uint64_t>(volume.f_bavail) * unit, static_cast<uint64_t>(volume.f_blocks) * unit,
                   static_cast<uint64_t>(volume.f_bfree) * unit};
}

// Purely lexical: the file need not exist, and an unresolvable path gives "".
std::string PosixFileSystem::FullPathName(const std::string& path) {
  auto resolved = paths_.Resolve(path);
  return resolved ? resolved->ToString() : std::string();
}

// ToHost has already replaced each existing component with its on-disk spelling; the path must
// exist. With drive_c_ /p/drive_c, "c:\WINDOWS\f" maps to /p/drive_c/Windows/f, which leaves
// /Windows/f and gives C:\Windows\f.
std::string PosixFileSystem::LongPathName(const std::string& path) {
  auto resolved = paths_.Resolve(path);
  auto host = ToHost(path);
  struct stat st;
  if (!resolved || !host || lstat(host->c_str(), &st) != 0) return "";
  // The on-disk spelling of every component, on the drive the caller named.
  std::string root = *paths_.DriveRoot(resolved->drive);
  // With the host root as drive root the whole host path is kept, its leading slash skipped by
  // start = 1.
  std::string rest = host->substr(root == "/" ? 0 : root.size());
  WindowsPath spelled{resolved->drive, {}};
  for (size_t start = 1; start < rest.size();) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    spelled.components.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  std::string text = spelled.ToString();
  bool trailing = !path.empty() && (path.back() == '\\' || path.back() == '/');
  return trailing && text.back() != '\\' ? text + "\\" : text;
}

// No separate short names exist, so the short form is the long one.
std::string PosixFileSystem::ShortPathName(const std::string& path) { return LongPathName(path); }

// The name is folder, up to three prefix characters, a hex number from 1 to FFFF, then ".tmp". The
// file is created empty and closed, and its Windows path is returned; "" means failure.
std::string PosixFileSystem::CreateTempFile(const std::string& folder, const std::string& prefix) {
  std::string base = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
  base += prefix.substr(0, 3);
  // Numbers are 16 bits without 0, tried upwards from one taken from the clock, as Windows does.
  auto ticks = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
  uint32_t start = static_cast<uint32_t>(ticks) % 0xFFFF;
  for (uint32_t step = 0; step < 0xFFFF; ++step) {
    char number[8];
    // The numbers wrap: with start 0xFFFE, step 0 gives FFFF and step 1 gives 1, so each of the
    // 65535 numbers is tried once.
    snprintf(number, sizeof number, "%X", (start + step) % 0xFFFF + 1);
    std::string path = base + number + ".tmp";
    // 260 characters is the Windows path limit; the path never shortens, so there is no point
    // going on.
    if (path.size() >= 260) return "";
    auto host = ToHost(path);
    if (!host) return "";
    // O_EXCL: of two processes picking the same number, one gets EEXIST and moves on.
    int fd = open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) return "";
  }
  return "";
}

std::optional<std::array<uint16_t, 4>> PosixFileSystem::FileVersion(const std::string& path) {
  // The version reader is given this file system, so its reads go through the same mapping and
  // redirection as the caller's path.
  installer_service::VersionReading reading = installer_service::ReadPeFileVersion(*this, path);
  if (!reading.version) return std::nullopt;
  return reading.version->parts;
}

}  // namespace quillset::platform::posix
