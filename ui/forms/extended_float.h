// The 80-bit extended floating-point format of the binary form, little-endian: a 64-bit
// significand with an explicit integer bit, then 15 bits of exponent (bias 16383) and the sign.
// Exponent 0 holds zero and the denormals, exponent 0x7FFF the infinities and NaNs.
#pragma once

#include <array>
#include <cstdint>

namespace quillset::ui::forms {

// The nearest double; values beyond the double range become infinities or zeros of their sign,
// every NaN a quiet NaN of its sign.
double ExtendedToDouble(const std::array<uint8_t, 10>& bytes);

}  // namespace quillset::ui::forms
