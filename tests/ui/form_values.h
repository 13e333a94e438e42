// Short spellings of tree values for the tables of the dialog file tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/forms/form_tree.h"

namespace quillset::ui::forms::values {

inline Value Int(int64_t number) { return Value{number}; }
// The kind defaults to FloatKind::kExtended unless another is given.
inline Value Number(double number, FloatKind kind = FloatKind::kExtended) { return Value{Float{number, kind}}; }
// Text and Wide differ only in the flag passed to String: false here, true in Wide.
inline Value Text(std::string text) { return Value{String{std::move(text), false}}; }
inline Value Wide(std::string utf8) { return Value{String{std::move(utf8), true}}; }
inline Value Name(std::string name) { return Value{Identifier{std::move(name)}}; }
inline Value SetOf(std::vector<std::string> elements) { return Value{Set{std::move(elements)}}; }
// ListOf builds list values; ItemsOf builds collections of items.
inline Value ListOf(std::vector<Value> values) { return Value{List{std::move(values)}}; }
inline Value ItemsOf(std::vector<CollectionItem> items) { return Value{Collection{std::move(items)}}; }
inline Value Data(std::string bytes) { return Value{Binary{std::move(bytes)}}; }

}  // namespace quillset::ui::forms::values
