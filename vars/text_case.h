// Hash maps keyed by the engine's names, looked up without regard to case (the rule of
// platform/text_case.h) and by string_view, without building an upper-cased key.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text_case.h"

namespace quillset::vars {

struct CaseInsensitiveHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const {
    size_t hash = 14695981039346656037ull;
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(platform::UpperAscii(c))) * 1099511628211ull;
    return hash;
  }
};
struct CaseInsensitiveEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return platform::EqualsIgnoreCase(a, b); }
};

}  // namespace quillset::vars
