// The language selection form a localized setup offers at its start: the languages of its
// translations in a drop-down list, one of them preselected. Its texts come from the engine's
// message table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "ui/small_form.h"

namespace quillset::ui {

// Shows the form modally, centred on the screen: the index of the language chosen with OK,
// nullopt for Cancel or the close box.
std::optional<size_t> AskLanguage(const SmallFormHost& host, const platform::OsVersion& os,
                                  const std::vector<std::string>& languages, size_t preselected);

}  // namespace quillset::ui
