/*
 * Opens the key for reading, queries the named value and keeps it only when its type is a plain or
 * expandable string; any failure or other type gives an empty string.
 */
#include "platform/registry.h"

namespace quillset::platform {

std::string ReadRegistryString(Registry& registry, RootKey root, const std::string& key, const std::string& name) {
  std::unique_ptr<RegistryKey> handle;
  if (registry.OpenKey(root, key, kKeyRead, &handle) != kRegOk) return std::string();
  RegistryValue value;
  if (handle->QueryValue(name, &value) != kRegOk) return std::string();
  if (value.type != kRegSz && value.type != kRegExpandSz) return std::string();
  // When no zero byte is present, find answers npos and substr keeps all the data; data "abc\0x"
  // gives "abc".
  return value.data.substr(0, value.data.find('\0'));
}

}  // namespace quillset::platform
