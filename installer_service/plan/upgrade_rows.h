// The rows of the Upgrade table and the installed products they name. Versions compare by
// their first three fields ("major.minor.build", each a number); a fourth is ignored. An empty
// VersionMin or VersionMax leaves that side of the range open. Language is a list of LANGIDs
// separated by commas; empty matches every language.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "installer_service/platform_names.h"

namespace quillset::installer_service {

// The Upgrade table's Attributes bits.
inline constexpr int kUpgradeMigrateFeatures = 0x001;
inline constexpr int kUpgradeOnlyDetect = 0x002;
inline constexpr int kUpgradeIgnoreRemoveFailure = 0x004;
inline constexpr int kUpgradeVersionMinInclusive = 0x100;
inline constexpr int kUpgradeVersionMaxInclusive = 0x200;
inline constexpr int kUpgradeLanguagesExclusive = 0x400;

struct UpgradeRow {
  std::string upgrade_code{}, version_min{}, version_max{}, language{};
  int attributes = 0;
  std::string remove{};  // formatted: the features the removal takes ("" for all)
  std::string action_property{};
  // Whether the installed product with this upgrade code, version and language falls in the row.
  bool Matches(const std::string& version, const std::string& product_language) const;
};

// "major.minor.build" of a product version; nullopt for text that is no version.
std::optional<std::vector<int>> ProductVersionFields(const std::string& text);

}  // namespace quillset::installer_service
