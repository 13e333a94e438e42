// Setups in media mode 2 as processes: the product's cabinet comes as a web media block from a
// loopback server, is unpacked into the engine cache before the statement that needs it, and
// the installer service installs from there; a download that broke off is resumed by the next
// run, and a setup that cannot get its data says so and fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/posix/posix_platform.h"
#include "platform/win_command_line.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/packages/package_fixture.h"
#include "tests/support/packages/test_product.h"
#include "tests/support/setup_fixture.h"

namespace quillset::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProduct = "{3C5E7A91-0B2D-4F6A-8C1E-5D7F9B0A2C4E}";
constexpr const char* kRevision = "{3C5E7A91-0B2D-4F6A-8C1E-5D7F9B0A2C4F}";

HttpBehaviour Serving(std::shared_ptr<const std::string> body, std::optional<uint64_t> announced = std::nullopt) {
  HttpBehaviour behaviour;
  behaviour.body = std::move(body);
  behaviour.length = announced;
  return behaviour;
}

void MustRun(const std::vector<std::string>& argv, const std::string& folder) {
  ProcessResult result = RunProcess(argv, {}, 120, folder);
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
}

// The first file of that name below the folder.
std::optional<fs::path> FindBelow(const std::string& folder, const std::string& name) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() == name) return entry.path();
  return std::nullopt;
}

// Bytes no archive can pack smaller, so that a block is large enough to be resumed.
std::string Noise(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class WebMediaRun : public ::testing::Test {
 protected:
  WebMediaRun() {
    TestProduct product = OneFileProduct(kProduct, "Web Product");
    product.package_code = kRevision;
    product.embed_cabinet = false;  // the cabinet travels in the web media block
    const std::string package = product.Build(work_.path(), "setup");
    // Packages made for media mode 2 read their sources from the data folder the engine names.
    EditPackage(package, {"INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
                          "VALUES ('SourceFromData', 51, 'SourceDir', '[SRCDIR]')",
                          "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
                          "VALUES ('SourceFromData', 'SRCDIR', 1)"});
    MustRun({"/usr/bin/gcab", "-c", "-n", "product.cab", "main.txt"}, work_.path());
    fs::create_directories(work_ / "Data1");
    fs::copy_file(work_ / "product.cab", work_ / "Data1/product.cab");
    WriteFile(work_ / "Data1/readme.bin", Noise(64 * 1024));
    MustRun({"/usr/bin/7z", "a", "-bd", "-t7z", "-psecret", "-mhe=on", "Data1.7zip", "Data1"}, work_.path());
    block_ = std::make_shared<const std::string>(ReadFile(work_ / "Data1.7zip"));

    const std::vector<Statement> statements = {
        {"Web Media Block", {"Data1", server_.Url("/Data1.7zip"), "FALSE"}},
        If("REMOVE", "TRUE"),
        {"Apply Changes", {"", "RESULT", "FALSE", "TRUE"}},
        If("RESULT", "COMPLETE"), ExitWith("40"), End(), ExitWith("41"),
        End(),
        {"Install Files", {"*.*", "", "$TARGETDIR$"}, "ABCD0001", false, "Data1\\"},
        {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}},
        If("RESULT", "COMPLETE"), ExitWith("30"), End(), ExitWith("10")};
    ScriptSections sections{.product_code = kProduct,
                            .revision_code = kRevision,
                            .media_mode = 2,
                            .web_media_passwords = {"Data1", ProtectedPassword("secret")},
                            .web_media_files = {"Data1", "product.cab", ""}};
    setup_ = std::make_unique<SetupFolder>(root_, ScriptOf(statements, sections));
    setup_->AddResources({{"readme.txt", "read me"}});
    setup_->AddFile("setup.msi", ReadFile(package));
  }

  std::string InstalledFile() const { return prefix_ / "drive_c/Program Files (x86)/Web Product/main.txt"; }

  // Runs a Windows command line that the product registered, silently, under the prefix.
  ProcessResult RunRegistered(const std::string& value_name) {
    auto host = platform::posix::CreatePosixPlatform({prefix_.path(), {"/usr/bin/test"}});
    const std::string entry = std::string(platform::kUninstallKey) + "Test Product";
    std::string command =
        platform::ReadRegistryString(host->platform().registry, platform::RootKey::kCurrentUser, entry, value_name);
    if (command.empty())
      command = platform::ReadRegistryString(host->platform().registry, platform::RootKey::kLocalMachine, entry, value_name);
    std::vector<std::string> argv = platform::SplitCommandLine(command);
    if (argv.empty()) return {};
    argv[0] = host->paths().ToHost(argv[0]).value_or("");
    argv.push_back("/s");
    return RunProcess(argv, {{"QUILLSET_PREFIX", prefix_.path()}}, 300);
  }

  TempDir work_, root_, prefix_;
  LoopbackHttpServer server_;
  std::shared_ptr<const std::string> block_;
  std::unique_ptr<SetupFolder> setup_;
};

TEST_F(WebMediaRun, TheBlockIsDownloadedUnpackedAndInstalledFrom) {
  server_.Serve("/Data1.7zip", Serving(block_));
  EngineRun run = RunSetup(*setup_, prefix_.path(), {"/s"});
  ASSERT_EQ(run.process.exit_code, 30) << run.process.err << run.trace;
  EXPECT_EQ(ReadFile(InstalledFile()), "main");

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_FALSE(requests[1].Header("Range"));
  // The block sits unpacked in the engine cache, marked ready; its archive is gone.
  auto marker = FindBelow(prefix_.path(), kRevision);
  ASSERT_TRUE(marker) << "no ready marker";
  EXPECT_EQ(marker->parent_path().filename(), "Data1");
  EXPECT_TRUE(fs::exists(marker->parent_path().parent_path() / "product.cab"));
  EXPECT_FALSE(FindBelow(prefix_.path(), "Data1.7zip"));

  // The cached engine repairs and removes the product from the engine cache: nothing is
  // downloaded again.
  server_.ClearRequests();
  ProcessResult repair = RunRegistered("ModifyPath");
  EXPECT_EQ(repair.exit_code, 30) << repair.err;
  ProcessResult removal = RunRegistered("UninstallString");
  EXPECT_EQ(removal.exit_code, 40) << removal.err;
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_FALSE(fs::exists(InstalledFile()));
  EXPECT_FALSE(FindBelow(prefix_.path(), kRevision));
}

TEST_F(WebMediaRun, ABrokenDownloadFailsTheRunAndTheNextRunResumesIt) {
  // The server announces the whole block but sends only its first part.
  const size_t sent = block_->size() / 2;
  server_.Serve("/Data1.7zip", Serving(std::make_shared<const std::string>(block_->substr(0, sent)), block_->size()));
  EngineRun broken = RunSetup(*setup_, prefix_.path(), {"/s"});
  EXPECT_NE(broken.process.exit_code, 0);
  EXPECT_NE(broken.process.exit_code, 30);
  EXPECT_NE(broken.process.err.find("Unable to download installation data from the web"), std::string::npos)
      << broken.process.err;
  EXPECT_FALSE(fs::exists(InstalledFile()));
  auto partial = FindBelow(prefix_.path(), "Data1.7zip");
  ASSERT_TRUE(partial);
  EXPECT_EQ(fs::file_size(*partial), sent);

  server_.Serve("/Data1.7zip", Serving(block_));
  server_.ClearRequests();
  EngineRun resumed = RunSetup(*setup_, prefix_.path(), {"/s"});
  ASSERT_EQ(resumed.process.exit_code, 30) << resumed.process.err << resumed.trace;
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Header("Range"), "bytes=" + std::to_string(sent - 2048) + "-");
  EXPECT_EQ(ReadFile(InstalledFile()), "main");
}

}  // namespace
}  // namespace quillset::testing
