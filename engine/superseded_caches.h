// The engine caches an installation makes obsolete. A product keeps one cache, named after the
// revision that wrote it: a new release of the product (a new revision code) writes a new
// folder, and a release under a new product code takes over the title's uninstall entry from
// the product it replaces. The folders those registrations named are found here, before the
// new cache is registered over them.
#pragma once

#include <string>
#include <vector>

namespace quillset::engine {

class Engine;

struct SupersededCache {
  std::string folder;  // with a trailing backslash
  // The product whose identity registration goes with the folder; empty when it is this
  // product's, which the installation registers anew.
  std::string retired_product;
};

// The caches that writing new_folder supersedes:
// - the folder this product's identity registration names, when its instance data names this
//   product (an earlier release of it);
// - the folder the title's uninstall entry names, when its instance data names another product
//   that the installer knows neither installed nor advertised (a product this one replaced).
// Only a folder directly below a cache root qualifies, and never one that is or holds the new
// cache or the running engine.
std::vector<SupersededCache> SupersededCaches(Engine& engine, const std::string& new_folder);

// Takes away the cache folders whose removal was killed after it unregistered them: folders below
// a cache root that carry the removal marker, that their product's identity registration does
// not name, and that do not hold the running engine.
void RemoveAbandonedCaches(Engine& engine);

}  // namespace quillset::engine
