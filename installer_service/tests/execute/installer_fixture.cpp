/*
 * Supplies the shared setup for the execute tests. DemoProduct describes a two-component package,
 * with one file and one registry value per component under a single feature. InstallerFixture
 * writes a machine profile into a temporary prefix, creates a posix platform over that prefix and
 * binds the installer functions from it. Recorder stores every message passed to its static
 * Handler, which is registered as the external UI callback. The remaining helpers convert between
 * Windows and host paths and read back registry state, by default in the 32-bit view, along with a
 * built package's revision-number summary string.
 */
#include "installer_service/tests/execute/installer_fixture.h"

#include "installer_service/database/package_database.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

testing::TestProduct DemoProduct() {
  // The product code is shared with tests that query product state. Main's value is the unresolved
  // [INSTALLDIR] property, which the tests expect to read back equal to InstallDir() after
  // installing.
  return {.product_code = kProductCode,
          .upgrade_code = "{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F71}",
          .name = "Demo",
          .version = "1.2.3",
          .cabinet = "demo.cab",
          .components = {{.id = "Main",
                          .guid = "{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F72}",
                          .files = {{"main.txt", "main.txt", "main contents\n"}},
                          .registry_values = {{"HKLM", "Software\\Maker\\Demo", "Main", "string", "[INSTALLDIR]"}}},
                         {.id = "Extra",
                          .guid = "{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F73}",
                          .files = {{"extra.txt", "extra.txt", "extra contents\n"}},
                          .registry_values = {{"HKLM", "Software\\Maker\\Demo", "Extra", "integer", "7"}}}},
          .features = {{"Complete", {"Main", "Extra"}}}};
}

// The context is the Recorder given at registration. A null text is stored as empty. The answer
// callback sees the message already appended, and kIdOk is returned when no answer is set.
int Recorder::Handler(void* context, UINT type, LPCSTR text) {
  auto* recorder = static_cast<Recorder*>(context);
  recorder->messages.push_back({type, text ? text : ""});
  return recorder->answer ? recorder->answer(recorder->messages.back()) : msi::kIdOk;
}

std::vector<Message> Recorder::OfType(UINT type) const {
  std::vector<Message> found;
  for (const Message& message : messages)
    if ((message.type & msi::kMessageTypeMask) == type) found.push_back(message);
  return found;
}

InstallerFixture::InstallerFixture(const std::string& profile) {
  // The profile is written into the prefix before the platform is created over it.
  testing::WriteFile(prefix / "machine.profile", profile);
  host = CreatePosixPlatform({prefix.path(), {"/usr/bin/setup"}});
  msi = host->platform().installer.Bind();
}

std::string InstallerFixture::Package(const testing::TestProduct& product, const std::string& name) {
  // The product is built in the work directory, and its host path is converted so the installer
  // functions receive a Windows path.
  return host->paths().ToWindows(product.Build(work.path(), name));
}

std::string InstallerFixture::HostOf(const std::string& windows_path) const {
  // Returns empty when the Windows path has no host mapping.
  return host->paths().ToHost(windows_path).value_or("");
}

std::string InstallerFixture::ReadRegistry(const std::string& key, const std::string& name, uint32_t view) const {
  std::unique_ptr<RegistryKey> open;
  // Sentinel strings mark a missing key or value, so one string comparison in a test covers both
  // absence and content.
  if (host->platform().registry.OpenKey(RootKey::kLocalMachine, key, kKeyRead | view, &open) != kRegOk) return "<no key>";
  RegistryValue value;
  if (open->QueryValue(name, &value) != kRegOk) return "<no value>";
  if (value.type == kRegDword && value.data.size() == 4)
    return "#" + std::to_string(static_cast<uint8_t>(value.data[0]) | static_cast<uint8_t>(value.data[1]) << 8);
  return value.data;
}

bool InstallerFixture::KeyExists(const std::string& key, uint32_t view) const {
  std::unique_ptr<RegistryKey> open;
  return host->platform().registry.OpenKey(RootKey::kLocalMachine, key, kKeyRead | view, &open) == kRegOk;
}

std::string InstallerFixture::InstallDir() const {
  // The result ends in a backslash, so a file name can be appended directly, as in InstallDir() +
  // "main.txt".
  return host->platform().system.SpecialFolderPath(SpecialFolder::kProgramFilesX86) + "Demo\\";
}

std::string InstallerFixture::PackageCode(const std::string& package_host) const {
  // Opens the built package read-only and returns its revision-number summary property, or empty
  // when that property is absent.
  return PackageDatabase::Open(package_host, PackageDatabase::Mode::kReadOnly)->SummaryString(msi::kPidRevNumber).value_or("");
}

}  // namespace quillset::installer_service
