// Message files and translation files as a localized run reads them: any bytes load without
// failing, the message table keeps its 115 lines, and a translation is the text itself or a
// line of the translations file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "script/loaded_script.h"
#include "script/localization.h"
#include "script/message_table.h"
#include "script/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace quillset::script;
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);

  for (std::string_view user_language : {"", "German", "Russian"}) {
    MessageTable messages;
    messages.LoadMessageFile(data, user_language);
    for (size_t line = MessageTable::kFirstReserved; line <= MessageTable::kLastReserved; ++line)
      if (!messages.Get(line).empty()) std::abort();
    if (!messages.Get(0).empty() || !messages.Get(MessageTable::kCount + 1).empty()) std::abort();
  }

  // The lines dealt out in turn to the key file, the contexts, the originals and a translation,
  // so that the four files differ in length as damaged ones do.
  std::vector<std::string> lists[4];
  LineReader reader(data);
  size_t n = 0;
  while (auto line = reader.Next()) lists[n++ % 4].emplace_back(*line);
  LoadedScript script;
  script.compiler_variables = {"LOCMODE", n % 3 == 0 ? "NEWONLY" : n % 3 == 1 ? "VARSONLY" : ""};
  Localization localization;
  localization.SetLists("German", lists[0], lists[1], lists[2], lists[3]);
  for (const std::string& key : lists[0]) {
    for (size_t slot = 0; slot <= 3; ++slot) {
      const std::string text = lists[2].empty() ? std::string("text") : lists[2].front();
      const std::string translated = localization.Translate(script, text, key, slot);
      bool known = translated == text;
      for (const std::string& line : lists[3]) known = known || translated == script.ExpandCompilerVariables(line);
      if (!known) std::abort();
    }
    if (!lists[1].empty()) localization.DialogText(lists[1].front(), key);
  }
  return 0;
}
