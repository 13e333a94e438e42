// The designer's units turned into the toolkit's: property texts as numbers and truth values,
// colours as CSS colours, fonts as CSS font declarations, captions with "&" as mnemonic labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/renderer.h"

namespace quillset::ui::gtk {

// A property read from the model: the text, or the fallback when the class has none.
std::string Text(const platform::ControlView& view, std::string_view property, std::string_view fallback = "");
int64_t Integer(const platform::ControlView& view, std::string_view property, int64_t fallback = 0);
bool Boolean(const platform::ControlView& view, std::string_view property, bool fallback = false);
// The members of a set property ("[fsBold, fsItalic]").
std::vector<std::string> SetMembers(const platform::ControlView& view, std::string_view property);

// A colour as the designer writes it: a name ("clRed"), a hexadecimal "$00BBGGRR" or a decimal
// number. nullopt for the system's colours ("clBtnFace", "clWindowText", ...), which the
// desktop theme decides.
std::optional<std::string> CssColor(std::string_view designed);
// The "Font.*" properties as CSS declarations (family, pixel size, weight, style, decoration);
// empty when the control may inherit and keeps its parent's font (the form's own font is always
// its own).
std::string CssFont(const platform::ControlView& view, bool may_inherit = true);
// The nearest installed family for a Windows font name.
std::string FontFamily(std::string_view windows_name);

// "&File" → "_File", "&&" → "&", "_" → "__": a mnemonic label for the toolkit.
std::string MnemonicLabel(std::string_view caption);
// The caption as a screen reader says it: "&" markers removed.
std::string PlainCaption(std::string_view caption);

}  // namespace quillset::ui::gtk
