// Related products: the installed products that the package's Upgrade table names by their
// UpgradeCode, version range and languages. FindRelatedProducts appends each one's product
// code to the row's ActionProperty (codes separated by ";"); RemoveExistingProducts removes
// the products listed in the properties of the rows that do more than detect, and
// MigrateFeatureStates carries their feature states over to a fresh installation.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer_service/database/package_database.h"
#include "installer_service/plan/upgrade_rows.h"
#include "installer_service/execute/messages.h"
#include "installer_service/execute/session.h"
#include "installer_service/records/registration.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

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


}  // namespace quillset::installer_service
