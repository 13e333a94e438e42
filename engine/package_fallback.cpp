#include "engine/package_fallback.h"

#include "engine/engine.h"
#include "platform/package_facts.h"

namespace quillset::engine {
namespace {

// The installer's functions when the script's product is installed; null otherwise.
platform::InstallerFunctions* InstalledProductInstaller(Engine& e) {
  const std::string& product = e.script.product_code;
  platform::InstallerFunctions* msi = e.platform.installer.Bind();
  if (product.empty() || !msi || !msi->MsiQueryProductStateA || !msi->MsiGetProductInfoA ||
      msi->MsiQueryProductStateA(product.c_str()) != platform::msi::kStateDefault)
    return nullptr;
  return msi;
}

}  // namespace

std::string SoundKeptPackage(Engine& e) {
  platform::InstallerFunctions* msi = InstalledProductInstaller(e);
  if (!msi) return "";
  std::string kept;
  if (platform::ProductInfo(*msi, e.script.product_code, "LocalPackage", kept) != platform::msi::kSuccess ||
      kept.empty() || !platform::PackageProblem(*msi, kept, e.script.product_code).empty())
    return "";
  return kept;
}

std::string UseSoundPackage(Engine& e, const std::string& original) {
  const std::string& package = e.startup.installer_package;
  platform::InstallerFunctions* msi = InstalledProductInstaller(e);
  if (!msi) return original;
  const std::string problem = e.platform.files.FileExists(package)
                                  ? platform::PackageProblem(*msi, package, e.script.product_code)
                                  : "it is missing";
  if (problem.empty()) return original;
  e.trace.Write("    The package " + original + " cannot be used: " + problem + ".");
  const std::string kept = SoundKeptPackage(e);
  if (kept.empty()) {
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
