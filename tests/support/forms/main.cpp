// write_binary_forms OUTDIR FILE...: writes the binary form of each dialog file (in either form)
// to OUTDIR under the same file name; it made fuzz/corpus/fuzz_form_binary from the dialogs and
// grammar samples of fuzz/corpus/fuzz_form_text.
#include <filesystem>
#include <iostream>

#include "tests/support/forms/binary_form_writer.h"
#include "tests/support/test_support.h"
#include "ui/forms/form_reader.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: write_binary_forms OUTDIR FILE...\n";
    return 2;
  }
  try {
    for (int i = 2; i < argc; ++i) {
      const std::filesystem::path file(argv[i]);
      const auto tree = quillset::ui::forms::ReadForm(quillset::testing::ReadFile(file), file.filename().string());
      quillset::testing::WriteFile(std::filesystem::path(argv[1]) / file.filename(),
                                   quillset::testing::WriteBinaryForm(tree));
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
