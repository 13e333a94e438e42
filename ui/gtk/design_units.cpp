/*
 * Turns property texts read from a control's view into values the GTK side can use: integers,
 * truth values, set members, CSS colours and font declarations, and mnemonic or plain captions.
 * Each reader asks the view once and returns a given fallback when the property is absent; the
 * integer reader also falls back when the text is empty or not a whole decimal number. CssFont
 * combines these readers with FontFamily and CssColor into a single string of CSS declarations.
 */
#include "ui/gtk/design_units.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/text_case.h"

namespace quillset::ui::gtk {

std::string Text(const platform::ControlView& view, std::string_view property, std::string_view fallback) {
  std::optional<std::string> value = view.Property(property);
  // A property that is present but empty gives the empty text, not the fallback.
  return value ? *value : std::string(fallback);
}

int64_t Integer(const platform::ControlView& view, std::string_view property, int64_t fallback) {
  std::optional<std::string> value = view.Property(property);
  if (!value || value->empty()) return fallback;
  char* end = nullptr;
  long long number = std::strtoll(value->c_str(), &end, 10);
  // The whole text must parse. For example, "-11" gives -11, while "12px" stops strtoll at "p" and
  // gives the fallback.
  return end && *end == '\0' ? number : fallback;
}

bool Boolean(const platform::ControlView& view, std::string_view property, bool fallback) {
  std::optional<std::string> value = view.Property(property);
  if (!value) return fallback;
  // Any present value other than "True", in any case, reads as false: "False", "1" and "" all do.
  // Only an absent property gives the fallback.
  return platform::EqualsIgnoreCase(*value, "True");
}

std::vector<std::string> SetMembers(const platform::ControlView& view, std::string_view property) {
  std::vector<std::string> members;
  std::string text = Text(view, property);
  std::string current;
  for (char c : text) {
    // Brackets and spaces are dropped and commas split the members. For example, "[fsBold,
    // fsItalic]" gives fsBold and fsItalic, "[]" gives no members, and empty pieces between commas
    // are skipped.
    if (c == '[' || c == ']' || c == ' ') continue;
    if (c == ',') {
      if (!current.empty()) members.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) members.push_back(current);
  return members;
}

namespace {

struct NamedColor {
  std::string_view name;
  uint32_t rgb;
};

// The class library's fixed colour names; the others ("clBtnFace", ...) follow the desktop.
constexpr std::array<NamedColor, 20> kNamedColors = {{
    {"clBlack", 0x000000}, {"clMaroon", 0x800000}, {"clGreen", 0x008000},  {"clOlive", 0x808000},
    {"clNavy", 0x000080},  {"clPurple", 0x800080}, {"clTeal", 0x008080},   {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},   {"clLime", 0x00FF00},   {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA0A0A4},
}};

std::string Hex(uint32_t rgb) {
  char text[8];
  // Writes "#" and six lower-case hex digits, with bits above 24 masked off; the 8-byte buffer
  // holds exactly that plus the terminator.
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFF);
  return text;
}

}  // namespace

std::optional<std::string> CssColor(std::string_view designed) {
  // Fixed names are checked first, case-insensitively. Any other "cl" name, and an empty text,
  // give nullopt so the theme decides the colour.
  for (const NamedColor& named : kNamedColors)
    if (platform::EqualsIgnoreCase(designed, named.name)) return Hex(named.rgb);
  if (designed.empty() || designed.starts_with("cl")) return std::nullopt;
  std::string digits(designed);
  char* end = nullptr;
  // A leading "$" means hexadecimal and anything else is read as decimal. Trailing characters that
  // are not digits give nullopt.
  unsigned long long value = digits.starts_with("$") ? std::strtoull(digits.c_str() + 1, &end, 16)
                                                     : std::strtoull(digits.c_str(), &end, 10);
  if (!end || *end != '\0') return std::nullopt;
  // $00BBGGRR; a high byte other than 0 names a system colour or palette entry.
  if (value > 0xFFFFFF) return std::nullopt;
  // The low byte is red. For example, "$000000FF" gives 0xFF and so "#ff0000", and decimal 65280
  // (0xFF00) gives "#00ff00".
  const uint32_t red = value & 0xFF, green = (value >> 8) & 0xFF, blue = (value >> 16) & 0xFF;
  return Hex(red << 16 | green << 8 | blue);
}

std::string FontFamily(std::string_view windows_name) {
  const std::string name = platform::LowerCase(windows_name);
  // Matching is by substring on the lower-cased name. For example, "Courier New" and "Lucida
  // Console" give Monospace and "Times New Roman" gives Serif. "MS Sans Serif" gives Sans, because
  // "serif" only counts at the start of the name.
  if (name.find("courier") != std::string::npos || name.find("console") != std::string::npos ||
      name.find("fixedsys") != std::string::npos || name.find("mono") != std::string::npos)
    return "Monospace";
  if (name.find("times") != std::string::npos || name.find("georgia") != std::string::npos ||
      name.find("serif") == 0 || name.find("garamond") != std::string::npos)
    return "Serif";
  return "Sans";
}

std::string CssFont(const platform::ControlView& view, bool may_inherit) {
  // The designer writes ParentFont = False beside a font of the control's own.
  if (may_inherit && Boolean(view, "ParentFont", true)) return {};
  // With no Font.Name the default "MS Sans Serif" applies, which maps to Sans.
  std::string css = "font-family: \"" + FontFamily(Text(view, "Font.Name", "MS Sans Serif")) + "\";";
  // A negative height is the characters' pixel height at the designed 96 DPI.
  int64_t height = Integer(view, "Font.Height", -11);
  // A positive height is scaled by 3/4, with a floor of 1. For example, the default -11 gives
  // 11px, 16 gives 12px, and 1 gives 0 and so 1px.
  int64_t pixels = height < 0 ? -height : std::max<int64_t>(1, height * 3 / 4);
  css += " font-size: " + std::to_string(pixels) + "px;";
  std::vector<std::string> style = SetMembers(view, "Font.Style");
  auto has = [&](std::string_view member) { return std::find(style.begin(), style.end(), member) != style.end(); };
  // Weight and style are always written, normal included, so they override any lower-priority
  // style such as the form's.
  css += has("fsBold") ? " font-weight: bold;" : " font-weight: normal;";
  css += has("fsItalic") ? " font-style: italic;" : " font-style: normal;";
  // Underline and strike-out share one declaration, for example "text-decoration-line: underline
  // line-through;".
  if (has("fsUnderline") || has("fsStrikeOut"))
    css += std::string(" text-decoration-line:") + (has("fsUnderline") ? " underline" : "") +
           (has("fsStrikeOut") ? " line-through" : "") + ";";
  // A system font colour gives no color declaration, so the theme's text colour stays.
  if (std::optional<std::string> color = CssColor(Text(view, "Font.Color"))) css += " color: " + *color + ";";
  return css;
}

std::string MnemonicLabel(std::string_view caption) {
  std::string label;
  // For example, "&Save && Exit_" gives "_Save & Exit__". A lone "&" at the very end becomes a
  // trailing "_".
  for (size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    if (c == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        label += '&';
        ++i;
      } else {
        label += '_';
      }
    } else if (c == '_') {
      label += "__";
    } else {
      label += c;
    }
  }
  return label;
}

std::string PlainCaption(std::string_view caption) {
  std::string plain;
  for (size_t i = 0; i < caption.size(); ++i) {
    // A lone "&" is dropped and "&&" keeps one "&". For example, "&Save && Exit" gives "Save &
    // Exit"; underscores pass through unchanged.
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        plain += '&';
        ++i;
      }
      continue;
    }
    plain += caption[i];
  }
  return plain;
}

}  // namespace quillset::ui::gtk
