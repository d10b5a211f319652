// The progress hook: the modeless progress window of long operations, with a bar
// 0..100 and a percentage label under the operation's message. The shell installs
// a Qt window; tests install a ScriptedProgress that records every step; with
// neither, the built-in windows show nothing. A window closes when it is destroyed.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messagebox.h"  // WindowHandle

namespace qib {

constexpr int kProgressMin = 0;    // bar position at the start
constexpr int kProgressMax = 100;  // bar position at the end

// One open progress window.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;  // closes the window
  // Puts the bar at `position` (0..100) and shows `label` beside it.
  virtual void Step(int position, std::u16string_view label) = 0;
  // True once the user has cancelled the operation. Only the print progress
  // window has a cancel button; the others never answer true.
  virtual bool Cancelled() { return false; }
};

class ProgressHook {
 public:
  virtual ~ProgressHook() = default;
  // Opens a progress window owned by `owner` showing `message`, its bar at 0 and
  // its label "0%"; null when the window cannot be made.
  virtual std::unique_ptr<ProgressWindow> Open(WindowHandle owner, std::u16string_view message) = 0;
  // The print progress window: as Open, with a cancel button read by
  // Cancelled(). Hooks without one open a plain window.
  virtual std::unique_ptr<ProgressWindow> OpenCancellable(WindowHandle owner, std::u16string_view message) {
    return Open(owner, message);
  }
};

// The installed hook.
ProgressHook& ProgressWindows();
// Installs a hook and returns the one replaced (null for the built-in one); null
// restores the built-in one. The caller keeps ownership.
ProgressHook* SetProgressHook(ProgressHook* hook);

// Opens a progress window through the installed hook (null when it fails).
std::unique_ptr<ProgressWindow> OpenProgressWindow(WindowHandle owner, std::u16string_view message);
// Opens the print progress window (a window with a cancel button) through the
// installed hook (null when it fails).
std::unique_ptr<ProgressWindow> OpenPrintProgressWindow(WindowHandle owner, std::u16string_view message);
// The label of a position: "%d%%".
std::u16string ProgressLabel(int percent);
// Puts the bar of `window` (none: nothing) at `percent`, clamped to 0..100, with
// the label "%d%%".
void SetProgressPercent(ProgressWindow* window, int percent);

// Progress windows for tests: installs itself for its lifetime and records every
// open, step and close, in order. With failOpen set, Open answers null. With
// cancelAtQuery n > 0 a window's Cancelled() answers true from its nth call on.
class ScriptedProgress : public ProgressHook {
 public:
  enum class Event { kOpen, kStep, kClose };
  struct Call {
    Event event = Event::kOpen;
    WindowHandle owner = nullptr;  // opens
    std::u16string text;           // the message of an open, the label of a step
    int position = 0;              // steps
  };

  ScriptedProgress();
  ~ScriptedProgress() override;
  ScriptedProgress(const ScriptedProgress&) = delete;
  ScriptedProgress& operator=(const ScriptedProgress&) = delete;

  std::unique_ptr<ProgressWindow> Open(WindowHandle owner, std::u16string_view message) override;
  std::unique_ptr<ProgressWindow> OpenCancellable(WindowHandle owner, std::u16string_view message) override;

  bool failOpen = false;
  int cancelAtQuery = 0;
  bool openedCancellable = false;  // the last open was the print progress window
  const std::vector<Call>& calls() const { return *calls_; }
  void ClearCalls() { calls_->clear(); }
  // The steps recorded so far (positions, in order).
  std::vector<int> Positions() const;

 private:
  std::shared_ptr<std::vector<Call>> calls_;  // shared with the windows it opened
  ProgressHook* previous_ = nullptr;
};

}  // namespace qib
