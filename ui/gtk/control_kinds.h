// The control widgets by kind; CreateControlWidget picks one by the control's class.
#pragma once

#include <memory>

#include "ui/gtk/control_widget.h"

namespace quillset::ui::gtk {

using Made = std::unique_ptr<ControlWidget>;
using View = const platform::ControlView&;

// Texts: labels, static texts, edits, memos, rich edits.
Made MakeLabel(View view, WindowContext& window);
Made MakeEdit(View view, WindowContext& window);
Made MakeMemo(View view, WindowContext& window);
// Buttons: push, bit and speed buttons, bitmap buttons, check boxes, radio buttons.
Made MakeButton(View view, WindowContext& window);
Made MakeCheckBox(View view, WindowContext& window);
Made MakeRadioButton(View view, WindowContext& window);
// Lists: list and combo boxes, check lists, tree views.
Made MakeListBox(View view, WindowContext& window);
Made MakeComboBox(View view, WindowContext& window);
Made MakeTreeView(View view, WindowContext& window);
// Folders and files: drive, directory, file and filter boxes, the shell tree, list and combo.
Made MakeFolderControl(View view, WindowContext& window);
// Ranges: progress bars, gauges, track bars, up-down arrows.
Made MakeRange(View view, WindowContext& window);
// Containers: panels, group boxes, page controls and their tab sheets.
Made MakeContainer(View view, WindowContext& window);
// Drawn: images, shapes, bevels, animations, movie frames, the HTML viewer's page.
Made MakeDrawn(View view, WindowContext& window);

}  // namespace quillset::ui::gtk
