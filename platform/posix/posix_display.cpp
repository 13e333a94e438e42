/*
 * Loads the renderer library on the first Open. The library is looked up in the executable's
 * Windows folder and mapped to a host path through the PathMap. Open records either the renderer
 * its entry point created or the reason none exists. Later calls reuse that result without loading
 * again.
 */
#include "platform/posix/posix_display.h"

#include <dlfcn.h>

#include "platform/win_path.h"

namespace quillset::platform::posix {

PosixDisplay::~PosixDisplay() { delete renderer_; }

Renderer* PosixDisplay::Open(std::string* reason) {
  if (!opened_) {
    opened_ = true;
    const std::string windows_file = ExtractFilePath(system_.ExecutablePath()) + kRendererLibraryFile;
    std::optional<std::string> file = paths_.ToHost(windows_file);
    // The library stays loaded for the rest of the process: its toolkit cannot be unloaded.
    void* library = file ? dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    auto create = library ? reinterpret_cast<CreateRendererFunction>(dlsym(library, kCreateRendererSymbol)) : nullptr;
    if (!library) {
      const char* error = dlerror();
      reason_ = "the renderer library " + windows_file + " could not be loaded" + (error ? std::string(": ") + error : "");
    } else if (!create) {
      reason_ = "the renderer library " + windows_file + " has no entry point";
    } else {
      // The entry point gets the mapped-path adapter, which outlives the renderer because both
      // belong to this object.
      renderer_ = create(&host_paths_, &reason_);
    }
  }
  // The reason is filled in only on failure, on every call and not just the first.
  if (!renderer_ && reason) *reason = reason_;
  return renderer_;
}

}  // namespace quillset::platform::posix
