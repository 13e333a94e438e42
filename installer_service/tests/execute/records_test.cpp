// The installer's records: fields of any bytes survive a line, registrations are found in
// either context, and a source added to a product is kept once.
#include <gtest/gtest.h>

#include "installer_service/records/record_text.h"
#include "installer_service/records/registration.h"
#include "installer_service/tests/execute/installer_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

// The fields cover the empty text, tabs, a newline, a NUL, a lone percent sign and "%41", which
// must come back as written, not decoded.
TEST(RecordText, AnyBytesSurviveALine) {
  std::vector<std::string> fields = {"", "C:\\Program Files\\Demo\\", std::string("a\tb\nc\0d", 7), "100%", "%41",
                                     std::string(1, '\x1F') + "\r"};
  std::string line = JoinRecord(fields);
  // Escaping keeps line breaks out, so each record takes exactly one line.
  EXPECT_EQ(line.find_first_of("\n\r"), std::string::npos);
  EXPECT_EQ(SplitRecord(line), fields);
  // The tab splits two fields. "%zz" and the cut-off "%4" are not valid escapes and pass through
  // unchanged.
  EXPECT_EQ(SplitRecord("C:\\x\t%zz%4"), (std::vector<std::string>{"C:\\x", "%zz%4"}));  // malformed escapes stay
}

TEST(Registrations, ProductsAreFoundInTheirContextAndKeepTheirSources) {
  InstallerFixture f;
  std::string package = f.Package();
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL ALLUSERS=1"), msi::kSuccess);
  // Registrations reads the installer folder's records directly, outside the installer functions.
  Registrations records(f.prefix / "installer", f.host->platform().system.UserName());
  // Looking up the lowercased code shows Find ignores case, while the record keeps the code as
  // installed.
  auto lower = std::string(kProductCode);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto record = records.Find(lower);
  ASSERT_TRUE(record.has_value());
  // ALLUSERS=1 makes the registration per-machine.
  EXPECT_TRUE(record->per_machine);
  EXPECT_EQ(record->product_code, kProductCode);

  EXPECT_EQ(f.msi->MsiSourceListAddSourceA(kProductCode, nullptr, 0, "C:\\media"), msi::kSuccess);
  // The second add, with a trailing backslash and "user", names the same folder. SourceList still
  // holds just the one entry, ending in a backslash.
  EXPECT_EQ(f.msi->MsiSourceListAddSourceA(kProductCode, "user", 0, "C:\\media\\"), msi::kSuccess);
  EXPECT_EQ(records.Find(kProductCode)->info["SourceList"], "C:\\media\\");
  EXPECT_EQ(f.msi->MsiSourceListAddSourceA("{00000000-0000-0000-0000-000000000000}", nullptr, 0, "C:\\media"),
            msi::kErrorUnknownProduct);
  // A code that is not a GUID at all fails as a bad parameter, before any product lookup.
  EXPECT_EQ(f.msi->MsiSourceListAddSourceA("nonsense", nullptr, 0, "C:\\media"), msi::kErrorInvalidParameter);

  char buffer[8];
  DWORD size = sizeof buffer;
  // An 8-byte buffer is too small. The call copies the first 7 characters plus a terminator and
  // reports the full length, 38, in size.
  EXPECT_EQ(f.msi->MsiGetProductInfoA(kProductCode, "PackageCode", buffer, &size), msi::kErrorMoreData);
  EXPECT_EQ(size, 38u);
  EXPECT_EQ(std::string(buffer), std::string(record->package_code.substr(0, 7)));
  size = 0;
  // A null buffer with size 0 is a length query and succeeds.
  EXPECT_EQ(f.msi->MsiGetProductInfoA(kProductCode, "PackageCode", nullptr, &size), msi::kSuccess);
  EXPECT_EQ(size, 38u);
  EXPECT_EQ(f.msi->MsiGetProductInfoA(kProductCode, "NoSuchAttribute", nullptr, &size), msi::kErrorUnknownProperty);
}

}  // namespace
}  // namespace quillset::installer_service
