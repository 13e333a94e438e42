/*
 * Shows the startup windows: an optional splash picture centred on the screen and a preparing form
 * with a progress bar, both built from fixed form text, shown by the constructor and hidden by the
 * destructor. Each change in the constructor, SetRange, Step and the destructor ends with
 * ProcessPending so the renderer applies it at once. BitmapSize checks the splash picture and
 * gives its size; PictureData wraps its bytes in the form the Image's Picture.Data property takes.
 */
#include "ui/startup_forms.h"

#include <algorithm>
#include <cstring>

#include "ui/forms/form_reader.h"

namespace quillset::ui {
namespace {

constexpr const char* kSplashForm =
    "object SetupSplash: TForm\n"
    "  BorderStyle = bsNone\n"
    "  object Image: TImage\n"
    "    AutoSize = True\n"
    "  end\n"
    "end\n";

constexpr const char* kPreparingForm =
    "object SetupInit: TForm\n"
    "  BorderStyle = bsSingle\n"
    "  BorderIcons = []\n"
    "  ClientWidth = 369\n"
    "  ClientHeight = 89\n"
    "  Font.Name = 'Tahoma'\n"
    "  Font.Height = -11\n"
    "  object Label1: TLabel\n"
    "    Left = 56\n    Top = 16\n    Width = 297\n    Height = 33\n    AutoSize = False\n    WordWrap = True\n"
    "  end\n"
    "  object Image1: TImage\n"
    "    Left = 16\n    Top = 16\n    Width = 32\n    Height = 32\n"
    "  end\n"
    "  object Image2: TImage\n"
    "    Left = 16\n    Top = 16\n    Width = 32\n    Height = 32\n"
    "  end\n"
    "  object ProgressBar: TProgressBar\n"
    "    Left = 16\n    Top = 56\n    Width = 337\n    Height = 17\n"
    "  end\n"
    "end\n";

// Reads four bytes at offset, lowest first, without a bounds check: callers must keep offset + 4
// within bytes.
int32_t ReadInt32(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  return static_cast<int32_t>(value);
}

// A picture as dialog files store it: the picture class's name, then for a bitmap its size and
// the file's bytes.
std::string PictureData(const std::string& bitmap_file) {
  std::string data = "\x07TBitmap";
  uint32_t size = static_cast<uint32_t>(bitmap_file.size());
  // The byte count follows as four bytes, lowest first, then the file itself.
  for (size_t i = 0; i < 4; ++i) data += static_cast<char>((size >> (8 * i)) & 0xFF);
  return data + bitmap_file;
}

}  // namespace

std::optional<std::pair<int, int>> BitmapSize(std::string_view bitmap_file) {
  // 26 bytes cover the width and height fields read at offsets 18 and 22, four bytes each.
  if (bitmap_file.size() < 26 || bitmap_file.substr(0, 2) != "BM") return std::nullopt;
  int32_t width = ReadInt32(bitmap_file, 18), height = ReadInt32(bitmap_file, 22);
  // INT32_MIN is refused because negating it below would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  return std::pair<int, int>(width, height < 0 ? -height : height);  // a negative height runs top down
}

StartupForms::StartupForms(platform::Renderer& renderer, const script::MessageTable& messages,
                           const platform::OsVersion& os, const std::optional<std::string>& splash_picture)
    : renderer_(renderer) {
  const platform::ScreenSize screen = renderer.Screen();
  preparing_ = std::make_unique<model::Form>(forms::ReadForm(kPreparingForm, "SetupInit"));
  model::Control& preparing = preparing_->root();
  preparing.Set("Caption", messages.Get(script::kMsgWizard));
  preparing_->Find("Label1")->Set("Caption", messages.Get(script::kMsgPreparing));
  // newer is true for 5.1 and later and false for 5.0 and earlier; it picks which of the two
  // stacked images shows.
  const bool newer = os.major > 5 || (os.major == 5 && os.minor != 0);
  preparing_->Find("Image1")->SetBool("Visible", newer);
  preparing_->Find("Image2")->SetBool("Visible", !newer);
  const int64_t width = preparing.Int("ClientWidth"), height = preparing.Int("ClientHeight");

  // A picture that BitmapSize rejects is dropped, and the preparing form is centred as if none was
  // given.
  std::optional<std::pair<int, int>> size = splash_picture ? BitmapSize(*splash_picture) : std::nullopt;
  if (size) {
    splash_ = std::make_unique<model::Form>(forms::ReadForm(kSplashForm, "SetupSplash"));
    model::Control& splash = splash_->root();
    auto [picture_width, picture_height] = *size;
    splash.SetInt("Width", picture_width);
    splash.SetInt("Height", picture_height);
    splash.SetInt("Left", (screen.width - picture_width) / 2);
    splash.SetInt("Top", (screen.height - picture_height) / 2);
    model::Control& image = *splash_->Find("Image");
    image.SetInt("Width", picture_width);
    image.SetInt("Height", picture_height);
    image.SetBinary("Picture.Data", PictureData(*splash_picture));
    splash_window_ = renderer.CreateWindow(splash, input_);
    splash_->Attach(splash_window_.get());
    splash_window_->Show();
    // Example on a 1024 by 768 screen with a 400 by 300 picture: the splash sits at 312,234; the
    // preparing form gets Left min(562, 630) = 562 and Top min(559, 634) = 559, the min keeping it
    // on screen.
    int64_t left = splash.Int("Left") + picture_width / 2 + 50;
    int64_t top = splash.Int("Top") + picture_height + 25;
    preparing.SetInt("Top", std::min(top, screen.height - height - 45));
    preparing.SetInt("Left", std::min(left, screen.width - width - 25));
  } else {
    preparing.SetInt("Left", (screen.width - width) / 2);
    preparing.SetInt("Top", (screen.height - height) / 2);
  }
  preparing_window_ = renderer.CreateWindow(preparing, input_);
  preparing_->Attach(preparing_window_.get());
  preparing_window_->Show();
  // Both windows are drawn before startup work continues.
  renderer_.ProcessPending();
}

StartupForms::~StartupForms() {
  // Windows are hidden and the hide processed before the forms are detached from them.
  preparing_window_->Hide();
  if (splash_window_) splash_window_->Hide();
  renderer_.ProcessPending();
  preparing_->Attach(nullptr);
  if (splash_) splash_->Attach(nullptr);
}

void StartupForms::SetRange(int64_t count) {
  model::Control& bar = *preparing_->Find("ProgressBar");
  bar.SetInt("Min", 0);
  bar.SetInt("Max", count);
  // Position starts at 1, not 0, so the bar shows one step done as soon as the range is set.
  bar.SetInt("Position", 1);
  renderer_.ProcessPending();
}

void StartupForms::Step() {
  model::Control& bar = *preparing_->Find("ProgressBar");
  bar.SetInt("Position", bar.Int("Position") + 1);
  renderer_.ProcessPending();
}

}  // namespace quillset::ui
