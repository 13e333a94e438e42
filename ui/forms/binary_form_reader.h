// The binary form of a dialog file. All numbers are little-endian.
//
//   file         = [ resource-header ] "TPF0" object .
//   resource-header = 0xFF 0x0A 0x00 ( name-bytes 0x00 | 0xFF uint16 ) uint16 uint32 .
//                  (* a form resource: its name, memory flags and the size of what follows *)
//   object       = [ prefix ] short-string short-string { property } 0x00 { object } 0x00 .
//                  (* class name, component name, properties, children *)
//   prefix       = byte 0xF0 | flags [ integer-value ] .
//                  (* flags: 1 inherited, 2 child position (the integer follows), 4 inline *)
//   property     = short-string value .   (* a name, not empty *)
//   short-string = length-byte { byte } .
//   value        = tag payload .
//
//   tag  payload                                   tree value
//   0    —                                         identifier Null
//   1    { value } 0x00                            list
//   2/3/4/19  int8/int16/int32/int64               integer
//   5    10-byte extended                          float (extended_float.h)
//   6    short-string                              8-bit string
//   7    short-string                              identifier
//   8/9/13  —                                      identifiers False, True, nil
//   10   uint32 length, bytes                      binary data
//   11   { short-string, not empty } 0x00          set
//   12   uint32 length, bytes                      8-bit string
//   14   { [ integer-value ] 0x01 { property } 0x00 } 0x00    collection (items, optional order)
//   15/17/21  single/date (double)/double          float
//   16   int64 count of ten-thousandths           currency
//   18   uint32 count, UTF-16 units                wide string, kept as UTF-8
//   20   uint32 length, UTF-8 bytes                wide string
//
// An integer-value is a tag 2, 3 or 4 with its payload. A component prefix is told from a class
// name by its high four bits, so class names of 240 bytes and more cannot be written. Every
// length is checked against the bytes that remain before anything is allocated; a malformed or
// truncated file, bytes after the top object, and what the component rules (component_classes.h)
// or the read limits (read_limits.h) refuse throw a FormFileError naming the file and the byte
// offset.
#pragma once

#include <string_view>

#include "ui/forms/form_tree.h"

namespace quillset::ui::forms {

// Whether the bytes start as the binary form does (its signature or a resource header).
bool LooksBinary(std::string_view bytes);

Component ReadBinaryForm(std::string_view bytes, std::string_view file_name);

}  // namespace quillset::ui::forms
