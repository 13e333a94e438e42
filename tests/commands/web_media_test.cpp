// Web media blocks made ready in the data folder of media mode 2: taken from a copy beside the
// setup program (the downloads have their own tests), unpacked by the built zep.lib from
// archives made by the 7z command, placed by the web media file list; and the offline media.
#include "commands/web_media.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/commands/command_fixture.h"
#include "tests/support/loopback_http_server.h"

namespace quillset::commands {
namespace {

namespace fs = std::filesystem;
using testing::ProtectedPassword;
using testing::ReadFile;
using testing::WriteFile;

// Each case pairs a protected text with the password it must give back, or with nullopt where the
// text is refused. An empty text gives an empty password, while an odd length or non-hexadecimal
// characters give nothing. The last case shows a two-character text turning into a single
// character.
TEST(UnscramblePasswordTest, TurnsTheProtectedFormBack) {
  struct Case {
    std::string protected_text;
    std::optional<std::string> password;
  };
  const Case cases[] = {
      {"", ""},
      {ProtectedPassword("secret"), "secret"},
      {ProtectedPassword("P\xE4ss w0rd!"), "P\xE4ss w0rd!"},
      {ProtectedPassword("secret").substr(1), std::nullopt},  // odd length
      {"zz", std::nullopt},                           // no hexadecimal digits
      {std::string("1") + static_cast<char>('2' ^ 1), "!"},
  };
  // The protected text is streamed after the failure message, so a failing case names its own
  // input.
  for (const Case& c : cases) EXPECT_EQ(UnscramblePassword(c.protected_text), c.password) << c.protected_text;
}

// Each test gets a fresh engine whose web media state is wired to the fields below. This way the
// questions, errors and cache folder that the preparation sees are both controlled and counted by
// the test.
class WebMediaTest : public CommandFixture {
 protected:
  WebMediaTest() {
    // zep.lib maps drive C: by the process's prefix, as it does in a setup.
    setenv("QUILLSET_PREFIX", fixture_.prefix.path().c_str(), 1);
    // This first script holds one "Install Files" statement as statement 0, which the
    // statement-media test runs. DeclareBlock later replaces the whole script.
    LoadScript(Statements{{"Install Files", {"", "", "x"}}});
    engine_.startup.data_folder = "C:\\cache\\{REV}\\";
    auto& v = engine_.variables;
    v.SetVariable("REVISIONCODE", "{REV}", "test");
    v.SetVariable("EXEDIR", "C:\\setup\\", "test");
    // The removal test sets this to TRUE to show that nothing is prepared then.
    v.SetVariable("REMOVE", "FALSE", "test");
    v.SetVariable("NEWLINE", "\r\n", "test");
    WebMediaState& media = engine_.web_media;
    // This is a pointer, not a copy, so a preparation that moves the blocks writes the new data
    // folder back into the start-up data, as the all-users test checks.
    media.data_folder = &engine_.startup.data_folder;
    media.source_data_folder = "C:\\setup\\data\\";
    media.archive_library = engine_.archives.library_path();
    // This is read at each call, so a test that changes cache_folder_ between two preparations
    // makes the engine see a new cache data folder.
    media.engine_cache_data_folder = [this] { return cache_folder_; };
    media.show_error = [this](const std::string& text) { errors_.push_back(text); };
    // Each extraction question is counted. The default empty answer lets the preparation fail,
    // while kDownload makes it reject the local copy and try a download.
    media.questions.retry_extraction = [this] {
      ++extraction_questions_;
      return extraction_answer_;
    };
    // This always answers with no proxy settings, so a failed download ends after one counted
    // question.
    media.questions.retry_download = [this](const media::ProxySettings&) {
      ++download_questions_;
      return std::optional<media::ProxySettings>();
    };
    // The block's tree is built in a temporary folder so that MakeLocalCopy can archive it with
    // Block1 as the archive's top folder.
    WriteFile(block_source_ / "Block1/bin/app.dll", "library");
    WriteFile(block_source_ / "Block1/readme.txt", "read me");
  }
  ~WebMediaTest() override { unsetenv("QUILLSET_PREFIX"); }

  // The block archive made from the block's top folder, as a copy beside the setup program.
  void MakeLocalCopy(const std::string& password) {
    fs::create_directories(DriveC("setup"));
    // -p sets the password and -mhe=on encrypts the headers too, so even the file names need the
    // password. The archive lands at C:\setup\Block1.7zip, which is beside the setup program that
    // EXEDIR names.
    std::vector<std::string> argv = {"/usr/bin/7z", "a", "-bd", "-t7z", "-p" + password, "-mhe=on",
                                     DriveC("setup/Block1.7zip"), "Block1"};
    // The process runs in the block source folder, so the relative "Block1" becomes the top of the
    // archive.
    auto result = testing::RunProcess(argv, {}, 120, block_source_.path());
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  }
  // The statements in a script of media mode 2 with the test's passwords and file list.
  void LoadScript(const Statements& statements) {
    fixture_.Load(statements);
    engine_.script.media_mode = script::kMediaInEngineCache;
    // The file list is read in triples: block, path inside the block, and destination folder under
    // the data folder. Block1's bin\app.dll ends up as program\app.dll and as copy\app.dll, while
    // the "Other" entry is never applied to Block1.
    engine_.script.web_media_files = {"Block1", "bin\\app.dll", "program",  //
                                      "Block1", "bin\\app.dll", "copy",     // the same file twice
                                      "Other", "bin\\app.dll", "never"};
    // The passwords come in pairs of block name and protected password, and names match regardless
    // of case ("block1" serves Block1). The "offline" entry gives the password for any block
    // without its own entry.
    engine_.script.web_media_passwords = {"block1", ProtectedPassword("secret"), "offline", ProtectedPassword("fallback")};
  }
  // This replaces the whole script with one "Web Media Block" statement and runs that command on
  // it, which fills web_media.current. LoadScript sets the file list and passwords again.
  void DeclareBlock(const std::string& name, const std::string& urls = "") {
    LoadScript(Statements{{"Web Media Block", {name, urls, "FALSE"}}});
    EngineServices services = engine_.Services();
    Statement statement(services, 0);
    engine_.commands.Find("Web Media Block")(statement);
  }
  void Prepare(const std::string& block) {
    EngineServices services = engine_.Services();
    PrepareWebMedia(services, block);
  }
  // This returns the runtime_error text of a failed preparation, or an empty string when the
  // preparation succeeds.
  std::string PrepareFailure(const std::string& block) {
    try {
      Prepare(block);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  }

  testing::TempDir block_source_;
  // It starts equal to the data folder, so a block is first prepared where the data folder already
  // points.
  std::string cache_folder_ = "C:\\cache\\{REV}\\";
  std::vector<std::string> errors_;
  int extraction_questions_ = 0, download_questions_ = 0;
  // This is the answer every extraction question gets; it is empty until a test sets it.
  std::optional<ui::ExtractionRetry> extraction_answer_;
};

TEST_F(WebMediaTest, TheStatementNamesTheBlockItsUrlsAndItsPassword) {
  engine_.variables.SetVariable("HOST", "example.test", "test");
  // Variables are expanded and the text is split at $NEWLINE$, so "$HOST$" becomes example.test
  // and two URLs result. The archive path is the data folder plus the block name plus ".7zip".
  DeclareBlock("Block1", "http://$HOST$/a.7zip$NEWLINE$http://mirror/a.7zip");
  const WebMediaBlock& block = engine_.web_media.current;
  EXPECT_EQ(block.urls, (std::vector<std::string>{"http://example.test/a.7zip", "http://mirror/a.7zip"}));
  EXPECT_EQ(block.archive_path, "C:\\cache\\{REV}\\Block1.7zip");
  EXPECT_EQ(block.password, "secret");
  DeclareBlock("Unlisted", "http://x/");  // a block without an entry uses "offline"'s
  EXPECT_EQ(engine_.web_media.current.password, "fallback");

  fixture_.Load(Statements{{"Web Media Block", {"Block1", "http://x/", "FALSE"}}});
  // The only password entry is now "abc". Its odd length makes UnscramblePassword refuse it, so
  // the statement itself throws.
  engine_.script.web_media_passwords = {"Block1", "abc"};
  EngineServices services = engine_.Services();
  Statement statement(services, 0);
  EXPECT_THROW(engine_.commands.Find("Web Media Block")(statement), std::runtime_error);
}

TEST_F(WebMediaTest, ALocalCopyIsUnpackedPlacedAndMarkedReady) {
  MakeLocalCopy("secret");
  DeclareBlock("Block1");
  // A leftover file in a block folder that has no ready marker must be wiped before unpacking.
  WriteFile(DriveC("cache/{REV}/Block1/stale.txt"), "from a broken run");  // no ready marker
  // COPYWEBLOCK asks for a copy of the archive in C:\kept, and the compress variable asks for the
  // block folder to get the compressed attribute.
  engine_.variables.SetVariable("COPYWEBLOCK", "C:\\kept", "test");
  engine_.variables.SetVariable("KVOR_COMPRESS_INSTALLER_CACHE", "TRUE", "test");
  Prepare("Block1\\");

  EXPECT_EQ(ReadFile(DriveC("cache/{REV}/program/app.dll")), "library");
  EXPECT_EQ(ReadFile(DriveC("cache/{REV}/copy/app.dll")), "library");
  EXPECT_EQ(ReadFile(DriveC("cache/{REV}/Block1/readme.txt")), "read me");
  // This is the ready marker: a file named by the revision code inside the block folder.
  EXPECT_TRUE(fs::exists(DriveC("cache/{REV}/Block1/{REV}")));
  EXPECT_FALSE(fs::exists(DriveC("cache/{REV}/Block1/stale.txt")));
  EXPECT_FALSE(fs::exists(DriveC("cache/{REV}/never")));
  EXPECT_TRUE(fs::exists(DriveC("setup/Block1.7zip")));  // the local copy stays
  EXPECT_EQ(ReadFile(DriveC("kept/Block1.7zip")), ReadFile(DriveC("setup/Block1.7zip")));
  auto attributes = platform().files.GetAttributes("C:\\cache\\{REV}\\Block1");
  ASSERT_TRUE(attributes);
  EXPECT_TRUE(*attributes & platform::kAttributeCompressed);
  EXPECT_EQ(engine_.variables.GetVariable("DATADIR"), "C:\\cache\\{REV}\\");
  EXPECT_FALSE(engine_.progress.background_work());

  // Ready: nothing is done again, even without any source.
  fs::remove(DriveC("setup/Block1.7zip"));
  // The marker is found, so this succeeds even though the archive was just deleted.
  Prepare("Block1\\");
  // A new revision code prepares it again: here without a source, and silently, so it fails.
  engine_.variables.SetVariable("REVISIONCODE", "{REV2}", "test");
  engine_.variables.SetSilent(true);
  // With {REV2} the marker no longer matches, and there are no URLs and no local copy. A silent
  // run asks nothing, so the download message comes back.
  EXPECT_EQ(PrepareFailure("Block1\\"), "Unable to download installation data from the web");
  // The block was no longer ready, so what it held is gone.
  EXPECT_FALSE(fs::exists(DriveC("cache/{REV}/Block1/readme.txt")));
}

TEST_F(WebMediaTest, NothingIsPreparedForARemoval) {
  engine_.variables.SetVariable("REMOVE", "TRUE", "test");
  DeclareBlock("Block1");
  Prepare("Block1\\");
  EXPECT_FALSE(fs::exists(DriveC("cache/{REV}/Block1")));
}

TEST_F(WebMediaTest, AWrongPasswordIsTriedAgainThenTheUserIsAsked) {
  // The archive is made with "other" while the password list says "secret".
  MakeLocalCopy("other");
  DeclareBlock("Block1");
  EXPECT_EQ(PrepareFailure("Block1\\"), "Unable to extract installation data downloaded from the web");
  // One question was asked, and its empty answer ends the preparation with the extraction message.
  EXPECT_EQ(extraction_questions_, 1);

  // A fresh download instead: the local copy is passed over from now on.
  extraction_answer_ = ui::ExtractionRetry::kDownload;
  EXPECT_EQ(PrepareFailure("Block1\\"), "Unable to download installation data from the web");
  EXPECT_EQ(download_questions_, 1);
  // The rejected copy is stored as an upper-case path. The archive itself stays on disk, while the
  // half-made block folder is removed.
  EXPECT_EQ(engine_.web_media.rejected_local_copies, (std::vector<std::string>{"C:\\SETUP\\BLOCK1.7ZIP"}));
  EXPECT_TRUE(fs::exists(DriveC("setup/Block1.7zip")));
  EXPECT_FALSE(fs::exists(DriveC("cache/{REV}/Block1")));

  engine_.variables.SetSilent(true);  // silent runs never ask
  extraction_questions_ = 0;
  // Once the rejection list is cleared the local copy is tried again. Because the run is silent,
  // the failure now comes without a question.
  engine_.web_media.rejected_local_copies.clear();
  EXPECT_EQ(PrepareFailure("Block1\\"), "Unable to extract installation data downloaded from the web");
  EXPECT_EQ(extraction_questions_, 0);
}

TEST_F(WebMediaTest, AFileListThatLeadsOutOfTheDataFolderFailsTheBlock) {
  MakeLocalCopy("secret");
  DeclareBlock("Block1");
  // This single triple has a destination that climbs two levels out of C:\cache\{REV}\, so the
  // whole block fails and nothing is written above it.
  engine_.script.web_media_files = {"Block1", "bin\\app.dll", "..\\..\\outside"};
  EXPECT_EQ(PrepareFailure("Block1\\"), "Unable to extract installation data downloaded from the web");
  EXPECT_FALSE(fs::exists(DriveC("outside")));
  EXPECT_FALSE(fs::exists(DriveC("cache/outside")));
}

TEST_F(WebMediaTest, PreparedBlocksFollowTheDataFolderWhenAllUsersChanges) {
  MakeLocalCopy("secret");
  DeclareBlock("Block1");
  Prepare("Block1\\");
  cache_folder_ = "C:\\users\\me\\cache\\{REV}\\";
  // With no archive left, the second preparation can only succeed by moving the ready block from
  // the old folder to the new one.
  fs::remove(DriveC("setup/Block1.7zip"));
  Prepare("Block1\\");  // ready where it moved to
  EXPECT_EQ(ReadFile(DriveC("users/me/cache/{REV}/Block1/readme.txt")), "read me");
  EXPECT_EQ(ReadFile(DriveC("users/me/cache/{REV}/program/app.dll")), "library");
  EXPECT_FALSE(fs::exists(DriveC("cache/{REV}/Block1")));
  // The new data folder was written through the data_folder pointer.
  EXPECT_EQ(engine_.startup.data_folder, cache_folder_);
}

TEST_F(WebMediaTest, OfflineMediaIsCopiedInAndLeftAtTheSource) {
  // No "offline" folder beside the data folder: the folder above it holds the media.
  WriteFile(DriveC("setup/offline/sub/one.cab"), "cabinet");
  WriteFile(DriveC("setup/mergemod/modules/two.msm"), "module");
  // The block folder "OFFLINE\\" is the "offline" folder: what an unfinished copy left goes.
  WriteFile(DriveC("cache/{REV}/offline/stale.txt"), "");
  WriteFile(DriveC("media/setup.exe"), "the setup program");
  // SFXPATH and SFXFILE name the setup program, and COPYWEBLOCK makes a copy of it in C:\kept\.
  engine_.variables.SetVariable("SFXPATH", "C:\\media\\", "test");
  engine_.variables.SetVariable("SFXFILE", "setup.exe", "test");
  engine_.variables.SetVariable("COPYWEBLOCK", "C:\\kept\\", "test");
  Prepare("OFFLINE\\");
  EXPECT_EQ(ReadFile(DriveC("cache/{REV}/offline/sub/one.cab")), "cabinet");
  EXPECT_EQ(ReadFile(DriveC("cache/{REV}/modules/two.msm")), "module");
  EXPECT_TRUE(fs::exists(DriveC("cache/{REV}/offline/{REV}")));
  EXPECT_FALSE(fs::exists(DriveC("cache/{REV}/offline/stale.txt")));
  // The media are copied, not moved, so the source stays in place.
  EXPECT_TRUE(fs::exists(DriveC("setup/offline/sub/one.cab")));
  EXPECT_EQ(ReadFile(DriveC("kept/setup.exe")), "the setup program");
  EXPECT_EQ(engine_.variables.GetVariable(ui::kProgressTextVariable), "two.msm, 51% complete");
}

TEST_F(WebMediaTest, AStatementWhoseBlockFailsShowsWhyAndEndsTheScript) {
  // The statement's media entry names Block1, which has neither a local copy nor a URL. The run is
  // silent, so the block fails without any question.
  engine_.script.statement_media = {"Block1\\"};
  engine_.variables.SetSilent(true);
  EngineServices services = engine_.Services();
  Statement statement(services, 0);
  engine_.commands.Find("Install Files")(statement);
  // The failure is shown through show_error and ends the script. No pending properties are left
  // behind, and statement_media_failed is set.
  EXPECT_TRUE(services.script_ended);
  EXPECT_EQ(errors_, (std::vector<std::string>{"Unable to download installation data from the web"}));
  EXPECT_TRUE(engine_.run.records.pending_properties.empty());
  EXPECT_TRUE(engine_.web_media.statement_media_failed);
}

TEST_F(WebMediaTest, CancellingAStalledDownloadEndsThePreparationAndKeepsThePartialFile) {
  testing::LoopbackHttpServer server;
  testing::HttpBehaviour stalled;
  stalled.body = std::make_shared<const std::string>(std::string(100000, 'b'));
  // The server sends 50000 of the 100000 bytes and then stalls.
  stalled.stall_after = 50000;
  server.Serve("/Block1.7zip", stalled);
  DeclareBlock("Block1", server.Url("/Block1.7zip"));
  // This thread plays a user who cancels after half a second while Prepare is blocked in the
  // download.
  std::thread user([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine_.progress.SetCancel(true);
  });
  const auto start = std::chrono::steady_clock::now();
  const std::string failure = PrepareFailure("Block1\\");
  user.join();
  EXPECT_EQ(failure, "Unable to download installation data from the web");
  // The ten-second bound means the cancel has to cut the stalled transfer short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(download_questions_, 0);  // a cancel is no failure to retry
  // The bytes received so far stay at the archive path.
  EXPECT_EQ(fs::file_size(DriveC("cache/{REV}/Block1.7zip")), 50000u);
}

TEST_F(WebMediaTest, TheUrlsAreTriedInTurnUntilOneServesTheBlock) {
  MakeLocalCopy("secret");
  testing::LoopbackHttpServer server;
  testing::HttpBehaviour block;
  // The body is read from the local copy before that copy is deleted, so the server hands out the
  // same encrypted block.
  block.body = std::make_shared<const std::string>(ReadFile(DriveC("setup/Block1.7zip")));
  server.Serve("/mirror/Block1.7zip", block);
  fs::remove(DriveC("setup/Block1.7zip"));  // no local copy: the block comes from the web
  DeclareBlock("Block1", server.Url("/gone/Block1.7zip") + "$NEWLINE$" + server.Url("/mirror/Block1.7zip"));
  Prepare("Block1\\");
  EXPECT_EQ(ReadFile(DriveC("cache/{REV}/Block1/readme.txt")), "read me");
  std::vector<std::string> asked;
  for (const auto& request : server.Requests()) asked.push_back(request.method + " " + request.target);
  // Each URL gets a HEAD in turn, and only the mirror that answers is fetched with GET.
  EXPECT_EQ(asked, (std::vector<std::string>{"HEAD /gone/Block1.7zip", "HEAD /mirror/Block1.7zip",
                                             "GET /mirror/Block1.7zip"}));
  EXPECT_FALSE(fs::exists(DriveC("cache/{REV}/Block1.7zip")));  // unpacked, then deleted
}

}  // namespace
}  // namespace quillset::commands
