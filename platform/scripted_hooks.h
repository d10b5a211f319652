// Scripted stand-ins for the user-facing hooks, for tests: each one installs
// itself for its lifetime, answers from a queue and records every call.
#pragma once
#include <deque>
#include <vector>

#include "platform/messagebox.h"

namespace qib {

// Answers message boxes from a queue of button ids; with the queue empty it
// answers with the request's default button. Every request is kept in `calls`.
class ScriptedMessageBox {
 public:
  ScriptedMessageBox();
  ~ScriptedMessageBox();
  ScriptedMessageBox(const ScriptedMessageBox&) = delete;
  ScriptedMessageBox& operator=(const ScriptedMessageBox&) = delete;

  // Queues the answer for the next box.
  void Answer(int buttonId) { answers_.push_back(buttonId); }
  // The requests seen so far, oldest first.
  const std::vector<MessageBoxRequest>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

 private:
  int Show(const MessageBoxRequest& request);

  std::deque<int> answers_;
  std::vector<MessageBoxRequest> calls_;
  MessageBoxHook previous_;
};

}  // namespace qib
