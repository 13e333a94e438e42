#include "engine/package_fallback.h"

#include "engine/engine.h"
#include "platform/package_facts.h"

namespace quillset::engine {

std::string UseSoundPackage(Engine& e, const std::string& original) {
  const std::string& package = e.startup.installer_package;
  const std::string& product = e.script.product_code;
  platform::InstallerFunctions* msi = e.platform.installer.Bind();
  if (product.empty() || !msi || !msi->MsiQueryProductStateA || !e.platform.files.FileExists(package) ||
      msi->MsiQueryProductStateA(product.c_str()) != platform::msi::kStateDefault)
    return original;
  const std::string problem = platform::PackageProblem(*msi, package, product);
  if (problem.empty()) return original;
  e.trace.Write("    The package " + original + " is damaged: " + problem + ".");
  std::string kept;
  if (platform::ProductInfo(*msi, product, "LocalPackage", kept) != platform::msi::kSuccess || kept.empty() ||
      !platform::PackageProblem(*msi, kept, product).empty()) {
    e.trace.Write("    The installer keeps no sound copy of it either.");
    return original;
  }
  if (!e.platform.files.CopyFile(kept, package, true)) {
    e.trace.Write("    The installer's copy " + kept + " cannot be copied to " + package + ".");
    return original;
  }
  e.platform.files.SetAttributes(package, platform::kAttributeNormal);
  e.trace.Write("    The installer's copy " + kept + " is used instead.");
  return kept;
}

}  // namespace quillset::engine
