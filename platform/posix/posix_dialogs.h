// Message boxes: drawn by the renderer when the run has one; otherwise the text goes to standard
// error and the default button answers.
#pragma once

#include <ostream>

#include "platform/dialogs.h"
#include "platform/renderer.h"

namespace quillset::platform::posix {

class PosixDialogs : public Dialogs {
 public:
  explicit PosixDialogs(std::ostream& out) : out_(out) {}
  // Where the platform keeps its renderer, read at each message box.
  void DrawWith(Renderer* const* renderer) { renderer_ = renderer; }
  // Every line of the text as "caption: line"; CR LF, a lone CR and a lone LF each end a line.
  int MessageBox(const std::string& caption, const std::string& text, uint32_t style) override;

 private:
  std::ostream& out_;
  Renderer* const* renderer_ = nullptr;
};

}  // namespace quillset::platform::posix
