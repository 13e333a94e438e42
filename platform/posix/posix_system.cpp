/*
 * Answers the engine's Windows-style system queries on a POSIX host. Paths pass between host and
 * Windows form through the shared PathMap, which SetCurrentDirectory also changes; folders,
 * variables and group membership come from the Layout and MachineFacts given at construction. The
 * environment merges variables derived for Windows with the host's own, and the temp folder is
 * made once and cached. A non-empty layout prefix marks a hermetic machine: its special folders
 * are created on demand, and restart requests are written to a file instead of going to the login
 * manager.
 */
#include "platform/posix/posix_system.h"

#include <ctime>

#include <sched.h>
#include <sys/stat.h>
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/posix/temp_folder.h"
#include "platform/posix/windows_environment.h"
#include "platform/posix/windows_text.h"
#include "platform/text_case.h"

extern char** environ;

namespace quillset::platform::posix {

PosixSystem::PosixSystem(const Layout& layout, PathMap& paths, const MachineFacts& facts,
                         std::vector<std::string> argv)
    : layout_(layout), paths_(paths), facts_(facts), argv_(std::move(argv)) {}

// Empty when /proc/self/exe cannot be read.
std::string PosixSystem::ExecutablePath() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "" : paths_.ToWindows(self.string());
}

std::string PosixSystem::CommandLine() {
  std::vector<std::string> arguments = argv_;
  // The program as Windows names it; a bare name found on PATH stays as typed.
  if (!arguments.empty() && arguments[0].find('/') != std::string::npos)
    arguments[0] = paths_.ToWindows(arguments[0]);
  return BuildCommandLine(arguments);
}

std::string PosixSystem::TempFolder() {
  // Made on the first call only and kept with a trailing backslash; later calls return the cached
  // text.
  if (temp_folder_.empty()) temp_folder_ = paths_.ToWindows(PrivateTempFolder(layout_.temp_parent)) + "\\";
  return temp_folder_;
}

std::string PosixSystem::SpecialFolderPath(SpecialFolder folder) {
  std::string path = posix::SpecialFolderPath(layout_, paths_, facts_, folder);
  // An empty path is returned as is, with no backslash added.
  if (path.empty()) return path;
  // A hermetic machine starts empty: its folders appear when first asked for, as on Windows
  // they exist from the start.
  if (!layout_.prefix.empty())
    if (auto host = paths_.ToHost(path)) {
      std::error_code ignored;
      // A failure to create is ignored; the path is returned either way.
      std::filesystem::create_directories(*host, ignored);
    }
  return path + "\\";
}

std::string PosixSystem::CurrentDirectory() { return paths_.current().ToString(); }

bool PosixSystem::SetCurrentDirectory(const std::string& path) {
  auto resolved = paths_.Resolve(path);
  auto host = paths_.ToHost(path);
  struct stat st;
  // Both mappings must succeed and the host path must be an existing folder before the current
  // folder changes.
  if (!resolved || !host || stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  paths_.SetCurrent(*resolved);
  return true;
}

WindowsEnvironmentSources PosixSystem::WindowsSources() {
  return {layout_, paths_, facts_, [this] { return TempFolder(); }};
}

std::optional<std::string> PosixSystem::GetEnvironmentVariable(const std::string& name) {
  // A Windows-derived value wins over the host's; an empty one counts as unset and hides any host
  // variable of that name.
  if (auto windows = WindowsVariable(name, WindowsSources())) {
    if (windows->empty()) return std::nullopt;
    return windows;
  }
  // The exact-case host lookup runs first; the scan below then finds, say, "PATH=..." when "path"
  // is asked for, taking the first match in environ order.
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  // Windows names variables without regard to case.
  std::string wanted = UpperCase(name) + "=";
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    if (text.size() >= wanted.size() && UpperCase(text.substr(0, wanted.size())) == wanted)
      return text.substr(wanted.size());
  }
  return std::nullopt;
}

std::vector<std::string> PosixSystem::EnvironmentBlock() {
  const WindowsEnvironmentSources sources = WindowsSources();
  std::vector<std::string> entries = WindowsVariables(sources);
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    // A host entry is dropped when WindowsVariable answers for its name at all, even with an empty
    // value, so no name comes from both sources.
    if (!WindowsVariable(text.substr(0, text.find('=')), sources)) entries.push_back(std::move(text));
  }
  // Windows keeps the block sorted by name without regard to case.
  auto name = [](const std::string& entry) { return UpperCase(std::string_view(entry).substr(0, entry.find('='))); };
  // Stable, so entries whose names differ only in case keep their order, Windows-derived ones
  // ahead of host ones.
  std::stable_sort(entries.begin(), entries.end(),
                   [&name](const std::string& a, const std::string& b) { return name(a) < name(b); });
  return entries;
}

bool PosixSystem::IsMemberOfAlias(BuiltinAlias alias) {
  switch (alias) {
    case BuiltinAlias::kAdministrators:
      return facts_.administrator;
    case BuiltinAlias::kPowerUsers:
      return facts_.power_user;
    case BuiltinAlias::kGuests:
      return facts_.guest;
    case BuiltinAlias::kUsers:
      return !facts_.guest;  // every account but a guest's belongs to Users
  }
  // Reached only for a value outside the four cases.
  return false;
}

void PosixSystem::BindToFirstProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(0, &set);
  // Pid 0 pins the calling thread to processor 0; a failure is not reported.
  sched_setaffinity(0, sizeof set, &set);
}

uint64_t PosixSystem::TickCountMs() {
  // Only the difference between two readings has meaning; this clock never goes back.
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void PosixSystem::SleepMs(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::string PosixSystem::AnsiToUtf16Le(const std::string& text) {
  // The code page is read atomically, so another thread may change it between calls.
  return Utf8ToUtf16Le(CodePageTextToUtf8(text, text_code_page_.load()));
}

bool PosixSystem::RequestRestart() {
  // Hermetic machine: one line is appended per request, and success is whether the flush left the
  // stream good.
  if (!layout_.prefix.empty()) {
    std::ofstream requests(std::filesystem::path(layout_.prefix) / "restart-requests", std::ios::app);
    requests << "restart\n";
    return static_cast<bool>(requests.flush());
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (!bus) return false;
  // Reboot(interactive = false): refused unless the user may restart without being asked.
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                                 "org.freedesktop.login1.Manager", "Reboot", g_variant_new("(b)", FALSE),
                                                 nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  // The bus reference is released before the answer is checked, on both paths.
  g_object_unref(bus);
  if (!answer) return false;
  g_variant_unref(answer);
  return true;
}

namespace {

// The locale's date or time representation of the current local time.
std::string FormatNow(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[128];
  // strftime returns 0 when the text does not fit in 128 bytes, which yields an empty string.
  size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, length);
}

}  // namespace

// %x and %X follow the current C locale.
std::string PosixSystem::ShortDate() { return FormatNow("%x"); }
std::string PosixSystem::LongTime() { return FormatNow("%X"); }

}  // namespace quillset::platform::posix
