// The display of a run that shows windows: the renderer library beside the engine, loaded only
// when asked, so that silent runs never load a window system.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/posix/paths/path_map.h"
#include "platform/renderer_library.h"
#include "platform/system.h"

namespace quillset::platform::posix {

class PosixDisplay final : public Display {
 public:
  PosixDisplay(const PathMap& paths, System& system) : paths_(paths), system_(system), host_paths_(paths) {}
  ~PosixDisplay() override;

  Renderer* Open(std::string* reason) override;

 private:
  class MappedPaths final : public HostPaths {
   public:
    explicit MappedPaths(const PathMap& paths) : paths_(paths) {}
    std::optional<std::string> ToHost(const std::string& windows_path) const override { return paths_.ToHost(windows_path); }
    std::string ToWindows(const std::string& host_path) const override { return paths_.ToWindows(host_path); }

   private:
    const PathMap& paths_;
  };

  const PathMap& paths_;
  System& system_;
  MappedPaths host_paths_;
  bool opened_ = false;
  std::string reason_;
  Renderer* renderer_ = nullptr;
};

}  // namespace quillset::platform::posix
