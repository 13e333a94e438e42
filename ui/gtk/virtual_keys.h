// The toolkit's key values as the Windows virtual-key codes the dialogs' key handlers compare.
#pragma once

namespace quillset::ui::gtk {

// 0 for a key that has no virtual-key code the dialogs could use.
int VirtualKey(unsigned keyval);

}  // namespace quillset::ui::gtk
