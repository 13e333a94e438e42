// "Apply Changes", "Apply Patch" and "Is MSI Setup Installed" over the posix installer service
// with a package built by wixl.
#include "commands/installer_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/commands/command_fixture.h"
#include "tests/support/packages/test_product.h"

namespace quillset::commands {
namespace {

namespace fs = std::filesystem;

// Product code of the test package, used to build it, to query it and in the name of the property
// exchange file.
const char kProduct[] = "{7D1E2F30-4A5B-4C6D-8E9F-0A1B2C3D4E50}";


class InstallerCommandsTest : public CommandFixture {
 protected:
  // Builds the package for each test into work_ and places it in the support folder. The data
  // folder starts empty, so a test that needs sources there copies the package in itself.
  InstallerCommandsTest() {
    std::string built = testing::OneFileProduct(kProduct, "Applied").Build(work_.path(), "applied");
    fs::create_directories(DriveC("setup/data"));
    fs::create_directories(DriveC("setup/support"));
    fs::copy_file(built, DriveC("setup/support/applied.msi"));
  }
  // context_ points at data_folder_, which lives as long as the fixture; changes_applied records
  // true for an installation and false for a removal.
  void SetUp() override {
    data_folder_ = "C:\\setup\\data\\";
    context_.data_folder = &data_folder_;
    context_.support_folder = "C:\\setup\\support\\";
    context_.changes_applied = [this](bool install, bool remove) { applied_.push_back(install && !remove); };
    fixture_.installer = &context_;
    // These variables describe the package and its target, which Apply Changes reads.
    for (auto [name, value] : {std::pair{"MSIFILE", "C:\\setup\\support\\applied.msi"}, {"TITLE", "Applied"},
                               {"PRODUCTCODE", kProduct}, {"TARGETDIR", "C:\\Apps\\Applied\\"},
                               {"TEMPDIR", "C:\\tmp\\"}, {"ALLUSERS", "TRUE"}, {"MAINTENANCE", "FALSE"}})
      engine_.variables.SetVariable(name, value, "test");
  }
  // Asks the bound installer service directly, bypassing the commands, and compares the product
  // state with 5.
  bool Installed() { return platform().installer.Bind()->MsiQueryProductStateA(kProduct) == 5; }

  testing::TempDir work_;
  std::string data_folder_;
  InstallerCommandContext context_;
  std::vector<bool> applied_;
};

TEST_F(InstallerCommandsTest, InstallQueryAndRemove) {
  fs::copy_file(DriveC("setup/support/applied.msi"), DriveC("setup/data/applied.msi"));
  // The Apply Changes arguments are the progress text, the result variable, whether to install and
  // whether to remove.
  Run({{"Apply Changes", {"Progress", "result", "TRUE", "FALSE"}},
       {"Is MSI Setup Installed", {"$PRODUCTCODE$", "present"}}});
  EXPECT_EQ(Var("RESULT"), "COMPLETE") << Var("LASTERROR");
  EXPECT_EQ(Var("PRESENT"), "TRUE");
  EXPECT_TRUE(Installed());
  // The installer properties recorded for the package and the parameter file.
  ASSERT_FALSE(records_.pending_properties.empty());
  // The last recorded property is MSINTEMP, taken from TEMPDIR.
  EXPECT_EQ(records_.pending_properties.back(), (std::pair<std::string, std::string>{"MSINTEMP", "C:\\tmp\\"}));
  EXPECT_EQ(applied_, std::vector<bool>{true});

  Run({{"Apply Changes", {"Progress", "gone", "FALSE", "TRUE"}}, {"Is MSI Setup Installed", {kProduct, "present"}}});
  EXPECT_EQ(Var("GONE"), "COMPLETE") << Var("LASTERROR");
  EXPECT_EQ(Var("PRESENT"), "FALSE");
  EXPECT_FALSE(Installed());
  EXPECT_EQ(applied_, (std::vector<bool>{true, false}));
}

// In a silent maintenance run, the package missing from the data folder ends the statement with
// CANCEL and this message, and nothing is applied.
TEST_F(InstallerCommandsTest, MissingSourcesInASilentMaintenanceRunCancel) {
  engine_.variables.SetVariable("MAINTENANCE", "TRUE", "test");
  engine_.variables.SetSilent(true);
  Run({{"Apply Changes", {"Progress", "result", "TRUE", "FALSE"}}});
  EXPECT_EQ(Var("RESULT"), "CANCEL");
  EXPECT_EQ(Var("LASTERROR"), "Original setup sources required to complete operation, sources not found");
  EXPECT_FALSE(Installed());
  EXPECT_TRUE(applied_.empty());
}

TEST_F(InstallerCommandsTest, AFailedInstallationIsAnError) {
  // A first installation goes on without its sources; the broken package fails.
  testing::WriteFile(DriveC("setup/support/applied.msi"), "broken");
  // The data folder holds no copy here either, yet the run goes on to the broken package and
  // reports ERROR.
  Run({{"Apply Changes", {"Progress", "result", "TRUE", "FALSE"}}});
  EXPECT_EQ(Var("RESULT"), "ERROR");
  EXPECT_NE(Var("LASTERROR"), "");
  EXPECT_TRUE(applied_.empty());
}

// An installation whose engine cache would not fit is not started: a product installed without
// its cache would have no uninstall entry. A removal needs no room.
TEST_F(InstallerCommandsTest, AnInstallationWithoutRoomForItsCacheIsNotStarted) {
  // The message from this check becomes LASTERROR, and the installation is never started.
  context_.cache_room_shortage = [] { return std::string("There is not enough disk space for the engine cache"); };
  Run({{"Apply Changes", {"Progress", "result", "TRUE", "FALSE"}}});
  EXPECT_EQ(Var("RESULT"), "ERROR");
  EXPECT_EQ(Var("LASTERROR"), "There is not enough disk space for the engine cache");
  EXPECT_FALSE(Installed());
  EXPECT_TRUE(applied_.empty());
}

// Stands between the installer and the engine's handler: the user presses Cancel at the first
// message after a file of the product has been laid down.
struct CancelOnceAFileIsThere {
  // The engine's handler and context, taken from the wrapped MsiSetExternalUIA call so that every
  // message can still reach them.
  platform::INSTALLUI_HANDLERA engine_handler = nullptr;
  void* engine_context = nullptr;
  vars::VariableStore* variables = nullptr;
  std::string file;  // host path of an installed file
  bool cancelled = false;

  // Sets the cancelled variable the first time a message arrives after the file exists, then
  // forwards every message unchanged and returns the engine's answer.
  static int Handle(void* context, platform::UINT type, platform::LPCSTR message) {
    auto* self = static_cast<CancelOnceAFileIsThere*>(context);
    if (!self->cancelled && fs::exists(self->file)) {
      self->cancelled = true;
      self->variables->SetVariable(ui::kCancelledVariable, "TRUE", "the user");
    }
    return self->engine_handler(self->engine_context, type, message);
  }
};

TEST_F(InstallerCommandsTest, ACancelDuringTheInstallationLeavesNothingBehind) {
  fs::copy_file(DriveC("setup/support/applied.msi"), DriveC("setup/data/applied.msi"));
  CancelOnceAFileIsThere cancel{.variables = &engine_.variables, .file = DriveC("Program Files (x86)/Applied/main.txt")};
  platform::InstallerFunctions& service = *platform().installer.Bind();
  // The original function is copied before it is replaced, so the wrapper calls it and not itself.
  auto set_handler = service.MsiSetExternalUIA;
  service.MsiSetExternalUIA = [&](platform::INSTALLUI_HANDLERA handler, platform::DWORD filter, void* context) {
    cancel.engine_handler = handler;
    cancel.engine_context = context;
    // Installs Handle, with the object as its context, in place of the engine's handler.
    return set_handler(&CancelOnceAFileIsThere::Handle, filter, &cancel);
  };
  Run({{"Apply Changes", {"Progress", "result", "TRUE", "FALSE"}}});
  EXPECT_EQ(Var("RESULT"), "CANCEL");
  EXPECT_TRUE(cancel.cancelled);
  // The installed folder is gone after the cancel.
  EXPECT_FALSE(fs::exists(DriveC("Program Files (x86)/Applied")));
  EXPECT_FALSE(Installed());
  EXPECT_TRUE(applied_.empty()) << "no engine cache for a cancelled installation";
  // The exchange file lives in the system temp folder, named after the product code.
  EXPECT_FALSE(fs::exists(*fixture_.host->paths().ToHost(platform().system.TempFolder() + kProduct)))
      << "the property exchange file is gone";
}

}  // namespace
}  // namespace quillset::commands
