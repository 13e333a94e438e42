/*
 * Checks the POSIX process and service layer over a prefix. Start takes a Windows command line and
 * working directory, with C: paths mapped into the prefix's drive_c folder. It returns a handle
 * that can be waited on with or without a timeout and terminated, and List reports running
 * processes by image name. A null handle from Start comes with a message in the error string. A
 * table test maps the load, active and freezer states that systemd gives a unit onto Windows
 * service states.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/posix/systemd_services.h"
#include "tests/platform/platform_fixture.h"

namespace quillset::platform::posix {
namespace {

TEST(Processes, StartWaitListAndTerminate) {
  PrefixPlatform platform;
  Processes& processes = platform->processes;
  std::string error;

  // A Windows path with blanks, quoted, and arguments split by Windows' rules.
  testing::WriteFile(platform.prefix() / "drive_c/Program Files/tool/run it.sh",
                     "#!/bin/sh\n[ \"$1\" = \"a b\" ] && [ \"$2\" = 'q\"x' ] && pwd > out.txt && exit 7\nexit 1\n");
  // The script runs directly through its shebang, so it needs execute permission; owner_all gives
  // the owner read, write and execute.
  std::filesystem::permissions(platform.prefix() / "drive_c/Program Files/tool/run it.sh", std::filesystem::perms::owner_all);
  platform->files.CreateDirectories("C:\\work");
  // Windows argument rules apply: the first quoted part is the program path with a blank, "a b" is
  // one argument, and in q\"x the backslash escapes the quote, giving q"x. The script exits 7 only
  // when both arguments arrive split that way, and exits 1 otherwise.
  auto script = processes.Start("\"C:\\Program Files\\tool\\run it.sh\" \"a b\" q\\\"x", "C:\\work", &error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->Wait(std::nullopt), 7u);
  // pwd prints the script's working directory, so out.txt lands in C:\work, which is drive_c/work
  // inside the prefix.
  EXPECT_NE(testing::ReadFile(platform.prefix() / "drive_c/work/out.txt").find("drive_c/work"), std::string::npos);

  auto sleeper = processes.Start("sleep 30", "", &error);
  ASSERT_TRUE(sleeper) << error;
  // A 50 ms wait on a 30 s sleep times out, and the empty optional means the process is still
  // running rather than an exit code.
  EXPECT_EQ(sleeper->Wait(50), std::nullopt);
  auto listed = processes.List();
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const RunningProcess& p) { return p.image_name == "sleep"; }));
  EXPECT_TRUE(sleeper->Terminate());
  // After Terminate, Wait reports 128 + 9 = 137, the shell's way of reporting a death by signal 9.
  EXPECT_EQ(sleeper->Wait(5000), 128u + 9);

  EXPECT_EQ(processes.Start("C:\\missing\\program.exe", "", &error), nullptr);
  EXPECT_NE(error.find("Unable to start"), std::string::npos);
  // An empty command line also gives no handle.
  EXPECT_EQ(processes.Start("", "", &error), nullptr);
}

// What systemd says of a unit, as a Windows service state.
TEST(Processes, ServiceStatesOfSystemdUnits) {
  struct Case {
    const char* load;
    const char* active;
    const char* freezer;
    ServiceState state;
  } cases[] = {
      {"not-found", "inactive", "", ServiceState::kNotInstalled},
      {"loaded", "inactive", "running", ServiceState::kStopped},
      {"masked", "inactive", "", ServiceState::kStopped},
      {"loaded", "failed", "running", ServiceState::kStopped},
      {"loaded", "activating", "running", ServiceState::kStartPending},
      {"loaded", "deactivating", "running", ServiceState::kStopPending},
      {"loaded", "active", "running", ServiceState::kRunning},
      {"loaded", "reloading", "", ServiceState::kRunning},
      {"loaded", "active", "freezing", ServiceState::kPausePending},
      {"loaded", "active", "frozen", ServiceState::kPaused},
      {"loaded", "active", "thawing", ServiceState::kContinuePending},
      {"loaded", "a state of the future", "", ServiceState::kNotInstalled},
  };
  // The last case shows that an active state the mapping does not know gives kNotInstalled.
  for (const Case& c : cases)
    EXPECT_EQ(ServiceStateOfUnit(c.load, c.active, c.freezer), c.state) << c.load << " " << c.active << " " << c.freezer;
}

}  // namespace
}  // namespace quillset::platform::posix
