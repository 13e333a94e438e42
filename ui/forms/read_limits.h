// The bounds both readers keep, so that no input, however it was made, costs more than a fixed
// amount of stack and memory. Strings and binary data are bounded by the input itself: a length
// is checked against the bytes that remain before anything is allocated.
#pragma once

#include <cstddef>

namespace quillset::ui::forms {

// Objects, lists and collections inside each other; designed dialogs nest a dozen deep.
inline constexpr int kMaxNesting = 64;
// Components, properties, values, collection items and set elements of one file: each costs a
// few dozen bytes of memory, more than the byte or two it may take in the file.
inline constexpr size_t kMaxElements = size_t{1} << 20;

class ElementBudget {
 public:
  // False once the file holds more elements than kMaxElements.
  bool Take() { return ++count_ <= kMaxElements; }

 private:
  size_t count_ = 0;
};

}  // namespace quillset::ui::forms
