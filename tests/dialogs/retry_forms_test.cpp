// The forms that offer a failed web media block again, over the headless renderer: what each
// answers for the user's buttons, choices, typed proxy fields and the close box; the timer that
// answers for an absent user; the texts from the message table; the place on the screen; and
// silent runs, which ask nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/dialogs/dialog_fixture.h"
#include "ui/retry_forms.h"

namespace quillset::testing {
namespace {

using ui::ExtractionRetry;
using ui::ProxyFields;
using UserAction = HeadlessRenderer::Action;

// Each helper wraps one renderer input as a deferred action. The arguments are captured by value
// because the action runs later, after the helper's parameters are gone.
UserAction Type(std::string name, std::string text) {
  return [=](HeadlessRenderer& user) { user.Type(name, text); };
}
UserAction Click(std::string name) {
  return [=](HeadlessRenderer& user) { user.Click(name); };
}
// The close box is separate from the form's buttons; the cases below show it answers differently
// from No and Cancel.
UserAction CloseBox() {
  return [](HeadlessRenderer& user) { user.RequestClose(); };
}

// Long enough for the queued actions to run first on a loaded machine, short enough to wait for.
constexpr std::chrono::milliseconds kShortTimeout{300};

class RetryFormsTest : public DialogTest {
 protected:
  // The actions are queued in order, and each runs as a later step of the form's loop. The whole
  // list is therefore played against the one form opened by the next Ask call.
  void Play(const std::vector<UserAction>& actions) {
    for (const UserAction& action : actions) renderer.Then(action);
  }
};

TEST_F(RetryFormsTest, ProxyFormRetriesWithTheFieldsAsLeftUnlessTheUserSaysNo) {
  const ProxyFields current{.server = "old.proxy", .port = "8080", .user = "ann", .password = "secret"};
  // answer is nullopt when the user declines to retry. Otherwise it holds the fields to retry
  // with. The close box keeps typed fields and retries, while No discards them.
  struct Case {
    const char* what;
    std::vector<UserAction> user;
    std::optional<ProxyFields> answer;
  } cases[] = {
      {"Yes as filled", {Click("btnYes")}, current},
      {"Yes after typing",
       {Type("Server", "proxy.example"), Type("Port", "3128"), Type("Password", "p w"), Click("btnYes")},
       ProxyFields{.server = "proxy.example", .port = "3128", .user = "ann", .password = "p w"}},
      {"close box", {Type("User", "bob"), CloseBox()}, ProxyFields{.server = "old.proxy", .port = "8080", .user = "bob", .password = "secret"}},
      {"No", {Type("Server", "proxy.example"), Click("btnNo")}, std::nullopt},
  };
  // Every Ask starts the form from current. Text typed in an earlier case therefore does not carry
  // over: the close-box case still expects old.proxy after the previous case typed another server.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play(c.user);
    EXPECT_EQ(engine.dialogs.AskRetryDownload(current), c.answer);
  }
}

TEST_F(RetryFormsTest, BrokenDownloadFormResumesOrStartsAnewOnOk) {
  struct Case {
    const char* what;
    std::vector<UserAction> user;
    std::chrono::milliseconds timeout;
    // true means resume, false means a new copy, and nullopt means cancel.
    std::optional<bool> resume;
  } cases[] = {
      {"OK with Resume chosen at first", {Click("btnOK")}, ui::kRetryFormTimeout, true},
      {"New copy, then OK", {Click("NewCopy"), Click("btnOK")}, ui::kRetryFormTimeout, false},
      {"New copy, back to Resume", {Click("NewCopy"), Click("Resume"), Click("btnOK")}, ui::kRetryFormTimeout, true},
      {"Cancel", {Click("btnCancel")}, ui::kRetryFormTimeout, std::nullopt},
      {"close box", {Click("NewCopy"), CloseBox()}, ui::kRetryFormTimeout, std::nullopt},
      {"time up keeps the choice", {Click("NewCopy")}, kShortTimeout, false},
  };
  // In the last case no button is clicked, so only kShortTimeout ends the form. The radio choice
  // made by then, NewCopy, is the answer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play(c.user);
    EXPECT_EQ(engine.dialogs.AskRetryBrokenDownload(c.timeout), c.resume);
  }
}

TEST_F(RetryFormsTest, ExtractionFormDownloadsAfreshOrExtractsAgainOnOk) {
  struct Case {
    const char* what;
    std::vector<UserAction> user;
    std::chrono::milliseconds timeout;
    // Unlike the broken-download form, running out of time here answers kDownload even after
    // Extract was chosen.
    std::optional<ExtractionRetry> answer;
  } cases[] = {
      {"OK with Download chosen at first", {Click("btnOK")}, ui::kRetryFormTimeout, ExtractionRetry::kDownload},
      {"Extract, then OK", {Click("Extract"), Click("btnOK")}, ui::kRetryFormTimeout, ExtractionRetry::kExtract},
      {"Cancel", {Click("Extract"), Click("btnCancel")}, ui::kRetryFormTimeout, std::nullopt},
      {"close box", {CloseBox()}, ui::kRetryFormTimeout, std::nullopt},
      {"time up chooses Download", {Click("Extract")}, kShortTimeout, ExtractionRetry::kDownload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Play(c.user);
    EXPECT_EQ(engine.dialogs.AskRetryExtraction(c.timeout), c.answer);
  }
}

TEST_F(RetryFormsTest, TextsComeFromTheMessageTable) {
  // A translation replaces the lines the forms show.
  for (size_t line = 25; line <= 53; ++line) engine.messages.Set(line, "line " + std::to_string(line));
  struct Case {
    std::function<void()> ask;
    std::map<std::string, std::string> captions;
  } cases[] = {
      {[&] { engine.dialogs.AskRetryDownload({}); },
       {{"zepProxy", "line 25"}, {"lblMessage", "line 26"}, {"grpProxy", "line 27"}, {"lblServer", "line 28"},
        {"lblPort", "line 29"}, {"lblUser", "line 41"}, {"lblPassword", "line 42"}, {"lblNote", "line 30"},
        {"btnYes", "line 31"}, {"btnNo", "line 32"}}},
      {[&] { engine.dialogs.AskRetryBrokenDownload(); },
       {{"zepProxyEx", "line 25"}, {"lblMessage", "line 49"}, {"lblQuestion", "line 50"}, {"Resume", "line 51"},
        {"NewCopy", "line 52"}, {"lblNote", "line 53"}, {"btnOK", "line 38"}, {"btnCancel", "line 39"}}},
      {[&] { engine.dialogs.AskRetryExtraction(); },
       {{"zepExtract", "line 33"}, {"lblMessage", "line 34"}, {"Download", "line 35"}, {"Extract", "line 36"},
        {"lblNote", "line 37"}, {"btnOK", "line 38"}, {"btnCancel", "line 39"}}},
  };
  // For each form, the callback records the Caption of every listed control, then closes the form
  // with the close box. A single map comparison then checks all the captions.
  for (const Case& c : cases) {
    std::map<std::string, std::string> shown;
    renderer.Then([&](HeadlessRenderer& user) {
      for (const auto& [control, text] : c.captions) shown[control] = user.Control(control).Property("Caption").value_or("");
      user.RequestClose();
    });
    c.ask();
    EXPECT_EQ(shown, c.captions);
  }
}

// Over the progress dialog a form is also modal: the dialog's window takes no input meanwhile.
TEST_F(RetryFormsTest, FormsAreCentredAndModalOverTheProgressDialogOrElseCentredOnTheScreen) {
  // The extraction form is 393 x 185.
  renderer.SetScreen({.width = 800, .height = 600});
  std::string left, top;
  uintptr_t modal_over = 0;
  // Records the extraction form's position and modal owner while it is shown, then cancels it.
  auto ask_for_place = [&] {
    renderer.Then([&](HeadlessRenderer& user) {
      left = user.Control("zepExtract").Property("Left").value_or("");
      top = user.Control("zepExtract").Property("Top").value_or("");
      modal_over = user.ShownWindow()->modal_owner();
      user.Click("btnCancel");
    });
    engine.dialogs.AskRetryExtraction();
  };
  ask_for_place();
  // Centred on the 800 x 600 screen: (800 - 393) / 2 = 203 and (600 - 185) / 2 = 207, with the
  // halves dropped.
  EXPECT_EQ(left + "," + top, "203,207");
  EXPECT_EQ(modal_over, 0u);

  // The progress dialog (449 x 177) that the user moved.
  AddDialog("progress");
  Run({{"Display Dialog", {"progress", "R", "FALSE", "", "", ""}}});
  // Moves the progress dialog to left 100, top 40.
  engine.dialogs.CurrentForm()->Moved(100, 40);
  ask_for_place();
  // Centred on the moved dialog: 100 + (449 - 393) / 2 = 128 and 40 + (177 - 185) / 2 = 36.
  EXPECT_EQ(left + "," + top, "128,36");
  EXPECT_EQ(modal_over, engine.dialogs.CurrentForm()->handle());
}

// Each Ask returns nullopt without showing a form, so the queued callback never runs and shown
// stays false.
TEST_F(RetryFormsTest, SilentRunsAskNothingAndDecline) {
  engine.variables.SetSilent(true);
  bool shown = false;
  renderer.Then([&](HeadlessRenderer& user) {
    shown = true;
    user.Click("btnYes");
  });
  EXPECT_EQ(engine.dialogs.AskRetryDownload({.server = "proxy"}), std::nullopt);
  EXPECT_EQ(engine.dialogs.AskRetryBrokenDownload(), std::nullopt);
  EXPECT_EQ(engine.dialogs.AskRetryExtraction(), std::nullopt);
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace quillset::testing
