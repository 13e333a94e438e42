/*
 * Decides which package a run from an engine cache hands to the installer. RunsFromEngineCache
 * checks for the instance file beside the engine. After bootstrap, UseSoundPackage checks the
 * support folder's copy and, when it is missing or reports a problem, copies the installer's
 * LocalPackage over it, provided that copy checks out.
 */
#include "engine/package_fallback.h"

#include "engine/cache_paths.h"
#include "engine/engine.h"
#include "platform/package_facts.h"

namespace quillset::engine {

bool RunsFromEngineCache(Engine& e) { return e.platform.files.FileExists(e.startup.engine_folder + kInstanceFile); }

std::string UseSoundPackage(Engine& e, const std::string& original) {
  const std::string& package = e.startup.installer_package;
  const std::string& product = e.run.instance.product_code;
  platform::InstallerFunctions* msi = e.platform.installer.Bind();
  // Any unmet condition keeps the original: not a cached engine, no product code, installer
  // functions unbound, or the product not in the default state.
  if (!RunsFromEngineCache(e) || product.empty() || !msi || !msi->MsiQueryProductStateA || !msi->MsiGetProductInfoA ||
      msi->MsiQueryProductStateA(product.c_str()) != platform::msi::kStateDefault)
    return original;
  auto& files = e.platform.files;
  const std::string problem = files.FileExists(package) ? platform::PackageProblem(*msi, package, product)
                                                        : "it is missing";
  if (problem.empty()) return original;
  e.trace.Write("    The package " + original + " cannot be used: " + problem + ".");
  std::string kept;
  // The kept copy must itself pass the same check, otherwise nothing is replaced.
  if (platform::ProductInfo(*msi, product, "LocalPackage", kept) != platform::msi::kSuccess || kept.empty() ||
      !platform::PackageProblem(*msi, kept, product).empty()) {
    e.trace.Write("    The installer keeps no sound copy of it either.");
    return original;
  }
  if (!files.CopyFile(kept, package, true)) {
    e.trace.Write("    The installer's copy " + kept + " cannot be copied to " + package + ".");
    return original;
  }
  // The copy is given normal attributes, as startup does for its own copies of the package.
  files.SetAttributes(package, platform::kAttributeNormal);
  e.trace.Write("    The installer's copy " + kept + " is used instead.");
  return kept;
}

}  // namespace quillset::engine
