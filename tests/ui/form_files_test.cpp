// The dialogs of tests/ui/forms, written by hand as the form designer writes them, read in both
// forms; which components a dialog may hold; files read through the platform.
#include "ui/forms/form_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/paths/path_map.h"
#include "platform/posix/posix_file_system.h"
#include "tests/support/forms/binary_form_writer.h"
#include "tests/support/forms/form_printer.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/test_support.h"
#include "ui/form_values.h"

namespace quillset::ui::forms {
namespace {

using namespace values;

// The four dialog files under tests/ui/forms; the round-trip test reads each of them.
const char* const kDialogs[] = {"welcome.dfm", "options.dfm", "components.dfm", "progress.dfm"};

// Reads the file's bytes from the source tree and parses them, passing the bare file name, not the
// full path, as ReadForm's second argument.
Component ReadDialog(const std::string& file) {
  return ReadForm(testing::ReadFile(testing::SourcePath("tests/ui/forms/" + file)), file);
}

// Returns the first direct child whose name matches exactly, letter case included, and throws a
// runtime_error naming both components if there is none. The reference points into parent, so
// parent must outlive it.
const Component& Child(const Component& parent, const std::string& name) {
  for (const Component& child : parent.children) {
    if (child.name == name) return child;
  }
  throw std::runtime_error("no component " + name + " in " + parent.name);
}

// Returns a copy of the value and throws if FindProperty finds nothing. The lookups below spell
// "font.name" in lower case, so they expect FindProperty to ignore letter case.
Value PropertyValue(const Component& component, const std::string& name) {
  const Property* property = component.FindProperty(name);
  if (property == nullptr) throw std::runtime_error("no property " + name + " on " + component.name);
  return property->value;
}

// Each dialog is read from text, encoded by the test writer, and decoded again; the two trees must
// compare equal. The file name is streamed so a failure names the dialog.
TEST(FormFiles, TheTextFormAndItsBinaryEncodingGiveTheSameTree) {
  for (const char* file : kDialogs) {
    const Component text = ReadDialog(file);
    const std::string binary = testing::WriteBinaryForm(text);
    EXPECT_EQ(ReadForm(binary, file), text) << file;
  }
}

TEST(FormFiles, TheWelcomePage) {
  const Component page = ReadDialog("welcome.dfm");
  EXPECT_EQ(page.class_name, "TPoolTemplate");
  EXPECT_EQ(page.name, "Welcome");
  EXPECT_EQ(page.properties.size(), 16u);
  EXPECT_EQ(PropertyValue(page, "font.name"), Text("MS Sans Serif"));
  // An empty set, which is distinct from a property that is absent: PropertyValue would throw for
  // that.
  EXPECT_EQ(PropertyValue(page, "Font.Style"), SetOf({}));
  // the designer's own component is gone
  std::vector<std::string> names;
  for (const Component& child : page.children) names.push_back(child.name);
  // File order is kept, and the designer's component is not among the children.
  EXPECT_EQ(names, (std::vector<std::string>{"Image1", "Label1", "Label2", "Bevel1", "btnBack", "btnNext", "btnCancel"}));
  EXPECT_EQ(PropertyValue(Child(page, "Label1"), "Font.Style"), SetOf({"fsBold"}));
  // The line breaks inside the caption stay in the text as \r\n pairs.
  EXPECT_EQ(PropertyValue(Child(page, "Label2"), "Caption"),
            Text("The Setup Wizard will install $TITLE$ on your computer. To continue, click Next.\r\n\r\n"
                 "It is recommended that you close all other applications before you continue."));
  // std::get throws if Picture.Data was not read as binary data.
  const std::string picture = std::get<Binary>(PropertyValue(Child(page, "Image1"), "Picture.Data").data).bytes;
  EXPECT_EQ(picture.size(), 82u);
  // The length-taking constructor is needed because the expected bytes hold a NUL; built from the
  // literal alone, the string would stop there.
  EXPECT_EQ(picture.substr(0, 10), std::string("\x07TBitmapF\0", 10));
  EXPECT_EQ(PropertyValue(Child(page, "btnNext"), "Tag"), Int(1));
  // Booleans are read as identifiers, not as a distinct value kind.
  EXPECT_EQ(PropertyValue(Child(page, "btnNext"), "Default"), Name("True"));
}

TEST(FormFiles, PagesWithNestedControlsAndLists) {
  const Component options = ReadDialog("options.dfm");
  EXPECT_EQ(Child(Child(options, "grpUsers"), "rbAllUsers").class_name, "TRzRadioButton");
  EXPECT_EQ(PropertyValue(Child(Child(options, "grpShortcuts"), "chkQuickLaunch"), "Hint"), Text("$QUICKLAUNCH$"));
  // Items.Strings becomes a list of text values in file order.
  EXPECT_EQ(PropertyValue(Child(options, "cboType"), "Items.Strings"),
            ListOf({Text("Typical"), Text("Complete"), Text("Custom")}));

  const Component components = ReadDialog("components.dfm");
  const Component& pages = Child(components, "pgcFeatures");
  // Stops the test here if the page control does not have exactly two pages.
  ASSERT_EQ(pages.children.size(), 2u);
  EXPECT_EQ(Child(Child(pages, "tabTree"), "tvFeatures").class_name, "TTreeView");
  const Component& extras = Child(pages, "tabList");
  EXPECT_EQ(PropertyValue(Child(extras, "clbExtras"), "Items.Strings"),
            ListOf({Text("Samples"), Text("Documentation"), Text("Language packs\t(12 MB)"), Text("Source code")}));
  EXPECT_EQ(PropertyValue(Child(extras, "memNotes"), "Lines.Strings"),
            ListOf({Text("The extras can be added later with"), Text("\"Modify\" in the list of installed programs.")}));

  const Component progress = ReadDialog("progress.dfm");
  EXPECT_EQ(PropertyValue(Child(progress, "pbMain"), "Tag"), Int(1));
  EXPECT_EQ(PropertyValue(progress, "BorderIcons"), SetOf({}));
}

TEST(FormFiles, TheDesignersComponentIsDroppedWhateverItHolds) {
  const std::string text =
      "object Page: TAnyFormClass\n"  // the top object's class is the designer's to choose
      "  object cmpformdesigner: TRFDesigner\n"
      "    object Hidden: TTimer\n"  // no control class, but dropped unread
      "    end\n"
      "  end\n"
      "  object Label1: tlabel\n"  // classes match in any letter case
      "  end\n"
      "end\n";
  // The class check does not apply to the designer's component or anything inside it, so the
  // TTimer does not cause an error.
  const Component page = ReadForm(text, "page.dfm");
  ASSERT_EQ(page.children.size(), 1u);
  EXPECT_EQ(page.children[0].name, "Label1");
  // Once the designer's component is dropped, the tree still survives the binary round trip.
  EXPECT_EQ(ReadForm(testing::WriteBinaryForm(page), "page.dfm"), page);
}

// files_ is built from paths_, so paths_ must be declared first because members are initialised in
// declaration order.
class FormFileLoading : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  platform::posix::PathMap paths_{"", "/"};
  platform::posix::PosixFileSystem files_{paths_};
  // Puts "Z:" in front of the temporary path, so LoadFormFile gets a drive-letter path that goes
  // through paths_.
  std::string WindowsPath(const std::string& name) { return "Z:" + (dir_ / name); }
};

TEST_F(FormFileLoading, ReadsEitherFormAndNamesTheFileInErrors) {
  const Component page = ReadDialog("progress.dfm");
  testing::WriteFile(dir_ / "text.dfm", testing::ReadFile(testing::SourcePath("tests/ui/forms/progress.dfm")));
  testing::WriteFile(dir_ / "binary.dfm", testing::WriteBinaryForm(page));
  testing::WriteFile(dir_ / "bad.dfm", "object F: TForm\r\n  Left = \r\n");
  EXPECT_EQ(LoadFormFile(files_, WindowsPath("text.dfm")), page);
  EXPECT_EQ(LoadFormFile(files_, WindowsPath("binary.dfm")), page);
  // Returns the message of a FormFileError, or "no error" if loading succeeds. Any other exception
  // escapes and fails the test.
  auto message = [&](const std::string& name) {
    try {
      LoadFormFile(files_, WindowsPath(name));
    } catch (const FormFileError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message("bad.dfm"), WindowsPath("bad.dfm") + ": line 3: expected a value, found the end of the file");
  // A file that does not exist is reported with its path, as a read failure.
  EXPECT_EQ(message("missing.dfm"), WindowsPath("missing.dfm") + ": the file cannot be read");
}

TEST_F(FormFileLoading, AFileTooLargeForADialogIsNotRead) {
  // Only FileSize is overridden; every other call goes through to files_. The tiny file on disk
  // shows that the size reported by FileSize, not the real content, causes the refusal.
  struct HugeFiles : testing::ForwardingFileSystem {
    using ForwardingFileSystem::ForwardingFileSystem;
    std::optional<uint64_t> FileSize(const std::string&) override { return kMaxFormFileSize + 1; }
  } huge(files_);
  testing::WriteFile(dir_ / "huge.dfm", "object F: TForm\r\nend\r\n");
  try {
    LoadFormFile(huge, WindowsPath("huge.dfm"));
    ADD_FAILURE() << "no error";
  } catch (const FormFileError& error) {
    // 67108865 is the faked size, kMaxFormFileSize + 1.
    EXPECT_EQ(error.what(), WindowsPath("huge.dfm") + ": 67108865 bytes is more than a dialog file may hold");
  }
}

}  // namespace
}  // namespace quillset::ui::forms
