// The service fills the platform's installer table and works through the platform's files,
// registry and system: their names (DWORD, MSIHANDLE, RootKey, FileSystem, PathMap, ...) are
// this service's vocabulary.
#pragma once

#include "platform/posix/paths/path_map.h"
#include "platform/text_case.h"

namespace quillset::installer_service {
using namespace quillset::platform;
using quillset::platform::posix::PathMap;
}  // namespace quillset::installer_service
