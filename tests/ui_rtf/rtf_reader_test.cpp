#include "ui/gtk/rtf/rtf_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quillset::ui::gtk::rtf {
namespace {

std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

// "{b i u s fs20 #RRGGBB Font sup}" with the non-default parts only.
std::string Tags(const RtfCharFormat& format) {
  std::vector<std::string> tags;
  if (format.bold) tags.push_back("b");
  if (format.italic) tags.push_back("i");
  if (format.underline) tags.push_back("u");
  if (format.strike) tags.push_back("s");
  if (format.half_points != 0) tags.push_back("fs" + std::to_string(format.half_points));
  if (format.color) {
    char color[8];
    std::snprintf(color, sizeof color, "#%06X", *format.color);
    tags.push_back(color);
  }
  if (!format.font.empty()) tags.push_back(format.font);
  if (format.script == RtfCharFormat::Script::kSuper) tags.push_back("sup");
  if (format.script == RtfCharFormat::Script::kSub) tags.push_back("sub");
  if (tags.empty()) return "";
  std::string out = "{";
  for (const std::string& tag : tags) out += (out.size() > 1 ? " " : "") + tag;
  return out + "}";
}

// One line per paragraph: "[center li=720 ...] " with the properties that are not the defaults,
// then every run as 'text' and its tags.
std::vector<std::string> Describe(const RtfDocument& document) {
  static const char* const kAlignNames[] = {"left", "center", "right", "justify"};
  std::vector<std::string> lines;
  for (const RtfParagraph& paragraph : document.paragraphs) {
    std::vector<std::string> properties;
    if (paragraph.align != RtfParagraph::Align::kLeft) {
      properties.push_back(kAlignNames[static_cast<int>(paragraph.align)]);
    }
    auto twips = [&](const char* name, int value) {
      if (value != 0) properties.push_back(std::string(name) + "=" + std::to_string(value));
    };
    twips("li", paragraph.left_indent_twips);
    twips("ri", paragraph.right_indent_twips);
    twips("fi", paragraph.first_line_twips);
    twips("sb", paragraph.space_before_twips);
    twips("sa", paragraph.space_after_twips);
    std::string line;
    if (!properties.empty()) {
      line = "[";
      for (const std::string& property : properties) line += (line.size() > 1 ? " " : "") + property;
      line += "] ";
    }
    for (const RtfRun& run : paragraph.runs) line += "'" + Escaped(run.text) + "'" + Tags(run.format);
    lines.push_back(line);
  }
  return lines;
}

TEST(RtfReader, ReadsTheSubset) {
  struct Case {
    const char* rtf;
    std::vector<std::string> paragraphs;
  };
  const Case cases[] = {
      // words: the space delimits and is not text; parameter 0 turns a property off
      {R"({\rtf1\b bold\b0  plain\par})", {"'bold'{b}' plain'"}},
      {R"({\rtf1\b\i\ul\strike all\ulnone\strike0 x\i0\ulw u\ul0\plain y})", {"'all'{b i u s}'x'{b i}'u'{b u}'y'"}},
      // groups restore formatting; equal neighbours merge into one run
      {R"({\rtf1 a{\b b{\i c}d}e})", {"'a''b'{b}'c'{b i}'d'{b}'e'"}},
      {R"({\rtf1 a{\b0 b}c{}d{\plain e}})", {"'abcde'"}},
      // symbols
      {R"({\rtf1 \\\{\}\~x\-y\_z\|})", {"'\\{}\xC2\xA0xy\xE2\x80\x91z'"}},
      {R"({\rtf1\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
       {"'\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D'"}},
      // Windows-1252 in escapes and in raw bytes, 0x80-0x9F included; NUL and controls dropped
      {"{\\rtf1\\ansicpg1252 \\'e9\\'80\\'93\\'94\\'9F\\'81\\'00\x01\xE9\\'4}",
       {"'\xC3\xA9\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D\xC5\xB8\xC2\x81\xC3\xA9'"}},
      // \u and its fallback: plain characters, escapes, \ucN, scoped by groups, ended by braces
      {R"({\rtf1 \u8217?s \u233\'e9x {\uc2\u8364 EUx}\u233 zz{\uc0\u233 y}})",
       {"'\xE2\x80\x99s \xC3\xA9x \xE2\x82\xACx\xC3\xA9z\xC3\xA9y'"}},
      {R"({\rtf1\uc3\u233 a{x}\u-24?})", {"'\xC3\xA9x\xEF\xBF\xA8'"}},
      // surrogate pairs join; a lone half is U+FFFD; units beyond 16 bits too
      {R"({\rtf1\u-10179?\u-8704?|\u-10179?x|\u-8704?|\u70000?|\u-10179?})",
       {"'\xF0\x9F\x98\x80|\xEF\xBF\xBDx|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD'"}},
      // paragraphs: properties kept until \pard, saved by groups, taken at the paragraph's end
      {R"({\rtf1\pard\qc\li720\ri360\fi-360\sb120\sa240 t\par x\par\pard y\par{\qr r\par}\qj j\par})",
       {"[center li=720 ri=360 fi=-360 sb=120 sa=240] 't'", "[center li=720 ri=360 fi=-360 sb=120 sa=240] 'x'",
        "'y'", "[right] 'r'", "[justify] 'j'"}},
      {R"({\rtf1 a\line b\tab c\cell\sect d\page\par e\row})", {"'a\\nb\\tc\\t'", "'d'", "", "'e'"}},
      // CR and LF are no text; a backslash before either ends the paragraph
      {"{\\rtf1 a\r\nb\\\nc\\\r\nd}", {"'ab'", "'c'", "'d'"}},
      // empty paragraphs stay; a last one without text does not
      {R"({\rtf1\par\par x\par{\b}})", {"", "", "'x'"}},
      // font and colour tables; colour 0 is "auto", unknown entries give the control's own
      {R"({\rtf1{\fonttbl{\f0\fswiss Arial;}{\f1\froman{\*\panose 02020603050405020304}Times New Roman ;})"
       R"(\f2 Courier\'e9;}{\colortbl;\red255\green0\blue0;\red0\green128\blue255;})"
       R"(\f1\cf1 r\cf2 b\cf0 a\cf9 z\f7 q\f2 c})",
       {"'r'{#FF0000 Times New Roman}'b'{#0080FF Times New Roman}'az'{Times New Roman}'q''c'{Courier\xC3\xA9}"}},
      {R"({\rtf1\fs20 a\super b\sub c\nosupersub d\fs-4 e{\v hidden}f})",
       {"'a'{fs20}'b'{fs20 sup}'c'{fs20 sub}'d'{fs20}'ef'"}},
      // skipped destinations; field results, list and numbering text show
      {R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}}{\*\generator W;}{\pict\wmetafile8 0102}{\header H})"
       R"({\footerr F}{\*\unknown U{\b V}}{\object X}{\footnote N}{\*\pn{\pntxtb P}})"
       R"({\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}{\listtext\'b7\tab}item{\pntext 1.}})",
       {"'link\xC2\xB7\\titem1.'"}},
      // unknown words are ignored; so is the word of an unknown group, not its text
      {R"({\rtf1\foo12 a{\mystery b}\zz-3 c})", {"'abc'"}},
      // binary data may hold braces
      {R"({\rtf1{\pict\bin3 }{}x}y\bin99 })", {"'y'"}},
      // parameters saturate instead of overflowing
      {R"({\rtf1\fs99999999999999999 a\par\li-99999999999999 b\par\ri4294967297\u99999999999999?c})",
       {"'a'{fs3276}", "[li=-31680] 'b'{fs3276}", "[li=-31680 ri=31680] '\xEF\xBF\xBD" "c'{fs3276}"}},
      // blanks before the document; text after it is ignored; a cut-short document keeps its text
      {" \r\n\t{\\rtf1 x}y", {"'x'"}},
      {R"({\rtf1 a{\b b)", {"'a''b'{b}"}},
      {R"({\rtf1 a\par}})", {"'a'"}},
      {"{\\rtf1 a\\", {"'a'"}},
      {"{\\rtf", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(ReadRtf(c.rtf)), c.paragraphs) << c.rtf;
  }
}

TEST(RtfReader, ReadsALicenceAsAWordProcessorWritesIt) {
  RtfDocument document = ReadRtf(testing::ReadFile(testing::SourcePath("tests/ui_rtf/licence.rtf")));
  EXPECT_THAT(Describe(document),
              ::testing::ElementsAre(
                  "[center sa=240] 'End-User Licence Agreement'{b fs32 #1F3863 Calibri}",
                  "[justify sa=160] 'Please read this agreement carefully. By installing the software you accept "
                  "the terms below; the licensor\xE2\x80\x99s caf\xC3\xA9 edition is included at no charge.'{fs22 "
                  "Calibri}",
                  "[sb=240 sa=60] '1.\\tGrant of licence'{b fs28 Arial}",
                  "[li=360 sa=160] 'You may install the software on one computer. The licensor\xE2\x80\x99s rights "
                  "are reserved; see '{fs22 Calibri}'the full terms'{u fs22 #0000FF Calibri}'.'{fs22 Calibri}",
                  "[sb=240 sa=60] '2.\\tNo warranty'{b fs28 Arial}",
                  "[li=360 sa=160] 'The software is provided \xE2\x80\x9C" "as is\xE2\x80\x9D, without warranty of "
                  "any kind.'{fs22 Calibri}"));
}

TEST(RtfReader, RefusesWhatIsNoDocument) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"", "not an RTF document"},
      {"Plain readme text", "not an RTF document"},
      {"{\\rt", "not an RTF document"},
      {"\\rtf1 {}", "not an RTF document"},
      {"x{\\rtf1}", "not an RTF document"},
      {"{\\rtf1" + std::string(kMaxRtfGroupDepth, '{'), "nesting deeper than 256 groups"},
      {"{\\rtf1 " + std::string(kMaxRtfBytes, 'a') + "}", "larger than the limit of 16 MiB"},
      // Pieces cost far more than their bytes: a document of little else is refused.
      {"{\\rtf1 " + Repeated("\\par", kMaxRtfPieces + 1) + "}", "more than 262144 runs, paragraphs and table entries"},
      {"{\\rtf1 " + Repeated("\\b x\\b0 x", kMaxRtfPieces / 2 + 1) + "}", "more than 262144"},
      {"{\\rtf1{\\colortbl" + std::string(kMaxRtfPieces + 1, ';') + "}}", "more than 262144"},
      {"{\\rtf1{\\fonttbl" + Repeated("\\f1 a;", kMaxRtfPieces + 1) + "}}", "more than 262144"},
  };
  for (const Case& c : cases) {
    try {
      ReadRtf(c.bytes);
      ADD_FAILURE() << "read " << c.bytes.substr(0, 40);
    } catch (const RtfError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message)) << c.bytes.substr(0, 40);
    }
  }
}

TEST(RtfReader, ReadsUpToTheLimits) {
  std::string deepest = "{\\rtf1" + std::string(kMaxRtfGroupDepth - 1, '{') + "x";
  EXPECT_EQ(Describe(ReadRtf(deepest)), std::vector<std::string>{"'x'"});

  std::string largest = "{\\rtf1 " + std::string(kMaxRtfBytes - 8, 'a') + "}";
  ASSERT_EQ(largest.size(), kMaxRtfBytes);
  RtfDocument document = ReadRtf(largest);
  ASSERT_EQ(document.paragraphs.size(), 1u);
  EXPECT_EQ(document.paragraphs[0].runs.at(0).text.size(), kMaxRtfBytes - 8);

  EXPECT_EQ(ReadRtf("{\\rtf1 " + Repeated("\\par", kMaxRtfPieces) + "}").paragraphs.size(), kMaxRtfPieces);

  // A font's name is cut after 31 characters, however many bytes they take: every group and
  // run would carry a copy of a longer one.
  const std::string thirty(30, 'N');
  EXPECT_EQ(Describe(ReadRtf("{\\rtf1{\\fonttbl{\\f1 " + thirty + "\\'e9 and more;}}\\f1 x}")),
            std::vector<std::string>{"'x'{" + thirty + "\u00e9}"});
}

TEST(RtfReader, RecognisesDocuments) {
  EXPECT_TRUE(LooksLikeRtf("{\\rtf1\\ansi}"));
  EXPECT_TRUE(LooksLikeRtf("\r\n {\\rtf"));
  EXPECT_FALSE(LooksLikeRtf(""));
  EXPECT_FALSE(LooksLikeRtf("{\\RTF1}"));
  EXPECT_FALSE(LooksLikeRtf("<html>{\\rtf1}"));
}

}  // namespace
}  // namespace quillset::ui::gtk::rtf
