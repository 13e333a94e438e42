// The HTTP client over libcurl.
#pragma once

#include <cstddef>

#include "platform/http.h"

namespace quillset::platform::posix {

// The bounds of every request; the defaults serve downloads over real networks, tests shorten them.
struct HttpLimits {
  long connect_timeout_ms = 30000;  // name resolution and connection
  long stall_seconds = 60;          // no byte for this long ends the request
  long max_redirections = 10;
  size_t max_header_bytes = 64 * 1024;  // the header block of one answer
};

class PosixHttp : public Http {
 public:
  explicit PosixHttp(HttpLimits limits = {});
  ~PosixHttp() override;
  PosixHttp(const PosixHttp&) = delete;
  PosixHttp& operator=(const PosixHttp&) = delete;

  HttpResult Head(const HttpRequest& request, const std::function<bool()>& waiting) override;
  HttpResult Get(const HttpRequest& request, std::optional<uint64_t> range_start,
                 const HttpReceiver& receiver) override;

 private:
  HttpResult Perform(const HttpRequest& request, bool head, std::optional<uint64_t> range_start,
                     const HttpReceiver& receiver);

  HttpLimits limits_;
};

}  // namespace quillset::platform::posix
