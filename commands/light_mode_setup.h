// A light-mode setup: this engine with a separate script file, made runnable under the script
// file's own name for as long as it runs, then taken apart again.
//
// Assembling writes the engine's image (its file up to the end of the executable image, without
// the script appended to it) followed by the script into <script>.to, moves the script aside to
// <script>.nox and puts the assembled file in its place. The assembled setup finds zep.lib beside
// itself; one is copied there when the folder has none. Taking apart removes what assembling
// added and brings the script back under its name.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace quillset::commands {

class LightModeSetup {
 public:
  // engine: the engine's own program file; script: the script file to run.
  LightModeSetup(platform::FileSystem& files, std::string engine, std::string script);

  // False when the setup could not be assembled; the files are then as they were.
  bool Assemble();
  // Failures are ignored: whatever can be restored is.
  void TakeApart();

 private:
  bool WriteAssembled(const std::string& target);

  platform::FileSystem& files_;
  const std::string engine_;
  const std::string script_;
  const std::string library_;  // zep.lib beside the script
  bool copied_library_ = false;
};

}  // namespace quillset::commands
