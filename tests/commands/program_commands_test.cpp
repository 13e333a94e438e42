/*
 * Tests the program-starting commands: Run Program, Run Program As, assembling a light-mode setup,
 * and Terminate Program. Most tests copy a probe program onto drive C: and let a statement start
 * it. The probe writes a probe.out record of its folder, user id, process id, arguments and
 * environment into its working folder. AwaitRecord polls for that file and parses it, so a test
 * must delete any old probe.out before each run. The pure helpers (window modes, environment
 * texts, window choice) are checked directly without starting anything.
 */
#include "commands/program_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "commands/light_mode_setup.h"
#include "tests/commands/command_fixture.h"
#include "tests/support/test_support.h"

namespace quillset::commands {
namespace {

namespace fs = std::filesystem;
using testing::HostVariable;

// What program_probe wrote down about its start.
struct ProbeRecord {
  // The probe's working folder. Tests compare it with a canonical host path from HostFolder.
  std::string cwd;
  unsigned uid = 0;
  // Lets tests check with IsRunning, or stop with kill, the very process that a statement started.
  pid_t pid = 0;
  // One entry per "arg=" line, in the order the probe received them, without the program path.
  std::vector<std::string> args;
  std::vector<std::string> env;
};

// Waits up to ten seconds for the probe's record in a host folder.
std::optional<ProbeRecord> AwaitRecord(const std::string& host_folder) {
  const std::string path = host_folder + "/probe.out";
  // Polls at most 1000 times at 10 ms intervals, so a program that never writes gives nullopt
  // after about ten seconds.
  for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!fs::exists(path)) return std::nullopt;
  ProbeRecord record;
  std::string text = testing::ReadFile(path);
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    // Only the first '=' splits a line, so an environment entry such as "BETA=two words" keeps
    // everything after its own first '='.
    std::string key = line.substr(0, line.find('=')), value = line.substr(line.find('=') + 1);
    if (key == "cwd") record.cwd = value;
    if (key == "uid") record.uid = static_cast<unsigned>(std::stoul(value));
    if (key == "pid") record.pid = static_cast<pid_t>(std::stol(value));
    if (key == "arg") record.args.push_back(value);
    if (key == "env") record.env.push_back(value);
  }
  return record;
}

// Signal 0 sends nothing; kill only reports whether the process still exists and can be signalled.
bool IsRunning(pid_t pid) { return kill(pid, 0) == 0; }

class ProgramCommandsTest : public CommandFixture {
 protected:
  void SetUp() override {
    engine_.variables.SetVariable("PROGRESS", "0", "test");
    engine_.variables.SetVariable("NEWLINE", "\r\n", "test");  // predefined so in every run
    engine_.progress.DefineReservedVariables();
  }

  // Copies the probe to drive C:; answers its Windows path.
  std::string InstallProbe(const std::string& relative) {
    fs::create_directories(fs::path(DriveC(relative)).parent_path());
    // Overwrite lets a second install to the same path replace the probe instead of failing.
    fs::copy_file(testing::BinPath("program_probe"), DriveC(relative), fs::copy_options::overwrite_existing);
    return WindowsPath(relative);
  }
  static std::string WindowsPath(std::string relative) {
    // For example, "tools/probe" becomes "C:\tools\probe".
    for (char& c : relative) c = c == '/' ? '\\' : c;
    return "C:\\" + relative;
  }
  // Canonical resolves links in the temporary path so that it can equal the folder the probe
  // reads. The folder must already exist.
  std::string HostFolder(const std::string& relative) { return fs::canonical(DriveC(relative)).string(); }
};

// ---- Run Program ----

TEST_F(ProgramCommandsTest, RunProgramSplitsTheArgumentsByWindowsRulesAndStoresTheExitCode) {
  const std::string probe = InstallProbe("tools/probe");
  const std::string engine_folder = engine_.platform.system.CurrentDirectory();
  struct Case {
    std::string arguments;  // as the script writes them
    std::vector<std::string> argv;
    std::string exit_code;
  } cases[] = {
      {R"(exit:7 "two words" plain)", {"exit:7", "two words", "plain"}, "7"},
      // Path expansion collapses doubled backslashes first.
      {R"(C:\\dir\\file.txt exit:255)", {"C:\\dir\\file.txt", "exit:255"}, "255"},
      {R"(say \"hi\" "a ""quoted"" word")", {"say", "\"hi\"", "a \"quoted\" word"}, "0"},
      // An unbalanced quote runs to the end of the text.
      {R"(first "open to the end)", {"first", "open to the end"}, "0"},
  };
  for (const Case& c : cases) {
    // Removing the last record makes AwaitRecord wait for this run's probe rather than read the
    // previous one.
    fs::remove(DriveC("tools/probe.out"));
    // The fourth parameter "TRUE" waits for the program, so CODE holds its real exit code. The
    // probe's arguments "exit:N" and "sleep:MS" choose its exit code and its run time.
    Run({{"Run Program", {probe, "FALSE", c.arguments, "TRUE", "code"}}});
    EXPECT_EQ(Var("CODE"), c.exit_code) << c.arguments;
    auto record = AwaitRecord(DriveC("tools"));
    ASSERT_TRUE(record) << c.arguments;
    EXPECT_EQ(record->args, c.argv) << c.arguments;
    // The program starts in its own folder; the engine's is back afterwards.
    EXPECT_EQ(record->cwd, HostFolder("tools"));
  }
  EXPECT_EQ(engine_.platform.system.CurrentDirectory(), engine_folder);
}

TEST_F(ProgramCommandsTest, RunProgramFindsABareProgramNameOnTheSearchPath) {
  // The bare name "sh" is looked up on the search path. The quoted "exit 5" stays one argument, so
  // the shell exits with 5.
  Run({{"Run Program", {"sh", "TRUE", "-c \"exit 5\"", "TRUE", "code"}}});
  EXPECT_EQ(Var("CODE"), "5");
}

TEST_F(ProgramCommandsTest, RunProgramWithoutWaitingStoresStillActiveWhileTheProgramRuns) {
  const std::string probe = InstallProbe("tools/probe");
  Run({{"Run Program", {probe, "TRUE", "sleep:3000", "FALSE", "code"}}});
  EXPECT_EQ(Var("CODE"), "259");
  auto record = AwaitRecord(DriveC("tools"));
  ASSERT_TRUE(record);
  EXPECT_TRUE(IsRunning(record->pid));
}

TEST_F(ProgramCommandsTest, StartFailuresAreExitCodesNotErrors) {
  InstallProbe("tools/probe");
  testing::WriteFile(DriveC("tools/garbage"), "neither a program nor a script");
  // Marked executable, but the file is neither a binary nor a script with an interpreter line, so
  // it cannot start.
  fs::permissions(DriveC("tools/garbage"), fs::perms::owner_all);
  // No desktop opener on the search path: nothing can open what does not start by itself.
  testing::TempDir empty_path;
  // With an empty search path no opener exists, so Run Program stores -1 and Run Program As stores
  // -11 for both files.
  HostVariable path("PATH", empty_path.path());
  Run({{"Run Program", {"C:\\tools\\missing.exe", "FALSE", "", "TRUE", "shell"}},
       {"Run Program", {"C:\\tools\\garbage", "FALSE", "", "TRUE", "unstartable"}},
       {"Run Program As", {"C:\\tools\\missing.exe", "", "", "0", "", "", "", "created", "TRUE", ""}},
       {"Run Program As", {"C:\\tools\\garbage", "", "", "0", "", "", "", "garbage", "TRUE", ""}}});
  EXPECT_EQ(Var("SHELL"), "-1");
  EXPECT_EQ(Var("UNSTARTABLE"), "-1");
  EXPECT_EQ(Var("CREATED"), "-11");
  EXPECT_EQ(Var("GARBAGE"), "-11");
}

// Documents go to the desktop's opener ("open"), and when that fails to the application of the
// file's type (the default action). Stand-ins on the search path note what they were asked.
TEST_F(ProgramCommandsTest, RunProgramHandsDocumentsToTheDesktopAndFallsBackToTheDefaultAction) {
  testing::WriteFile(DriveC("docs/readme.txt"), "text");
  const std::string document = fs::canonical(DriveC("docs/readme.txt")).string();
  testing::TempDir openers;
  HostVariable path("PATH", openers.path());
  auto opener = [&](const std::string& name, int exit_code) {
    testing::WriteFile(openers / name, "#!/bin/sh\necho \"$@\" > " + openers / (name + ".called") + "\nexit " +
                                           std::to_string(exit_code) + "\n");
    fs::permissions(openers / name, fs::perms::owner_all);
  };
  opener("xdg-open", 0);
  Run({{"Run Program", {"C:\\docs\\readme.txt", "FALSE", "ignored arguments", "TRUE", "code"}}});
  EXPECT_EQ(Var("CODE"), "0");
  // The script's argument text "ignored arguments" is not passed on; the opener receives only the
  // document's host path.
  EXPECT_EQ(testing::ReadFile(openers / "xdg-open.called"), document + "\n");

  opener("xdg-open", 4);
  opener("gio", 0);
  Run({{"Run Program", {"C:\\docs\\readme.txt", "FALSE", "", "TRUE", "code"}}});
  EXPECT_EQ(Var("CODE"), "0");
  EXPECT_EQ(testing::ReadFile(openers / "gio.called"), "open " + document + "\n");

  // When both openers fail, the stored code is -1.
  opener("gio", 2);
  Run({{"Run Program", {"C:\\docs\\readme.txt", "FALSE", "", "TRUE", "code"}}});
  EXPECT_EQ(Var("CODE"), "-1");
}

TEST_F(ProgramCommandsTest, AProgramKilledDuringTheWaitEndsTheWaitWithItsSignal) {
  const std::string probe = InstallProbe("tools/probe");
  // Runs beside the waiting statement: it waits for the probe's record and then kills the process,
  // which ends the 60-second sleep early.
  std::thread killer([&] {
    if (auto record = AwaitRecord(DriveC("tools"))) kill(record->pid, SIGKILL);
  });
  Run({{"Run Program", {probe, "FALSE", "sleep:60000", "TRUE", "code"}}});
  killer.join();
  // A program ended by a signal gives 128 plus the signal number. With SIGKILL (9) that is 137.
  EXPECT_EQ(Var("CODE"), std::to_string(128 + SIGKILL));
  // Once the wait has ended, the progress object reports no background work left.
  EXPECT_FALSE(engine_.progress.background_work());
}

// The wait keeps reporting the script's progress values and ignores Cancel: the program ends by
// itself, with its own exit code.
TEST_F(ProgramCommandsTest, TheWaitReportsProgressAndCancelDoesNotStopTheProgram) {
  const std::string probe = InstallProbe("tools/probe");
  engine_.variables.SetVariable("PROGRESSTEXT", "Installing the runtime", "test");
  engine_.variables.SetVariable("PROGRESS", "40", "test");
  // Cancel is already set before the run, yet the probe still sleeps 300 ms and returns its own
  // exit code 3.
  engine_.progress.SetCancel(true);
  Run({{"Run Program", {probe, "FALSE", "sleep:300 exit:3", "TRUE", "code"}}});
  EXPECT_EQ(Var("CODE"), "3");
  EXPECT_EQ(Var(ui::kProgressTextVariable), "Installing the runtime");
  EXPECT_EQ(Var(ui::kProgressVariable), "40");
}

// The invalid position is only reported after the waited-for program has ended. That is why the
// probe is gone and CODE is never stored.
TEST_F(ProgramCommandsTest, APositionThatIsNoIntegerFailsTheStatementOnceTheProgramHasEnded) {
  const std::string probe = InstallProbe("tools/probe");
  engine_.variables.SetVariable("PROGRESS", "half", "test");
  try {
    Run({{"Run Program", {probe, "FALSE", "sleep:200", "TRUE", "code"}}});
    ADD_FAILURE() << "no error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "'half' is not a valid integer value");
  }
  auto record = AwaitRecord(DriveC("tools"));
  ASSERT_TRUE(record);
  EXPECT_FALSE(IsRunning(record->pid));
  EXPECT_FALSE(engine_.progress.background_work());
  EXPECT_EQ(Var("CODE"), "");
}

// ---- Run Program As ----

TEST_F(ProgramCommandsTest, RunProgramAsStartsInTheWorkingFolderWithExactlyTheGivenEnvironment) {
  const std::string probe = InstallProbe("tools/probe");
  fs::create_directories(DriveC("work"));
  const std::string engine_folder = engine_.platform.system.CurrentDirectory();
  Run({{"Run Program As",
        {probe, "C:\\work", "exit:4 \"a b\"", "2", "", "", "", "code", "TRUE", "ALPHA=1$NEWLINE$$NEWLINE$BETA=two words$NEWLINE$"}}});
  EXPECT_EQ(Var("CODE"), "4");
  auto record = AwaitRecord(DriveC("work"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->cwd, HostFolder("work"));
  EXPECT_EQ(record->args, (std::vector<std::string>{"exit:4", "a b"}));
  EXPECT_EQ(record->env, (std::vector<std::string>{"ALPHA=1", "BETA=two words"}));
  EXPECT_EQ(engine_.platform.system.CurrentDirectory(), engine_folder);

  // No environment text: the engine's own environment; no working folder: the engine's folder.
  HostVariable marker("QS_PROBE_MARK", "inherited");
  // With an empty working-folder parameter the probe starts in the engine's current folder, so its
  // record lands in work.
  ASSERT_TRUE(engine_.platform.system.SetCurrentDirectory("C:\\work"));
  fs::remove(DriveC("work/probe.out"));
  Run({{"Run Program As", {probe, "", "", "0", "", "", "", "code", "TRUE", ""}}});
  record = AwaitRecord(DriveC("work"));
  ASSERT_TRUE(record);
  EXPECT_NE(std::find(record->env.begin(), record->env.end(), "QS_PROBE_MARK=inherited"), record->env.end());

  // A window mode that is not an integer ("hidden") fails the statement with a runtime_error.
  EXPECT_THROW(Run({{"Run Program As", {probe, "", "", "hidden", "", "", "", "code", "TRUE", ""}}}),
               std::runtime_error);
}

// Another user's rights need root, which starts the program through runuser; anyone else is
// told that logon creation is not available. The unelevated start drops to the desktop's user
// of a root run started through sudo, and is an ordinary start otherwise.
TEST_F(ProgramCommandsTest, RunProgramAsOtherUsersNeedsRootAndTheUnelevatedStartFallsBackToTheEnginesRights) {
  const bool root = geteuid() == 0;
  const std::string probe = InstallProbe("shared/probe");
  // Readable and writable for the other user too.
  for (fs::path folder = DriveC("shared"); folder != "/tmp"; folder = folder.parent_path())
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  // shared itself and the probe get every permission, so that a run as nobody can execute the
  // probe and write probe.out.
  fs::permissions(DriveC("shared"), fs::perms::all);
  fs::permissions(DriveC("shared/probe"), fs::perms::all);
  const std::string nobody = "65534";
  auto run_as = [&](const std::string& user) {
    fs::remove(DriveC("shared/probe.out"));
    // A small environment of its own: the sanitizers' settings name files the other user may not read.
    Run({{"Run Program As", {probe, "C:\\shared", "", "0", user, "secret", "", "code", "TRUE", "LANG=C"}}});
    return Var("CODE");
  };

  HostVariable sudo("SUDO_UID", ""), pkexec("PKEXEC_UID", "");
  EXPECT_EQ(run_as("$KVOR_UAC$"), "0");
  auto record = AwaitRecord(DriveC("shared"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->uid, geteuid());

  // An unknown user gives -11 under root and -1 otherwise. Without root even an existing user such
  // as nobody gives -1, and the rest of the test is skipped.
  EXPECT_EQ(run_as("no-such-user-here"), root ? "-11" : "-1");
  EXPECT_EQ(run_as("nobody"), root ? "0" : "-1");
  if (!root) return;
  record = AwaitRecord(DriveC("shared"));
  ASSERT_TRUE(record);
  EXPECT_EQ(std::to_string(record->uid), nobody);

  // Under root, setting SUDO_UID makes the $KVOR_UAC$ start run the probe as that user, here
  // 65534.
  HostVariable desktop_user("SUDO_UID", nobody);
  EXPECT_EQ(run_as("$KVOR_UAC$"), "0");
  record = AwaitRecord(DriveC("shared"));
  ASSERT_TRUE(record);
  EXPECT_EQ(std::to_string(record->uid), nobody);
}

TEST(ProgramCommandTexts, WindowModesAndEnvironmentTexts) {
  // Pairs of window mode and flag: 0 with true shows the window, 3 shows it minimized, 9 hides it,
  // and -1 shows it normally.
  EXPECT_EQ(ShowWindowOfMode(0, true), platform::kSwShow);
  EXPECT_EQ(ShowWindowOfMode(3, false), platform::kSwShowMinimized);
  EXPECT_EQ(ShowWindowOfMode(9, true), platform::kSwHide);
  EXPECT_EQ(ShowWindowOfMode(-1, false), platform::kSwShowNormal);

  // Empty text means no environment of its own (nullopt), while "\r\n" alone means an empty one.
  // Only "\r\n" separates entries, so "A=1\nB=2" stays one entry and "C=" is kept.
  EXPECT_EQ(EnvironmentOfText(""), std::nullopt);
  EXPECT_EQ(EnvironmentOfText("\r\n"), std::vector<std::string>{});
  EXPECT_EQ(EnvironmentOfText("A=1\nB=2\r\nC="), (std::vector<std::string>{"A=1\nB=2", "C="}));
}

// ---- Run Light Mode Setup ----

class LightModeSetupTest : public ProgramCommandsTest {
 protected:
  // Any ELF program serves as the engine whose image the setup is made of.
  void SetUp() override {
    ProgramCommandsTest::SetUp();
    // The probe binary stands in for the engine image. A zep.lib lies beside it for Assemble to
    // copy into the script's folder.
    engine_image_ = InstallProbe("engine/setup");
    testing::WriteFile(DriveC("engine/zep.lib"), "library");
    testing::WriteFile(DriveC("light/setup.qss"), "the script");
  }
  std::string engine_image_;
};

TEST_F(LightModeSetupTest, AssemblingPutsTheEngineImageBeforeTheScriptAndTakingApartRestoresTheFolder) {
  LightModeSetup setup(engine_.platform.files, engine_image_, "C:\\light\\setup.qss");
  // Assemble replaces setup.qss with image + script, copies zep.lib next to it, and moves the
  // original script aside as setup.qss.nox.
  ASSERT_TRUE(setup.Assemble());
  const std::string assembled = testing::ReadFile(DriveC("light/setup.qss"));
  const std::string image = testing::ReadFile(DriveC("engine/setup"));
  EXPECT_EQ(assembled, image + "the script");
  EXPECT_EQ(testing::ReadFile(DriveC("light/zep.lib")), "library");
  EXPECT_EQ(testing::ReadFile(DriveC("light/setup.qss.nox")), "the script");
  // TakeApart restores the script and removes zep.lib and the .nox copy, so setup.qss is the
  // folder's only file.
  setup.TakeApart();
  EXPECT_EQ(testing::ReadFile(DriveC("light/setup.qss")), "the script");
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(DriveC("light")), fs::directory_iterator()),
            std::vector<fs::path>{DriveC("light/setup.qss")});
}

TEST_F(LightModeSetupTest, AZepLibThatWasThereStaysAndAFailedAssemblyLeavesTheScript) {
  testing::WriteFile(DriveC("light/zep.lib"), "own library");
  LightModeSetup setup(engine_.platform.files, engine_image_, "C:\\light\\setup.qss");
  ASSERT_TRUE(setup.Assemble());
  // A zep.lib that was already in the script's folder is neither overwritten nor removed.
  setup.TakeApart();
  EXPECT_EQ(testing::ReadFile(DriveC("light/zep.lib")), "own library");

  // A leftover from an earlier run is in the way of moving the script aside.
  testing::WriteFile(DriveC("light/setup.qss.nox"), "leftover");
  EXPECT_FALSE(setup.Assemble());
  EXPECT_EQ(testing::ReadFile(DriveC("light/setup.qss")), "the script");
  EXPECT_FALSE(fs::exists(DriveC("light/setup.qss.to")));

  // A file that is not a program image ("library") and a script that is missing both make Assemble
  // return false.
  LightModeSetup not_an_engine(engine_.platform.files, "C:\\light\\zep.lib", "C:\\light\\setup.qss");
  EXPECT_FALSE(not_an_engine.Assemble());
  LightModeSetup no_script(engine_.platform.files, engine_image_, "C:\\light\\missing.qss");
  EXPECT_FALSE(no_script.Assemble());
}

// ---- Terminate Program ----

TEST(TerminateProgramWindows, TheFirstWindowWhoseClassAndTitleContainTheTextsIsClosed) {
  // Each entry is a window handle, a class name and a title.
  const std::vector<platform::TopLevelWindow> windows = {
      {1, "Shell_TrayWnd", ""}, {2, "NotepadClass", "readme - Editor"}, {3, "NotepadClass", "notes - Editor"}};
  // The first window whose class and title contain both texts wins, and an empty text matches
  // anything. Matching is case-sensitive ("editor" finds nothing), and "Notepad" picks window 2
  // before window 3.
  struct Case {
    std::string title, class_name;
    std::optional<uint64_t> closed;
  } cases[] = {
      {"notes", "", 3}, {"", "Notepad", 2}, {"Editor", "NotepadClass", 2}, {"editor", "", std::nullopt},
      {"readme", "Tray", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowToClose(windows, c.title, c.class_name), c.closed) << c.title;
}

TEST_F(ProgramCommandsTest, TerminateProgramLeavesRunningProgramsAlone) {
  const std::string probe = InstallProbe("tools/probe");
  // The probe is started without waiting and with an empty result variable, so it keeps running
  // while Terminate Program looks for it.
  Run({{"Run Program", {probe, "FALSE", "sleep:3000", "FALSE", ""}}});
  auto record = AwaitRecord(DriveC("tools"));
  ASSERT_TRUE(record);
  Run({{"Terminate Program", {"probe", ""}}, {"Terminate Program", {"", "probe"}}});
  EXPECT_TRUE(IsRunning(record->pid));
}

}  // namespace
}  // namespace quillset::commands
