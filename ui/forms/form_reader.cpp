/*
 * Chooses the reader by the input's first bytes, and loads a dialog file after checking its size.
 */
#include "ui/forms/form_reader.h"

#include "ui/forms/binary_form_reader.h"
#include "ui/forms/text_form_reader.h"

namespace quillset::ui::forms {

Component ReadForm(std::string_view bytes, std::string_view file_name) {
  return LooksBinary(bytes) ? ReadBinaryForm(bytes, file_name) : ReadTextForm(bytes, file_name);
}

Component LoadFormFile(platform::FileSystem& files, const std::string& path) {
  const std::optional<uint64_t> size = files.FileSize(path);
  // When the size cannot be learned this check is skipped; the read below still runs.
  if (size && *size > kMaxFormFileSize) {
    throw FormFileError(path + ": " + std::to_string(*size) + " bytes is more than a dialog file may hold");
  }
  const std::optional<std::string> bytes = platform::ReadWholeFile(files, path);
  if (!bytes) throw FormFileError(path + ": the file cannot be read");
  return ReadForm(*bytes, path);
}

}  // namespace quillset::ui::forms
