// Windows bitmap files for the window tests: pictures the setups show (a splash, a glyph) made
// pixel by pixel, and pictures of the screen read back pixel by pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quillset::testing {

struct Colour {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};
std::string Describe(const Colour& colour);  // "rgb(32, 128, 192)"

// A 24-bit bitmap file, stored bottom up as such files usually are; (0, 0) is the top left.
std::string BitmapFile(int width, int height, const std::function<Colour(int x, int y)>& pixel);

// The size and pixels of a 24- or 32-bit bitmap file, stored either way up.
class BitmapPixels {
 public:
  explicit BitmapPixels(std::string file);
  int width() const { return width_; }
  int height() const { return height_; }
  Colour At(int x, int y) const;  // (0, 0) is the top left

 private:
  std::string file_;
  int width_, height_;
  bool bottom_up_;
  size_t data_, bytes_per_pixel_, stride_;
};

// A picture of that part of the screen, taken by the screenshot program into `file`.
BitmapPixels PictureOfScreen(int x, int y, int width, int height, const std::string& file);

}  // namespace quillset::testing
