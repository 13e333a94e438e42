// The windows a setup shows while it loads its dialogs: the splash picture ("setup.bmp" beside
// the engine), when there is one, and the "preparing" window with a bar that advances by one
// step per dialog loaded. Both are plain form models drawn by the renderer; they react to nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/renderer.h"
#include "platform/system.h"
#include "script/message_table.h"
#include "ui/model/form.h"

namespace quillset::ui {

class StartupForms {
 public:
  // splash_picture: the bytes of the splash bitmap file; nullopt shows the preparing window alone,
  // centred on the screen.
  StartupForms(platform::Renderer& renderer, const script::MessageTable& messages, const platform::OsVersion& os,
               const std::optional<std::string>& splash_picture);
  ~StartupForms();
  StartupForms(const StartupForms&) = delete;
  StartupForms& operator=(const StartupForms&) = delete;

  // The bar runs from 0 to count and starts at 1.
  void SetRange(int64_t count);
  void Step();

  const model::Form* splash() const { return splash_.get(); }
  const model::Form& preparing() const { return *preparing_; }

 private:

  platform::Renderer& renderer_;
  platform::InertInput input_;
  std::unique_ptr<model::Form> splash_, preparing_;
  std::unique_ptr<platform::Window> splash_window_, preparing_window_;
};

// The width and height a bitmap file gives in its header; nullopt for no bitmap.
std::optional<std::pair<int, int>> BitmapSize(std::string_view bitmap_file);

}  // namespace quillset::ui
