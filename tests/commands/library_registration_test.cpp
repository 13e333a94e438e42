#include "commands/library_registration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/commands/command_fixture.h"
#include "tests/support/test_support.h"

namespace quillset::commands {
namespace {

namespace fs = std::filesystem;

class LibraryRegistrationTest : public CommandFixture {};

// Only what the host can load or start registers: PE libraries and type libraries cannot.
TEST_F(LibraryRegistrationTest, LibrariesTheHostCannotLoadAnswerFalse) {
  testing::WriteFile(DriveC("libs/server.dll"), std::string("MZ\x90\0\3\0\0\0", 8) + std::string(120, '\0'));
  testing::WriteFile(DriveC("libs/types.TLB"), "MSFT");
  for (const char* library : {"C:\\libs\\server.dll", "C:\\libs\\types.tlb", "C:\\libs\\missing.dll",
                              "C:\\libs\\missing.exe"}) {
    for (const char* register_it : {"TRUE", "FALSE"}) {
      Run({{"Register Library", {library, register_it, "registered"}}});
      EXPECT_EQ(Var("REGISTERED"), "FALSE") << library << " " << register_it;
    }
  }
}

// A library the host can load registers through its own entry points: after S_OK it is asked
// once more; a failure code answers FALSE.
TEST_F(LibraryRegistrationTest, ALoadableLibraryRegistersThroughItsEntryPoints) {
  fs::create_directories(DriveC("libs"));
  fs::copy_file(testing::BinPath("self_registering.dll"), DriveC("libs/self.dll"));
  testing::HostVariable calls("QS_REGISTER_CALLS", "0");
  Run({{"Register Library", {"C:\\libs\\self.dll", "TRUE", "registered"}}});
  EXPECT_EQ(Var("REGISTERED"), "TRUE");
  EXPECT_STREQ(std::getenv("QS_REGISTER_CALLS"), "2");
  Run({{"Register Library", {"C:\\libs\\self.dll", "FALSE", "registered"}}});
  EXPECT_EQ(Var("REGISTERED"), "FALSE");
}

// A server program is started with its switch in its own folder and not waited for.
TEST_F(LibraryRegistrationTest, AServerProgramIsStartedWithItsSwitch) {
  const std::string folder = DriveC("Program Files/app");
  fs::create_directories(folder);
  fs::copy_file(testing::BinPath("program_probe"), folder + "/server.EXE");
  struct Case {
    const char* register_it;
    const char* argument;
  } cases[] = {{"TRUE", "/regserver"}, {"false", "/unregserver"}};
  for (const Case& c : cases) {
    fs::remove(folder + "/probe.out");
    Run({{"Register Library", {"C:\\Program Files\\app\\server.exe", c.register_it, "registered"}}});
    EXPECT_EQ(Var("REGISTERED"), "TRUE");
    for (int i = 0; i < 1000 && !fs::exists(folder + "/probe.out"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string record = testing::ReadFile(folder + "/probe.out");
    EXPECT_NE(record.find("cwd=" + fs::canonical(folder).string() + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\narg=" + std::string(c.argument) + "\nenv="), std::string::npos) << record;
  }
}

}  // namespace
}  // namespace quillset::commands
