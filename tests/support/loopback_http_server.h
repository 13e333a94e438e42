// A small HTTP/1.0 server on 127.0.0.1 for the download tests, benchmarks and fuzz targets: one
// thread, an ephemeral port, one connection at a time, every wait bounded; the destructor stops
// it. Each path answers as its behaviour says, and every request is recorded.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quillset::testing {

struct RecordedRequest {
  std::string method;   // "HEAD", "GET"
  std::string target;   // as sent: "/block.7zip", or an absolute URL through the proxy
  std::string version;  // "HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  // The value of the first header of that name (any case); nullopt when there is none.
  std::optional<std::string> Header(std::string_view name) const;
};

struct HttpBehaviour {
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  bool send_length = true;              // a Content-Length header
  std::optional<uint64_t> length;       // the length announced instead of the body's size
  std::optional<uint64_t> head_length;  // the length a HEAD announces instead (also without send_length)
  bool honour_range = true;             // "Range: bytes=N-" answered with 206 from byte N
  int not_found_first = 0;              // so many requests of the path answer 404 first
  std::string redirect_to;              // answer 302 with this Location
  std::optional<size_t> stall_after;    // send so many body bytes, then wait for the client to go
  bool endless = false;                 // after the body, send bytes until the client goes
                                        // (or 256 MB have gone, a safety net for the disk)
  std::string raw_answer;               // when set: these bytes, as they are, to any request
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();  // throws std::runtime_error when no socket can be had
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // The behaviour of a path ("/block.7zip"); "*" serves every path without one of its own.
  // Other paths answer 404.
  void Serve(const std::string& path, HttpBehaviour behaviour);
  // From now on the server is a forward proxy as well: it serves absolute URLs by their path,
  // and only with "Proxy-Authorization: Basic" of these credentials (407 otherwise).
  void RequireProxyCredentials(const std::string& user, const std::string& password);

  int port() const { return port_; }
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:PORT" + path
  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();
  // The bytes of bodies sent so far (not counting the answers' headers).
  uint64_t BodyBytesSent() const { return body_bytes_sent_; }

 private:
  void Loop();
  void Answer(int client);
  bool ReadRequest(int client, RecordedRequest& request);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> body_bytes_sent_{0};
  mutable std::mutex mutex_;
  std::map<std::string, HttpBehaviour> behaviours_;
  std::map<std::string, int> request_counts_;
  std::optional<std::string> proxy_authorization_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

// Bytes that differ from position to position, for bodies whose every byte is checked.
std::string PatternBytes(size_t size, size_t seed = 0);

}  // namespace quillset::testing
