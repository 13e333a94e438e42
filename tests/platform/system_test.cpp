/*
 * Tests the POSIX System facade and its helpers. A machine profile of key=value lines overrides
 * what the host would report, such as administrator rights, version, user, hardware, languages and
 * groups. Unset keys fall back to host facts or fixed defaults. Further tests cover special
 * folders in a prefix and, without one, through the XDG user-dirs file. They also cover the
 * Windows environment the engine sees, Windows command-line quoting, UTF-8 and UTF-16LE
 * conversion, the message box printed to standard error, and loading shared libraries by Windows
 * path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/posix/layout.h"
#include "platform/posix/machine_facts.h"
#include "platform/posix/windows_text.h"
#include "platform/text_case.h"
#include "tests/platform/platform_fixture.h"

namespace quillset::platform::posix {
namespace {

TEST(MachineProfileTest, OverridesEveryQuestionBothWays) {
  PrefixPlatform admin("administrator=TRUE\nos_version=5.1.2600\nservice_pack=Service Pack 3\n"
                       "nt_family=TRUE\nis_64bit=FALSE\nuser=alice\ncomputer=BOX\nui_language=1036\n");
  System& system = admin->system;
  EXPECT_TRUE(system.IsAdministrator());
  EXPECT_TRUE(system.IsElevated());  // follows administrator unless given
  EXPECT_FALSE(system.Is64BitSystem());
  OsVersion os = system.GetOsVersion();
  EXPECT_EQ(os.major, 5u);
  EXPECT_EQ(os.minor, 1u);
  EXPECT_EQ(os.build, 2600u);
  EXPECT_EQ(os.service_pack, "Service Pack 3");
  // Without service_pack_major, the number is read from the service pack text: 3 from "Service
  // Pack 3".
  EXPECT_EQ(os.service_pack_major, 3u);
  EXPECT_EQ(system.UserName(), "alice");
  EXPECT_EQ(system.ComputerName(), "BOX");
  EXPECT_EQ(system.UserDefaultUiLanguage(), 1036u);
  // With is_64bit=FALSE there is one Program Files folder, and the x86 path is empty.
  EXPECT_EQ(system.SpecialFolderPath(SpecialFolder::kProgramFiles), "C:\\Program Files\\");
  EXPECT_EQ(system.SpecialFolderPath(SpecialFolder::kProgramFilesX86), "");

  // Blanks around = are allowed, # starts a comment and blank lines are skipped. An empty
  // service_pack gives major 0.
  PrefixPlatform user("administrator = FALSE\n# a comment\n\nnt_family=FALSE\nservice_pack=\n");
  EXPECT_FALSE(user->system.IsAdministrator());
  EXPECT_FALSE(user->system.IsElevated());
  EXPECT_FALSE(user->system.GetOsVersion().nt_family);
  EXPECT_EQ(user->system.GetOsVersion().service_pack_major, 0u);

  // An explicit service_pack_major is used even with no service pack text to read it from.
  PrefixPlatform unelevated("administrator=TRUE\nelevated=FALSE\nservice_pack_major=7\n");
  EXPECT_TRUE(unelevated->system.IsAdministrator());
  EXPECT_FALSE(unelevated->system.IsElevated());
  EXPECT_EQ(unelevated->system.GetOsVersion().service_pack_major, 7u);
}

TEST(MachineProfileTest, HardwareEditionAndGroups) {
  PrefixPlatform described("physical_memory_mb=31\nscreen=600x800\ncolor_depth=16\ndpi=120\npower_user=TRUE\n"
                           "domain=CORP\nsystem_language=1031\nserver=TRUE\ntablet_pc=TRUE\nmedia_center=TRUE\n"
                           "virtual_machine=vmware\nprocessor_architecture=IA64\n");
  System& system = described->system;
  // physical_memory_mb counts mebibytes, so 31 becomes 31 << 20 bytes.
  EXPECT_EQ(system.PhysicalMemory(), uint64_t{31} << 20);
  ScreenFacts screen = system.PrimaryScreen();
  // screen is WIDTHxHEIGHT, so 600x800 gives width 600 and height 800, taken as written.
  EXPECT_EQ((std::vector<int>{screen.width, screen.height, screen.bits_per_pixel, screen.pixels_per_inch}),
            (std::vector<int>{600, 800, 16, 120}));
  // power_user=TRUE makes the user a member of Power Users and of Users, but not of Guests.
  EXPECT_TRUE(system.IsMemberOfAlias(BuiltinAlias::kPowerUsers));
  EXPECT_TRUE(system.IsMemberOfAlias(BuiltinAlias::kUsers));
  EXPECT_FALSE(system.IsMemberOfAlias(BuiltinAlias::kGuests));
  EXPECT_EQ(system.UserDomain(), "CORP");
  EXPECT_EQ(system.SystemLanguage(), 1031u);
  EXPECT_TRUE(system.GetOsVersion().server);
  EXPECT_TRUE(system.IsTabletPc());
  EXPECT_TRUE(system.IsMediaCenter());
  EXPECT_EQ(system.DetectVirtualMachine(), VirtualMachine::kVmware);
  EXPECT_EQ(system.NativeProcessorArchitecture(), kProcessorIa64);

  // Unset keys: a local account of the computer in the user's language, on the processor the
  // system's width implies, with the screen a silent run reports.
  PrefixPlatform plain("computer=BOX\nui_language=1036\nis_64bit=FALSE\nguest=TRUE\n");
  System& defaults = plain->system;
  // Without domain, the domain is the computer name; without system_language, the UI language
  // stands in.
  EXPECT_EQ(defaults.UserDomain(), "BOX");
  EXPECT_EQ(defaults.SystemLanguage(), 1036u);
  // guest=TRUE makes the user a Guests member who is not in Users.
  EXPECT_FALSE(defaults.IsMemberOfAlias(BuiltinAlias::kUsers));
  EXPECT_TRUE(defaults.IsMemberOfAlias(BuiltinAlias::kGuests));
  EXPECT_FALSE(defaults.GetOsVersion().server);
  // Unset memory comes from the host, so it is only checked to be more than zero.
  EXPECT_GT(defaults.PhysicalMemory(), uint64_t{0});
  screen = defaults.PrimaryScreen();
  EXPECT_EQ((std::vector<int>{screen.width, screen.height, screen.bits_per_pixel, screen.pixels_per_inch}),
            (std::vector<int>{1024, 768, 32, 96}));
  // Checked only on an AMD64 host, where a 32-bit system implies an x86 processor.
  if (HostFacts().processor_architecture == kProcessorAmd64) {
    EXPECT_EQ(defaults.NativeProcessorArchitecture(), kProcessorX86);
  }
  // USERDOMAIN in the environment carries the same domain.
  EXPECT_EQ(defaults.GetEnvironmentVariable("USERDOMAIN").value_or(""), "BOX");
}

TEST(MachineProfileTest, DefaultsAreTheHostsTruth) {
  PrefixPlatform platform;
  System& system = platform->system;
  // Without a profile, administrator and elevation both follow whether the test runs as root.
  EXPECT_EQ(system.IsAdministrator(), geteuid() == 0);
  EXPECT_EQ(system.IsElevated(), geteuid() == 0);
  EXPECT_TRUE(system.Is64BitSystem());
  OsVersion os = system.GetOsVersion();
  // The version without a profile is the fixed default 6.0.6002 with service pack 2.
  EXPECT_EQ((std::vector<uint32_t>{os.major, os.minor, os.build, os.service_pack_major}),
            (std::vector<uint32_t>{6, 0, 6002, 2}));
  EXPECT_EQ(os.service_pack, "Service Pack 2");
  EXPECT_FALSE(system.UserName().empty());
}

TEST(MachineProfileTest, BadLinesAreReportedWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"administrator=maybe", "line 1: expected TRUE or FALSE"},
      {"\nno equals sign", "line 2: expected key=value"},
      {"colour=blue", "line 1: unknown key colour"},
      {"os_version=6", "line 1: expected major.minor.build"},
      {"os_version=6.0.x", "line 1: expected major.minor.build"},
      {"ui_language=-3", "line 1: expected a number"},
      {"screen=1024", "line 1: expected WIDTHxHEIGHT"},
      {"virtual_machine=other", "line 1: expected none, vmware or virtualpc"},
      {"processor_architecture=arm", "line 1: expected X86, IA64, AMD64 or a number"},
  };
  for (const auto& [text, message] : cases) {
    MachineFacts facts;
    try {
      ApplyProfile(text, facts);
      // Reaching this line means the bad text was accepted.
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

TEST(MachineFactsTest, LocaleNamesGiveWindowsLanguageIds) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"fr_FR.UTF-8", 1036}, {"de_DE@euro", 1031}, {"ja_JP.UTF-8", 1041}, {"en_US.UTF-8", 1033},
      {"en_GB.UTF-8", 2057}, {"pt_BR", 1046},      {"pt_PT", 2070},       {"fr_CA.UTF-8", 3084},
      {"zh_TW.UTF-8", 1028}, {"C", 1033},          {"POSIX", 1033},       {"xx_YY", 1033},
  };
  // The region part matters, so en_GB and pt_PT differ from en_US and pt_BR. Suffixes after . or @
  // are ignored, and C, POSIX and an unknown locale all give 1033.
  for (const auto& [locale, id] : cases) EXPECT_EQ(LanguageIdOfLocale(locale), id) << locale;
}

// Without a prefix the user's folders are the XDG user folders, where the user named them.
TEST(SystemTest, HostFoldersFollowTheXdgUserFolders) {
  testing::TempDir home;
  // Music is set relative to $HOME and templates as an absolute path. Videos is not set, so the
  // default Videos folder under home applies.
  testing::WriteFile(home / ".config/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_TEMPLATES_DIR=\"/srv/templates\"\n");
  // With XDG_CONFIG_HOME empty, the file under $HOME/.config is the one read, as the expected
  // paths show.
  testing::HostVariable home_variable("HOME", home.path()), config("XDG_CONFIG_HOME", "");
  // An empty prefix gives the host's own layout, and paths builds both the result and the expected
  // Windows paths.
  const Layout layout = MakeLayout("");
  const PathMap paths("", "/");
  const MachineFacts facts;
  const std::pair<SpecialFolder, std::string> cases[] = {
      {SpecialFolder::kMyMusic, paths.ToWindows(home / "Musik")},
      {SpecialFolder::kTemplates, paths.ToWindows("/srv/templates")},
      {SpecialFolder::kMyVideo, paths.ToWindows(home / "Videos")},
      {SpecialFolder::kCookies, ""},
  };
  // Cookies has no XDG folder and yields an empty path.
  for (const auto& [folder, path] : cases) EXPECT_EQ(SpecialFolderPath(layout, paths, facts, folder), path);
}

TEST(SystemTest, FoldersOfAHermeticMachine) {
  PrefixPlatform platform("user=bob\n");
  System& system = platform->system;
  // With no is_64bit key the machine is 64-bit, yet Program Files is the x86 folder, the same as
  // kProgramFilesX86.
  const std::pair<SpecialFolder, const char*> cases[] = {
      {SpecialFolder::kProgramFiles, "C:\\Program Files (x86)\\"},
      {SpecialFolder::kProgramFilesX86, "C:\\Program Files (x86)\\"},
      {SpecialFolder::kCommonProgramFiles, "C:\\Program Files (x86)\\Common Files\\"},
      {SpecialFolder::kCommonAppData, "C:\\ProgramData\\"},
      {SpecialFolder::kProfile, "C:\\users\\bob\\"},
      {SpecialFolder::kPersonal, "C:\\users\\bob\\Documents\\"},
      {SpecialFolder::kAppData, "C:\\users\\bob\\AppData\\Roaming\\"},
      {SpecialFolder::kLocalAppData, "C:\\users\\bob\\AppData\\Local\\"},
      {SpecialFolder::kStartup, "C:\\users\\bob\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\"},
      {SpecialFolder::kWindows, "C:\\windows\\"},
      // The 32-bit engine finds the first under the second's name.
      {SpecialFolder::kSystemX86, "C:\\windows\\syswow64\\"},
      {SpecialFolder::kSystem, "C:\\windows\\system32\\"},
  };
  for (const auto& [folder, path] : cases) {
    EXPECT_EQ(system.SpecialFolderPath(folder), path);
    EXPECT_TRUE(platform->files.DirectoryExists(path)) << path;  // made on first use
  }
  // The temp folder is named after the effective user id and is created under the prefix's
  // drive_c/tmp.
  std::string temp = "C:\\tmp\\quillset-" + std::to_string(geteuid()) + "\\";
  EXPECT_EQ(system.TempFolder(), temp);
  EXPECT_TRUE(std::filesystem::is_directory(platform.prefix() / ("drive_c/tmp/quillset-" + std::to_string(geteuid()))));
  // The command line and executable path name the setup program on Z:, the drive through which
  // host paths are reached.
  EXPECT_EQ(system.CommandLine(), "Z:\\usr\\bin\\setup");
  EXPECT_EQ(system.ExecutablePath().substr(0, 3), "Z:\\");
  EXPECT_TRUE(platform->files.FileExists(system.ExecutablePath()));
}

TEST(SystemTest, EnvironmentNamesIgnoreCase) {
  PrefixPlatform platform;
  // setenv with overwrite 1 replaces any old value. Lookup ignores case, and an unset name gives
  // an empty optional.
  setenv("QUILLSET_TEST_VARIABLE", "value", 1);
  EXPECT_EQ(platform->system.GetEnvironmentVariable("quillset_test_Variable").value_or(""), "value");
  EXPECT_FALSE(platform->system.GetEnvironmentVariable("QUILLSET_NO_SUCH_VARIABLE"));
  unsetenv("QUILLSET_TEST_VARIABLE");
}

TEST(SystemTest, TheVariablesWindowsDefinesComeFromTheMachineNotTheHost) {
  // TEMP and ProgramFiles(x86) are variables the machine defines itself, so the host values must
  // be hidden. A variable of the host's own passes through.
  testing::HostVariable temp("TEMP", "/tmp"), x86("ProgramFiles(x86)", "/opt/x86"), own("QUILLSET_TEST_VARIABLE", "host");
  // wide is a 64-bit machine, narrow a 32-bit one.
  PrefixPlatform wide("user=alice\ncomputer=BOX\n"), narrow("user=alice\nis_64bit=FALSE\n");
  const std::string temp_folder = "C:\\tmp\\quillset-" + std::to_string(geteuid());
  struct Case {
    PrefixPlatform* platform;
    const char* name;
    std::optional<std::string> value;
  };
  // On the 64-bit machine the variables describe a 32-bit process: ProgramFiles is the x86 folder,
  // ProgramW6432 the native one, and PROCESSOR_ARCHITEW6432 holds AMD64. On the 32-bit machine
  // those extra variables are unset.
  const Case cases[] = {
      {&wide, "username", "alice"},
      {&wide, "USERPROFILE", "C:\\users\\alice"},
      {&wide, "HOMEDRIVE", "C:"},
      {&wide, "HOMEPATH", "\\users\\alice"},
      {&wide, "APPDATA", "C:\\users\\alice\\AppData\\Roaming"},
      {&wide, "LOCALAPPDATA", "C:\\users\\alice\\AppData\\Local"},
      {&wide, "TEMP", temp_folder},
      {&wide, "tmp", temp_folder},
      {&wide, "ProgramFiles", "C:\\Program Files (x86)"},
      {&wide, "ProgramFiles(x86)", "C:\\Program Files (x86)"},
      {&wide, "ProgramW6432", "C:\\Program Files"},
      {&wide, "CommonProgramFiles", "C:\\Program Files (x86)\\Common Files"},
      {&wide, "CommonProgramW6432", "C:\\Program Files\\Common Files"},
      {&wide, "ProgramData", "C:\\ProgramData"},
      {&wide, "ALLUSERSPROFILE", "C:\\ProgramData"},
      {&wide, "PUBLIC", "C:\\users\\Public"},
      {&wide, "SystemRoot", "C:\\windows"},
      {&wide, "WINDIR", "C:\\windows"},
      {&wide, "SystemDrive", "C:"},
      {&wide, "ComSpec", "C:\\windows\\system32\\cmd.exe"},
      {&wide, "COMPUTERNAME", "BOX"},
      {&wide, "OS", "Windows_NT"},
      {&wide, "PROCESSOR_ARCHITECTURE", "x86"},
      {&wide, "PROCESSOR_ARCHITEW6432", "AMD64"},
      {&wide, "QUILLSET_TEST_VARIABLE", "host"},
      {&narrow, "ProgramFiles", "C:\\Program Files"},
      {&narrow, "ProgramFiles(x86)", std::nullopt},  // not even the host's
      {&narrow, "ProgramW6432", std::nullopt},
      {&narrow, "PROCESSOR_ARCHITEW6432", std::nullopt},
  };
  // Comparing optionals checks that a variable is absent as well as what its value is.
  for (const Case& c : cases) EXPECT_EQ((*c.platform)->system.GetEnvironmentVariable(c.name), c.value) << c.name;

  // The block holds the same, sorted by name as Windows keeps it, with the host's other variables.
  const std::vector<std::string> block = narrow->system.EnvironmentBlock();
  // Counting whole entries shows both that a value is present and that it is not duplicated.
  auto count = [&block](const std::string& entry) { return std::count(block.begin(), block.end(), entry); };
  EXPECT_EQ(count("USERNAME=alice"), 1);
  EXPECT_EQ(count("TEMP=" + temp_folder), 1);
  EXPECT_EQ(count("TEMP=/tmp"), 0);
  EXPECT_EQ(count("ProgramFiles(x86)=/opt/x86"), 0);
  EXPECT_EQ(count("QUILLSET_TEST_VARIABLE=host"), 1);
  // Order is checked on the upper-cased name alone, so case and values do not affect it.
  auto name = [](const std::string& entry) { return UpperCase(entry.substr(0, entry.find('='))); };
  EXPECT_TRUE(std::is_sorted(block.begin(), block.end(),
                             [&name](const std::string& a, const std::string& b) { return name(a) < name(b); }));
}

TEST(WindowsTextTest, CommandLineQuotesAsWindowsArgumentRulesExpect) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"setup.exe", "/s", "NAME=VALUE"}, "setup.exe /s NAME=VALUE"},
      {{"C:\\Program Files\\setup.exe", ""}, "\"C:\\Program Files\\setup.exe\" \"\""},
      {{"a", "two words"}, "a \"two words\""},
      {{"a", "say \"hi\""}, "a \"say \\\"hi\\\"\""},
      {{"a", "q\"uote"}, "a q\\\"uote"},
      {{"a", "C:\\dir\\"}, "a C:\\dir\\"},
      {{"a", "C:\\my dir\\"}, "a \"C:\\my dir\\\\\""},
      {{"a", "back\\\\\"slash"}, "a back\\\\\\\\\\\"slash"},
  };
  for (const auto& [arguments, line] : cases) EXPECT_EQ(BuildCommandLine(arguments), line);
}

TEST(WindowsTextTest, Utf8BecomesUtf16LeWithReplacementForBadBytes) {
  // Builds the expected bytes, each 16-bit unit low byte first.
  auto units = [](std::initializer_list<uint16_t> list) {
    std::string bytes;
    for (uint16_t u : list) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return bytes;
  };
  const std::pair<std::string, std::string> cases[] = {
      {"Az", units({'A', 'z'})},
      {"\xC3\xA9", units({0xE9})},                        // é
      {"\xE2\x82\xAC", units({0x20AC})},                  // €
      {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},      // U+1F600
      {"a\xFF" "b", units({'a', 0xFFFD, 'b'})},           // invalid byte
      {"\xC0\xAF", units({0xFFFD, 0xFFFD})},              // overlong
      {"\xED\xA0\x80", units({0xFFFD, 0xFFFD, 0xFFFD})},  // encoded surrogate
      {"\xE2\x82", units({0xFFFD, 0xFFFD})},              // cut short
      {std::string("\0", 1), units({0})},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(Utf8ToUtf16Le(text), expected);
  }
  // A character beyond U+FFFF survives the round trip through its surrogate pair.
  EXPECT_EQ(Utf16LeToUtf8(Utf8ToUtf16Le("\xF0\x9F\x98\x80 \xC3\xA9")), "\xF0\x9F\x98\x80 \xC3\xA9");
  // A lone high surrogate becomes U+FFFD, whose UTF-8 bytes are EF BF BD.
  EXPECT_EQ(Utf16LeToUtf8(units({0xD800, 'x'})), "\xEF\xBF\xBDx");
}

// Each line of the text goes to standard error after the caption, and the default button
// answers. Every kind of line end starts a line of its own: a bare CR (as the engine's messages
// break lines) would return a terminal to the start of the line and overwrite the caption.
TEST(DialogsTest, MessageBoxPrintsEachLineAndAnswersItsDefaultButton) {
  PrefixPlatform platform;
  ::testing::internal::CaptureStderr();
  // kMbDefButton2 makes the second button, No, the default and therefore the answer.
  int answer = platform->dialogs.MessageBox("Setup", "First line\r\nSecond", kMbYesNo | kMbDefButton2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Setup: First line\nSetup: Second\n");
  EXPECT_EQ(answer, kIdNo);
  // CR, CRLF and LF each end a line, so \r\r gives an empty line. A final line end adds no empty
  // line, and empty text still prints one caption line.
  const std::pair<std::string, std::string> cases[] = {
      {"Runtime error in setup script:\r\rLine 2: bad", "S: Runtime error in setup script:\nS: \nS: Line 2: bad\n"},
      {"a\r\n\nb\rc\r\n", "S: a\nS: \nS: b\nS: c\n"},
      {"", "S: \n"},
  };
  for (const auto& [text, expected] : cases) {
    ::testing::internal::CaptureStderr();
    platform->dialogs.MessageBox("S", text, kMbOk);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected) << text;
  }
}

TEST(LibrariesTest, LoadsBySymbolAndReportsTheLoadersError) {
  PrefixPlatform platform;
  std::string error;
  // The Z: path reaches the host filesystem, so the host's math library loads and exports cos.
  auto library = platform->libraries.Load("Z:\\lib\\x86_64-linux-gnu\\libm.so.6", &error);
  ASSERT_TRUE(library) << error;
  EXPECT_NE(library->Symbol("cos"), nullptr);
  EXPECT_EQ(library->Symbol("no_such_symbol"), nullptr);
  EXPECT_FALSE(platform->libraries.Load("C:\\missing.dll", &error));
  // The loader's error for a missing file names the file.
  EXPECT_NE(error.find("missing.dll"), std::string::npos) << error;
}

}  // namespace
}  // namespace quillset::platform::posix
