// The engine's current folder changed for the duration of a statement.
#pragma once

#include <string>

#include "platform/system.h"

namespace quillset::commands {

// Changes the current folder for the life of the object. A folder that cannot be entered
// leaves the current one; the way back is not checked either.
class CurrentFolderScope {
 public:
  CurrentFolderScope(platform::System& system, const std::string& folder)
      : system_(system), remembered_(system.CurrentDirectory()) {
    system_.SetCurrentDirectory(folder);
  }
  ~CurrentFolderScope() { system_.SetCurrentDirectory(remembered_); }
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  platform::System& system_;
  const std::string remembered_;
};

}  // namespace quillset::commands
