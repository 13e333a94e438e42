// A library with the self-registration entry points, for "Register Library": registering
// succeeds and counts its calls in the environment variable QS_REGISTER_CALLS of the process
// that loaded it; unregistering fails with E_FAIL.
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" {

__attribute__((visibility("default"))) int32_t DllRegisterServer() {
  const char* calls = std::getenv("QS_REGISTER_CALLS");
  setenv("QS_REGISTER_CALLS", std::to_string((calls ? std::atoi(calls) : 0) + 1).c_str(), 1);
  return 0;
}

__attribute__((visibility("default"))) int32_t DllUnregisterServer() { return static_cast<int32_t>(0x80004005u); }
}
