// The HTML viewer of a dialog: which links the dialog takes from the viewer, and a page that
// asks to be followed by another; the window menu's About box; the Flash frame's movie.
#include <gtest/gtest.h>

#include "tests/dialogs/dialog_fixture.h"

namespace quillset::testing {
namespace {

// One dialog text serves both viewer tests. The tests read htmMain's CurrentFile and Caption
// properties, and they end the dialog by clicking btnNext.
constexpr const char* kPage =
    "object Page: TPoolTemplate\n"
    "  Caption = 'Read me'\n"
    "  ClientWidth = 400\n"
    "  ClientHeight = 300\n"
    "  object htmMain: THTMLViewer\n"
    "    Tag = 1\n"
    "  end\n"
    "  object btnNext: TButton\n"
    "    Tag = 1\n"
    "    Caption = 'Next'\n"
    "  end\n"
    "end\n";

// A single modal display runs two queued renderer callbacks. The first runs once the dialog is
// shown; the second runs after the meta refresh has been handled.
TEST_F(DialogTest, HtmlViewerTakesSoundsAndProgramsAndFollowsARefreshToItsTitle) {
  AddDialog("page", kPage);
  // index.htm is the page the viewer opens first, which page_before checks.
  WriteFile(fixture.DriveC("support/index.htm"), "<html><head><title>Index</title></head></html>");
  // The title tag here is upper case, yet caption_after still expects "Next page", so the title is
  // found whatever the tag case.
  WriteFile(fixture.DriveC("support/next.htm"), "<html><head><TITLE>Next page</TITLE></head></html>");
  // taken is what ClickLink returns: whether the dialog kept the link instead of leaving it to the
  // viewer. The second entry shows that an absolute path with a query suffix still counts as a
  // sound.
  struct Link {
    const char* target;
    bool taken;
  } links[] = {
      {"chime.wav", true},         // a sound beside the page
      {"C:\\tools\\setup.wav?x", true},
      {"http://example.com/", false},  // the viewer hands web and mail links on
      {"mailto:someone@example.com", false},
      {"other.htm", false},  // a page: the viewer follows it itself
  };
  // Filled in the order of links, so the check after the run can pair them index by index.
  std::vector<bool> taken;
  std::string page_before, page_after, caption_after;
  renderer.Then([&](HeadlessRenderer& r) {
    page_before = *r.Control("htmMain").Property("CurrentFile");
    for (const Link& link : links) taken.push_back(r.ClickLink("htmMain", link.target));
    // A file URL with a "C|" drive and an escaped dot must resolve to C:\support\next.htm, as
    // page_after checks.
    r.MetaRefresh("htmMain", 0, "file:///C|/support/next%2Ehtm");
    // The About box is the single message box counted after the run.
    r.About();
  });
  renderer.Then([&](HeadlessRenderer& r) {  // the refresh is due at the next turn of the loop
    page_after = *r.Control("htmMain").Property("CurrentFile");
    caption_after = *r.ShownWindow()->form().Property("Caption");
    r.Click("btnNext");
  });
  Run({{"Display Dialog", {"page", "R", "TRUE", "", "", ""}}});

  for (size_t i = 0; i < std::size(links); ++i) EXPECT_EQ(taken[i], links[i].taken) << links[i].target;
  EXPECT_EQ(page_before, "C:\\support\\index.htm");
  EXPECT_EQ(page_after, "C:\\support\\next.htm");
  EXPECT_EQ(caption_after, "Next page");
  ASSERT_EQ(renderer.message_boxes().size(), 1u);
  EXPECT_EQ(renderer.message_boxes()[0].caption, "Quillset Wizard");
  // rfind with position 0 is a prefix test: it yields 0 only when the text starts with that
  // string.
  EXPECT_EQ(renderer.message_boxes()[0].text.rfind("Quillset Wizard", 0), 0u);
  EXPECT_EQ(Var("R"), "NEXT");
}

// No index.htm is written, so the viewer shows a caption asking for one instead of a page.
TEST_F(DialogTest, HtmlViewerWithoutAPageSaysWhatToAdd) {
  AddDialog("page", kPage);
  std::string caption;
  renderer.Then([&](HeadlessRenderer& r) {
    caption = *r.Control("htmMain").Property("Caption");
    r.Click("btnNext");
  });
  Run({{"Display Dialog", {"page", "R", "TRUE", "", "", ""}}});
  EXPECT_EQ(caption, "Add an index.htm file to your project to display it here, along with any other additional "
                     "support/linked files.");
}

TEST_F(DialogTest, FlashFrameGetsItsMovieOnlyWhereItCanBePlayed) {
  AddDialog("movie", "object Movie: TPoolTemplate\n"
                     "  object flsMain: TFlashFrame\n"
                     "    Tag = 1\n"
                     "  end\n"
                     "  object btnNext: TButton\n"
                     "    Tag = 1\n"
                     "  end\n"
                     "end\n");
  // Case order matters because the movie file is never removed between cases. The first case must
  // run before any case writes the file. The last case still finds the file, but with no player
  // the Movie property stays empty and a caption is shown instead.
  struct Case {
    bool movie_there, plays;
    const char* movie;
    const char* caption;
  } cases[] = {
      {false, true, "", "Add a movie.swf file to your project to display it here."},
      {true, true, "C:\\support\\movie.swf", ""},
      {true, false, "", "Unable to play Flash movie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.movie_there ? "movie, " : "no movie, ") + (c.plays ? "player" : "no player"));
    if (c.movie_there) WriteFile(fixture.DriveC("support/movie.swf"), "FWS");
    renderer.SetPlaysMovies(c.plays);
    std::string movie, caption;
    renderer.Then([&](HeadlessRenderer& r) {
      movie = *r.Control("flsMain").Property("Movie");
      caption = *r.Control("flsMain").Property("Caption");
      r.Click("btnNext");
    });
    // Each iteration displays the dialog anew with a fresh callback.
    Run({{"Display Dialog", {"movie", "R", "TRUE", "", "", ""}}});
    EXPECT_EQ(movie, c.movie);
    EXPECT_EQ(caption, c.caption);
  }
}

}  // namespace
}  // namespace quillset::testing
