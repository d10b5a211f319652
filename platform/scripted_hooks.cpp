// Scripted hooks for tests: queued answers and a record of every call.
#include "platform/scripted_hooks.h"

namespace qib {

ScriptedMessageBox::ScriptedMessageBox() {
  previous_ = SetMessageBoxHook([this](const MessageBoxRequest& request) { return Show(request); });
}

ScriptedMessageBox::~ScriptedMessageBox() { SetMessageBoxHook(std::move(previous_)); }

int ScriptedMessageBox::Show(const MessageBoxRequest& request) {
  calls_.push_back(request);
  if (!answers_.empty()) {
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  int id = MessageButtonId(request.buttons, request.defaultButton);
  return id != 0 ? id : MessageButtonId(request.buttons, 0);
}

}  // namespace qib
