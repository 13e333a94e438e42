// Reads a dialog definition file in either of its forms, told apart by the binary form's
// signature (binary_form_reader.h, text_form_reader.h); both give the same component tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "ui/forms/form_tree.h"

namespace quillset::ui::forms {

// Dialog files hold a few controls and perhaps a picture; a larger file is no dialog.
inline constexpr uint64_t kMaxFormFileSize = uint64_t{64} << 20;

// file_name names the file in error messages.
Component ReadForm(std::string_view bytes, std::string_view file_name);

// Reads the file at path; a file that is missing, unreadable or larger than kMaxFormFileSize
// throws a FormFileError as a malformed one does.
Component LoadFormFile(platform::FileSystem& files, const std::string& path);

}  // namespace quillset::ui::forms
