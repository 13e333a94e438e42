// Shared objects loaded by Windows path. PE libraries do not load on the host.
#pragma once

#include "platform/libraries.h"
#include "platform/posix/paths/path_map.h"

namespace quillset::platform::posix {

class PosixLibraries : public Libraries {
 public:
  explicit PosixLibraries(const PathMap& paths) : paths_(paths) {}
  std::unique_ptr<Library> Load(const std::string& path, std::string* error) override;
  // The host keeps no register of type libraries: always false.
  bool RegisterTypeLibrary(const std::string& path, bool register_it) override;

 private:
  const PathMap& paths_;
};

}  // namespace quillset::platform::posix
