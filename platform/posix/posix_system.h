// System facts from the machine profile and the host; folders through the layout.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/layout.h"
#include "platform/posix/machine_facts.h"
#include "platform/posix/paths/path_map.h"
#include "platform/posix/text/code_page_text.h"
#include "platform/posix/windows_environment.h"
#include "platform/system.h"

namespace quillset::platform::posix {

class PosixSystem : public System {
 public:
  PosixSystem(const Layout& layout, PathMap& paths, const MachineFacts& facts, std::vector<std::string> argv);

  std::string ExecutablePath() override;
  std::string CommandLine() override;
  std::string TempFolder() override;
  std::string SpecialFolderPath(SpecialFolder folder) override;
  std::string CurrentDirectory() override;
  bool SetCurrentDirectory(const std::string& path) override;
  // The variables Windows defines come from the machine (windows_environment.h), the others
  // from the host's environment.
  std::optional<std::string> GetEnvironmentVariable(const std::string& name) override;
  std::vector<std::string> EnvironmentBlock() override;
  OsVersion GetOsVersion() override { return facts_.os; }
  bool IsAdministrator() override { return facts_.administrator; }
  bool IsElevated() override { return facts_.elevated; }
  bool Is64BitSystem() override { return facts_.is_64bit; }
  std::string UserName() override { return facts_.user; }
  std::string ComputerName() override { return facts_.computer; }
  uint32_t UserDefaultUiLanguage() override { return facts_.ui_language; }
  uint32_t SystemLanguage() override { return facts_.system_language; }
  std::string UserDomain() override { return facts_.domain; }
  bool IsMemberOfAlias(BuiltinAlias alias) override;
  uint64_t PhysicalMemory() override { return facts_.physical_memory; }
  // The profile's: the engine asks a display only through its renderer, which silent runs lack.
  ScreenFacts PrimaryScreen() override { return facts_.screen; }
  uint16_t NativeProcessorArchitecture() override { return facts_.processor_architecture; }
  bool IsTabletPc() override { return facts_.tablet_pc; }
  bool IsMediaCenter() override { return facts_.media_center; }
  VirtualMachine DetectVirtualMachine() override { return facts_.virtual_machine; }
  void BindToFirstProcessor() override;
  uint64_t TickCountMs() override;
  void SleepMs(uint32_t milliseconds) override;
  // UTF-8 texts as they are, others in the text code page.
  std::string AnsiToUtf16Le(const std::string& text) override;
  void SetTextCodePage(uint32_t code_page) override { text_code_page_.store(code_page); }
  // With a prefix the request is recorded in it ("restart-requests", one line per request) and
  // nothing restarts; without one the system's login manager is asked over the system bus.
  bool RequestRestart() override;
  std::string ShortDate() override;
  std::string LongTime() override;

 private:
  WindowsEnvironmentSources WindowsSources();

  const Layout& layout_;
  PathMap& paths_;
  const MachineFacts& facts_;
  std::vector<std::string> argv_;
  std::string temp_folder_;  // made on first use
  std::atomic<uint32_t> text_code_page_{kDefaultCodePage};  // read by the installer's thread
};

}  // namespace quillset::platform::posix
