/*
 * Turns the installer service's messages into message boxes and a shared progress state. Callback
 * gets the handler back from its context and passes each message to Handle, which picks by message
 * type. Error-like types show a box headed by a table message, or are answered without one when
 * quiet. Action and progress types update the InstallerProgressState through
 * ActionTextOfActionStart and ApplyProgressRecord. After every message the state goes to the
 * progress sink, and a false answer there becomes a cancel.
 */
#include "msi/installer_messages.h"

#include <cstdlib>

namespace quillset::msi {
namespace {

// Engine messages that head the boxes.
constexpr size_t kFatalErrorMessage = 43;
constexpr size_t kErrorMessage = 44;
constexpr size_t kWarningMessage = 45;
constexpr size_t kOutOfDiskSpaceMessage = 48;

// Zero means no heading: Box then shows the text alone, as it does for user messages.
constexpr size_t kNoPrefix = 0;

// Keeps totals non-negative: -250 becomes 250.
int64_t Magnitude(int64_t value) {
  // The magnitude of the most negative total does not fit; it stays as the largest one.
  if (value == INT64_MIN) return INT64_MAX;
  return value < 0 ? -value : value;
}

// Saturating sum where the sign of b picks the bound on overflow: Add(INT64_MAX, 5) is INT64_MAX
// and Add(INT64_MIN, -5) is INT64_MIN.
int64_t Add(int64_t a, int64_t b) {
  int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? INT64_MAX : INT64_MIN) : sum;
}

}  // namespace

// Reads up to four fields, each tagged "n: ", in order. The tag digit only has to lie in 1..4 and
// is not used as an index. "1: 2 2: 100 3: 0" gives {2, 100, 0, 0}, and the first malformed tag
// ends parsing with later fields left zero.
std::array<int64_t, 4> ParseProgressRecord(std::string_view text) {
  std::array<int64_t, 4> fields{};
  size_t at = 0;
  for (size_t field = 0; field < 4; ++field) {
    if (at + 3 > text.size() || text[at] < '1' || text[at] > '4' || text[at + 1] != ':' || text[at + 2] != ' ') break;
    at += 3;
    uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<uint64_t>(text[at] - '0');  // wraps like the installer's own field
      ++at;
    }
    fields[field] = static_cast<int64_t>(value);
    // Whatever character follows the digits is skipped, so fields are separated by exactly one
    // character.
    ++at;  // the blank after the digits
  }
  return fields;
}

void ApplyProgressRecord(InstallerProgressState& s, std::string_view text) {
  auto f = ParseProgressRecord(text);
  // f[0] is the record type: 0 resets, 1 sets the step added per ActionData, 2 moves the position
  // and 3 enlarges the total. Other types change nothing.
  switch (f[0]) {
    case 0:
      s.minimum = 0;
      // A zero total keeps the previous one. A direction field other than 0 or 1 keeps the
      // previous direction.
      if (f[1] != 0) s.total = f[1];
      s.total = Magnitude(s.total);
      s.position = 0;
      s.step = 0;
      if (f[2] == 0) s.direction = 1;
      else if (f[2] == 1) s.direction = -1;
      break;
    case 1:
      // The step is set only when f[2] is 1, to the low 32 bits of f[1] read as signed. Any other
      // f[2] but 0 leaves it unchanged.
      if (f[2] == 0) s.step = 0;
      else if (f[2] == 1) s.step = static_cast<int32_t>(static_cast<uint32_t>(f[1]));
      break;
    case 2:
      // Direction 1 adds f[1] and -1 subtracts it. Negating INT64_MIN would overflow, so it is
      // taken as INT64_MAX. Any other direction leaves the position.
      if (s.direction == 1) s.position = Add(s.position, f[1]);
      else if (s.direction == -1) s.position = Add(s.position, f[1] == INT64_MIN ? INT64_MAX : -f[1]);
      break;
    case 3:
      s.total = Add(s.total, Magnitude(f[1]));
      break;
    default:
      break;
  }
}

// "InstallFiles. Copying new files" gives "Copying new files": the dot and the character after it
// are dropped. No dot keeps the whole text, and a dot at or next to the end gives an empty text.
std::string ActionTextOfActionStart(std::string_view text) {
  size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::string(text);
  size_t from = dot + 2;
  return from >= text.size() ? std::string() : std::string(text.substr(from));
}

int InstallerMessageHandler::Box(size_t prefix_message, std::string_view text, uint32_t style) {
  std::string body = prefix_message == kNoPrefix ? std::string(text)
                                                 : messages_.Get(prefix_message) + "\r\r" + std::string(text);
  return dialogs_.MessageBox(caption_, body, style);
}

int InstallerMessageHandler::Handle(platform::UINT message_word, std::string_view text) {
  using namespace platform::msi;
  const uint32_t style = message_word & kMessageStyleMask;
  int answer = kNotHandled;
  switch (message_word & kMessageTypeMask) {
    case kMessageFatalExit:
      last_error_text_ = std::string(text);
      // Fatal and error texts are kept even when quiet. A quiet fatal exit is left unhandled,
      // while quiet errors, warnings, user and disk-space messages are answered OK.
      answer = quiet_ ? kNotHandled : Box(kFatalErrorMessage, text, style | platform::kMbIconError);
      break;
    case kMessageError:
      last_error_text_ = std::string(text);
      answer = quiet_ ? kIdOk : Box(kErrorMessage, text, style | platform::kMbIconError);
      break;
    case kMessageWarning:
      answer = quiet_ ? kIdOk : Box(kWarningMessage, text, style | platform::kMbIconWarning);
      break;
    case kMessageUser:
      answer = quiet_ ? kIdOk : Box(kNoPrefix, text, style | platform::kMbIconQuestion);
      break;
    case kMessageOutOfDiskSpace:
      answer = quiet_ ? kIdOk : Box(kOutOfDiskSpaceMessage, text, style | platform::kMbIconError);
      break;
    case kMessageResolveSource:  // left to the installer
      answer = kNotHandled;
      break;
    case kMessageActionStart:
      state_.action_text = ActionTextOfActionStart(text);
      answer = kIdOk;
      break;
    case kMessageActionData:
      state_.action_text = std::string(text);
      state_.position = Add(state_.position, state_.step);
      answer = kIdOk;
      break;
    case kMessageProgress:
      if (!text.empty()) ApplyProgressRecord(state_, text);
      answer = kIdOk;
      break;
    case kMessageInfo:
    case kMessageCommonData:
    case kMessageInitialize:
    case kMessageTerminate:
    case kMessageShowDialog:
      answer = kIdOk;
      break;
    default:
      answer = kNotHandled;
      break;
  }
  // Runs after every message, handled or not. A false return overrides the answer with a cancel,
  // and that is how a cancel from the progress side reaches the installer.
  if (!progress_.ReportInstallerProgress(state_.action_text, state_.minimum, state_.total, state_.position))
    return platform::kIdCancel;
  return answer;
}

int InstallerMessageHandler::Callback(void* context, platform::UINT message_word, platform::LPCSTR text) {
  // context is the handler registered with the callback; a null text is passed on as empty.
  return static_cast<InstallerMessageHandler*>(context)->Handle(message_word, text ? text : "");
}

}  // namespace quillset::msi
