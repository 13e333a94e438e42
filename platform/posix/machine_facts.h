// What the platform reports about the machine and its user: the host's truth, overridden by
// the optional "key=value" lines of <prefix>/machine.profile so tests can play any machine.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

namespace quillset::platform::posix {

struct MachineFacts {
  bool administrator = false;
  bool elevated = false;
  bool is_64bit = true;
  OsVersion os;
  bool power_user = false;
  bool guest = false;
  std::string user;
  std::string computer;
  std::string domain;  // a local account's: the computer
  uint32_t ui_language = 1033;
  uint32_t system_language = 1033;
  uint64_t physical_memory = 0;  // bytes
  // What a silent run reports, having no display to ask.
  ScreenFacts screen{1024, 768, 32, 96};
  uint16_t processor_architecture = kProcessorAmd64;
  bool tablet_pc = false;
  bool media_center = false;
  VirtualMachine virtual_machine = VirtualMachine::kNone;
};

// The host's answers: administrator when the effective user is root, an NT-family 64-bit
// Windows 6.0.6002 with Service Pack 2 on a workstation; the host's memory, processor and
// virtual machine (its firmware's vendor), a 1024 by 768 screen of 32 bits at 96 pixels per inch.
MachineFacts HostFacts();

// Applies profile lines (keys: administrator, elevated, power_user, guest, os_version,
// service_pack, service_pack_major, service_pack_minor, nt_family, server, is_64bit, user,
// computer, domain, ui_language, system_language, physical_memory_mb, screen (WIDTHxHEIGHT),
// color_depth, dpi, processor_architecture (X86, IA64, AMD64 or a number), tablet_pc,
// media_center, virtual_machine (none, vmware, virtualpc)).
// Blank lines and lines starting with "#" are skipped. A bad line throws with its number.
void ApplyProfile(const std::string& text, MachineFacts& facts);

// The Windows language id of a POSIX locale name such as "fr_FR.UTF-8"; 1033 when unknown.
uint32_t LanguageIdOfLocale(const std::string& locale);

}  // namespace quillset::platform::posix
