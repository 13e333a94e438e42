// The HTML viewer's page: read, decoded, laid out and drawn onto an image surface without a
// display, then checked through its pixels, its links and its visible text.
#include "ui/gtk/html/html_document.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/test_support.h"

namespace quillset::ui::gtk {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Every page is laid out and drawn at this width, so the pixel places described for kPage hold.
constexpr int kWidth = 400;

// Top to bottom, each at a known place: a red box at x 100..150, y 0..30; a link in the band
// y 30..50; a green picture at x 0..20, y 50..60; then ordinary content.
constexpr char kPage[] = R"(<html><head><title>  Welcome
 to Setup </title></head>
<body style="margin:0">
<div style="margin-left:100px;width:50px;height:30px;background-color:#ff0000"></div>
<div style="height:20px"><a href="next.htm">Next page</a></div>
<img src="dot.png" style="display:block">
<h1>Heading</h1>
<p>First paragraph.</p>
<ul><li>one</li><li>two</li></ul>
<table border=1><tr><td>cell A</td><td>cell B</td></tr></table>
</body></html>)";

// A 20 x 10 picture of one colour, written by gdk-pixbuf.
void WritePicture(const std::string& path, uint32_t rgba) {
  // 8 bits per sample with alpha, 20 by 10 pixels. gdk_pixbuf_fill takes 0xRRGGBBAA, so 0x00FF00FF
  // is opaque green.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 20, 10);
  gdk_pixbuf_fill(pixbuf, rgba);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixbuf);
}

// The top of the page drawn on white.
class Rendered {
 public:
  // The RGB24 surface is painted white before the page is drawn, so HasInk can treat any pixel
  // that is not white as drawn content.
  Rendered(HtmlDocument& page, int height) : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height)) {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    page.Draw(cr, 0, 0, kWidth, height);
    cairo_destroy(cr);
    // Flushing before pixels are read straight from the buffer makes sure all drawing has reached
    // it.
    cairo_surface_flush(surface_);
  }
  ~Rendered() { cairo_surface_destroy(surface_); }
  // A copy would destroy the same surface twice, so copying is deleted.
  Rendered(const Rendered&) = delete;
  Rendered& operator=(const Rendered&) = delete;

  // Rows lie stride bytes apart. RGB24 keeps each pixel in 32 bits with the top byte unused, so
  // the mask leaves 0xRRGGBB.
  uint32_t Rgb(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  // Looks at the half-open rectangle [left, right) by [top, bottom) and stops at the first pixel
  // that is not white.
  bool HasInk(int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (Rgb(x, y) != 0xFFFFFF) return true;
      }
    }
    return false;
  }

 private:
  // Owned by this object and destroyed in the destructor.
  cairo_surface_t* surface_;
};

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

class HtmlDocumentTest : public ::testing::Test {
 protected:
  // Writes the bytes into the temporary folder and returns the path as a string, ready for
  // HtmlDocument's constructor.
  std::string Page(const std::string& name, const std::string& bytes) {
    WriteFile(folder_ / name, bytes);
    return folder_ / name;
  }

  TempDir folder_;
};

TEST_F(HtmlDocumentTest, DrawsThePageWithItsBoxPictureAndText) {
  // Written before the document is made, so the picture is already there whenever the page loads
  // it.
  WritePicture(folder_ / "dot.png", 0x00FF00FF);
  HtmlDocument page(Page("index.htm", kPage));
  page.Layout(kWidth, 300);
  // The newline and the extra spaces in the title collapse to single spaces and are trimmed at
  // both ends.
  EXPECT_EQ(page.title(), "Welcome to Setup");
  EXPECT_EQ(page.width(), kWidth);
  ASSERT_GT(page.height(), 150);
  const Rendered image(page, page.height());

  // Samples just inside the red box's corners and just outside its left, right and bottom edges;
  // (125, 31) is one row below it.
  EXPECT_EQ(image.Rgb(101, 1), 0xFF0000u);
  EXPECT_EQ(image.Rgb(149, 29), 0xFF0000u);
  EXPECT_EQ(image.Rgb(99, 15), 0xFFFFFFu);
  EXPECT_EQ(image.Rgb(151, 15), 0xFFFFFFu);
  EXPECT_EQ(image.Rgb(125, 31), 0xFFFFFFu);
  // (10, 55) lies inside the 20 by 10 picture at y 50..60, and (21, 55) lies just right of it.
  EXPECT_EQ(image.Rgb(10, 55), 0x00FF00u);
  EXPECT_EQ(image.Rgb(21, 55), 0xFFFFFFu);
  EXPECT_TRUE(image.HasInk(0, 30, 100, 50)) << "the link's text";
  // The link's text ends well before x 200, so the rest of its band stays white.
  EXPECT_FALSE(image.HasInk(200, 30, kWidth, 50));
  EXPECT_TRUE(image.HasInk(0, 60, kWidth, page.height())) << "the heading, paragraphs, list and table";
  // Block elements each end in a newline, and the cells of one table row are joined by a space.
  EXPECT_EQ(page.VisibleText(), "Next page\nHeading\nFirst paragraph.\none\ntwo\ncell A cell B\n");
}

TEST_F(HtmlDocumentTest, FindsTheLinkOnlyWhereItIs) {
  HtmlDocument page(Page("index.htm", kPage));
  page.Layout(kWidth, 300);
  struct Case {
    int x, y;
    bool over_link;
  };
  // (5, 40) and (40, 40) fall on the link text, and (300, 40) is in its band but past the text.
  // (125, 15) is in the red box, (5, 55) on the picture, and (5, 140) in later content.
  for (const Case& c : {Case{5, 40, true}, Case{40, 40, true}, Case{300, 40, false}, Case{125, 15, false},
                        Case{5, 55, false}, Case{5, 140, false}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(page.MouseMove(c.x, c.y), c.over_link);
    EXPECT_EQ(page.Click(c.x, c.y), c.over_link ? std::optional<std::string>("next.htm") : std::nullopt);
  }
  // Ends the hover; nothing is checked after it.
  page.MouseLeave();
}

TEST_F(HtmlDocumentTest, HeightFollowsContentAndWidth) {
  const std::string paragraph = "<p>Some words that fill a line of the page and wrap when the page is narrow.</p>";
  HtmlDocument short_page(Page("short.htm", paragraph));
  HtmlDocument long_page(Page("long.htm", paragraph + paragraph + paragraph));
  short_page.Layout(kWidth, 300);
  long_page.Layout(kWidth, 300);
  EXPECT_GT(short_page.height(), 0);
  // Three paragraphs must be more than twice as tall as one.
  EXPECT_GT(long_page.height(), 2 * short_page.height());
  const int wide = short_page.height();
  // Laying out again at 100 pixels wide makes the same text wrap into more lines. Layout can be
  // called again on one document.
  short_page.Layout(100, 300);
  EXPECT_GT(short_page.height(), wide);
}

// Each case's bytes are written as page.htm, and the visible text is compared as UTF-8. Bytes that
// do not form valid UTF-8 are read as Windows-1252, valid UTF-8 is kept, a byte-order mark is
// dropped, a declared charset takes precedence, and a NUL shows as a space.
TEST_F(HtmlDocumentTest, ReadsWindows1252WhereTheBytesAreNotUtf8) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"<p>Caf\xE9 \x93quoted\x94 \x80 5</p>", "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC 5\n"},
      {"<p>Caf\xC3\xA9 stays UTF-8</p>", "Caf\xC3\xA9 stays UTF-8\n"},
      {"\xEF\xBB\xBF<p>after a byte order mark</p>", "after a byte order mark\n"},
      // a declared code page wins over bytes that happen to be valid UTF-8
      {"<meta charset=windows-1252><p>\xC3\xA9</p>", "\xC3\x83\xC2\xA9\n"},
      {"<p>a\xC3</p><p>b\xF0\x9F</p>", "a\xC3\x83\nb\xC3\xB0\xC5\xB8\n"},
      {std::string("<p>nul\0byte</p>", 15), "nul byte\n"},
  };
  for (const Case& c : cases) {
    HtmlDocument page(Page("page.htm", c.bytes));
    page.Layout(kWidth, 300);
    EXPECT_EQ(page.VisibleText(), c.text) << c.bytes;
  }
}

// Only an http-equiv of Refresh, in any letter case, yields a MetaRefresh; a content-type meta
// with the same kind of content yields none.
TEST_F(HtmlDocumentTest, FindsTheMetaRefresh) {
  HtmlDocument page(Page("index.htm", R"(<HEAD><META HTTP-EQUIV="Refresh" CONTENT="3; URL=next.htm"></HEAD>)"));
  EXPECT_EQ(page.meta_refresh(), (MetaRefresh{3, "next.htm"}));
  HtmlDocument plain(Page("plain.htm", R"(<meta http-equiv="content-type" content="5; url=no.htm"><p>x</p>)"));
  EXPECT_EQ(plain.meta_refresh(), std::nullopt);
}

// The delay may be followed by ';' or ','; "url=" is optional in any case, and quotes around the
// target are removed. 1.5 truncates to 1, and a huge delay is capped at 86400. No leading number,
// empty content or a negative delay gives nullopt.
TEST(ParseRefreshContent, Table) {
  struct Case {
    std::string content;
    std::optional<MetaRefresh> refresh;
  };
  const Case cases[] = {
      {"5; url=next.htm", MetaRefresh{5, "next.htm"}},
      {"0;URL=Next Page.htm", MetaRefresh{0, "Next Page.htm"}},
      {" 2 ; Url = 'quoted.htm' ", MetaRefresh{2, "quoted.htm"}},
      {"1, url=\"double.htm\"", MetaRefresh{1, "double.htm"}},
      {"3; page.htm", MetaRefresh{3, "page.htm"}},
      {"7", MetaRefresh{7, ""}},
      {"1.5; url=x.htm", MetaRefresh{1, "x.htm"}},
      {"99999999999999999999; url=x.htm", MetaRefresh{86400, "x.htm"}},
      {"url=x.htm", std::nullopt},
      {"", std::nullopt},
      {"-1; url=x.htm", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRefreshContent(c.content), c.refresh) << c.content;
}

TEST(LinkedFile, Table) {
  struct Case {
    std::string link;
    std::optional<std::filesystem::path> file;
  };
  const Case cases[] = {
      {"next.htm", "/setup/next.htm"},
      {"sub\\page.htm#part", "/setup/sub/page.htm"},
      {"my%20page.htm?x=1", "/setup/my page.htm"},
      {"file:///tmp/page.htm", "/tmp/page.htm"},
      {"/abs/page.htm", "/abs/page.htm"},
      {"http://example.com/", std::nullopt},
      {"MAILTO:someone@example.com", std::nullopt},
      {"#top", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkedFile(c.link, "/setup"), c.file) << c.link;
}

// Construction must throw HtmlError. The reason only has to appear within the message, since a
// message may carry more text.
TEST_F(HtmlDocumentTest, RefusesPagesItCannotShowWithTheReason) {
  const std::string missing = folder_ / "missing.htm";
  struct Case {
    std::string file;
    std::string reason;
  };
  const Case cases[] = {
      {missing, "could not open the page " + missing + ": No such file or directory"},
      {folder_.path(), "could not read the page " + folder_.path()},
      {Page("large.htm", std::string(kMaxPageBytes + 1, 'a')), "is larger than 16 MiB"},
      {Page("deep.htm", Repeated("<div>", 100'000)), "nests elements deeper than 512 levels"},
      {Page("tables.htm", Repeated("<table><tr><td>", 11)), "nests tables, floats or inline blocks deeper than 10 levels"},
      {Page("floats.htm", Repeated("<div style='float:left'>", 11)), "nests tables, floats or inline blocks deeper"},
  };
  for (const Case& c : cases) {
    try {
      HtmlDocument page(c.file);
      ADD_FAILURE() << c.file << " was read";
    } catch (const HtmlError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

// Nothing is compared: each page must load, lay out, draw and answer the mouse and text calls
// without throwing.
TEST_F(HtmlDocumentTest, SurvivesHostilePages) {
  const std::string pages[] = {
      Repeated("<p><span>w</span>", 50'000),
      Repeated("<div>", 400) + Repeated("<table><tr><td>", 10) + "deep",
      "<table><td><tr><li><p><table></div></span><b><i></b></i><img src=missing.png><img src=broken.png>",
      "<<<>>></<//><!-- unterminated <script>never closed",
      "<style>@import url(loop.css); p { color: red; width: 1e9px; font-size: 99999px }</style><p>x",
      "<ol><li>a<li>b</ol><ul style='list-style-image:url(broken.png)'><li>c</ul>",
  };
  // A file with a PNG signature and no real image data, beside a stylesheet that imports itself.
  WriteFile(folder_ / "broken.png", "\x89PNG\r\n\x1a\nnot really");
  WriteFile(folder_ / "loop.css", "@import url(loop.css); body { background: url(broken.png) }");
  for (const std::string& bytes : pages) {
    HtmlDocument page(Page("hostile.htm", bytes));
    page.Layout(kWidth, 300);
    const Rendered image(page, 300);
    page.MouseMove(10, 10);
    page.Click(10, 10);
    page.VisibleText();
  }
}

}  // namespace
}  // namespace quillset::ui::gtk
