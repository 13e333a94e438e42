/*
 * Runs a small form's modal loop and turns the renderer's input callbacks into changes of the
 * form's model. The constructor reads the form text and sets captions; ShowModal centres the form,
 * creates and attaches its window, then pumps renderer messages until a callback or the timer sets
 * result_, and detaches the window before it is destroyed on return.
 */
#include "ui/small_form.h"

#include <algorithm>
#include <memory>

#include "ui/forms/form_reader.h"

namespace quillset::ui {
namespace {

using model::Control;

// How long one wait for the user's input lasts when no timer is due sooner: short enough for a
// test renderer that counts idle time, long enough to cost nothing.
constexpr std::chrono::milliseconds kLongestWait{1000};

// A form given only a client size reads Width as 0 and falls back to ClientWidth.
int64_t OuterWidth(const Control& form) { return form.Int("Width") ? form.Int("Width") : form.Int("ClientWidth"); }
int64_t OuterHeight(const Control& form) { return form.Int("Height") ? form.Int("Height") : form.Int("ClientHeight"); }

}  // namespace

SmallForm::SmallForm(const SmallFormHost& host, std::string_view form_text, std::span<const MessageCaption> captions)
    : host_(host), form_(forms::ReadForm(form_text, "small form")) {
  for (const MessageCaption& caption : captions)
    (caption.control.empty() ? form_.root() : Find(caption.control)).Set("Caption", host_.messages.Get(caption.line));
}

ModalResult SmallForm::ShowModal(std::string_view first_focus, std::optional<Timer> timer) {
  // Centring comes before the window exists, so the window is created from the final Left and Top.
  CentreOnOwner();
  std::unique_ptr<platform::Window> window = host_.renderer.CreateWindow(form_.root(), *this);
  form_.Attach(window.get());
  window->ShowModal(host_.owner ? host_.owner->window() : nullptr);
  form_.Focus(Find(first_focus));
  // The timer runs while the form is shown.
  const uint64_t due = host_.system.TickCountMs() + static_cast<uint64_t>(timer ? timer->after.count() : 0);
  while (result_ == ModalResult::kNone) {
    const uint64_t now = host_.system.TickCountMs();
    if (timer && now >= due) {
      if (!timer->choice.empty()) Check(Find(timer->choice));
      result_ = ModalResult::kOk;
      break;
    }
    std::chrono::milliseconds wait = kLongestWait;
    // Example: a 60,000 ms timer with 400 ms left waits 400 ms rather than 1,000, so the loop
    // wakes when the timer falls due.
    if (timer) wait = std::min(wait, std::chrono::milliseconds(due - now));
    host_.renderer.HandleMessage(wait);
  }
  window->Hide();
  // Pending work is processed so the hide takes effect before the window is destroyed; detaching
  // afterwards stops later model changes from reaching it.
  host_.renderer.ProcessPending();
  form_.Attach(nullptr);
  return result_;
}

void SmallForm::Click(const platform::ControlView& view) {
  Control& control = Mine(view);
  // A button whose ModalResult is 0 does nothing; any other value ends the form with that value
  // cast to ModalResult.
  if (control.Is(model::ControlClass::kRzRadioButton))
    Check(control);
  else if ((control.Is(model::ControlClass::kButton) || control.Is(model::ControlClass::kBitBtn)) &&
           control.Int("ModalResult") != 0)
    result_ = static_cast<ModalResult>(control.Int("ModalResult"));
}

// A drop-down list's text is its chosen item.
void SmallForm::EditText(const platform::ControlView& view, std::string_view text) {
  Control& control = Mine(view);
  control.Set("Text", text);
  if (!control.Is(model::ControlClass::kComboBox)) return;
  const std::vector<std::string> items = control.items();
  const auto found = std::find(items.begin(), items.end(), text);
  // The index follows an exact text match, and is -1 when the typed text is no item.
  control.SetItemIndex(found == items.end() ? -1 : found - items.begin());
}

void SmallForm::SelectItems(const platform::ControlView& view, const std::vector<size_t>& items) {
  Control& control = Mine(view);
  // Only the first selected item counts; an index past the item list still sets ItemIndex but
  // leaves Text unchanged.
  control.SetItemIndex(items.empty() ? -1 : static_cast<int64_t>(items.front()));
  const std::vector<std::string> all = control.items();
  if (!items.empty() && items.front() < all.size()) control.Set("Text", all[items.front()]);
}

void SmallForm::Moved(int left, int top) {
  form_.root().SetInt("Left", left);
  form_.root().SetInt("Top", top);
}

void SmallForm::Check(Control& radio) {
  // The radio must have a parent; every other radio button under it is unchecked first.
  for (const auto& sibling : radio.parent()->children())
    if (sibling.get() != &radio && sibling->Is(model::ControlClass::kRzRadioButton)) sibling->SetBool("Checked", false);
  radio.SetBool("Checked", true);
}

void SmallForm::CentreOnOwner() {
  Control& root = form_.root();
  int64_t left = 0, top = 0, width = 0, height = 0;
  if (host_.owner) {
    const Control& owner = host_.owner->root();
    left = owner.Int("Left");
    top = owner.Int("Top");
    width = OuterWidth(owner);
    height = OuterHeight(owner);
  } else {
    const platform::ScreenSize screen = host_.renderer.Screen();
    width = screen.width;
    height = screen.height;
  }
  // Example: an owner at 100,50 sized 500 by 400 and a form of 393 by 281 give Left 153 and Top
  // 109, with integer halves.
  root.SetInt("Left", left + (width - OuterWidth(root)) / 2);
  root.SetInt("Top", top + (height - OuterHeight(root)) / 2);
}

}  // namespace quillset::ui
