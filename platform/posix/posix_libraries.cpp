/*
 * Loads host shared objects named by Windows path. The path is mapped to a host path, the file is
 * opened with dlopen, and the handle is wrapped in a Library that closes it when destroyed. Type
 * library registration is always refused.
 */
#include "platform/posix/posix_libraries.h"

#include <dlfcn.h>

namespace quillset::platform::posix {

namespace {

class PosixLibrary : public Library {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { dlclose(handle_); }
  PosixLibrary(const PosixLibrary&) = delete;
  PosixLibrary& operator=(const PosixLibrary&) = delete;
  void* Symbol(const std::string& name) override { return dlsym(handle_, name.c_str()); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<Library> PosixLibraries::Load(const std::string& path, std::string* error) {
  auto host = paths_.ToHost(path);
  if (!host) {
    if (error) *error = path + ": no such drive or path";
    return nullptr;
  }
  // RTLD_NOW makes an unresolved symbol fail here in Load rather than on a later call. RTLD_LOCAL
  // keeps the library's symbols out of libraries loaded afterwards.
  void* handle = dlopen(host->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = dlerror();
    return nullptr;
  }
  return std::make_unique<PosixLibrary>(handle);
}

bool PosixLibraries::RegisterTypeLibrary(const std::string& /*path*/, bool /*register_it*/) { return false; }

}  // namespace quillset::platform::posix
