// Related products: the installed products that the package's Upgrade table names by their
// UpgradeCode, version range and languages. FindRelatedProducts appends each one's product
// code to the row's ActionProperty (codes separated by ";"); RemoveExistingProducts removes
// the products listed in the properties of the rows that do more than detect, and
// MigrateFeatureStates carries their feature states over to a fresh installation.
//
// Versions compare by their first three fields ("major.minor.build"); a fourth is ignored.
// An empty VersionMin or VersionMax leaves that side of the range open. Language is a list of
// LANGIDs separated by commas; empty matches every language.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer_service/database/package_database.h"
#include "installer_service/execute/messages.h"
#include "installer_service/execute/session.h"
#include "installer_service/records/registration.h"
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

// The package's Upgrade table; empty without one.
std::vector<UpgradeRow> ReadUpgradeTable(PackageDatabase& database);

// Sets the rows' action properties to the installed products they find: products of the same
// context (per machine or per user) as this installation, other than the one being installed.
void FindRelatedProducts(Session& session, Messenger& messenger, const std::vector<ProductRecord>& installed,
                         const std::string& product_code, bool per_machine);

// A product the installation removes, and how.
struct RelatedRemoval {
  std::string product_code;
  std::string remove;  // REMOVE of its removal: the row's formatted Remove, else "ALL"
  bool ignore_failure = false;
};
// The products listed in the action properties of the rows without OnlyDetect, each once.
// format: formats the rows' Remove column.
std::vector<RelatedRemoval> RelatedRemovals(Session& session,
                                            const std::function<std::string(const std::string&)>& format);

// The products listed in the action properties of the rows that migrate feature states.
std::vector<std::string> ProductsToMigrate(Session& session);

// "major.minor.build" of a product version; nullopt for text that is no version.
std::optional<std::vector<int>> ProductVersionFields(const std::string& text);

}  // namespace quillset::installer_service
