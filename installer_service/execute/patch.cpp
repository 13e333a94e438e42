/*
 * Reads the product a patch targets and merges the patch's tables into that product's package.
 * PatchTarget takes the ProductCode from the patch's Property table. MergePatch walks the patch's
 * tables one by one and replaces target rows that share a primary key. It returns the File keys so
 * that those files can be written again.
 */
#include "installer_service/execute/patch.h"

#include "installer_service/records/registration.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

std::string PatchTarget(PackageDatabase& patch) {
  std::vector<Row> rows;
  if (patch.HasTable("Property"))
    rows = patch.Query("SELECT `Value` FROM `Property` WHERE `Property`='ProductCode'").rows;
  // A missing Property table, no ProductCode row, or a code that NormalizeProductCode rejects all
  // end in the same PackageError.
  auto code = rows.empty() ? std::nullopt : NormalizeProductCode(rows[0].Text(0));
  if (!code) throw PackageError("the patch names no product", msi::kErrorPatchPackageInvalid);
  return *code;
}

std::set<std::string> MergePatch(PackageDatabase& patch, PackageDatabase& target) {
  std::set<std::string> files;
  for (const std::string& table : patch.Tables()) {
    // Tables whose names begin with an underscore, and tables the target lacks, are skipped.
    if (table.empty() || table[0] == '_' || !target.HasTable(table)) continue;
    QueryResult rows = patch.Query("SELECT * FROM `" + table + "`");
    bool streams = false;
    for (const Column& column : rows.columns) streams = streams || column.IsStream();
    // A table with any stream column, or with no columns, is left unmerged.
    if (streams || rows.columns.empty()) continue;
    std::vector<std::string> keys = target.PrimaryKeys(table);
    std::vector<size_t> key_columns;
    for (const std::string& key : keys)
      for (size_t i = 0; i < rows.columns.size(); ++i)
        if (rows.columns[i].name == key) key_columns.push_back(i);
    // Every primary key of the target table must be a column of the patch's table, or the whole
    // table is skipped.
    if (key_columns.size() != keys.size()) continue;  // the patch's table has another shape
    std::string where, names, markers;
    // For keys File and Sequence the condition is "`File`=? AND `Sequence`=?", and the key values
    // are bound as parameters.
    for (const std::string& key : keys) where += (where.empty() ? "" : " AND ") + ("`" + key + "`=?");
    for (const Column& column : rows.columns) {
      names += (names.empty() ? "`" : ", `") + column.name + "`";
      markers += markers.empty() ? "?" : ", ?";
    }
    for (const Row& row : rows.rows) {
      std::vector<Field> key_values;
      for (size_t i : key_columns) key_values.push_back(row.fields[i]);
      // Delete then insert replaces a row with the same key; a row the target lacks is simply
      // inserted.
      target.Query("DELETE FROM `" + table + "` WHERE " + where, key_values);
      target.Query("INSERT INTO `" + table + "` (" + names + ") VALUES (" + markers + ")", row.fields);
      // Only the first column of each patched File row is collected, whether the row replaced an
      // old one or was new.
      if (table == "File") files.insert(row.Text(0));
    }
  }
  return files;
}

}  // namespace quillset::installer_service
