/*
 * Turns a TestProduct description into WiX source text and builds it into an MSI. Wxs writes the
 * product header, properties, the nested folder tree from FoldersXml with each component's XML,
 * and the features. Build collects every file's content for BuildPackage, runs wixl for the chosen
 * platform, and applies a requested package code afterwards, since the .wxs text does not carry
 * it. Chain resolves each component's folder up to TARGETDIR, and FoldersXml compares successive
 * chains to open and close Directory elements.
 */
#include "tests/support/packages/test_product.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "tests/support/packages/package_fixture.h"

namespace quillset::testing {

namespace {

// Inserts the value as given, for example Attribute("Id", "Main") gives ` Id="Main"`.
std::string Attribute(const std::string& name, const std::string& value) { return " " + name + "=\"" + value + "\""; }

// The folders from below TARGETDIR down to `directory`. A folder that is neither INSTALLDIR nor
// declared is a standard one, right below TARGETDIR.
std::vector<TestDirectory> Chain(const TestProduct& product, const std::string& directory) {
  std::vector<TestDirectory> chain;
  for (std::string id = directory;;) {
    if (id == "INSTALLDIR") {
      // INSTALLDIR always sits in ProgramFilesFolder under the product's name, whatever
      // directories declares.
      chain.insert(chain.begin(), {{"ProgramFilesFolder", "", ""}, {"INSTALLDIR", "ProgramFilesFolder", product.name}});
      return chain;
    }
    auto declared = std::find_if(product.directories.begin(), product.directories.end(),
                                 [&](const TestDirectory& d) { return d.id == id; });
    if (declared == product.directories.end()) {
      // An undeclared id gets an empty name, so FoldersXml writes it without a Name attribute.
      chain.insert(chain.begin(), TestDirectory{id, "", ""});
      return chain;
    }
    // Each parent is prepended while walking up. For {Docs, INSTALLDIR, docs}, a component in Docs
    // gets ProgramFilesFolder, INSTALLDIR, Docs.
    chain.insert(chain.begin(), *declared);
    id = declared->parent;
  }
}

std::string ComponentXml(const TestComponent& component) {
  std::string xml = "<Component" + Attribute("Id", component.id) + Attribute("Guid", component.guid) +
                    (component.win64 ? Attribute("Win64", "yes") : "") + ">\n";
  for (const TestFile& file : component.files)
    xml += "<File" + Attribute("Id", file.id) + Attribute("Source", file.source) +
           (&file == &component.files.front() ? Attribute("KeyPath", "yes") : "") + "/>\n";
  for (const TestRegistryValue& value : component.registry_values) {
    const bool key_path = component.files.empty() && &value == &component.registry_values.front();
    xml += "<RegistryValue" + Attribute("Root", value.root) + Attribute("Key", value.key) +
           Attribute("Name", value.name) + Attribute("Type", value.type) + Attribute("Value", value.value) +
           (key_path ? Attribute("KeyPath", "yes") : "") + "/>\n";
  }
  for (const TestShortcut& shortcut : component.shortcuts)
    xml += "<Shortcut" + Attribute("Id", shortcut.id) + Attribute("Name", shortcut.name) +
           Attribute("Description", shortcut.description) + Attribute("Target", shortcut.target) + "/>\n";
  // A component with only shortcuts, or empty, gets CreateFolder.
  if (component.files.empty() && component.registry_values.empty()) xml += "<CreateFolder/>\n";
  return xml + "</Component>\n";
}

// The components inside their folders. Folders open around the components in their order and
// close when the next component lies elsewhere.
std::string FoldersXml(const TestProduct& product) {
  std::string xml = R"(<Directory Id="TARGETDIR" Name="SourceDir">)" "\n";
  std::vector<TestDirectory> open;
  for (const TestComponent& component : product.components) {
    std::vector<TestDirectory> chain = Chain(product, component.directory);
    size_t shared = 0;
    while (shared < open.size() && shared < chain.size() && open[shared].id == chain[shared].id) ++shared;
    // With open ProgramFilesFolder, INSTALLDIR, Docs and a next chain ending at INSTALLDIR, shared
    // is 2, so one Directory closes and none opens.
    for (size_t i = shared; i < open.size(); ++i) xml += "</Directory>\n";
    for (size_t i = shared; i < chain.size(); ++i) {
      const std::string name_attribute = chain[i].name.empty() ? "" : Attribute("Name", chain[i].name);
      // If a component's folder reappears after another folder, it is opened a second time, which
      // is why the header asks for one folder's components to be listed together.
      xml += "<Directory" + Attribute("Id", chain[i].id) + name_attribute + ">\n";
    }
    open = chain;
    xml += ComponentXml(component);
  }
  for (size_t i = 0; i < open.size(); ++i) xml += "</Directory>\n";
  return xml + "</Directory>\n";
}

}  // namespace

std::string TestProduct::Wxs() const {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n";
  xml += "<Product" + Attribute("Id", product_code) + Attribute("Name", name) + Attribute("Language", "1033") +
         Attribute("Version", version) + Attribute("Manufacturer", manufacturer) +
         Attribute("UpgradeCode", upgrade_code) + ">\n";
  xml += "<Package InstallerVersion=\"200\" Compressed=\"yes\"/>\n";
  if (major_upgrade)
    xml += "<MajorUpgrade DowngradeErrorMessage=\"A newer version of [ProductName] is already installed.\"/>\n";
  // With embed_cabinet false, EmbedCab is "no".
  xml += "<Media Id=\"1\"" + Attribute("Cabinet", cabinet) + Attribute("EmbedCab", embed_cabinet ? "yes" : "no") +
         "/>\n";
  for (const auto& [property, value] : properties)
    xml += "<Property" + Attribute("Id", property) + Attribute("Value", value) + "/>\n";
  xml += FoldersXml(*this);
  for (const TestFeature& feature : features) {
    // Every feature is written at level 1; AddFeatureCondition can change levels later.
    xml += "<Feature" + Attribute("Id", feature.id) + " Level=\"1\">";
    for (const std::string& component : feature.components) xml += "<ComponentRef" + Attribute("Id", component) + "/>";
    xml += "</Feature>\n";
  }
  return xml + "</Product>\n</Wix>\n";
}

std::string TestProduct::Build(const std::string& folder, const std::string& package_name) const {
  std::map<std::string, std::string> sources;
  for (const TestComponent& component : components)
    for (const TestFile& file : component.files) sources[file.source] = file.content;
  const std::vector<std::string> wixl_arguments =
      x64 ? std::vector<std::string>{"-a", "x64"} : std::vector<std::string>{};
  std::string package = BuildPackage(folder, package_name, Wxs(), sources, wixl_arguments);
  // wixl draws its own package code, so a requested one is written into the built package
  // afterwards.
  if (!package_code.empty()) SetPackageCode(package, package_code);
  return package;
}

TestFile& TestProduct::File(const std::string& id) {
  for (TestComponent& component : components)
    for (TestFile& file : component.files)
      if (file.id == id) return file;
  throw std::out_of_range("no file " + id + " in " + name);
}

TestProduct OneFileProduct(const std::string& product_code, const std::string& name) {
  // Only the product code and name vary; the upgrade code and component GUID are fixed, so all
  // products from this helper share one upgrade code.
  return {.product_code = product_code,
          .upgrade_code = "{0D5C1B2A-3E4F-4A5B-9C6D-7E8F9A0B1C2D}",
          .name = name,
          .components = {{.id = "Main",
                          .guid = "{0D5C1B2A-3E4F-4A5B-9C6D-7E8F9A0B1C2E}",
                          .files = {{"main.txt", "main.txt", "main"}}}},
          .features = {{"Complete", {"Main"}}}};
}

}  // namespace quillset::testing
