/*
 * StatementLoop runs the script's statements in order. On each turn, Run applies any pending skip,
 * Fetch picks the next statement that is neither disabled nor "Ignore", and Execute sends it to a
 * plug-in call, to RunControl, or to a handler from the command table. Control state lives in
 * shared fields: position_ points one past the running statement, skip_ and reached_by_skip_ carry
 * an If decision into the next turn, wizard_ and direction_ switch Fetch over to NavigateWizard,
 * and ended_ stops the loop. Labels are indexed upper-cased once, so GoTo Label matches without
 * regard to case. Any exception ends the run with an error text naming the one-based line.
 */
#include "interp/statement_loop.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "interp/plugin_call.h"
#include "platform/text_case.h"
#include "platform/win_path.h"
#include "script/block_structure.h"
#include "script/message_table.h"
#include "ui/dialog_pool.h"
#include "vars/expression.h"
#include "vars/integer_text.h"

namespace quillset::interp {
namespace {

// Shown through show_error when the plug-in library file doesn't exist. Only that statement is
// skipped, and the loop carries on.
constexpr const char* kPluginMissing =
    "Unable to load plug-in library. Please rebuild your project and make sure all required plug-ins are "
    "installed.\r\rAction skipped";

}  // namespace

// Execute tests the plug-in command list before this one, so a plug-in command with one of these
// names would run as a plug-in.
bool IsControlCommand(const std::string& c) {
  return c == "If" || c == "Else If" || c == "Else" || c == "End" || c == "Wizard Loop" || c == "Label" ||
         c == "GoTo Label" || c == "Comment" || c == "Ignore" || c == "Terminate Install" ||
         c == "Terminate with Exit Code" || c == "Evaluate Expression";
}

StatementLoop::StatementLoop(commands::EngineServices& services, const commands::CommandTable& commands, LoopHooks hooks)
    : services_(services), commands_(commands), hooks_(std::move(hooks)) {
  const auto& script = services_.script;
  // With emplace, when two labels upper-case to the same name, the first one in the script wins.
  for (size_t n = 0; n < script.statement_count(); ++n)
    if (script.commands[n] == "Label") labels_.emplace(platform::UpperCase(script.StatementParameter(n, 1)), n);
}

bool StatementLoop::IsPassedOver(size_t n) const {
  const auto& script = services_.script;
  return script.IsDisabled(n) || script.commands[n] == "Ignore";
}

// depth counts the blocks opened since position_, so only a separator or closer at depth 0 belongs
// to the current block. Worked example: an If at 0 fails, so position_ is 1. With If at 1, End at
// 2 and Else at 3, depth goes 1 then 0, and the scan returns 3.
size_t StatementLoop::Scan(bool for_branch) const {
  const auto& commands = services_.script.commands;
  size_t depth = 0;
  for (size_t n = position_; n < commands.size(); ++n) {
    if (IsPassedOver(n)) continue;
    const std::string& c = commands[n];
    if (script::OpensBlock(c)) {
      ++depth;
    } else if (script::ClosesBlock(c)) {
      if (depth == 0) return n;
      --depth;
    } else if (for_branch && depth == 0 && script::ContinuesBlock(c)) {
      return n;
    }
  }
  return commands.size();
}

std::optional<size_t> StatementLoop::NavigateWizard() {
  const auto& commands = services_.script.commands;
  auto leave_after_end = [&] {
    size_t end = Scan(false);
    wizard_ = false;
    position_ = end + 1;
  };
  // A direction of 0 comes from a CANCEL outcome. The walk leaves the Wizard Loop block by
  // resuming after its End.
  if (direction_ == 0) {
    leave_after_end();
    return std::nullopt;
  }
  // position_ is the statement after the current one; the current one is position_ - 1.
  size_t at = position_ - 1;
  for (;;) {
    // Stepping back past the first statement ends the script. Setting position_ to the count makes
    // Run's loop stop.
    if (direction_ < 0 && at == 0) {
      wizard_ = false;
      position_ = commands.size();
      return std::nullopt;
    }
    // The walk steps one statement at a time in the current direction and stops at the next
    // dialog. It does not run the statements in between.
    at = direction_ > 0 ? at + 1 : at - 1;
    if (at >= commands.size()) {
      wizard_ = false;
      position_ = commands.size();
      return std::nullopt;
    }
    if (IsPassedOver(at)) continue;
    const std::string& c = commands[at];
    if (c == "Display Dialog") {
      position_ = at + 1;
      return at;
    }
    // Meeting a block closer in either direction ends the walk, and normal running resumes after
    // that closer.
    if (script::ClosesBlock(c)) {
      wizard_ = false;
      position_ = at + 1;
      return std::nullopt;
    }
    // Backing up onto the Wizard Loop statement itself means going back before its first dialog.
    // position_ is set inside the block first, so Scan finds the block's own End at depth 0.
    if (c == "Wizard Loop") {
      position_ = at + 1;
      leave_after_end();
      return std::nullopt;
    }
  }
}

std::optional<size_t> StatementLoop::Fetch() {
  if (wizard_) return NavigateWizard();
  const size_t count = services_.script.statement_count();
  while (position_ < count && IsPassedOver(position_)) ++position_;
  if (position_ >= count) {
    ended_ = true;
    return std::nullopt;
  }
  // Returning the index and then advancing it keeps position_ one past the running statement. Scan
  // and NavigateWizard rely on this.
  return position_++;
}

bool StatementLoop::TestCondition(commands::Statement& statement) const {
  // Parameters 1 and 3 are translated. The mode in parameter 2 and the negation flag in parameter
  // 4 are passed as written.
  std::string variable = statement.Translate(statement.Parameter(1), 1);
  std::string value = statement.Translate(statement.Parameter(3), 2);
  std::string mode = statement.Parameter(2), negate = statement.Parameter(4);
  return vars::TestCondition(services_.variables, {variable, mode, value, negate});
}

void StatementLoop::RunControl(size_t n, const std::string& c) {
  commands::Statement statement(services_, n);
  if (c == "If") {
    if (!TestCondition(statement)) skip_ = Skip::kToNextBranch;
  } else if (c == "Else If") {
    // An "Else If" reached by skipping from a failed branch tests its own condition. Reached by
    // falling out of a branch that ran, it jumps to the block's End.
    if (reached_by_skip_) {
      reached_by_skip_ = false;
      if (!TestCondition(statement)) skip_ = Skip::kToNextBranch;
    } else {
      skip_ = Skip::kToBlockEnd;
    }
  } else if (c == "Else") {
    // Run only ever executes an Else reached from a branch that ran. After a skip, Run moves past
    // the Else into its body.
    skip_ = Skip::kToBlockEnd;
  } else if (c == "Wizard Loop") {
    wizard_ = true;
    direction_ = 1;
  } else if (c == "GoTo Label") {
    // position_ goes to the Label statement itself, which does nothing, and running continues
    // after it. Pending skips and any wizard walk are dropped. An unknown name throws, which Run
    // turns into a runtime error.
    std::string name = statement.Parameter(1);
    auto found = labels_.find(platform::UpperCase(name));
    if (found == labels_.end()) throw std::runtime_error("LABEL undefined: " + name);
    position_ = found->second;
    skip_ = Skip::kNone;
    reached_by_skip_ = false;
    wizard_ = false;
  } else if (c == "Terminate Install") {
    ended_ = true;
  } else if (c == "Terminate with Exit Code") {
    int32_t code = 0;
    // If the expanded text is not an integer, the exit code is 0.
    if (!vars::TryTextToInt(services_.variables.Expand(statement.Parameter(1)), code)) code = 0;
    exit_code_ = code;
    ended_ = true;
  } else if (c == "Evaluate Expression") {
    // Parameter 2 names the variable that receives the result. Parameter 1 is expanded with
    // quoting before it is evaluated.
    const std::string name = statement.ResultVariable(statement.Parameter(2));
    statement.Assign(name, vars::Evaluate(services_.variables.ExpandQuoted(statement.Parameter(1))));
  }
  // "End", "Label", "Comment" and "Ignore" do nothing.
}

void StatementLoop::RunPlugin(commands::Statement& statement) {
  PluginCall call;
  // A nullopt here means the hook has already reported the problem, so the whole loop ends
  // quietly.
  std::optional<std::string> library = hooks_.plugin_library_path(statement.number, statement.Parameter(2));
  if (!library) {
    ended_ = true;
    return;
  }
  call.library_path = std::move(*library);
  // The plug-in receives a snapshot of all variables, and whatever it returns is loaded back. An
  // empty result is treated as a general setup failure and thrown.
  call.variables = services_.variables.SaveVariables();
  call.parameter = statement.Parameter(1);
  if (!services_.platform.files.FileExists(call.library_path)) {
    hooks_.show_error(kPluginMissing);
    return;
  }
  RunPluginCall(services_.platform.libraries, services_.progress, call);
  if (call.result.empty()) throw std::runtime_error(services_.messages.Get(script::kMsgGeneralSetupFailure));
  services_.variables.LoadVariables(call.result);
}

void StatementLoop::ReportProgress() {
  ui::DialogPool* dialogs = services_.dialogs;
  // Progress is reported only while a dialog window is current. Comparing with the last values
  // sent avoids reporting unchanged progress before every statement.
  if (!dialogs || dialogs->current_dialog_window == 0) return;
  std::string text = services_.variables.GetVariable("PROGRESSTEXT");
  int32_t position = vars::TextToInt(services_.variables.GetVariable("PROGRESS"));
  if (text == last_progress_text_ && position == last_progress_position_) return;
  last_progress_text_ = text;
  last_progress_position_ = position;
  services_.progress.Report(text, 0, 100, position);
  // Handles what is pending without waiting: a wait here would hold the script up to a second
  // after every change of the progress values.
  if (!services_.variables.silent()) dialogs->HandleMessage(false);
}

void StatementLoop::Execute(size_t n) {
  // ABORT is refreshed before every statement, so a script can read the cancel state at any point.
  services_.variables.SetVariable("ABORT", vars::BoolText(services_.progress.cancel_requested()), "Cancel State");
  ReportProgress();
  const std::string& c = services_.script.commands[n];
  const auto& plugins = services_.script.plugin_commands;
  commands::Statement statement(services_, n);
  if (std::find(plugins.begin(), plugins.end(), c) != plugins.end()) {
    RunPlugin(statement);
  } else if (IsControlCommand(c)) {
    RunControl(n, c);
  } else if (commands::Handler handler = commands_.Find(c)) {
    // This tells the handler whether the dialog belongs to a wizard walk. Its stored outcome then
    // sets the walk's direction: NEXT gives 1, BACK gives -1 and CANCEL gives 0, and any other
    // outcome leaves it unchanged. The field is cleared afterwards so no later statement sees it.
    services_.wizard = {wizard_ && c == "Display Dialog", std::nullopt};
    handler(statement);
    if (services_.wizard.outcome) {
      int64_t code = *services_.wizard.outcome;
      if (code == ui::kResultNext) direction_ = 1;
      else if (code == ui::kResultBack) direction_ = -1;
      else if (code == ui::kResultCancel) direction_ = 0;
    }
    services_.wizard = {};
    if (services_.script_ended) ended_ = true;
  }
}

LoopResult StatementLoop::Run() {
  LoopResult result;
  // current is declared outside the try so the catch can name the statement that failed.
  size_t current = 0;
  try {
    while (!ended_ && position_ < services_.script.statement_count()) {
      if (hooks_.refresh) hooks_.refresh();
      // Messages are pumped only when position_ is a multiple of 314.
      if (position_ % 314 == 0 && hooks_.pump_messages) hooks_.pump_messages();
      if (skip_ == Skip::kToNextBranch) {
        skip_ = Skip::kNone;
        size_t stop = Scan(true);
        // An "Else If" is landed on itself so it runs and tests its condition. An "Else" or "End"
        // is stepped past. When no stop exists, stop + 1 exceeds the count and the loop ends.
        if (stop < services_.script.statement_count() && services_.script.commands[stop] == "Else If") {
          reached_by_skip_ = true;
          position_ = stop;
        } else {
          position_ = stop + 1;
        }
      } else if (skip_ == Skip::kToBlockEnd) {
        skip_ = Skip::kNone;
        position_ = Scan(false) + 1;
      }
      std::optional<size_t> next = Fetch();
      // A wizard walk can end without a statement to run. The loop condition is checked again at
      // the new position.
      if (!next) continue;
      current = *next;
      Execute(current);
    }
  } catch (const std::exception& error) {
    result.runtime_error = true;
    result.error_text = services_.messages.Get(script::kMsgRuntimeErrorInScript) + "\r\rLine " +
                        std::to_string(current + 1) + ": " + error.what();
  }
  result.exit_code = exit_code_;
  return result;
}

}  // namespace quillset::interp
