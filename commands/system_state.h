// State of the system statements that lives for the whole run.
#pragma once

#include <cstdint>

namespace quillset::commands {

struct SystemCommandState {
  // The access bits the registry and system statements add to every key they open.
  uint32_t registry_view = 0;
};

}  // namespace quillset::commands
