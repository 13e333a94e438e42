// The block download: its small rules as tables, then real downloads from our loopback server
// into a prefix, through libcurl.
#include "media/web_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/posix/posix_http.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/loopback_http_server.h"

namespace quillset::media {
namespace {

using testing::HttpBehaviour;
using testing::LoopbackHttpServer;

// Credentials are taken out only when the URL has "://", then a "/" after the host, and an "@"
// before that "/" with a ":" ahead of it. The user ends at the first ":" and the password at the
// first "@", so "p:w" stays whole and "x@" stays in front of the host. Every other shape comes
// back unchanged, with an empty user and password.
TEST(WebDownloadRulesTest, CredentialsAreTakenOutOfTheUrl) {
  struct Case {
    const char* url;
    const char* stays;
    const char* user;
    const char* password;
  };
  const Case cases[] = {
      {"http://ann:pw@host/a.7zip", "http://host/a.7zip", "ann", "pw"},
      {"https://ann:@host:8080/a", "https://host:8080/a", "ann", ""},
      {"http://:pw@host/a", "http://host/a", "", "pw"},
      {"http://ann:p:w@host/a", "http://host/a", "ann", "p:w"},
      {"http://ann:pw@x@host/a", "http://x@host/a", "ann", "pw"},  // the first "@" ends them
      {"http://host/a", "http://host/a", "", ""},
      {"http://ann@host/a", "http://ann@host/a", "", ""},            // no ":" before the "@"
      {"http://host:8080/a@b", "http://host:8080/a@b", "", ""},      // the "@" follows the "/"
      {"http://ann:pw@host", "http://ann:pw@host", "", ""},          // no "/" at all
      {"http://host/x:y@z", "http://host/x:y@z", "", ""},
      {"ann:pw@host/a", "ann:pw@host/a", "", ""},                    // no "://"
      {"", "", "", ""},
  };
  // Each expectation streams the row's URL, so a failure names the row it came from.
  for (const Case& c : cases) {
    UrlCredentials taken = TakeCredentialsOutOfUrl(c.url);
    EXPECT_EQ(taken.url, c.stays) << c.url;
    EXPECT_EQ(taken.user, c.user) << c.url;
    EXPECT_EQ(taken.password, c.password) << c.url;
  }
}

// The header name matches in any case. The value may have blanks around it and a leading "+", and
// it must be a whole non-negative integer, or the total is 0. Only the last Content-Length line
// counts, so a bad last line ("many") gives 0 even after a good one. 2147483648 shows the value is
// not held to 32 bits, while twenty nines overflow and give 0.
TEST(WebDownloadRulesTest, TheLastContentLengthLineGivesTheTotal) {
  struct Case {
    std::vector<std::string> lines;
    int64_t total;
  };
  const Case cases[] = {
      {{"Content-Type: x", "Content-Length: 5000000"}, 5000000},
      {{"CONTENT-LENGTH:12"}, 12},
      {{"content-length:   +77  "}, 77},
      {{"Content-Length: 5", "Content-Length: 9"}, 9},
      {{"Content-Length: 5", "Content-Length: many"}, 0},
      {{"Content-Length: 12 bytes"}, 0},
      {{"Content-Length: -3"}, 0},
      {{"Content-Length: 99999999999999999999"}, 0},
      {{"Content-Length: 2147483648"}, 2147483648},
      {{"X-Content-Length: 5"}, 0},  // "x-" is left over: no integer
      {{"Content-Type: x"}, 0},
      {{}, 0},
  };
  // The message prints the last line of the case, the one that decides the total; an empty case
  // prints nothing.
  for (const Case& c : cases) EXPECT_EQ(ContentLength(c.lines), c.total) << (c.lines.empty() ? "" : c.lines.back());
}

TEST(WebDownloadRulesTest, PercentageAndText) {
  // The default table gives the English texts of the first rows; entries 21 and 22 are replaced
  // further down.
  script::MessageTable messages;
  struct Case {
    int64_t position, total;
    int last;
    int percentage;
    const char* text;
  };
  // With a total, every expected percentage is one more than the whole percent received, capped at
  // 100. For example, 2,550,000 of 5,000,000 is exactly 51% and expects 52, and 999 of 1000
  // expects 100. The row of 2^62 over the int64 maximum would overflow int64 if the position were
  // multiplied by 100 first, and it expects 51.
  const Case cases[] = {
      {2550000, 5000000, 0, 52, "2,550,000 bytes received, 52% complete"},
      {0, 5000000, 40, 1, "0 bytes received, 1% complete"},
      {4999999, 5000000, 0, 100, "4,999,999 bytes received, 100% complete"},
      {5000000, 5000000, 0, 100, "5,000,000 bytes received, 100% complete"},
      {999, 1000, 0, 100, "999 bytes received, 100% complete"},
      {4611686018427387904, 9223372036854775807, 0, 51,
       "4,611,686,018,427,387,904 bytes received, 51% complete"},
      // Without a total the percentage cycles and the text has the byte count alone.
      {1234567, 0, 0, 1, "1,234,567 bytes received"},
      {100, 0, 99, 100, "100 bytes received"},
      {100, 0, 100, 0, "100 bytes received"},
      {123, 0, 5, 6, "123 bytes received"},
  };
  for (const Case& c : cases) {
    // Without a total, the percentage is the last one plus 1, wrapping from 100 to 0: 99 gives
    // 100, 100 gives 0 and 5 gives 6.
    int percentage = ProgressPercentage(c.position, c.total, c.last);
    EXPECT_EQ(percentage, c.percentage) << c.position << "/" << c.total;
    // ProgressText is given the percentage already computed, and with no total it leaves it out,
    // keeping only the byte count with comma thousands separators.
    EXPECT_EQ(ProgressText(c.position, c.total, percentage, messages), c.text);
  }
  // Entry 21 replaces "% complete" after the number, so it carries its own leading blank, and
  // entry 22 replaces "bytes received"; the comma separators stay.
  messages.Set(21, " Prozent");
  messages.Set(22, "Bytes empfangen");
  EXPECT_EQ(ProgressText(1000, 2000, 51, messages), "1,000 Bytes empfangen, 51 Prozent");
}

// One call of the progress callback as Download records it, in call order.
struct Report {
  int percentage;
  std::string text;
};

// Each test gets its own loopback server and prefix; kTarget is the Windows path of the block,
// found on the host at drive_c/Data/block.7zip in the prefix.
class WebDownloadTest : public ::testing::Test {
 protected:
  static constexpr char kTarget[] = "C:\\Data\\block.7zip";

  // C:\Data is made up front so the target's folder is in place for both WriteTarget and the
  // download.
  WebDownloadTest() : http_(Limits()) { files_.CreateDirectories("C:\\Data"); }

  // Short limits make an unreachable or stalled server fail within seconds instead of holding the
  // test.
  static platform::posix::HttpLimits Limits() {
    platform::posix::HttpLimits limits;
    limits.connect_timeout_ms = 2000;
    limits.stall_seconds = 2;
    return limits;
  }

  // The behaviour is taken by value, so a caller may copy and change its own object after serving
  // it, as the bad-server test does with endless.
  void ServeBody(const std::string& path, HttpBehaviour behaviour, const std::string& body) {
    behaviour.body = std::make_shared<const std::string>(body);
    server_.Serve(path, std::move(behaviour));
  }

  // Each call clears the last call's reports and failure, so assertions see only this download.
  // Progress defaults to a callback that always continues. Every report is recorded before the
  // test's callback decides, so a cancelling report is still kept.
  bool Download(const std::string& url, bool resume, DownloadProgress progress = nullptr,
                const ProxySettings& proxy = {}) {
    reports_.clear();
    failure_.clear();
    if (!progress) progress = [](int, const std::string&) { return true; };
    auto recording = [&](int percentage, const std::string& text) {
      reports_.push_back({percentage, text});
      return progress(percentage, text);
    };
    // The download goes through files_in_use_, which a test may point at another file system.
    // state_ is the same object across calls, so a test can seed its last_percentage before a
    // download.
    return DownloadBlock(*files_in_use_, http_, messages_, state_, url, kTarget, proxy, resume, recording, &failure_);
  }

  // Host maps a path below C: to the host file in the prefix; for example, "Data/block.7zip" maps
  // to <prefix>/drive_c/Data/block.7zip. Target and WriteTarget use it to read and write the block
  // directly, outside the download's file system.
  std::string Host(const std::string& relative) const { return platform_.prefix() / ("drive_c/" + relative); }
  std::string Target() const { return testing::ReadFile(Host("Data/block.7zip")); }
  void WriteTarget(const std::string& bytes) { testing::WriteFile(Host("Data/block.7zip"), bytes); }

  // Every file in the prefix's drive C: other than the target.
  std::vector<std::string> StrayFiles() const {
    std::vector<std::string> stray;
    // Host("") is drive_c itself; directories are skipped, so the C:\Data made by the constructor
    // is not counted.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Host("")))
      if (!entry.is_directory() && entry.path() != Host("Data/block.7zip")) stray.push_back(entry.path());
    return stray;
  }

  LoopbackHttpServer server_;
  platform::posix::PrefixPlatform platform_;
  // files_ refers into platform_, so platform_ must be declared, and thus built, above it;
  // files_in_use_ starts out pointing at files_.
  platform::FileSystem& files_ = platform_->files;
  platform::FileSystem* files_in_use_ = &files_;
  platform::posix::PosixHttp http_;
  script::MessageTable messages_;
  DownloadState state_;
  std::vector<Report> reports_;
  std::string failure_;
};

TEST_F(WebDownloadTest, APartialFileIsCutBeforeItsEndAndContinued) {
  const std::string content = testing::PatternBytes(5000000);
  std::string partial = content.substr(0, 3000000);
  // The last 2048 bytes are overwritten with 'x', so the final comparison passes only if the
  // download drops that tail and fetches it again.
  std::fill(partial.end() - 2048, partial.end(), 'x');  // an unfinished tail, rewritten by the resume
  WriteTarget(partial);

  // A server that sends nothing yet: the file has been cut where the request starts.
  HttpBehaviour silent;
  // The callback returns false at its first report, cancelling before any byte arrives, so exactly
  // one report is made.
  silent.stall_after = 0;
  ServeBody("/block.7zip", silent, content);
  std::optional<uint64_t> size_while_waiting;
  EXPECT_FALSE(Download(server_.Url("/block.7zip"), true, [&](int, const std::string&) {
    size_while_waiting = std::filesystem::file_size(Host("Data/block.7zip"));
    return false;
  }));
  // The file was cut 2048 bytes short of its end before the request: 3,000,000 − 2048 = 2,997,952.
  // That is 59.96% of 5,000,000, reported as 60.
  EXPECT_EQ(size_while_waiting, 2997952u);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text, "2,997,952 bytes received, 60% complete");
  EXPECT_EQ(failure_, "The download was cancelled");

  // Only the second attempt's requests are kept. That attempt cuts another 2048 bytes off the
  // 2,997,952 left by the first, so after a HEAD without a Range the GET asks from 2,995,904.
  server_.ClearRequests();
  ServeBody("/block.7zip", {}, content);
  EXPECT_TRUE(Download(server_.Url("/block.7zip"), true)) << failure_;
  EXPECT_TRUE(Target() == content);
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_FALSE(requests[0].Header("Range"));
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].Header("Range"), "bytes=2995904-");
  ASSERT_FALSE(reports_.empty());
  // Resuming at 2,995,904 of 5,000,000 (59.9%) makes the first report read 60 or more.
  EXPECT_GE(reports_.front().percentage, 60);
  EXPECT_EQ(reports_.back().percentage, 100);
  EXPECT_EQ(reports_.back().text, "5,000,000 bytes received, 100% complete");
  EXPECT_EQ(state_.last_percentage, 100);
  EXPECT_FALSE(state_.system_downloader);
}

// A download without resume ignores the 300,000 bytes already in the target and writes the whole
// body without a Range header.
TEST_F(WebDownloadTest, WithoutResumeTheFileIsDownloadedWhole) {
  const std::string content = testing::PatternBytes(500000);
  WriteTarget(std::string(300000, 'x'));
  ServeBody("/block.7zip", {}, content);
  EXPECT_TRUE(Download(server_.Url("/block.7zip"), false)) << failure_;
  EXPECT_TRUE(Target() == content);
  EXPECT_FALSE(server_.Requests().back().Header("Range"));

  // Nor does a resume start at a file of 2048 bytes or less, or at one longer than the block.
  for (size_t size : {size_t{2048}, content.size() + 10000}) {
    WriteTarget(std::string(size, 'x'));
    EXPECT_TRUE(Download(server_.Url("/block.7zip"), true)) << failure_;
    EXPECT_FALSE(server_.Requests().back().Header("Range")) << size;
    EXPECT_TRUE(Target() == content) << size;
  }
}

TEST_F(WebDownloadTest, AnAnswerOf404FailsAndTheNextAttemptSucceeds) {
  HttpBehaviour once_missing;
  // The server answers 404 once and serves the body after that; the failed attempt must leave no
  // target file behind.
  once_missing.not_found_first = 1;
  ServeBody("/block.7zip", once_missing, "the block");
  EXPECT_FALSE(Download(server_.Url("/block.7zip"), true));
  EXPECT_EQ(failure_, "The server answered 404");
  EXPECT_FALSE(files_.FileExists(kTarget));
  EXPECT_TRUE(Download(server_.Url("/block.7zip"), true)) << failure_;
  EXPECT_EQ(Target(), "the block");
}

TEST_F(WebDownloadTest, WithoutALengthThePercentageCyclesAndTheTextCountsBytes) {
  const std::string content = testing::PatternBytes(3000000);
  HttpBehaviour no_length;
  no_length.send_length = false;
  ServeBody("/block.7zip", no_length, content);
  // Seeding 99 makes the reports run 100, 0, 1, 2 and on, one step per report, each text with the
  // byte count alone.
  state_.last_percentage = 99;
  EXPECT_TRUE(Download(server_.Url("/block.7zip"), true)) << failure_;
  EXPECT_TRUE(Target() == content);
  ASSERT_GE(reports_.size(), 2u);
  int expected = 100;
  for (const Report& report : reports_) {
    EXPECT_EQ(report.percentage, expected);
    EXPECT_TRUE(report.text.ends_with(" bytes received")) << report.text;
    expected = expected == 100 ? 0 : expected + 1;
  }
  EXPECT_EQ(reports_.back().text, "3,000,000 bytes received");
}

TEST_F(WebDownloadTest, AServerThatIgnoresTheRangeRewritesTheFileFromItsStart) {
  const std::string content = testing::PatternBytes(1000000);
  WriteTarget(std::string(600000, 'x'));
  HttpBehaviour no_ranges;
  no_ranges.honour_range = false;
  ServeBody("/block.7zip", no_ranges, content);
  EXPECT_TRUE(Download(server_.Url("/block.7zip"), true)) << failure_;
  // The GET asks from 597,952 (600,000 − 2048), but the server sends the whole body from its
  // start. The target must equal that body rather than the kept bytes followed by a second copy.
  EXPECT_EQ(server_.Requests().back().Header("Range"), "bytes=597952-");
  EXPECT_TRUE(Target() == content);
  // The final text counts the whole 1,000,000-byte body, not the resume offset plus what came.
  EXPECT_EQ(reports_.back().text, "1,000,000 bytes received, 100% complete");
}

TEST_F(WebDownloadTest, CancellingStopsASlowServer) {
  HttpBehaviour slow;
  // The server sends 1000 bytes and then stalls. The callback cancels at its first report, and
  // Download must return in under 2 s, which is also the stall limit in Limits.
  slow.stall_after = 1000;
  ServeBody("/block.7zip", slow, testing::PatternBytes(100000));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Download(server_.Url("/block.7zip"), true, [](int, const std::string&) { return false; }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(failure_, "The download was cancelled");
  EXPECT_LE(Target().size(), 1000u);  // what came stays, for a later resume
}

TEST_F(WebDownloadTest, CredentialsOfTheUrlAndOfTheProxyTravelApart) {
  ServeBody("/block.7zip", {}, "through the proxy");
  server_.RequireProxyCredentials("proxy", "secret");
  ProxySettings proxy{.server = "127.0.0.1", .port = std::to_string(server_.port()), .user = "proxy", .password = "secret"};
  // downloads.invalid cannot be resolved, so success shows the request went through the proxy. The
  // server sees the absolute URL without "ann:pw@". Those credentials arrive only as an
  // Authorization header, while RequireProxyCredentials checks the proxy's pair on its own.
  EXPECT_TRUE(Download("http://ann:pw@downloads.invalid/block.7zip", true, nullptr, proxy)) << failure_;
  EXPECT_EQ(Target(), "through the proxy");
  for (const auto& request : server_.Requests()) {
    EXPECT_EQ(request.target, "http://downloads.invalid/block.7zip");
    EXPECT_EQ(request.Header("Authorization"), "Basic YW5uOnB3");  // ann:pw
  }

  proxy.password = "wrong";
  // With the wrong proxy password the server answers 407, and the download fails with that status.
  EXPECT_FALSE(Download("http://downloads.invalid/block.7zip", true, nullptr, proxy));
  EXPECT_EQ(failure_, "The server answered 407");
}

// A volume that claims to be nearly full: the guard of a body without a length.
class NearlyFullFileSystem : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::optional<platform::DiskSpace> VolumeSpace(const std::string&) override {
    // Every path reports 10 MiB available (10 << 20 = 10,485,760 bytes) of a 1 TiB total.
    return platform::DiskSpace{.available = 10 << 20, .total = 1ull << 40, .free = 10 << 20};
  }
};

TEST_F(WebDownloadTest, BadServersAndBadUrlsFailClearlyAndWriteNothingElse) {
  HttpBehaviour longer;  // the HEAD announces less than the GET sends
  // The HEAD announces 1000 bytes, but the GET sends 50,000 with no length, so the failure names
  // the 1000 announced.
  longer.head_length = 1000;
  longer.send_length = false;
  ServeBody("/longer", longer, testing::PatternBytes(50000));
  HttpBehaviour endless;
  endless.send_length = false;
  // With no length and an endless body, only the volume's free space can stop it, hence the "disk
  // is full" failure.
  endless.endless = true;
  ServeBody("/endless", endless, "");
  HttpBehaviour endless_after_length = endless;
  // The same endless body, but the HEAD announces 100,000, so the announced length stops it
  // instead of the disk check.
  endless_after_length.head_length = 100000;
  ServeBody("/endless-after-length", endless_after_length, "");
  HttpBehaviour huge;
  // The length announced is 2,147,483,648 with a body of twelve bytes; this case checks only that
  // the download fails.
  huge.length = 2147483648;
  ServeBody("/huge", huge, "a short body");
  HttpBehaviour loop;
  // The redirect points back at itself.
  loop.redirect_to = "/loop";
  server_.Serve("/loop", loop);
  HttpBehaviour moved_away;
  moved_away.raw_answer = "HTTP/1.0 302 Found\r\nContent-Length: 4\r\n\r\nnone";  // no Location
  server_.Serve("/moved", moved_away);
  HttpBehaviour other_part;
  // A 206 for bytes 5-9, while no Range was asked for, since every case below runs without resume.
  other_part.raw_answer = "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes 5-9/10\r\nContent-Length: 5\r\n\r\n56789";
  server_.Serve("/other-part", other_part);
  HttpBehaviour garbage;
  // A raw answer that does not start with an HTTP status line.
  garbage.raw_answer = "\x7f\x45LF garbage\r\n\r\n";
  server_.Serve("/garbage", garbage);
  // Every case sees a volume about to fill up: a body that nothing else stops ends after a few MB.
  NearlyFullFileSystem nearly_full(files_);
  // Download uses files_in_use_, so from here on every case goes through nearly_full, which lives
  // until the test ends.
  files_in_use_ = &nearly_full;

  struct Case {
    std::string url;
    std::string failure;  // what the failure says, where it is ours
  };
  const Case cases[] = {
      {server_.Url("/longer"), "The server sent more than the 1000 bytes it announced"},
      {server_.Url("/endless"), "The disk of C:\\Data\\block.7zip is full"},
      {server_.Url("/endless-after-length"), "The server sent more than the 100000 bytes it announced"},
      {server_.Url("/huge"), ""},
      {server_.Url("/loop"), ""},
      {server_.Url("/moved"), "The server answered 302"},
      {server_.Url("/other-part"), "The server sent another part of the file than the one asked for"},
      {server_.Url("/garbage"), ""},
      {"http://127.0.0.1:1/block.7zip", ""},
      {"file:///etc/passwd", ""},
      {"ftp://127.0.0.1/block.7zip", ""},
      {"not a url at all", ""},
      {"", ""},
      {"http://", ""},
      {"http://127.0.0.1:" + std::to_string(server_.port()) + "/../../../etc/passwd", "The server answered 404"},
  };
  for (const Case& c : cases) {
    auto start = std::chrono::steady_clock::now();
    // No case resumes, so no Range is sent and no existing target matters.
    EXPECT_FALSE(Download(c.url, false)) << c.url;
    EXPECT_FALSE(failure_.empty()) << c.url;
    if (!c.failure.empty()) {
      EXPECT_EQ(failure_, c.failure) << c.url;
    }
    // Each case must end within 10 s and leave no file on drive C: other than the target.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.url;
    EXPECT_TRUE(StrayFiles().empty()) << c.url;
  }
}

}  // namespace
}  // namespace quillset::media
