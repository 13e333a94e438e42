/*
 * Runs an installation, removal or patch through the installer service on a worker thread while
 * the caller waits. Run resets the finished and cancelled variables, the outputs and the progress,
 * then hands Execute to RunBackgroundWork and maps outputs_ to an outcome. Execute clears stale
 * temporary packages and derives folders_. It writes and holds the property exchange file, applies
 * the package edits and binds the installer functions. It then sets up logging and the message
 * handler, composes command_line_ and calls the installer, retrying while it is busy. Any
 * exception there becomes an error in outputs_. The exchange file is deleted and the finished
 * variable set last.
 */
#include "msi/installer_run.h"

#include <chrono>
#include <exception>
#include <memory>
#include <unordered_set>

#include "platform/system_error_text.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "ui/background_work.h"

namespace quillset::msi {
namespace {

// The progress label; WhileBusy appends one to three dots to it while it waits.
constexpr const char* kInstallerProgressText = "Windows Installer";
// The messages of the installation itself, but the files-in-use questions: the installer
// settles those on its own.
constexpr platform::DWORD kHandledMessages = [] {
  using namespace platform::msi;
  // Each type contributes its filter bit. The start, end and dialog messages are left out here, so
  // they reach the handler but not the log.
  platform::DWORD bits = 0;
  for (platform::UINT type : {kMessageFatalExit, kMessageError, kMessageWarning, kMessageUser, kMessageInfo,
                              kMessageResolveSource, kMessageOutOfDiskSpace, kMessageActionStart,
                              kMessageActionData, kMessageProgress, kMessageCommonData})
    bits |= FilterBit(type);
  return bits;
}();
// The log also takes verbose and extra debugging output.
constexpr platform::DWORD kLogMode =
    kHandledMessages | platform::msi::kLogModeVerbose | platform::msi::kLogModeExtraDebug;
// The handler also sees the run begin and end and the dialogs the installer would show.
constexpr platform::DWORD kMessageFilter =
    kHandledMessages | platform::msi::FilterBit(platform::msi::kMessageInitialize) |
    platform::msi::FilterBit(platform::msi::kMessageTerminate) |
    platform::msi::FilterBit(platform::msi::kMessageShowDialog);
// The log is appended to and flushed after each line.
constexpr platform::DWORD kLogAttributes =
    platform::msi::kLogAttributesAppend | platform::msi::kLogAttributesFlushEachLine;
// The installer's own interface stays hidden, but for its source resolution.
constexpr platform::UINT kInternalUi = platform::msi::kUiLevelNone | platform::msi::kUiLevelSourceResOnly;
// The pause before a busy installer service is asked again.
constexpr uint32_t kBusyWaitMs = 3141;
// A result text keeps what the buffer the system writes it into would hold.
constexpr size_t kMaxSystemText = 10241;
// Values under this machine key whose names contain the product code are deleted before each run.
constexpr const char* kTempPackagesKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\TempPackages";

bool HasBlank(const std::string& text) { return text.find(' ') != std::string::npos; }
// No escaping is done: Quoted("C:\A B\", true) is just the text between two double quotes.
std::string Quoted(const std::string& text, bool quote) { return quote ? "\"" + text + "\"" : text; }

// Pairs of a snapshot text.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& text) {
  std::vector<std::string> lines = vars::SplitSnapshotText(text);
  std::vector<std::pair<std::string, std::string>> pairs;
  // Snapshot lines alternate name and value; an odd last line has no value and is dropped.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) pairs.emplace_back(lines[i], lines[i + 1]);
  return pairs;
}

void AppendRecord(std::string& text, const std::string& name, const std::string& value) {
  // A record is the name line, one or more value lines and a closing "$ex" line.
  text += name + "\r\n";
  // A value with line breaks takes as many lines as it has; every break is written CR LF.
  std::string line;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r' || c == '\n') {
      // A CR LF pair counts as one break, so "a\r\nb" gives the two lines "a" and "b" rather than
      // three.
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      text += line + "\r\n";
      line.clear();
    } else {
      line += c;
    }
  }
  // The last line is always written, so an empty value still takes one empty line.
  text += line + "\r\n$ex\r\n";
}

}  // namespace

bool IsReservedInstallerProperty(const std::string& name) {
  // The set is built once, on the first call, with every name upper-cased.
  static const std::unordered_set<std::string> reserved = [] {
    const char* names[] = {
        "MSIDISABLEEEUI", "MSIUNINSTALLSUPERSEDEDCOMPONENTS", "MSIRESTARTMANAGERCONTROL",
        "MSIARPSETTINGSIDENTIFIER", "MsiLogging", "MsiLogFileLocation", "MsiSystemRebootPending",
        "MsiRunningElevated", "MsiRestartManagerSessionKey", "MSIDISABLERMRESTART", "MSIRMSHUTDOWN",
        "MSIUSEREALADMINDETECTION", "MinorUpdateTargetRTM", "MSIDISABLELUAPATCHING",
        "MSIENFORCEUPGRADECOMPONENTRULES", "MSIPATCHREMOVE", "MsiPatchRemovalList", "MsiUISourceResOnly",
        "MsiUIHideCancel", "MsiUIProgressOnly", "ACTION", "ALLUSERS", "ARPAUTHORIZEDCDFPREFIX", "ARPCOMMENTS",
        "ARPCONTACT", "ARPINSTALLLOCATION", "ARPNOMODIFY", "ARPNOREMOVE", "ARPNOREPAIR", "ARPPRODUCTICON",
        "ARPREADME", "ARPSIZE", "ARPSYSTEMCOMPONENT", "ARPURLINFOABOUT", "ARPURLUPDATEINFO", "AVAILABLEFREEREG",
        "CCP_DRIVE", "DEFAULTUIFONT", "DISABLEADVTSHORTCUTS", "DISABLEMEDIA", "DISABLEROLLBACK", "EXECUTEACTION",
        "EXECUTEMODE", "FASTOEM", "INSTALLLEVEL", "LIMITUI", "LOGACTION", "MEDIAPACKAGEPATH", "MSINODISABLEMEDIA",
        "PRIMARYFOLDER", "PRIVILEGED", "PROMPTROLLBACKCOST", "REBOOT", "REBOOTPROMPT", "ROOTDRIVE", "SEQUENCE",
        "SHORTFILENAMES", "TRANSFORMS", "TRANSFORMSATSOURCE", "TRANSFORMSSECURE", "DATE", "TIME", "ADDDEFAULT",
        "ADDLOCAL", "ADDSOURCE", "ADVERTISE", "COMPADDLOCAL", "COMPADDSOURCE", "FILEADDDEFAULT", "FILEADDLOCAL",
        "FILEADDSOURCE", "PATCH", "REINSTALL", "REINSTALLMODE", "REMOVE", "ALPHA", "BORDERSIDE", "BORDERTOP",
        "CAPTIONHEIGHT", "COLORBITS", "INTEL", "INTEL64", "MSIAMD64", "PHYSICALMEMORY", "SCREENX", "SCREENY",
        "TEXTHEIGHT", "VIRTUALMEMORY", "AFTERREBOOT", "COSTINGCOMPLETE", "INSTALLED", "MSICHECKCRCS",
        "NOCOMPANYNAME", "NOUSERNAME", "OUTOFDISKSPACE", "OUTOFNORBDISKSPACE", "PRESELECTED", "PRIMARYVOLUMEPATH",
        "PRIMARYVOLUMESPACEAVAILABLE", "PRIMARYVOLUMESPACEREMAINING", "PRIMARYVOLUMESPACEREQUIRED",
        "PRODUCTLANGUAGE", "REPLACEINUSEFILES", "RESUME", "ROLLBACKDISABLED", "UILEVEL", "UPDATESTARTED",
        "UPGRADINGPRODUCTCODE", "VERSIONMSI", "ADMINPROPERTIES", "COMPANYNAME", "LOGONUSER", "MSIHIDDENPROPERTIES",
        "PIDKEY", "PRODUCTID", "USERLANGUAGEID", "USERNAME", "USERSID", "ADMINTOOLSFOLDER", "APPDATAFOLDER",
        "COMMONAPPDATAFOLDER", "COMMONFILES64FOLDER", "COMMONFILESFOLDER", "DESKTOPFOLDER", "FAVORITESFOLDER",
        "FONTSFOLDER", "LOCALAPPDATAFOLDER", "MYPICTURESFOLDER", "PERSONALFOLDER", "PROGRAMFILES64FOLDER",
        "PROGRAMFILESFOLDER", "PROGRAMMENUFOLDER", "SENDTOFOLDER", "STARTMENUFOLDER", "STARTUPFOLDER",
        "SYSTEM16FOLDER", "SYSTEM64FOLDER", "SYSTEMFOLDER", "TEMPFOLDER", "TEMPLATEFOLDER", "WINDOWSFOLDER",
        "WINDOWSVOLUME", "PATCHNEWPACKAGECODE", "PATCHNEWSUMMARYCOMMENTS", "PATCHNEWSUMMARYSUBJECT", "ARPHELPLINK",
        "ARPHELPTELEPHONE", "DISKPROMPT", "ISADMINPACKAGE", "LEFTUNIT", "MANUFACTURER", "MediaSourceDir",
        "MSIINSTANCEGUID", "MSINEWINSTANCE", "PIDTEMPLATE", "PRODUCTCODE", "PRODUCTNAME", "PRODUCTSTATE",
        "PRODUCTVERSION", "UPGRADECODE", "ADMINUSER", "COMPUTERNAME", "MSINTPRODUCTTYPE", "MSINTSUITEBACKOFFICE",
        "MSINTSUITEDATACENTER", "MSINTSUITEENTERPRISE", "MSINTSUITESMALLBUSINESS",
        "MSINTSUITESMALLBUSINESSRESTRICTED", "MSINTSUITEWEBSERVER", "MSINTSUITEPERSONAL", "MSINETASSEMBLYSUPPORT",
        "MSIWIN32ASSEMBLYSUPPORT", "OLEADVTSUPPORT", "REDIRECTEDDLLSUPPORT", "REMOTEADMINTS", "SERVICEPACKLEVEL",
        "SERVICEPACKLEVELMINOR", "SHAREDWINDOWS", "SHELLADVTSUPPORT", "SYSTEMLANGUAGEID", "TERMINALSERVER",
        "TTCSUPPORT", "VERSION9X", "VERSIONDATABASE", "VERSIONNT", "VERSIONNT64", "WINDOWSBUILD",
        "ORIGINALDATABASE", "SourceDir", "SRCDIR", "CLEANUPUNINSTALLROLLBACK", "CLIENTPROCESSID", "CLIENTUILEVEL",
        "CURRENTDIRECTORY", "DATABASE", "SUPPORTDIR", "PACKAGECODE", "PACKAGECODECHANGING", "SOURCEDIRPRODUCT"
    };
    std::unordered_set<std::string> set;
    for (const char* n : names) set.insert(platform::UpperCase(n));
    return set;
  }();
  // Matching ignores case: "sourcedir" and "SourceDir" are both reserved.
  return reserved.count(platform::UpperCase(name)) != 0;
}

std::string ComposeCommandLine(const CommandLineFacts& f, const InstallerFolders& folders) {
  // Without all-users the property is set to an empty quoted value rather than left out.
  const std::string all_users = f.all_users ? "ALLUSERS=1 " : "ALLUSERS=\"\" ";
  std::string line;
  // The main action is ADDLOCAL for a patch and REMOVE for a removal. For an installed product it
  // is a reinstall, unless a marker is present and no advertising is asked for; then it is a local
  // add that clears ADVERTISE. For a new product it is an advertise or a local add. Each token
  // ends with a blank.
  if (f.patch_mode) {
    line = "ADDLOCAL=ALL ";
  } else if (!f.install) {
    line = "REMOVE=ALL ";
  } else if (f.product_installed) {
    line = !f.advertise && f.advertised_marker ? "ADDLOCAL=ALL ADVERTISE=\"\" " : "REINSTALL=ALL REINSTALLMODE=vomus ";
  } else {
    line = f.advertise ? "ADVERTISE=ALL " : "ADDLOCAL=ALL ";
  }
  line += all_users;
  if (f.disable_rollback) line += "DISABLEROLLBACK=1 ";
  if (f.disable_restart_manager) line += "MSIRESTARTMANAGERCONTROL=Disable ";
  if (f.patch_mode) {
    // Both source properties point at the media folder, quoted by data_blank, which DeriveFolders
    // also sets for the media folder.
    line += "SRCDIR=" + Quoted(folders.media_folder, folders.data_blank) + " ";
    line += "SRCDIREX=" + Quoted(folders.media_folder, folders.data_blank) + " ";
  }
  const bool removal = !f.patch_mode && !f.install;
  // Installs keep the product out of the system's program list without modify, remove or repair
  // entries. The target folder is always quoted.
  if (!f.patch_mode && f.install)
    line += "ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 ARPINSTALLLOCATION=\"" + f.target_folder +
            "\" ";
  // On a removal on the NT family the all-users token and REMOVE=ALL appear a second time.
  if (removal && f.nt_family) line += all_users + "REMOVE=ALL ";
  // Source properties go to installs and, for removals, only on the NT family; a removal elsewhere
  // sets them on a session in CallInstaller. The source list is already quoted by DeriveFolders.
  if (!f.patch_mode && (f.install || f.nt_family)) {
    line += "SRCDIR=" + Quoted(folders.data_folder, folders.data_blank) + " ";
    line += "SOURCELIST=" + folders.source_list + " ";
    line += "MEDIAPACKAGEPATH=" + Quoted(folders.media_package_path, folders.data_blank) + " ";
    line += "REBOOT=R ";
  }
  return line;
}

// The first two records are SourceDir and either SRCDIREX (patch) or MEDIAPACKAGEPATH. Parameter
// pairs follow and then variables, each value with its newlines decoded and its path expanded.
std::string PropertyExchangeText(const InstallerRunInputs& inputs, const InstallerFolders& folders,
                                 const vars::VariableStore& store, bool& quiet, std::string& caption) {
  std::string text;
  AppendRecord(text, "SourceDir", inputs.patch_mode ? folders.media_folder : folders.data_folder);
  AppendRecord(text, inputs.patch_mode ? "SRCDIREX" : "MEDIAPACKAGEPATH",
               inputs.patch_mode ? folders.media_folder : folders.media_package_path);
  // Parameter pairs are not checked against the reserved names; only the variables are.
  for (const auto& [name, value] : Pairs(inputs.parameter_text))
    AppendRecord(text, name, store.ExpandPath(vars::DecodeNewlines(value)));
  quiet = false;
  caption.clear();
  // quiet and caption are reset first. SILENT and TITLE are matched ignoring case, and "true" also
  // sets quiet. Both are read before the reserved check and are written like any other variable.
  for (const auto& [name, value] : Pairs(inputs.variables_text)) {
    std::string upper = platform::UpperCase(name);
    if (upper == "SILENT") quiet = platform::UpperCase(value) == "TRUE";
    if (upper == "TITLE") caption = value;
    if (IsReservedInstallerProperty(name)) continue;
    AppendRecord(text, name, store.ExpandPath(vars::DecodeNewlines(value)));
  }
  return text;
}

std::string InstallerResultText(platform::UINT code) {
  // Trailing blanks, control characters and dots are trimmed: "The operation failed.\r\n" becomes
  // "The operation failed". Bytes from 0x80 up are kept.
  std::string text = platform::SystemErrorText(code).substr(0, kMaxSystemText);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) text.pop_back();
  return text;
}

InstallerOutcome InstallerRun::Run(const InstallerRunInputs& inputs, const std::string& progress_dialog_path) {
  platform::System& system = platform_.system;
  // The current folder is restored after the worker ends, whatever the outcome.
  const std::string previous_folder = system.CurrentDirectory();
  if (!progress_dialog_path.empty()) system.SetCurrentDirectory(platform::ExtractFilePath(progress_dialog_path));
  variables_.SetVariable(ui::kFinishedVariable, "FALSE", "Installer");
  variables_.SetVariable(ui::kCancelledVariable, "FALSE", "Installer");
  outputs_ = {};
  handler_.ClearLastErrorText();
  // The progress is reset before the worker starts.
  progress_.Report("", 0, 0, -1);
  // The installer thread never tests a terminate request: a cancel reaches it through
  // "KVOR_thCancelled" alone.
  std::atomic<bool> unused_terminate{false};
  // Execute runs on the worker; this returns only once it is done.
  ui::RunBackgroundWork(progress_, unused_terminate, [&] { Execute(inputs); });
  system.SetCurrentDirectory(previous_folder);
  // A cancel outranks an error, which outranks a reboot. The cancel variable must be exactly
  // "TRUE".
  if (variables_.GetVariable(ui::kCancelledVariable) == "TRUE") return InstallerOutcome::kCancel;
  if (outputs_.error) return InstallerOutcome::kError;
  return outputs_.reboot ? InstallerOutcome::kReboot : InstallerOutcome::kComplete;
}

bool InstallerRun::Cancelled() const { return variables_.GetVariable(ui::kCancelledVariable) == "TRUE"; }

// Execute calls this as its very last step, after the exchange file is deleted.
void InstallerRun::Finish() { variables_.SetVariable(ui::kFinishedVariable, "TRUE", "Installer"); }

// It carries every variable, passwords included: readable by this user alone, and held while
// the installer runs, so that a later run removes it should this one be killed. A run starting
// up may take a fresh file for a dead run's and remove it: the file is then made again.
std::unique_ptr<platform::OwnershipHold> InstallerRun::WriteExchangeFile(const std::string& path,
                                                                        const std::string& text) {
  // Up to three attempts. A failed open or write throws at once; a failed hold waits 50 ms and
  // creates the file again. The returned hold lives as long as Execute's exchange_hold.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto file = platform_.files.Open(path, platform::OpenMode::kCreatePrivate);
    if (!file) break;
    auto hold = platform_.files.HoldOwnership(path);
    if (!hold) {
      platform_.system.SleepMs(50);
      continue;
    }
    if (!file->Write(text.data(), text.size())) break;
    return hold;
  }
  throw std::runtime_error("The property exchange file " + path + " cannot be written");
}

void InstallerRun::Execute(const InstallerRunInputs& inputs) {
  std::string exchange_file;
  // The hold outlives the file's deletion below and is released only when Execute returns.
  std::unique_ptr<platform::OwnershipHold> exchange_hold;
  try {
    // Stale package entries are cleared before anything else; a key that cannot be opened or
    // enumerated is skipped silently.
    RemoveStaleTemporaryPackages(inputs.product_code);
    // The folders must exist before the exchange text, which names them.
    folders_ = DeriveFolders(inputs);
    // The preparation shows as 0, 50 and 100 out of 100 under the installer label.
    progress_.Report(kInstallerProgressText, 0, 100, 0);

    bool quiet = false;
    std::string caption;
    const std::string exchange = PropertyExchangeText(inputs, folders_, variables_, quiet, caption);
    // The handler takes quiet and caption before the installer can send it any message.
    handler_.Prepare(quiet, caption);
    // The exchange file is named after the product code in the temp folder.
    exchange_file = platform::IncludeTrailingBackslash(platform_.system.TempFolder()) + inputs.product_code;
    exchange_hold = WriteExchangeFile(exchange_file, exchange);

    progress_.Report(kInstallerProgressText, 0, 100, 50);
    if (!inputs.patch_mode && inputs.apply_pending_properties) inputs.apply_pending_properties();
    progress_.Report(kInstallerProgressText, 0, 100, 100);
    // A patch's template lists the products it patches: it is not the platform to rewrite.
    if (!inputs.patch_mode && inputs.apply_platform_edits) inputs.apply_platform_edits();

    // Only the product-state and install functions are required; the log, UI and handler setters
    // are each skipped when absent.
    platform::InstallerFunctions* msi = platform_.installer.Bind();
    if (!msi || !msi->MsiQueryProductStateA || !msi->MsiInstallProductA)
      throw std::runtime_error("The installer service is not available");
    const platform::INSTALLSTATE state = msi->MsiQueryProductStateA(inputs.product_code.c_str());

    // A cancel before this point skips the installer, leaves outputs_ without an error and still
    // deletes the exchange file.
    if (!Cancelled()) {
      if (!inputs.trace_log_path.empty()) {
        // The installer log section makes the log's folder: the installer only writes to it.
        platform_.files.CreateDirectories(platform::ExtractFilePath(inputs.trace_log_path));
        if (inputs.write_trace_line)
          for (const std::string& line : LogSection(inputs)) inputs.write_trace_line(line);
        if (msi->MsiEnableLogA) msi->MsiEnableLogA(kLogMode, inputs.trace_log_path.c_str(), kLogAttributes);
      }
      if (msi->MsiSetInternalUI) msi->MsiSetInternalUI(kInternalUi, nullptr);
      // handler_ is the context InstallerMessageHandler::Callback receives for every filtered
      // message.
      if (msi->MsiSetExternalUIA) msi->MsiSetExternalUIA(&InstallerMessageHandler::Callback, kMessageFilter, &handler_);

      CommandLineFacts facts;
      facts.patch_mode = inputs.patch_mode;
      facts.install = inputs.install;
      facts.advertise = inputs.advertise;
      // The product counts as installed only when the queried state equals kStateDefault.
      facts.product_installed = state == platform::msi::kStateDefault;
      facts.advertised_marker = inputs.advertised_marker;
      // Each of these variables turns its option on only when it is exactly "TRUE".
      facts.all_users = variables_.GetVariable("ALLUSERS") == "TRUE";
      facts.disable_rollback = variables_.GetVariable("KVOR_DISABLE_ROLLBACK") == "TRUE";
      facts.disable_restart_manager = variables_.GetVariable("KVOR_DISABLE_VISTA_RESTART_MANAGER") == "TRUE";
      facts.nt_family = platform_.system.GetOsVersion().nt_family;
      facts.target_folder = inputs.target_folder;
      command_line_ = ComposeCommandLine(facts, folders_);

      const platform::UINT code = CallInstaller(*msi, inputs, command_line_);
      outputs_.result_code = code;
      // Both reboot codes count as success with a reboot. Any other code but success is an error
      // that takes the system's text for it.
      if (code == platform::msi::kErrorSuccessRebootRequired || code == platform::msi::kErrorSuccessRebootInitiated) {
        outputs_.reboot = true;
      } else if (code != platform::msi::kSuccess) {
        outputs_.error = true;
        outputs_.result_message = InstallerResultText(code);
      }
    }
  } catch (const std::exception& failure) {
    // The waiting main thread must still see the end, as a failure.
    outputs_.error = true;
    outputs_.result_message = failure.what();
  }
  // An error without a text takes the handler's last error text, or else the general failure
  // message from the table.
  if (outputs_.error && outputs_.result_message.empty()) {
    outputs_.result_message = handler_.last_error_text();
    if (outputs_.result_message.empty()) outputs_.result_message = messages_.Get(script::kMsgGeneralSetupFailure);
    std::string& m = outputs_.result_message;
    // A final dot is dropped only when it is the message's first dot: "Setup failed." loses it,
    // "Failed. Retry." keeps it.
    if (m.find('.') == m.size() - 1) m.pop_back();
  }
  // The script may end the run on its own terms: the trace log keeps the cause.
  if (outputs_.error && !inputs.trace_log_path.empty() && inputs.write_trace_line) {
    inputs.write_trace_line("*** Failure ***");
    inputs.write_trace_line(outputs_.result_message);
    inputs.write_trace_line("");
  }
  // The exchange file is deleted on success, error and cancel alike.
  if (!exchange_file.empty()) platform_.files.DeleteFile(exchange_file);
  Finish();
}

void InstallerRun::RemoveStaleTemporaryPackages(const std::string& product_code) {
  std::unique_ptr<platform::RegistryKey> key;
  if (platform_.registry.OpenKey(platform::RootKey::kLocalMachine, kTempPackagesKey, platform::kKeyAllAccess, &key) !=
      platform::kRegOk)
    return;
  std::vector<platform::RegistryValue> values;
  if (key->EnumValues(&values) != platform::kRegOk) return;
  const std::string code = platform::UpperCase(product_code);
  // Each value whose name contains the upper-cased product code is deleted.
  for (size_t i = values.size(); i-- > 0;)
    if (values[i].name.find(code) != std::string::npos) key->DeleteValue(values[i].name);
}

InstallerFolders InstallerRun::DeriveFolders(const InstallerRunInputs& inputs) {
  platform::FileSystem& files = platform_.files;
  InstallerFolders f;
  // A short form that the system cannot give, or that still holds a blank, needs quotes.
  auto shortened = [&files](const std::string& folder, bool& blank) {
    std::string short_form = files.ShortPathName(folder);
    if (short_form.empty()) {
      blank = true;
      return folder;
    }
    if (HasBlank(short_form)) blank = true;
    return platform::IncludeTrailingBackslash(short_form);
  };
  f.package_folder = shortened(platform::ExtractFilePath(inputs.package_path), f.package_blank);
  f.data_folder = platform::IncludeTrailingBackslash(inputs.data_folder);
  // Outside patch mode the data folder is created first. It is shortened only if it exists;
  // otherwise it keeps its long form and data_blank stays false.
  if (!inputs.patch_mode) files.CreateDirectories(f.data_folder);
  if (files.DirectoryExists(f.data_folder)) f.data_folder = shortened(f.data_folder, f.data_blank);
  if (inputs.patch_mode) {
    f.media_folder = platform::IncludeTrailingBackslash(inputs.registered_setup_folder);
    // The media folder sets the same data_blank flag as the data folder.
    if (files.DirectoryExists(f.media_folder)) f.media_folder = shortened(f.media_folder, f.data_blank);
  }
  // The media package path is the folder holding the data folder, with everything up to and
  // including the first colon removed, so a drive letter is dropped.
  std::string parent = platform::ExtractFilePath(platform::ExcludeTrailingBackslash(f.data_folder));
  size_t colon = parent.find(':');
  f.media_package_path = colon == std::string::npos ? parent : parent.substr(colon + 1);
  // The data and package folders joined by ";", quoted as a whole if either of them needs quotes.
  f.source_list = Quoted(f.data_folder + ";" + f.package_folder, f.data_blank || f.package_blank);
  return f;
}

// Reads folders_, so it is only meaningful after DeriveFolders; Execute calls it after that.
std::vector<std::string> InstallerRun::LogSection(const InstallerRunInputs& inputs) const {
  platform::System& system = platform_.system;
  std::vector<std::string> lines = {
      "=== " + inputs.window_caption + ": Applying Changes @" + system.ShortDate() + " " + system.LongTime() + " ===",
      ""};
  // Each section is a "*** title ***" line, its content and an empty line.
  auto section = [&lines](const std::string& title, const std::string& content) {
    lines.push_back("*** " + title + " ***");
    lines.push_back(content);
    lines.push_back("");
  };
  section("Variables", inputs.variables_text);
  section("Properties", inputs.parameter_text);
  section("MSI Database", inputs.package_path);
  section("GUID", inputs.product_code);
  section("Data Directory", folders_.data_folder);
  section("Media Directory", folders_.media_package_path);
  section("MSI Directory", folders_.package_folder);
  lines.push_back("");
  return lines;
}

platform::UINT InstallerRun::WhileBusy(const std::function<platform::UINT()>& call) {
  std::string dots;
  for (;;) {
    platform::UINT code = call();
    // Only the already-running code is retried, and a cancel ends the wait with that busy code.
    if (code != platform::msi::kErrorInstallAlreadyRunning || Cancelled()) return code;
    // The dots cycle ".", "..", "..." and back to ".".
    dots = dots.size() == 3 ? "." : dots + ".";
    progress_.Report(kInstallerProgressText + dots, 0, 100, 100);
    platform_.system.SleepMs(kBusyWaitMs);
    // The cancel is checked again after the sleep, so a cancel never waits for another call.
    if (Cancelled()) return code;
  }
}

platform::UINT InstallerRun::CallInstaller(platform::InstallerFunctions& msi, const InstallerRunInputs& inputs,
                                           const std::string& command_line) {
  const char* product = inputs.product_code.c_str();
  if (inputs.patch_mode) {
    // The media folder is added as a source for the product twice: with no user, and for this
    // computer's current user.
    if (msi.MsiSourceListAddSourceA) {
      msi.MsiSourceListAddSourceA(product, nullptr, 0, folders_.media_folder.c_str());
      std::string user = platform_.system.ComputerName() + "\\" + platform_.system.UserName();
      msi.MsiSourceListAddSourceA(product, user.c_str(), 0, folders_.media_folder.c_str());
    }
    if (!msi.MsiApplyPatchA) return platform::msi::kErrorFunctionFailed;
    return msi.MsiApplyPatchA(inputs.package_path.c_str(), nullptr, 0, command_line.c_str());
  }
  // The command-line call covers installs on every system and removals on the NT family; it is
  // retried while the installer is busy.
  if (inputs.install || platform_.system.GetOsVersion().nt_family)
    return WhileBusy([&] { return msi.MsiInstallProductA(inputs.package_path.c_str(), command_line.c_str()); });
  // Removal where the installer takes no command line for it: a session with properties.
  if (!msi.MsiOpenPackageA || !msi.MsiSetPropertyA || !msi.MsiDoActionA || !msi.MsiCloseHandle)
    return platform::msi::kErrorFunctionFailed;
  platform::MSIHANDLE session = 0;
  platform::UINT opened = msi.MsiOpenPackageA(inputs.package_path.c_str(), &session);
  if (opened != platform::msi::kSuccess) return opened;
  // The result of each property set is not checked.
  auto set = [&](const char* name, const std::string& value) { msi.MsiSetPropertyA(session, name, value.c_str()); };
  set("ALLUSERS", variables_.GetVariable("ALLUSERS") == "TRUE" ? "1" : "");
  set("REMOVE", "ALL");
  set("SRCDIR", Quoted(folders_.data_folder, folders_.data_blank));
  set("SOURCELIST", folders_.source_list);
  set("MEDIAPACKAGEPATH", Quoted(folders_.media_package_path, folders_.data_blank));
  set("REBOOT", "R");
  // Reboot needs are read from the session's run modes, since success here carries no reboot code.
  platform::UINT code = WhileBusy([&] { return msi.MsiDoActionA(session, "INSTALL"); });
  if (code == platform::msi::kSuccess && msi.MsiGetMode &&
      (msi.MsiGetMode(session, platform::msi::kRunModeRebootAtEnd) || msi.MsiGetMode(session, platform::msi::kRunModeRebootNow)))
    outputs_.reboot = true;
  // The session is closed whenever it was opened, whatever DoAction returned.
  msi.MsiCloseHandle(session);
  return code;
}

}  // namespace quillset::msi
