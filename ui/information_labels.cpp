/*
 * Fills in the component information labels. Each static text tagged 2 to 6 gets a caption: 2 the
 * current component's description, 3 its size, 4 the required space, 5 the free space on
 * $TARGETDIR$, and 6 free minus required. Sizes come from FormatSize.
 */
#include "ui/information_labels.h"

#include <optional>

#include "platform/win_path.h"
#include "ui/dialog_pool.h"

namespace quillset::ui {

std::string FormatSize(int64_t bytes, const script::MessageTable& messages) {
  // The unit is a message index: 6, 7 or 8. Worked example: 5,000,000 bytes is at least 2^20 but
  // below 2^30, so it counts in KB as 5,000,000 / 1024 = 4882 and shows as "4,882" followed by
  // message 7.
  size_t unit = 6;  // "bytes"
  int64_t count = bytes;
  if (bytes >= int64_t{1} << 30) {
    unit = 8;  // "MB"
    count = bytes / (int64_t{1} << 20);
  } else if (bytes >= int64_t{1} << 20) {
    unit = 7;  // "KB"
    count = bytes / 1024;
  }
  // The magnitude as unsigned, so that the most negative count has one too.
  uint64_t magnitude = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  std::string digits = std::to_string(magnitude);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits from it to the end. For
    // "1234567", commas go before index 1 and index 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return (count < 0 ? "-" : "") + grouped + " " + messages.Get(unit);
}

void DialogForm::RefreshInformationLabels() {
  DialogServices& services = pool_.services();
  std::optional<int64_t> free_space, required_space;
  // Free and required space are each computed at most once per refresh, and only if some label
  // needs them. Free space is -1 when $TARGETDIR$ expands to nothing or FreeSpace gives no answer.
  auto free = [&]() -> int64_t {
    if (!free_space) {
      std::string target = services.variables.ExpandPath("$TARGETDIR$");
      std::optional<uint64_t> bytes = target.empty() ? std::nullopt : services.files.FreeSpace(target);
      free_space = bytes ? static_cast<int64_t>(*bytes) : -1;
    }
    return *free_space;
  };
  auto required = [&]() -> int64_t {
    if (!required_space) required_space = services.components.RequiredSpace();
    return *required_space;
  };
  for (model::Control* label : model_.components()) {
    if (!label->Is(model::ControlClass::kStaticText)) continue;
    int64_t tag = label->tag();
    // Static texts tagged outside 2 to 6 are left untouched.
    if (tag < 2 || tag > 6) continue;
    std::string caption;
    try {
      if (tag == 2) caption = current_component.empty() ? "" : vars::DecodeNewlines(services.components.Description(current_component));
      else if (tag == 3) caption = FormatSize(services.components.Size(current_component), services.messages);
      else if (tag == 4) caption = FormatSize(required(), services.messages);
      else if (tag == 5) caption = FormatSize(free(), services.messages);
      else caption = FormatSize(free() - required(), services.messages);
    } catch (const std::exception&) {
      // If a lookup throws, the label is left with an empty caption.
      caption.clear();
    }
    label->Set("Caption", caption);
  }
}

}  // namespace quillset::ui
