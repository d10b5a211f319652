// The message-box hook and the built-in stand-in used until the shell installs
// its Qt box: it shows nothing and answers with the default button.
#include "platform/messagebox.h"

#include <cstdio>

#include "platform/text.h"

namespace qib {
namespace {

// Writes the title and text to stderr, then answers with the default button; an out-of-range
// default falls back to the first button, e.g. kYesNo with defaultButton 5 gives count 2, index 0,
// kIdYes.
int AnswerWithDefault(const MessageBoxRequest& request) {
  std::fprintf(stderr, "[%s] %s\n", ToUtf8(request.title).c_str(), ToUtf8(request.text).c_str());
  int count = MessageButtonCount(request.buttons);
  int index = request.defaultButton >= 0 && request.defaultButton < count ? request.defaultButton : 0;
  return MessageButtonId(request.buttons, index);
}

MessageBoxHook& InstalledHook() {
  static MessageBoxHook hook;
  return hook;
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook previous = std::move(InstalledHook());
  InstalledHook() = std::move(hook);
  return previous;
}

int ShowMessageBox(const MessageBoxRequest& request) {
  // Copy the hook so that a hook replacing itself while it runs stays alive.
  MessageBoxHook hook = InstalledHook();
  return hook ? hook(request) : AnswerWithDefault(request);
}

// The answer for a box nobody answers: keepsEdit picks Yes where Yes exists, otherwise the
// cancelling choice (No for kYesNo, Cancel for kOkCancel and kYesNoCancel).
int UnansweredBoxAnswer(const MessageBoxRequest& request) {
  switch (request.buttons) {
    case MessageButtons::kOk: return kIdOk;
    case MessageButtons::kOkCancel: return kIdCancel;
    case MessageButtons::kYesNo: return request.keepsEdit ? kIdYes : kIdNo;
    case MessageButtons::kYesNoCancel: return request.keepsEdit ? kIdYes : kIdCancel;
  }
  // Reached only for a value outside the four enumerators.
  return kIdCancel;
}

int MessageButtonCount(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return 1;
    case MessageButtons::kOkCancel: return 2;
    case MessageButtons::kYesNo: return 2;
    case MessageButtons::kYesNoCancel: return 3;
  }
  return 1;
}

// Maps a button position to its id, e.g. kYesNoCancel with index 1 gives kIdNo.
int MessageButtonId(MessageButtons buttons, int index) {
  static constexpr int kOk[] = {kIdOk};
  static constexpr int kOkCancel[] = {kIdOk, kIdCancel};
  static constexpr int kYesNo[] = {kIdYes, kIdNo};
  static constexpr int kYesNoCancel[] = {kIdYes, kIdNo, kIdCancel};
  // The count check keeps every table lookup below in bounds; a bad index returns 0.
  if (index < 0 || index >= MessageButtonCount(buttons)) return 0;
  switch (buttons) {
    case MessageButtons::kOk: return kOk[index];
    case MessageButtons::kOkCancel: return kOkCancel[index];
    case MessageButtons::kYesNo: return kYesNo[index];
    case MessageButtons::kYesNoCancel: return kYesNoCancel[index];
  }
  return 0;
}

}  // namespace qib
