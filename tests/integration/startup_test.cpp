// The engine as a process: start-up and shutdown of real setups under fresh prefixes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/setup_fixture.h"

namespace fs = std::filesystem;

namespace quillset::testing {
namespace {

// Expected trace of a successful run, one element per log line; tags open and close in pairs,
// nested two spaces per level. Success tests compare the whole trace to this, so adding or
// reordering a start-up step means editing this list.
const std::vector<std::string> kFullTrace = {
    "<Quillset>",          "  <SetupSplash>",      "    <StubSize>",       "    </StubSize>",
    "    <StubData>",      "    </StubData>",      "    <GlobalLists>",    "    </GlobalLists>",
    "    <SupportDir>",    "    </SupportDir>",    "    <ExtractArchive>", "    </ExtractArchive>",
    "    <ExtractResource>", "    </ExtractResource>", "    <ResourcePath>", "    </ResourcePath>",
    "    <Dialogs>",       "    </Dialogs>",       "  </SetupSplash>",    "  <RunScript>",
    "    <Variables>",     "    </Variables>",     "    <CompileScript>",  "    </CompileScript>",
    "    <BootStrap>",     "    </BootStrap>",     "    <kvor>",           "    </kvor>",
    "    <ExitScript>",    "    </ExitScript>",    "  </RunScript>",      "  <Free>",
    "  </Free>",           "  <CachedSupportDir>", "  </CachedSupportDir>", "</Quillset>",
};

// Per-user temporary folder under the prefix, named after the test process's numeric uid; uid 1000
// gives <prefix>/drive_c/tmp/quillset-1000. It returns a string, so callers append with + "/..."
// or wrap it in fs::path.
std::string TempFolderOf(const TempDir& prefix) { return prefix / ("drive_c/tmp/quillset-" + std::to_string(getuid())); }

// Sorted names of every entry, file or folder, whose name starts with "zep", so "zepper" and
// "zep.tmp" are matched too. Sorting lets tests compare against a fixed vector.
std::vector<std::string> SupportFolders(const TempDir& prefix) {
  std::vector<std::string> names;
  // With the error_code overload, a temp folder that does not exist yet yields an empty list
  // instead of an exception.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(TempFolderOf(prefix), ignored))
    if (entry.path().filename().string().rfind("zep", 0) == 0) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Minimal script that compiles and runs to exit code 0; most tests here use it as their script.
std::string PlainScript() { return ScriptOf({{"Set Variable", {"A", "1"}, ""}, {"Comment", {"x"}, ""}}); }

TEST(Startup, SilentRunWritesTheWholeTraceAndCleansUp) {
  TempDir root, prefix;
  SetupFolder setup(root, PlainScript());
  setup.AddResources({{"readme.txt", "hello"}, {"dialogs/Welcome.dfm", "object"}});
  setup.AddFile("setup.msi", "package");
  EngineRun run = RunSetup(setup, prefix.path(), {"/s"});
  EXPECT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(run.trace_lines, kFullTrace);
  // run.trace must hold no NUL characters, unlike the raw file read in
  // TraceLogIsUtf16LittleEndianWithCrLf, which has a zero byte after each ASCII character.
  EXPECT_TRUE(run.trace.find('\0') == std::string::npos);
  EXPECT_TRUE(SupportFolders(prefix).empty());
  EXPECT_FALSE(fs::exists(TempFolderOf(prefix) + "/zep.tmp"));
  EXPECT_FALSE(fs::exists(TempFolderOf(prefix) + "/lang.loc"));
  EXPECT_EQ(run.process.err, "");
}

// Another engine's run that is still going: a process holding the path until it is killed.
class LivingRun {
 public:
  // Spawns "flock -o <path> sleep 120" and waits until the path is seen locked. flock creates the
  // file if it is missing, and also locks a folder.
  explicit LivingRun(const fs::path& held) : held_(held) {
    std::string path = held.string();
    // -o: the lock stays with flock itself, whose death ends it, not with its sleeping child.
    char flock_program[] = "/usr/bin/flock", close_option[] = "-o", sleep_program[] = "sleep", seconds[] = "120";
    // posix_spawn takes char*, so the arguments are writable arrays, and path.data() is the
    // non-const pointer from C++17.
    char* argv[] = {flock_program, close_option, path.data(), sleep_program, seconds, nullptr};
    // Its own process group, so that its sleeping child goes with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    EXPECT_EQ(posix_spawn(&pid_, flock_program, nullptr, &attributes, argv, environ), 0);
    posix_spawnattr_destroy(&attributes);
    // Polls for up to 500 × 10 ms = 5 s, because flock takes the lock some time after the spawn
    // returns.
    for (int wait = 0; wait < 500 && !Held(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Held()) << held;
  }
  // Killing on destruction keeps a failed EXPECT from leaving a sleeping process behind.
  ~LivingRun() { Kill(); }
  // Idempotent: pid_ drops to 0, so an explicit Kill followed by the destructor signals only once.
  void Kill() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    // Reaps flock so no zombie stays and the lock is gone once Kill returns; the second run at 133
    // depends on that.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  // Probes the lock from outside: a non-blocking exclusive flock fails only while another open
  // file holds it. On success the probe's own lock ends with close. A path that cannot be opened
  // counts as not held.
  bool Held() const {
    const int fd = open(held_.c_str(), O_RDONLY | O_CLOEXEC);
    const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) close(fd);
    return held;
  }
  fs::path held_;
  pid_t pid_ = 0;
};

// What killed runs left in the temporary folder (support folders with their package copies,
// property exchange files with every variable) goes at the next start; what living runs hold,
// and files of other programs, stay.
TEST(Startup, LeftoversOfKilledRunsGoAndThoseOfLivingRunsStay) {
  TempDir root, prefix;
  SetupFolder setup(root, PlainScript());
  setup.AddResources({{"readme.txt", "hello"}});
  setup.AddFile("setup.msi", "package");
  const fs::path temp = TempFolderOf(prefix);
  // The user's private temporary folder, as the engine makes it.
  fs::create_directories(temp);
  // owner_all with replace leaves mode 0700.
  fs::permissions(temp, fs::perms::owner_all, fs::perm_options::replace);
  const std::string records = "PASSWORD\r\nsecret\r\n$ex\r\n";
  WriteFile(temp / "zep4/setup.msi", "a killed run's package");
  WriteFile(temp / "{0E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}", records);
  // An empty exchange file also goes, though nothing in it marks it as the engine's.
  WriteFile(temp / "{1E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}", "");  // killed before it was written
  WriteFile(temp / "zep9/setup.msi", "a living run's package");
  WriteFile(temp / "{2E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}", records);
  // Same name form as the exchange files and held by nothing, yet the engine keeps it (129, 136),
  // so the name alone does not decide removal.
  WriteFile(temp / "{3E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}", "another program's data");
  // Begins with "zep", so SupportFolders lists it; that is why "zepper" appears in the expected
  // lists.
  WriteFile(temp / "zepper/kept.txt", "another program's folder");
  // Locks are taken only after all files are written, so the engine sees them held from its first
  // look.
  LivingRun living_folder(temp / "zep9");
  LivingRun living_exchange(temp / "{2E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}");

  EngineRun run = RunSetup(setup, prefix.path(), {"/s"});
  EXPECT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(SupportFolders(prefix), std::vector<std::string>({"zep9", "zepper"}));
  EXPECT_FALSE(fs::exists(temp / "{0E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}"));
  EXPECT_FALSE(fs::exists(temp / "{1E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}"));
  EXPECT_TRUE(fs::exists(temp / "{2E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}"));
  EXPECT_TRUE(fs::exists(temp / "{3E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}"));

  // Releasing both locks turns zep9 and the {2E…} file into leftovers that the next start removes.
  living_folder.Kill();
  living_exchange.Kill();
  EXPECT_EQ(RunSetup(setup, prefix.path(), {"/s"}).process.exit_code, 0);
  EXPECT_EQ(SupportFolders(prefix), std::vector<std::string>({"zepper"}));
  EXPECT_FALSE(fs::exists(temp / "{2E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}"));
  EXPECT_TRUE(fs::exists(temp / "{3E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}"));
}

TEST(Startup, TraceLogIsUtf16LittleEndianWithCrLf) {
  TempDir root, prefix;
  SetupFolder setup(root, PlainScript());
  setup.AddResources({{"a.txt", "a"}});
  setup.AddFile("setup.msi", "package");
  RunSetup(setup, prefix.path(), {"/s"});
  std::string raw = ReadFile(prefix / "trace.log");
  // 24 bytes are 12 UTF-16 units: the 10 characters of "<Quillset>" plus CR and LF. A byte-order
  // mark would make the comparison fail.
  ASSERT_GE(raw.size(), 24u);
  EXPECT_EQ(raw.substr(0, 24), std::string("<\0Q\0u\0i\0l\0l\0s\0e\0t\0>\0\r\0\n\0", 24));
}

TEST(Startup, MixedCaseTraceLogPathIsUsedLowerCased) {
  TempDir root, prefix;
  SetupFolder setup(root, PlainScript());
  setup.AddResources({{"a.txt", "a"}});
  setup.AddFile("setup.msi", "package");
  // The folder is made with its capital letter; 158 finds the log in it under a lower-cased file
  // name.
  fs::create_directories(prefix / "Logs");
  EngineRun run = RunSetup(setup, prefix.path(), {"/S", "/L=" + prefix.path() + "/Logs/Setup.LOG"});
  EXPECT_EQ(run.process.exit_code, 0);
  EXPECT_TRUE(fs::exists(prefix / "Logs/setup.log"));
  EXPECT_FALSE(fs::exists(prefix / "Logs/Setup.LOG"));
}

TEST(Startup, TraceLogInAFolderThatDoesNotExistIsCreatedWithIt) {
  TempDir root, prefix;
  SetupFolder setup(root, PlainScript());
  setup.AddResources({{"a.txt", "a"}});
  setup.AddFile("setup.msi", "package");
  // C:\NewLogs\Setup.log maps under the prefix to drive_c/newlogs/setup.log, lower-cased, with the
  // missing folder created.
  EngineRun run = RunSetup(setup, prefix.path(), {"/s", "/l=C:\\NewLogs\\Setup.log"});
  EXPECT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(SplitCrLf(Utf16LeToUtf8(ReadFile(prefix / "drive_c/newlogs/setup.log"))), kFullTrace);
}

// Each start-up failure ends with its exit code; an interactive run tells the user why.
TEST(Startup, FailuresEndWithTheirExitCodes) {
  struct Case {
    const char* name;
    std::string script;
    bool resources, corrupt_resources;
    const char* package;  // file put beside the engine, or nullptr
    int exit_code;
    const char* message;
    // For silent runs the message adds one more line, as 204 counts.
    size_t trace_lines;  // lines written before the run ended, its message aside
  } cases[] = {
      {"nothing appended", "", true, false, "setup.msi", 13, "For internal use only", 3},
      {"no resource archive", PlainScript(), false, false, "setup.msi", 14, "Setup resource not found", 11},
      {"broken resource archive", PlainScript(), true, true, "setup.msi", 15, "Setup resource decompression failure", 11},
      {"no package", PlainScript(), true, false, nullptr, 16, "Setup database not found", 13},
      {"truncated script", PlainScript().substr(0, 120), true, false, "setup.msi", 11, "Runtime error in install: ", 10},
      {"garbage script", std::string("\x7f" "ELF\0\0\x01garbage", 13), true, false, "setup.msi", 11, "Runtime error in install: ", 10},
  };
  // Each case runs silently and interactively, each time with fresh folders, so nothing carries
  // over between runs.
  for (const auto& c : cases) {
    for (bool silent : {true, false}) {
      TempDir root, prefix;
      SetupFolder setup(root, c.script);
      if (c.resources) setup.AddResources({{"a.txt", "a"}});
      // A resource file whose contents cannot be unpacked.
      if (c.corrupt_resources) setup.AddFile("setup.res", "7z\xBC\xAF\x27\x1C broken");
      if (c.package) setup.AddFile(c.package, "package");
      std::vector<std::string> arguments;
      if (silent) arguments.push_back("/s");
      EngineRun run = RunSetup(setup, prefix.path(), arguments);
      // Labels any failing expectation below with the case name and mode.
      SCOPED_TRACE(std::string(c.name) + (silent ? " (silent)" : " (interactive)"));
      EXPECT_FALSE(run.process.timed_out);
      EXPECT_EQ(run.process.exit_code, c.exit_code) << run.process.err;
      // A silent run shows no message: its trace log holds it instead.
      EXPECT_EQ(run.trace_lines.size(), c.trace_lines + (silent ? 1 : 0)) << run.trace;
      if (silent) {
        EXPECT_EQ(run.process.err, "");
        EXPECT_NE(run.trace.find(c.message), std::string::npos) << run.trace;
      } else
        EXPECT_NE(run.process.err.find(c.message), std::string::npos) << run.process.err;
      // A failed start-up still leaves no support folder behind.
      EXPECT_TRUE(SupportFolders(prefix).empty());
    }
  }
}

TEST(Startup, PatchPackageAloneIsEnough) {
  TempDir root, prefix;
  SetupFolder setup(root, PlainScript());
  setup.AddResources({{"a.txt", "a"}});
  // A .msp alone, with no .msi beside it, gives the full trace.
  setup.AddFile("setup.msp", "patch");
  EngineRun run = RunSetup(setup, prefix.path(), {"/s"});
  EXPECT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(run.trace_lines, kFullTrace);
}

TEST(Startup, ResumeEntryOfTheProductIsRemoved) {
  TempDir root, prefix;
  SetupFolder setup(root, PlainScript());
  setup.AddResources({{"a.txt", "a"}});
  setup.AddFile("setup.msi", "package");
  std::map<std::string, std::string> env = {{"QUILLSET_PREFIX", prefix.path()}};
  const std::string key = "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  for (const char* name : {"6A1F0C3B", "Other"})
    ASSERT_EQ(RunProcess({BinPath("quillset-reg"), "add", key, "/v", name, "/d", "resume", "/f"}, env).exit_code, 0);
  EXPECT_EQ(RunSetup(setup, prefix.path(), {"/s"}).process.exit_code, 0);
  // quillset-reg exits non-zero when the value is missing, so NE means the engine deleted it while
  // "Other" stays.
  EXPECT_NE(RunProcess({BinPath("quillset-reg"), "query", key, "/v", "6A1F0C3B"}, env).exit_code, 0);
  EXPECT_EQ(RunProcess({BinPath("quillset-reg"), "query", key, "/v", "Other"}, env).exit_code, 0);
}

TEST(Startup, ScriptThatDoesNotCompileEndsWith314AndKeepsTheSupportFolder) {
  TempDir root, prefix;
  SetupFolder setup(root, ScriptOf({{"If", {"TITLE", "0", "x", "FALSE"}, ""}}));
  setup.AddResources({{"readme.txt", "kept"}});
  setup.AddFile("setup.msi", "package");
  EngineRun run = RunSetup(setup, prefix.path(), {});
  // 314 & 0xFF is 58, the status the process reports.
  EXPECT_EQ(run.process.exit_code, 314 & 0xFF);  // an exit status keeps the low 8 bits
  EXPECT_EQ(run.process.err, "");                 // no message, even in an interactive run
  ASSERT_GE(run.trace_lines.size(), 2u);
  // The trace stops at the opening tag with no closing line.
  EXPECT_EQ(run.trace_lines.back(), "    <CompileScript>");
  // Compilation failed after extraction, and the folder stays with its resources: readme.txt keeps
  // its content.
  EXPECT_EQ(SupportFolders(prefix), std::vector<std::string>{"zep1"});
  EXPECT_EQ(ReadFile(TempFolderOf(prefix) + "/zep1/readme.txt"), "kept");
}

}  // namespace
}  // namespace quillset::testing
