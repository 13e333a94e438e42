// Panels, group boxes, page controls and their tab sheets. Controls placed on a container take
// positions relative to its top-left corner, so each container has a fixed area over its frame.
#include "ui/gtk/control_kinds.h"
#include "ui/gtk/design_units.h"
#include "ui/gtk/designed_area.h"

namespace quillset::ui::gtk {
namespace {

// Handles panels, group boxes and every other class that MakeContainer does not route elsewhere.
// It is a GtkFrame inside an overlay, with the fixed area laid over the frame so placed controls
// sit at their designed offsets whatever the frame draws.
class Framed final : public ControlWidget {
 public:
  Framed(View view, WindowContext& window) : ControlWidget(view, window), group_(Is(view, "TGroupBox")) {
    GtkWidget* overlay = gtk_overlay_new();
    frame_ = gtk_frame_new(nullptr);
    gtk_container_add(GTK_CONTAINER(overlay), frame_);
    caption_ = gtk_label_new(nullptr);
    fixed_ = GTK_FIXED(NewDesignedArea());
    if (group_) {
      gtk_frame_set_label_widget(GTK_FRAME(frame_), caption_);
    } else {
      // A panel's caption sits in its middle, under the controls placed on it.
      gtk_container_add(GTK_CONTAINER(frame_), caption_);
    }
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), GTK_WIDGET(fixed_));
    // A group box's inner widget is the frame, so its label takes the font and the accessible id;
    // a panel's inner widget is the overlay itself.
    SetWidgets(overlay, group_ ? frame_ : overlay);
  }
  GtkFixed* container() const override { return fixed_; }

 protected:
  void SyncOwn(std::string_view property) override {
    const bool all = property.empty();
    if (all || SameProperty(property, "Width") || SameProperty(property, "Height"))
      SetDesignedSize(GTK_WIDGET(fixed_), static_cast<int>(Integer(view(), "Width")), static_cast<int>(Integer(view(), "Height")));
    if (all || SameProperty(property, "Caption")) {
      const std::string caption = Text(view(), "Caption");
      gtk_label_set_text_with_mnemonic(GTK_LABEL(caption_), MnemonicLabel(window().Shown(caption)).c_str());
      // An empty caption hides the label entirely rather than showing an empty one.
      gtk_widget_set_visible(caption_, !caption.empty());
    }
    if (!group_ && (all || SameProperty(property, "BevelOuter") || SameProperty(property, "BevelInner") ||
                    SameProperty(property, "BorderStyle"))) {
      const std::string outer = Text(view(), "BevelOuter", "bvRaised");
      // BevelOuter defaults to bvRaised. For example, bvLowered gives the sunken GTK_SHADOW_IN,
      // and bvNone or any other value gives no shadow.
      GtkShadowType shadow = outer == "bvLowered" ? GTK_SHADOW_IN : outer == "bvRaised" ? GTK_SHADOW_OUT : GTK_SHADOW_NONE;
      // Checked after the bevel, so a single border style always wins over it.
      if (Text(view(), "BorderStyle") == "bsSingle") shadow = GTK_SHADOW_ETCHED_IN;
      gtk_frame_set_shadow_type(GTK_FRAME(frame_), shadow);
    }
    if (!group_ && (all || SameProperty(property, "Alignment"))) {
      const std::string alignment = Text(view(), "Alignment", "taCenter");
      // taLeftJustify gives 0 and taRightJustify gives 1; anything else, including an unset
      // Alignment, centres the caption.
      gtk_label_set_xalign(GTK_LABEL(caption_), alignment == "taLeftJustify" ? 0.0f : alignment == "taRightJustify" ? 1.0f : 0.5f);
    }
  }

 private:
  bool group_;
  GtkWidget* frame_;
  GtkWidget* caption_;
  GtkFixed* fixed_;
};

// One page of a page control. Its fixed area is the page content, and its tab label is kept apart
// until the page control adopts it.
class TabSheet final : public ControlWidget {
 public:
  TabSheet(View view, WindowContext& window) : ControlWidget(view, window) {
    fixed_ = GTK_FIXED(NewDesignedArea());
    tab_ = gtk_label_new(nullptr);
    // The label has no parent until the notebook takes it, so it is sunk and held here; the
    // destructor drops this reference.
    g_object_ref_sink(tab_);
    SetWidgets(GTK_WIDGET(fixed_), GTK_WIDGET(fixed_));
  }
  ~TabSheet() override { g_object_unref(tab_); }
  GtkFixed* container() const override { return fixed_; }
  GtkWidget* tab() const { return tab_; }

 protected:
  void SyncOwn(std::string_view property) override {
    if (property.empty() || SameProperty(property, "Caption")) {
      gtk_label_set_text_with_mnemonic(GTK_LABEL(tab_), MnemonicLabel(window().Shown(Text(view(), "Caption"))).c_str());
      SetAccessibleName(PlainCaption(Text(view(), "Caption")));
    }
    // TabVisible defaults to true. False hides only the tab label, and the page stays in the
    // notebook.
    if (property.empty() || SameProperty(property, "TabVisible")) gtk_widget_set_visible(tab_, Boolean(view(), "TabVisible", true));
  }

 private:
  GtkFixed* fixed_;
  GtkWidget* tab_;
};

// A notebook whose pages are the tab sheets placed on it; sheets_ keeps their order, so page index
// i is sheets_[i].
class PageControl final : public ControlWidget {
 public:
  PageControl(View view, WindowContext& window) : ControlWidget(view, window) {
    GtkWidget* notebook = gtk_notebook_new();
    SetWidgets(notebook, notebook);
  }
  bool Adopt(ControlWidget& child) override {
    auto* sheet = dynamic_cast<TabSheet*>(&child);
    // Any child that is not a tab sheet is refused with false.
    if (!sheet) return false;
    gtk_notebook_append_page(GTK_NOTEBOOK(inner()), sheet->outer(), sheet->tab());
    sheets_.push_back(sheet);
    // Reapplied after each append, because the sheet named by ActivePage may only now have joined;
    // before that, no index matches it.
    SyncOwn("ActivePage");
    return true;
  }

 protected:
  void SyncOwn(std::string_view property) override {
    // Only an empty name, which asks for all properties, or ActivePage changes anything here.
    if (!property.empty() && !SameProperty(property, "ActivePage")) return;
    const std::string active = Text(view(), "ActivePage");
    // Sheet names match case-insensitively. An ActivePage that names no sheet leaves the
    // notebook's current page as it was.
    for (size_t i = 0; i < sheets_.size(); ++i)
      if (SameProperty(sheets_[i]->view().Name(), active))
        gtk_notebook_set_current_page(GTK_NOTEBOOK(inner()), static_cast<int>(i));
  }

 private:
  std::vector<TabSheet*> sheets_;
};

}  // namespace

// Page controls and tab sheets get their own kinds; every other class that reaches here becomes a
// Framed.
Made MakeContainer(View view, WindowContext& window) {
  if (Is(view, "TPageControl")) return std::make_unique<PageControl>(view, window);
  if (Is(view, "TTabSheet")) return std::make_unique<TabSheet>(view, window);
  return std::make_unique<Framed>(view, window);
}

}  // namespace quillset::ui::gtk
