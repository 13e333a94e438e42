// List boxes and check lists, combo boxes, tree views.
#include <array>
#include <vector>

#include "ui/gtk/component_images.h"
#include "ui/gtk/control_kinds.h"
#include "ui/gtk/design_units.h"

namespace quillset::ui::gtk {
namespace {

// Columns of the list box's store, the shown text and the check state; kListColumns is their
// count, passed to gtk_list_store_new.
enum ListColumn { kListText, kListChecked, kListColumns };

// List boxes and check lists: a tree view of one level in a scrolled window.
class ListBox final : public ControlWidget {
 public:
  // checks_ is set from the view's class before the body runs, because the body adds the toggle
  // column only for a check list.
  ListBox(View view, WindowContext& window) : ControlWidget(view, window), checks_(Is(view, "TCheckListBox")) {
    // store_ keeps the reference that gtk_list_store_new returns, and the destructor releases that
    // reference.
    store_ = gtk_list_store_new(kListColumns, G_TYPE_STRING, G_TYPE_BOOLEAN);
    GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
    if (checks_) {
      GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
      gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list), -1, "", toggle, "active", kListChecked, nullptr);
      // A click on a check box does not change the store: it flips the view's current state and
      // defers sending that state to input; SyncContent then refills the rows from the view, so
      // the box shows what the view holds. Toggles that arrive while mirroring are ignored.
      g_signal_connect(toggle, "toggled", SignalHandler([](GtkCellRendererToggle*, gchar* path, gpointer self) {
                         auto* box = static_cast<ListBox*>(self);
                         if (box->window().mirroring()) return;
                         // The toggle's path is a single row index as text, "3" for the fourth
                         // row, because the list has only one level.
                         const size_t row = std::strtoul(path, nullptr, 10);
                         const bool checked = !box->view().ItemChecked(row);
                         WindowContext& w = box->window();
                         w.Defer([box, row, checked] {
                           box->window().input().CheckItem(box->view(), row, checked);
                           box->SyncContent();
                         });
                       }),
                       this);
    }
    // The text column is added after the optional check column, so a check list shows its box to
    // the left of the text.
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list), -1, "", gtk_cell_renderer_text_new(), "text",
                                                kListText, nullptr);
    // The scrolled frame is the outer widget; the tree view is the inner one that SyncContent and
    // SyncOwn reach through inner().
    SetWidgets(InScrolledFrame(list), list);
    // Selection changes are gathered as row indices and sent to input deferred. They are ignored
    // while mirroring, because SyncContent's clear and re-select would otherwise report the view's
    // own selection back to it.
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), "changed",
                     SignalHandler([](GtkTreeSelection* selection, gpointer self) {
                       auto* box = static_cast<ListBox*>(self);
                       if (box->window().mirroring()) return;
                       std::vector<size_t> rows;
                       GList* paths = gtk_tree_selection_get_selected_rows(selection, nullptr);
                       for (GList* p = paths; p; p = p->next)
                         rows.push_back(static_cast<size_t>(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(p->data))[0]));
                       // gtk_tree_selection_get_selected_rows returns a new list of new paths;
                       // both the list and the paths are freed here.
                       g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
                       box->window().Defer([box, rows] { box->window().input().SelectItems(box->view(), rows); });
                     }),
                     this);
    ForwardKeys(list);
  }
  ~ListBox() override { g_object_unref(store_); }

  // Rebuilds every row from view().Items() by clearing and refilling, under Mirroring so the
  // selection signals this fires are dropped. Each row gets its check state and selection by its
  // index as it is inserted.
  void SyncContent() override {
    WindowContext::Mirroring mirroring(window());
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(inner()));
    const std::vector<std::string> items = view().Items();
    gtk_list_store_clear(store_);
    for (size_t i = 0; i < items.size(); ++i) {
      GtkTreeIter row;
      gtk_list_store_insert_with_values(store_, &row, -1, kListText, window().Shown(items[i]).c_str(), kListChecked,
                                        view().ItemChecked(i), -1);
      if (view().ItemSelected(i)) gtk_tree_selection_select_iter(selection, &row);
    }
  }

 protected:
  void SyncOwn(std::string_view property) override {
    if (property.empty() || SameProperty(property, "MultiSelect"))
      gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(inner())),
                                  Boolean(view(), "MultiSelect") ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE);
    // An empty property sets only the selection mode; the rows are rebuilt just for Items or
    // ItemIndex, since SyncContent is the only place that selects rows.
    if (SameProperty(property, "Items") || SameProperty(property, "ItemIndex")) SyncContent();
  }

 private:
  // True for a TCheckListBox; fixed at construction.
  bool checks_;
  GtkListStore* store_;
};

// Combo boxes: entry-backed unless Style is csDropDownList, in which case only listed items can be
// chosen.
class ComboBox final : public ControlWidget {
 public:
  ComboBox(View view, WindowContext& window)
      : ControlWidget(view, window), typed_(Text(view, "Style", "csDropDown") != "csDropDownList") {
    GtkWidget* combo = typed_ ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
    SetWidgets(combo, combo);
    // "changed" fires both when an item is picked (active >= 0) and when the entry is edited
    // (active -1). A pick is sent deferred; typed text is sent at once, with null read as empty. A
    // list-only combo with no active item reports nothing.
    g_signal_connect(combo, "changed", SignalHandler([](GtkComboBox* combo, gpointer self) {
                       auto* box = static_cast<ComboBox*>(self);
                       if (box->window().mirroring()) return;
                       const int active = gtk_combo_box_get_active(combo);
                       if (active >= 0) {
                         box->window().Defer([box, active] {
                           box->window().input().SelectItems(box->view(), {static_cast<size_t>(active)});
                         });
                       } else if (box->typed_) {
                         gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo));
                         // gtk_combo_box_text_get_active_text returns a new string, which is freed
                         // after use.
                         box->window().input().EditText(box->view(), text ? text : "");
                         g_free(text);
                       }
                     }),
                     this);
    ForwardKeys(combo);
  }

  // Refills the items, then reapplies Text and ItemIndex through SyncOwn, because removing all
  // items also clears the active one.
  void SyncContent() override {
    WindowContext::Mirroring mirroring(window());
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(inner());
    gtk_combo_box_text_remove_all(combo);
    for (const std::string& item : view().Items()) gtk_combo_box_text_append_text(combo, window().Shown(item).c_str());
    SyncOwn("Text");
  }

 protected:
  void SyncOwn(std::string_view property) override {
    // Text, ItemIndex and the empty property (meaning all) fall through to the selection logic
    // below; Items goes to SyncContent; any other property is ignored.
    if (!property.empty() && !SameProperty(property, "Text") && !SameProperty(property, "ItemIndex")) {
      if (SameProperty(property, "Items")) SyncContent();
      return;
    }
    // Mirroring keeps set_active and set_text from being reported back to input.
    WindowContext::Mirroring mirroring(window());
    GtkComboBox* combo = GTK_COMBO_BOX(inner());
    const int64_t index = Integer(view(), "ItemIndex", -1);
    const std::string text = window().Shown(Text(view(), "Text"));
    const std::vector<std::string> items = view().Items();
    // The index wins only when it is in range and its item equals the text: with items
    // {"a","b","c"}, ItemIndex 2 and Text "c" select row 2, while Text "x" falls through.
    if (index >= 0 && static_cast<size_t>(index) < items.size() && items[static_cast<size_t>(index)] == text) {
      gtk_combo_box_set_active(combo, static_cast<int>(index));
    } else if (typed_) {
      GtkEntry* entry = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo)));
      if (text != gtk_entry_get_text(entry)) gtk_entry_set_text(entry, text.c_str());
    } else {
      gtk_combo_box_set_active(combo, -1);
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) gtk_combo_box_set_active(combo, static_cast<int>(i));
    }
  }

 private:
  // True unless Style is csDropDownList; decides both the widget kind and whether typed text is
  // reported.
  bool typed_;
};

// Store columns: the text, the chosen check state, whether the node has a choice at all, and the
// component image index (-1 for none).
enum TreeColumn { kTreeText, kTreeChosen, kTreeHasChoice, kTreeImage, kTreeColumns };
// View column positions in insertion order; used to pick the expander column and to test which
// column a click landed in.
enum TreeViewColumn { kChoiceColumn, kImageColumn, kTextColumn };

// Tree views. A node that carries a component shows its choice twice: as a check box, which a
// screen reader tells, and as the component image. A click on either is a mouse-up over the
// node's image, which opens the component menu.
class TreeView final : public ControlWidget {
 public:
  TreeView(View view, WindowContext& window) : ControlWidget(view, window) {
    // The image column is an int so that -1 can mark nodes without an image.
    store_ = gtk_tree_store_new(kTreeColumns, G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_BOOLEAN, G_TYPE_INT);
    GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), FALSE);
    // The choice, the image and the text in columns of their own, so that a screen reader meets
    // each as a cell; the expander goes with the text.
    GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
    // The toggle is visible only where kTreeHasChoice is set, which means nodes whose data is
    // nonzero.
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(tree), -1, "", toggle, "active", kTreeChosen, "visible",
                                                kTreeHasChoice, nullptr);
    GtkCellRenderer* image = gtk_cell_renderer_pixbuf_new();
    // The image comes from ShowImage rather than an attribute, so surfaces are drawn on demand and
    // cached per scale by Image(); `this` is passed as its data.
    gtk_tree_view_insert_column_with_data_func(GTK_TREE_VIEW(tree), -1, "", image, ShowImage, this, nullptr);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(tree), -1, "", gtk_cell_renderer_text_new(), "text",
                                                kTreeText, nullptr);
    gtk_tree_view_set_expander_column(GTK_TREE_VIEW(tree), gtk_tree_view_get_column(GTK_TREE_VIEW(tree), kTextColumn));
    // A toggle click never flips the check itself: it becomes the same deferred select and
    // mouse-up as a click on the image, and the new state returns from the view through
    // SyncContent.
    g_signal_connect(toggle, "toggled", SignalHandler([](GtkCellRendererToggle*, gchar* path_text, gpointer self) {
                       auto* tree = static_cast<TreeView*>(self);
                       if (!tree->window().mirroring()) tree->MouseUpOnImage(PathOf(path_text));
                     }),
                     this);
    g_signal_connect(tree, "button-release-event",
                     SignalHandler([](GtkWidget* widget, GdkEventButton* event, gpointer self) -> gboolean {
                       auto* tree = static_cast<TreeView*>(self);
                       GtkTreePath* path = nullptr;
                       GtkTreeViewColumn* column = nullptr;
                       // Only a left-button release inside the rows' bin window, over some row,
                       // goes further; anything else returns at once. FALSE is returned in every
                       // case, so the tree view still handles the release as usual.
                       if (event->button != 1 || event->window != gtk_tree_view_get_bin_window(GTK_TREE_VIEW(widget)) ||
                           !gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(widget), static_cast<int>(event->x),
                                                          static_cast<int>(event->y), &path, &column, nullptr, nullptr))
                         return FALSE;
                       GtkTreeIter row;
                       int image = -1;
                       // image stays -1 when the path names no row, which skips the mouse-up
                       // below.
                       if (gtk_tree_model_get_iter(GTK_TREE_MODEL(tree->store_), &row, path))
                         gtk_tree_model_get(GTK_TREE_MODEL(tree->store_), &row, kTreeImage, &image, -1);
                       gchar* text = gtk_tree_path_to_string(path);
                       gtk_tree_path_free(path);
                       // A node without a component has kTreeImage -1, so a click on its empty
                       // image cell does nothing.
                       if (column == gtk_tree_view_get_column(GTK_TREE_VIEW(widget), kImageColumn) && image >= 0)
                         tree->MouseUpOnImage(PathOf(text));
                       g_free(text);
                       return FALSE;
                     }),
                     this);
    SetWidgets(InScrolledFrame(tree), tree);
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), "changed",
                     SignalHandler([](GtkTreeSelection* selection, gpointer self) {
                       auto* tree = static_cast<TreeView*>(self);
                       GtkTreeIter row;
                       // With nothing selected, get_selected fails and input is not told.
                       if (tree->window().mirroring() || !gtk_tree_selection_get_selected(selection, nullptr, &row)) return;
                       GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(tree->store_), &row);
                       gchar* text = gtk_tree_path_to_string(path);
                       // PathOf turns GTK's "0:2:1" into the index list {0,2,1}.
                       platform::NodePath node = PathOf(text);
                       g_free(text);
                       gtk_tree_path_free(path);
                       tree->window().Defer([tree, node] { tree->window().input().SelectNode(tree->view(), node); });
                     }),
                     this);
    ForwardKeys(tree);
  }
  // The store and every cached image surface belong to the tree and are released here.
  ~TreeView() override {
    g_object_unref(store_);
    for (cairo_surface_t* image : images_)
      if (image) cairo_surface_destroy(image);
  }

  // Rebuilds the tree from view().Nodes() in two passes: first all rows are inserted depth-first,
  // then rows are expanded, because a row can be expanded only once its children exist. Finally
  // the view's selected node is selected. The whole rebuild runs under Mirroring.
  void SyncContent() override {
    WindowContext::Mirroring mirroring(window());
    GtkTreeView* tree = GTK_TREE_VIEW(inner());
    gtk_tree_store_clear(store_);
    // A generic lambda that receives itself as `self` so it can recurse; each call adds the given
    // nodes under `parent`, which is nullptr for the top level.
    auto add = [&](auto& self, const std::vector<platform::TreeNode>& nodes, GtkTreeIter* parent) -> void {
      for (const platform::TreeNode& node : nodes) {
        GtkTreeIter row;
        // A node has a choice when its data is nonzero. Its check is on when image_index is 1, and
        // only such nodes keep their image index; all others store -1.
        gtk_tree_store_insert_with_values(store_, &row, parent, -1, kTreeText, window().Shown(node.text).c_str(), kTreeChosen,
                                          node.image_index == 1, kTreeHasChoice, node.data != 0, kTreeImage,
                                          node.data != 0 ? node.image_index : -1, -1);
        self(self, node.children, &row);
      }
    };
    add(add, view().Nodes(), nullptr);
    auto expand = [&](auto& self, const std::vector<platform::TreeNode>& nodes, GtkTreePath* path) -> void {
      for (size_t i = 0; i < nodes.size(); ++i) {
        // A child's path is its parent's path plus its own index, so the second child of top-level
        // node 0 is "0:1"; the copy is freed once its subtree is done.
        GtkTreePath* child = path ? gtk_tree_path_copy(path) : gtk_tree_path_new();
        gtk_tree_path_append_index(child, static_cast<int>(i));
        if (nodes[i].expanded) gtk_tree_view_expand_row(tree, child, FALSE);
        self(self, nodes[i].children, child);
        gtk_tree_path_free(child);
      }
    };
    expand(expand, view().Nodes(), nullptr);
    // An empty node path is treated the same as no selection.
    if (std::optional<platform::NodePath> selected = view().SelectedNode(); selected && !selected->empty()) {
      GtkTreePath* path = gtk_tree_path_new();
      for (size_t index : *selected) gtk_tree_path_append_index(path, static_cast<int>(index));
      gtk_tree_selection_select_path(gtk_tree_view_get_selection(tree), path);
      gtk_tree_path_free(path);
    }
  }

 protected:
  void SyncOwn(std::string_view property) override {
    // Tree lines are shown when the view has no ShowLines value.
    if (property.empty() || SameProperty(property, "ShowLines"))
      gtk_tree_view_set_enable_tree_lines(GTK_TREE_VIEW(inner()), Boolean(view(), "ShowLines", true));
  }

 private:
  // A node's image: the component images hold two, and only nodes of components show one.
  static void ShowImage(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* row,
                        gpointer self) {
    auto* tree = static_cast<TreeView*>(self);
    int index = -1;
    gtk_tree_model_get(model, row, kTreeImage, &index, -1);
    // Only indices 0 and 1 exist in images_; any other value, including -1, hides the cell.
    const bool shown = index == 0 || index == 1;
    g_object_set(cell, "visible", shown, "surface", shown ? tree->Image(index) : nullptr, nullptr);
  }

  // Returns the cached surface for index 0 or 1, so callers must stay within that range. Surfaces
  // are drawn at the widget's scale factor; when the factor changes, both are destroyed and
  // redrawn on demand. The surfaces remain owned by the tree.
  cairo_surface_t* Image(int index) {
    const int scale = gtk_widget_get_scale_factor(inner());
    if (scale != images_scale_) {
      for (cairo_surface_t*& image : images_) {
        if (image) cairo_surface_destroy(image);
        image = nullptr;
      }
      images_scale_ = scale;
    }
    cairo_surface_t*& image = images_[static_cast<size_t>(index)];
    if (!image) image = DrawComponentImage(index, scale);
    return image;
  }

  // The node is selected first so that the mouse-up input receives next applies to it; both steps
  // are deferred and run in that order.
  void MouseUpOnImage(const platform::NodePath& path) {
    window().Defer([this, path] {
      window().input().SelectNode(view(), path);
      window().input().MouseUp(view(), true);
    });
  }

  // Parses colon-separated decimal indices, so "2:0:5" gives {2,0,5}; parsing stops at the first
  // place where no number can be read, and "" gives an empty path.
  static platform::NodePath PathOf(const char* text) {
    platform::NodePath path;
    const char* at = text;
    while (*at) {
      char* end = nullptr;
      const unsigned long index = std::strtoul(at, &end, 10);
      if (end == at) break;
      path.push_back(index);
      // A colon is skipped; any other character makes the next strtoul read nothing, which ends
      // the loop.
      at = *end == ':' ? end + 1 : end;
    }
    return path;
  }

  GtkTreeStore* store_;
  // One surface per component image, null until first drawn.
  std::array<cairo_surface_t*, 2> images_{};
  // 0 matches no real scale factor, so the first Image call always records the current one.
  int images_scale_ = 0;
};

}  // namespace

// Factories that hand each control out as a Made through std::make_unique.
Made MakeListBox(View view, WindowContext& window) { return std::make_unique<ListBox>(view, window); }
Made MakeComboBox(View view, WindowContext& window) { return std::make_unique<ComboBox>(view, window); }
Made MakeTreeView(View view, WindowContext& window) { return std::make_unique<TreeView>(view, window); }

}  // namespace quillset::ui::gtk
