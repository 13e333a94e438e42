// A system that hands every call to another one: test doubles derive from it and override only
// the calls they watch or change.
#pragma once

#include "platform/system.h"

namespace quillset::testing {

// Every override is a one-line call to real_ with the same arguments. A double therefore changes
// only the calls it overrides, and every other call reaches the wrapped system. A virtual added to
// platform::System is not forwarded until a line for it is added here.
class ForwardingSystem : public platform::System {
 public:
  // Holds a reference, so the wrapped system must outlive this object. EngineFixture passes its
  // host system to SystemInPlace factories and destroys system_in_place before the host.
  explicit ForwardingSystem(platform::System& real) : real_(real) {}

  std::string ExecutablePath() override { return real_.ExecutablePath(); }
  std::string CommandLine() override { return real_.CommandLine(); }
  std::string TempFolder() override { return real_.TempFolder(); }
  std::string SpecialFolderPath(platform::SpecialFolder f) override { return real_.SpecialFolderPath(f); }
  std::string CurrentDirectory() override { return real_.CurrentDirectory(); }
  bool SetCurrentDirectory(const std::string& p) override { return real_.SetCurrentDirectory(p); }
  // An unset variable comes back as whatever real_ returns. The optional lets a double report a
  // variable as absent rather than empty.
  std::optional<std::string> GetEnvironmentVariable(const std::string& n) override { return real_.GetEnvironmentVariable(n); }
  std::vector<std::string> EnvironmentBlock() override { return real_.EnvironmentBlock(); }
  platform::OsVersion GetOsVersion() override { return real_.GetOsVersion(); }
  bool IsAdministrator() override { return real_.IsAdministrator(); }
  bool IsElevated() override { return real_.IsElevated(); }
  bool Is64BitSystem() override { return real_.Is64BitSystem(); }
  std::string UserName() override { return real_.UserName(); }
  std::string ComputerName() override { return real_.ComputerName(); }
  uint32_t UserDefaultUiLanguage() override { return real_.UserDefaultUiLanguage(); }
  uint32_t SystemLanguage() override { return real_.SystemLanguage(); }
  std::string UserDomain() override { return real_.UserDomain(); }
  bool IsMemberOfAlias(platform::BuiltinAlias a) override { return real_.IsMemberOfAlias(a); }
  uint64_t PhysicalMemory() override { return real_.PhysicalMemory(); }
  // Screen facts come from real_, so a double that fakes a display size overrides this call.
  platform::ScreenFacts PrimaryScreen() override { return real_.PrimaryScreen(); }
  uint16_t NativeProcessorArchitecture() override { return real_.NativeProcessorArchitecture(); }
  bool IsTabletPc() override { return real_.IsTabletPc(); }
  bool IsMediaCenter() override { return real_.IsMediaCenter(); }
  platform::VirtualMachine DetectVirtualMachine() override { return real_.DetectVirtualMachine(); }
  void BindToFirstProcessor() override { real_.BindToFirstProcessor(); }
  // TickCountMs and SleepMs both reach real_. A double that fakes time usually has to override the
  // two together, or sleeping would not advance its clock.
  uint64_t TickCountMs() override { return real_.TickCountMs(); }
  void SleepMs(uint32_t ms) override { real_.SleepMs(ms); }
  std::string AnsiToUtf16Le(const std::string& t) override { return real_.AnsiToUtf16Le(t); }
  // Changes the code page on real_, not on the forwarding object.
  void SetTextCodePage(uint32_t code_page) override { real_.SetTextCodePage(code_page); }
  std::string ShortDate() override { return real_.ShortDate(); }
  std::string LongTime() override { return real_.LongTime(); }
  // Forwarded like the rest. A double that overrides nothing here passes a restart request through
  // to the wrapped system.
  bool RequestRestart() override { return real_.RequestRestart(); }

 protected:
  // Protected so that overrides can call the real system and adjust what it returns.
  platform::System& real_;
};

}  // namespace quillset::testing
