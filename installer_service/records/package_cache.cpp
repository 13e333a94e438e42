#include "installer_service/records/package_cache.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

namespace fs = std::filesystem;

// Puts a copy of from at to through a temporary and a rename, so that to is whole or absent.
// Answers why it could not, "" when placed; the temporary is gone either way.
std::string PlaceCopy(const std::string& from, const std::string& to) {
  std::error_code error;
  if (fs::equivalent(from, to, error)) return "";
  fs::create_directories(fs::path(to).parent_path(), error);
  const std::string temporary = to + ".part";
  fs::remove(temporary, error);
  std::string cause;
  if (link(from.c_str(), temporary.c_str()) != 0 && !fs::copy_file(from, temporary, error)) cause = error.message();
  else if (std::rename(temporary.c_str(), to.c_str()) != 0) cause = std::strerror(errno);
  if (!cause.empty()) fs::remove(temporary, error);
  return cause;
}

uint64_t RoundUp(uint64_t bytes, uint64_t unit) { return unit ? (bytes + unit - 1) / unit * unit : bytes; }

}  // namespace

bool PackageCache::IsKept(const std::string& product_code, const std::string& package_host) const {
  std::error_code error;
  return fs::equivalent(package_host, PackagePath(product_code), error);
}

void PackageCache::Keep(const std::string& product_code, const std::string& package_host) const {
  if (std::string cause = PlaceCopy(package_host, PackagePath(product_code)); !cause.empty())
    throw std::runtime_error("could not keep the installation package in " + folder_ + ": " + cause);
}

std::string PackageCache::SpaceShortage(const std::string& product_code, const std::string& package_host,
                                        uint64_t record_size) const {
  // The records' folder exists while an installation runs; the packages' may not yet.
  const std::string records = fs::path(folder_).parent_path().string();
  struct statvfs volume;
  struct stat package, there;
  if (statvfs(records.c_str(), &volume) != 0 || stat(records.c_str(), &there) != 0) return "";
  const uint64_t block = volume.f_frsize;
  // A package on the same disk is kept as a hard link, which takes no room.
  uint64_t copy = 0;
  if (!IsKept(product_code, package_host) && stat(package_host.c_str(), &package) == 0 && package.st_dev != there.st_dev)
    copy = RoundUp(static_cast<uint64_t>(package.st_size), block);
  // Beside the two files: the folders' entries, a block each at most.
  const uint64_t needed = copy + RoundUp(record_size, block) + 4 * block;
  const uint64_t free = static_cast<uint64_t>(volume.f_bavail) * block;
  if (needed <= free) return "";
  return "not enough disk space in " + records + ": the installation package and the product's record need " +
         std::to_string(RoundUp(needed, 1024) / 1024) + " KB, " + std::to_string(free / 1024) + " KB are free";
}

std::string PackageCache::KeepPatch(const std::string& product_code, const std::string& patch_host) const {
  std::error_code error;
  const fs::path folder = fs::path(folder_) / (product_code + ".patches");
  fs::create_directories(folder, error);
  int number = 1;
  while (fs::exists(folder / (std::to_string(number) + ".msp"), error)) ++number;
  const std::string kept = (folder / (std::to_string(number) + ".msp")).string();
  return PlaceCopy(patch_host, kept).empty() ? kept : "";
}

std::string PackageCache::WorkingCopy(const std::string& product_code) const {
  const std::string working = folder_ + "/" + product_code + ".merging.msi";
  std::error_code error;
  fs::remove(working, error);
  // A real copy: the merge writes into it, and the kept package may be a link to the original.
  if (!fs::copy_file(PackagePath(product_code), working, error)) return "";
  return working;
}

bool PackageCache::Holds(const std::string& package_host) const {
  std::error_code error;
  return fs::equivalent(fs::path(package_host).parent_path(), folder_, error);
}

void PackageCache::Forget(const std::string& product_code) const {
  std::error_code error;
  fs::remove(PackagePath(product_code), error);
  fs::remove_all(fs::path(folder_) / (product_code + ".patches"), error);
}

}  // namespace quillset::installer_service
