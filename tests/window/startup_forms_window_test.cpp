// The windows an interactive run shows while it loads its dialogs, drawn by the renderer and
// shown by a probe until the test lets it end: the splash picture ("setup.bmp") undecorated in
// the middle of the screen, as large as the picture and showing it, with the preparing window
// below and right of its centre but kept on the screen; without a picture the preparing window
// alone in the middle. The preparing window's bar shows how far the loading is.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/atspi/accessible.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/test_support.h"

namespace quillset::testing::atspi {
namespace {

// The screen run-under-display.sh gives the display.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kPreparingWidth = 369, kPreparingHeight = 89;

constexpr Colour kUpperHalf{0x20, 0x80, 0xC0}, kLowerHalf{0xE0, 0x40, 0x10};

TEST(StartupFormWindows, TheSplashInTheMiddleAndThePreparingWindowBelowItOnTheScreen) {
  struct Case {
    const char* what;
    std::optional<std::pair<int, int>> picture;
    int preparing_left, preparing_top;
  } cases[] = {
      {"no picture: the preparing window alone in the middle", std::nullopt, (kScreenWidth - kPreparingWidth) / 2,
       (kScreenHeight - kPreparingHeight) / 2},
      // Below the picture by 25 and right of its centre by 50.
      {"a small picture", std::pair(200, 100), kScreenWidth / 2 + 50, (kScreenHeight - 100) / 2 + 100 + 25},
      {"a tall picture: the preparing window stays 45 above the screen's bottom", std::pair(300, 800),
       kScreenWidth / 2 + 50, kScreenHeight - kPreparingHeight - 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir prefix;
    std::vector<std::string> argv = {BinPath("small_form_probe"), "startup", prefix / "stop"};
    if (c.picture) {
      const int height = c.picture->second;
      WriteFile(prefix / "setup.bmp", BitmapFile(c.picture->first, height, [&](int, int y) {
                  return y < height / 2 ? kUpperHalf : kLowerHalf;
                }));
      argv.push_back(prefix / "setup.bmp");
    }
    RunningProgram probe(argv, {{"QUILLSET_PREFIX", prefix.path()}});
    AccessibleApp app(probe);

    Rect preparing = app.Window("Quillset Wizard").ScreenExtents();
    EXPECT_EQ(preparing.x, c.preparing_left);
    EXPECT_EQ(preparing.y, c.preparing_top);
    EXPECT_EQ(preparing.width, kPreparingWidth);
    EXPECT_EQ(preparing.height, kPreparingHeight);
    EXPECT_EQ(app.Find("Label1").Name(),
              "Quillset is preparing the Quillset Wizard which will install this application. Please wait.");
    // 2 of 4: the bar tells a screen reader the fraction done.
    EXPECT_DOUBLE_EQ(app.Find("ProgressBar").Value(), 0.5);

    if (c.picture) {
      const int width = c.picture->first, height = c.picture->second;
      Rect splash = app.Find("SetupSplash").ScreenExtents();
      EXPECT_EQ(splash.x, (kScreenWidth - width) / 2);
      EXPECT_EQ(splash.y, (kScreenHeight - height) / 2);
      EXPECT_EQ(splash.width, width);
      EXPECT_EQ(splash.height, height);
      // The picture fills the splash the right way up.
      WaitUntil(
          [&] {
            BitmapPixels shown = PictureOfScreen(splash.x, splash.y, width, height, prefix / "splash.bmp");
            const Colour upper = shown.At(width / 2, height / 4), lower = shown.At(width / 2, 3 * height / 4);
            if (upper == kUpperHalf && lower == kLowerHalf) return true;
            throw std::runtime_error("the upper half shows " + Describe(upper) + ", the lower half " + Describe(lower));
          },
          kDefaultTimeout, "the splash to show its picture");
    }
    WriteFile(prefix / "stop", "");
    EXPECT_EQ(probe.WaitForExit(), 0) << probe.Err();
  }
}

}  // namespace
}  // namespace quillset::testing::atspi
