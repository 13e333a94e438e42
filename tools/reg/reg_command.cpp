/*
 * Implements a reg-style command over a platform::Registry. RunReg handles help, parses every
 * argument after the verb once into Switches, and passes them to a Command whose method is picked
 * by the upper-cased verb. Query, Add, Delete, Export and Import parse key names into a root and
 * subkey, then open or create keys in the chosen 32- or 64-bit view. They report through the
 * Console's out and err streams. Registry errors become Failure exceptions through Check and end
 * as one line on err with status 1. Confirmations read a line from the console input unless /f or
 * /y is given, and Export and Import convert between the registry and .reg text through
 * WriteRegFile and ParseRegFile.
 */
#include "tools/reg/reg_command.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/text_case.h"
#include "tools/reg/reg_file.h"

namespace quillset::reg {

namespace {

using platform::RegistryKey;
using platform::RegistryValue;
using platform::RootKey;
using platform::UpperCase;

// Printed to out by each add, delete, export and import that finishes.
const char* const kSuccess = "The operation completed successfully.";
const char* const kNotFound = "ERROR: The system was unable to find the specified registry key or value.";

// A Failure carries its message in final form and RunReg prints it unchanged, while other
// exceptions get an ERROR: prefix.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct KeyName {
  RootKey root;
  std::string root_name;  // the long form, "HKEY_LOCAL_MACHINE"
  std::string subkey;
  // The root alone is shown when there is no subkey, as for HKLM.
  std::string Full() const { return subkey.empty() ? root_name : root_name + "\\" + subkey; }
};

KeyName ParseKeyName(const std::string& text) {
  static const struct {
    const char* short_name;
    const char* long_name;
    RootKey root;
  } kRoots[] = {
      {"HKLM", "HKEY_LOCAL_MACHINE", RootKey::kLocalMachine}, {"HKCU", "HKEY_CURRENT_USER", RootKey::kCurrentUser},
      {"HKCR", "HKEY_CLASSES_ROOT", RootKey::kClassesRoot},   {"HKU", "HKEY_USERS", RootKey::kUsers},
      {"HKCC", "HKEY_CURRENT_CONFIG", RootKey::kCurrentConfig},
  };
  size_t slash = text.find('\\');
  std::string root = UpperCase(text.substr(0, slash));
  std::string subkey = slash == std::string::npos ? "" : text.substr(slash + 1);
  while (!subkey.empty() && subkey.back() == '\\') subkey.pop_back();
  for (const auto& entry : kRoots)
    if (root == entry.short_name || root == entry.long_name) return {entry.root, entry.long_name, subkey};
  // An unknown root, including an empty text, throws before any key is opened.
  throw Failure("ERROR: Invalid key name.");
}

std::string ResultText(int32_t result) {
  switch (result) {
    case platform::kRegFileNotFound:
      return kNotFound;
    case platform::kRegAccessDenied:
      return "ERROR: Access is denied.";
    default:
      // Other codes are shown as decimal numbers.
      return "ERROR: The registry answered error " + std::to_string(result) + ".";
  }
}

// Any result but kRegOk throws and so ends the whole command.
void Check(int32_t result) {
  if (result != platform::kRegOk) throw Failure(ResultText(result));
}

// A function-local static built on first use. Add looks its upper-cased /t names up here, so only
// these seven type names are accepted.
const std::map<std::string, uint32_t>& TypeNames() {
  static const std::map<std::string, uint32_t> kTypes = {
      {"REG_NONE", platform::kRegNone},       {"REG_SZ", platform::kRegSz},       {"REG_EXPAND_SZ", platform::kRegExpandSz},
      {"REG_BINARY", platform::kRegBinary},   {"REG_DWORD", platform::kRegDword}, {"REG_MULTI_SZ", platform::kRegMultiSz},
      {"REG_QWORD", platform::kRegQword},
  };
  return kTypes;
}

// A linear search by value; a type not in the table shows its number instead.
std::string TypeName(uint32_t type) {
  for (const auto& [name, value] : TypeNames())
    if (value == type) return name;
  return "REG_UNKNOWN(" + std::to_string(type) + ")";
}

// Bytes are read little-endian by shifting in the last byte first, so the bytes 01 02 give 0x0201.
uint64_t LittleEndian(const std::string& data) {
  uint64_t number = 0;
  for (size_t i = data.size(); i-- > 0;) number = (number << 8) | static_cast<unsigned char>(data[i]);
  return number;
}

// Two upper-case hex digits per byte with no separators; empty data gives an empty string.
std::string HexText(const std::string& data) {
  std::string text;
  char byte[3];
  for (unsigned char c : data) {
    std::snprintf(byte, sizeof byte, "%02X", c);
    text += byte;
  }
  return text;
}

// Value data the way the query lists them.
std::string DisplayData(const RegistryValue& value) {
  char number[24];
  // REG_SZ and REG_EXPAND_SZ are shown as stored and DWORD and QWORD values as numbers; string
  // lists get their terminators made visible.
  switch (value.type) {
    case platform::kRegSz:
    case platform::kRegExpandSz:
      return value.data;
    case platform::kRegDword:
    case platform::kRegQword:
      // A DWORD or QWORD of the wrong byte length falls through to the hex dump.
      if (value.data.size() == (value.type == platform::kRegDword ? 4u : 8u)) {
        // The number is shown in lower-case hex after 0x, so the DWORD bytes 10 00 00 00 show as
        // 0x10.
        std::snprintf(number, sizeof number, "0x%llx", static_cast<unsigned long long>(LittleEndian(value.data)));
        return number;
      }
      break;
    case platform::kRegMultiSz: {
      // Trailing terminators are dropped and inner ones shown as the two characters \0, so a NUL b
      // NUL NUL shows as a\0b.
      std::string text = value.data;
      while (!text.empty() && text.back() == '\0') text.pop_back();
      std::string shown;
      for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
      return shown;
    }
  }
  // Binary, none and unknown types, and numbers of the wrong length, are shown as hex.
  return HexText(value.data);
}

// Data given on the command line, converted for its type.
std::string CommandLineData(uint32_t type, const std::string& data, char separator) {
  switch (type) {
    case platform::kRegDword:
    case platform::kRegQword: {
      // Hex needs 0x or 0X and at least one more character; "0x" alone stays decimal, and its x is
      // then rejected as a digit.
      bool hex = data.size() > 2 && data[0] == '0' && (data[1] == 'x' || data[1] == 'X');
      std::string digits = hex ? data.substr(2) : data;
      // limit caps a DWORD at 32 bits and a QWORD at 64 bits.
      uint64_t number = 0, limit = type == platform::kRegDword ? 0xFFFFFFFFull : ~0ull;
      if (digits.empty()) throw Failure("ERROR: Invalid number: \"" + data + "\".");
      for (char c : digits) {
        // Hex letters count only after the hex prefix, so a decimal "1a" is rejected.
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c)) ? platform::LowerAscii(c) - 'a' + 10 : -1;
        uint64_t base = hex ? 16 : 10;
        // The digit is rejected exactly when number * base + digit would pass limit. For a DWORD,
        // "4294967295" ends with 429496729 <= (4294967295 - 5) / 10 and is accepted, while
        // "4294967296" ends with 429496729 > 429496728 and throws.
        if (digit < 0 || number > (limit - static_cast<uint64_t>(digit)) / base)
          throw Failure("ERROR: Invalid number: \"" + data + "\".");
        number = number * base + static_cast<uint64_t>(digit);
      }
      std::string bytes;
      // The value is stored little-endian in exactly 4 or 8 bytes.
      for (int i = 0; i < (type == platform::kRegDword ? 4 : 8); ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
      return bytes;
    }
    case platform::kRegBinary:
    case platform::kRegNone: {
      // Binary data is bare hex pairs without prefix or separators, and empty data gives an empty
      // value.
      if (data.size() % 2) throw Failure("ERROR: Binary data needs an even number of hex digits.");
      std::string bytes;
      for (size_t i = 0; i < data.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(data[i])) || !std::isxdigit(static_cast<unsigned char>(data[i + 1])))
          throw Failure("ERROR: Invalid binary data: \"" + data + "\".");
        // stoi in base 16 reads the two digits already checked as hex.
        bytes += static_cast<char>(std::stoi(data.substr(i, 2), nullptr, 16));
      }
      return bytes;
    }
    case platform::kRegMultiSz: {
      // Strings are separated by "\0" or by the given separator character.
      std::string bytes;
      for (size_t i = 0; i < data.size(); ++i) {
        // With a separator, each occurrence of it ends a string; without one, the two characters
        // \0 do, so a\0b gives a, NUL, b.
        if (separator ? data[i] == separator : (data[i] == '\\' && i + 1 < data.size() && data[i + 1] == '0')) {
          bytes += '\0';
          if (!separator) ++i;
        } else {
          bytes += data[i];
        }
      }
      // A non-empty list gets two NULs appended, so "a" is stored as a NUL NUL; empty data stores
      // a single NUL.
      return data.empty() ? std::string(1, '\0') : bytes + std::string(2, '\0');
    }
  }
  // Other types, REG_SZ and REG_EXPAND_SZ among them, are stored as typed, with no terminator
  // added here.
  return data;
}

// The parsed switches of one command.
struct Switches {
  std::vector<std::string> positional;
  std::optional<std::string> value_name;  // /v NAME, or "" for /ve
  bool all_values = false;                // /va
  bool recurse = false;                   // /s (query)
  bool force = false;                     // /f, /y
  // type is kept upper-cased, and separator is only set by /s under add.
  std::optional<std::string> type, data, separator;
  // This view is used unless /reg:32 is given; the last /reg switch wins.
  uint32_t view = platform::kKeyWow64_64Key;  // a 64-bit reg command's own view
};

Switches ParseSwitches(const std::vector<std::string>& arguments) {
  Switches switches;
  // Parsing starts at 1 and so skips the verb. Switch names match case-insensitively, and next
  // consumes the following argument as the switch's value, throwing when there is none.
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    std::string folded = UpperCase(argument);
    auto next = [&]() -> std::string {
      if (i + 1 >= arguments.size()) throw Failure("ERROR: Invalid syntax: " + argument + " needs a value.");
      return arguments[++i];
    };
    if (folded == "/V") {
      switches.value_name = next();
    } else if (folded == "/VE") {
      switches.value_name = "";
    } else if (folded == "/VA") {
      switches.all_values = true;
    } else if (folded == "/S") {
      // /s takes a separator under add and means recursion under every other verb.
      if (UpperCase(arguments[0]) == "ADD") switches.separator = next();
      else switches.recurse = true;
    } else if (folded == "/F" || folded == "/Y") {
      switches.force = true;
    } else if (folded == "/T") {
      switches.type = UpperCase(next());
    } else if (folded == "/D") {
      switches.data = next();
    } else if (folded == "/REG:32") {
      switches.view = platform::kKeyWow64_32Key;
    } else if (folded == "/REG:64") {
      switches.view = platform::kKeyWow64_64Key;
    } else {
      // Anything unrecognised, unknown switches included, is positional, so it surfaces later as a
      // wrong key count or an invalid key name.
      switches.positional.push_back(argument);  // a key or a host file path such as /tmp/x.reg
    }
  }
  return switches;
}

class Command {
 public:
  Command(platform::Registry& registry, Console& console, Switches switches)
      : registry_(registry), console_(console), switches_(std::move(switches)) {}

  // With /v or /ve only that value prints, failing when it is missing; otherwise the key's values
  // and subkeys print, recursively with /s.
  int Query() {
    KeyName key = OnePositionalKey();
    // Open adds the selected view to the read access.
    auto handle = Open(key, platform::kKeyRead);
    if (switches_.value_name) {
      RegistryValue value;
      Check(handle->QueryValue(*switches_.value_name, &value));
      console_.out << "\n" << key.Full() << "\n";
      PrintValue(value);
      console_.out << "\n";
      return 0;
    }
    PrintKey(key.Full(), *handle, key);
    return 0;
  }

  // The key is created or opened first, so add KEY without /v or /ve only makes sure the key
  // exists.
  int Add() {
    KeyName key = OnePositionalKey();
    std::unique_ptr<RegistryKey> handle;
    Check(registry_.CreateKey(key.root, key.subkey, platform::kKeyAllAccess | switches_.view, &handle));
    if (switches_.value_name) {
      // The type defaults to REG_SZ, and a missing /d means empty data, which for REG_MULTI_SZ
      // becomes a single NUL.
      uint32_t type = platform::kRegSz;
      if (switches_.type) {
        auto found = TypeNames().find(*switches_.type);
        if (found == TypeNames().end()) throw Failure("ERROR: Invalid type: " + *switches_.type + ".");
        type = found->second;
      }
      // A separator longer than one character is refused before any data is converted.
      if (switches_.separator && switches_.separator->size() != 1)
        throw Failure("ERROR: The separator must be one character.");
      RegistryValue value{*switches_.value_name, type,
                          CommandLineData(type, switches_.data.value_or(""), switches_.separator ? (*switches_.separator)[0] : 0)};
      RegistryValue existing;
      // The overwrite question is asked only when the value already exists, and /f skips it.
      if (handle->QueryValue(value.name, &existing) == platform::kRegOk &&
          !Confirm("Value " + ShownName(value.name) + " exists, overwrite(Yes/No)? "))
        return Cancelled();
      Check(handle->SetValue(value));
    }
    console_.out << kSuccess << "\n";
    return 0;
  }

  int Delete() {
    KeyName key = OnePositionalKey();
    // Without /v, /ve or /va the whole key tree is deleted after one confirmation.
    if (!switches_.value_name && !switches_.all_values) {
      if (!Confirm("Permanently delete the registry key " + key.Full() + " (Yes/No)? ")) return Cancelled();
      Check(registry_.DeleteTree(key.root, key.subkey, switches_.view));
    } else {
      auto handle = Open(key, platform::kKeyAllAccess);
      std::vector<std::string> names;
      // /va takes precedence over /v: the names then come from enumerating the key's values.
      if (switches_.all_values) {
        std::vector<RegistryValue> values;
        Check(handle->EnumValues(&values));
        for (const auto& value : values) names.push_back(value.name);
      } else {
        names.push_back(*switches_.value_name);
      }
      // names[0] is read only in the /v branch, where exactly one name was pushed.
      std::string what = switches_.all_values ? "all values under the registry key " + key.Full()
                                              : "the registry value " + ShownName(names[0]);
      if (!Confirm("Delete " + what + " (Yes/No)? ")) return Cancelled();
      // Values are deleted in order, and a failure stops there with the earlier deletions already
      // done.
      for (const auto& name : names) Check(handle->DeleteValue(name));
    }
    console_.out << kSuccess << "\n";
    return 0;
  }

  // The whole tree is collected before the file is touched, so a read error leaves an existing
  // file as it was.
  int Export() {
    if (switches_.positional.size() != 2) throw Failure("ERROR: Invalid syntax: export KEY FILE [/y].");
    KeyName key = ParseKeyName(switches_.positional[0]);
    const std::string& file = switches_.positional[1];
    auto handle = Open(key, platform::kKeyRead);
    std::vector<RegFileKey> keys;
    Collect(key.Full(), key, *handle, keys);
    // Existence is probed by opening the file for reading, and only an existing file asks to be
    // overwritten; /y or /f skip the question.
    if (std::ifstream(file) && !Confirm("File " + file + " already exists. Overwrite (Yes/No)? ")) return Cancelled();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << WriteRegFile(keys);
    if (!out.flush()) throw Failure("ERROR: Cannot write " + file + ".");
    console_.out << kSuccess << "\n";
    return 0;
  }

  int Import() {
    if (switches_.positional.size() != 1) throw Failure("ERROR: Invalid syntax: import FILE.");
    const std::string& file = switches_.positional[0];
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure("ERROR: Cannot open " + file + ".");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<RegFileKey> keys;
    try {
      keys = ParseRegFile(bytes.str());
    } catch (const RegFileError& error) {
      throw Failure("ERROR: " + file + ": " + error.what());
    }
    // Every key name is checked before anything changes.
    std::vector<KeyName> names;
    for (const auto& key : keys) names.push_back(ParseKeyName(key.name));
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].remove) {
        // A removal entry deletes the whole tree, and a key that is already missing is accepted.
        int32_t result = registry_.DeleteTree(names[i].root, names[i].subkey, switches_.view);
        if (result != platform::kRegFileNotFound) Check(result);
        continue;
      }
      std::unique_ptr<RegistryKey> handle;
      Check(registry_.CreateKey(names[i].root, names[i].subkey, platform::kKeyAllAccess | switches_.view, &handle));
      for (const auto& value : keys[i].values) {
        int32_t result = value.remove ? handle->DeleteValue(value.value.name) : handle->SetValue(value.value);
        // Deleting a value that is absent is accepted, and any other failure stops the import with
        // the earlier keys already written.
        if (!(value.remove && result == platform::kRegFileNotFound)) Check(result);
      }
    }
    console_.out << kSuccess << "\n";
    return 0;
  }

 private:
  KeyName OnePositionalKey() {
    if (switches_.positional.size() != 1) throw Failure("ERROR: Invalid syntax: expected one key name.");
    return ParseKeyName(switches_.positional[0]);
  }

  std::unique_ptr<RegistryKey> Open(const KeyName& key, uint32_t access) {
    std::unique_ptr<RegistryKey> handle;
    Check(registry_.OpenKey(key.root, key.subkey, access | switches_.view, &handle));
    return handle;
  }

  // The child keeps the parent's root; under a bare root, the child's name is the whole subkey.
  // Children are opened read-only.
  std::unique_ptr<RegistryKey> OpenChild(const KeyName& parent, const std::string& name, KeyName* child) {
    *child = {parent.root, parent.root_name, parent.subkey.empty() ? name : parent.subkey + "\\" + name};
    return Open(*child, platform::kKeyRead);
  }

  // The unnamed default value is shown as (Default).
  static std::string ShownName(const std::string& name) { return name.empty() ? "(Default)" : name; }

  // Name, type and data are set off by four spaces each.
  void PrintValue(const RegistryValue& value) {
    console_.out << "    " << ShownName(value.name) << "    " << TypeName(value.type) << "    " << DisplayData(value) << "\n";
  }

  // Values print before subkeys. Without /s only the subkey paths follow, after one blank line.
  // With /s each subkey is opened and printed in full in turn, depth-first.
  void PrintKey(const std::string& full, RegistryKey& handle, const KeyName& key) {
    std::vector<RegistryValue> values;
    std::vector<std::string> subkeys;
    Check(handle.EnumValues(&values));
    Check(handle.EnumSubKeys(&subkeys));
    console_.out << "\n" << full << "\n";
    for (const auto& value : values) PrintValue(value);
    if (!switches_.recurse) {
      if (!subkeys.empty()) console_.out << "\n";
      for (const auto& name : subkeys) console_.out << full << "\\" << name << "\n";
      return;
    }
    for (const auto& name : subkeys) {
      KeyName child_name;
      auto child = OpenChild(key, name, &child_name);
      PrintKey(full + "\\" + name, *child, child_name);
    }
  }

  // The tree is walked depth-first with each parent entry before its children, which is the order
  // handed to WriteRegFile, and every value is marked as not a removal.
  void Collect(const std::string& full, const KeyName& key, RegistryKey& handle, std::vector<RegFileKey>& keys) {
    RegFileKey entry{full, false, {}};
    std::vector<RegistryValue> values;
    std::vector<std::string> subkeys;
    Check(handle.EnumValues(&values));
    Check(handle.EnumSubKeys(&subkeys));
    for (auto& value : values) entry.values.push_back({false, std::move(value)});
    keys.push_back(std::move(entry));
    for (const auto& name : subkeys) {
      KeyName child_name;
      auto child = OpenChild(key, name, &child_name);
      Collect(full + "\\" + name, child_name, *child, keys);
    }
  }

  // Only Y or YES in any case confirms; end of input leaves the answer empty, which cancels.
  bool Confirm(const std::string& question) {
    if (switches_.force) return true;
    console_.out << question << std::flush;
    std::string answer;
    std::getline(console_.in, answer);
    answer = UpperCase(answer);
    return answer == "Y" || answer == "YES";
  }

  // A cancel returns status 1, the same as a failure.
  int Cancelled() {
    console_.out << "The operation was cancelled by the user.\n";
    return 1;
  }

  platform::Registry& registry_;
  Console& console_;
  Switches switches_;
};

const char* const kUsage =
    "Usage:\n"
    "  quillset-reg query KEY [/v NAME | /ve] [/s] [/reg:32 | /reg:64]\n"
    "  quillset-reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f] [/reg:32 | /reg:64]\n"
    "  quillset-reg delete KEY [/v NAME | /ve | /va] [/f] [/reg:32 | /reg:64]\n"
    "  quillset-reg export KEY FILE [/y] [/reg:32 | /reg:64]\n"
    "  quillset-reg import FILE [/reg:32 | /reg:64]\n"
    "KEY is ROOT\\SUBKEY with ROOT one of HKLM, HKCU, HKCR, HKU, HKCC or their long names.\n"
    "Without /reg:32 the 64-bit view is used, as by a 64-bit reg command.\n"
    "QUILLSET_PREFIX names the hermetic machine whose registry is used.\n";

}  // namespace

int RunReg(const std::vector<std::string>& arguments, platform::Registry& registry, Console& console) {
  // Help is matched in exact case as the first argument and prints to out with status 0; no
  // arguments at all print the usage to err with status 1.
  if (arguments.empty() || arguments[0] == "/?" || arguments[0] == "-h" || arguments[0] == "--help") {
    (arguments.empty() ? console.err : console.out) << kUsage;
    return arguments.empty() ? 1 : 0;
  }
  try {
    // Switches are parsed before the verb is checked, so a switch error is reported even for an
    // unknown verb.
    Command command(registry, console, ParseSwitches(arguments));
    std::string verb = UpperCase(arguments[0]);
    if (verb == "QUERY") return command.Query();
    if (verb == "ADD") return command.Add();
    if (verb == "DELETE") return command.Delete();
    if (verb == "EXPORT") return command.Export();
    if (verb == "IMPORT") return command.Import();
    throw Failure("ERROR: Invalid syntax: unknown operation " + arguments[0] + ".");
  } catch (const Failure& failure) {
    console.err << failure.what() << "\n";
    return 1;
  } catch (const std::exception& error) {
    console.err << "ERROR: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace quillset::reg
