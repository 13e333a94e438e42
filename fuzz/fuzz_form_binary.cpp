// The binary form of a dialog file over arbitrary bytes: it is read, or refused with a
// FormFileError that names the file and the byte offset, and nothing else escapes. A tree that
// is read comes back unchanged when written again, and a dialog model is built from it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/support/forms/binary_form_writer.h"
#include "ui/forms/binary_form_reader.h"
#include "ui/model/form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillset::ui::forms;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Component tree;
  try {
    tree = ReadBinaryForm(bytes, "fuzz.dfm");
  } catch (const FormFileError& error) {
    if (!std::string_view(error.what()).starts_with("fuzz.dfm: byte ")) std::abort();
    return 0;
  }
  if (ReadBinaryForm(quillset::testing::WriteBinaryForm(tree), "fuzz.dfm") != tree) std::abort();
  // The dialog's controls built from what was read, tree nodes and pictures included.
  quillset::ui::model::Form form(tree);
  return 0;
}
