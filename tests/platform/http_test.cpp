// The libcurl client against our loopback server: what goes on the wire, what comes back, and
// every way a request ends.
#include "platform/posix/posix_http.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/loopback_http_server.h"
#include "tests/support/test_support.h"

namespace quillset::platform::posix {
namespace {

using testing::HttpBehaviour;
using testing::LoopbackHttpServer;

// Wraps the body in the shared const string that HttpBehaviour holds, leaving every other
// behaviour at its default.
HttpBehaviour Body(std::string body) {
  HttpBehaviour behaviour;
  behaviour.body = std::make_shared<const std::string>(std::move(body));
  return behaviour;
}

struct Collected {
  HttpResult result;
  std::string body;
};

// Appends every chunk to one string and returns true so receiving goes on. The null second member
// gives the request no wait poll. A range, when given, is the start offset of the GET.
Collected Get(Http& http, const HttpRequest& request, std::optional<uint64_t> range = std::nullopt) {
  Collected collected;
  HttpReceiver receiver{[&](const HttpAnswerHead&, std::string_view chunk) {
                          collected.body.append(chunk);
                          return true;
                        },
                        nullptr};
  collected.result = http.Get(request, range, receiver);
  return collected;
}

// Matches a whole header line exactly, so the spelling and spacing of the line matter.
bool HasLine(const HttpAnswerHead& answer, const std::string& line) {
  return std::find(answer.header_lines.begin(), answer.header_lines.end(), line) != answer.header_lines.end();
}

// Short bounds keep the stalls of the tests short.
HttpLimits TestLimits() {
  HttpLimits limits;
  limits.connect_timeout_ms = 2000;
  limits.stall_seconds = 1;
  return limits;
}

TEST(HttpTest, EveryRequestCarriesTheFixedSettingsAndTheCredentials) {
  LoopbackHttpServer server;
  const std::string content = testing::PatternBytes(5000);
  server.Serve("/block.7zip", Body(content));
  PosixHttp http(TestLimits());
  HttpRequest request{.url = server.Url("/block.7zip"), .user = "ann", .password = "s3cret"};

  HttpResult head = http.Head(request, nullptr);
  EXPECT_TRUE(head.complete) << head.error;
  EXPECT_EQ(head.answer.status, 200);
  EXPECT_TRUE(HasLine(head.answer, "Content-Length: 5000"));
  // A GET from offset 1000 must answer 206 and deliver the body from byte 1000 on. The server sees
  // it as "bytes=1000-".
  Collected get = Get(http, request, 1000);
  EXPECT_TRUE(get.result.complete) << get.result.error;
  EXPECT_EQ(get.result.answer.status, 206);
  EXPECT_TRUE(get.body == content.substr(1000));

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_EQ(requests[1].method, "GET");
  for (const auto& sent : requests) {
    EXPECT_EQ(sent.target, "/block.7zip");
    EXPECT_EQ(sent.version, "HTTP/1.0");
    EXPECT_EQ(sent.Header("User-Agent"), "Mozilla/3.0 (compatible)");
    EXPECT_EQ(sent.Header("Accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    EXPECT_EQ(sent.Header("Authorization"), "Basic YW5uOnMzY3JldA==");  // ann:s3cret
    EXPECT_FALSE(sent.Header("Pragma"));
    EXPECT_FALSE(sent.Header("Cache-Control"));
  }
  EXPECT_FALSE(requests[0].Header("Range"));
  EXPECT_EQ(requests[1].Header("Range"), "bytes=1000-");
}

TEST(HttpTest, RedirectionsAreFollowedAndALoopFails) {
  LoopbackHttpServer server;
  server.Serve("/new", Body("the block"));
  HttpBehaviour moved;
  moved.redirect_to = server.Url("/new");
  server.Serve("/old", moved);
  HttpBehaviour loop;
  // A relative Location pointing at itself, so following it never ends.
  loop.redirect_to = "/loop";
  server.Serve("/loop", loop);
  PosixHttp http(TestLimits());

  // The header lines are the last answer's.
  HttpResult head = http.Head({.url = server.Url("/old")}, nullptr);
  EXPECT_EQ(head.answer.status, 200);
  EXPECT_TRUE(HasLine(head.answer, "Content-Length: 9"));
  // No Location line from the redirecting answer survives into the result.
  for (const auto& line : head.answer.header_lines) EXPECT_FALSE(line.starts_with("Location")) << line;
  Collected get = Get(http, {.url = server.Url("/old")});
  EXPECT_TRUE(get.result.complete);
  EXPECT_EQ(get.body, "the block");

  server.ClearRequests();
  Collected looped = Get(http, {.url = server.Url("/loop")});
  EXPECT_FALSE(looped.result.complete);
  EXPECT_FALSE(looped.result.error.empty());
  EXPECT_EQ(server.Requests().size(), 11u);  // the first and ten redirections
}

TEST(HttpTest, RequestsThatCannotCompleteSayWhy) {
  LoopbackHttpServer server;
  HttpBehaviour short_body = Body("12345");
  short_body.length = 2147483648;  // 2 GB announced, 5 bytes sent
  server.Serve("/short", short_body);
  HttpBehaviour stalled = Body(testing::PatternBytes(100));
  // With stall_after at 0, the server stops before any body byte, and the one-second stall bound
  // from TestLimits ends the wait.
  stalled.stall_after = 0;
  server.Serve("/stalled", stalled);
  HttpBehaviour huge_header;
  // A raw answer whose single header line is 100000 bytes long.
  huge_header.raw_answer = "HTTP/1.0 200 OK\r\nX-Filler: " + std::string(100000, 'x') + "\r\n\r\nbody";
  server.Serve("/huge-header", huge_header);
  server.Serve("/file", Body("file"));
  PosixHttp http(TestLimits());

  struct Case {
    const char* what;
    HttpRequest request;
  };
  const Case cases[] = {
      {"fewer bytes than announced", {.url = server.Url("/short")}},
      {"a server that stops sending", {.url = server.Url("/stalled")}},
      {"an oversized header", {.url = server.Url("/huge-header")}},
      {"nobody listening", {.url = "http://127.0.0.1:1/x"}},
      {"not http", {.url = "file:///etc/passwd"}},
      {"not a URL", {.url = "\x01garbage \r\nHost: x"}},
      {"a proxy port that is no number", {.url = server.Url("/file"), .proxy_server = "127.0.0.1", .proxy_port = "80a"}},
      {"a proxy port out of range", {.url = server.Url("/file"), .proxy_server = "127.0.0.1", .proxy_port = "70000"}},
  };
  // Every case must come back not complete and not stopped, with an error text, and in under 5
  // seconds, so none waits out a long timeout.
  for (const Case& c : cases) {
    auto start = std::chrono::steady_clock::now();
    Collected get = Get(http, c.request);
    EXPECT_FALSE(get.result.complete) << c.what;
    EXPECT_FALSE(get.result.stopped) << c.what;
    EXPECT_FALSE(get.result.error.empty()) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
  }
}

TEST(HttpTest, TheReceiverAndTheWaitPollStopARequest) {
  LoopbackHttpServer server;
  HttpBehaviour stalled = Body(testing::PatternBytes(100));
  stalled.stall_after = 10;
  server.Serve("/stalled", stalled);
  HttpLimits limits = TestLimits();
  // Raising the stall bound to 30 means only the receiver or the poll can end these requests
  // within the 10-second check.
  limits.stall_seconds = 30;
  PosixHttp http(limits);

  // A receiver that refuses its first chunk ends the request as stopped, not complete.
  HttpResult refused = http.Get({.url = server.Url("/stalled")}, std::nullopt,
                                {[](const HttpAnswerHead&, std::string_view) { return false; }, nullptr});
  EXPECT_TRUE(refused.stopped);
  EXPECT_FALSE(refused.complete);

  int polls = 0;
  auto start = std::chrono::steady_clock::now();
  // The poll returns true on its first call and false on its second. A count of exactly 2 shows
  // the request ended at the first false.
  HttpResult cancelled = http.Get({.url = server.Url("/stalled")}, std::nullopt,
                                  {[](const HttpAnswerHead&, std::string_view) { return true; }, [&] { return ++polls < 2; }});
  EXPECT_TRUE(cancelled.stopped);
  EXPECT_EQ(polls, 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(HttpTest, AProxyGetsAbsoluteUrlsWithItsCredentials) {
  LoopbackHttpServer server;
  server.Serve("/block.7zip", Body("through the proxy"));
  server.RequireProxyCredentials("proxy user", "pass:word");
  PosixHttp http(TestLimits());
  // A host name that resolves nowhere: only the proxy can answer for it.
  HttpRequest request{.url = "http://downloads.invalid/block.7zip",
                      .proxy_server = "127.0.0.1",
                      .proxy_port = " " + std::to_string(server.port()) + " ",
                      .proxy_user = "proxy user",
                      .proxy_password = "pass:word"};

  Collected get = Get(http, request);
  EXPECT_TRUE(get.result.complete) << get.result.error;
  EXPECT_EQ(get.body, "through the proxy");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Through a proxy, the request target is the absolute URL rather than just the path.
  EXPECT_EQ(requests[0].target, "http://downloads.invalid/block.7zip");
  EXPECT_FALSE(requests[0].Header("Pragma"));

  request.proxy_password = "wrong";
  // With the wrong proxy password the request is still answered, with status 407.
  EXPECT_EQ(http.Head(request, nullptr).answer.status, 407);
}

TEST(HttpTest, AnEmptyProxyServerIgnoresTheHostsProxyVariables) {
  LoopbackHttpServer server;
  server.Serve("/file", Body("direct"));
  // Both variables are set for the scope to a port where nothing listens. If the client used them
  // the request would fail, so success shows that an empty proxy_server bypasses them.
  testing::HostVariable http_proxy("http_proxy", "http://127.0.0.1:1");
  testing::HostVariable all_proxy("ALL_PROXY", "http://127.0.0.1:1");
  PosixHttp http(TestLimits());
  Collected get = Get(http, {.url = server.Url("/file")});
  EXPECT_TRUE(get.result.complete) << get.result.error;
  EXPECT_EQ(get.body, "direct");
}

}  // namespace
}  // namespace quillset::platform::posix
