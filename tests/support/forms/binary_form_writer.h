// Writes a component tree in the binary form, so that a dialog written by hand in the text
// form can be checked against its binary encoding and seed the fuzz corpus and the benchmark.
// It writes what the reader reads (ui/forms/binary_form_reader.h), choosing: the smallest
// integer tag that holds a value; the short 8-bit string tag up to 255 bytes; wide strings as
// UTF-8 strings; the own tags of True, False and nil, and Null as an identifier (its own tag
// would end a list); a prefix byte when an object has flags or a class name of 240 bytes or more.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/forms/form_tree.h"

namespace quillset::testing {

// Names longer than 255 bytes cannot be written: std::invalid_argument.
std::string WriteBinaryForm(const ui::forms::Component& root);

// The extended value equal to the double; NaNs become quiet with the double's payload.
std::array<uint8_t, 10> DoubleToExtended(double value);

}  // namespace quillset::testing
