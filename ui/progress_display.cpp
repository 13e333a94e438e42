// The dialog side of the progress protocol: the reserved variables shown in the current dialog.
#include "ui/dialog_pool.h"
#include "vars/integer_text.h"

namespace quillset::ui {
namespace {

using model::Control;
using model::ControlClass;

// The largest value a signed 32-bit integer holds; a maximum above it switches the bar to KiB.
constexpr int64_t kBarLimit = 2147483647;

int64_t ReadNumber(const vars::VariableStore& variables, const char* name) {
  int64_t value = 0;
  vars::TryTextToInt64(variables.manager().GetValue(name), value);
  return value;
}

// A bar showing a variable as a percentage; a value that is no integer fills it.
void ShowPercentage(Control& bar, const vars::VariableStore& variables, const char* max, const char* min,
                    const char* position) {
  bar.SetInt(max, 100);
  bar.SetInt(min, 0);
  int32_t value = 0;
  // The bar's hint names the variable, expanded as "$" + hint + "$"; a value that does not parse
  // sets Position to the Max just set, 100.
  if (vars::TryTextToInt(variables.Expand("$" + bar.hint() + "$"), value)) bar.SetInt(position, value);
  else bar.SetInt(position, bar.Int(max));
}

}  // namespace

bool DialogPool::RefreshProgressDisplay(const std::string& given_text, bool publish_cancel, int64_t minimum,
                                        int64_t maximum, int64_t position) {
  const bool cancel = services_.progress.cancel_requested();
  vars::VariableStore& variables = services_.variables;
  // The cancel state is read once above, so the published text and the answer agree; silent runs
  // still publish it for ReportInstallerProgress to read.
  if (publish_cancel) variables.manager().SetValue(kCancelledVariable, vars::BoolText(cancel));
  if (silent()) return cancel;
  std::string text = given_text;
  if (text == "$KVOR$") {
    text = variables.manager().GetValue(kProgressTextVariable);
    position = ReadNumber(variables, kProgressVariable);
    maximum = ReadNumber(variables, kMaxVariable);
    minimum = ReadNumber(variables, kMinVariable);
  }
  DialogForm* form = CurrentForm();
  if (!form) return cancel;
  // Controls with a template text under "file.control" get it expanded again, so captions follow
  // variables changed since the last refresh; other controls keep their caption.
  auto recompute = [&](Control& control) {
    if (const std::string* design = FindTemplateText(form->file_name() + "." + control.name()))
      control.Set("Caption", variables.Expand(*design));
  };
  auto handle = [](Control& control, Handler handler) {
    control.SetHandler(model::Event::kClick, static_cast<model::HandlerId>(handler));
  };
  for (Control* control : form->model().components()) {
    Control& c = *control;
    const int64_t tag = c.tag();
    if (c.Is(ControlClass::kLabel)) {
      // Labels and buttons get their click handlers set again on every refresh.
      handle(c, Handler::kLabel1Click);
      recompute(c);
    } else if (c.Is(ControlClass::kPanel) || c.Is(ControlClass::kTabSheet)) {
      recompute(c);
    } else if (c.Is(ControlClass::kButton) || c.Is(ControlClass::kRzBmpButton)) {
      handle(c, Handler::kButton1Click);
      recompute(c);
    } else if (c.Is(ControlClass::kStaticText)) {
      // Tag 1 marks the controls that show the live report; tag 100 marks percentage bars driven
      // by their hint variable.
      if (tag == 1) c.Set("Caption", text);
      else recompute(c);
    } else if (c.Is(ControlClass::kProgressBar)) {
      if (tag == 1) {
        if (variables.ReferenceValueOrEmpty("$PROGRESSMODE$") == "MARQUEE") {
          c.Set("Style", "pbstMarquee");
        } else {
          c.Set("Style", "pbstNormal");
          // The system's bar counts in 32 bits: byte counts of large files are shown in KiB.
          int64_t scale = maximum > kBarLimit ? 1024 : 1;
          c.SetInt("Max", maximum / scale);
          c.SetInt("Min", minimum / scale);
          c.SetInt("Position", position / scale);
        }
      } else if (tag == 100) {
        ShowPercentage(c, variables, "Max", "Min", "Position");
      }
    } else if (c.Is(ControlClass::kGauge)) {
      if (tag == 1) {
        c.SetInt("MaxValue", static_cast<int32_t>(maximum));
        c.SetInt("MinValue", static_cast<int32_t>(minimum));
        c.SetInt("Progress", static_cast<int32_t>(position));
      } else if (tag == 100) {
        ShowPercentage(c, variables, "MaxValue", "MinValue", "Progress");
      }
    }
  }
  // Rules run once, after every control is updated, so they see the whole refreshed state.
  form->ApplyRules();
  return cancel;
}

}  // namespace quillset::ui
