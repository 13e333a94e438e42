// Drive, directory, file and filter boxes and the shell tree, list and combo: the real folders
// behind the engine's drive mapping. Choosing a folder, drive or file goes to the model, which
// sets the control's path and tells it again.
#include <algorithm>
#include <vector>

#include "ui/gtk/control_kinds.h"
#include "ui/gtk/design_units.h"

namespace quillset::ui::gtk {
namespace {

// What a control lists, which also decides between a combo box and a list.
enum class Shows { kFolders, kFiles, kDrives, kFilters };

// Every kind not named here, such as the directory list and the shell tree, lists folders.
Shows ShownBy(View view) {
  if (Is(view, "TFileListBox") || Is(view, "TPTShellList")) return Shows::kFiles;
  if (Is(view, "TDriveComboBox")) return Shows::kDrives;
  if (Is(view, "TFilterComboBox")) return Shows::kFilters;
  return Shows::kFolders;
}

// An empty path stays empty, so Folder can fall back to the C drive's root.
std::string WithBackslash(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

// The names in a host folder, sorted without regard to case: its subfolders, or its files
// matching the mask ("*.*", "*.txt;*.rtf").
std::vector<std::string> Names(const std::string& host_folder, bool folders, const std::string& mask) {
  // Each mask part is stripped and lowercased, and "*.*" becomes "*" because a glob "*.*" would
  // require a dot. Names are lowercased before matching, so "*.TXT; *.rtf" matches "Notes.Txt". An
  // empty mask matches everything, the mask is ignored for folders, and a folder that cannot be
  // opened gives an empty list.
  std::vector<std::string> names;
  GDir* dir = g_dir_open(host_folder.c_str(), 0, nullptr);
  if (!dir) return names;
  std::vector<GPatternSpec*> patterns;
  gchar** parts = g_strsplit(mask.empty() ? "*" : mask.c_str(), ";", -1);
  for (gchar** part = parts; *part; ++part) {
    gchar* lower = g_utf8_strdown(g_strstrip(*part), -1);
    patterns.push_back(g_pattern_spec_new(std::string(lower) == "*.*" ? "*" : lower));
    g_free(lower);
  }
  g_strfreev(parts);
  while (const gchar* name = g_dir_read_name(dir)) {
    gchar* full = g_build_filename(host_folder.c_str(), name, nullptr);
    const bool is_folder = g_file_test(full, G_FILE_TEST_IS_DIR);
    g_free(full);
    if (is_folder != folders) continue;
    if (!folders) {
      gchar* lower = g_utf8_strdown(name, -1);
      const bool matches = std::any_of(patterns.begin(), patterns.end(),
                                       [&](GPatternSpec* p) { return g_pattern_spec_match_string(p, lower); });
      g_free(lower);
      if (!matches) continue;
    }
    names.emplace_back(name);
  }
  for (GPatternSpec* p : patterns) g_pattern_spec_free(p);
  g_dir_close(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return g_ascii_strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

class FolderControl final : public ControlWidget {
 public:
  // Drives, filters and the shell combo get a text combo box; every other kind gets a one-column
  // list in a scrolled frame. store_ stays null for combos, which is how Fill tells the two apart.
  FolderControl(View view, WindowContext& window) : ControlWidget(view, window), shows_(ShownBy(view)) {
    const bool combo = shows_ == Shows::kDrives || shows_ == Shows::kFilters || Is(view, "TPTShellCombo");
    if (combo) {
      GtkWidget* box = gtk_combo_box_text_new();
      SetWidgets(box, box);
      g_signal_connect(box, "changed", SignalHandler([](GtkComboBox* box, gpointer self) {
                         static_cast<FolderControl*>(self)->Chosen(gtk_combo_box_get_active(box));
                       }),
                       this);
    } else {
      store_ = gtk_list_store_new(1, G_TYPE_STRING);
      GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_));
      gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
      gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list), -1, "", gtk_cell_renderer_text_new(), "text", 0,
                                                  nullptr);
      SetWidgets(InScrolledFrame(list), list);
      // A folder opens on activation (double click, Enter), as in the system's folder lists; a
      // file is chosen by selecting it.
      g_signal_connect(list, "row-activated", SignalHandler([](GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer self) {
                         static_cast<FolderControl*>(self)->Chosen(gtk_tree_path_get_indices(path)[0]);
                       }),
                       this);
      // File lists also report a row on selection. Refills happen under Mirroring, so selection
      // changes caused by Fill are dropped in Chosen.
      if (shows_ == Shows::kFiles)
        g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), "changed",
                         SignalHandler([](GtkTreeSelection* selection, gpointer self) {
                           GtkTreeModel* model = nullptr;
                           GtkTreeIter row;
                           if (!gtk_tree_selection_get_selected(selection, &model, &row)) return;
                           GtkTreePath* path = gtk_tree_model_get_path(model, &row);
                           static_cast<FolderControl*>(self)->Chosen(gtk_tree_path_get_indices(path)[0]);
                           gtk_tree_path_free(path);
                         }),
                         this);
    }
  }
  // The store was created here; the tree view holds its own reference to it.
  ~FolderControl() override {
    if (store_) g_object_unref(store_);
  }

 protected:
  // Any property change rebuilds the whole list from the model's current path.
  void SyncOwn(std::string_view) override { Fill(); }

 private:
  // The folder the control is at, as a Windows path with a trailing backslash.
  std::string Folder() const {
    // A drive box takes the first letter of Drive, for example "d" gives "d:\". Other kinds use
    // Directory when the view has that property and Path otherwise; an empty value falls back to
    // "C:\".
    if (shows_ == Shows::kDrives) return Text(view(), "Drive", "c").substr(0, 1) + ":\\";
    std::string folder = Text(view(), view().Property("Directory") ? "Directory" : "Path");
    return folder.empty() ? "C:\\" : WithBackslash(folder);
  }

  void Fill() {
    // Clearing and refilling the widgets fires "changed" signals; Mirroring makes Chosen ignore
    // them.
    WindowContext::Mirroring mirroring(window());
    entries_.clear();
    std::vector<std::string> shown;
    const std::string folder = Folder();
    const platform::HostPaths* paths = window().paths();
    std::optional<std::string> host = paths ? paths->ToHost(folder) : std::nullopt;
    switch (shows_) {
      case Shows::kDrives:
        // Only these two drives are listed, shown in lower case as "c:" and "z:".
        for (const char* drive : {"C:\\", "Z:\\"}) {
          entries_.push_back(drive);
          shown.push_back(std::string(1, static_cast<char>(g_ascii_tolower(drive[0]))) + ":");
        }
        break;
      case Shows::kFilters: {
        // "Text files (*.txt)|*.txt|All files (*.*)|*.*": descriptions and masks in turns.
        gchar** parts = g_strsplit(Text(view(), "Filter").c_str(), "|", -1);
        // The loop stops at a trailing description that has no mask after it.
        for (gchar** part = parts; part[0] && part[1]; part += 2) {
          shown.emplace_back(part[0]);
          entries_.emplace_back(part[1]);
        }
        g_strfreev(parts);
        break;
      }
      case Shows::kFolders: {
        // The folder's ancestors from the drive down, then its subfolders.
        std::string path;
        size_t start = 0;
        // Example: "C:\Data\Docs\" gives the entries "C:\", "C:\Data\" and "C:\Data\Docs\", shown
        // as "C:\", "Data" and "Docs". Folder always ends in a backslash, so find does not run off
        // the end.
        while (start < folder.size()) {
          const size_t end = folder.find('\\', start);
          path += folder.substr(start, end - start + 1);
          entries_.push_back(path);
          shown.push_back(path.size() <= 3 ? path : folder.substr(start, end - start));
          start = end + 1;
        }
        if (host)
          for (const std::string& name : Names(*host, true, "")) {
            entries_.push_back(folder + name + "\\");
            shown.push_back(name);
          }
        break;
      }
      case Shows::kFiles:
        if (host)
          for (const std::string& name : Names(*host, false, Text(view(), "Mask", "*.*"))) {
            entries_.push_back(folder + name);
            shown.push_back(name);
          }
        break;
    }
    if (store_) {
      gtk_list_store_clear(store_);
      for (const std::string& name : shown) gtk_list_store_insert_with_values(store_, nullptr, -1, 0, window().Shown(name).c_str(), -1);
    } else {
      GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(inner());
      gtk_combo_box_text_remove_all(combo);
      for (const std::string& name : shown) gtk_combo_box_text_append_text(combo, window().Shown(name).c_str());
      // The combo selects the entry equal to the current folder, ignoring case, so the entry "C:\"
      // matches the folder "c:\" from a drive box.
      for (size_t i = 0; i < entries_.size(); ++i)
        if (g_ascii_strcasecmp(entries_[i].c_str(), folder.c_str()) == 0) gtk_combo_box_set_active(GTK_COMBO_BOX(combo), static_cast<int>(i));
    }
  }

  void Chosen(int index) {
    // Rows are ignored while mirroring and when out of range. A filter choice never reaches the
    // model.
    if (window().mirroring() || index < 0 || static_cast<size_t>(index) >= entries_.size() || shows_ == Shows::kFilters)
      return;
    std::string chosen = entries_[static_cast<size_t>(index)];
    // Folders go to the model without the trailing backslash, as the system's lists give them;
    // a drive's root keeps it.
    if (chosen.size() > 3 && chosen.back() == '\\') chosen.pop_back();
    // The path is captured by value because entries_ may be refilled before the deferred call
    // runs.
    window().Defer([this, chosen] { window().input().ChooseFolder(view(), chosen); });
  }

  Shows shows_;
  GtkListStore* store_ = nullptr;
  std::vector<std::string> entries_;  // the Windows path behind each row
};

}  // namespace

// Every folder, file, drive and filter kind uses the one class, which picks its behaviour from the
// view's kind.
Made MakeFolderControl(View view, WindowContext& window) { return std::make_unique<FolderControl>(view, window); }

}  // namespace quillset::ui::gtk
