/*
 * Puts the platform renderer on GTK: it creates form windows, reports the screen, pumps the
 * default GLib main context, and shows message boxes, popup menus and folder choosers. The
 * constructor installs the application stylesheet on the default screen, so every window created
 * later is styled by it. A dialog whose owner is a shown FormWindow is made transient for it and
 * blocks that form's input through FormWindow::InputBlocked while it runs. MessageBox called off
 * the main thread hands the box to the main context and waits for the answer. The exported
 * quillset_create_renderer opens the display and builds the renderer, or says why it could not.
 */
#include "ui/gtk/gtk_renderer.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/dialogs.h"
#include "ui/gtk/design_units.h"
#include "ui/gtk/form_window.h"
#include "ui/gtk/popup_menu.h"
#include "ui/gtk/stylesheet.h"

namespace quillset::ui::gtk {
namespace {

// Only a FormWindow that is currently visible counts as an owner; null, any other kind of window
// or a hidden form gives null, so the dialog is neither parented to nor blocks it.
FormWindow* ShownOwner(platform::Window* owner) {
  auto* form = dynamic_cast<FormWindow*>(owner);
  return form && form->Visible() ? form : nullptr;
}

// The window a dialog is made transient for; null leaves the dialog without a parent.
GtkWindow* OwnerOf(platform::Window* owner) {
  FormWindow* form = ShownOwner(owner);
  return form ? form->gtk_window() : nullptr;
}

// A button's label, with an underscore mnemonic where it has one, and the id gtk_dialog_run
// returns when the button is clicked.
struct BoxButton {
  const char* label;
  int answer;
};

// The buttons of a message box style, in the order shown.
std::vector<BoxButton> ButtonsOf(uint32_t style) {
  // The low four bits pick the button set; any value not listed here gets a single OK button.
  switch (style & 0xF) {
    case platform::kMbOkCancel: return {{"OK", platform::kIdOk}, {"Cancel", platform::kIdCancel}};
    case platform::kMbAbortRetryIgnore:
      return {{"_Abort", platform::kIdAbort}, {"_Retry", platform::kIdRetry}, {"_Ignore", platform::kIdIgnore}};
    case platform::kMbYesNoCancel:
      return {{"_Yes", platform::kIdYes}, {"_No", platform::kIdNo}, {"Cancel", platform::kIdCancel}};
    case platform::kMbYesNo: return {{"_Yes", platform::kIdYes}, {"_No", platform::kIdNo}};
    case platform::kMbRetryCancel: return {{"_Retry", platform::kIdRetry}, {"Cancel", platform::kIdCancel}};
    default: return {{"OK", platform::kIdOk}};
  }
}

// Bits 0xF0 pick the icon; a style without one of these bits shows no icon.
GtkMessageType MessageTypeOf(uint32_t style) {
  switch (style & 0xF0) {
    case platform::kMbIconError: return GTK_MESSAGE_ERROR;
    case platform::kMbIconQuestion: return GTK_MESSAGE_QUESTION;
    case platform::kMbIconWarning: return GTK_MESSAGE_WARNING;
    case platform::kMbIconInformation: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
  }
}

}  // namespace

// The stylesheet is loaded once and applied at application priority to every widget on the default
// screen.
GtkRenderer::GtkRenderer(const platform::HostPaths* paths) : paths_(paths), css_(gtk_css_provider_new()) {
  gtk_css_provider_load_from_data(css_, kStylesheet, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Drops the reference gtk_css_provider_new returned.
GtkRenderer::~GtkRenderer() { g_object_unref(css_); }

// Handles are pre-incremented, so the first window gets 1 and none gets 0. The window holds a
// reference to text_, so the renderer must outlive it.
std::unique_ptr<platform::Window> GtkRenderer::CreateWindow(const platform::ControlView& form, platform::FormInput& input) {
  return std::make_unique<FormWindow>(form, input, paths_, text_, ++last_handle_);
}

// Falls back to the first monitor when none is primary, and to 1024 by 768 when there is no
// monitor at all. The resolution is rounded to the nearest integer (120.4 gives 120); a
// non-positive value, as GDK reports when none is set, gives 96.
platform::ScreenSize GtkRenderer::Screen() const {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
  if (!monitor) monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
  GdkRectangle area{0, 0, 1024, 768};
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  GdkScreen* screen = gdk_screen_get_default();
  // Logical pixels: a scaled desktop shows an unaware program 96 per inch.
  const double resolution = gdk_screen_get_resolution(screen);
  return {.width = area.width,
          .height = area.height,
          .bits_per_pixel = gdk_visual_get_depth(gdk_screen_get_system_visual(screen)),
          .pixels_per_inch = resolution > 0 ? static_cast<int>(resolution + 0.5) : 96};
}

// Returns whether an event was dispatched. With work pending, or with a wait of zero or less, it
// makes one non-blocking iteration; otherwise it blocks, and the timer below caps the block at the
// wait.
bool GtkRenderer::HandleMessage(std::chrono::milliseconds wait) {
  if (g_main_context_pending(nullptr) || wait.count() <= 0) return g_main_context_iteration(nullptr, FALSE);
  // Wakes the wait when it is up; a Wake or any event ends it sooner. Held, so that it can be
  // destroyed whether or not it fired.
  GSource* timer = g_timeout_source_new(static_cast<guint>(wait.count()));
  // Returning G_SOURCE_REMOVE makes the timer fire at most once; firing only serves to end the
  // blocking iteration.
  g_source_set_callback(timer, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(timer, nullptr);
  const bool handled = g_main_context_iteration(nullptr, TRUE);
  // Destroy detaches the timer if it has not fired; unref then releases the reference
  // g_timeout_source_new returned.
  g_source_destroy(timer);
  g_source_unref(timer);
  return handled;
}

// Dispatches everything ready without blocking, and returns once nothing is pending.
void GtkRenderer::ProcessPending() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Ends a blocking iteration in HandleMessage early; callable from any thread.
void GtkRenderer::Wake() { g_main_context_wakeup(nullptr); }

// On the main thread the box runs directly. Otherwise the request lives on this thread's stack:
// the callback touches it only while holding the mutex, and this thread cannot leave the wait
// until that lock is released, so the frame outlives every use.
int GtkRenderer::MessageBox(platform::Window* owner, const std::string& caption, const std::string& text, uint32_t style) {
  if (std::this_thread::get_id() == main_thread_) return MessageBoxHere(owner, caption, text, style);
  // Another thread's box is shown by the main thread, which handles window messages while any
  // worker runs; the asking thread waits for the answer.
  struct Request {
    GtkRenderer* renderer;
    platform::Window* owner;
    // References, not copies: the caller's strings stay alive because the caller is blocked until
    // the answer arrives.
    const std::string& caption;
    const std::string& text;
    uint32_t style;
    std::mutex mutex;
    std::condition_variable answered;
    // Empty until answered; the wait's predicate tests it, so a spurious wake-up keeps waiting.
    std::optional<int> answer;
  } request{this, owner, caption, text, style, {}, {}, std::nullopt};
  // The callback runs the box, stores the answer under the mutex and wakes the waiting thread; it
  // returns G_SOURCE_REMOVE so it runs once.
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<Request*>(data);
        const int answer = r->renderer->MessageBoxHere(r->owner, r->caption, r->text, r->style);
        std::lock_guard lock(r->mutex);
        r->answer = answer;
        r->answered.notify_all();
        return G_SOURCE_REMOVE;
      },
      &request);
  // Locks before waiting so an answer stored in between is seen by the predicate rather than lost.
  std::unique_lock lock(request.mutex);
  request.answered.wait(lock, [&] { return request.answer.has_value(); });
  return *request.answer;
}

// The text goes through a "%s" format, so a percent sign in the message is shown as written
// instead of being read as a directive.
int GtkRenderer::MessageBoxHere(platform::Window* owner, const std::string& caption, const std::string& text,
                                uint32_t style) {
  GtkWidget* box = gtk_message_dialog_new(OwnerOf(owner), GTK_DIALOG_MODAL, MessageTypeOf(style), GTK_BUTTONS_NONE, "%s",
                                          text_.Utf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), text_.Utf8(caption).c_str());
  // A screen reader names the box by its caption, as it names the wizard's windows.
  atk_object_set_name(gtk_widget_get_accessible(box), text_.Utf8(caption).c_str());
  // Only a box with no shown owner is centred on the screen.
  if (!OwnerOf(owner)) gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  const std::vector<BoxButton> buttons = ButtonsOf(style);
  for (const BoxButton& button : buttons) {
    GtkWidget* added = gtk_dialog_add_button(GTK_DIALOG(box), button.label, button.answer);
    // Makes "_Yes" show Y as a mnemonic instead of a literal underscore; "OK" and "Cancel" carry
    // none.
    gtk_button_set_use_underline(GTK_BUTTON(added), TRUE);
  }
  // DefButton3 is tested first, so it wins when both bits are set. A default past the last button
  // falls back to the first: Yes/No with DefButton3 asks for index 2 of two buttons and gets Yes.
  size_t default_button = (style & platform::kMbDefButton3) ? 2 : (style & platform::kMbDefButton2) ? 1 : 0;
  if (default_button >= buttons.size()) default_button = 0;
  gtk_dialog_set_default_response(GTK_DIALOG(box), buttons[default_button].answer);
  // The block lasts to the end of the function, covering gtk_dialog_run's nested loop and the
  // destruction of the box.
  FormWindow::InputBlocked owner_blocked(ShownOwner(owner));
  int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // GTK's own responses, such as the one for a closed window, are negative, so only a positive
  // value is a clicked button's answer.
  if (response > 0) return response;
  // Closed by its close box or Escape: the answer of Cancel where there is one, as on Windows;
  // a box whose only button is OK answers OK.
  for (const BoxButton& button : buttons)
    if (button.answer == platform::kIdCancel) return platform::kIdCancel;
  // Reached only when there is no Cancel button: a single OK answers OK, and a Yes/No box closed
  // without a choice answers Cancel.
  return buttons.size() == 1 ? platform::kIdOk : platform::kIdCancel;
}

// Each label is converted from the engine's code page to UTF-8 before it is shown.
std::optional<size_t> GtkRenderer::PopupMenu(platform::Window* owner, const std::vector<std::string>& items,
                                             std::optional<std::pair<int, int>> at) {
  std::vector<std::string> shown;
  for (const std::string& item : items) shown.push_back(text_.Utf8(item));
  return RunPopupMenu(OwnerOf(owner), shown, at);
}

std::optional<std::string> GtkRenderer::BrowseForFolder(platform::Window* owner, const std::string& title,
                                                        const std::string& start_folder) {
  // An empty title passes null, leaving GTK's default title.
  GtkWidget* chooser = gtk_file_chooser_dialog_new(title.empty() ? nullptr : text_.Utf8(title).c_str(), OwnerOf(owner),
                                                   GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL,
                                                   "_OK", GTK_RESPONSE_ACCEPT, nullptr);
  // Local only, so an accepted choice can be asked for a local file name.
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  // The start folder is converted to a host path; without paths_, an empty start or a failed
  // conversion, the chooser opens where GTK chooses.
  std::optional<std::string> start = start_folder.empty() || !paths_ ? std::nullopt : paths_->ToHost(start_folder);
  if (start) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start->c_str());
  std::optional<std::string> folder;
  // Blocks the shown owner for as long as the chooser runs, and until the chooser is destroyed.
  FormWindow::InputBlocked owner_blocked(ShownOwner(owner));
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    gchar* host = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    // A chosen item without a path on a drive is a choice of nothing.
    folder = host && paths_ ? paths_->ToWindows(host) : std::string();
    g_free(host);
  }
  gtk_widget_destroy(chooser);
  // nullopt means cancelled; an empty string means a choice that has no usable path.
  return folder;
}

}  // namespace quillset::ui::gtk

// The library's entry point, found by name when an interactive run loads the renderer.
extern "C" __attribute__((visibility("default"))) quillset::platform::Renderer* quillset_create_renderer(
    const quillset::platform::HostPaths* paths, std::string* reason) {
  // Initialises GTK without command-line arguments; failure means no display connection could be
  // made.
  if (!gtk_init_check(nullptr, nullptr)) {
    // The reason names DISPLAY's value when it is set and non-empty, and says it is empty
    // otherwise.
    const char* display = std::getenv("DISPLAY");
    if (reason)
      *reason = display && *display ? std::string("the display \"") + display + "\" could not be opened"
                                    : "no display is set (DISPLAY is empty)";
    return nullptr;
  }
  return new quillset::ui::gtk::GtkRenderer(paths);
}
