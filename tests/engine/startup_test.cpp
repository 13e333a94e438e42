// Start-up inside the test process, over the real posix platform watched through thin
// decorators: what the support folder held before shutdown removed it, and folder numbering.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "engine/engine.h"
#include "engine/support_folder.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/setup_fixture.h"

namespace quillset::engine {
namespace {

using testing::SetupFolder;
using testing::TempDir;

// The real system, except that the running program is a setup and its command line is given.
class SetupSystem : public testing::ForwardingSystem {
 public:
  SetupSystem(platform::System& real, std::string executable, std::string command_line)
      : ForwardingSystem(real), executable_(std::move(executable)), command_line_(std::move(command_line)) {}
  std::string ExecutablePath() override { return executable_; }
  std::string CommandLine() override { return command_line_; }
  void BindToFirstProcessor() override {}  // the test process keeps its processors

 private:
  std::string executable_, command_line_;
};

// The real file system, remembering every file deleted.
class WatchedFiles : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::vector<std::string> deleted;

  bool DeleteFile(const std::string& p) override {
    deleted.push_back(p);
    return real_.DeleteFile(p);
  }
};

struct Harness {
  TempDir root, prefix;
  // zep.lib maps the Windows paths it is given through the prefix of the process environment,
  // as in a real engine process.
  testing::HostVariable environment{"QUILLSET_PREFIX", prefix.path()};
  std::unique_ptr<platform::posix::PosixPlatform> host =
      platform::posix::CreatePosixPlatform({prefix.path(), {"/usr/bin/test"}});
  platform::Platform& real = host->platform();
  std::unique_ptr<SetupSystem> system;
  WatchedFiles files{real.files};
  std::unique_ptr<platform::Platform> platform;

  void Use(const SetupFolder& setup, const std::string& arguments) {
    std::string engine = host->paths().ToWindows(setup.engine());
    system = std::make_unique<SetupSystem>(real.system, engine, "\"" + engine + "\" " + arguments);
    platform.reset(new platform::Platform{files, *system, real.registry, real.dialogs, real.libraries, real.http, real.processes, real.installer});
  }
};

TEST(EngineStartup, SupportFolderHoldsTheResourcesAndThePackageUntilShutdown) {
  Harness h;
  SetupFolder setup(h.root, testing::ScriptOf({{"Comment", {"x"}, ""}}));
  setup.AddResources({{"readme.txt", "hello"}, {"Dialogs/Welcome.dfm", "object"}});
  setup.AddFile("setup.msi", "package");
  h.Use(setup, "/s");
  Engine engine(*h.platform);
  EXPECT_EQ(RunEngine(engine), 0);
  const std::string support = engine.startup.support_folder;
  EXPECT_EQ(support, h.real.system.TempFolder() + "zep1\\");
  auto deleted = [&](const std::string& name) {
    return std::count(h.files.deleted.begin(), h.files.deleted.end(), support + name) > 0;
  };
  EXPECT_TRUE(deleted("readme.txt"));
  EXPECT_TRUE(deleted("Dialogs\\Welcome.dfm"));
  EXPECT_TRUE(deleted("setup.msi"));
  EXPECT_FALSE(h.real.files.DirectoryExists(support));
  EXPECT_EQ(engine.startup.installer_package, support + "setup.msi");
}

TEST(SupportFolder, EnginesStartedTogetherGetTheirOwnFolders) {
  TempDir prefix;
  auto host = platform::posix::CreatePosixPlatform({prefix.path(), {"/usr/bin/test"}});
  auto& files = host->platform().files;
  std::string temp = host->platform().system.TempFolder();
  EXPECT_EQ(CreateSupportFolder(files, temp).path, temp + "zep1\\");
  files.CreateDirectories(temp + "zep2");  // left behind by an earlier run
  EXPECT_EQ(CreateSupportFolder(files, temp).path, temp + "zep3\\");

  std::vector<std::string> made(8);
  std::vector<std::thread> racers;
  for (auto& folder : made) racers.emplace_back([&] { folder = CreateSupportFolder(files, temp).path; });
  for (auto& racer : racers) racer.join();
  std::sort(made.begin(), made.end());
  EXPECT_EQ(std::unique(made.begin(), made.end()), made.end());
  for (const auto& folder : made) {
    EXPECT_TRUE(files.DirectoryExists(folder));
    RemoveSupportFolder(files, folder);
    EXPECT_FALSE(files.DirectoryExists(folder));
  }
}

// Removal takes links away as links: what they point at outside the folder stays.
TEST(SupportFolder, RemovalDoesNotFollowLinks) {
  TempDir prefix, outside;
  auto host = platform::posix::CreatePosixPlatform({prefix.path(), {"/usr/bin/test"}});
  auto& files = host->platform().files;
  std::string folder = CreateSupportFolder(files, host->platform().system.TempFolder()).path;
  std::string host_folder = *host->paths().ToHost(folder);
  testing::WriteFile(outside / "keep/precious.txt", "mine");
  std::filesystem::create_directory_symlink(outside / "keep", host_folder + "/linked");
  std::filesystem::create_symlink(outside / "keep/precious.txt", host_folder + "/file-link");
  std::filesystem::create_symlink(outside / "nowhere", host_folder + "/dangling");
  RemoveSupportFolder(files, folder);
  EXPECT_FALSE(files.DirectoryExists(folder));
  EXPECT_EQ(testing::ReadFile(outside / "keep/precious.txt"), "mine");
}

}  // namespace
}  // namespace quillset::engine
