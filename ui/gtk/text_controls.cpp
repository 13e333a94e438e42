// Labels and static texts, edits, memos and rich edits.
#include <string>

#include "ui/gtk/control_kinds.h"
#include "ui/gtk/design_units.h"
#include "ui/gtk/rich_text.h"

namespace quillset::ui::gtk {
namespace {

// Maps the model's alignment names to a horizontal fraction: "taCenter" gives 0.5,
// "taRightJustify" gives 1.0, and any other text, the empty one included, gives 0.0 (left).
float Alignment(const std::string& alignment) {
  if (alignment == "taCenter") return 0.5f;
  if (alignment == "taRightJustify") return 1.0f;
  return 0.0f;
}

// A label inside an event box, so that it can be clicked.
class Label final : public ControlWidget {
 public:
  // The label sits in an event box because a label gets no button events of its own; SetWidgets
  // gets the box as the outer widget and the label as the inner one.
  Label(View view, WindowContext& window) : ControlWidget(view, window) {
    GtkWidget* box = gtk_event_box_new();
    label_ = gtk_label_new(nullptr);
    gtk_label_set_use_underline(GTK_LABEL(label_), TRUE);
    gtk_container_add(GTK_CONTAINER(box), label_);
    // Without its own window the box draws nothing, so the label shows as if it stood alone.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    // The box gets no release events until it asks for them, and the handler below listens for
    // them.
    gtk_widget_add_events(box, GDK_BUTTON_RELEASE_MASK);
    SetWidgets(box, label_);
    // Only a release of button 1 counts. The model hears of it later, through Defer, as a mouse-up
    // and then a click, and in that order. The handler returns FALSE, so the release also reaches
    // the other handlers.
    g_signal_connect(box, "button-release-event", SignalHandler([](GtkWidget*, GdkEventButton* event, gpointer self) {
                       auto* label = static_cast<Label*>(self);
                       if (event->button != 1) return FALSE;
                       WindowContext& w = label->window();
                       const platform::ControlView& v = label->view();
                       // The deferred task holds w and v by reference, so both must outlive the
                       // label until the task runs.
                       w.Defer([&w, &v] {
                         w.input().MouseUp(v, false);
                         w.input().Click(v);
                       });
                       return FALSE;
                     }),
                     this);
  }
  // When FocusControl names a control that has a focus widget, the label's mnemonic moves the
  // focus there. An empty name or a name that is not found leaves the label without one.
  void Link(const FindControl& find) override {
    const std::string target = Text(view(), "FocusControl");
    if (ControlWidget* control = target.empty() ? nullptr : find(target))
      if (GtkWidget* widget = control->focus_widget()) gtk_label_set_mnemonic_widget(GTK_LABEL(label_), widget);
  }

 protected:
  // An empty property means that every property is synced, as on the first sync. Otherwise only
  // the group that the named property belongs to is synced.
  void SyncOwn(std::string_view property) override {
    const bool all = property.empty();
    if (all || SameProperty(property, "Caption") || SameProperty(property, "ShowAccelChar")) {
      const std::string caption = Text(view(), "Caption");
      // ShowAccelChar is true by default. The caption then goes through MnemonicLabel and is set
      // with mnemonic parsing; when it is false, the shown caption is set as plain text.
      if (Boolean(view(), "ShowAccelChar", true)) {
        gtk_label_set_text_with_mnemonic(GTK_LABEL(label_), MnemonicLabel(window().Shown(caption)).c_str());
      } else {
        gtk_label_set_text(GTK_LABEL(label_), window().Shown(caption).c_str());
      }
    }
    if (all || SameProperty(property, "Alignment") || SameProperty(property, "Layout")) {
      gtk_label_set_xalign(GTK_LABEL(label_), Alignment(Text(view(), "Alignment")));
      const std::string layout = Text(view(), "Layout", "tlTop");
      // Layout picks the vertical position: "tlCenter" gives 0.5, "tlBottom" gives 1.0, and
      // anything else, with "tlTop" as the default, gives the top.
      gtk_label_set_yalign(GTK_LABEL(label_), layout == "tlCenter" ? 0.5f : layout == "tlBottom" ? 1.0f : 0.0f);
    }
    if (all || SameProperty(property, "WordWrap")) {
      // A static text of a fixed size wraps as the system's static control does.
      const bool wrap = Boolean(view(), "WordWrap") || (Is(view(), "TStaticText") && !Boolean(view(), "AutoSize", true));
      gtk_label_set_line_wrap(GTK_LABEL(label_), wrap);
      gtk_label_set_line_wrap_mode(GTK_LABEL(label_), PANGO_WRAP_WORD_CHAR);
    }
    if (all || SameProperty(property, "BorderStyle")) {
      // The class is set on the outer event box. Any BorderStyle other than "sbsNone" draws the
      // 1px border that the renderer's stylesheet gives .quillset-sunken.
      GtkStyleContext* style = gtk_widget_get_style_context(outer());
      if (Text(view(), "BorderStyle", "sbsNone") != "sbsNone") gtk_style_context_add_class(style, "quillset-sunken");
      else gtk_style_context_remove_class(style, "quillset-sunken");
    }
  }

 private:
  // The inner widget, kept apart from the event box so that captions, alignment and the mnemonic
  // target can be set on it.
  GtkWidget* label_;
};

// A one-line entry whose text goes to the model on each change and comes back from it on sync.
class Edit final : public ControlWidget {
 public:
  Edit(View view, WindowContext& window) : ControlWidget(view, window) {
    GtkWidget* entry = gtk_entry_new();
    // As narrow as designed: the toolkit would ask room for a number of characters.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    SetWidgets(entry, entry);
    g_signal_connect(entry, "changed", SignalHandler([](GtkEditable* editable, gpointer self) {
                       auto* edit = static_cast<Edit*>(self);
                       // While the window mirrors the model into widgets, a change came from the
                       // model itself, so it is not sent back as user input.
                       if (edit->window().mirroring()) return;
                       edit->window().input().EditText(edit->view(), gtk_entry_get_text(GTK_ENTRY(editable)));
                     }),
                     this);
    // Keys typed in the entry are forwarded as well, so the dialog's key handlers see them.
    ForwardKeys(entry);
  }

 protected:
  void SyncOwn(std::string_view property) override {
    GtkEntry* entry = GTK_ENTRY(inner());
    const bool all = property.empty();
    if (all || SameProperty(property, "Text")) {
      const std::string text = window().Shown(Text(view(), "Text"));
      // Rewriting an unchanged text would move the caret the user is typing at.
      if (text != gtk_entry_get_text(entry)) gtk_entry_set_text(entry, text.c_str());
    }
    // A negative MaxLength is clamped to 0, which for a GTK entry means no limit. The int64 value
    // is also narrowed to int here.
    if (all || SameProperty(property, "MaxLength"))
      gtk_entry_set_max_length(entry, static_cast<int>(std::max<int64_t>(0, Integer(view(), "MaxLength"))));
    if (all || SameProperty(property, "ReadOnly"))
      gtk_editable_set_editable(GTK_EDITABLE(entry), !Boolean(view(), "ReadOnly"));
    // "#0" is the default PasswordChar and means that no character hides the text. Any other value
    // makes the entry show masked characters.
    if (all || SameProperty(property, "PasswordChar"))
      gtk_entry_set_visibility(entry, Text(view(), "PasswordChar", "#0") == "#0");
  }
};

// Memos and rich edits: a text view in a scrolled window. Its vertical scroll state goes to the
// model, which learns from it when the user has seen the end of a licence.
class Memo final : public ControlWidget {
 public:
  // The text view is the inner widget, and the scrolled frame around it is the outer one that the
  // ScrollBars sync sets policies on.
  Memo(View view, WindowContext& window) : ControlWidget(view, window) {
    text_ = gtk_text_view_new();
    GtkWidget* scrolled = InScrolledFrame(text_);
    SetWidgets(scrolled, text_);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_));
    // A change in the buffer sends the model its whole text, not just the part that changed.
    // Changes made while mirroring are skipped, as in Edit.
    g_signal_connect(buffer, "changed", SignalHandler([](GtkTextBuffer* buffer, gpointer self) {
                       auto* memo = static_cast<Memo*>(self);
                       if (memo->window().mirroring()) return;
                       GtkTextIter start, end;
                       gtk_text_buffer_get_bounds(buffer, &start, &end);
                       gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
                       memo->window().input().EditText(memo->view(), text);
                       g_free(text);
                     }),
                     this);
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
    // One handler serves two signals. "value-changed" fires when the user scrolls, and "changed"
    // fires when the range or page size changes, as when text is added. Each call reports the
    // value, the upper bound and the page size as integers.
    auto report = SignalHandler([](GtkAdjustment* adjustment, gpointer self) {
      auto* memo = static_cast<Memo*>(self);
      // Nothing is reported unless ScrollBars gives the memo a vertical bar.
      if (!memo->scroll_bar_) return;
      memo->window().input().Scrolled(memo->view(), static_cast<int64_t>(gtk_adjustment_get_value(adjustment)),
                                      static_cast<int64_t>(gtk_adjustment_get_upper(adjustment)),
                                      static_cast<int64_t>(gtk_adjustment_get_page_size(adjustment)));
    });
    g_signal_connect(vertical, "value-changed", report, this);
    g_signal_connect(vertical, "changed", report, this);
  }

 protected:
  // Lines and PlainText both decide what the buffer shows, so a change to either rebuilds the
  // content.
  void SyncOwn(std::string_view property) override {
    const bool all = property.empty();
    GtkTextView* text = GTK_TEXT_VIEW(text_);
    if (all || SameProperty(property, "Lines") || SameProperty(property, "PlainText")) SyncContent();
    if (all || SameProperty(property, "ReadOnly")) {
      // A read-only memo also hides its caret.
      gtk_text_view_set_editable(text, !Boolean(view(), "ReadOnly"));
      gtk_text_view_set_cursor_visible(text, !Boolean(view(), "ReadOnly"));
    }
    if (all || SameProperty(property, "WordWrap"))
      gtk_text_view_set_wrap_mode(text, Boolean(view(), "WordWrap", true) ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
    // ScrollBars defaults to "ssNone". For example, "ssBoth" shows both bars always and turns on
    // the scroll reports; "ssHorizontal" shows only the horizontal bar and sends no reports.
    if (all || SameProperty(property, "ScrollBars")) {
      const std::string bars = Text(view(), "ScrollBars", "ssNone");
      scroll_bar_ = bars == "ssVertical" || bars == "ssBoth";
      const bool horizontal = bars == "ssHorizontal" || bars == "ssBoth";
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(outer()), horizontal ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER,
                                     scroll_bar_ ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER);
    }
  }

 public:
  // Rebuilds the buffer from the model's items, joined with "\n". The Mirroring guard spans the
  // whole method, so the buffer's "changed" handler does not echo the text back to the model.
  void SyncContent() override {
    WindowContext::Mirroring mirroring(window());
    std::string joined;
    for (const std::string& line : view().Items()) {
      if (!joined.empty()) joined += '\n';
      joined += line;
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_));
    // Rich text is tried only for a TRichEdit that is not PlainText and whose joined text passes
    // LooksLikeRtf. If ReadRtf throws RtfError, control falls through and the raw text is shown
    // instead.
    if (Is(view(), "TRichEdit") && !Boolean(view(), "PlainText") && rtf::LooksLikeRtf(joined)) {
      try {
        ShowRichText(buffer, rtf::ReadRtf(joined));
        return;
      } catch (const rtf::RtfError&) {
        // Shown as the text it is.
      }
    }
    // Only the plain-text path passes through window().Shown; the RTF path gives the joined text
    // to ReadRtf as it is.
    joined = window().Shown(joined);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* shown = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    // The text is set only when it differs from what the buffer holds, so a sync with an unchanged
    // text leaves the caret and the scroll position where they were.
    const bool same = joined == shown;
    g_free(shown);
    if (!same) gtk_text_buffer_set_text(buffer, joined.c_str(), -1);
  }

 private:
  // The text view. scroll_bar_ stays false until a ScrollBars sync finds a vertical bar.
  GtkWidget* text_;
  bool scroll_bar_ = false;
};

}  // namespace

// Each factory builds its control and hands over ownership as a Made.
Made MakeLabel(View view, WindowContext& window) { return std::make_unique<Label>(view, window); }
Made MakeEdit(View view, WindowContext& window) { return std::make_unique<Edit>(view, window); }
Made MakeMemo(View view, WindowContext& window) { return std::make_unique<Memo>(view, window); }

}  // namespace quillset::ui::gtk
