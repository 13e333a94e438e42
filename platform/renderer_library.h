// The entry point of a renderer library: a shared library that the platform loads from beside
// the engine when a run shows windows, so that silent runs never load a window system.
#pragma once

#include <optional>
#include <string>

#include "platform/renderer.h"

namespace quillset::platform {

// What the host lends a renderer: where the engine's Windows paths lie on the host, for the
// controls that show folders and files and for the pages a viewer loads.
class HostPaths {
 public:
  virtual ~HostPaths() = default;
  // nullopt when the path lies on no drive.
  virtual std::optional<std::string> ToHost(const std::string& windows_path) const = 0;
  virtual std::string ToWindows(const std::string& host_path) const = 0;
};

inline constexpr const char* kRendererLibraryFile = "quillset-ui-gtk.so";
inline constexpr const char* kCreateRendererSymbol = "quillset_create_renderer";

// Connects to the window system. Answers null, with the reason, when there is no display to
// draw on. The renderer lives until the process ends; paths must outlive it.
using CreateRendererFunction = Renderer* (*)(const HostPaths* paths, std::string* reason);

}  // namespace quillset::platform
