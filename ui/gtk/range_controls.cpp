// Progress bars, gauges, track bars and up-down arrows.
#include <algorithm>

#include "ui/gtk/control_kinds.h"
#include "ui/gtk/design_units.h"

namespace quillset::ui::gtk {
namespace {

// Progress bars and gauges. A marquee bar pulses while it is shown.
class Progress final : public ControlWidget {
 public:
  // TGauge reads its range and value from MinValue, MaxValue and Progress, while other kinds read
  // Min, Max and Position. The same progress bar serves as both the outer and the inner widget.
  Progress(View view, WindowContext& window) : ControlWidget(view, window), gauge_(Is(view, "TGauge")) {
    GtkWidget* bar = gtk_progress_bar_new();
    SetWidgets(bar, bar);
  }
  // The pulse timer holds the bar as its data, so it is removed when the control goes.
  ~Progress() override { StopPulse(); }

 protected:
  void SyncOwn(std::string_view) override {
    GtkProgressBar* bar = GTK_PROGRESS_BAR(inner());
    const int64_t minimum = Integer(view(), gauge_ ? "MinValue" : "Min");
    const int64_t maximum = Integer(view(), gauge_ ? "MaxValue" : "Max", 100);
    const int64_t position = Integer(view(), gauge_ ? "Progress" : "Position");
    // The marquee style applies only to bars that are not gauges. The 100 ms timer is started only
    // while pulse_ is zero, so repeated syncs never add a second timer, and the fraction is left
    // untouched while pulsing.
    if (!gauge_ && Text(view(), "Style") == "pbstMarquee") {
      if (!pulse_) pulse_ = g_timeout_add(100, [](gpointer bar) -> gboolean {
        gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
        return G_SOURCE_CONTINUE;
      }, bar);
      return;
    }
    StopPulse();
    const double span = static_cast<double>(maximum - minimum);
    // With Min 0, Max 200 and Position 50, the fraction is 0.25. A span of zero or less gives 0,
    // and positions outside the range are clamped to 0..1.
    const double fraction = span > 0 ? std::clamp(static_cast<double>(position - minimum) / span, 0.0, 1.0) : 0.0;
    gtk_progress_bar_set_fraction(bar, fraction);
    if (gauge_ && Boolean(view(), "ShowText", true)) {
      gtk_progress_bar_set_show_text(bar, TRUE);
      // The percentage is truncated, not rounded, so a fraction of 0.257 shows "25%".
      gtk_progress_bar_set_text(bar, (std::to_string(static_cast<int>(fraction * 100)) + "%").c_str());
    }
  }

 private:
  void StopPulse() {
    if (pulse_) g_source_remove(pulse_);
    pulse_ = 0;
  }
  bool gauge_;
  guint pulse_ = 0;
};

class TrackBar final : public ControlWidget {
 public:
  TrackBar(View view, WindowContext& window) : ControlWidget(view, window) {
    const bool vertical = Text(view, "Orientation") == "trVertical";
    GtkWidget* scale = gtk_scale_new(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr);
    gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
    gtk_scale_set_digits(GTK_SCALE(scale), 0);
    SetWidgets(scale, scale);
    g_signal_connect(scale, "value-changed", SignalHandler([](GtkRange* range, gpointer self) {
                       auto* track = static_cast<TrackBar*>(self);
                       // Value changes made while the window reports mirroring are not sent back
                       // as input.
                       if (track->window().mirroring()) return;
                       // The scale's value is rounded to the nearest whole number, so 3.6 becomes
                       // 4. When this equals the model's Position, nothing is sent, which avoids
                       // echoing the same position.
                       const auto position = static_cast<int64_t>(gtk_range_get_value(range) + 0.5);
                       if (position == Integer(track->view(), "Position")) return;
                       track->window().input().SetPosition(track->view(), position);
                     }),
                     this);
  }

 protected:
  void SyncOwn(std::string_view) override {
    GtkRange* range = GTK_RANGE(inner());
    const auto minimum = static_cast<double>(Integer(view(), "Min"));
    const auto maximum = static_cast<double>(Integer(view(), "Max", 10));
    // The upper bound is kept at least one above the minimum, so Min 5 with Max 5 gives the range
    // 5..6.
    gtk_range_set_range(range, minimum, std::max(minimum + 1, maximum));
    gtk_range_set_increments(range, static_cast<double>(Integer(view(), "LineSize", 1)),
                             static_cast<double>(Integer(view(), "PageSize", 2)));
    // The value is set after the range, so GTK clamps it into the range that was just set.
    gtk_range_set_value(range, static_cast<double>(Integer(view(), "Position")));
  }
};

// Up-down arrows: each press moves the position by the increment, stopping or wrapping at the
// ends as the control is set.
class UpDown final : public ControlWidget {
 public:
  UpDown(View view, WindowContext& window) : ControlWidget(view, window) {
    // Without an Orientation, the arrows are vertical.
    const bool vertical = Text(view, "Orientation", "udVertical") == "udVertical";
    GtkWidget* box = gtk_box_new(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_set_homogeneous(GTK_BOX(box), TRUE);
    GtkWidget* up = gtk_button_new_from_icon_name(vertical ? "pan-up-symbolic" : "pan-end-symbolic", GTK_ICON_SIZE_MENU);
    GtkWidget* down =
        gtk_button_new_from_icon_name(vertical ? "pan-down-symbolic" : "pan-start-symbolic", GTK_ICON_SIZE_MENU);
    atk_object_set_name(gtk_widget_get_accessible(up), "Up");
    atk_object_set_name(gtk_widget_get_accessible(down), "Down");
    // Vertical arrows stack up above down; horizontal ones put down (pointing left) before up
    // (pointing right).
    gtk_box_pack_start(GTK_BOX(box), vertical ? up : down, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), vertical ? down : up, TRUE, TRUE, 0);
    SetWidgets(box, box);
    g_signal_connect(up, "clicked", SignalHandler([](GtkButton*, gpointer self) { static_cast<UpDown*>(self)->Step(1); }),
                     this);
    g_signal_connect(down, "clicked",
                     SignalHandler([](GtkButton*, gpointer self) { static_cast<UpDown*>(self)->Step(-1); }), this);
  }

 protected:
  // No widget state mirrors the model: each press reads Position, Min, Max and Increment from the
  // view again.
  void SyncOwn(std::string_view) override {}

 private:
  // With Min 0, Max 100 and Increment 5, an up press at Position 98 gives 103, which becomes 100,
  // or 0 when Wrap is set. A down press at 2 gives -3, which becomes 0, or 100 when Wrap is set.
  void Step(int direction) {
    const int64_t minimum = Integer(view(), "Min"), maximum = Integer(view(), "Max", 100);
    int64_t position = Integer(view(), "Position") + direction * Integer(view(), "Increment", 1);
    if (position > maximum) position = Boolean(view(), "Wrap") ? minimum : maximum;
    if (position < minimum) position = Boolean(view(), "Wrap") ? maximum : minimum;
    // The new position is captured now, and the update runs through the window's Defer rather than
    // inside the clicked handler; the position is set before the click is sent.
    window().Defer([this, position] {
      window().input().SetPosition(view(), position);
      window().input().Click(view());
    });
  }
};

}  // namespace

// Any view that is neither a TTrackBar nor a TUpDown becomes a progress bar.
Made MakeRange(View view, WindowContext& window) {
  if (Is(view, "TTrackBar")) return std::make_unique<TrackBar>(view, window);
  if (Is(view, "TUpDown")) return std::make_unique<UpDown>(view, window);
  return std::make_unique<Progress>(view, window);
}

}  // namespace quillset::ui::gtk
