/*
 * Runs a one-thread HTTP/1.0 server on the loopback interface. The constructor binds an ephemeral
 * port and starts Loop, which accepts one client at a time; Answer reads the request head through
 * ReadRequest, records it, and picks the reply from the behaviour registered for the path or for
 * "*". Serve, RequireProxyCredentials, Requests and ClearRequests share behaviours_,
 * request_counts_, proxy_authorization_ and requests_ with the server thread under mutex_, while
 * stopping_ and body_bytes_sent_ are atomics read without it. Every wait on a client socket goes
 * through Connection, which polls in short slices so that the destructor's stop flag ends any
 * transfer.
 */
#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace quillset::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Each poll lasts at most this long, so stopping_ is checked at least this often.
constexpr int kPollMilliseconds = 50;
// The whole request head must arrive within this time, counted from the first read.
constexpr auto kRequestTime = std::chrono::seconds(5);
constexpr auto kClientSilence = std::chrono::seconds(30);  // a client that neither reads nor goes
// A head that grows past this many bytes is dropped; the check runs before each read of up to 4096
// bytes, so the text may overshoot it by one buffer.
constexpr size_t kMaxRequest = 64 * 1024;
// An endless body ends here all the same: a client that fails to stop it must not fill the disk.
constexpr uint64_t kEndlessCap = 256 << 20;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string Base64(std::string_view data) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    // The input is taken three bytes at a time into a 24-bit group; a missing second or third byte
    // stays zero and is written as '=' padding.
    uint32_t group = static_cast<uint8_t>(data[i]) << 16;
    if (i + 1 < data.size()) group |= static_cast<uint8_t>(data[i + 1]) << 8;
    if (i + 2 < data.size()) group |= static_cast<uint8_t>(data[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < data.size() ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

class Connection {
 public:
  Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  // Waits for the socket; false when the server stops or the client stays silent too long.
  bool Wait(short events, Clock::time_point deadline) {
    // Polls in kPollMilliseconds slices instead of one long poll, so a stop request is seen within
    // one slice. Any revents, including hangup or error, counts as ready; the following send or
    // recv then reports the failure.
    while (!stopping_ && Clock::now() < deadline) {
      pollfd p{fd_, events, 0};
      int ready = poll(&p, 1, kPollMilliseconds);
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
    return false;
  }

  bool Send(std::string_view data) {
    while (!data.empty()) {
      // Each chunk gets a fresh silence deadline, so a slow but steady reader is never cut off,
      // while one that stops reading for kClientSilence is.
      if (!Wait(POLLOUT, Clock::now() + kClientSilence)) return false;
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE, which
      // would otherwise end the test process.
      ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Until the client closes its end (or the server stops, or a bounded while).
  void AwaitClose() {
    char buffer[512];
    // The deadline is fixed once, so the whole wait lasts at most kClientSilence however much the
    // client keeps sending.
    Clock::time_point deadline = Clock::now() + kClientSilence;
    while (Wait(POLLIN, deadline)) {
      // Received bytes are discarded; only end of stream (0) or a hard error ends the wait.
      ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
  }

  int fd() const { return fd_; }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
};

std::string StatusLine(int status) {
  switch (status) {
    case 200: return "HTTP/1.0 200 OK\r\n";
    case 206: return "HTTP/1.0 206 Partial Content\r\n";
    case 302: return "HTTP/1.0 302 Found\r\n";
    case 404: return "HTTP/1.0 404 Not Found\r\n";
    case 407: return "HTTP/1.0 407 Proxy Authentication Required\r\n";
    case 416: return "HTTP/1.0 416 Range Not Satisfiable\r\n";
    // Codes without a case get a generic reason, for example 500 gives "HTTP/1.0 500 Status\r\n".
    default: return "HTTP/1.0 " + std::to_string(status) + " Status\r\n";
  }
}

// The start of "Range: bytes=N-"; nullopt for anything else.
std::optional<uint64_t> RangeStart(const RecordedRequest& request) {
  auto range = request.Header("Range");
  // The starts_with check guarantees a non-empty value before back() is read. "bytes=0-99" ends in
  // '9' and is rejected, so only open-ended ranges are honoured.
  if (!range || !range->starts_with("bytes=") || range->back() != '-') return std::nullopt;
  // Drops the 6 characters of "bytes=" and the trailing '-': "bytes=100-" has size 10, giving
  // substr(6, 3) = "100". "bytes=-" gives an empty string and nullopt.
  std::string digits = range->substr(6, range->size() - 7);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoull(digits);
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (Lower(key) == Lower(name)) return value;
  return std::nullopt;
}

std::string PatternBytes(size_t size, size_t seed) {
  std::string bytes(size, '\0');
  // The seed is spread over the 32-bit state so that nearby seeds give unrelated streams.
  uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    // A linear congruential step; each output byte is the top 8 bits of the new state.
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("no socket for the test server");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0 from the value-initialised address, so the kernel picks a free port, and
  // getsockname reads it back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    throw std::runtime_error("the test server cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, so Loop only ever sees a bound listener and a set port_.
  thread_ = std::thread([this] { Loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Loop and any Answer in progress notice the flag within one poll slice; the listener is closed
  // only after join, so the thread never polls a closed descriptor.
  stopping_ = true;
  thread_.join();
  close(listener_);
}

void LoopbackHttpServer::Serve(const std::string& path, HttpBehaviour behaviour) {
  std::lock_guard lock(mutex_);
  behaviours_[path] = std::move(behaviour);
  // Replacing a path's behaviour restarts its count, so not_found_first applies afresh.
  request_counts_.erase(path);
}

void LoopbackHttpServer::RequireProxyCredentials(const std::string& user, const std::string& password) {
  std::lock_guard lock(mutex_);
  proxy_authorization_ = "Basic " + Base64(user + ":" + password);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, safe to read while the server thread keeps recording.
  return requests_;
}

void LoopbackHttpServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void LoopbackHttpServer::Loop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, kPollMilliseconds) <= 0) continue;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Answering happens inline, so a second client waits in the listen backlog until this one is
    // closed; there is no keep-alive.
    Answer(client);
    close(client);
  }
}

bool LoopbackHttpServer::ReadRequest(int client, RecordedRequest& request) {
  Connection connection(client, stopping_);
  std::string text;
  Clock::time_point deadline = Clock::now() + kRequestTime;
  // Only the head is read; any request body that follows is left unread.
  while (text.find("\r\n\r\n") == std::string::npos) {
    if (text.size() > kMaxRequest || !connection.Wait(POLLIN, deadline)) return false;
    char buffer[4096];
    ssize_t n = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    text.append(buffer, static_cast<size_t>(n));
  }
  // Cuts the text at the blank line, so the last header has no trailing CRLF and the parse loop
  // below stops on npos there.
  text.resize(text.find("\r\n\r\n"));
  size_t line_end = text.find("\r\n");
  std::string line = text.substr(0, line_end);
  // Uses the first and last spaces: "GET /a HTTP/1.0" gives first 3 and second 6, so target is
  // substr(4, 2) = "/a". A line with a single space makes them equal and the request is rejected.
  size_t first = line.find(' '), second = line.rfind(' ');
  if (first == std::string::npos || second == first) return false;
  request.method = line.substr(0, first);
  request.target = line.substr(first + 1, second - first - 1);
  request.version = line.substr(second + 1);
  while (line_end != std::string::npos) {
    size_t start = line_end + 2;
    line_end = text.find("\r\n", start);
    std::string header = text.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    size_t colon = header.find(':');
    // Header lines without a colon are skipped rather than failing the request.
    if (colon == std::string::npos) continue;
    // Only leading spaces are stripped from the value; trailing whitespace is kept.
    size_t value = header.find_first_not_of(' ', colon + 1);
    request.headers.emplace_back(header.substr(0, colon), value == std::string::npos ? "" : header.substr(value));
  }
  return true;
}

void LoopbackHttpServer::Answer(int client) {
  RecordedRequest request;
  if (!ReadRequest(client, request)) return;
  Connection connection(client, stopping_);

  std::string path = request.target;
  HttpBehaviour behaviour;
  bool found = false, proxy_refused = false;
  int count = 0;
  {
    std::lock_guard lock(mutex_);
    // The request is recorded before any check, so refused, raw and 404 answers all appear in
    // Requests().
    requests_.push_back(request);
    if (size_t scheme = path.find("://"); scheme != std::string::npos) {
      size_t slash = path.find('/', scheme + 3);
      path = slash == std::string::npos ? "/" : path.substr(slash);
      // Only absolute targets are checked, and only once credentials are required; a missing
      // header is nullopt and so differs from the expected value.
      proxy_refused = proxy_authorization_ && request.Header("Proxy-Authorization") != proxy_authorization_;
    }
    auto it = behaviours_.find(path);
    if (it == behaviours_.end()) it = behaviours_.find("*");
    if (it != behaviours_.end()) {
      behaviour = it->second;
      found = true;
      // The count is kept under the matched key, so every path served by "*" shares one counter.
      count = ++request_counts_[it->first];
    }
  }
  auto answer_without_body = [&](int status, const std::string& headers) {
    connection.Send(StatusLine(status) + headers + "Content-Length: 0\r\n\r\n");
  };
  // Answers are checked in this order: proxy refusal, raw answer, 404, redirect, then the body.
  if (proxy_refused) return answer_without_body(407, "Proxy-Authenticate: Basic realm=\"proxy\"\r\n");
  if (found && !behaviour.raw_answer.empty()) {
    connection.Send(behaviour.raw_answer);
    return;
  }
  // With not_found_first = 2, the first and second requests get 404 and the third is served.
  if (!found || count <= behaviour.not_found_first) return answer_without_body(404, "");
  if (!behaviour.redirect_to.empty()) return answer_without_body(302, "Location: " + behaviour.redirect_to + "\r\n");

  const std::string& body = *behaviour.body;
  uint64_t offset = 0;
  int status = 200;
  std::string headers = "Content-Type: application/octet-stream\r\n";
  // With a 10-byte body and "Range: bytes=4-", offset becomes 4 and the header reads "bytes
  // 4-9/10". A start at or past the end, including any start on an empty body, gets 416.
  if (auto start = RangeStart(request); start && behaviour.honour_range) {
    if (*start >= body.size()) return answer_without_body(416, "");
    offset = *start;
    status = 206;
    headers += "Content-Range: bytes " + std::to_string(offset) + "-" + std::to_string(body.size() - 1) + "/" +
               std::to_string(body.size()) + "\r\n";
  }
  // An explicit length replaces the computed one even for a range; otherwise it is the bytes left
  // from offset, 6 in the example above.
  uint64_t length = behaviour.length.value_or(body.size() - offset);
  if (request.method == "HEAD" && behaviour.head_length) length = *behaviour.head_length;
  // A HEAD with head_length announces it even when send_length is false; without Content-Length
  // the client can only find the end of the body at close.
  if (behaviour.send_length || (request.method == "HEAD" && behaviour.head_length))
    headers += "Content-Length: " + std::to_string(length) + "\r\n";
  if (!connection.Send(StatusLine(status) + headers + "\r\n") || request.method == "HEAD") return;

  auto send_body = [&](std::string_view bytes) {
    if (!connection.Send(bytes)) return false;
    // Bytes are counted only when Send delivers the whole slice.
    body_bytes_sent_ += bytes.size();
    return true;
  };
  std::string_view rest = std::string_view(body).substr(offset);
  if (behaviour.stall_after) {
    // substr clamps, so a stall point past the end sends the rest. The announced length still
    // counts the full body, which leaves the client waiting for bytes that never come.
    send_body(rest.substr(0, *behaviour.stall_after));
    connection.AwaitClose();
    return;
  }
  if (!send_body(rest)) return;
  if (behaviour.endless) {
    std::string more = PatternBytes(64 * 1024, 7);
    // Sends 64 KiB chunks until a send fails or kEndlessCap is reached; sent grows only after a
    // successful chunk, so at most 4096 chunks follow the body.
    for (uint64_t sent = 0; sent < kEndlessCap && send_body(more); sent += more.size()) {
    }
  }
}

}  // namespace quillset::testing
