// Facts read from packages and from the installer's product records through the installer's
// functions, read-only.
#pragma once

#include <string>

#include "platform/installer.h"

namespace quillset::platform {

// The ProductCode of a package's Property table; the installer's result code when it cannot be
// read.
UINT ProductCodeOf(InstallerFunctions& msi, const std::string& package, std::string& code);

// A fact of an installed product's record (MsiGetProductInfoA), however long.
UINT ProductInfo(InstallerFunctions& msi, const std::string& product, const char* attribute, std::string& value);

// What is wrong with a package that is to stand for a product: empty when it opens, its summary
// information and every row of every table read, and it names the product (any product when
// product_code is empty). Its streams are not read.
std::string PackageProblem(InstallerFunctions& msi, const std::string& package, const std::string& product_code);

}  // namespace quillset::platform
