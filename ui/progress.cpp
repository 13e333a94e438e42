/*
 * Keeps the six reserved progress variables of the store: it defines their start values, and
 * writes range, position and text from worker reports and installer reports, reading the cancel
 * answer back for the installer. BackgroundWorkScope ties the background-work flag to a scope; the
 * flag is a single bool, so leaving a nested scope lowers it for the outer one as well.
 */
#include "ui/progress.h"

#include "vars/integer_text.h"

namespace quillset::ui {
namespace {

// The value starts at 0 and whether the parse succeeded is ignored.
int64_t ReadNumber(const vars::TVariableManager& variables, const char* name) {
  int64_t value = 0;
  vars::TryTextToInt64(variables.GetValue(name), value);
  return value;
}

}  // namespace

void Progress::DefineReservedVariables() {
  auto& variables = store_.manager();
  variables.SetValue(kProgressVariable, "0");
  variables.SetValue(kMaxVariable, "100");
  variables.SetValue(kMinVariable, "0");
  variables.SetValue(kProgressTextVariable, "");
  variables.SetValue(kFinishedVariable, "FALSE");
  variables.SetValue(kCancelledVariable, "FALSE");
}

void Progress::Report(const std::string& given_text, int64_t minimum, int64_t maximum, int64_t position) {
  auto& variables = store_.manager();
  // Workers report once per file: the given text is used as it is, copied only for "$KVOR$".
  std::string stored_text;
  const std::string* text = &given_text;
  // The stored values are read back and then written again unchanged, so "$KVOR$" only refreshes
  // the text pointer and numbers from the store.
  if (given_text == "$KVOR$") {
    stored_text = variables.GetValue(kProgressTextVariable);
    text = &stored_text;
    position = ReadNumber(variables, kProgressVariable);
    maximum = ReadNumber(variables, kMaxVariable);
    minimum = ReadNumber(variables, kMinVariable);
  }
  // A position of -1, given or read back from the store, leaves all three numbers untouched.
  if (position != -1) {
    variables.SetValue(kMaxVariable, std::to_string(maximum));
    variables.SetValue(kMinVariable, std::to_string(minimum));
    variables.SetValue(kProgressVariable, std::to_string(position));
  }
  if (*text != "$IGNORE$") variables.SetValue(kProgressTextVariable, *text);
}

bool Progress::ReportInstallerProgress(const std::string& text, int64_t minimum, int64_t maximum, int64_t position) {
  auto& variables = store_.manager();
  variables.SetValue(kProgressVariable, std::to_string(position));
  variables.SetValue(kMaxVariable, std::to_string(maximum));
  variables.SetValue(kMinVariable, std::to_string(minimum));
  variables.SetValue(kProgressTextVariable, text);
  // Any text other than exactly "FALSE", whether "TRUE" or empty, tells the installer to stop.
  return variables.GetValue(kCancelledVariable) == "FALSE";
}

BackgroundWorkScope::BackgroundWorkScope(Progress& progress) : progress_(progress) { progress_.RaiseBackgroundWork(); }
BackgroundWorkScope::~BackgroundWorkScope() { progress_.LowerBackgroundWork(); }

}  // namespace quillset::ui
