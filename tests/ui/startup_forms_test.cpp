// The windows shown while a setup loads its dialogs: the splash picture placed in the middle of
// the screen with the preparing window below and to the right of its centre (kept on screen), or
// the preparing window alone in the middle; its bar counts the dialogs.
#include "ui/startup_forms.h"

#include <gtest/gtest.h>

#include "tests/support/ui/headless_renderer.h"

namespace quillset::ui {
namespace {

// A bitmap file's header as far as its size: "BM", sizes and offsets, then the info header.
std::string Bitmap(int32_t width, int32_t height) {
  std::string file(54, '\0');
  file[0] = 'B';
  file[1] = 'M';
  auto put = [&](size_t offset, int32_t value) {
    for (size_t i = 0; i < 4; ++i) file[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
  };
  put(14, 40);
  put(18, width);
  put(22, height);
  return file;
}

TEST(StartupForms, BitmapSizeReadsTheHeader) {
  struct Case {
    std::string file;
    std::optional<std::pair<int, int>> size;
  } cases[] = {
      {Bitmap(400, 300), std::pair(400, 300)},
      {Bitmap(400, -300), std::pair(400, 300)},  // stored top down
      {Bitmap(0, 300), std::nullopt},
      {Bitmap(400, 300).substr(0, 25), std::nullopt},
      {"GIF89a" + std::string(40, '\0'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BitmapSize(c.file), c.size);
}

int Int(const model::Form& form, const char* property) { return std::stoi(*form.root().Get(property)); }

TEST(StartupForms, SplashInTheMiddleAndThePreparingWindowBelowItOnScreen) {
  testing::HeadlessRenderer renderer;
  script::MessageTable messages;
  struct Case {
    int screen_width, width, height;
    int preparing_left, preparing_top;
  } cases[] = {
      // 300 x 200 centred at 362,284: preparing at 362 + 150 + 50, 284 + 200 + 25.
      {1024, 300, 200, 562, 509},
      // A tall picture pushes the preparing window up to the screen's bottom less its height and 45.
      {1024, 300, 700, 562, 768 - 89 - 45},
      // On a narrow screen it stops at the right edge less its width and 25.
      {800, 300, 200, 800 - 369 - 25, 509},
  };
  for (const Case& c : cases) {
    renderer.SetScreen({c.screen_width, 768});
    StartupForms forms(renderer, messages, platform::OsVersion{}, Bitmap(c.width, c.height));
    ASSERT_NE(forms.splash(), nullptr);
    EXPECT_EQ(Int(*forms.splash(), "Left"), (c.screen_width - c.width) / 2);
    EXPECT_EQ(Int(forms.preparing(), "Left"), c.preparing_left) << c.width << "x" << c.height;
    EXPECT_EQ(Int(forms.preparing(), "Top"), c.preparing_top) << c.width << "x" << c.height;
  }
}

TEST(StartupForms, PreparingWindowAloneCountsTheDialogsAndGoesWithTheForms) {
  testing::HeadlessRenderer renderer;
  script::MessageTable messages;
  uintptr_t handle = 0;
  {
    StartupForms forms(renderer, messages, platform::OsVersion{}, std::nullopt);
    EXPECT_EQ(forms.splash(), nullptr);
    EXPECT_EQ(Int(forms.preparing(), "Left"), (1024 - 369) / 2);
    EXPECT_EQ(*forms.preparing().root().Get("Caption"), "Quillset Wizard");
    EXPECT_EQ(*forms.preparing().Find("Label1")->Get("Caption"), messages.Get(script::kMsgPreparing));
    forms.SetRange(3);
    forms.Step();
    EXPECT_EQ(*forms.preparing().Find("ProgressBar")->Get("Max"), "3");
    EXPECT_EQ(*forms.preparing().Find("ProgressBar")->Get("Position"), "2");
    handle = renderer.ShownWindow()->Handle();
    EXPECT_TRUE(renderer.WindowOf(handle).Visible());
  }
  EXPECT_EQ(renderer.ShownWindow(), nullptr);
}

}  // namespace
}  // namespace quillset::ui
