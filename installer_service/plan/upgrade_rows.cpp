/*
 * Decides whether an installed product's version and language fall inside an Upgrade row. Versions
 * are parsed into three numeric fields and compared field by field against optional bounds, whose
 * inclusiveness comes from the row's attribute bits. The Language column is split into LANGIDs and
 * matched against the product's, with the result inverted when the exclusive bit is set.
 */
#include "installer_service/plan/upgrade_rows.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

// -1, 0, 1 as a is below, equal to or above b.
int Compare(const std::vector<int>& a, const std::vector<int>& b) { return a < b ? -1 : a == b ? 0 : 1; }

// A LANGID as a number; -1 for text that is none.
long LanguageId(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  long value = -1;
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // After trimming spaces the whole text must be a number, so "" or "10x" give -1.
  return error == std::errc() && stop == text.data() + text.size() ? value : -1;
}

std::vector<long> Languages(const std::string& text) {
  std::vector<long> ids;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find(',', start), text.size());
    // Empty pieces are skipped, so "1033,," gives one id; a piece that is not a number adds -1,
    // which no product matches.
    if (end > start) ids.push_back(LanguageId(std::string_view(text).substr(start, end - start)));
    start = end + 1;
  }
  return ids;
}

}  // namespace

std::optional<std::vector<int>> ProductVersionFields(const std::string& text) {
  std::vector<int> fields;
  for (size_t start = 0;;) {
    size_t end = std::min(text.find('.', start), text.size());
    int value = 0;
    auto [stop, error] = std::from_chars(text.data() + start, text.data() + end, value);
    // Empty fields, signs, overflow and a fifth field fail: "1..2", "-1.0" and "1.2.3.4.5" give
    // nullopt.
    if (error != std::errc() || stop != text.data() + end || value < 0 || fields.size() == 4) return std::nullopt;
    fields.push_back(value);
    if (end == text.size()) break;
    start = end + 1;
  }
  fields.resize(3, 0);  // the fourth field does not count
  return fields;
}

bool UpgradeRow::Matches(const std::string& version, const std::string& product_language) const {
  auto installed = ProductVersionFields(version);
  // An unparsable installed version, or an unparsable bound below, matches no row.
  if (!installed) return false;
  if (!version_min.empty()) {
    auto low = ProductVersionFields(version_min);
    if (!low) return false;
    int order = Compare(*installed, *low);
    // Equality counts only with the inclusive bit: 1.2.3 against a VersionMin of 1.2.3 without
    // 0x100 fails.
    if (order < 0 || (order == 0 && !(attributes & kUpgradeVersionMinInclusive))) return false;
  }
  if (!version_max.empty()) {
    auto high = ProductVersionFields(version_max);
    if (!high) return false;
    int order = Compare(*installed, *high);
    if (order > 0 || (order == 0 && !(attributes & kUpgradeVersionMaxInclusive))) return false;
  }
  std::vector<long> languages = Languages(language);
  if (languages.empty()) return true;
  const long product = LanguageId(product_language);
  const bool listed = product >= 0 && std::find(languages.begin(), languages.end(), product) != languages.end();
  // The exclusive bit flips the test: with list "1033" and product 1036 the row fails, but with
  // the bit it matches.
  return listed != static_cast<bool>(attributes & kUpgradeLanguagesExclusive);
}

}  // namespace quillset::installer_service
