// State of the system statements that lives for the whole run.
#pragma once

#include <cstdint>

#include "commands/text_file_reader.h"

namespace quillset::commands {

struct SystemCommandState {
  // The access bits the registry and system statements add to every key they open.
  uint32_t registry_view = 0;
  // "Read from Text File": the file being read line by line, kept open from one statement to
  // the next until it reaches its end, another file is read or "Write to Text File" writes it.
  OpenReadFile read_file;
  // "Find All Files": the position of the cycling progress bar, 0 to 100, kept from one search
  // to the next. Only the search's worker changes it, while the main thread waits.
  int32_t search_counter = 0;
};

}  // namespace quillset::commands
