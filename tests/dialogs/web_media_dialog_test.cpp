// Web media blocks fetched by a setup that shows its wizard: the retry forms come up when a
// download or an extraction fails, and the user's answers, given through the headless renderer,
// lead on to a block that is ready.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "commands/web_media.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/loopback_http_server.h"

namespace quillset::testing {
namespace {

namespace fs = std::filesystem;
using Action = HeadlessRenderer::Action;

bool ShowsControl(const HeadlessRenderer& user, const std::string& control) {
  if (!user.ShownWindow()) return false;
  try {
    user.Control(control);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// Plays the user's answer once a window with that control is shown; until then the waits go on
// (the download runs meanwhile).
Action WhenShown(const std::string& control, const Action& answer) {
  return [control, answer](HeadlessRenderer& user) {
    if (ShowsControl(user, control)) return answer(user);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    user.Then(WhenShown(control, answer));
  };
}

class WebMediaWizardTest : public DialogTest {
 protected:
  WebMediaWizardTest() {
    // zep.lib maps drive C: by the process's prefix, as it does in a setup.
    setenv("QUILLSET_PREFIX", fixture.prefix.path().c_str(), 1);
    fs::create_directories(block_source_ / "Data1");
    WriteFile(block_source_ / "Data1/product.cab", "cabinet");
    // Large enough to be resumed: no archive packs these bytes smaller.
    std::mt19937 random(7);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    WriteFile(block_source_ / "Data1/noise.bin", noise);
    auto made = RunProcess({"/usr/bin/7z", "a", "-bd", "-t7z", "-psecret", "Data1.7zip", "Data1"}, {}, 120,
                           block_source_.path());
    EXPECT_EQ(made.exit_code, 0) << made.out << made.err;
    block_ = ReadFile(block_source_ / "Data1.7zip");
    HttpBehaviour served;
    served.body = std::make_shared<const std::string>(block_);
    server_.Serve("/Data1.7zip", served);

    engine.startup.data_folder = "C:\\cache\\{REV}\\";
    engine.web_media.engine_cache_data_folder = [] { return std::string("C:\\cache\\{REV}\\"); };
    engine.variables.SetVariable("REVISIONCODE", "{REV}", "test");
    engine.variables.SetVariable("EXEDIR", "C:\\setup\\", "test");
    engine.variables.SetVariable("REMOVE", "FALSE", "test");
  }
  ~WebMediaWizardTest() override { unsetenv("QUILLSET_PREFIX"); }

  // The block is needed by an "Install Files" statement, fetched from the URL.
  void RunSetup(const std::string& url) {
    Load({{"Web Media Block", {"Data1", url, "FALSE"}},
          {"Install Files", {"*.*", "", "C:\\target"}, "ABCD0001", false, "Data1\\"}});
    engine.script.media_mode = script::kMediaInEngineCache;
    engine.script.web_media_passwords = {"Data1", ProtectedPassword("secret")};
    engine.script.web_media_files = {"Data1", "product.cab", ""};
    RunLoaded();
  }

  TempDir block_source_;
  std::string block_;
  LoopbackHttpServer server_;
};

TEST_F(WebMediaWizardTest, AFailedDownloadIsTriedAgainThroughTheProxyTheUserTypes) {
  server_.RequireProxyCredentials("ann", "p w");
  const std::string port = std::to_string(server_.port());
  renderer.Then(WhenShown("Server", [port](HeadlessRenderer& user) {
    user.Type("Server", "127.0.0.1");
    user.Type("Port", port);
    user.Type("User", "ann");
    user.Type("Password", "p w");
    user.Click("btnYes");
  }));
  // Nothing listens on port 1: only the proxy reaches the block.
  RunSetup("http://127.0.0.1:1/Data1.7zip");

  EXPECT_EQ(ReadFile(fixture.DriveC("cache/{REV}/product.cab")), "cabinet");
  EXPECT_TRUE(fs::exists(fixture.DriveC("cache/{REV}/Data1/{REV}")));
  const media::ProxySettings& kept = engine.web_media.proxy;  // for the rest of the run
  EXPECT_EQ(kept.server + " " + kept.port + " " + kept.user + " " + kept.password, "127.0.0.1 " + port + " ann p w");
  const auto requests = server_.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().method, "GET");
  EXPECT_EQ(requests.back().target, "http://127.0.0.1:1/Data1.7zip");
  EXPECT_EQ(engine.run.records.pending_properties.back(), std::make_pair(std::string("PABCD0001_1"), std::string("C:\\target")));
}

TEST_F(WebMediaWizardTest, AResumedDownloadThatCannotBeUnpackedIsFetchedAfresh) {
  // A partial file of another block: resuming it gives an archive that cannot be opened.
  WriteFile(fixture.DriveC("cache/{REV}/Data1.7zip"), std::string(block_.size() - 100, 'x'));
  renderer.Then(WhenShown("Download", [](HeadlessRenderer& user) { user.Click("btnOK"); }));
  RunSetup(server_.Url("/Data1.7zip"));

  EXPECT_EQ(ReadFile(fixture.DriveC("cache/{REV}/product.cab")), "cabinet");
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 4u);  // resumed, then fetched whole
  EXPECT_TRUE(requests[1].Header("Range"));
  EXPECT_FALSE(requests[3].Header("Range"));
  EXPECT_FALSE(fs::exists(fixture.DriveC("cache/{REV}/Data1.7zip")));
}

}  // namespace
}  // namespace quillset::testing
