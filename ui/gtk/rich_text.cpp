/*
 * Rebuilds a GtkTextBuffer from a parsed RTF document. The buffer is cleared first. Each
 * paragraph's runs are then appended at the end of the buffer, each with a new anonymous tag made
 * from that run's format. A newline is inserted between paragraphs. Finally one paragraph tag is
 * applied over the span from the paragraph's first character through its newline. A new tag is
 * created for every run and every paragraph, even when formats repeat.
 */
#include "ui/gtk/rich_text.h"

#include <cstdio>
#include <string>

namespace quillset::ui::gtk {
namespace {

// Twips (1440 an inch) at the designed 96 pixels an inch.
int Pixels(int twips) { return twips / 15; }

// Maps the alignment to a GTK justification and converts each indent and spacing from twips to
// pixels. For example, "\li720" (720 twips) becomes a left margin of 48 pixels.
GtkTextTag* ParagraphTag(GtkTextBuffer* buffer, const rtf::RtfParagraph& paragraph) {
  GtkJustification justification = GTK_JUSTIFY_LEFT;
  switch (paragraph.align) {
    case rtf::RtfParagraph::Align::kCenter: justification = GTK_JUSTIFY_CENTER; break;
    case rtf::RtfParagraph::Align::kRight: justification = GTK_JUSTIFY_RIGHT; break;
    case rtf::RtfParagraph::Align::kJustify: justification = GTK_JUSTIFY_FILL; break;
    case rtf::RtfParagraph::Align::kLeft: break;
  }
  return gtk_text_buffer_create_tag(buffer, nullptr, "justification", justification, "left-margin",
                                    Pixels(paragraph.left_indent_twips), "right-margin",
                                    Pixels(paragraph.right_indent_twips), "indent", Pixels(paragraph.first_line_twips),
                                    "pixels-above-lines", Pixels(paragraph.space_before_twips), "pixels-below-lines",
                                    Pixels(paragraph.space_after_twips), nullptr);
}

GtkTextTag* RunTag(GtkTextBuffer* buffer, const rtf::RtfCharFormat& format) {
  GtkTextTag* tag = gtk_text_buffer_create_tag(buffer, nullptr, nullptr);
  if (format.bold) g_object_set(tag, "weight", PANGO_WEIGHT_BOLD, nullptr);
  if (format.italic) g_object_set(tag, "style", PANGO_STYLE_ITALIC, nullptr);
  if (format.underline) g_object_set(tag, "underline", PANGO_UNDERLINE_SINGLE, nullptr);
  if (format.strike) g_object_set(tag, "strikethrough", TRUE, nullptr);
  // RTF sizes are half-points, so "\fs24" gives 12.0 points; zero leaves the control's own size.
  if (format.half_points > 0) g_object_set(tag, "size-points", format.half_points / 2.0, nullptr);
  if (!format.font.empty()) g_object_set(tag, "family", format.font.c_str(), nullptr);
  if (format.color) {
    char color[8];
    // Only the low 24 bits are kept and printed as "#rrggbb"; for example, 0x1F4E79 becomes
    // "#1f4e79". The buffer of 8 holds the '#', six digits and the NUL.
    std::snprintf(color, sizeof color, "#%06x", *format.color & 0xFFFFFF);
    g_object_set(tag, "foreground", color, nullptr);
  }
  if (format.script != rtf::RtfCharFormat::Script::kNormal) {
    // Both scripts use the small scale. Superscript rises by 4 points and subscript drops by 2
    // points; rise is given in Pango units, so points are multiplied by PANGO_SCALE.
    g_object_set(tag, "scale", PANGO_SCALE_SMALL, "rise",
                 (format.script == rtf::RtfCharFormat::Script::kSuper ? 4 : -2) * PANGO_SCALE, nullptr);
  }
  return tag;
}

}  // namespace

void ShowRichText(GtkTextBuffer* buffer, const rtf::RtfDocument& document) {
  gtk_text_buffer_set_text(buffer, "", 0);
  GtkTextIter end;
  for (size_t p = 0; p < document.paragraphs.size(); ++p) {
    const rtf::RtfParagraph& paragraph = document.paragraphs[p];
    gtk_text_buffer_get_end_iter(buffer, &end);
    // The paragraph's start is recorded as a character offset, because the iterators change as
    // runs are inserted; the paragraph tag is applied from this offset afterwards.
    const int start_offset = gtk_text_iter_get_offset(&end);
    for (const rtf::RtfRun& run : paragraph.runs) {
      // Each run is inserted at the current end of the buffer, so runs keep their document order.
      gtk_text_buffer_get_end_iter(buffer, &end);
      gtk_text_buffer_insert_with_tags(buffer, &end, run.text.c_str(), static_cast<int>(run.text.size()),
                                       RunTag(buffer, run.format), nullptr);
    }
    gtk_text_buffer_get_end_iter(buffer, &end);
    // No newline follows the last paragraph, so the buffer does not end with an empty line. The
    // paragraph tag of every other paragraph also covers its newline.
    if (p + 1 < document.paragraphs.size()) gtk_text_buffer_insert(buffer, &end, "\n", 1);
    GtkTextIter start;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, start_offset);
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_apply_tag(buffer, ParagraphTag(buffer, paragraph), &start, &end);
  }
}

}  // namespace quillset::ui::gtk
