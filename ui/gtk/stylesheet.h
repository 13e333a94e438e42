// The renderer's own stylesheet: the theme's padding and minimum sizes trimmed so that controls
// take the sizes they were designed with.
#pragma once

namespace quillset::ui::gtk {

inline constexpr const char* kStylesheet = R"css(
button, entry, combobox button, spinbutton, checkbutton, radiobutton, notebook tab {
  min-height: 0;
  min-width: 0;
}
button { padding: 0 4px; }
entry { padding: 0 3px; }
combobox button.combo { padding: 0 3px; }
checkbutton, radiobutton { padding: 0; }
checkbutton check, radiobutton radio { margin: 0 4px 0 0; min-width: 13px; min-height: 13px; }
notebook tab { padding: 2px 6px; }
progressbar trough, progressbar progress { min-height: 0; }
progressbar trough { border-width: 1px; }
scale { padding: 0; min-height: 0; }
frame > border { border-radius: 0; }
.quillset-sunken { border: 1px solid alpha(currentColor, 0.4); }
)css";

}  // namespace quillset::ui::gtk
