// Rich text read from RTF shown in a text buffer: one tag per distinct run format and paragraph.
#pragma once

#include <gtk/gtk.h>

#include "ui/gtk/rtf/rtf_reader.h"

namespace quillset::ui::gtk {

// Replaces the buffer's text with the document's.
void ShowRichText(GtkTextBuffer* buffer, const rtf::RtfDocument& document);

}  // namespace quillset::ui::gtk
