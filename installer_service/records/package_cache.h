// Copies of installed packages and of the patches applied to them, kept in the records
// folder (<records>/packages/) so that a product can be patched, repaired or removed after
// its original package is gone.
#pragma once

#include <cstdint>
#include <string>
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

class PackageCache {
 public:
  explicit PackageCache(std::string records_folder) : folder_(std::move(records_folder) + "/packages") {}

  // The host path the product's package is kept at.
  std::string PackagePath(const std::string& product_code) const { return folder_ + "/" + product_code + ".msi"; }
  // Whether the package (a host path) is the product's kept one already.
  bool IsKept(const std::string& product_code, const std::string& package_host) const;
  // Keeps the package (a host path) as the product's, replacing the one kept before; a
  // hard link where the host allows, else a copy. Throws std::runtime_error with the cause
  // when it cannot be kept; a copy made in part is removed.
  void Keep(const std::string& product_code, const std::string& package_host) const;
  // Why keeping the package and writing a record of record_size bytes would not fit on the
  // records' disk ("" when they fit, or when the disk does not tell).
  std::string SpaceShortage(const std::string& product_code, const std::string& package_host, uint64_t record_size) const;
  // Keeps a patch beside the product's package; answers the kept copy's host path or "".
  std::string KeepPatch(const std::string& product_code, const std::string& patch_host) const;
  // A scratch copy of the kept package for merging a patch into, or "" when there is none.
  std::string WorkingCopy(const std::string& product_code) const;
  void Forget(const std::string& product_code) const;
  // Whether a package (a host path) is one of the copies kept here.
  bool Holds(const std::string& package_host) const;

 private:
  std::string folder_;
};

}  // namespace quillset::installer_service
