// A rollback that cannot stop halfway: a step it cannot undo is reported and the others still
// run, the next installation tries it again; on a disk that is really full (a small tmpfs in a
// user and mount namespace of a child process) the installation fails with the cause first
// and leaves nothing of itself.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "installer_service/records/journal.h"
#include "installer_service/tests/execute/installer_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

namespace fs = std::filesystem;
constexpr char kKey[] = "Software\\Maker\\Demo";

TEST(Rollback, AStepThatCannotBeUndoneLeavesTheOthersUndoneAndWaitsForTheNextRun) {
  InstallerFixture f;
  Platform& platform = f.host->platform();
  Host host{platform.files, platform.registry, platform.system, f.host->paths(), f.host->InstallerFolder()};
  const std::string drive = f.HostOf("C:\\");
  const RegistryPlace place{RootKey::kLocalMachine, kKeyWow64_32Key, kKey};
  // A file where the installation's folders were: putting a file back into one, and making
  // one again, fail.
  testing::WriteFile(drive + "/blocker", "a file where a folder was");
  std::string run_folder;
  {
    Journal journal(host, "1-1", kProductCode, false);
    run_folder = host.records + "/runs/1-1";
    const std::string backup = journal.NewBackupPath();
    testing::WriteFile(f.HostOf(backup), "there before");
    journal.Record(UndoDeleteFile{"C:\\made.txt"});
    testing::WriteFile(drive + "/made.txt", "made");
    journal.Record(UndoRestoreFile{backup, "C:\\blocker\\kept.txt"});
    journal.Record(UndoRegistryValue{place, "New", std::nullopt});
    ASSERT_EQ(WriteValue(platform.registry, place, {"New", kRegSz, "added"}), kRegOk);
    journal.Record(UndoCreateFolder{"C:\\blocker\\removed"});

    const std::vector<std::string> causes = journal.RollBack();
    ASSERT_EQ(causes.size(), 2u);
    EXPECT_EQ(causes[0], "could not make the folder C:\\blocker\\removed again: Not a directory");
    EXPECT_EQ(causes[1], "could not put back C:\\blocker\\kept.txt from " + backup + ": Not a directory");
    EXPECT_FALSE(fs::exists(drive + "/made.txt"));
    EXPECT_EQ(f.ReadRegistry(kKey, "New"), "<no value>");
  }
  // The two steps wait in the journal, with the backup; the reserve is given back.
  ASSERT_TRUE(fs::exists(run_folder + "/journal"));
  EXPECT_FALSE(fs::exists(run_folder + "/reserve"));

  fs::remove(drive + "/blocker");
  fs::create_directory(drive + "/blocker");
  EXPECT_TRUE(Journal::Recover(host, Registrations(host.records, platform.system.UserName())).empty());
  EXPECT_EQ(testing::ReadFile(drive + "/blocker/kept.txt"), "there before");
  EXPECT_TRUE(fs::is_directory(drive + "/blocker/removed"));
  EXPECT_FALSE(fs::exists(run_folder));
}

// Runs check in a child process whose prefix lies on a tmpfs of `bytes`; answers what check
// found wrong ("" when nothing), or skips when the host gives no user namespaces.
std::string OnSmallDisk(const std::string& prefix, size_t bytes, const std::function<std::string()>& check) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    auto report = [&](const std::string& text, int code) {
      if (write(pipe_ends[1], text.data(), text.size()) < 0) code = 3;
      _exit(code);
    };
    auto write_to = [](const char* path, const std::string& text) {
      int fd = open(path, O_WRONLY | O_CLOEXEC);
      bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) close(fd);
      return written;
    };
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) report("no user namespace", 77);
    if (!write_to("/proc/self/setgroups", "deny") || !write_to("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_to("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      report("no identity in the namespace", 77);
    const std::string size = "size=" + std::to_string(bytes);
    if (mount("tmpfs", prefix.c_str(), "tmpfs", 0, size.c_str()) != 0) report("no tmpfs", 77);
    report(check(), 0);
  }
  close(pipe_ends[1]);
  std::string found;
  char buffer[512];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) found.append(buffer, static_cast<size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return "skip: " + found;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended with status " + std::to_string(status);
  return found;
}

// The demo product with a file of incompressible bytes: its package is about as big.
testing::TestProduct ProductWithBigFile(size_t size) {
  testing::TestProduct product = DemoProduct();
  std::string data(size, '\0');
  std::mt19937_64 random(17);
  for (char& byte : data) byte = static_cast<char>(random());
  product.components[1].files[0].content = data;
  return product;
}

// What a failed installation must not leave: the product's files, values, entry and records.
std::string Leftovers(InstallerFixture& f) {
  std::string found;
  if (fs::exists(f.HostOf(f.InstallDir()))) found += "the installation folder; ";
  if (f.KeyExists(kKey)) found += "the product's key; ";
  if (f.msi->MsiQueryProductStateA(kProductCode) != msi::kStateUnknown) found += "the product's record; ";
  std::error_code error;
  for (const char* folder : {"runs", "packages", "machine"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(f.host->InstallerFolder()) / folder, error))
      found += entry.path().string() + "; ";
  return found;
}

struct FullDiskCase {
  const char* name;
  size_t disk, file;
  // Fills the disk when the script reaches this action ("": never).
  const char* fill_at;
  std::vector<std::string> causes;  // the first error names one of them
};

// The files fit, the kept package does not: refused before the commit by the free-space
// check. The disk filled up under a running installation: its writes fail, and the rollback,
// which must write to the registry too, still undoes everything.
TEST(Rollback, AFullDiskFailsTheInstallationWithItsCauseAndLeavesNothing) {
  const FullDiskCase cases[] = {
      {"the kept package does not fit", 4 << 20, 2 << 20, "", {"not enough disk space"}},
      {"the disk fills during the installation", 4 << 20, 64 << 10, "PublishProduct",
       {"database or disk is full", "No space left on device"}},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerFixture f;
    const std::string package_host = f.HostOf(f.Package(ProductWithBigFile(c.file)));  // off the small disk
    const std::string prefix = f.prefix.path();
    std::string found = OnSmallDisk(prefix, c.disk, [&] {
      // The prefix is the fresh tmpfs now: a platform of its own over it.
      testing::WriteFile(f.prefix / "machine.profile", "administrator=TRUE\n");
      f.host = CreatePosixPlatform({prefix, {"/usr/bin/setup"}});
      f.msi = f.host->platform().installer.Bind();
      Recorder recorder;
      bool script_runs = false;  // the actions announce themselves again as the script runs them
      recorder.answer = [&](const Message& message) {
        if ((message.type & msi::kMessageTypeMask) != msi::kMessageActionStart) return msi::kIdOk;
        if (message.text.find("InstallFinalize") != std::string::npos) script_runs = true;
        if (script_runs && *c.fill_at && message.text.find(c.fill_at) != std::string::npos) {
          std::ofstream filler(f.prefix / "filler", std::ios::binary);
          const std::string block(64 << 10, 'x');
          while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
          }
        }
        return msi::kIdOk;
      };
      f.msi->MsiSetExternalUIA(Recorder::Handler, 0x7FDF, &recorder);
      const std::string package = f.host->paths().ToWindows(package_host);
      std::string problems;
      const UINT result = f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL ALLUSERS=1");
      if (result != msi::kErrorInstallFailure) problems += "answered " + std::to_string(result) + "; ";
      const auto errors = recorder.OfType(msi::kMessageError);
      const std::string first = errors.empty() ? "none" : errors[0].text;
      if (std::none_of(c.causes.begin(), c.causes.end(),
                       [&first](const std::string& cause) { return first.find(cause) != std::string::npos; }))
        problems += "first error: " + first + "; ";
      return problems + Leftovers(f);
    });
    if (found.starts_with("skip: ")) GTEST_SKIP() << found;
    EXPECT_EQ(found, "");
  }
}

}  // namespace
}  // namespace quillset::installer_service
