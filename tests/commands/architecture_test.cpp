/*
 * Drives the engine's 64-bit mode and the two scopes that depend on it. "Set 64 Bit Mode" chooses
 * the mode from its three flags. RedirectionGuard shows the native system folder to its own thread
 * only while the mode is 64-bit. RegistryViewScope applies a registry view flag for its lifetime
 * and resets it afterwards. The fixture writes files through the engine's file system and asks
 * which host folder each file landed in, which shows whether redirection was in force.
 */
#include "commands/architecture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "tests/commands/command_fixture.h"
#include "tests/support/forwarding_system.h"

namespace quillset::commands {
namespace {

class ArchitectureTest : public CommandFixture {
 protected:
  // Writes the run's record directly, so each case starts from a known mode.
  void SetMode(const std::string& mode) { records_.architecture_mode = mode; }
  // Writes a file through the engine's file system and answers the host folder it landed in.
  std::string FolderOfNewFile(const std::string& windows_path) {
    EXPECT_TRUE(platform::WriteWholeFile(engine_.platform.files, windows_path, "x"));
    for (const char* folder : {"system32", "syswow64"}) {
      if (std::filesystem::exists(DriveC(std::string("windows/") + folder + "/" +
                                         windows_path.substr(windows_path.rfind('\\') + 1))))
        return folder;
    }
    return "";
  }
};

// The three parameters stand for Win32, ia64 and x64 in that order, and the last one equal to
// "TRUE" wins. In "TRUE", "TRUE", "true" the third is not exact, so ia64 is chosen. With no TRUE,
// the mode keeps the "unchanged" text SetMode stored.
TEST_F(ArchitectureTest, TheLastExactTrueChoosesTheMode) {
  struct Case {
    std::vector<std::string> parameters;
    std::string mode;
  } cases[] = {
      {{"TRUE", "FALSE", "FALSE"}, "Win32"},
      {{"FALSE", "TRUE", "FALSE"}, "ia64"},
      {{"TRUE", "TRUE", "TRUE"}, "x64"},
      {{"TRUE", "TRUE", "true"}, "ia64"},
      {{"FALSE", "FALSE", "FALSE"}, "unchanged"},
  };
  for (const Case& c : cases) {
    SetMode("unchanged");
    Run({{"Set 64 Bit Mode", c.parameters}});
    EXPECT_EQ(records_.architecture_mode, c.mode) << c.parameters[0] << c.parameters[1] << c.parameters[2];
  }
}

// The prefix is a 64-bit Windows: the 32-bit engine sees the 32-bit system folder by the native
// one's name, unless a statement's guard is engaged in a 64-bit mode.
TEST_F(ArchitectureTest, TheGuardShowsTheNativeSystemFolderInA64BitModeOnItsOwnThread) {
  std::filesystem::create_directories(DriveC("windows/system32/drivers/etc"));
  std::filesystem::create_directories(DriveC("windows/syswow64/drivers/etc"));
  EngineServices services = engine_.Services();
  // With no guard, the native folder's name leads to syswow64.
  EXPECT_EQ(FolderOfNewFile("C:\\Windows\\System32\\unguarded.dll"), "syswow64");
  {
    SetMode("Win32");
    RedirectionGuard guard(services);
    // A guard in Win32 mode changes nothing.
    EXPECT_EQ(FolderOfNewFile("C:\\windows\\system32\\win32.dll"), "syswow64");
  }
  {
    SetMode("x64");
    RedirectionGuard guard(services);
    // In a 64-bit mode the guard lets the path reach system32, whatever the case of its letters.
    EXPECT_EQ(FolderOfNewFile("C:\\windows\\system32\\x64.dll"), "system32");
    {
      RedirectionGuard nested(services);  // a nested guard leaves the outer one engaged
    }
    EXPECT_EQ(FolderOfNewFile("C:\\windows\\system32\\nested.dll"), "system32");
    std::string other_thread;
    // A thread without its own guard is still redirected, so the guard acts per thread.
    std::thread([&] { other_thread = FolderOfNewFile("C:\\windows\\system32\\worker.dll"); }).join();
    EXPECT_EQ(other_thread, "syswow64");
  }
  // Once the guard is destroyed, redirection returns.
  EXPECT_EQ(FolderOfNewFile("C:\\windows\\system32\\released.dll"), "syswow64");
  // Folders Windows leaves unredirected.
  ASSERT_TRUE(platform::WriteWholeFile(engine_.platform.files, "C:\\windows\\system32\\drivers\\etc\\hosts", "x"));
  EXPECT_TRUE(std::filesystem::exists(DriveC("windows/system32/drivers/etc/hosts")));
}

// Reports a 32-bit system and forwards every other call to the host system it wraps.
class ThirtyTwoBitSystem : public testing::ForwardingSystem {
 public:
  using ForwardingSystem::ForwardingSystem;
  bool Is64BitSystem() override { return false; }
};

TEST_F(ArchitectureTest, TheRegistryViewFollowsTheModeOnA64BitSystemOnly) {
  // A second engine whose system claims to be 32-bit.
  testing::EngineFixture thirty_two_bit(nullptr, [](platform::System& host) {
    return std::make_unique<ThirtyTwoBitSystem>(host);
  });
  struct Case {
    testing::EngineFixture* machine;
    std::string mode;
    // applied is the flag while the scope lives; reset is the engine's registry_view after it
    // ends.
    uint32_t applied, reset;
  } cases[] = {
      {&fixture_, "Win32", platform::kKeyWow64_32Key, platform::kKeyWow64_32Key},
      {&fixture_, "x64", platform::kKeyWow64_64Key, platform::kKeyWow64_32Key},
      {&fixture_, "ia64", platform::kKeyWow64_64Key, platform::kKeyWow64_32Key},
      {&thirty_two_bit, "x64", 0, 0},
  };
  for (const Case& c : cases) {
    engine::Engine& e = c.machine->engine;
    e.run.records.architecture_mode = c.mode;
    EngineServices services = e.Services();
    {
      RegistryViewScope view(services);
      EXPECT_EQ(view.flag(), c.applied) << c.mode;
    }
    EXPECT_EQ(e.system_state.registry_view, c.reset) << c.mode;
  }
  thirty_two_bit.engine.run.records.architecture_mode = "x64";
  EngineServices services = thirty_two_bit.engine.Services();
  // On a 32-bit system, a 64-bit mode does not make the redirection guard act.
  EXPECT_FALSE(GuardActs(services));
}

}  // namespace
}  // namespace quillset::commands
