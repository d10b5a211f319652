// The progress hook: the installed hook, the built-in windows that show nothing,
// the "%d%%" label and the scripted windows of the tests.
#include "platform/progress.h"

#include <algorithm>
#include <string>

namespace qib {

namespace {

// Step does nothing and Cancelled keeps the base answer false, so an operation run with neither
// the shell's hook nor a test's never stops early.
class SilentProgressWindow : public ProgressWindow {
 public:
  void Step(int, std::u16string_view) override {}
};

class SilentProgressHook : public ProgressHook {
 public:
  std::unique_ptr<ProgressWindow> Open(WindowHandle, std::u16string_view) override {
    return std::make_unique<SilentProgressWindow>();
  }
};

// A function-local static is built on first use, so ProgressWindows answers before any hook is
// installed.
SilentProgressHook& BuiltInHook() {
  static SilentProgressHook hook;
  return hook;
}

// The hook set by SetProgressHook; it is not owned here, and null selects BuiltInHook.
ProgressHook* installed = nullptr;

// Holds the call list shared with its ScriptedProgress, so its steps and its close land in one
// list in call order.
class ScriptedProgressWindow : public ProgressWindow {
 public:
  ScriptedProgressWindow(std::shared_ptr<std::vector<ScriptedProgress::Call>> calls, int cancelAtQuery)
      : calls_(std::move(calls)), cancelAtQuery_(cancelAtQuery) {}
  // Destruction records kClose, so a test sees the close where the unique_ptr is reset or leaves
  // scope.
  ~ScriptedProgressWindow() override {
    ScriptedProgress::Call call;
    call.event = ScriptedProgress::Event::kClose;
    calls_->push_back(call);
  }
  void Step(int position, std::u16string_view label) override {
    ScriptedProgress::Call call;
    call.event = ScriptedProgress::Event::kStep;
    call.text = std::u16string(label);
    call.position = position;
    calls_->push_back(call);
  }
  // With cancelAtQuery 3, the first two calls answer false and the third and later answer true; at
  // 0 or below, queries are not even counted.
  bool Cancelled() override { return cancelAtQuery_ > 0 && ++queries_ >= cancelAtQuery_; }

 private:
  std::shared_ptr<std::vector<ScriptedProgress::Call>> calls_;
  int cancelAtQuery_ = 0;
  int queries_ = 0;
};

}  // namespace

ProgressHook& ProgressWindows() { return installed != nullptr ? *installed : BuiltInHook(); }

// Only a raw pointer is swapped. ScriptedProgress restores the returned hook when destroyed, which
// unwinds correctly when instances die in reverse order of creation.
ProgressHook* SetProgressHook(ProgressHook* hook) {
  ProgressHook* previous = installed;
  installed = hook;
  return previous;
}

std::unique_ptr<ProgressWindow> OpenProgressWindow(WindowHandle owner, std::u16string_view message) {
  return ProgressWindows().Open(owner, message);
}

std::unique_ptr<ProgressWindow> OpenPrintProgressWindow(WindowHandle owner, std::u16string_view message) {
  return ProgressWindows().OpenCancellable(owner, message);
}

// The ASCII digits from std::to_string widen one-to-one into char16_t: 42 gives u"42%" and -5
// gives u"-5%".
std::u16string ProgressLabel(int percent) {
  std::u16string label;
  const std::string digits = std::to_string(percent);
  label.assign(digits.begin(), digits.end());
  label += u'%';
  return label;
}

// Clamps before labelling, so 150 puts the bar at 100 with "100%".
void SetProgressPercent(ProgressWindow* window, int percent) {
  if (window == nullptr) return;
  percent = std::clamp(percent, kProgressMin, kProgressMax);
  window->Step(percent, ProgressLabel(percent));
}

// Installs itself as the hook on construction, keeping the replaced one for the destructor.
ScriptedProgress::ScriptedProgress()
    : calls_(std::make_shared<std::vector<Call>>()), previous_(SetProgressHook(this)) {}

ScriptedProgress::~ScriptedProgress() { SetProgressHook(previous_); }

// openedCancellable is reset here, so a plain Open after a cancellable one reads false;
// OpenCancellable sets it after this returns. A failed open records nothing.
std::unique_ptr<ProgressWindow> ScriptedProgress::Open(WindowHandle owner, std::u16string_view message) {
  openedCancellable = false;
  if (failOpen) return nullptr;
  Call call;
  call.event = Event::kOpen;
  call.owner = owner;
  call.text = std::u16string(message);
  calls_->push_back(call);
  return std::make_unique<ScriptedProgressWindow>(calls_, cancelAtQuery);
}

std::unique_ptr<ProgressWindow> ScriptedProgress::OpenCancellable(WindowHandle owner, std::u16string_view message) {
  std::unique_ptr<ProgressWindow> window = Open(owner, message);
  openedCancellable = window != nullptr;
  return window;
}

std::vector<int> ScriptedProgress::Positions() const {
  std::vector<int> positions;
  for (const Call& call : *calls_) {
    if (call.event == Event::kStep) positions.push_back(call.position);
  }
  return positions;
}

}  // namespace qib
