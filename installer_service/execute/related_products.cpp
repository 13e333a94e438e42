/*
 * Reads the Upgrade table and turns its rows into sets of related products. FindRelatedProducts
 * matches installed product records against each row and appends their codes to the row's
 * ActionProperty. RelatedRemovals and ProductsToMigrate later read those properties back through
 * CodesIn to list what to remove or migrate. The session's properties therefore carry the found
 * codes from the first step to the later two, and whatever else has set those properties is read
 * the same way.
 */
#include "installer_service/execute/related_products.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are dropped: "a;;b;" gives {"a", "b"} and an empty text gives none. The <= bound
  // lets the part after the last separator be read.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// The product codes listed in a property, each normalized.
std::vector<std::string> CodesIn(const Properties& properties, const std::string& property) {
  std::vector<std::string> codes;
  for (const std::string& listed : Split(properties.Get(property), ';'))
    if (auto code = NormalizeProductCode(listed)) codes.push_back(*code);
  return codes;
}

}  // namespace

std::vector<UpgradeRow> ReadUpgradeTable(PackageDatabase& database) {
  std::vector<UpgradeRow> rows;
  // A package without an Upgrade table simply relates to nothing.
  if (!database.HasTable("Upgrade")) return rows;
  for (const Row& row : database.Select("SELECT `UpgradeCode`, `VersionMin`, `VersionMax`, `Language`, `Attributes`, "
                                        "`Remove`, `ActionProperty` FROM `Upgrade`"))
    rows.push_back({row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Integer(4, 0), row.Text(5), row.Text(6)});
  return rows;
}

void FindRelatedProducts(Session& session, Messenger& messenger, const std::vector<ProductRecord>& installed,
                         const std::string& product_code, bool per_machine) {
  for (const UpgradeRow& row : ReadUpgradeTable(*session.database)) {
    auto upgrade_code = NormalizeProductCode(row.upgrade_code);
    // A row whose UpgradeCode does not normalize, or that names no property to fill, finds
    // nothing.
    if (!upgrade_code || row.action_property.empty()) continue;
    for (const ProductRecord& product : installed) {
      auto info = [&product](const char* name) {
        auto found = product.info.find(name);
        return found == product.info.end() ? std::string() : found->second;
      };
      // The product being installed, and products of the other context (per machine against per
      // user), are never listed.
      if (product.product_code == product_code || product.per_machine != per_machine) continue;
      // A product whose UpgradeCode is missing or malformed gives nullopt here, which never equals
      // the row's valid code.
      if (NormalizeProductCode(info("UpgradeCode")) != upgrade_code) continue;
      if (!row.Matches(info("VersionString"), info("Language"))) continue;
      std::vector<std::string> listed = CodesIn(session.properties, row.action_property);
      // A code already in the property is not added again, so two rows filling the same property
      // leave each code there once.
      if (std::find(listed.begin(), listed.end(), product.product_code) != listed.end()) continue;
      messenger.Info("FindRelatedProducts: Found application: " + product.product_code);
      const std::string before = session.properties.Get(row.action_property);
      // Example: an empty property and a match on product A give "A"; a later match on B makes it
      // "A;B", and the log says Modifying.
      session.properties.Set(row.action_property, before.empty() ? product.product_code : before + ";" + product.product_code);
      messenger.Verbose("PROPERTY CHANGE: " + std::string(before.empty() ? "Adding " : "Modifying ") +
                        row.action_property + " property. Its value is '" + session.properties.Get(row.action_property) + "'.");
    }
  }
}

std::vector<RelatedRemoval> RelatedRemovals(Session& session,
                                            const std::function<std::string(const std::string&)>& format) {
  std::vector<RelatedRemoval> removals;
  std::set<std::string> seen;
  for (const UpgradeRow& row : ReadUpgradeTable(*session.database)) {
    // OnlyDetect rows only mark products; they never cause a removal.
    if (row.attributes & kUpgradeOnlyDetect || row.action_property.empty()) continue;
    std::string remove = format(row.remove);
    for (const std::string& code : CodesIn(session.properties, row.action_property))
      if (seen.insert(code).second)
        removals.push_back({code, remove.empty() ? "ALL" : remove, (row.attributes & kUpgradeIgnoreRemoveFailure) != 0});
  }
  return removals;
}

std::vector<std::string> ProductsToMigrate(Session& session) {
  std::vector<std::string> codes;
  for (const UpgradeRow& row : ReadUpgradeTable(*session.database)) {
    if (!(row.attributes & kUpgradeMigrateFeatures) || row.action_property.empty()) continue;
    for (const std::string& code : CodesIn(session.properties, row.action_property))
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  return codes;
}

}  // namespace quillset::installer_service
