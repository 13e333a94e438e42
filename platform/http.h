// The HTTP client of the web media download: a HEAD request that answers the status and the
// header lines, and a GET request, optionally from a byte offset, whose body goes chunk by chunk
// to a receiver that may stop it.
//
// Every request is sent the same way: HTTP/1.0, user agent "Mozilla/3.0 (compatible)", Accept
// "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*", no "Pragma: no-cache", redirections
// followed (a bounded number: a redirection loop fails), http and https only (also after a
// redirection), https checked against the system's certificates. A server that stalls (no byte
// for a long while) or sends an oversized header ends the request with an error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillset::platform {

// The initializers let a request name only the fields it sets.
struct HttpRequest {
  std::string url{};             // without credentials: they travel in user and password
  std::string user{};            // with a password: sent as Basic authorization when not empty
  std::string password{};
  std::string proxy_server{};    // empty: no proxy (the host's proxy variables are ignored too)
  std::string proxy_port{};      // as the user typed it; empty: port 80
  std::string proxy_user{};      // with a password: sent as Basic proxy authorization when not empty
  std::string proxy_password{};
};

// The last answer of a request, after redirections.
struct HttpAnswerHead {
  int status = 0;                         // 0 when no answer came
  std::vector<std::string> header_lines;  // "Name: value", without the status line and line ends
};

struct HttpResult {
  HttpAnswerHead answer;
  bool complete = false;  // the request ran to its end: every byte the answer announced came
  bool stopped = false;   // the receiver (or the wait poll) said stop
  std::string error;      // why the request did not complete; empty when it did
};

// Receives the body of the last answer (redirections' bodies are skipped). chunk answers false
// to stop the request. waiting, when set, is asked about once a second while no data arrives
// (connecting, or a server that pauses): false stops the request too.
struct HttpReceiver {
  std::function<bool(const HttpAnswerHead& answer, std::string_view chunk)> chunk;
  std::function<bool()> waiting;
};

class Http {
 public:
  virtual ~Http() = default;
  // waiting as for a receiver; the answer's body is not requested.
  virtual HttpResult Head(const HttpRequest& request, const std::function<bool()>& waiting) = 0;
  // range_start: the request asks for the bytes from there to the end ("Range: bytes=N-").
  virtual HttpResult Get(const HttpRequest& request, std::optional<uint64_t> range_start,
                         const HttpReceiver& receiver) = 0;
};

}  // namespace quillset::platform
