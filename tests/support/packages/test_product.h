// Small products described as data, written out as .wxs text and built with wixl. Everything
// lands in the package as wixl writes it; what wixl cannot write is edited in afterwards
// (package_fixture.h). Every member that a product may leave out has an initializer, so that a
// designated initializer names only what the product has.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillset::testing {

// Installed under the last part of its source path.
struct TestFile {
  std::string id;      // the File table's key
  std::string source;  // relative to the build folder
  std::string content;
};

struct TestRegistryValue {
  std::string root;  // "HKLM", "HKCU"
  std::string key;
  std::string name;
  std::string type;  // "string", "integer"
  std::string value;
};

struct TestShortcut {
  std::string id, name, description, target;
};

// The key path is the first file, or without files the first registry value. A component with
// neither only creates its folder.
struct TestComponent {
  std::string id, guid;
  std::string directory = "INSTALLDIR";
  std::vector<TestFile> files = {};
  std::vector<TestRegistryValue> registry_values = {};
  std::vector<TestShortcut> shortcuts = {};
  bool win64 = false;
};

// A folder below INSTALLDIR, another test folder, or a standard folder such as ProgramMenuFolder.
struct TestDirectory {
  std::string id, parent, name;
};

struct TestFeature {
  std::string id;
  std::vector<std::string> components = {};  // at level 1
};

struct TestProduct {
  std::string product_code, upgrade_code;
  std::string package_code = "";  // empty: the one wixl draws
  std::string name;  // also INSTALLDIR's, in ProgramFilesFolder
  std::string version = "1.0.0";
  std::string manufacturer = "Maker";
  bool x64 = false;  // the template's platform: wixl takes it from its command line
  std::string cabinet = "product.cab";
  bool embed_cabinet = true;  // when false wixl writes no cabinet at all
  // The usual major upgrade: older versions of the upgrade code are removed (RemoveExistingProducts
  // after InstallValidate), a newer one installed refuses this one by a launch condition.
  bool major_upgrade = false;
  std::vector<std::pair<std::string, std::string>> properties = {};
  std::vector<TestDirectory> directories = {};
  // In the package's order, which is also the order of the File table's sequence numbers; the
  // components of one folder are listed together.
  std::vector<TestComponent> components = {};
  std::vector<TestFeature> features = {};

  std::string Wxs() const;
  // Writes the files and <name>.wxs into folder and answers the host path of <folder>/<name>.msi.
  std::string Build(const std::string& folder, const std::string& package_name) const;
  // Throws std::out_of_range when no component has the file.
  TestFile& File(const std::string& id);
};

// The smallest product: one feature, one component with main.txt ("main") in an embedded
// cabinet, installed to Program Files\<name>.
TestProduct OneFileProduct(const std::string& product_code, const std::string& name);

}  // namespace quillset::testing
