#include "ui/forms/extended_float.h"

#include <bit>
#include <cmath>
#include <limits>

namespace quillset::ui::forms {

namespace {

constexpr int kBias = 16383;
constexpr int kDoubleQuantumExponent = -1074;  // the weight of the last bit of a denormal double
constexpr int kDoubleMinExponent = -1022;      // of the smallest normal double

// significand * 2^scale, rounded once to the nearest double (ties to even).
double Scale(uint64_t significand, int scale) {
  const int top = 63 - std::countl_zero(significand);
  if (scale + top >= kDoubleMinExponent || scale >= kDoubleQuantumExponent) {
    // A normal result, or a denormal that holds every bit: converting the significand is the
    // only rounding and ldexp is exact (or overflows to infinity, as rounding would).
    return std::ldexp(static_cast<double>(significand), scale);
  }
  // A denormal result with bits below the last place: round the shifted-out part by hand, since
  // rounding to 53 bits first and to the denormal's width after could round twice.
  const int shift = kDoubleQuantumExponent - scale;
  if (shift > 64) return 0;  // below half the smallest denormal
  const uint64_t kept = shift == 64 ? 0 : significand >> shift;
  const uint64_t dropped = shift == 64 ? significand : significand & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  const bool up = dropped > half || (dropped == half && (kept & 1) != 0);
  return std::ldexp(static_cast<double>(kept + (up ? 1 : 0)), kDoubleQuantumExponent);
}

}  // namespace

double ExtendedToDouble(const std::array<uint8_t, 10>& bytes) {
  uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | bytes[i];
  const int exponent = ((bytes[9] & 0x7F) << 8) | bytes[8];
  double magnitude;
  if (exponent == 0x7FFF) {
    // The integer bit does not count here: without it these are the "pseudo" forms of the same.
    magnitude = (significand << 1) == 0 ? std::numeric_limits<double>::infinity()
                                        : std::numeric_limits<double>::quiet_NaN();
  } else if (significand == 0) {
    magnitude = 0;
  } else {
    // Denormals share the exponent of the smallest normal numbers.
    magnitude = Scale(significand, (exponent == 0 ? 1 : exponent) - kBias - 63);
  }
  return std::copysign(magnitude, (bytes[9] & 0x80) != 0 ? -1.0 : 1.0);
}

}  // namespace quillset::ui::forms
