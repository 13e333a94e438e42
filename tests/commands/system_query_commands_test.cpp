/*
 * Checks the system query commands against a machine that each test describes in Machine.
 * MachineDouble answers the platform's machine queries from that Machine and hands every other
 * call to ForwardingSystem over the host system. The fixture's factory builds the double around
 * the host with a reference to machine_, so a test can change the machine between statements. Ask
 * places the result name Answer at a 1-based position, runs one statement and reads ANSWER.
 * Registry values come through a separate administrator platform on the same prefix. The
 * architecture mode in the run records selects the registry view and system folder a query sees.
 */
#include "commands/system_query_commands.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "installer_service/tests/execute/pe_image.h"
#include "platform/text_case.h"
#include "tests/commands/command_fixture.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/ui/headless_renderer.h"

namespace quillset::commands {
namespace {

using platform::BuiltinAlias;
using platform::OsVersion;
using platform::VirtualMachine;

// The facts of the machine a test plays; the rest is the prefix's.
struct Machine {
  OsVersion os{6, 0, 6002, true, "Service Pack 2", 2, 0, false};
  // 2048 MiB in bytes, since the shift by 20 multiplies by 2^20.
  uint64_t memory = uint64_t{2048} << 20;
  platform::ScreenFacts screen{1024, 768, 32, 96};
  // With this pair code 63 answers ADMIN. The table shows POWER, USER and GUEST for other sets and
  // ERROR for none.
  std::set<BuiltinAlias> groups{BuiltinAlias::kAdministrators, BuiltinAlias::kUsers};
  bool elevated = true;
  bool is_64bit = true;
  std::string user = "alice";
  std::string computer = "DESK";
  std::string domain = "DESK";
  uint32_t language = 1033;
  uint16_t processor = platform::kProcessorAmd64;
  bool tablet_pc = false;
  bool media_center = false;
  VirtualMachine virtual_machine = VirtualMachine::kNone;
};

class MachineDouble : public testing::ForwardingSystem {
 public:
  // machine_ is a reference, so the Machine must outlive the double, and edits to it show in later
  // queries without rebuilding anything.
  MachineDouble(platform::System& real, const Machine& machine) : ForwardingSystem(real), machine_(machine) {}
  OsVersion GetOsVersion() override { return machine_.os; }
  uint64_t PhysicalMemory() override { return machine_.memory; }
  platform::ScreenFacts PrimaryScreen() override { return machine_.screen; }
  bool IsMemberOfAlias(BuiltinAlias alias) override { return machine_.groups.count(alias) > 0; }
  bool IsElevated() override { return machine_.elevated; }
  bool Is64BitSystem() override { return machine_.is_64bit; }
  std::string UserName() override { return machine_.user; }
  std::string ComputerName() override { return machine_.computer; }
  std::string UserDomain() override { return machine_.domain; }
  uint32_t SystemLanguage() override { return machine_.language; }
  uint16_t NativeProcessorArchitecture() override { return machine_.processor; }
  bool IsTabletPc() override { return machine_.tablet_pc; }
  bool IsMediaCenter() override { return machine_.media_center; }
  VirtualMachine DetectVirtualMachine() override { return machine_.virtual_machine; }

 private:
  const Machine& machine_;
};

class SystemQueryTest : public ::testing::Test {
 protected:
  std::string Ask(const std::string& command, std::vector<std::string> parameters, size_t result) {
    // result is the 1-based position of Answer in the final list: 1 puts it first, 2 after the
    // first parameter. It must lie between 1 and the parameter count plus one.
    parameters.insert(parameters.begin() + static_cast<std::ptrdiff_t>(result - 1), "Answer");
    fixture_.Run({{command, parameters}});
    return fixture_.Var("ANSWER");
  }
  std::string Setting(int code) { return Ask("Get System Settings", {std::to_string(code)}, 1); }
  std::string Folder(int code, bool all_users = false) {
    return Ask("Get Folder Location", {std::to_string(code), all_users ? "TRUE" : "FALSE"}, 1);
  }
  // The mode is read per statement, so setting it between queries switches the registry view and
  // system folders for the next one.
  void SetMode(const std::string& mode) { fixture_.engine.run.records.architecture_mode = mode; }

  // Writes machine keys as an administrator's process on the same prefix would.
  void WriteMachineValue(const std::string& key, const platform::RegistryValue& value, uint32_t view) {
    // The profile exists only while the writer platform is created, which makes that platform an
    // administrator's. It is removed before any of the fixture's statements run.
    testing::WriteFile(fixture_.prefix / "machine.profile", "administrator=TRUE\n");
    auto writer = platform::posix::CreatePosixPlatform({fixture_.prefix.path(), {"/usr/bin/writer"}});
    std::filesystem::remove(fixture_.prefix / "machine.profile");
    std::unique_ptr<platform::RegistryKey> handle;
    // view, either kKeyWow64_32Key or kKeyWow64_64Key, picks the registry view that receives the
    // key, so 32-bit and 64-bit answers can differ.
    ASSERT_EQ(writer->platform().registry.CreateKey(platform::RootKey::kLocalMachine, key, platform::kKeyWrite | view,
                                                    &handle),
              platform::kRegOk);
    ASSERT_EQ(handle->SetValue(value), platform::kRegOk);
  }
  void WriteUserValue(const std::string& key, const platform::RegistryValue& value) {
    std::unique_ptr<platform::RegistryKey> handle;
    // User keys need no administrator, so the fixture's own platform writes them.
    auto& registry = fixture_.platform().registry;
    ASSERT_EQ(registry.CreateKey(platform::RootKey::kCurrentUser, key, platform::kKeyWrite, &handle), platform::kRegOk);
    ASSERT_EQ(handle->SetValue(value), platform::kRegOk);
  }

  // Declared before fixture_, so it exists before the factory binds the double to it and is
  // destroyed after that double.
  Machine machine_;
  testing::EngineFixture fixture_{nullptr, [this](platform::System& host) {
                                    return std::make_unique<MachineDouble>(host, machine_);
                                  }};
};

// Packs number little-endian into four bytes, lowest first: 6 becomes 06 00 00 00, the layout of a
// registry DWORD.
platform::RegistryValue Dword(const std::string& name, uint32_t number) {
  std::string data(4, '\0');
  for (int byte = 0; byte < 4; ++byte) data[byte] = static_cast<char>(number >> (8 * byte) & 0xFF);
  return {name, platform::kRegDword, data};
}

TEST_F(SystemQueryTest, SettingsAnswerFromTheMachine) {
  struct Case {
    int code;
    std::function<void(Machine&)> machine;
    std::string answer;
  } cases[] = {
      // Memory: at least N - 2 MiB.
      {1, [](Machine& m) { m.memory = uint64_t{31} << 20; }, "TRUE"},
      {1, [](Machine& m) { m.memory = (uint64_t{30} << 20) - 1; }, "FALSE"},
      {7, [](Machine& m) { m.memory = uint64_t{2046} << 20; }, "TRUE"},
      {6, [](Machine& m) { m.memory = uint64_t{1021} << 20; }, "FALSE"},
      // Screens, also turned by 90 degrees.
      {8, [](Machine& m) { m.screen = {600, 800, 32, 96}; }, "TRUE"},
      {8, [](Machine& m) { m.screen = {799, 600, 32, 96}; }, "FALSE"},
      {12, [](Machine& m) { m.screen = {1920, 1440, 32, 96}; }, "TRUE"},
      {9, [](Machine& m) { m.screen = {1024, 700, 32, 96}; }, "FALSE"},
      {15, [](Machine& m) { m.screen.bits_per_pixel = 24; }, "TRUE"},
      {16, [](Machine& m) { m.screen.bits_per_pixel = 24; }, "FALSE"},
      {64, [](Machine& m) { m.screen.pixels_per_inch = 120; }, "120"},
      // Families, versions and service packs.
      {17, [](Machine&) {}, "FALSE"},
      {18, [](Machine&) {}, "TRUE"},
      {17, [](Machine& m) { m.os = {4, 10, 2222, false, "", 0, 0, false}; }, "TRUE"},
      {21, [](Machine& m) { m.os = {4, 10, 2222, false, "", 0, 0, false}; }, "TRUE"},
      {21, [](Machine& m) { m.os = {4, 10, 2221, false, "", 0, 0, false}; }, "FALSE"},
      {26, [](Machine&) {}, "TRUE"},
      {26, [](Machine& m) { m.os = {5, 1, 2600, true, "Service Pack 3", 3, 0, false}; }, "FALSE"},
      {69, [](Machine& m) { m.os = {5, 2, 3790, true, "", 0, 0, true}; }, "FALSE"},
      {28, [](Machine&) {}, "TRUE"},
      {29, [](Machine&) {}, "FALSE"},
      {32, [](Machine& m) { m.os.service_pack = "Service Pack 6a"; }, "TRUE"},
      {27, [](Machine& m) { m.os.service_pack = ""; }, "FALSE"},
      {68, [](Machine& m) { m.os.server = true; }, "TRUE"},
      {76, [](Machine& m) { m.os.server = true; }, "TRUE"},
      {76, [](Machine& m) { m.os = {6, 0, 6001, true, "", 0, 0, true}; }, "FALSE"},
      {76, [](Machine&) {}, "FALSE"},
      // Language, user, computer and groups.
      {33, [](Machine& m) { m.language = 1031; }, "1031"},
      {34, [](Machine& m) { m.language = 1031; }, "German (Germany)"},
      {60, [](Machine&) {}, "alice"},
      {61, [](Machine& m) { m.computer = "A-VERY-LONG-COMPUTER-NAME"; }, "A-VERY-LONG-COM"},
      {62, [](Machine& m) { m.domain = "CORP"; }, "CORP"},
      {62, [](Machine& m) { m.os = {4, 90, 3000, false, "", 0, 0, false}; }, ""},
      {0, [](Machine& m) { m.groups = {BuiltinAlias::kUsers}; }, "FALSE"},
      {0, [](Machine& m) { m.groups = {}, m.os = {4, 0, 950, false, "", 0, 0, false}; }, "TRUE"},
      {63, [](Machine&) {}, "ADMIN"},
      {63, [](Machine& m) { m.groups = {BuiltinAlias::kUsers, BuiltinAlias::kPowerUsers}; }, "POWER"},
      {63, [](Machine& m) { m.groups = {BuiltinAlias::kUsers}; }, "USER"},
      {63, [](Machine& m) { m.groups = {BuiltinAlias::kGuests}; }, "GUEST"},
      {63, [](Machine& m) { m.groups = {}; }, "ERROR"},
      {77, [](Machine& m) { m.elevated = false; }, "FALSE"},
      // Hardware and editions.
      {65, [](Machine& m) { m.is_64bit = false; }, "FALSE"},
      {66, [](Machine& m) { m.tablet_pc = true; }, "TRUE"},
      {67, [](Machine&) {}, "FALSE"},
      {70, [](Machine& m) { m.virtual_machine = VirtualMachine::kVmware; }, "TRUE"},
      {71, [](Machine& m) { m.virtual_machine = VirtualMachine::kVmware; }, "FALSE"},
      {74, [](Machine& m) { m.virtual_machine = VirtualMachine::kVirtualPc; }, "FALSE"},
      {74, [](Machine&) {}, "TRUE"},
      {75, [](Machine&) {}, "AMD64"},
      {75, [](Machine& m) { m.processor = platform::kProcessorIa64; }, "IA64"},
      {75, [](Machine& m) { m.processor = 12; }, "UNKNOWN"},
      // Outside the table.
      {78, [](Machine&) {}, ""},
      {-1, [](Machine&) {}, ""},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh default Machine, so only the fact its lambda changes differs
    // from the defaults.
    machine_ = Machine{};
    c.machine(machine_);
    // The double reads machine_ at query time, so this statement sees the lambda's change.
    EXPECT_EQ(Setting(c.code), c.answer) << "code " << c.code;
  }
}

TEST_F(SystemQueryTest, TheTwoCodesForWindows4AgreeOnEveryFamily) {
  const OsVersion systems[] = {
      {4, 0, 950, false, "", 0, 0, false},  {3, 51, 1057, true, "", 0, 0, false},
      {4, 0, 1381, true, "", 0, 0, false},  {6, 0, 6002, true, "Service Pack 2", 2, 0, false},
  };
  // Codes 19 and 23 must agree for each system: TRUE from major version 4 on, FALSE for 3.51.
  for (const OsVersion& os : systems) {
    machine_.os = os;
    EXPECT_EQ(Setting(19), Setting(23)) << os.major << "." << os.minor;
    EXPECT_EQ(Setting(19), os.major >= 4 ? "TRUE" : "FALSE");
  }
}

TEST_F(SystemQueryTest, RegistrySettingsAreReadThroughTheModesView) {
  // The two views hold different values under the same keys, so each answer shows which view the
  // mode selected.
  const uint32_t view32 = platform::kKeyWow64_32Key, view64 = platform::kKeyWow64_64Key;
  WriteMachineValue("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", {"RegisteredOwner", platform::kRegSz, "Ann"},
                    view32);
  WriteMachineValue("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                    {"RegisteredOrganization", platform::kRegSz, "Example Ltd"}, view32);
  WriteMachineValue("SOFTWARE\\Microsoft\\INetStp", Dword("MajorVersion", 6), view32);
  WriteMachineValue("SOFTWARE\\Microsoft\\INetStp", Dword("MinorVersion", 0), view32);
  WriteMachineValue("SOFTWARE\\Microsoft\\Internet Explorer", {"Version", platform::kRegSz, "7.0.5730.13"}, view32);
  WriteMachineValue("SOFTWARE\\Microsoft\\INetStp", Dword("MajorVersion", 7), view64);
  WriteMachineValue("SOFTWARE\\Microsoft\\INetStp", Dword("MinorVersion", 5), view64);
  WriteMachineValue("SOFTWARE\\Microsoft\\Internet Explorer", {"Version", platform::kRegSz, "6.0.2900.2180"}, view64);
  struct Case {
    const char* mode;
    int code;
    std::string answer;
  } cases[] = {
      {"Win32", 35, "Ann"},  {"Win32", 36, "Example Ltd"}, {"x64", 35, ""},
      {"Win32", 53, "TRUE"}, {"Win32", 73, "FALSE"},       {"x64", 73, "TRUE"},  {"x64", 58, "TRUE"},
      {"Win32", 72, "TRUE"}, {"x64", 72, "FALSE"},
  };
  for (const Case& c : cases) {
    // Win32 reads the view32 values and x64 the view64 ones. Code 73 is FALSE with 6.0 under Win32
    // and TRUE with 7.5 under x64. Code 35 finds no owner in the 64-bit view.
    SetMode(c.mode);
    EXPECT_EQ(Setting(c.code), c.answer) << c.mode << " code " << c.code;
    EXPECT_EQ(fixture_.engine.system_state.registry_view, view32) << "the view is reset after the statement";
  }
  // The 95 family keeps its owner under the other key.
  SetMode("Win32");
  machine_.os = {4, 10, 2222, false, "", 0, 0, false};
  // Nothing was written under the key that this system reads, so the answer is empty.
  EXPECT_EQ(Setting(35), "");
}

TEST_F(SystemQueryTest, WithoutTheirKeysTheWebServerAndBrowserAreTooOld) {
  // On the bare prefix codes 53, 58, 72 and 73 answer FALSE, while 59 answers empty.
  for (int code : {53, 58, 72, 73}) EXPECT_EQ(Setting(code), "FALSE") << code;
  EXPECT_EQ(Setting(59), "");
}

// The browser library's version decides codes 37 to 52; the 32-bit engine finds it in the
// 32-bit system folder unless the mode is a 64-bit one.
TEST_F(SystemQueryTest, BrowserLibraryVersionsFromTheSystemFolder) {
  EXPECT_EQ(Setting(52), "FALSE") << "no library";
  testing::PeImage image;
  // 6.0.2800.1106 in syswow64 and 5.0.3314.2100 in system32 differ, so the answers show which
  // folder each mode reads.
  image.version = {6, 0, 2800, 1106};
  std::filesystem::create_directories(fixture_.DriveC("windows/syswow64"));
  testing::WriteFile(fixture_.DriveC("windows/syswow64/shdocvw.dll"), image.Build());
  image.version = {5, 0, 3314, 2100};
  std::filesystem::create_directories(fixture_.DriveC("windows/system32"));
  testing::WriteFile(fixture_.DriveC("windows/system32/shdocvw.dll"), image.Build());
  struct Case {
    const char* mode;
    int code;
    std::string answer;
  } cases[] = {
      {"Win32", 37, "TRUE"},  {"Win32", 52, "TRUE"}, {"x64", 42, "FALSE"},
      {"x64", 43, "TRUE"},    {"x64", 52, "TRUE"},
  };
  // Win32 reads the 6.0 library in syswow64 and x64 the 5.0 one in system32. Under x64, code 42 is
  // FALSE and 43 TRUE.
  for (const Case& c : cases) {
    SetMode(c.mode);
    EXPECT_EQ(Setting(c.code), c.answer) << c.mode << " code " << c.code;
  }
  // The last case left the mode at x64, so this reads the overwritten system32 file, which has no
  // version.
  testing::WriteFile(fixture_.DriveC("windows/system32/shdocvw.dll"), "not an image");
  EXPECT_EQ(Setting(52), "FALSE") << "a library without a version";
}

// The machine profile reaches the statements through the platform; a silent run has no display
// and answers the profile's screen, a run with a display that display's size.
TEST(SystemQueryProfileTest, AProfiledMachineAnswersThroughThePlatform) {
  // The screen 600x800 is taller than wide. Code 8 answers TRUE for it, as for the turned screen
  // in the table above.
  const std::string profile =
      "physical_memory_mb=31\nscreen=600x800\ncolor_depth=16\nservice_pack=\nsystem_language=1036\n"
      "virtual_machine=none\n";
  // Both commands used here take the result name first.
  auto ask = [](testing::EngineFixture& machine, std::vector<std::string> parameters, const char* command) {
    parameters.insert(parameters.begin(), "Answer");
    machine.Run({{command, parameters}});
    return machine.Var("ANSWER");
  };
  // No renderer, so the silent run answers screen facts from the profile.
  testing::EngineFixture silent(nullptr, {}, profile);
  const std::pair<const char*, const char*> settings[] = {
      {"1", "TRUE"}, {"2", "FALSE"}, {"8", "TRUE"},  {"9", "FALSE"},           {"14", "TRUE"},
      {"15", "FALSE"}, {"33", "1036"}, {"34", "French (France)"}, {"74", "TRUE"},
  };
  // Language 1036 reports French (France), and virtual_machine=none makes code 74 TRUE.
  for (const auto& [code, answer] : settings) EXPECT_EQ(ask(silent, {code}, "Get System Settings"), answer) << code;
  // The empty service_pack line gives level 0 when asked with FALSE.
  EXPECT_EQ(ask(silent, {"FALSE"}, "Get OS or SP Level"), "0");

  testing::HeadlessRenderer display;
  display.SetScreen({1280, 1024});
  // With a display, codes 10 and 11 follow the display's 1280x1024 rather than the profile's
  // 600x800.
  testing::EngineFixture shown(&display, {}, profile);
  EXPECT_EQ(ask(shown, {"10"}, "Get System Settings"), "TRUE");
  EXPECT_EQ(ask(shown, {"11"}, "Get System Settings"), "FALSE");
  EXPECT_EQ(ask(shown, {"15"}, "Get System Settings"), "FALSE") << "a display that does not tell its depth";
  // The display now reports depth 24 and 120 pixels per inch, which codes 15, 16 and 64 read.
  display.SetScreen({1280, 1024, 24, 120});
  EXPECT_EQ(ask(shown, {"15"}, "Get System Settings"), "TRUE");
  EXPECT_EQ(ask(shown, {"16"}, "Get System Settings"), "FALSE");
  EXPECT_EQ(ask(shown, {"64"}, "Get System Settings"), "120");
}

TEST_F(SystemQueryTest, CodesThatAreNoIntegersFailTheStatement) {
  // Both commands read the code as an integer. The empty text and 1.5 fail like abc, with the text
  // quoted in the message.
  for (const char* command : {"Get System Settings", "Get Folder Location"}) {
    for (const char* code : {"abc", "", "1.5"}) {
      try {
        // Answer comes first and the code second. FALSE is the same all-users flag that Folder
        // passes.
        fixture_.Run({{command, {"Answer", code, "FALSE"}}});
        ADD_FAILURE() << command << " accepted " << code;
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "'" + std::string(code) + "' is not a valid integer value");
      }
    }
  }
}

TEST_F(SystemQueryTest, SystemNamesAndServicePacks) {
  struct Case {
    OsVersion os;
    std::string name_flag;
    std::string answer;
  } cases[] = {
      {{4, 0, 1381, true, "Service Pack 6", 6, 0, false}, "TRUE", "NT4"},
      {{5, 0, 2195, true, "", 0, 0, false}, "TRUE", "2000"},
      {{5, 1, 2600, true, "", 0, 0, false}, "true", "XP"},
      {{5, 2, 3790, true, "", 0, 0, true}, "-1", "2003"},
      {{6, 0, 6001, true, "Service Pack 1", 1, 0, true}, "TRUE", "2008"},
      {{6, 0, 6001, true, "Service Pack 1", 1, 0, false}, "TRUE", "VISTA"},
      {{6, 0, 6000, true, "", 0, 0, true}, "TRUE", "VISTA"},
      {{6, 1, 7601, true, "Service Pack 1", 1, 0, false}, "TRUE", "UNKNOWN"},
      {{4, 0, 950, false, "", 0, 0, false}, "TRUE", "95"},
      {{4, 10, 1998, false, "", 0, 0, false}, "TRUE", "98"},
      {{4, 10, 2222, false, "", 0, 0, false}, "TRUE", "98SE"},
      {{4, 90, 3000, false, "", 0, 0, false}, "TRUE", "ME"},
      {{4, 90, 3000, true, "", 0, 0, false}, "TRUE", "UNKNOWN"},
      {{6, 0, 6002, true, "Service Pack 2", 2, 0, false}, "FALSE", "2"},
      {{6, 0, 6000, true, "", 0, 0, false}, "", "0"},
      {{5, 2, 3790, true, "Service Pack 10", 10, 0, false}, "FALSE", "10"},
  };
  for (const Case& c : cases) {
    machine_.os = c.os;
    EXPECT_EQ(Ask("Get OS or SP Level", {c.name_flag}, 1), c.answer) << c.os.major << "." << c.os.minor;
  }
}

TEST_F(SystemQueryTest, FoldersOfTheHermeticMachine) {
  // The expected profile folder uses the host system's user name, not the Machine's alice, so
  // folder lookups are not steered by the double's UserName.
  const std::string profile = "C:\\users\\" + fixture_.host->platform().system.UserName() + "\\";
  struct Case {
    const char* mode;
    int code;
    bool all_users;
    std::string folder;
  } cases[] = {
      {"Win32", 2, false, profile + "Documents\\"},
      {"Win32", 2, true, "C:\\users\\Public\\Documents\\"},
      {"Win32", 17, false, profile + "Desktop\\"},
      {"Win32", 17, true, "C:\\users\\Public\\Desktop\\"},
      {"Win32", 19, true, "C:\\users\\"},
      {"Win32", 22, false, profile + "AppData\\Roaming\\Microsoft\\Windows\\SendTo\\"},
      {"Win32", 20, false, "C:\\Program Files (x86)\\"},
      {"x64", 20, false, "C:\\Program Files\\"},
      {"x64", 20, true, "C:\\Program Files\\Common Files\\"},
      {"Win32", 23, false, "C:\\windows\\syswow64\\"},
      {"x64", 23, false, "C:\\windows\\system32\\"},
      {"Win32", 25, false, "C:\\windows\\"},
      {"Win32", 9, false, ""},   // no boot folder in the registry
      {"Win32", 10, false, ""},  // no CD-ROM drive
      {"Win32", 26, false, ""},  // no application data folder in the registry
      {"Win32", 27, false, ""},  // no web server
      {"Win32", 28, false, ""},
      {"Win32", -1, false, ""},
  };
  for (const Case& c : cases) {
    // Win32 gives Program Files (x86) and syswow64, and x64 gives Program Files and system32.
    // All-users switches code 20 to Common Files and codes 2 and 17 to Public.
    SetMode(c.mode);
    EXPECT_EQ(Folder(c.code, c.all_users), c.folder) << c.mode << " code " << c.code;
  }
}

TEST_F(SystemQueryTest, FoldersNamedInTheRegistry) {
  const uint32_t view32 = platform::kKeyWow64_32Key;
  // BootDir in the 32-bit view answers code 9.
  WriteMachineValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", {"BootDir", platform::kRegSz, "C:\\"},
                    view32);
  WriteUserValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                 {"AppData", platform::kRegSz, "C:\\users\\alice\\AppData\\Roaming"});
  const char* kVirtualRoots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots";
  // D:\www,,201 keeps only what comes before its first comma, and a trailing backslash is added.
  WriteMachineValue(kVirtualRoots, {"/,", platform::kRegSz, "D:\\www,,201"}, view32);
  EXPECT_EQ(Folder(9), "C:\\");
  EXPECT_EQ(Folder(26), "C:\\users\\alice\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\");
  EXPECT_EQ(Folder(27), "D:\\www\\") << "the second virtual root, cut at its comma";
  // Once a / root exists, code 27 answers it instead of the /, root.
  WriteMachineValue(kVirtualRoots, {"/", platform::kRegSz, "E:\\root,,1"}, view32);
  EXPECT_EQ(Folder(27), "E:\\root\\");
  // PathWWWRoot outranks both roots, and its expandable text has %SystemDrive% turned into C:.
  WriteMachineValue("SOFTWARE\\Microsoft\\InetStp",
                    {"PathWWWRoot", platform::kRegExpandSz, "%SystemDrive%\\inetpub\\wwwroot"}, view32);
  EXPECT_EQ(Folder(27), "C:\\inetpub\\wwwroot\\");
}

TEST_F(SystemQueryTest, CheckProcessFindsARunningProgramWhateverTheCase) {
  // A program of our own, so that no other process shares its name.
  const std::string name = "qsprobe" + std::to_string(getpid()) + ".exe";
  const std::filesystem::path program = fixture_.prefix / name;
  // A copy of /bin/sleep under that name. Started with argument 30, it stays alive through the
  // checks.
  std::filesystem::copy_file("/bin/sleep", program);
  auto& processes = fixture_.platform().processes;
  std::string error;
  // The platform takes a Windows-style command line, so the host path is converted first.
  auto running = processes.Start(fixture_.host->paths().ToWindows(program.string()) + " 30", "", &error);
  ASSERT_TRUE(running) << error;
  std::string upper = platform::UpperCase(name);
  // Result 2 puts Answer after the process name. The upper-case name still matches.
  EXPECT_EQ(Ask("Check Process", {upper}, 2), "TRUE");
  // A name that only shares the prefix does not match.
  EXPECT_EQ(Ask("Check Process", {"qsprobe.exe"}, 2), "FALSE");
  running->Terminate();
  // Waiting up to 5000 ms lets the process end before the last check asks again.
  running->Wait(5000);
  EXPECT_EQ(Ask("Check Process", {upper}, 2), "FALSE");
}

TEST_F(SystemQueryTest, ServicesWithoutAManagerOrUnitAreNotInstalled) {
  // An unknown name, and a name on another machine, both answer NOTINSTALLED rather than failing
  // the statement.
  EXPECT_EQ(Ask("Check Service", {"quillset-no-such-service", ""}, 3), "NOTINSTALLED");
  EXPECT_EQ(Ask("Check Service", {"cron", "\\\\ANOTHER-MACHINE"}, 3), "NOTINSTALLED");
}

// A live bus without a service manager on it answers at once that there is none.
TEST_F(SystemQueryTest, ABusWithoutAServiceManagerHasNoServices) {
  const std::string bus_path = fixture_.prefix / "bus", pid_file = fixture_.prefix / "bus.pid";
  // The daemon forks and keeps its output; a file, unlike a pipe, does not wait for it.
  const std::string start_daemon =
      "/usr/bin/dbus-daemon --session --fork --address=unix:path=" + bus_path + " --print-pid=1 > " + pid_file;
  // --fork returns once the daemon runs, and --print-pid writes its pid into the file read next.
  ASSERT_EQ(std::system(start_daemon.c_str()), 0);
  const pid_t daemon_pid = static_cast<pid_t>(std::stol(testing::ReadFile(pid_file)));
  // Points the system bus at the private daemon for the scope of this test.
  testing::HostVariable bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + bus_path);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask("Check Service", {"cron", ""}, 3), "NOTINSTALLED");
  // The answer must come within 4 seconds, so no timeout was waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  // The daemon forked away from std::system, so it is stopped by its pid.
  kill(daemon_pid, SIGTERM);
}

// A bus that accepts the connection and never answers must not hold the statement.
TEST_F(SystemQueryTest, AServiceManagerThatNeverAnswersTimesOut) {
  const std::string socket_path = fixture_.prefix / "silent-bus";
  // A listening socket that never accepts: connections wait in the backlog of 4 and get no reply.
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // address is zeroed and the path is shorter than sun_path, so the copied path stays
  // null-terminated.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  // Points the system bus at the silent socket for the scope of this test.
  testing::HostVariable bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socket_path);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask("Check Service", {"cron", ""}, 3), "NOTINSTALLED");
  // The statement must give up and answer within 15 seconds instead of waiting on the socket.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  close(listener);
}

}  // namespace
}  // namespace quillset::commands
