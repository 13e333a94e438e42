// Versions of files: the File table's text and the version resource of PE images composed in
// the test, whole and damaged.
#include "installer_service/plan/file_version.h"

#include <gtest/gtest.h>

#include <functional>

#include "installer_service/tests/execute/pe_image.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {
namespace {

using quillset::testing::PeImage;

// Each case pairs a text with the version expected from it, or nullopt when it must be refused.
// Leading zeros are allowed ("00012" gives 12), and missing fields are zero. Blanks, empty fields,
// signs, a fifth field and any value above 65535 are refused.
TEST(VersionText, FieldsFromOneToFourWithinSixteenBits) {
  struct Case {
    const char* text;
    std::optional<FileVersion> version;
  };
  const Case cases[] = {
      {"1.2.3.4", FileVersion{{1, 2, 3, 4}}},
      {"2.1", FileVersion{{2, 1, 0, 0}}},
      {"7", FileVersion{{7, 0, 0, 0}}},
      {"65535.0.00012.65535", FileVersion{{65535, 0, 12, 65535}}},
      {"", std::nullopt},
      {"65536", std::nullopt},
      {"99999999999999999999.1", std::nullopt},
      {"1..2", std::nullopt},
      {"1.", std::nullopt},
      {".1", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {" 1.2", std::nullopt},
      {"1.2 ", std::nullopt},
      {"1.-2", std::nullopt},
      {"main.exe", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VersionReading reading = ParseVersionText(c.text);
    EXPECT_EQ(reading.version, c.version);
    // The problem text is empty exactly when a version was read, and it is printed when that does
    // not hold.
    EXPECT_EQ(reading.problem.empty(), c.version.has_value()) << reading.problem;
  }
  // The text always has four fields, whatever the field values.
  EXPECT_EQ(VersionText(FileVersion{{10, 0, 19041, 1}}), "10.0.19041.1");
  // Fields compare as numbers, one by one: 9 is less than 10, though "9" comes after "10" as text.
  EXPECT_LT(FileVersion({{1, 9, 0, 0}}), FileVersion({{1, 10, 0, 0}}));  // numbers, not text
  EXPECT_LT(FileVersion({{1, 2, 3, 4}}), FileVersion({{1, 2, 3, 5}}));
}

// Each case either changes a field of PeImage before Build or damages the built bytes. It gives
// the version expected, or a piece of the problem text.
TEST(PeVersion, ReadsTheFixedFileInformationAndRefusesDamagedImages) {
  struct Case {
    const char* name;
    std::function<void(PeImage&)> change;  // of the sound image
    std::function<void(std::string&)> damage;  // of its bytes
    std::optional<FileVersion> version;
    const char* problem;  // part of the text when there is no version
  };
  // Writes value little-endian at byte offset at; at + 3 must be within bytes. Offset 0x3C of an
  // MZ header holds the PE header's offset, so 0xFFFFFFF0 there points far past the end.
  auto put32 = [](std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  const Case cases[] = {
      {"PE32", nullptr, nullptr, FileVersion{{1, 2, 3, 4}}, ""},
      {"PE32+", [](PeImage& i) { i.pe32_plus = true, i.version = {10, 0, 19041, 1}; }, nullptr,
       FileVersion{{10, 0, 19041, 1}}, ""},
      {"another resource type before the version", [](PeImage& i) { i.other_type_first = true; }, nullptr,
       FileVersion{{1, 2, 3, 4}}, ""},
      {"bytes after the image", [](PeImage& i) { i.trailer = std::string(5000, 'x'); }, nullptr,
       FileVersion{{1, 2, 3, 4}}, ""},
      {"text", nullptr, [](std::string& b) { b = "main contents\n"; }, std::nullopt, "no MZ header"},
      {"empty", nullptr, [](std::string& b) { b.clear(); }, std::nullopt, "beyond the end of the file"},
      {"MZ alone", nullptr, [](std::string& b) { b = "MZ"; }, std::nullopt, "beyond the end of the file"},
      {"PE header far away", nullptr, [&](std::string& b) { put32(b, 0x3C, 0xFFFFFFF0); }, std::nullopt,
       "beyond the end of the file"},
      {"no PE signature", nullptr, [](std::string& b) { b[0x41] = 'X'; }, std::nullopt, "no PE header"},
      {"unknown magic", [](PeImage& i) { i.magic = 0x107; }, nullptr, std::nullopt, "unknown magic"},
      {"no resource directory", [](PeImage& i) { i.resource_rva = 0; }, nullptr, std::nullopt,
       "no resource directory"},
      {"resource directory in no section", [](PeImage& i) { i.resource_rva = 0x9000; }, nullptr, std::nullopt,
       "in no section"},
      {"no version resource", [](PeImage& i) { i.resource_type = 3; }, nullptr, std::nullopt,
       "no version resource"},
      {"a name directory claiming 65535 entries", [](PeImage& i) { i.name_entries = 0xFFFF; }, nullptr,
       std::nullopt, "past the end of its section"},
      {"a name directory leading back to the root",
       [](PeImage& i) { i.language_offset = 0x80000000; }, nullptr, std::nullopt, "a directory where its data belongs"},
      {"version data outside every section", [](PeImage& i) { i.data_rva = 0x1F0000; }, nullptr, std::nullopt,
       "in no section"},
      {"another key", [](PeImage& i) { i.key = u"VS_VERSION_INFX"; }, nullptr, std::nullopt,
       "no VS_VERSION_INFO key"},
      {"wrong signature", [](PeImage& i) { i.signature = 0xFEEF04BC; }, nullptr, std::nullopt,
       "no fixed file information"},
      {"cut inside the version data", nullptr,
       [](std::string& b) { b.resize(PeImage::kResourceOffset + PeImage::kVersionData + 50); }, std::nullopt,
       "beyond the end of the file"},
  };
  // A fresh PeImage for each case, so one case's change never carries into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeImage image;
    if (c.change) c.change(image);
    std::string bytes = image.Build();
    if (c.damage) c.damage(bytes);
    VersionReading reading = ReadPeFileVersion(bytes);
    EXPECT_EQ(reading.version, c.version);
    // find("") answers 0, so for the sound cases, whose problem is "", this check always passes
    // and only the version counts.
    EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
    // Every prefix of the image is read safely and has no version.
    if (!c.change && !c.damage) {
      for (size_t length = 0; length < bytes.size(); ++length) {
        ASSERT_FALSE(ReadPeFileVersion(std::string_view(bytes).substr(0, length)).version) << length;
      }
    }
  }
}

}  // namespace
}  // namespace quillset::installer_service
