// Installer runs: the command line item by item, the property exchange file, and whole runs
// over the posix installer service with packages built by wixl.
#include "msi/installer_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "installer_service/records/install_lock.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/packages/test_product.h"
#include "tests/support/test_support.h"

namespace quillset::msi {
namespace {

namespace fs = std::filesystem;

// Every item ends with one blank, the last included, so expectations are plain concatenations.
// Plain folders give the tail SRCDIR, SOURCELIST, MEDIAPACKAGEPATH and REBOOT=R. The ARP items,
// naming the target folder, appear only in rows with a target folder.
TEST(InstallerCommandLine, ItemsInTheirOrder) {
  InstallerFolders plain;
  plain.data_folder = "C:\\SETUP\\DATA\\";
  plain.media_package_path = "\\SETUP\\";
  plain.source_list = "C:\\SETUP\\DATA\\;C:\\TMP\\";
  plain.media_folder = "C:\\MEDIA\\";
  // blank copies plain and sets data_blank. Its source_list arrives already quoted and appears as
  // given, while SRCDIR and MEDIAPACKAGEPATH get their quotes from ComposeCommandLine.
  InstallerFolders blank = plain;
  blank.data_blank = true;
  blank.data_folder = "C:\\My Setup\\DATA\\";
  blank.media_package_path = "\\My Setup\\";
  blank.source_list = "\"C:\\My Setup\\DATA\\;C:\\TMP\\\"";
  const std::string tail = "SRCDIR=C:\\SETUP\\DATA\\ SOURCELIST=C:\\SETUP\\DATA\\;C:\\TMP\\ MEDIAPACKAGEPATH=\\SETUP\\ REBOOT=R ";
  const std::string arp = "ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 ARPINSTALLLOCATION=\"C:\\App\\\" ";
  // ALLUSERS is 1 for all users and "" otherwise. An installed product turns ADDLOCAL into
  // REINSTALL=ALL REINSTALLMODE=vomus, unless it has the advertised marker and this run does not
  // advertise, which gives ADDLOCAL=ALL ADVERTISE="". Removal repeats ALLUSERS and REMOVE after
  // the rollback and restart-manager items, and drops the tail when nt_family is false. A patch
  // takes SRCDIR and SRCDIREX from the media folder, with no ARP items and no tail.
  struct Case {
    const char* name;
    CommandLineFacts facts;
    const InstallerFolders& folders;
    std::string expected;
  } cases[] = {
      {"fresh install", {.install = true, .target_folder = "C:\\App\\"}, plain,
       "ADDLOCAL=ALL ALLUSERS=\"\" " + arp + tail},
      {"fresh advertisement for all users", {.install = true, .advertise = true, .all_users = true, .target_folder = "C:\\App\\"},
       plain, "ADVERTISE=ALL ALLUSERS=1 " + arp + tail},
      {"over an installed product", {.install = true, .product_installed = true, .target_folder = "C:\\App\\"}, plain,
       "REINSTALL=ALL REINSTALLMODE=vomus ALLUSERS=\"\" " + arp + tail},
      {"over an advertised product", {.install = true, .product_installed = true, .advertised_marker = true,
        .target_folder = "C:\\App\\"}, plain, "ADDLOCAL=ALL ADVERTISE=\"\" ALLUSERS=\"\" " + arp + tail},
      {"advertising again reinstalls", {.install = true, .advertise = true, .product_installed = true,
        .advertised_marker = true, .target_folder = "C:\\App\\"}, plain,
       "REINSTALL=ALL REINSTALLMODE=vomus ALLUSERS=\"\" " + arp + tail},
      {"removal", {.all_users = true, .disable_rollback = true, .disable_restart_manager = true, .target_folder = ""}, plain,
       "REMOVE=ALL ALLUSERS=1 DISABLEROLLBACK=1 MSIRESTARTMANAGERCONTROL=Disable ALLUSERS=1 REMOVE=ALL " + tail},
      {"removal where the installer takes no command line", {.nt_family = false, .target_folder = ""}, plain,
       "REMOVE=ALL ALLUSERS=\"\" "},
      {"patch", {.patch_mode = true, .target_folder = ""}, plain, "ADDLOCAL=ALL ALLUSERS=\"\" SRCDIR=C:\\MEDIA\\ SRCDIREX=C:\\MEDIA\\ "},
      {"folders with blanks are quoted", {.install = true, .target_folder = "C:\\App\\"}, blank,
       "ADDLOCAL=ALL ALLUSERS=\"\" " + arp +
           "SRCDIR=\"C:\\My Setup\\DATA\\\" SOURCELIST=\"C:\\My Setup\\DATA\\;C:\\TMP\\\" MEDIAPACKAGEPATH=\"\\My Setup\\\" REBOOT=R "},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeCommandLine(c.facts, c.folders), c.expected) << c.name;
}

TEST(PropertyExchange, RecordsLeaveOutTheInstallersOwnProperties) {
  vars::VariableStore store;
  store.SetVariable("APP", "Demo", "test");
  InstallerRunInputs inputs;
  // Parameter values are expanded: $APP$ becomes Demo from the store, and the doubled backslash
  // before bin becomes one.
  inputs.parameter_text = vars::JoinSnapshotLines({"AMAIN", "TRUE", "PFOLDER", "C:\\$APP$\\\\bin"});
  // Share's value \\server\\share comes out as \\server\share, keeping its leading pair, and
  // NOTE's CRLF is written inside its record as is.
  inputs.variables_text = vars::JoinSnapshotLines({"Sourcedir", "x", "allusers", "TRUE", "ALLUSERSX", "kept", "Share",
                                                   "\\\\server\\\\share", "NOTE", "two\r\nlines", "silent", "true",
                                                   "TITLE", "Demo Setup"});
  InstallerFolders folders;
  folders.data_folder = "C:\\SETUP\\DATA\\";
  folders.media_package_path = "\\SETUP\\";
  // quiet and caption are outputs of the call; here silent=true and TITLE are the only inputs that
  // fit them, and both still appear among the records.
  bool quiet = false;
  std::string caption;
  // Each record is name, value and "$ex", each ended by CRLF. SourceDir and MEDIAPACKAGEPATH come
  // first, from the folders, then the parameters, then the variables. Reserved names match in any
  // case, so "Sourcedir" and "allusers" are dropped while "ALLUSERSX" is kept.
  EXPECT_EQ(PropertyExchangeText(inputs, folders, store, quiet, caption),
            "SourceDir\r\nC:\\SETUP\\DATA\\\r\n$ex\r\n"
            "MEDIAPACKAGEPATH\r\n\\SETUP\\\r\n$ex\r\n"
            "AMAIN\r\nTRUE\r\n$ex\r\n"
            "PFOLDER\r\nC:\\Demo\\bin\r\n$ex\r\n"
            "ALLUSERSX\r\nkept\r\n$ex\r\n"
            "Share\r\n\\\\server\\share\r\n$ex\r\n"
            "NOTE\r\ntwo\r\nlines\r\n$ex\r\n"
            "silent\r\ntrue\r\n$ex\r\n"
            "TITLE\r\nDemo Setup\r\n$ex\r\n");
  EXPECT_TRUE(quiet);
  EXPECT_EQ(caption, "Demo Setup");
  EXPECT_TRUE(IsReservedInstallerProperty("mediasourcedir"));
  EXPECT_FALSE(IsReservedInstallerProperty("TARGETDIR"));
}

// The system text for 1603 comes back without its trailing dot; a code with no system text gives
// an empty string.
TEST(InstallerResult, SystemTextsLoseTheirFinalDot) {
  EXPECT_EQ(InstallerResultText(1603), "Fatal error during installation");
  EXPECT_EQ(InstallerResultText(4242), "");
}

// Names the fixture's package, the exchange file in the temp folder and the product whose state
// the tests query.
const char kProduct[] = "{3F2A8C10-6D4B-4E21-9C7A-1B2C3D4E5F60}";


class InstallerRunTest : public ::testing::Test {
 protected:
  // Each test builds a one-file package into work_ and copies it into the prefix as
  // C:\setup\runner.msi. It then sets inputs for an install into C:\Program Files (x86)\Runner\,
  // with trace lines collected in trace_.
  InstallerRunTest() {
    progress_.DefineReservedVariables();
    std::string host_package = testing::OneFileProduct(kProduct, "Runner").Build(work_.path(), "runner");
    fs::create_directories(prefix_ / "drive_c/setup");
    fs::copy_file(host_package, prefix_ / "drive_c/setup/runner.msi");
    inputs_.package_path = "C:\\setup\\runner.msi";
    inputs_.product_code = kProduct;
    inputs_.install = true;
    inputs_.data_folder = "C:\\setup\\data\\";
    inputs_.target_folder = "C:\\Program Files (x86)\\Runner\\";
    // The variables are saved as text now, so a later SetVariable in a test does not reach this
    // snapshot.
    inputs_.variables_text = variables_.SaveVariables();
    inputs_.trace_log_path = "C:\\trace.log";
    inputs_.write_trace_line = [this](const std::string& line) { trace_.push_back(line); };
    inputs_.window_caption = "Runner Setup";
    // The exchange file is checked while the installer runs: it must exist, privately, and be
    // held, so that no other run takes it for a killed run's.
    inputs_.apply_platform_edits = [this] {
      struct stat st;
      exchange_seen_ = stat(ExchangeFile().c_str(), &st) == 0 && (st.st_mode & 0777) == 0600 &&
                       !platform().files.HoldOwnership(platform().system.TempFolder() + kProduct);
    };
  }
  std::string ExchangeFile() const {
    // ToHost maps the Windows temp path into the prefix; the dereference expects that mapping to
    // exist.
    return *host_->paths().ToHost(host_->platform().system.TempFolder() + kProduct);
  }
  platform::Platform& platform() { return host_->platform(); }

  // Declaration order matters: prefix_ is built before host_, which uses its path, and variables_
  // before progress_. run_ is built last among those it is handed references to.
  testing::TempDir prefix_, work_;
  std::unique_ptr<platform::posix::PosixPlatform> host_ =
      platform::posix::CreatePosixPlatform({prefix_.path(), {"/usr/bin/setup"}});
  vars::VariableStore variables_;
  ui::Progress progress_{variables_};
  script::MessageTable messages_;
  InstallerProgressState state_;
  InstallerRun run_{host_->platform(), variables_, progress_, messages_, state_};
  InstallerRunInputs inputs_;
  std::vector<std::string> trace_;
  bool exchange_seen_ = false;
};

TEST_F(InstallerRunTest, InstallsThenRemovesThroughTheService) {
  ASSERT_EQ(run_.Run(inputs_, ""), InstallerOutcome::kComplete) << run_.outputs().result_message;
  EXPECT_EQ(fs::path(prefix_ / "drive_c/Program Files (x86)/Runner/main.txt").filename(), "main.txt");
  EXPECT_TRUE(fs::exists(prefix_ / "drive_c/Program Files (x86)/Runner/main.txt"));
  // After the install the product's state is the default one, and after the removal below it is
  // unknown.
  EXPECT_EQ(platform().installer.Bind()->MsiQueryProductStateA(kProduct), platform::msi::kStateDefault);
  EXPECT_TRUE(exchange_seen_);
  // The exchange file is gone once the run completes.
  EXPECT_FALSE(fs::exists(ExchangeFile()));
  EXPECT_EQ(variables_.GetVariable(ui::kFinishedVariable), "TRUE");
  EXPECT_EQ(run_.last_command_line().substr(0, 13), "ADDLOCAL=ALL ");
  ASSERT_GE(trace_.size(), 24u);
  EXPECT_EQ(trace_[0].substr(0, 36), "=== Runner Setup: Applying Changes @");
  EXPECT_EQ(trace_[8], "*** MSI Database ***");
  EXPECT_EQ(trace_[9], "C:\\setup\\runner.msi");
  EXPECT_EQ(trace_[11], "*** GUID ***");

  // The same inputs with install false make the second run a removal.
  inputs_.install = false;
  ASSERT_EQ(run_.Run(inputs_, ""), InstallerOutcome::kComplete) << run_.outputs().result_message;
  EXPECT_EQ(run_.last_command_line().substr(0, 11), "REMOVE=ALL ");
  EXPECT_FALSE(fs::exists(prefix_ / "drive_c/Program Files (x86)/Runner/main.txt"));
  EXPECT_EQ(platform().installer.Bind()->MsiQueryProductStateA(kProduct), platform::msi::kStateUnknown);
}

TEST_F(InstallerRunTest, TheLogFolderIsMadeForTheInstallersLog) {
  // C:\logs\setup does not exist beforehand, yet the installer's log must appear there with its
  // final status line.
  inputs_.trace_log_path = "C:\\logs\\setup\\trace.log";
  ASSERT_EQ(run_.Run(inputs_, ""), InstallerOutcome::kComplete) << run_.outputs().result_message;
  const std::string log = testing::ReadFile(prefix_ / "drive_c/logs/setup/trace.log");
  EXPECT_NE(log.find("Installation success or error status: 0."), std::string::npos);
}

TEST_F(InstallerRunTest, ACancelBeforeTheInstallerSkipsIt) {
  // Setting the cancelled variable in this hook makes Run return kCancel with no trace line, no
  // installed file and no exchange file.
  inputs_.apply_pending_properties = [this] { variables_.SetVariable(ui::kCancelledVariable, "TRUE", "test"); };
  EXPECT_EQ(run_.Run(inputs_, ""), InstallerOutcome::kCancel);
  EXPECT_TRUE(trace_.empty());
  EXPECT_FALSE(fs::exists(prefix_ / "drive_c/Program Files (x86)/Runner/main.txt"));
  EXPECT_FALSE(fs::exists(ExchangeFile()));
}

TEST_F(InstallerRunTest, AFailureCarriesTheSystemText) {
  // Text in place of a package makes the installer fail to open it with either of two codes; the
  // result message must be the system text for that code.
  testing::WriteFile(prefix_ / "drive_c/setup/runner.msi", "no package");
  EXPECT_EQ(run_.Run(inputs_, ""), InstallerOutcome::kError);
  const platform::UINT code = run_.outputs().result_code;
  EXPECT_TRUE(code == platform::msi::kErrorInstallPackageOpenFailed || code == platform::msi::kErrorInstallPackageInvalid)
      << code;
  EXPECT_EQ(run_.outputs().result_message, InstallerResultText(code));
  EXPECT_FALSE(fs::exists(ExchangeFile()));
}

// A run that fails before the installer writes its log leaves the cause in the trace log all the
// same: a silent setup's script may end the run without saying why.
TEST_F(InstallerRunTest, AFailureBeforeTheInstallerIsTraced) {
  // A directory in the exchange file's place makes writing it fail before the installer starts.
  // The cause still reaches the trace, on the line after "*** Failure ***", equal to the result
  // message.
  fs::create_directories(ExchangeFile());  // no file can be written there
  EXPECT_EQ(run_.Run(inputs_, ""), InstallerOutcome::kError);
  EXPECT_NE(run_.outputs().result_message.find("The property exchange file"), std::string::npos);
  auto failure = std::find(trace_.begin(), trace_.end(), "*** Failure ***");
  ASSERT_NE(failure, trace_.end()) << ::testing::PrintToString(trace_);
  EXPECT_EQ(*std::next(failure), run_.outputs().result_message);
}

// Another installation holds the machine's installer lock for the first two calls of the real
// service; each call notes the progress text the waiting engine shows.
class BusyTwice : public platform::Installer {
 public:
  // table_ starts as a copy of the real function table, and install keeps the real
  // MsiInstallProductA. Each call records the progress text shown then. The lock made here keeps
  // the installer busy for calls 1 and 2 and is released just before call 3 is forwarded. The
  // lambda captures this, so a BusyTwice must stay where it was built, and variables must outlive
  // it.
  BusyTwice(platform::Installer& real, const std::string& records_folder, vars::VariableStore& variables)
      : table_(*real.Bind()), other_installation_(std::make_unique<installer_service::InstallLock>(records_folder)) {
    auto install = table_.MsiInstallProductA;
    table_.MsiInstallProductA = [this, install, &variables](platform::LPCSTR package, platform::LPCSTR command_line) {
      texts.push_back(variables.GetVariable(ui::kProgressTextVariable));
      if (texts.size() == 3) other_installation_.reset();
      return install(package, command_line);
    };
  }
  platform::InstallerFunctions* Bind() override { return &table_; }
  std::vector<std::string> texts;

 private:
  platform::InstallerFunctions table_;
  std::unique_ptr<installer_service::InstallLock> other_installation_;
};

TEST_F(InstallerRunTest, ABusyInstallerIsWaitedForWithDots) {
  platform::Platform& real = platform();
  BusyTwice busy(real.installer, host_->InstallerFolder(), variables_);
  // The platform reuses every part of the real one but the installer, which is busy.
  platform::Platform waiting{real.files, real.system, real.registry, real.dialogs, real.libraries, real.http,
                             real.processes, busy};
  InstallerRun run(waiting, variables_, progress_, messages_, state_);
  EXPECT_EQ(run.Run(inputs_, ""), InstallerOutcome::kComplete) << run.outputs().result_message;
  // Exactly three calls: the text before the first is not checked, and each wait adds one dot.
  ASSERT_EQ(busy.texts.size(), 3u);
  EXPECT_EQ(busy.texts[1], "Windows Installer.");
  EXPECT_EQ(busy.texts[2], "Windows Installer..");
  EXPECT_TRUE(fs::exists(prefix_ / "drive_c/Program Files (x86)/Runner/main.txt"));
}

// Records how the run sets up the installer's interface and log.
class Recording : public platform::Installer {
 public:
  // Each wrapper records its argument and forwards to the real function. The lambdas capture this,
  // so the object must not move. A table without MsiEnableLogA gets success back without a log.
  explicit Recording(platform::Installer& real) : table_(*real.Bind()) {
    auto enable_log = table_.MsiEnableLogA;
    table_.MsiEnableLogA = [this, enable_log](platform::DWORD mode, platform::LPCSTR file, platform::DWORD attributes) {
      log_mode = mode;
      log_attributes = attributes;
      return enable_log ? enable_log(mode, file, attributes) : platform::msi::kSuccess;
    };
    auto internal_ui = table_.MsiSetInternalUI;
    table_.MsiSetInternalUI = [this, internal_ui](platform::UINT level, void** window) {
      ui_level = level;
      return internal_ui(level, window);
    };
    auto external_ui = table_.MsiSetExternalUIA;
    table_.MsiSetExternalUIA = [this, external_ui](platform::INSTALLUI_HANDLERA handler, platform::DWORD filter,
                                                   void* context) {
      message_filter = filter;
      return external_ui(handler, filter, context);
    };
  }
  platform::InstallerFunctions* Bind() override { return &table_; }
  // Each field stays 0 if its wrapper is never called, which fails the expectations below.
  platform::DWORD log_mode = 0, log_attributes = 0, message_filter = 0;
  platform::UINT ui_level = 0;

 private:
  platform::InstallerFunctions table_;
};

// The values the installer is known to take for: everything but files in use, verbose, with
// extra debugging; appended and flushed line by line; no interface of its own but source
// resolution; and the handler seeing every message but files in use.
TEST_F(InstallerRunTest, TheInstallerLogsVerboselyAndLeavesItsMessagesToTheHandler) {
  platform::Platform& real = platform();
  Recording recording(real.installer);
  platform::Platform recorded{real.files, real.system, real.registry, real.dialogs, real.libraries, real.http,
                              real.processes, recording};
  InstallerRun run(recorded, variables_, progress_, messages_, state_);
  ASSERT_EQ(run.Run(inputs_, ""), InstallerOutcome::kComplete) << run.outputs().result_message;
  EXPECT_EQ(recording.log_mode, 0x3FDFu);
  EXPECT_EQ(recording.log_attributes, 3u);
  EXPECT_EQ(recording.ui_level, 258u);
  EXPECT_EQ(recording.message_filter, 0x7FDFu);
}

}  // namespace
}  // namespace quillset::msi
