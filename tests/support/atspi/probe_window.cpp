// A small GTK window for the accessibility harness's own tests: one control of each kind the
// wizard's windows use, each with its designed name as the accessible id. "Next" asks a Yes/No
// question from the main loop, prints the controls' state and the answer, and ends the program
// on "Yes". The progress bar fills by itself in a few steps.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

// Column indexes of the tree store; kColumnCount is the number of columns handed to
// gtk_tree_store_new, so any new column has to go before it.
enum TreeColumn { kChecked, kLabel, kColumnCount };

// Handles the callbacks read. main owns the one instance on its stack and passes its address to
// signal and idle callbacks, which stays valid because main only returns after gtk_main has ended.
struct Probe {
  GtkWidget* window = nullptr;
  GtkWidget* name = nullptr;
  GtkWidget* option = nullptr;
  GtkWidget* language = nullptr;
  GtkWidget* speed = nullptr;
  GtkWidget* progress = nullptr;
  GtkWidget* items_view = nullptr;
  GtkTreeStore* items = nullptr;
};

// The id goes on the widget's ATK object, which is what an accessibility client reads. It is not
// the GTK widget name.
void SetId(GtkWidget* widget, const char* id) { atk_object_set_accessible_id(gtk_widget_get_accessible(widget), id); }

// "Alpha=on Alpha child=off Beta=off": every row, depth first.
void AppendItems(GtkTreeModel* model, GtkTreeIter* parent, std::string& out) {
  GtkTreeIter row;
  // A null parent starts at the top-level rows. Each row's children are appended right after it by
  // the recursive call, which gives the depth-first order.
  for (gboolean more = gtk_tree_model_iter_children(model, &row, parent); more; more = gtk_tree_model_iter_next(model, &row)) {
    gboolean checked = FALSE;
    gchar* label = nullptr;
    // gtk_tree_model_get hands back a copy of the string, so the label is freed once it has been
    // appended.
    gtk_tree_model_get(model, &row, kChecked, &checked, kLabel, &label, -1);
    out += std::string(" ") + label + (checked ? "=on" : "=off");
    g_free(label);
    AppendItems(model, &row, out);
  }
}

// Gives the label of the selected row, or an empty string when no row is selected, which prints as
// "selected=".
std::string SelectedItem(const Probe& probe) {
  GtkTreeModel* model = nullptr;
  GtkTreeIter row;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(probe.items_view)), &model, &row))
    return "";
  gchar* label = nullptr;
  gtk_tree_model_get(model, &row, kLabel, &label, -1);
  std::string selected = label;
  g_free(label);
  return selected;
}

// Writes the whole state as one line, e.g. "name=abc option=on language=Deutsch speed=3 items:
// Alpha=on Alpha child=off Beta=off selected=Beta answer=no".
void PrintState(const Probe& probe, const char* answer) {
  std::string items;
  AppendItems(GTK_TREE_MODEL(probe.items), nullptr, items);
  // The active text is a newly allocated string, or null when no entry is active. Hence the ""
  // fallback and the g_free after printing.
  gchar* language = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(probe.language));
  std::printf("name=%s option=%s language=%s speed=%d items:%s selected=%s answer=%s\n",
              gtk_entry_get_text(GTK_ENTRY(probe.name)),
              gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(probe.option)) ? "on" : "off", language ? language : "",
              static_cast<int>(gtk_range_get_value(GTK_RANGE(probe.speed))), items.c_str(), SelectedItem(probe).c_str(),
              answer);
  // Without the flush, the line could stay buffered until exit when stdout is a pipe.
  std::fflush(stdout);
  g_free(language);
}

// Runs from the main loop, so the click's accessible action has already returned when the
// modal dialog blocks.
gboolean AskQuestion(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(probe->window), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_YES_NO, "Continue?");
  gtk_window_set_title(GTK_WINDOW(dialog), "Probe question");
  // gtk_dialog_run spins a nested main loop until a button is pressed or the dialog is closed. Any
  // response other than Yes counts as "no", including closing the dialog.
  bool yes = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_YES;
  gtk_widget_destroy(dialog);
  PrintState(*probe, yes ? "yes" : "no");
  // On "no" the window stays open, and Next can be pressed again to print another line.
  if (yes) gtk_main_quit();
  // Removing the idle source makes the question run once per click.
  return G_SOURCE_REMOVE;
}

// Only schedules the question, so the click handler returns before any dialog exists.
void OnNext(GtkButton*, gpointer data) { g_idle_add(AskQuestion, data); }

void OnItemToggled(GtkCellRendererToggle*, gchar* path, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  GtkTreeIter row;
  // The path arrives as a string such as "0:0" for Alpha child. A path that names no row is
  // ignored.
  if (!gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(probe->items), &row, path)) return;
  gboolean checked = FALSE;
  gtk_tree_model_get(GTK_TREE_MODEL(probe->items), &row, kChecked, &checked, -1);
  // The toggle renderer does not write to the model itself. Flipping the stored value here is what
  // changes the box.
  gtk_tree_store_set(probe->items, &row, kChecked, !checked, -1);
}

// Each tick adds 0.25, giving 0.25, 0.5, 0.75 and then 1.0. At 1.0 the test next < 1.0 fails and
// the timeout stops, so the bar is full after four 100 ms ticks.
gboolean AdvanceProgress(gpointer data) {
  auto* bar = GTK_PROGRESS_BAR(data);
  double next = gtk_progress_bar_get_fraction(bar) + 0.25;
  gtk_progress_bar_set_fraction(bar, next > 1.0 ? 1.0 : next);
  return next < 1.0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

GtkWidget* BuildItems(Probe& probe) {
  probe.items = gtk_tree_store_new(kColumnCount, G_TYPE_BOOLEAN, G_TYPE_STRING);
  GtkTreeIter alpha, child, beta;
  // Position -1 appends at the end of the given parent: Alpha and Beta go to the top level, and
  // Alpha child goes under Alpha.
  gtk_tree_store_insert_with_values(probe.items, &alpha, nullptr, -1, kChecked, FALSE, kLabel, "Alpha", -1);
  gtk_tree_store_insert_with_values(probe.items, &child, &alpha, -1, kChecked, FALSE, kLabel, "Alpha child", -1);
  gtk_tree_store_insert_with_values(probe.items, &beta, nullptr, -1, kChecked, FALSE, kLabel, "Beta", -1);

  probe.items_view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(probe.items));
  g_object_unref(probe.items);  // the view keeps the model
  GtkCellRenderer* check = gtk_cell_renderer_toggle_new();
  // The toggle handler reaches the store through the Probe's address. probe.items is set on the
  // first line of this function, before any click can arrive.
  g_signal_connect(check, "toggled", G_CALLBACK(OnItemToggled), &probe);
  gtk_tree_view_append_column(GTK_TREE_VIEW(probe.items_view),
                              gtk_tree_view_column_new_with_attributes("", check, "active", kChecked, nullptr));
  GtkTreeViewColumn* label_column = gtk_tree_view_column_new_with_attributes("Item", gtk_cell_renderer_text_new(),
                                                                            "text", kLabel, nullptr);
  gtk_tree_view_append_column(GTK_TREE_VIEW(probe.items_view), label_column);
  // Puts the expander arrow in the label column rather than in the first column, which holds the
  // check box.
  gtk_tree_view_set_expander_column(GTK_TREE_VIEW(probe.items_view), label_column);
  gtk_widget_set_size_request(probe.items_view, -1, 120);
  SetId(probe.items_view, "tvItems");
  return probe.items_view;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Probe probe;
  probe.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(probe.window), "Probe");
  // Closing the window also ends gtk_main, so main returns 0 whether or not "Yes" was answered.
  g_signal_connect(probe.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_add(GTK_CONTAINER(probe.window), box);

  probe.name = gtk_entry_new();
  SetId(probe.name, "edtName");
  probe.option = gtk_check_button_new_with_label("Option");
  SetId(probe.option, "chkOption");
  probe.language = gtk_combo_box_text_new();
  for (const char* language : {"English", "Deutsch", "Francais"})
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(probe.language), language);
  // Entry 0, "English", is active from the start, so PrintState reports it until the choice
  // changes.
  gtk_combo_box_set_active(GTK_COMBO_BOX(probe.language), 0);
  SetId(probe.language, "cbLanguage");
  // The range is 0 to 10 in steps of 1. PrintState truncates the value to an int.
  probe.speed = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 10, 1);
  SetId(probe.speed, "tbSpeed");
  probe.progress = gtk_progress_bar_new();
  SetId(probe.progress, "pbMain");
  GtkWidget* next = gtk_button_new_with_label("Next");
  SetId(next, "btnNext");
  g_signal_connect(next, "clicked", G_CALLBACK(OnNext), &probe);

  // BuildItems is called inside the list, which is evaluated left to right. The list order is also
  // the top-to-bottom order of the controls in the box.
  for (GtkWidget* control : {probe.name, probe.option, probe.language, BuildItems(probe), probe.speed, probe.progress, next})
    gtk_box_pack_start(GTK_BOX(box), control, FALSE, FALSE, 0);

  // The timer starts before the window is shown, so the bar may already be partly filled when it
  // first appears.
  g_timeout_add(100, AdvanceProgress, probe.progress);
  gtk_widget_show_all(probe.window);
  gtk_main();
  return 0;
}
