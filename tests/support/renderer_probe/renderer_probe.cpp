// Loads the renderer library as an interactive run does and shows one message box through it:
//   renderer_probe LIBRARY STYLE CAPTION TEXT
// prints the answer ("answer=N") and exits; for window tests of what the renderer draws alone.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/renderer_library.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: renderer_probe LIBRARY STYLE CAPTION TEXT\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto create = library ? reinterpret_cast<quillset::platform::CreateRendererFunction>(
                              dlsym(library, quillset::platform::kCreateRendererSymbol))
                        : nullptr;
  if (!create) {
    std::fprintf(stderr, "renderer_probe: %s\n", dlerror());
    return 1;
  }
  std::string reason;
  std::unique_ptr<quillset::platform::Renderer> renderer(create(nullptr, &reason));
  if (!renderer) {
    std::fprintf(stderr, "renderer_probe: %s\n", reason.c_str());
    return 1;
  }
  const int answer = renderer->MessageBox(nullptr, argv[3], argv[4], static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)));
  std::printf("answer=%d\n", answer);
  return 0;
}
