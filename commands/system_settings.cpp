/*
 * Answers "Get System Settings" codes. SystemSetting builds a Query from the services and the
 * registry view, finds the run in kSettings that holds the code, and calls that run's function
 * with the code's offset inside the run. The answer functions read facts from the platform system,
 * the open display, a file's version or machine registry values. Many of them turn a comparison
 * into "TRUE" or "FALSE" text through BoolText. Version, family, service pack and server facts
 * come from ReadWindowsVersion, which is read again on each call and never cached.
 */
#include "commands/system_settings.h"

#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <utility>

#include "platform/language_names.h"
#include "platform/win_path.h"

namespace quillset::commands {
namespace {

using platform::System;

using vars::BoolText;

// The context passed to every answer function: the engine services and the access bits added to
// each registry key the answers open.
struct Query {
  EngineServices& services;
  uint32_t registry_view;
  System& system() const { return services.platform.system; }
};

// Opens the key under the local machine for reading, with the registry view bits or'ed in, and
// gives nullptr when opening fails, so callers test the pointer rather than a status.
std::unique_ptr<platform::RegistryKey> OpenMachineKey(const Query& query, const std::string& key) {
  std::unique_ptr<platform::RegistryKey> handle;
  if (query.services.platform.registry.OpenKey(platform::RootKey::kLocalMachine, key,
                                               platform::kKeyRead | query.registry_view, &handle) != platform::kRegOk)
    return nullptr;
  return handle;
}

std::string ReadMachineString(const Query& query, const std::string& key, const std::string& name) {
  return ReadRegistryText(query.services, platform::RootKey::kLocalMachine, key, name, query.registry_view);
}

// Assembles the first four data bytes little-endian, so the bytes 01 00 00 00 give 1. It gives
// nullopt when the value is missing, is not a DWORD or has fewer than four bytes.
std::optional<uint32_t> ReadDword(platform::RegistryKey& key, const std::string& name) {
  platform::RegistryValue value;
  if (key.QueryValue(name, &value) != platform::kRegOk || value.type != platform::kRegDword || value.data.size() < 4)
    return std::nullopt;
  uint32_t number = 0;
  for (int byte = 3; byte >= 0; --byte) number = number << 8 | static_cast<unsigned char>(value.data[byte]);
  return number;
}

// Memory of at least N - 2 MiB for N = 32, 64, ... 2048.
std::string Memory(Query& query, int index) {
  // Codes 1 to 7 give index 0 to 6. For example, code 3 gives index 2, so 128 - 2 = 126 MiB, which
  // is shifted left by 20 into bytes before the comparison.
  const uint64_t mebibytes = (uint64_t{32} << index) - 2;
  return BoolText(query.system().PhysicalMemory() >= mebibytes << 20);
}

// The renderer overrides a field only when its value is positive, and it replaces width and height
// only as a pair, so a half-known size never mixes with the machine's.
platform::ScreenFacts Screen(Query& query) {
  platform::ScreenFacts screen = query.system().PrimaryScreen();
  // An open display knows itself better than the machine's description.
  if (platform::Renderer* renderer = query.services.platform.renderer) {
    platform::ScreenSize shown = renderer->Screen();
    if (shown.width > 0 && shown.height > 0) {
      screen.width = shown.width;
      screen.height = shown.height;
    }
    if (shown.bits_per_pixel > 0) screen.bits_per_pixel = shown.bits_per_pixel;
    if (shown.pixels_per_inch > 0) screen.pixels_per_inch = shown.pixels_per_inch;
  }
  return screen;
}

// A screen turned by 90 degrees counts as well.
std::string ScreenAtLeast(Query& query, int index) {
  static constexpr std::array<std::pair<int, int>, 5> kSizes = {
      {{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}, {1920, 1440}}};
  // Codes 8 to 12 give index 0 to 4. For example, code 10 tests 1280x1024, and a 1024x1280 screen
  // passes through the second comparison.
  const auto [width, height] = kSizes[index];
  const platform::ScreenFacts screen = Screen(query);
  return BoolText((screen.width >= width && screen.height >= height) ||
                  (screen.width >= height && screen.height >= width));
}

std::string ColourDepthAtLeast(Query& query, int index) {
  // Codes 13 to 16 give index 0 to 3, which test at least 8, 16, 24 and 32 bits per pixel.
  return BoolText(Screen(query).bits_per_pixel >= 8 * (index + 1));
}

std::string NotNtFamily(Query& query, int) { return BoolText(!ReadWindowsVersion(query.system()).nt_family); }
std::string NtFamily(Query& query, int) { return BoolText(ReadWindowsVersion(query.system()).nt_family); }

bool VersionAtLeast(const WindowsVersion& version, uint32_t major, uint32_t minor) {
  // Compares the minor number only when the major numbers are equal. For example, 5.0 against 4.90
  // is true because 5 > 4, and 4.10 against 4.11 is false.
  return version.major != major ? version.major > major : version.minor >= minor;
}

std::string WindowsAtLeast(Query& query, int index) {
  static constexpr std::array<std::pair<uint32_t, uint32_t>, 8> kVersions = {
      {{4, 0}, {4, 10}, {4, 11}, {4, 90}, {4, 0}, {5, 0}, {5, 1}, {5, 2}}};
  // Codes 19 to 26 give index 0 to 7. For example, code 24 tests 5.0, and the 4.11 entry matches
  // the second edition that ReadWindowsVersion reports as minor 11.
  const auto [major, minor] = kVersions[index];
  return BoolText(VersionAtLeast(ReadWindowsVersion(query.system()), major, minor));
}

std::string VistaOrLater(Query& query, int) {
  return BoolText(VersionAtLeast(ReadWindowsVersion(query.system()), 6, 0));
}

bool IsServer(Query& query) { return ReadWindowsVersion(query.system()).server; }

std::string ServerSixWithServicePack(Query& query, int) {
  const WindowsVersion version = ReadWindowsVersion(query.system());
  return BoolText(version.major >= 6 && version.service_pack >= 1 && version.server);
}

std::string ServicePackAtLeast(Query& query, int index) {
  // Codes 27 to 32 test a service pack of at least 1 to 6.
  return BoolText(ReadWindowsVersion(query.system()).service_pack >= static_cast<uint32_t>(index + 1));
}

// Only the low 16 bits of the language identifier are kept.
std::string SystemLanguage(Query& query, int) { return std::to_string(query.system().SystemLanguage() & 0xFFFF); }
std::string SystemLanguageName(Query& query, int) {
  return platform::LanguageName(query.system().SystemLanguage() & 0xFFFF);
}

// The path ends in a backslash and depends on the family, so the owner and organization are read
// from the NT or the 95 family key.
std::string CurrentVersionKey(Query& query) {
  return ReadWindowsVersion(query.system()).nt_family ? "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\"
                                                      : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
}
std::string RegisteredOwner(Query& query, int) {
  return ReadMachineString(query, CurrentVersionKey(query), "RegisteredOwner");
}
std::string RegisteredOrganization(Query& query, int) {
  return ReadMachineString(query, CurrentVersionKey(query), "RegisteredOrganization");
}

using Version = std::array<uint16_t, 4>;

std::string BrowserLibraryAtLeast(Query& query, int index) {
  // Codes 37 to 52 give index 0 to 15, newest first. The std::array comparison is lexicographic,
  // so 6.0.2600.5 passes index 1 (6.0.2600.0). A library without a readable version answers
  // "FALSE".
  static constexpr std::array<Version, 16> kVersions = {{
      {6, 0, 2800, 1106}, {6, 0, 2600, 0},   {5, 5, 4807, 2300}, {5, 5, 4522, 1800},
      {5, 5, 4134, 100},  {5, 0, 3502, 5400}, {5, 0, 3314, 2100}, {5, 0, 2919, 6307},
      {5, 0, 2014, 213},  {4, 72, 3612, 1707}, {4, 72, 3110, 3},  {4, 72, 2106, 7},
      {4, 71, 1712, 5},   {4, 70, 1300, 0},   {4, 70, 1215, 0},   {4, 70, 1155, 0},
  }};
  const std::string library =
      platform::IncludeTrailingBackslash(query.system().SpecialFolderPath(platform::SpecialFolder::kSystem)) +
      "shdocvw.dll";
  std::optional<Version> version = query.services.platform.files.FileVersion(library);
  return BoolText(version && *version >= kVersions[index]);
}

// Four dot-separated numbers; a field that is missing or holds no digits counts as 0.
Version VersionOfText(const std::string& text) {
  // Each field takes the digits up to the next dot. Digits stop being added once the value passes
  // 0xFFFF, and the value is then clamped. Other characters are skipped by the search for the dot.
  // For example, "7.00.5730.11" gives {7,0,5730,11}, and empty text gives all zeros.
  Version version{};
  size_t position = 0;
  for (uint16_t& field : version) {
    uint32_t value = 0;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])) && value <= 0xFFFF)
      value = value * 10 + static_cast<uint32_t>(text[position++] - '0');
    field = static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value);
    position = text.find('.', position);
    if (position == std::string::npos) break;
    ++position;
  }
  return version;
}

std::string BrowserSevenOrLater(Query& query, int) {
  const std::string text = ReadMachineString(query, "SOFTWARE\\Microsoft\\Internet Explorer", "Version");
  return BoolText(VersionOfText(text) >= Version{7, 0, 5730, 11});
}

std::optional<uint32_t> WebServerVersion(Query& query) {
  auto key = OpenMachineKey(query, "SOFTWARE\\Microsoft\\INetStp");
  if (!key) return std::nullopt;
  auto major = ReadDword(*key, "MajorVersion");
  auto minor = ReadDword(*key, "MinorVersion");
  if (!major || !minor) return std::nullopt;
  // Packs the version as major * 10 + minor, so 5.1 becomes 51 and 7.0 becomes 70. A missing key
  // or either value gives nullopt, which answers "FALSE".
  return *major * 10 + *minor;
}

std::string WebServerAtLeast(Query& query, int index) {
  // Codes 53 to 58 give index 0 to 5, testing 6.0 down to 2.0.
  static constexpr std::array<uint32_t, 6> kVersions = {60, 51, 50, 40, 30, 20};
  auto version = WebServerVersion(query);
  return BoolText(version && *version >= kVersions[index]);
}

std::string WebServerSevenOrLater(Query& query, int) {
  auto version = WebServerVersion(query);
  return BoolText(version && *version >= 70);
}

// The web server's anonymous account lives in its configuration, which this platform lacks.
std::string WebServerAnonymousUser(Query&, int) { return ""; }

std::string UserName(Query& query, int) { return query.system().UserName(); }
// The answer is cut to its first 15 characters.
std::string ComputerName(Query& query, int) { return query.system().ComputerName().substr(0, 15); }
std::string Domain(Query& query, int) {
  // The domain is read only on the NT family; elsewhere the answer is empty.
  return ReadWindowsVersion(query.system()).nt_family ? query.system().UserDomain() : "";
}

std::string Administrator(Query& query, int) {
  // Outside the NT family every user counts as an administrator.
  return BoolText(!ReadWindowsVersion(query.system()).nt_family ||
                  query.system().IsMemberOfAlias(platform::BuiltinAlias::kAdministrators));
}

std::string StrongestGroup(Query& query, int) {
  using platform::BuiltinAlias;
  if (!ReadWindowsVersion(query.system()).nt_family) return "ADMIN";
  static constexpr std::pair<BuiltinAlias, const char*> kGroups[] = {
      {BuiltinAlias::kAdministrators, "ADMIN"},
      {BuiltinAlias::kPowerUsers, "POWER"},
      {BuiltinAlias::kUsers, "USER"},
      {BuiltinAlias::kGuests, "GUEST"},
  };
  // Tests the groups from strongest to weakest and takes the first membership found. "ERROR" means
  // the user belongs to none of the four.
  for (const auto& [alias, name] : kGroups)
    if (query.system().IsMemberOfAlias(alias)) return name;
  return "ERROR";
}

std::string PixelsPerInch(Query& query, int) { return std::to_string(Screen(query).pixels_per_inch); }
std::string SixtyFourBit(Query& query, int) { return BoolText(query.system().Is64BitSystem()); }
std::string TabletPc(Query& query, int) { return BoolText(query.system().IsTabletPc()); }
std::string MediaCenter(Query& query, int) { return BoolText(query.system().IsMediaCenter()); }
std::string Server(Query& query, int) { return BoolText(IsServer(query)); }

std::string InVirtualMachine(Query& query, platform::VirtualMachine machine) {
  // "TRUE" only for an exact match, so NoVirtualMachine is "TRUE" only when detection finds no
  // machine at all.
  return BoolText(query.system().DetectVirtualMachine() == machine);
}
std::string Vmware(Query& query, int) { return InVirtualMachine(query, platform::VirtualMachine::kVmware); }
std::string VirtualPc(Query& query, int) { return InVirtualMachine(query, platform::VirtualMachine::kVirtualPc); }
std::string NoVirtualMachine(Query& query, int) { return InVirtualMachine(query, platform::VirtualMachine::kNone); }

std::string Processor(Query& query, int) {
  // Any architecture outside the three listed answers "UNKNOWN".
  switch (query.system().NativeProcessorArchitecture()) {
    case platform::kProcessorX86:
      return "X86";
    case platform::kProcessorIa64:
      return "IA64";
    case platform::kProcessorAmd64:
      return "AMD64";
    default:
      return "UNKNOWN";
  }
}

std::string Elevated(Query& query, int) { return BoolText(query.system().IsElevated()); }

// A run of codes answered by one function, given the code's position in the run.
struct SettingCodes {
  // The bounds are inclusive, so a one-code run has first == last.
  int32_t first;
  int32_t last;
  std::string (*answer)(Query&, int index);
};

// The runs cover 0 to 77 without gaps or overlaps and are scanned in order; each function receives
// code - first as its index.
constexpr SettingCodes kSettings[] = {
    {0, 0, Administrator},
    {1, 7, Memory},
    {8, 12, ScreenAtLeast},
    {13, 16, ColourDepthAtLeast},
    {17, 17, NotNtFamily},
    {18, 18, NtFamily},
    {19, 26, WindowsAtLeast},
    {27, 32, ServicePackAtLeast},
    {33, 33, SystemLanguage},
    {34, 34, SystemLanguageName},
    {35, 35, RegisteredOwner},
    {36, 36, RegisteredOrganization},
    {37, 52, BrowserLibraryAtLeast},
    {53, 58, WebServerAtLeast},
    {59, 59, WebServerAnonymousUser},
    {60, 60, UserName},
    {61, 61, ComputerName},
    {62, 62, Domain},
    {63, 63, StrongestGroup},
    {64, 64, PixelsPerInch},
    {65, 65, SixtyFourBit},
    {66, 66, TabletPc},
    {67, 67, MediaCenter},
    {68, 68, Server},
    {69, 69, VistaOrLater},
    {70, 70, Vmware},
    {71, 71, VirtualPc},
    {72, 72, BrowserSevenOrLater},
    {73, 73, WebServerSevenOrLater},
    {74, 74, NoVirtualMachine},
    {75, 75, Processor},
    {76, 76, ServerSixWithServicePack},
    {77, 77, Elevated},
};

}  // namespace

std::string ReadRegistryText(EngineServices& services, platform::RootKey root, const std::string& key,
                             const std::string& name, uint32_t registry_view) {
  std::unique_ptr<platform::RegistryKey> handle;
  if (services.platform.registry.OpenKey(root, key, platform::kKeyRead | registry_view, &handle) != platform::kRegOk)
    return "";
  platform::RegistryValue value;
  if (handle->QueryValue(name, &value) != platform::kRegOk) return "";
  if (value.type != platform::kRegSz && value.type != platform::kRegExpandSz) return "";
  // Keeps the text before the first NUL, so a stored terminator is dropped. Data without a NUL is
  // kept whole, because find gives npos.
  return value.data.substr(0, value.data.find('\0'));
}

uint32_t ServicePackNumber(std::string_view service_pack_text) {
  // Counts down so that "10" is found before "1": "Service Pack 10" gives 10, not 1.
  for (uint32_t n = 10; n >= 1; --n)
    if (service_pack_text.find(std::to_string(n)) != std::string_view::npos) return n;
  return 0;
}

WindowsVersion ReadWindowsVersion(platform::System& system) {
  const platform::OsVersion os = system.GetOsVersion();
  WindowsVersion version{os.major, os.minor, os.nt_family, ServicePackNumber(os.service_pack), os.server};
  // Only the 95 family with version 4.10 is adjusted. For example, build 2222 reports minor 11,
  // while build 2221 stays at 10.
  if (!os.nt_family && os.major == 4 && os.minor == 10 && os.build > 2221) version.minor = 11;
  return version;
}

std::string SystemSetting(EngineServices& services, int32_t code, uint32_t registry_view) {
  Query query{services, registry_view};
  for (const SettingCodes& codes : kSettings)
    if (code >= codes.first && code <= codes.last) return codes.answer(query, code - codes.first);
  return "";
}

}  // namespace quillset::commands
