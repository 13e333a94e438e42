/*
 * Builds 24-bit Windows bitmap files pixel by pixel, and reads pixels back from 24- or 32-bit
 * ones. BitmapFile and BitmapPixels share Stride, so rows written by one are found at the same
 * offsets by the other. Both flip rows for bottom-up storage so that (0, 0) is always the top
 * left. PictureOfScreen runs the screenshot program into a file and parses that file with
 * BitmapPixels.
 */
#include "tests/support/bitmap_file.h"

#include <stdexcept>

#include "tests/support/test_support.h"

namespace quillset::testing {
namespace {

// Writes the value little-endian into `size` bytes. The string must already be long enough, as
// BitmapFile sizes it in advance.
void Put(std::string& bytes, size_t offset, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads a little-endian value. at() throws std::out_of_range when the string is shorter than the
// field.
uint32_t Get(const std::string& bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(offset + i))) << (8 * i);
  return value;
}

// Rows are padded to whole 32-bit words.
size_t Stride(int width, size_t bytes_per_pixel) {
  // Example: width 5 at 3 bytes is 15 bytes, which rounds up to 16.
  return (static_cast<size_t>(width) * bytes_per_pixel + 3) & ~size_t{3};
}

}  // namespace

std::string Describe(const Colour& colour) {
  using std::to_string;
  return "rgb(" + to_string(colour.red) + ", " + to_string(colour.green) + ", " + to_string(colour.blue) + ")";
}

std::string BitmapFile(int width, int height, const std::function<Colour(int x, int y)>& pixel) {
  const size_t stride = Stride(width, 3);
  // 54 header bytes (a 14-byte file header plus a 40-byte info header), then the rows. The zero
  // fill leaves compression, the unset header fields and the row padding at 0.
  std::string file(54 + stride * static_cast<size_t>(height), '\0');
  file[0] = 'B';
  file[1] = 'M';
  Put(file, 2, static_cast<uint32_t>(file.size()), 4);
  Put(file, 10, 54, 4);
  Put(file, 14, 40, 4);
  Put(file, 18, static_cast<uint32_t>(width), 4);
  Put(file, 22, static_cast<uint32_t>(height), 4);
  Put(file, 26, 1, 2);
  Put(file, 28, 24, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Colour colour = pixel(x, y);
      // Row y from the top is stored as row height-1-y. In a 2-row picture, y = 0 lands in the
      // second stored row.
      const size_t at = 54 + stride * static_cast<size_t>(height - 1 - y) + 3 * static_cast<size_t>(x);
      file[at] = static_cast<char>(colour.blue);
      file[at + 1] = static_cast<char>(colour.green);
      file[at + 2] = static_cast<char>(colour.red);
    }
  }
  return file;
}

BitmapPixels::BitmapPixels(std::string file) : file_(std::move(file)) {
  // The headers read below need at least 54 bytes and the "BM" signature.
  if (file_.size() < 54 || file_.compare(0, 2, "BM") != 0) throw std::runtime_error("not a bitmap file");
  data_ = Get(file_, 10, 4);
  width_ = static_cast<int32_t>(Get(file_, 18, 4));
  const auto height = static_cast<int32_t>(Get(file_, 22, 4));
  // A negative height marks a top-down file, and its magnitude is the row count.
  bottom_up_ = height > 0;
  height_ = bottom_up_ ? height : -height;
  // Bits per pixel divided by 8: 24 gives 3 and 32 gives 4. Any other depth is rejected.
  bytes_per_pixel_ = Get(file_, 28, 2) / 8;
  if (bytes_per_pixel_ != 3 && bytes_per_pixel_ != 4) throw std::runtime_error("not a 24- or 32-bit bitmap");
  stride_ = Stride(width_, bytes_per_pixel_);
}

Colour BitmapPixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("a pixel outside the bitmap");
  const size_t row = static_cast<size_t>(bottom_up_ ? height_ - 1 - y : y);
  // data_ is the pixel offset taken from the header rather than a fixed 54, so files with larger
  // headers still read correctly.
  const size_t at = data_ + stride_ * row + bytes_per_pixel_ * static_cast<size_t>(x);
  auto byte = [&](size_t offset) { return static_cast<uint8_t>(file_.at(at + offset)); };
  // Both depths store blue, green, red in the first three bytes. The fourth byte of a 32-bit pixel
  // is ignored.
  return {byte(2), byte(1), byte(0)};
}

BitmapPixels PictureOfScreen(int x, int y, int width, int height, const std::string& file) {
  ProcessResult taken = RunProcess({BinPath("screenshot"), file, std::to_string(x), std::to_string(y),
                                    std::to_string(width), std::to_string(height)});
  if (taken.exit_code != 0) throw std::runtime_error("screenshot: " + taken.err);
  return BitmapPixels(ReadFile(file));
}

}  // namespace quillset::testing
