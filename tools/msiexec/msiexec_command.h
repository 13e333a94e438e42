// The msiexec command line over an installer table. Switches are taken with "/" or "-" in any
// case:
//
//   /i PACKAGE          installs the package, or runs it again for its installed product (a
//                       maintenance run: ADDLOCAL=, REMOVE=, REINSTALL= … say what changes)
//   /i PRODUCT-CODE     the maintenance run of an installed product over its kept package;
//                       1605 for a product that is not installed. There is no interface here
//                       to choose from, so without properties it changes nothing and answers
//                       0, saying so unless /q is given: /x removes, /f repairs
//   /x PACKAGE-or-CODE  removes the product (REMOVE=ALL)
//   /f[letters] PACKAGE-or-CODE
//                       repairs an installed product (1605 when it is not installed): the
//                       letters become REINSTALLMODE with REINSTALL=ALL, and PROPERTY=VALUE
//                       arguments are ignored. p missing files only, o older or missing
//                       (without o, e or d, o applies), e equal or older, d another version,
//                       c also a damaged file (same version, other size), a every file,
//                       u user registry, m machine registry, s shortcuts, v from the source
//                       package, which is kept again; "omus" when no letter is given. Over a
//                       product code the kept package is run (with v the one it was installed
//                       from), over a package that package
//   /q…                 no interface: messages are then not printed
//   /l[letters] LOG     the installer's log: i w e a r u c m o p v x, * for all but v and x,
//                       + append, ! flush each line
//   PROPERTY=VALUE      public properties of the installation
//
// A product code may be glued to its switch as uninstall entries write it ("/X{…}",
// "/fa{…}"), and the program's own name may come first ("MsiExec.exe /I{…}" split into
// arguments). A command line msiexec would refuse answers 1639.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/installer.h"

namespace quillset::msiexec {

struct Options {
  enum class Operation { kNone, kInstall, kRemove, kRepair } operation = Operation::kNone;
  std::string target;  // package path as given, or a product code
  std::string reinstall_mode;  // the /f letters in lower case
  bool quiet = false;
  std::string log;
  platform::DWORD log_mode = 0;
  platform::DWORD log_attributes = 0;
  std::string properties;  // the installer command line built from the PROPERTY=VALUE arguments
};

// False with an error text for a command line msiexec would refuse.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);

// Runs the operation; answers the installer's result code. to_windows maps a path typed on
// the host to the installer's Windows path.
platform::UINT Run(const Options& options, platform::InstallerFunctions& msi,
                   const std::function<std::string(const std::string&)>& to_windows, std::ostream& out);

}  // namespace quillset::msiexec
