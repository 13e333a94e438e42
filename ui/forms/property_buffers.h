// Property lists are gathered in a buffer kept for each nesting level, then moved into a vector
// of their exact size: components hold a dozen properties or more, and growing each vector one
// property at a time costs several allocations and moves per component.
#pragma once

#include <array>
#include <iterator>
#include <vector>

#include "ui/forms/form_tree.h"
#include "ui/forms/read_limits.h"

namespace quillset::ui::forms {

class PropertyBuffers {
 public:
  // The empty buffer of a level (1 to kMaxNesting): an object's properties, or a collection
  // item's, which lie one level below the object that holds them.
  std::vector<Property>& Start(int level) {
    std::vector<Property>& buffer = buffers_[static_cast<size_t>(level)];
    buffer.clear();
    return buffer;
  }
  static std::vector<Property> Take(std::vector<Property>& buffer) {
    return {std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end())};
  }

 private:
  std::array<std::vector<Property>, kMaxNesting + 1> buffers_;
};

}  // namespace quillset::ui::forms
