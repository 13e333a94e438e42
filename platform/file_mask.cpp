#include "platform/file_mask.h"

#include <vector>

#include "platform/text_case.h"

namespace quillset::platform {
namespace {

// Codes of the translated mask's wildcards: bytes that no Windows name holds.
constexpr char kStar = '*';
constexpr char kDosStar = '<';
constexpr char kDosQm = '>';
constexpr char kDosDot = '"';

}  // namespace

FileMask::FileMask(std::string_view mask) {
  if (mask == "*" || mask == "*.*") {
    all_ = true;
    return;
  }
  for (size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (c == '?') {
      tokens_ += kDosQm;
    } else if (c == '.' && i + 1 == mask.size() && i > 0 && mask[i - 1] == '*') {
      tokens_.back() = kDosStar;  // "*." at the end
    } else if (c == '.' && i + 1 < mask.size() && (mask[i + 1] == '?' || mask[i + 1] == '*')) {
      tokens_ += kDosDot;
    } else {  // "<", ">" and '"' pass through: FindFirstFile reads them as the DOS wildcards too
      tokens_ += c;
    }
  }
}

// The states are the positions in the mask still to be matched; a set of them is carried along
// the name, one step per character and one more at its end, so the cost is the product of the
// two lengths at most, and the memory that of the mask.
bool FileMask::Matches(std::string_view name) const {
  if (all_) return !name.empty();
  if (tokens_.empty() || name.empty()) return false;
  const size_t count = tokens_.size();
  const size_t last_dot = name.rfind('.');
  std::vector<char> current(count + 1, 0), next(count + 1, 0);

  // Adds state and every state reachable from it without consuming a character at position at.
  auto close = [&](std::vector<char>& states, size_t state, size_t at) {
    for (; state <= count; ++state) {
      if (states[state]) return;
      states[state] = 1;
      if (state == count) return;
      const char token = tokens_[state];
      const bool at_end = at == name.size();
      if (token == kStar || token == kDosStar) continue;
      if (token == kDosQm && (at_end || name[at] == '.')) continue;
      if (token == kDosDot && at_end) continue;
      return;
    }
  };

  close(current, 0, 0);
  for (size_t at = 0; at < name.size(); ++at) {
    std::fill(next.begin(), next.end(), 0);
    const char c = name[at];
    bool any = false;
    for (size_t state = 0; state < count; ++state) {
      if (!current[state]) continue;
      const char token = tokens_[state];
      size_t to = count + 1;  // none
      if (token == kStar) {
        to = state;
      } else if (token == kDosStar) {
        if (c != '.' || at != last_dot) to = state;
      } else if (token == kDosQm) {
        if (c != '.') to = state + 1;
      } else if (token == kDosDot) {
        if (c == '.') to = state + 1;
      } else if (UpperAscii(token) == UpperAscii(c)) {
        to = state + 1;
      }
      if (to <= count) {
        close(next, to, at + 1);
        any = true;
      }
    }
    if (!any) return false;
    current.swap(next);
  }
  return current[count] != 0;
}

}  // namespace quillset::platform
