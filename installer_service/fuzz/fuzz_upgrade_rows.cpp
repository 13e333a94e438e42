// Upgrade rows: any bytes, split at line feeds into an installed product's version and
// language and a row's VersionMin, VersionMax and Language (the first byte its attributes),
// are matched without a crash; a version that reads reads as three fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer_service/plan/upgrade_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillset::installer_service;
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> fields(5);
  for (size_t start = 0, index = 0; index < fields.size() && start <= text.size(); ++index) {
    size_t end = text.find('\n', start);
    fields[index] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  UpgradeRow row;
  row.version_min = fields[2];
  row.version_max = fields[3];
  row.language = fields[4];
  row.attributes = data[0] << 2 & 0x700;
  row.Matches(fields[0], fields[1]);
  if (auto version = ProductVersionFields(fields[0]); version && version->size() != 3) std::abort();
  return 0;
}
