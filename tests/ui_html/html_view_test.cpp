// The HTML viewer control on a real display: it lays its page out at its width, names itself for
// assistive technology, and hands clicked links to its owner before following them itself.
#include "ui/gtk/html/html_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace quillset::ui::gtk {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Delivers one primary-button event at (x, y) straight to the widget. The window is referenced
// because gdk_event_free releases it with the event. The device is the default seat's pointer.
void SendButton(GtkWidget* area, GdkEventType type, double x, double y) {
  GdkEvent* event = gdk_event_new(type);
  event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
  event->button.button = GDK_BUTTON_PRIMARY;
  event->button.x = x;
  event->button.y = y;
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(area))));
  gtk_widget_event(area, event);
  gdk_event_free(event);
}

TEST(HtmlView, ShowsThePageAndFollowsLinksItsOwnerLeaves) {
  // Without a display, GTK cannot start, so the test is skipped.
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display to open a window on";
  TempDir folder;
  WriteFile(folder / "index.htm",
            "<title>First</title><body style='margin:0'><a href='owner.htm'>owner</a><br><a href='next.htm'>next</a>"
            "<meta http-equiv=refresh content='4;url=later.htm'>");
  WriteFile(folder / "next.htm", "<title>Second</title><p>The second page.</p>");

  HtmlView view;
  std::vector<std::string> titles;
  std::vector<std::string> offered;
  std::string refresh;
  view.on_title = [&](std::string title) { titles.push_back(title); };
  view.on_link = [&](const std::string& href) {
    offered.push_back(href);
    // Returning true means the owner handled the link, and the view stays on its page. For
    // next.htm it returns false, and the view loads that page itself.
    return href == "owner.htm";
  };
  view.on_meta_refresh = [&](int delay, std::string target) { refresh = std::to_string(delay) + " " + target; };
  // An offscreen window lets the view be realized and given a size without appearing on screen.
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
  gtk_container_add(GTK_CONTAINER(window), view.widget());
  gtk_widget_show_all(window);
  view.Load(folder / "index.htm");
  while (gtk_events_pending()) gtk_main_iteration();

  // The drawing area sits two bins below the view's own widget.
  GtkWidget* area = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(view.widget()))));
  ASSERT_NE(view.document(), nullptr);
  EXPECT_GT(view.document()->width(), 200);
  // The area must be at least as tall as the page, so the whole page can be shown.
  EXPECT_GE(gtk_widget_get_allocated_height(area), view.document()->height()) << "the area holds the whole page";
  EXPECT_EQ(refresh, "4 later.htm");
  AtkObject* accessible = gtk_widget_get_accessible(area);
  EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_DOCUMENT_FRAME);
  EXPECT_STREQ(atk_object_get_name(accessible), "First");
  // The accessible description carries the page's visible text.
  EXPECT_STREQ(atk_object_get_description(accessible), "owner\nnext\n");
  EXPECT_TRUE(gtk_widget_get_can_focus(area));

  SendButton(area, GDK_BUTTON_PRESS, 5, 5);
  SendButton(area, GDK_BUTTON_RELEASE, 5, 5);
  EXPECT_EQ(view.current_file(), folder / "index.htm") << "the owner took the link";
  // The second link is on the page's last line, so a point 5 pixels above the page's bottom falls
  // on it.
  const int second_line = view.document()->height() - 5;
  SendButton(area, GDK_BUTTON_PRESS, 5, second_line);
  SendButton(area, GDK_BUTTON_RELEASE, 5, second_line);
  EXPECT_EQ(offered, (std::vector<std::string>{"owner.htm", "next.htm"}));
  EXPECT_EQ(view.current_file(), folder / "next.htm");
  // on_title fires once for each page loaded.
  EXPECT_EQ(titles, (std::vector<std::string>{"First", "Second"}));
  EXPECT_STREQ(atk_object_get_description(accessible), "The second page.\n");
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace quillset::ui::gtk
