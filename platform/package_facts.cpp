/*
 * Reads facts from installer packages and product records through a table of installer function
 * pointers, always opening packages read-only. OwnedHandle ties each database, view, record and
 * summary handle to a scope, so it is closed on every return path. FetchAll runs a query to its
 * last row and can collect each row's first field as text via FieldText; ProductCodeIn builds on
 * it to pull the ProductCode property. PackageProblem walks a package from open through summary,
 * table list, every table and product code, and stops at the first step that fails.
 */
#include "platform/package_facts.h"

#include <vector>

#include "platform/text_case.h"

namespace quillset::platform {
namespace {

// A handle of the installer's functions, closed when it goes.
struct OwnedHandle {
  explicit OwnedHandle(InstallerFunctions& functions) : msi(functions) {}
  // Copying is deleted so that no two owners close the same handle.
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    // A zero value means nothing was opened, so a failed open closes nothing.
    if (value) msi.MsiCloseHandle(value);
  }
  InstallerFunctions& msi;
  MSIHANDLE value = 0;
};

UINT OpenReadOnly(InstallerFunctions& msi, const std::string& package, OwnedHandle& database) {
  if (!msi.MsiOpenDatabaseA) return msi::kErrorFunctionFailed;
  // The open mode is passed through the persist argument's pointer slot, hence the cast of the
  // constant to a string pointer.
  return msi.MsiOpenDatabaseA(package.c_str(), reinterpret_cast<LPCSTR>(msi::kDbOpenReadOnly), &database.value);
}

// A record's string field, however long.
std::string FieldText(InstallerFunctions& msi, MSIHANDLE record, UINT field) {
  std::vector<char> buffer(256);
  DWORD size = static_cast<DWORD>(buffer.size());
  UINT read = msi.MsiRecordGetStringA(record, field, buffer.data(), &size);
  // A too-small buffer makes the call report the needed length in size without the terminator, so
  // one retry with size + 1 bytes fits; e.g. a 300-character field grows the buffer to 301.
  if (read == msi::kErrorMoreData) {
    buffer.resize(size + 1);
    size = static_cast<DWORD>(buffer.size());
    read = msi.MsiRecordGetStringA(record, field, buffer.data(), &size);
  }
  // After success size holds the characters copied, excluding the terminator; any other result
  // reads as an empty field.
  return read == msi::kSuccess ? std::string(buffer.data(), size) : std::string();
}

// Every row of a query fetched; the failing result code, or success.
UINT FetchAll(InstallerFunctions& msi, MSIHANDLE database, const std::string& sql,
              std::vector<std::string>* first_fields = nullptr) {
  OwnedHandle view{msi};
  // A non-zero result is returned as is, so the caller sees the installer's own failure code.
  if (UINT opened = msi.MsiDatabaseOpenViewA(database, sql.c_str(), &view.value)) return opened;
  if (UINT executed = msi.MsiViewExecute(view.value, 0)) return executed;
  for (;;) {
    // Each row gets a fresh owner, so its handle is closed before the next fetch.
    OwnedHandle row{msi};
    const UINT fetched = msi.MsiViewFetch(view.value, &row.value);
    // Running out of rows is the normal end and counts as success, even for a query that yields no
    // row at all.
    if (fetched == msi::kErrorNoMoreItems) return msi::kSuccess;
    if (fetched != msi::kSuccess) return fetched;
    if (first_fields) first_fields->push_back(FieldText(msi, row.value, 1));
  }
}

// The ProductCode of an open package; empty when it has none.
std::string ProductCodeIn(InstallerFunctions& msi, MSIHANDLE database) {
  std::vector<std::string> codes;
  // An unreadable Property table and a missing ProductCode row both give empty text, so callers
  // treat empty as no product code.
  if (FetchAll(msi, database, "SELECT `Value` FROM `Property` WHERE `Property`='ProductCode'", &codes) !=
          msi::kSuccess ||
      codes.empty())
    return "";
  return codes.front();
}

}  // namespace

UINT ProductCodeOf(InstallerFunctions& msi, const std::string& package, std::string& code) {
  OwnedHandle database{msi};
  if (OpenReadOnly(msi, package, database) != msi::kSuccess) return msi::kErrorInstallPackageOpenFailed;
  code = ProductCodeIn(msi, database.value);
  return code.empty() ? msi::kErrorInstallPackageInvalid : msi::kSuccess;
}

UINT ProductInfo(InstallerFunctions& msi, const std::string& product, const char* attribute, std::string& value) {
  if (!msi.MsiGetProductInfoA) return msi::kErrorFunctionFailed;
  std::vector<char> buffer(1024);
  DWORD size = static_cast<DWORD>(buffer.size());
  UINT found = msi.MsiGetProductInfoA(product.c_str(), attribute, buffer.data(), &size);
  // Same one-retry growth as FieldText, starting from 1024 bytes.
  if (found == msi::kErrorMoreData) {
    buffer.resize(size + 1);
    size = static_cast<DWORD>(buffer.size());
    found = msi.MsiGetProductInfoA(product.c_str(), attribute, buffer.data(), &size);
  }
  value = found == msi::kSuccess ? std::string(buffer.data(), size) : std::string();
  return found;
}

std::string PackageProblem(InstallerFunctions& msi, const std::string& package, const std::string& product_code) {
  // The view and record functions are checked up front because FetchAll and FieldText call them
  // unchecked; the open function is checked in OpenReadOnly.
  if (!msi.MsiDatabaseOpenViewA || !msi.MsiViewExecute || !msi.MsiViewFetch || !msi.MsiRecordGetStringA ||
      !msi.MsiCloseHandle)
    return "the installer cannot read packages";
  OwnedHandle database{msi};
  if (OpenReadOnly(msi, package, database) != msi::kSuccess) return "it cannot be opened as a package";
  // Summary information is optional: an absent function skips this check, while a present one that
  // fails rejects the package.
  if (msi.MsiGetSummaryInformationA) {
    OwnedHandle summary{msi};
    if (msi.MsiGetSummaryInformationA(database.value, nullptr, 0, &summary.value) != msi::kSuccess)
      return "its summary information cannot be read";
  }
  std::vector<std::string> tables;
  if (FetchAll(msi, database.value, "SELECT `Name` FROM `_Tables`", &tables) != msi::kSuccess || tables.empty())
    return "its list of tables cannot be read";
  // Every row of every listed table is fetched and discarded, so the first unreadable table names
  // itself in the answer.
  for (const std::string& table : tables)
    if (FetchAll(msi, database.value, "SELECT * FROM `" + table + "`") != msi::kSuccess)
      return "its table " + table + " cannot be read";
  const std::string code = ProductCodeIn(msi, database.value);
  if (code.empty()) return "it names no product";
  // Codes compare ignoring letter case, and an empty expected code accepts any product.
  if (!product_code.empty() && !EqualsIgnoreCase(code, product_code)) return "it is the package of " + code;
  return "";
}

}  // namespace quillset::platform
