/*
 * Fetches HTTP and HTTPS resources through libcurl, one easy handle per request. Head and Get both
 * go through Perform, which checks the proxy port, sets the handle's options and runs the transfer
 * on the calling thread. During the transfer libcurl calls ReceiveHeader, ReceiveBody and Poll,
 * which share one Transfer record on Perform's stack. The handlers gather the answer's status and
 * header lines, pass body chunks to the receiver and stop the transfer when the receiver asks.
 * Perform then turns the record and libcurl's code into an HttpResult.
 */
#include "platform/posix/posix_http.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace quillset::platform::posix {
namespace {

constexpr char kUserAgent[] = "Mozilla/3.0 (compatible)";
constexpr char kAccept[] = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
// An empty value takes the header out of what libcurl would send on its own.
constexpr char kNoPragma[] = "Pragma:";
constexpr char kProtocols[] = "http,https";

using Clock = std::chrono::steady_clock;

// The state that libcurl's handlers share during one transfer. It lives on Perform's stack for as
// long as curl_easy_perform runs. The stopped and header_too_large flags let Perform explain why a
// handler ended the transfer.
struct Transfer {
  const HttpReceiver& receiver;
  size_t max_header_bytes;
  CURL* curl = nullptr;
  HttpAnswerHead answer{};
  size_t header_bytes = 0;
  bool header_too_large = false;
  bool stopped = false;
  Clock::time_point last_activity = Clock::now();
};

// The proxy port as typed: blank means the HTTP port; anything but a number from 1 to 65535 is
// refused.
std::optional<long> ProxyPort(const std::string& typed) {
  // Blank means only spaces and tabs, or nothing at all: "" and "  " both give 80.
  size_t first = typed.find_first_not_of(" \t");
  if (first == std::string::npos) return 80;
  size_t last = typed.find_last_not_of(" \t");
  std::string digits = typed.substr(first, last - first + 1);
  // Five digits at most, so stol cannot overflow. "123456" and "8o80" are refused here, while "
  // 8080 " becomes 8080.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  long port = std::stol(digits);
  // "0" and "70000" pass the digit check but are refused here.
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

size_t ReceiveHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t bytes = size * count;
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new answer: a redirection's, an interim one, or the proxy's to a tunnel request.
    t.answer = {};
    // Counting starts again for each answer, so the limit applies to one header block and not to a
    // whole chain of redirections.
    t.header_bytes = 0;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    t.answer.status = static_cast<int>(status);
  } else if (!line.empty()) {
    t.answer.header_lines.emplace_back(line);
  }
  t.header_bytes += bytes;
  // If the handler returns a count other than bytes, libcurl aborts the transfer with an error.
  // The flag lets Perform report the real cause. With the default limit of 65536, a header that
  // brings the total to 65537 ends the request.
  if (t.header_bytes > t.max_header_bytes) {
    t.header_too_large = true;
    return 0;
  }
  t.last_activity = Clock::now();
  return bytes;
}

// Each chunk updates the activity time before anything else, so Poll's one-second wait restarts
// even when there is no receiver.
size_t ReceiveBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t bytes = size * count;
  t.last_activity = Clock::now();
  // Without a chunk callback the data is consumed and thrown away, which is the case for Head.
  if (!t.receiver.chunk) return bytes;
  long status = 0;
  // The status is read again for each chunk, so the receiver sees the status of the answer whose
  // body is arriving now.
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  t.answer.status = static_cast<int>(status);
  // If the receiver returns false, the handler returns 0 and libcurl aborts the transfer.
  if (!t.receiver.chunk(t.answer, std::string_view(data, bytes))) {
    t.stopped = true;
    return 0;
  }
  return bytes;
}

// Between chunks: asks the receiver whether to go on once a second while nothing arrives.
int Poll(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  // libcurl calls this progress handler often. The receiver is asked only after a full second with
  // no header, body or earlier question.
  if (!t.receiver.waiting || Clock::now() - t.last_activity < std::chrono::seconds(1)) return 0;
  t.last_activity = Clock::now();
  if (t.receiver.waiting()) return 0;
  t.stopped = true;
  // A nonzero return makes libcurl abort the transfer.
  return 1;
}

// A single deleter type with two overloads, so each unique_ptr in Perform frees its object with
// the matching libcurl call.
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

// libcurl's global setup and cleanup are tied to the life of each client.
PosixHttp::PosixHttp(HttpLimits limits) : limits_(limits) { curl_global_init(CURL_GLOBAL_DEFAULT); }

PosixHttp::~PosixHttp() { curl_global_cleanup(); }

HttpResult PosixHttp::Head(const HttpRequest& request, const std::function<bool()>& waiting) {
  // No chunk callback is given, so no body is delivered. CURLOPT_NOBODY also makes libcurl ask for
  // the headers only.
  return Perform(request, true, std::nullopt, HttpReceiver{nullptr, waiting});
}

HttpResult PosixHttp::Get(const HttpRequest& request, std::optional<uint64_t> range_start,
                          const HttpReceiver& receiver) {
  return Perform(request, false, range_start, receiver);
}

HttpResult PosixHttp::Perform(const HttpRequest& request, bool head, std::optional<uint64_t> range_start,
                              const HttpReceiver& receiver) {
  HttpResult result;
  std::optional<long> proxy_port = ProxyPort(request.proxy_port);
  // The port is checked only when a proxy server is named. A bad port with no server is ignored.
  if (!request.proxy_server.empty() && !proxy_port) {
    result.error = "The proxy port \"" + request.proxy_port + "\" is not a port number";
    return result;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  std::unique_ptr<curl_slist, CurlDeleter> headers(curl_slist_append(nullptr, kAccept));
  // The first append creates the list. The second adds to that list and returns null on failure,
  // which also counts as the client failing to start.
  if (!curl || !headers || !curl_slist_append(headers.get(), kNoPragma)) {
    result.error = "The HTTP client could not be started";
    return result;
  }
  CURL* c = curl.get();
  Transfer transfer{receiver, limits_.max_header_bytes, c};
  // An open-ended range: a range_start of 1000 gives "1000-", which asks for byte 1000 through the
  // end.
  std::string range = range_start ? std::to_string(*range_start) + "-" : "";
  // libcurl writes its message here during curl_easy_perform, so the buffer must stay alive until
  // the call returns.
  char error_text[CURL_ERROR_SIZE] = "";

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits_.max_redirections);
  // No signals are used for timeouts, so transfers can run on any thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_timeout_ms);
  // A speed under 1 byte per second for stall_seconds ends the request. This is how a stalled
  // connection times out.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits_.stall_seconds);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Fewer, larger chunks: each one is a progress report.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ReceiveHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ReceiveBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Poll);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  if (head) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (range_start) curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
  if (!request.user.empty()) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, request.password.c_str());
  }
  // An empty proxy is no proxy at all, whatever the host's proxy variables say.
  curl_easy_setopt(c, CURLOPT_PROXY, request.proxy_server.c_str());
  if (!request.proxy_server.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXYPORT, *proxy_port);
    // An empty exception list makes every host go through the named proxy, whatever the host's
    // no_proxy variable says.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    if (!request.proxy_user.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, request.proxy_user.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, request.proxy_password.c_str());
    }
  }

  CURLcode code = curl_easy_perform(c);
  long status = 0;
  // The final status comes from libcurl after all redirections. It overrides the status taken from
  // the header lines.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  result.answer = std::move(transfer.answer);
  result.answer.status = static_cast<int>(status);
  result.stopped = transfer.stopped;
  result.complete = code == CURLE_OK;
  if (result.complete) return result;
  // A stop by the receiver comes first, then the header limit, then libcurl's own message. If
  // libcurl gave no message, the text for its code is used.
  if (transfer.stopped) {
    result.error = "The download was stopped";
  } else if (transfer.header_too_large) {
    result.error = "The server's answer has a header larger than " + std::to_string(limits_.max_header_bytes) + " bytes";
  } else {
    result.error = error_text[0] ? error_text : curl_easy_strerror(code);
  }
  return result;
}

}  // namespace quillset::platform::posix
