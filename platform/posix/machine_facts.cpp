/*
 * Builds the MachineFacts a run reports about its machine and user. HostFacts reads what the host
 * can tell: the effective user, the host name, the locale variables, sysinfo memory, the uname
 * machine and the DMI firmware vendor. Everything else comes from fixed Windows-like defaults.
 * ApplyProfile then overwrites fields from key=value text: each line's key is looked up in kKeys,
 * whose function parses the value and either sets a field or records it in a ProfileReading.
 * Converters throw BadValue, which ApplyProfile turns into a runtime_error naming the line; fields
 * that follow other keys are settled after the last line, so key order does not matter.
 */
#include "platform/posix/machine_facts.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/text_case.h"

namespace quillset::platform::posix {

namespace {

// One row of the locale table. An entry without a territory also matches any territory of its
// language in LanguageIdOfLocale, which is why territory rows must come first.
struct LocaleLanguage {
  const char* locale;  // language, or language_TERRITORY
  uint32_t id;
};

// Territory entries come before their language's default.
constexpr LocaleLanguage kLanguages[] = {
    {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en", 1033},    {"fr_CA", 3084},
    {"fr_BE", 2060}, {"fr_CH", 4108}, {"fr", 1036},    {"de_AT", 3079}, {"de_CH", 2055},
    {"de", 1031},    {"ja", 1041},    {"es_MX", 2058}, {"es", 3082},    {"it", 1040},
    {"nl_BE", 2067}, {"nl", 1043},    {"pt_BR", 1046}, {"pt", 2070},    {"zh_TW", 1028},
    {"zh_HK", 3076}, {"zh", 2052},    {"ko", 1042},    {"ru", 1049},    {"pl", 1045},
    {"cs", 1029},    {"sk", 1051},    {"sv", 1053},    {"da", 1030},    {"fi", 1035},
    {"nb", 1044},    {"no", 1044},    {"nn", 2068},    {"hu", 1038},    {"tr", 1055},
    {"el", 1032},    {"he", 1037},    {"ar", 1025},    {"uk", 1058},    {"ro", 1048},
    {"sl", 1060},    {"hr", 1050},    {"sr", 3098},    {"bg", 1026},    {"th", 1054},
    {"ca", 1027},    {"et", 1061},    {"lv", 1062},    {"lt", 1063},    {"is", 1039},
    {"id", 1057},    {"vi", 1066},    {"hi", 1081},    {"fa", 1065},    {"ms", 1086},
};

// Only blanks, tabs and CR are stripped; getline has already removed the LF, so a CR LF profile
// reads like an LF one.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Case does not matter: "true", "True" and "1" all give true; anything else is nullopt, which
// Boolean turns into BadValue.
std::optional<bool> ParseBool(const std::string& text) {
  const std::string upper = UpperCase(text);
  if (upper == "TRUE" || upper == "1") return true;
  if (upper == "FALSE" || upper == "0") return false;
  return std::nullopt;
}

// At most nine digits, so the value is at most 999999999 and fits uint32_t; stoul can therefore
// neither overflow nor throw. Signs, blanks and ten-digit numbers are rejected.
std::optional<uint32_t> ParseNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return static_cast<uint32_t>(std::stoul(text));
}

// The service pack number a text names: its last run of digits ("Service Pack 2" -> 2).
uint32_t ServicePackNumber(const std::string& text) {
  // "SP 12a" ends its last digit run at the '2'; the loop below walks back to the '1' and gives
  // 12. No digit, or a run longer than nine digits, gives 0.
  size_t end = text.find_last_of("0123456789");
  if (end == std::string::npos) return 0;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
  return ParseNumber(text.substr(begin, end - begin + 1)).value_or(0);
}

// Maps the kernel's machine name to a processor constant; "i386" through "i686" match the
// four-character i?86 test, and anything unlisted is unknown.
uint16_t HostProcessorArchitecture() {
  utsname names{};
  if (uname(&names) != 0) return kProcessorUnknown;
  const std::string machine = names.machine;
  if (machine == "x86_64") return kProcessorAmd64;
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return kProcessorX86;
  if (machine == "ia64") return kProcessorIa64;
  return kProcessorUnknown;
}

// A missing or unreadable file leaves line empty, so the answer is "" and callers simply find no
// match.
std::string FirmwareText(const char* name) {
  std::ifstream in(std::string("/sys/class/dmi/id/") + name);
  std::string line;
  std::getline(in, line);
  return Trim(line);
}

// The firmware names the virtual machine's maker; Virtual PC and its successor share theirs.
VirtualMachine HostVirtualMachine() {
  const std::string vendor = FirmwareText("sys_vendor");
  if (vendor.find("VMware") != std::string::npos) return VirtualMachine::kVmware;
  if (vendor == "Microsoft Corporation" && FirmwareText("product_name") == "Virtual Machine")
    return VirtualMachine::kVirtualPc;
  return VirtualMachine::kNone;
}

// A value the key does not take; the reading adds the line's number.
struct BadValue {
  // Filled in by the converters with the form the key accepts; ApplyProfile adds "expected", the
  // key and the line number.
  std::string expected;
};

bool Boolean(const std::string& text) {
  auto parsed = ParseBool(text);
  if (!parsed) throw BadValue{"TRUE or FALSE"};
  return *parsed;
}

uint32_t Number(const std::string& text) {
  auto parsed = ParseNumber(text);
  if (!parsed) throw BadValue{"a number"};
  return *parsed;
}

// os is taken by value, so only major, minor and build change and the flags set by other keys
// survive. "6.1" gives 6.1.0; "6", "6..1", "" and "6.1.7600.1" all throw.
OsVersion WithVersion(OsVersion os, const std::string& text) {
  uint32_t parts[3] = {0, 0, 0};
  std::istringstream fields(text);
  std::string field;
  int count = 0;
  while (std::getline(fields, field, '.')) {
    auto parsed = ParseNumber(field);
    if (!parsed || count == 3) throw BadValue{"major.minor.build"};
    parts[count++] = *parsed;
  }
  if (count < 2) throw BadValue{"major.minor.build"};
  os.major = parts[0];
  os.minor = parts[1];
  os.build = parts[2];
  return os;
}

// "1280x1024" splits at the 'x' into 1280 and 1024; either side may be up to 100000, which keeps
// the cast to int in range. Depth and dpi are kept.
ScreenFacts WithSize(ScreenFacts screen, const std::string& text) {
  size_t x = text.find_first_of("xX");
  auto width = x == std::string::npos ? std::nullopt : ParseNumber(text.substr(0, x));
  auto height = x == std::string::npos ? std::nullopt : ParseNumber(text.substr(x + 1));
  if (!width || !height || *width > 100000 || *height > 100000) throw BadValue{"WIDTHxHEIGHT"};
  screen.width = static_cast<int>(*width);
  screen.height = static_cast<int>(*height);
  return screen;
}

// Names are matched in any case; otherwise the text must be a number no larger than 0xFFFF so it
// fits the 16-bit architecture field.
uint16_t Processor(const std::string& text) {
  const std::string upper = UpperCase(text);
  if (upper == "X86") return kProcessorX86;
  if (upper == "IA64") return kProcessorIa64;
  if (upper == "AMD64") return kProcessorAmd64;
  auto number = ParseNumber(text);
  if (!number || *number > 0xFFFF) throw BadValue{"X86, IA64, AMD64 or a number"};
  return static_cast<uint16_t>(*number);
}

// Only these three names in any case are accepted; any other text throws.
VirtualMachine Machine(const std::string& text) {
  const std::string upper = UpperCase(text);
  if (upper == "NONE") return VirtualMachine::kNone;
  if (upper == "VMWARE") return VirtualMachine::kVmware;
  if (upper == "VIRTUALPC") return VirtualMachine::kVirtualPc;
  throw BadValue{"none, vmware or virtualpc"};
}

// The profile's lines, and the keys whose defaults follow other keys.
struct ProfileReading {
  // The facts being edited in place; the optional members below stay empty until their key
  // appears, so the derived defaults can tell "not given" from a given value.
  MachineFacts& facts;
  std::optional<bool> elevated;
  std::optional<uint32_t> service_pack_major;
  std::optional<std::string> domain;
  std::optional<uint32_t> system_language;
  std::optional<uint16_t> processor;
};

struct ProfileKey {
  const char* name;
  void (*apply)(ProfileReading& reading, const std::string& value);
};

// Looked up by exact, case-sensitive name. A key given twice takes its last value.
// physical_memory_mb widens to 64 bits before shifting: 4096 << 20 is 2^32, which would overflow
// 32 bits.
constexpr ProfileKey kKeys[] = {
    {"administrator", [](ProfileReading& r, const std::string& v) { r.facts.administrator = Boolean(v); }},
    {"elevated", [](ProfileReading& r, const std::string& v) { r.elevated = Boolean(v); }},
    {"power_user", [](ProfileReading& r, const std::string& v) { r.facts.power_user = Boolean(v); }},
    {"guest", [](ProfileReading& r, const std::string& v) { r.facts.guest = Boolean(v); }},
    {"nt_family", [](ProfileReading& r, const std::string& v) { r.facts.os.nt_family = Boolean(v); }},
    {"server", [](ProfileReading& r, const std::string& v) { r.facts.os.server = Boolean(v); }},
    {"is_64bit", [](ProfileReading& r, const std::string& v) { r.facts.is_64bit = Boolean(v); }},
    {"os_version", [](ProfileReading& r, const std::string& v) { r.facts.os = WithVersion(r.facts.os, v); }},
    {"service_pack", [](ProfileReading& r, const std::string& v) { r.facts.os.service_pack = v; }},
    {"service_pack_major", [](ProfileReading& r, const std::string& v) { r.service_pack_major = Number(v); }},
    {"service_pack_minor", [](ProfileReading& r, const std::string& v) { r.facts.os.service_pack_minor = Number(v); }},
    {"user", [](ProfileReading& r, const std::string& v) { r.facts.user = v; }},
    {"computer", [](ProfileReading& r, const std::string& v) { r.facts.computer = v; }},
    {"domain", [](ProfileReading& r, const std::string& v) { r.domain = v; }},
    {"ui_language", [](ProfileReading& r, const std::string& v) { r.facts.ui_language = Number(v); }},
    {"system_language", [](ProfileReading& r, const std::string& v) { r.system_language = Number(v); }},
    {"physical_memory_mb",
     [](ProfileReading& r, const std::string& v) { r.facts.physical_memory = uint64_t{Number(v)} << 20; }},
    {"screen", [](ProfileReading& r, const std::string& v) { r.facts.screen = WithSize(r.facts.screen, v); }},
    {"color_depth",
     [](ProfileReading& r, const std::string& v) { r.facts.screen.bits_per_pixel = static_cast<int>(Number(v)); }},
    {"dpi",
     [](ProfileReading& r, const std::string& v) { r.facts.screen.pixels_per_inch = static_cast<int>(Number(v)); }},
    {"processor_architecture", [](ProfileReading& r, const std::string& v) { r.processor = Processor(v); }},
    {"tablet_pc", [](ProfileReading& r, const std::string& v) { r.facts.tablet_pc = Boolean(v); }},
    {"media_center", [](ProfileReading& r, const std::string& v) { r.facts.media_center = Boolean(v); }},
    {"virtual_machine", [](ProfileReading& r, const std::string& v) { r.facts.virtual_machine = Machine(v); }},
};

}  // namespace

// The codeset and modifier are cut first: "fr_FR.UTF-8" becomes "fr_FR". It equals no row, skips
// fr_CA, fr_BE and fr_CH, then matches "fr" because it starts with "fr_". "C" and "POSIX" match
// nothing and give 1033.
uint32_t LanguageIdOfLocale(const std::string& locale) {
  std::string name = locale.substr(0, locale.find_first_of(".@"));
  for (const auto& entry : kLanguages) {
    std::string wanted = entry.locale;
    if (name == wanted || (wanted.find('_') == std::string::npos && name.rfind(wanted + "_", 0) == 0))
      return entry.id;
  }
  return 1033;
}

MachineFacts HostFacts() {
  MachineFacts facts;
  // Root counts as administrator, and the host's elevation simply follows it.
  facts.administrator = geteuid() == 0;
  facts.elevated = facts.administrator;
  facts.os = OsVersion{6, 0, 6002, true, "Service Pack 2", 2, 0};
  // When the user id has no passwd entry the user name stays empty.
  if (const passwd* entry = getpwuid(geteuid())) facts.user = entry->pw_name;
  char host[256] = {};
  // One byte is held back and the buffer is zeroed, so the name is NUL-terminated even when
  // gethostname truncates it.
  if (gethostname(host, sizeof host - 1) == 0) {
    // A NetBIOS-style name: the first label, upper case, at most 15 characters.
    std::string name(host);
    // "myhost.local" becomes "MYHOST"; the cut to 15 characters happens after the first label is
    // taken.
    name = name.substr(0, name.find('.')).substr(0, 15);
    facts.computer = UpperCase(name);
  }
  // A local account's domain is the computer name, matching the profile's default below.
  facts.domain = facts.computer;
  // The usual POSIX precedence: LC_ALL over LC_MESSAGES over LANG; set but empty variables are
  // skipped, and with none set the 1033 default stays.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      facts.ui_language = LanguageIdOfLocale(value);
      break;
    }
  }
  facts.system_language = facts.ui_language;
  struct sysinfo memory {};
  // totalram is counted in mem_unit blocks; it is widened before the multiply so large memory does
  // not wrap.
  if (sysinfo(&memory) == 0) facts.physical_memory = static_cast<uint64_t>(memory.totalram) * memory.mem_unit;
  facts.processor_architecture = HostProcessorArchitecture();
  facts.virtual_machine = HostVirtualMachine();
  return facts;
}

void ApplyProfile(const std::string& text, MachineFacts& facts) {
  std::istringstream lines(text);
  std::string line;
  // reading holds a reference to facts, so every apply writes straight into the caller's object;
  // lines before a bad one stay applied and the derived defaults below are then skipped.
  ProfileReading reading{facts, {}, {}, {}, {}, {}};
  // The counter advances for blank and comment lines too, so error numbers match the profile's own
  // lines.
  for (int number = 1; std::getline(lines, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // The runtime_error thrown here is not a BadValue, so a call inside the try below passes
    // straight out.
    auto fail = [&](const std::string& why) {
      throw std::runtime_error("machine.profile line " + std::to_string(number) + ": " + why);
    };
    size_t equals = line.find('=');
    if (equals == std::string::npos) fail("expected key=value");
    std::string key = Trim(line.substr(0, equals));
    std::string value = Trim(line.substr(equals + 1));
    const ProfileKey* known = nullptr;
    for (const ProfileKey& candidate : kKeys)
      if (key == candidate.name) known = &candidate;
    if (!known) fail("unknown key " + key);
    try {
      known->apply(reading, value);
    } catch (const BadValue& bad) {
      fail("expected " + bad.expected + " for " + key);
    }
  }
  // Unless told otherwise: an administrator is elevated, the major number is the pack's, the
  // account is local, the system speaks the user's language, and a 64-bit processor runs a
  // 32-bit system as x86.
  facts.elevated = reading.elevated.value_or(facts.administrator);
  // Without service_pack_major it is read from the pack's text, so "Service Pack 3" alone sets the
  // major number to 3.
  facts.os.service_pack_major = reading.service_pack_major.value_or(ServicePackNumber(facts.os.service_pack));
  facts.domain = reading.domain.value_or(facts.computer);
  facts.system_language = reading.system_language.value_or(facts.ui_language);
  // An explicit architecture always wins; otherwise a 32-bit system on an AMD64 host reports X86,
  // while IA64 and other values are kept.
  if (reading.processor)
    facts.processor_architecture = *reading.processor;
  else if (!facts.is_64bit && facts.processor_architecture == kProcessorAmd64)
    facts.processor_architecture = kProcessorX86;
}

}  // namespace quillset::platform::posix
