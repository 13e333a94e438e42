// The dialogs of a large designed wizard, as the benchmarks load and show them: 20 pages of 60
// controls each (a banner picture, six group boxes and the controls in them).
#pragma once

#include <string>

namespace quillset::bench {

inline constexpr int kDialogs = 20;
inline constexpr int kControls = 60;

// Page `number` in the text form, captioned "Page <number> - Quillset Wizard".
std::string DesignedDialog(int number);

}  // namespace quillset::bench
