// The dialog's side of an HTML viewer: links that start a program or play a sound, and pages
// that ask to be followed by another after a delay.
#include <cctype>

#include "platform/dialogs.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "ui/dialog_pool.h"

namespace quillset::ui {
namespace {

using model::Control;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  char upper = platform::UpperAscii(c);
  return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// A link as a Windows path: "%hh" decoded; a URL form ("file:///C|/dir/page.htm") turned into a
// path ("C:\dir\page.htm").
std::string LinkPath(std::string_view link) {
  std::string path;
  for (size_t i = 0; i < link.size(); ++i) {
    if (link[i] == '%' && i + 2 < link.size() && HexDigit(link[i + 1]) >= 0 && HexDigit(link[i + 2]) >= 0) {
      path += static_cast<char>(HexDigit(link[i + 1]) * 16 + HexDigit(link[i + 2]));
      i += 2;
    } else {
      path += link[i];
    }
  }
  if (path.find('/') == std::string::npos) return path;
  const std::string lower = platform::LowerCase(path);
  if (lower.starts_with("file:///")) path.erase(0, 8);
  else if (lower.starts_with("file://")) path.erase(0, 7);
  for (char& c : path) {
    if (c == '|') c = ':';
    else if (c == '/') c = '\\';
  }
  return path;
}

bool IsAbsolute(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || path.starts_with("\\");
}

// The text between <title> and </title>, found without regard to case.
std::string PageTitle(const std::string& page) {
  const std::string lower = platform::LowerCase(page);
  size_t start = lower.find("<title>");
  if (start == std::string::npos) return {};
  start += 7;
  size_t end = lower.find("</title>", start);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

bool DialogForm::LinkClicked(const platform::ControlView& view, std::string_view target) {
  Control& viewer = Mine(view);
  if (static_cast<Handler>(viewer.handler(model::Event::kHotSpotClick)) != Handler::kHtmlLite1HotSpotClick) return false;
  const std::string link(target);
  const size_t colon = link.find(':');
  // No scheme, a drive letter, or a file URL: a file beside the page.
  if (colon != std::string::npos && colon > 1 && platform::UpperCase(link).find("FILE:") == std::string::npos)
    return false;  // mail and web links: the viewer hands them to the desktop
  size_t split = link.find(' ');
  if (split == std::string::npos) split = link.find('?');
  std::string file = LinkPath(link.substr(0, split));
  const std::string parameters = split == std::string::npos ? std::string() : link.substr(split + 1);
  std::string page = viewer.Text("CurrentFile");
  std::string folder = page.empty() ? pool_.support_folder() : platform::ExtractFilePath(page);
  if (!IsAbsolute(file)) file = folder + file;
  const std::string extension = platform::UpperCase(platform::ExtractFileExt(file));
  // The host plays no sounds for dialogs; the link is still the dialog's, not the viewer's.
  if (extension == ".WAV") return true;
  if (extension != ".EXE") return false;
  std::string error;
  pool_.services().processes.Start("\"" + file + "\"" + (parameters.empty() ? "" : " " + parameters),
                                   platform::ExtractFilePath(file), &error);
  return true;
}

void DialogForm::MetaRefresh(const platform::ControlView& view, int delay_seconds, std::string_view target) {
  Control& viewer = Mine(view);
  if (static_cast<Handler>(viewer.handler(model::Event::kMetaRefresh)) != Handler::kHtmlLite1MetaRefresh) return;
  std::string next = LinkPath(target);
  std::string page = viewer.Text("CurrentFile");
  if (!IsAbsolute(next)) next = (page.empty() ? pool_.support_folder() : platform::ExtractFilePath(page)) + next;
  if (!pool_.services().files.FileExists(next)) return;
  uint64_t delay = delay_seconds > 0 ? static_cast<uint64_t>(delay_seconds) * 1000 : 0;
  meta_timer_ = MetaTimer{&viewer, page, next, pool_.services().system.TickCountMs() + delay};
}

void DialogForm::RunMetaTimer(uint64_t now_ms) {
  if (!meta_timer_ || now_ms < meta_timer_->due_ms) return;
  MetaTimer timer = *meta_timer_;
  meta_timer_.reset();
  // The user may have followed a link meanwhile: then the page stays.
  if (timer.viewer->Text("CurrentFile") != timer.shown_page) return;
  timer.viewer->Set("CurrentFile", timer.next_page);
  std::optional<std::string> text = platform::ReadWholeFile(pool_.services().files, timer.next_page);
  model_.root().Set("Caption", PageTitle(text.value_or("")));
}

void DialogForm::AboutRequested() {
  const std::string& wizard = pool_.services().messages.Get(script::kMsgWizard);
  pool_.MessageBox(this, wizard, wizard + "\r\n\r\nThe setup wizard of this product.", platform::kMbOk | platform::kMbIconInformation);
}

}  // namespace quillset::ui
