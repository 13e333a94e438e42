// The text form of a dialog file, as the form designer writes it:
//
//   file       = [ byte-order-mark ] object .
//   object     = ( "object" | "inherited" | "inline" ) [ name ":" ] name [ "[" integer "]" ]
//                { property } { object } "end" .
//   property   = dotted-name "=" value .
//   value      = integer | float | string { "+" string } | dotted-name
//              | "[" [ name { "," name } ] "]"                                   (* set *)
//              | "(" { value } ")"                                               (* list *)
//              | "<" { "item" [ "[" integer "]" ] { property } "end" } ">"       (* collection *)
//              | "{" { hex-digit hex-digit } "}" .                               (* binary data *)
//   integer    = [ "-" ] digits | "$" hex-digit { hex-digit } .
//   float      = [ "-" ] digits [ "." digits ] [ exponent ] [ suffix ] .  (* fraction, exponent
//                                                                          or suffix present *)
//   exponent   = ( "e" | "E" ) [ "+" | "-" ] digits .
//   suffix     = "s" | "c" | "d" .
//   string     = ( quoted | code ) { quoted | code } .
//   quoted     = "'" { character | "''" } "'" .       (* on one line *)
//   code       = "#" ( digits | "$" hex-digit { hex-digit } ) .
//   dotted-name = name { "." name } .
//   name       = ( letter | "_" ) { letter | digit | "_" } .   (* at most 255 characters,
//                                                                dotted names too *)
//
// Tokens are separated by any number of blanks (every byte from 1 to 32); there are none inside
// a token (a string, a dotted name, a number), and between the digit pairs of binary data there
// may be any. Keywords ("object", "inherited", "inline", "end", "item") are matched in any letter
// case, and so are the identifiers True, False, nil and Null, which the tree spells that way.
//
// Values: an object's optional "[integer]" is its child position; "inherited" and "inline"
// set its flags. Decimal integers are 64-bit; a hex integer is a bit pattern of at most 16
// digits. A float without a suffix is an extended value; "s" makes it a single (kept as the
// single holds it), "d" a date, and "c" a currency written in ten-thousandths ("123456c" is
// 12.3456, rounded to a whole ten-thousandth). A string is 8-bit: quoted text as written, codes
// 0 to 255 as bytes. A code above 255 (at most 65535) makes the whole joined string wide: its
// codes are then UTF-16 units, kept as UTF-8, and its quoted text stays as written.
//
// Anything else, and what the component rules (component_classes.h) or the read limits
// (read_limits.h) refuse, throws a FormFileError naming the file and the line.
#pragma once

#include <string_view>

#include "ui/forms/form_tree.h"

namespace quillset::ui::forms {

Component ReadTextForm(std::string_view text, std::string_view file_name);

}  // namespace quillset::ui::forms
