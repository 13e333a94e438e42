// The support folder: a private folder per run below the temporary folder, numbered "zep1",
// "zep2", ... so that engines started at the same time each get their own. A run holds its
// folder while it lives, so that a later run can remove the folders of runs that were killed.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace quillset::engine {

// A run's support folder, held by the run for as long as the object lives.
struct HeldFolder {
  std::string path;  // with a trailing backslash
  std::unique_ptr<platform::OwnershipHold> hold;
};

// Creates temp_folder + "zep" + N for the first N whose folder does not exist yet and holds it.
// Throws when no folder can be made.
HeldFolder CreateSupportFolder(platform::FileSystem& files, const std::string& temp_folder);

// Removes what runs that died left in the temporary folder: support folders and property
// exchange files (a product code for a name) that no living run holds.
void RemoveLeftoversOfDeadRuns(platform::FileSystem& files, const std::string& temp_folder);

// Removes the folder and everything in it. Read-only files are made writable first; a pass
// that leaves something behind (a file still in use) is repeated, three passes in all.
void RemoveSupportFolder(platform::FileSystem& files, const std::string& folder);

}  // namespace quillset::engine
