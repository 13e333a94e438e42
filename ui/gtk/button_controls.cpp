// Push, bit, speed and bitmap buttons; check boxes and radio buttons.
#include "ui/gtk/control_kinds.h"
#include "ui/gtk/design_units.h"
#include "ui/gtk/picture.h"

namespace quillset::ui::gtk {
namespace {

// The caption with its mnemonic. One longer than the designed button is cut, as the system's
// buttons do, instead of making the button wider.
void ShowCaption(GtkButton* button, const platform::ControlView& view, const WindowContext& window) {
  gtk_button_set_label(button, MnemonicLabel(window.Shown(Text(view, "Caption"))).c_str());
  gtk_button_set_use_underline(button, TRUE);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(button));
  if (GTK_IS_LABEL(child)) gtk_label_set_ellipsize(GTK_LABEL(child), PANGO_ELLIPSIZE_END);
}

class Button final : public ControlWidget {
 public:
  Button(View view, WindowContext& window) : ControlWidget(view, window) {
    GtkWidget* button = gtk_button_new();
    SetWidgets(button, button);
    ForwardClicks(button, "");
  }

 protected:
  void SyncOwn(std::string_view property) override {
    GtkButton* button = GTK_BUTTON(inner());
    const bool all = property.empty();
    if (all || SameProperty(property, "Caption")) ShowCaption(button, view(), window());
    if (all || SameProperty(property, "Flat"))
      gtk_button_set_relief(button, Boolean(view(), "Flat") ? GTK_RELIEF_NONE : GTK_RELIEF_NORMAL);
    if (all || SameProperty(property, "Glyph.Data") || SameProperty(property, "Bitmaps.Up")) {
      const bool bitmap_button = Is(view(), "TRzBmpButton");
      std::string_view data = view().Binary(bitmap_button ? "Bitmaps.Up" : "Glyph.Data");
      GdkPixbuf* picture = bitmap_button ? DecodePicture(data) : DecodeGlyph(data, Integer(view(), "NumGlyphs", 1));
      if (picture) {
        gtk_button_set_image(button, gtk_image_new_from_pixbuf(picture));
        gtk_button_set_always_show_image(button, TRUE);
        g_object_unref(picture);
      }
    }
  }
};

// Check and radio buttons toggle themselves; the model has the last word on their state.
class Toggle final : public ControlWidget {
 public:
  Toggle(View view, WindowContext& window, bool radio) : ControlWidget(view, window) {
    // The model, not the toolkit, unchecks the radio buttons placed on the same parent, and a
    // designed group may start with none checked: each radio button shares its group only with a
    // hidden one, which is active whenever the visible one is not.
    if (radio) {
      unchecked_ = gtk_radio_button_new(nullptr);
      g_object_ref_sink(unchecked_);
    }
    GtkWidget* button = radio ? gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(unchecked_)) : gtk_check_button_new();
    SetWidgets(button, button);
    ForwardClicks(button, "Checked");
  }
  ~Toggle() override {
    if (unchecked_) g_object_unref(unchecked_);
  }

 protected:
  void SyncOwn(std::string_view property) override {
    GtkButton* button = GTK_BUTTON(inner());
    const bool all = property.empty();
    if (all || SameProperty(property, "Caption")) ShowCaption(button, view(), window());
    if (all || SameProperty(property, "Checked") || SameProperty(property, "State")) {
      const bool checked = Boolean(view(), "Checked");
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checked || !unchecked_ ? inner() : unchecked_), checked || unchecked_);
    }
  }

 private:
  GtkWidget* unchecked_ = nullptr;
};

}  // namespace

void ControlWidget::ForwardClicks(GtkWidget* button, std::string_view resync) {
  click_resync_ = resync;
  g_signal_connect(button, "clicked", SignalHandler([](GtkButton*, gpointer self) {
                     auto* control = static_cast<ControlWidget*>(self);
                     if (control->window_.mirroring()) return;
                     // From the main loop: the model may open a box or end the dialog.
                     control->window_.Defer([control] {
                       control->window_.input().Click(control->view_);
                       if (!control->click_resync_.empty()) control->Sync(control->click_resync_);
                     });
                   }),
                   this);
}

Made MakeButton(View view, WindowContext& window) { return std::make_unique<Button>(view, window); }
Made MakeCheckBox(View view, WindowContext& window) { return std::make_unique<Toggle>(view, window, false); }
Made MakeRadioButton(View view, WindowContext& window) { return std::make_unique<Toggle>(view, window, true); }

}  // namespace quillset::ui::gtk
