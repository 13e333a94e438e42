// The rollback journal's lines: each kind of undo step is written in the line format that
// journals left on a machine already use, and a journal left by a process that died is read
// back and undone, except a last line the death cut short, with the copies it left half made.
#include <gtest/gtest.h>

#include <filesystem>

#include "installer_service/records/journal.h"
#include "installer_service/records/undo_steps.h"
#include "installer_service/tests/execute/installer_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

namespace fs = std::filesystem;

TEST(JournalLines, EachKindOfUndoStepKeepsItsLineFormat) {
  const RegistryPlace place{RootKey::kLocalMachine, kKeyWow64_32Key, "Software\\Maker"};
  const struct {
    UndoStep step;
    std::string line;
  } cases[] = {
      {UndoDeleteFile{"C:\\Demo\\a.txt"}, "DeleteFile\tC:\\Demo\\a.txt"},
      {UndoRestoreFile{"C:\\backup\\1", "C:\\Demo\\100%.txt"}, "RestoreFile\tC:\\backup\\1\tC:\\Demo\\100%25.txt"},
      {UndoRemoveFolder{"C:\\Demo"}, "RemoveFolder\tC:\\Demo"},
      {UndoCreateFolder{"C:\\Demo"}, "CreateFolder\tC:\\Demo"},
      {UndoRegistryValue{place, "Gone", std::nullopt}, "RegistryValue\t2\t512\tSoftware\\Maker\tGone"},
      {UndoRegistryValue{place, "Was", RegistryValue{"Was", kRegMultiSz, std::string("a\0b\0\0", 5)}},
       "RegistryValue\t2\t512\tSoftware\\Maker\tWas\t7\ta%00b%00%00"},
      {UndoDeleteKey{{RootKey::kCurrentUser, kKeyWow64_64Key, "Environment"}}, "DeleteKey\t1\t256\tEnvironment"},
      {UndoCreateKey{place}, "CreateKey\t2\t512\tSoftware\\Maker"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(JournalLine(each.step), each.line);
    auto read = ReadUndoStep(each.line);
    ASSERT_TRUE(read.has_value()) << each.line;
    EXPECT_EQ(read->index(), each.step.index()) << each.line;
  }
  EXPECT_EQ(JournalLine(JournalHeader{"42-7", "{CODE}", true}), "Run\t42-7\t{CODE}\t1");
  for (const char* wrong : {"DeleteFile", "DeleteFile\ta\tb", "RegistryValue\t2\t512\tKey\tName\t1", "Unknown\tx", ""})
    EXPECT_FALSE(ReadUndoStep(wrong).has_value()) << wrong;
  EXPECT_FALSE(ReadJournalHeader("Run\t42-7\t{CODE}").has_value());
}

TEST(JournalRecovery, AnUncommittedJournalIsUndoneButNotItsCutLastLine) {
  InstallerFixture f;
  Platform& platform = f.host->platform();
  Host host{platform.files, platform.registry, platform.system, f.host->paths(), f.host->InstallerFolder()};
  const std::string drive = f.HostOf("C:\\");
  testing::WriteFile(drive + "/made.txt", "made by the installation");
  testing::WriteFile(drive + "/kept.txt", "written by the installation");
  const std::string run = host.records + "/runs/42-7";
  fs::create_directories(run + "/backup");
  testing::WriteFile(run + "/backup/1", "there before");
  const RegistryPlace place{RootKey::kLocalMachine, kKeyWow64_32Key, "Software\\Maker"};
  ASSERT_EQ(WriteValue(platform.registry, place, {"Was", kRegSz, "changed"}), kRegOk);
  ASSERT_EQ(WriteValue(platform.registry, place, {"New", kRegSz, "added"}), kRegOk);
  ASSERT_EQ(WriteValue(platform.registry, place, {"Kept", kRegSz, "there before"}), kRegOk);
  // As an installation of a product that was not registered writes it, cut inside its last line.
  testing::WriteFile(run + "/journal",
                     "Run\t42-7\t{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F70}\t0\n"
                     "DeleteFile\tC:\\made.txt\n"
                     "RestoreFile\t" + f.host->paths().ToWindows(run + "/backup/1") + "\tC:\\kept.txt\n"
                     "RegistryValue\t2\t512\tSoftware\\Maker\tWas\t1\tline%0Abreak\n"
                     "RegistryValue\t2\t512\tSoftware\\Maker\tNew\n"
                     "RegistryValue\t2\t512\tSoftware\\Maker\tKept\t1\tthere be");

  // A kept package, a patch and a record the death left half written beside their places.
  const std::string code = "{5C0A1E22-7B3D-4E8F-9A10-2B3C4D5E6F70}";
  const std::vector<std::string> half_written = {host.records + "/packages/" + code + ".msi.part",
                                                 host.records + "/packages/" + code + ".patches/1.msp.part",
                                                 host.records + "/machine/" + code + ".new"};
  for (const std::string& path : half_written) {
    fs::create_directories(fs::path(path).parent_path());
    testing::WriteFile(path, "half");
  }

  Journal::Recover(host, Registrations(host.records, platform.system.UserName()));
  for (const std::string& path : half_written) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_FALSE(fs::exists(drive + "/made.txt"));
  EXPECT_EQ(testing::ReadFile(drive + "/kept.txt"), "there before");
  EXPECT_EQ(f.ReadRegistry("Software\\Maker", "Was"), "line\nbreak");
  EXPECT_EQ(f.ReadRegistry("Software\\Maker", "New"), "<no value>");
  EXPECT_EQ(f.ReadRegistry("Software\\Maker", "Kept"), "there before");
  EXPECT_FALSE(fs::exists(run));
}

}  // namespace
}  // namespace quillset::installer_service
