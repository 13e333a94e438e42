// The style every page starts from: the usual look of the HTML elements, which the layout engine
// does not bring along.
#pragma once

namespace quillset::ui::gtk {

extern const char kMasterCss[];

}  // namespace quillset::ui::gtk
