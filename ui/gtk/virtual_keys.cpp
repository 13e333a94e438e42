/*
 * Translates toolkit key values into the Windows virtual-key codes that the dialogs compare.
 * Letters of either case, digits, F1 to F12 and the keypad digits are found by range arithmetic,
 * and a short table covers the other keys the dialogs use. Any other key gives 0.
 */
#include "ui/gtk/virtual_keys.h"

#include <gdk/gdkkeysyms.h>

#include <array>

namespace quillset::ui::gtk {

int VirtualKey(unsigned keyval) {
  // Both cases map to the upper-case letter code, so 'a' and 'A' both give 'A'.
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return static_cast<int>(keyval - GDK_KEY_a + 'A');
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return static_cast<int>(keyval - GDK_KEY_A + 'A');
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return static_cast<int>(keyval - GDK_KEY_0 + '0');
  // F1 to F12 are consecutive from 0x70, so F3 gives 0x70 + 2 = 0x72. Keypad digits work the same
  // way from 0x60.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return static_cast<int>(keyval - GDK_KEY_F1 + 0x70);
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return static_cast<int>(keyval - GDK_KEY_KP_0 + 0x60);
  struct Pair {
    unsigned keyval;
    int code;
  };
  // Both Return and keypad Enter give 0x0D, and each left and right modifier pair shares one code.
  static constexpr std::array<Pair, 18> kKeys = {{
      {GDK_KEY_BackSpace, 0x08}, {GDK_KEY_Tab, 0x09},      {GDK_KEY_Return, 0x0D}, {GDK_KEY_KP_Enter, 0x0D},
      {GDK_KEY_Shift_L, 0x10},   {GDK_KEY_Shift_R, 0x10},  {GDK_KEY_Control_L, 0x11}, {GDK_KEY_Control_R, 0x11},
      {GDK_KEY_Escape, 0x1B},    {GDK_KEY_space, 0x20},    {GDK_KEY_End, 0x23},    {GDK_KEY_Home, 0x24},
      {GDK_KEY_Left, 0x25},      {GDK_KEY_Up, 0x26},       {GDK_KEY_Right, 0x27},  {GDK_KEY_Down, 0x28},
      {GDK_KEY_Delete, 0x2E},    {GDK_KEY_Menu, 0x5D},
  }};
  for (const Pair& pair : kKeys)
    if (pair.keyval == keyval) return pair.code;
  return 0;
}

}  // namespace quillset::ui::gtk
