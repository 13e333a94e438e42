// Install sessions (the removal path that opens the package, sets properties and runs
// INSTALL) and the msiexec command line over the same service.
#include <gtest/gtest.h>

#include <filesystem>

#include "installer_service/tests/execute/installer_fixture.h"
#include "tests/support/packages/package_fixture.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

namespace fs = std::filesystem;

// Installs the demo product, then removes it through a session handle instead of
// MsiInstallProductA: REMOVE=ALL is set as a property and the INSTALL action is run on the opened
// package. With REBOOT set to R, the reboot-at-end mode reads 0 afterwards.
TEST(InstallSession, RemovesThroughAnOpenedPackage) {
  InstallerFixture f;
  std::string package = f.Package();
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);

  MSIHANDLE session = 0;
  ASSERT_EQ(f.msi->MsiOpenPackageA(package.c_str(), &session), msi::kSuccess);
  ASSERT_NE(session, 0u);
  EXPECT_EQ(f.msi->MsiSetPropertyA(session, "ALLUSERS", "1"), msi::kSuccess);
  EXPECT_EQ(f.msi->MsiSetPropertyA(session, "REMOVE", "ALL"), msi::kSuccess);
  EXPECT_EQ(f.msi->MsiSetPropertyA(session, "REBOOT", "R"), msi::kSuccess);
  // An action name that the package does not have is refused with kErrorFunctionNotCalled, and the
  // session stays usable: INSTALL runs on it right after.
  EXPECT_EQ(f.msi->MsiDoActionA(session, "NoSuchAction"), msi::kErrorFunctionNotCalled);
  EXPECT_EQ(f.msi->MsiDoActionA(session, "INSTALL"), msi::kSuccess);
  EXPECT_EQ(f.msi->MsiGetMode(session, msi::kRunModeRebootAtEnd), 0);
  EXPECT_EQ(f.msi->MsiCloseHandle(session), msi::kSuccess);
  // After MsiCloseHandle the same handle value is dead, so any call on it answers
  // kErrorInvalidHandle.
  EXPECT_EQ(f.msi->MsiSetPropertyA(session, "X", "1"), msi::kErrorInvalidHandle);

  // The removal takes away the product's file and its registration, and the product state falls
  // back to unknown.
  EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir() + "main.txt")));
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);

  // Seeded with a nonzero value so the test shows that a failed open writes 0 to the out handle
  // instead of leaving it as it was.
  MSIHANDLE missing = 7;
  EXPECT_EQ(f.msi->MsiOpenPackageA(f.host->paths().ToWindows(f.work / "none.msi").c_str(), &missing),
            msi::kErrorInstallPackageOpenFailed);
  EXPECT_EQ(missing, 0u);
}

// Inserts ScheduleReboot at sequence 6650 into the execute sequence. INSTALL then answers
// kErrorSuccessRebootRequired, which means success with a restart needed, and the reboot-at-end
// mode reads 1.
TEST(InstallSession, ScheduleRebootAsksForARestart) {
  InstallerFixture f;
  std::string package = f.Package();
  ASSERT_NO_THROW(testing::EditPackage(f.HostOf(package),
                                       {"INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('ScheduleReboot', 6650)"}));
  MSIHANDLE session = 0;
  ASSERT_EQ(f.msi->MsiOpenPackageA(package.c_str(), &session), msi::kSuccess);
  f.msi->MsiSetPropertyA(session, "ADDLOCAL", "ALL");
  EXPECT_EQ(f.msi->MsiDoActionA(session, "INSTALL"), msi::kErrorSuccessRebootRequired);
  EXPECT_EQ(f.msi->MsiGetMode(session, msi::kRunModeRebootAtEnd), 1);
  f.msi->MsiCloseHandle(session);
}

// The Extra component gets the condition EXTRA = "TRUE", so extra.txt appears only when the
// command line passes that property. QUILLSET_PREFIX points each tool process at the fixture's
// prefix, so the tool and f.msi see the same installed state.
TEST(Msiexec, InstallsAndRemovesFromTheCommandLine) {
  InstallerFixture f;
  std::string package = f.Package();
  ASSERT_NO_THROW(testing::SetComponentCondition(f.HostOf(package), "Extra", "EXTRA = \"TRUE\""));
  std::map<std::string, std::string> environment{{"QUILLSET_PREFIX", f.prefix.path()}};
  std::string log = f.work / "msiexec.log";
  // Each call starts a separate quillset-msiexec process, with the given arguments after the
  // program path.
  auto run = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testing::BinPath("quillset-msiexec")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testing::RunProcess(argv, environment);
  };
  // /qn runs without UI, and /l*v writes a verbose log whose final status line is checked below.
  auto installed = run({"/i", f.HostOf(package), "/qn", "/l*v", log, "EXTRA=TRUE"});
  ASSERT_EQ(installed.exit_code, 0) << installed.err;
  EXPECT_TRUE(fs::exists(f.HostOf(f.InstallDir() + "extra.txt")));
  EXPECT_NE(testing::ReadFile(log).find("Installation success or error status: 0."), std::string::npos);
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateDefault);

  // Removal by product code with /x. Afterwards the whole installation folder is gone, not just
  // its files.
  auto removed = run({"/x", kProductCode, "/qn", "EXTRA=TRUE"});
  ASSERT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_FALSE(fs::exists(f.HostOf(f.InstallDir())));
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);

  // A log that cannot be written stops the installation before it starts, and says why.
  auto unlogged = run({"/i", f.HostOf(package), "/qn", "/l*v", f.work / "missing/log.txt"});
  // A process exit status keeps only the low 8 bits, so the expected code is the result masked
  // with 0xFF. For example, 1622 is 0x656, which gives 0x56, or 86.
  EXPECT_EQ(unlogged.exit_code, static_cast<int>(msi::kErrorInstallLogFailure & 0xFF));
  EXPECT_NE(unlogged.err.find("result 1622: Error opening installation log file"), std::string::npos) << unlogged.err;
  EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);

  // /i without a package is an invalid command line. /x of a product that is no longer installed
  // answers kErrorUnknownProduct, and its error text carries 1605.
  auto garbage = run({"/i"});
  EXPECT_EQ(garbage.exit_code, static_cast<int>(msi::kErrorInvalidCommandLine & 0xFF));
  auto unknown = run({"/x", kProductCode, "/qn"});
  EXPECT_EQ(unknown.exit_code, static_cast<int>(msi::kErrorUnknownProduct & 0xFF));
  EXPECT_NE(unknown.err.find("result 1605"), std::string::npos);
}

// The tool on the fixture's prefix, as a second process.
testing::ProcessResult RunMsiexec(const InstallerFixture& f, const std::vector<std::string>& arguments) {
  // Runs the tool as a child process with QUILLSET_PREFIX set to the fixture's prefix, so it works
  // on the same installer folder and registry as f.msi.
  std::vector<std::string> argv{testing::BinPath("quillset-msiexec")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return testing::RunProcess(argv, {{"QUILLSET_PREFIX", f.prefix.path()}});
}

// Cuts an installer result down to what a process exit status can carry: its low 8 bits.
int ExitCode(UINT result) { return static_cast<int>(result & 0xFF); }

// Each case installs, damages the installation (main.txt removed, extra.txt rewritten), runs the
// maintenance command line, then removes the product with the removal line. The lines cover a
// switch glued to the code, a separate code, a dash prefix, the long switch names, and a leading
// program name in either case.
TEST(Msiexec, TheUninstallEntrysCommandLinesWorkGluedOrSplit) {
  InstallerFixture f;
  const std::string package = f.Package(), dir = f.InstallDir();
  const std::string code = kProductCode;
  struct Case {
    std::vector<std::string> maintenance, removal;
  };
  const Case cases[] = {
      {{"MsiExec.exe", "/I" + code}, {"MsiExec.exe", "/X" + code}},  // the entry's text split at its blank
      {{"/i", code}, {"MSIEXEC", "-x" + code, "/qn"}},
      {{"/package", code, "/qn"}, {"/uninstall", code}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maintenance[0] + " " + c.maintenance[1]);
    // The removal at the end of the case before left nothing installed, so every case can install
    // again from scratch.
    ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
    fs::remove(f.HostOf(dir + "main.txt"));
    testing::WriteFile(f.HostOf(dir + "extra.txt"), "changed\n");

    // The maintenance run without properties changes nothing, and says what would.
    auto maintained = RunMsiexec(f, c.maintenance);
    ASSERT_EQ(maintained.exit_code, 0) << maintained.err;
    // A case counts as quiet when its last argument is /qn. Only a run that is not quiet prints
    // the "changes nothing" notice on standard output.
    const bool quiet = c.maintenance.back() == "/qn";
    EXPECT_EQ(maintained.out.find("changes nothing") != std::string::npos, !quiet) << maintained.out;
    EXPECT_FALSE(fs::exists(f.HostOf(dir + "main.txt")));
    EXPECT_EQ(testing::ReadFile(f.HostOf(dir + "extra.txt")), "changed\n");
    // size carries the buffer's capacity in. The answer must still be the original package name
    // after the maintenance run.
    char name[64] = {};
    DWORD size = sizeof name;
    ASSERT_EQ(f.msi->MsiGetProductInfoA(kProductCode, "PackageName", name, &size), msi::kSuccess);
    EXPECT_STREQ(name, "demo.msi");  // the kept package ran, the product's source stays

    auto removed = RunMsiexec(f, c.removal);
    ASSERT_EQ(removed.exit_code, 0) << removed.err;
    EXPECT_FALSE(fs::exists(f.HostOf(dir)));
    EXPECT_EQ(f.msi->MsiQueryProductStateA(kProductCode), msi::kStateUnknown);
  }
  // After the loop the product is gone, so the entry's maintenance line answers unknown product.
  // Two package switches together, or /q glued to a code, are invalid command lines.
  EXPECT_EQ(RunMsiexec(f, {"MsiExec.exe", "/I" + code}).exit_code, ExitCode(msi::kErrorUnknownProduct));
  EXPECT_EQ(RunMsiexec(f, {"/i", "/x", code}).exit_code, ExitCode(msi::kErrorInvalidCommandLine));
  EXPECT_EQ(RunMsiexec(f, {"/q" + code}).exit_code, ExitCode(msi::kErrorInvalidCommandLine));
}

// The package is built without an embedded cabinet, and gcab builds demo.cab from main.txt and
// extra.txt in the work folder, where the package lies. Repairs therefore have to take the files
// from beside the package.
TEST(Msiexec, RepairRestoresWhatItsLettersSay) {
  InstallerFixture f;
  testing::TestProduct demo = DemoProduct();
  demo.embed_cabinet = false;  // the files come from the cabinet beside the package
  const std::string package = f.Package(demo), dir = f.InstallDir();
  auto made = testing::RunProcess({"/usr/bin/gcab", "-c", "-n", "demo.cab", "main.txt", "extra.txt"}, {}, 60, f.work.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string code = kProductCode;
  Registry& registry = f.host->platform().registry;

  // Before installation, a repair by code or by package path answers unknown product. Once the
  // product is installed, /fpz is refused as an invalid command line.
  EXPECT_EQ(RunMsiexec(f, {"/fa", code}).exit_code, ExitCode(msi::kErrorUnknownProduct));
  EXPECT_EQ(RunMsiexec(f, {"/f", f.HostOf(package)}).exit_code, ExitCode(msi::kErrorUnknownProduct));
  ASSERT_EQ(f.msi->MsiInstallProductA(package.c_str(), "ADDLOCAL=ALL"), msi::kSuccess);
  EXPECT_EQ(RunMsiexec(f, {"/fpz", code}).exit_code, ExitCode(msi::kErrorInvalidCommandLine));

  // Each case lists which of the three damages its repair undoes: the removed main.txt, the
  // rewritten extra.txt, and the deleted machine value Main.
  struct Case {
    std::vector<std::string> arguments;
    bool missing_file, changed_file, machine_value;  // what comes back
    bool lost_kept_package = false;
  };
  // /fp brings back only the missing file, and upper-case /FA glued to the code brings back both
  // files but not the value. The last case deletes the kept package first and expects the repair
  // to keep it again.
  const Case cases[] = {
      {{"/fp", code}, true, false, false},
      {{"/FA" + code}, true, true, false},
      {{"/f", f.HostOf(package), "IGNORED=1"}, true, true, true},  // "omus"
      {{"/fvpm", code}, true, false, true, true},                   // from the package it came from, kept again
  };
  // The copy of the package kept in the installer folder, named after the product code.
  const fs::path kept = fs::path(f.prefix / "installer") / "packages" / (code + ".msi");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    if (c.lost_kept_package) {
      ASSERT_TRUE(fs::remove(kept));
    }
    fs::remove(f.HostOf(dir + "main.txt"));
    testing::WriteFile(f.HostOf(dir + "extra.txt"), "changed\n");
    // Opens the product's key for writing in the 32-bit view, the same view the test reads Main
    // from, so the value can be deleted before each repair.
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(registry.OpenKey(RootKey::kLocalMachine, "Software\\Maker\\Demo", kKeyWrite | kKeyWow64_32Key, &key), kRegOk);
    key->DeleteValue("Main");  // gone already when the case before left it out

    auto repaired = RunMsiexec(f, c.arguments);
    ASSERT_EQ(repaired.exit_code, 0) << repaired.err;
    EXPECT_EQ(fs::exists(f.HostOf(dir + "main.txt")), c.missing_file);
    EXPECT_EQ(testing::ReadFile(f.HostOf(dir + "extra.txt")) == "extra contents\n", c.changed_file);
    EXPECT_EQ(f.ReadRegistry("Software\\Maker\\Demo", "Main") == dir, c.machine_value);
    // Every repair leaves the kept package in place, including the repair that ran after it was
    // deleted.
    EXPECT_TRUE(fs::exists(kept));
  }
}

}  // namespace
}  // namespace quillset::installer_service
