// The engine's own small forms (the retry forms of web media, the language selection): fixed
// dialogs built from form text, their texts taken from the engine's message table so that a
// translation changes them, drawn by the renderer like any other form and shown modally: a
// button with a ModalResult or the close box ends them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/renderer.h"
#include "platform/system.h"
#include "script/message_table.h"
#include "ui/model/form.h"

namespace quillset::ui {

// Where a small form is shown and what measures its time.
struct SmallFormHost {
  platform::Renderer& renderer;
  platform::System& system;  // its tick count measures a timer
  const script::MessageTable& messages;
  // The form of the window that owns the small form: the small form is centred on it, and its
  // window takes no input while the small form is shown. Null centres it on the screen.
  const model::Form* owner = nullptr;
};

// A control's caption and the message line it shows; an empty name is the form's own caption.
struct MessageCaption {
  std::string_view control;
  size_t line;
};

// What a button's ModalResult ends the form with; the close box ends it with Cancel.
enum class ModalResult : int64_t { kNone = 0, kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

// One small form on the screen: the model built from its text, the window the renderer draws it
// in, and the user's actions, which check a radio button, change an edit's text, select a list's
// item or end the form.
class SmallForm final : public platform::FormInput {
 public:
  SmallForm(const SmallFormHost& host, std::string_view form_text, std::span<const MessageCaption> captions);

  model::Control& Find(std::string_view name) const { return *form_.Find(name); }
  bool Checked(std::string_view name) const { return Find(name).Bool("Checked"); }

  // What the timer does when the time is up: checks `choice` (none keeps the user's) and ends
  // the form with OK.
  struct Timer {
    std::chrono::milliseconds after;
    std::string_view choice;
  };

  // Shows the form until it ends, focused on `first_focus`; answers its ModalResult.
  ModalResult ShowModal(std::string_view first_focus, std::optional<Timer> timer);

  // platform::FormInput
  void Click(const platform::ControlView& view) override;
  void EditText(const platform::ControlView& view, std::string_view text) override;
  void SelectItems(const platform::ControlView& view, const std::vector<size_t>& items) override;
  void CheckItem(const platform::ControlView&, size_t, bool) override {}
  void SelectNode(const platform::ControlView&, const platform::NodePath&) override {}
  void SetPosition(const platform::ControlView&, int64_t) override {}
  void ChooseFolder(const platform::ControlView&, std::string_view) override {}
  void MouseUp(const platform::ControlView&, bool) override {}
  void KeyUp(const platform::ControlView&, int) override {}
  void Scrolled(const platform::ControlView&, int64_t, int64_t, int64_t) override {}
  void Focused(const platform::ControlView& view) override { form_.NoteFocus(&Mine(view)); }
  bool LinkClicked(const platform::ControlView&, std::string_view) override { return false; }
  void MetaRefresh(const platform::ControlView&, int, std::string_view) override {}
  void AboutRequested() override {}
  void Moved(int left, int top) override;
  // The close box ends the form with Cancel. The form hides its window itself when the modal
  // loop ends, so the toolkit is told not to close it.
  bool CloseRequested() override {
    result_ = ModalResult::kCancel;
    return false;
  }
  void Minimized() override {}

 private:
  // The renderer hands back the views it was given: this form's own controls.
  static model::Control& Mine(const platform::ControlView& view) {
    return const_cast<model::Control&>(static_cast<const model::Control&>(view));
  }
  // Radio buttons placed on the same parent form one group.
  static void Check(model::Control& radio);
  void CentreOnOwner();

  SmallFormHost host_;
  model::Form form_;
  ModalResult result_ = ModalResult::kNone;
};

}  // namespace quillset::ui
