// Shows one of the engine's small forms through the renderer library beside it, as an
// interactive run does, and prints the answer:
//   small_form_probe proxy SERVER PORT USER PASSWORD   "retry server=S port=P user=U password=W" or "no"
//   small_form_probe broken                            "resume", "new copy" or "cancel"
//   small_form_probe extraction                        "download", "extract" or "cancel"
//   small_form_probe language CODE-PAGE MESSAGE-FILE LANGUAGE...
//                                                      the language chosen, or "cancel"
// for window tests of the forms as the renderer draws them. The language form takes its texts
// from the message file, written in the code page. QUILLSET_PREFIX keeps the platform's files in
// the test's folder.
#include <cstdio>
#include <string>

#include "platform/posix/posix_platform.h"
#include "script/message_table.h"
#include "ui/language_form.h"
#include "ui/retry_forms.h"

using namespace quillset;

namespace {

std::string Answer(const std::string& form, const ui::RetryFormHost& host, char** fields) {
  if (form == "proxy") {
    std::optional<ui::ProxyFields> retry = ui::AskRetryDownload(
        host, {.server = fields[0], .port = fields[1], .user = fields[2], .password = fields[3]});
    if (!retry) return "no";
    return "retry server=" + retry->server + " port=" + retry->port + " user=" + retry->user +
           " password=" + retry->password;
  }
  if (form == "broken") {
    std::optional<bool> resume = ui::AskRetryBrokenDownload(host);
    return !resume ? "cancel" : *resume ? "resume" : "new copy";
  }
  std::optional<ui::ExtractionRetry> retry = ui::AskRetryExtraction(host);
  return !retry ? "cancel" : *retry == ui::ExtractionRetry::kDownload ? "download" : "extract";
}

std::string ChosenLanguage(platform::Platform& platform, platform::Renderer& renderer, int argc, char** argv) {
  renderer.SetTextCodePage(static_cast<uint32_t>(std::stoul(argv[2])));
  script::MessageTable messages;
  if (auto text = platform::ReadWholeFile(platform.files, argv[3])) messages.LoadMessageFile(*text, "");
  const std::vector<std::string> languages(argv + 4, argv + argc);
  const ui::SmallFormHost host{.renderer = renderer, .system = platform.system, .messages = messages};
  std::optional<size_t> chosen = ui::AskLanguage(host, platform.system.GetOsVersion(), languages, 0);
  return chosen ? languages[*chosen] : "cancel";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string form = argc > 1 ? argv[1] : "";
  if (!((form == "proxy" && argc == 6) || ((form == "broken" || form == "extraction") && argc == 2) ||
        (form == "language" && argc >= 5))) {
    std::fprintf(stderr,
                 "usage: small_form_probe proxy SERVER PORT USER PASSWORD | broken | extraction | "
                 "language CODE-PAGE MESSAGE-FILE LANGUAGE...\n");
    return 2;
  }
  std::unique_ptr<platform::posix::PosixPlatform> host_platform =
      platform::posix::CreatePosixPlatform(platform::posix::OptionsFromEnvironment(argc, argv));
  platform::Platform& platform = host_platform->platform();
  std::string reason;
  platform::Renderer* renderer = platform.display->Open(&reason);
  if (!renderer) {
    std::fprintf(stderr, "small_form_probe: %s\n", reason.c_str());
    return 1;
  }
  if (form == "language") {
    std::printf("%s\n", ChosenLanguage(platform, *renderer, argc, argv).c_str());
    return 0;
  }
  const script::MessageTable messages;
  const ui::RetryFormHost host{.renderer = *renderer, .system = platform.system, .messages = messages};
  std::printf("%s\n", Answer(form, host, argv + 2).c_str());
  return 0;
}
