/*
 * Turns msiexec-style arguments into Options and runs them against an installer function table.
 * ParseOptions skips a leading msiexec program name and collects the PROPERTY=VALUE arguments into
 * one quoted command-line string. It accepts exactly one install, remove or repair switch with its
 * package or product code, plus quiet and log switches. Run then turns the internal interface off
 * and, unless quiet, prints action, error and warning messages to the stream. It enables the log,
 * settles which package to run and which properties the operation needs, and returns the result of
 * MsiInstallProductA.
 */
#include "tools/msiexec/msiexec_command.h"

#include <ostream>

#include "platform/package_facts.h"
#include "platform/text_case.h"

namespace quillset::msiexec {

namespace {

// A lone "/" or "-" is not a switch, so it falls to the property check and is refused there.
bool IsSwitch(const std::string& argument) { return argument.size() > 1 && (argument[0] == '/' || argument[0] == '-'); }

// A PROPERTY=VALUE argument as the installer's command line writes it.
std::string Quoted(const std::string& assignment) {
  // ParseOptions passes only arguments holding '=' after at least one character, so equals is a
  // real position here.
  size_t equals = assignment.find('=');
  std::string value = assignment.substr(equals + 1);
  // A value with no space, tab or quote passes unchanged. An empty value is still quoted, so A=
  // becomes A="" and A=x y becomes A="x y", with each inner quote doubled.
  if (!value.empty() && value.find_first_of(" \t\"") == std::string::npos) return assignment;
  std::string quoted = assignment.substr(0, equals + 1) + "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The log mode of "*" and of no letters: every message but the files-in-use questions, without
// the verbose and extra debugging output.
constexpr platform::DWORD kDefaultLogMode =
    (platform::msi::kLogModeVerbose - 1) & ~platform::msi::FilterBit(platform::msi::kMessageFilesInUse);

// The log mode of msiexec's letters.
bool LogMode(const std::string& letters, platform::DWORD& mode, platform::DWORD& attributes) {
  using namespace platform::msi;
  // Each letter ORs in one message filter bit, a verbose or debug mode bit, or a log attribute,
  // and any unknown letter fails the whole switch.
  for (char letter : letters) {
    switch (platform::LowerAscii(letter)) {
      case 'm': mode |= FilterBit(kMessageFatalExit); break;
      case 'e': mode |= FilterBit(kMessageError); break;
      case 'w': mode |= FilterBit(kMessageWarning); break;
      case 'u': mode |= FilterBit(kMessageUser); break;
      case 'i': mode |= FilterBit(kMessageInfo); break;
      case 'o': mode |= FilterBit(kMessageOutOfDiskSpace); break;
      case 'a': mode |= FilterBit(kMessageActionStart); break;
      case 'r': mode |= FilterBit(kMessageActionData); break;
      case 'c': mode |= FilterBit(kMessageCommonData); break;
      case 'p': mode |= FilterBit(kMessageProgress); break;  // the property dump
      case 'v': mode |= kLogModeVerbose; break;
      case 'x': mode |= kLogModeExtraDebug; break;
      case '*': mode |= kDefaultLogMode; break;
      case '+': attributes |= kLogAttributesAppend; break;
      case '!': attributes |= kLogAttributesFlushEachLine; break;
      default: return false;
    }
  }
  // When no letter set a mode bit (no letters, or only + and !), the default applies, so /l+ logs
  // like /l*+.
  if (mode == 0) mode = kDefaultLogMode;
  return true;
}

// Context for the external UI callback: Handle casts its void* back to a Printer and writes to its
// stream.
struct Printer {
  std::ostream* out;
  static int Handle(void* context, platform::UINT type, platform::LPCSTR text) {
    auto* printer = static_cast<Printer*>(context);
    // Only the masked message kind decides printing: action starts, errors, fatal exits and
    // warnings each print one line and every other kind is dropped.
    platform::UINT kind = type & platform::msi::kMessageTypeMask;
    if (kind == platform::msi::kMessageActionStart) *printer->out << text << "\n";
    if (kind == platform::msi::kMessageError || kind == platform::msi::kMessageFatalExit ||
        kind == platform::msi::kMessageWarning)
      *printer->out << text << "\n";
    // The answer is always OK, so no message waits on a choice.
    return platform::msi::kIdOk;
  }
};

// Only the shape is checked, 38 characters between braces as a braced GUID has; the characters
// inside are not validated.
bool IsProductCode(const std::string& text) { return text.size() == 38 && text.front() == '{' && text.back() == '}'; }

// The program's own name, as the whole command line of an uninstall entry starts.
bool IsProgramName(const std::string& argument) {
  // With no separator, find_last_of gives npos and npos + 1 wraps to 0, so the whole argument is
  // taken; C:\Windows\MsiExec.EXE yields msiexec.exe.
  const std::string name = platform::LowerCase(argument.substr(argument.find_last_of("/\\") + 1));
  return name == "msiexec.exe" || name == "msiexec";
}

// Every letter after /f must be one of these.
constexpr char kRepairLetters[] = "poedcaumsv";

}  // namespace

bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
  // The program name is recognised only in first position.
  const size_t first = !arguments.empty() && IsProgramName(arguments[0]) ? 1 : 0;
  for (size_t i = first; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!IsSwitch(argument)) {
      // A non-switch argument must be an assignment with a non-empty name.
      if (argument.find('=') == std::string::npos || argument.front() == '=') {
        error = "unexpected argument: " + argument;
        return false;
      }
      // Assignments are joined by single spaces in the order given.
      options.properties += (options.properties.empty() ? "" : " ") + Quoted(argument);
      continue;
    }
    // A product code glued to its switch ("/X{…}") is the switch's target.
    const size_t brace = argument.find('{');
    // glued keeps the brace and everything after it, and name is the lower-cased text between the
    // switch sign and the brace, so /X{…} gives name x.
    const std::string glued = brace == std::string::npos ? "" : argument.substr(brace);
    const std::string name = platform::LowerCase(argument.substr(1, brace == std::string::npos ? std::string::npos : brace - 1));
    Options::Operation operation = Options::Operation::kNone;
    if (name == "i" || name == "package") {
      operation = Options::Operation::kInstall;
    } else if (name == "x" || name == "uninstall") {
      operation = Options::Operation::kRemove;
    } else if (name[0] == 'f') {
      // A bare /f means "omus"; letters are kept lower case, so /fA gives "a".
      operation = Options::Operation::kRepair;
      options.reinstall_mode = name.size() > 1 ? name.substr(1) : "omus";
      if (options.reinstall_mode.find_first_not_of(kRepairLetters) != std::string::npos) {
        error = "bad repair letters: " + argument;
        return false;
      }
    } else if (!glued.empty()) {
      // A glued product code is allowed only on /i, /x and /f, so /q{…} is refused.
      error = "unknown switch: " + argument;
      return false;
    } else if (name[0] == 'q') {
      // Any switch beginning with q, such as /qn or /qb, only sets quiet.
      options.quiet = true;
      continue;
    } else if (name[0] == 'l') {
      // The log switch consumes the next argument as its path, so that argument must exist.
      if (i + 1 >= arguments.size() || !LogMode(name.substr(1), options.log_mode, options.log_attributes)) {
        error = "bad log switch: " + argument;
        return false;
      }
      options.log = arguments[++i];
      continue;
    } else {
      error = "unknown switch: " + argument;
      return false;
    }
    // A second operation switch is refused even when it repeats the first.
    if (options.operation != Options::Operation::kNone) {
      error = "only one of /i, /x and /f may be given";
      return false;
    }
    if (glued.empty() && i + 1 >= arguments.size()) {
      error = argument + " needs a package or a product code";
      return false;
    }
    options.operation = operation;
    // A separate target is the next argument, whatever it looks like.
    options.target = glued.empty() ? arguments[++i] : glued;
  }
  // Quiet, log or properties alone give nothing to run, so the line is refused.
  if (options.operation == Options::Operation::kNone) {
    error = "nothing to do: give /i, /x or /f with a package or a product code";
    return false;
  }
  return true;
}

platform::UINT Run(const Options& options, platform::InstallerFunctions& msi,
                   const std::function<std::string(const std::string&)>& to_windows, std::ostream& out) {
  using namespace platform::msi;
  using Operation = Options::Operation;
  Printer printer{&out};
  // The internal UI is always set to none; quiet only decides whether the printer is attached.
  msi.MsiSetInternalUI(kUiLevelNone, nullptr);
  if (!options.quiet) msi.MsiSetExternalUIA(Printer::Handle, 0x7FDF, &printer);
  // The log path is converted like a package path, and a log that cannot be enabled ends the run
  // with its code before anything is installed.
  if (!options.log.empty()) {
    platform::UINT logged = msi.MsiEnableLogA(options.log_mode, to_windows(options.log).c_str(), options.log_attributes);
    if (logged != kSuccess) return logged;
  }
  // A target shaped like a product code is taken as one; anything else is a host path converted to
  // a Windows path.
  const bool by_code = IsProductCode(options.target);
  std::string package = by_code ? "" : to_windows(options.target);
  std::string product = by_code ? options.target : "";
  if (options.operation == Operation::kRepair) {
    // For a repair from a package, the product code is read from that package, and a nonzero read
    // result is returned as it is.
    if (platform::UINT read = by_code ? kSuccess : platform::ProductCodeOf(msi, package, product)) return read;
    // Any product state other than kStateDefault ends a repair with kErrorUnknownProduct.
    if (msi.MsiQueryProductStateA(product.c_str()) != kStateDefault) return kErrorUnknownProduct;
  }
  if (by_code) {
    // Only a repair whose letters include v reads from the source: the package path is then
    // InstallSource followed by PackageName. Otherwise folder stays empty and the kept
    // LocalPackage path is used alone.
    const bool from_source = options.operation == Operation::kRepair && options.reinstall_mode.find('v') != std::string::npos;
    std::string folder, name;
    platform::UINT found = from_source ? platform::ProductInfo(msi, product, "InstallSource", folder) : kSuccess;
    if (found == kSuccess) found = platform::ProductInfo(msi, product, from_source ? "PackageName" : "LocalPackage", name);
    if (found != kSuccess) return found;
    package = folder + name;
  }
  std::string command_line = options.properties;
  switch (options.operation) {
    case Operation::kRemove:
      // REMOVE=ALL is put before the user's properties.
      command_line = "REMOVE=ALL " + command_line;
      break;
    case Operation::kRepair:
      // A repair replaces the properties entirely, so PROPERTY=VALUE arguments have no effect on
      // it.
      command_line = "REINSTALL=ALL REINSTALLMODE=" + options.reinstall_mode;
      break;
    case Operation::kInstall:
      // The notice is only printed; the maintenance run still happens and its result is returned.
      if (by_code && command_line.empty() && !options.quiet)
        out << "The product " << product << " is installed; a maintenance run without properties changes nothing. "
            << "Give /x to remove it, /f to repair it, or ADDLOCAL=/REMOVE= to change its features.\n";
      break;
    case Operation::kNone:
      break;
  }
  return msi.MsiInstallProductA(package.c_str(), command_line.c_str());
}

}  // namespace quillset::msiexec
