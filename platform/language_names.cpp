/*
 * Maps a numeric language identifier to its English display name by a linear scan of a fixed
 * table, and answers one fallback name for any identifier the table lacks.
 */
#include "platform/language_names.h"

namespace quillset::platform {
namespace {

struct NamedLanguage {
  uint32_t id;
  const char* name;
};

// Listed in ascending id order, though the lookup does not rely on it: the scan checks each entry
// in turn, so an id listed twice would answer its first name.
constexpr NamedLanguage kNames[] = {
    {1025, "Arabic (Saudi Arabia)"},
    {1026, "Bulgarian (Bulgaria)"},
    {1027, "Catalan (Catalan)"},
    {1028, "Chinese (Traditional, Taiwan)"},
    {1029, "Czech (Czech Republic)"},
    {1030, "Danish (Denmark)"},
    {1031, "German (Germany)"},
    {1032, "Greek (Greece)"},
    {1033, "English (United States)"},
    {1035, "Finnish (Finland)"},
    {1036, "French (France)"},
    {1037, "Hebrew (Israel)"},
    {1038, "Hungarian (Hungary)"},
    {1039, "Icelandic (Iceland)"},
    {1040, "Italian (Italy)"},
    {1041, "Japanese (Japan)"},
    {1042, "Korean (Korea)"},
    {1043, "Dutch (Netherlands)"},
    {1044, "Norwegian, Bokmal (Norway)"},
    {1045, "Polish (Poland)"},
    {1046, "Portuguese (Brazil)"},
    {1048, "Romanian (Romania)"},
    {1049, "Russian (Russia)"},
    {1050, "Croatian (Croatia)"},
    {1051, "Slovak (Slovakia)"},
    {1053, "Swedish (Sweden)"},
    {1054, "Thai (Thailand)"},
    {1055, "Turkish (Turkey)"},
    {1057, "Indonesian (Indonesia)"},
    {1058, "Ukrainian (Ukraine)"},
    {1060, "Slovenian (Slovenia)"},
    {1061, "Estonian (Estonia)"},
    {1062, "Latvian (Latvia)"},
    {1063, "Lithuanian (Lithuania)"},
    {1065, "Persian"},
    {1066, "Vietnamese (Vietnam)"},
    {1081, "Hindi (India)"},
    {1086, "Malay (Malaysia)"},
    {2052, "Chinese (Simplified, PRC)"},
    {2055, "German (Switzerland)"},
    {2057, "English (United Kingdom)"},
    {2058, "Spanish (Mexico)"},
    {2060, "French (Belgium)"},
    {2067, "Dutch (Belgium)"},
    {2068, "Norwegian, Nynorsk (Norway)"},
    {2070, "Portuguese (Portugal)"},
    {3076, "Chinese (Traditional, Hong Kong S.A.R.)"},
    {3079, "German (Austria)"},
    {3081, "English (Australia)"},
    {3082, "Spanish (Spain, International Sort)"},
    {3084, "French (Canada)"},
    {3098, "Serbian (Cyrillic, Serbia)"},
    {4105, "English (Canada)"},
    {4108, "French (Switzerland)"},
};

}  // namespace

// Returns a copy of the matching name, so the caller owns the string; an unlisted id such as 0 or
// 1034 runs through the whole loop and reaches the fallback.
std::string LanguageName(uint32_t language_id) {
  for (const NamedLanguage& language : kNames)
    if (language.id == language_id) return language.name;
  // The same text answers every identifier missing from the table, so a caller cannot tell an
  // unknown id from one the table might have named.
  return "Language Neutral";
}

}  // namespace quillset::platform
