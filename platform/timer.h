// The timer hook: a timer is named by its owner window and an id, ticks every
// interval and calls the function it was started with. The shell installs the
// Qt timers (platform/qt/timer_qt.h); tests install a ScriptedTimer and fire it by
// hand; with neither, the built-in one keeps the timers but never ticks.
#pragma once
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/messagebox.h"  // WindowHandle

namespace qib {

constexpr int kTimerOk = 0;      // started or stopped
constexpr int kTimerError = -1;  // bad interval or the timer could not be made

using TimerTick = std::function<void()>;

class TimerHook {
 public:
  virtual ~TimerHook() = default;
  // Starts timer `id` of `owner`, ticking every interval_ms (> 0) milliseconds; a
  // timer of that owner and id that runs already is replaced. kTimerOk or kTimerError.
  virtual int Start(WindowHandle owner, int id, int interval_ms, TimerTick tick) = 0;
  // Stops timer `id` of `owner`: 1 when it ran, 0 when there was none.
  virtual int Stop(WindowHandle owner, int id) = 0;
};

// The installed timers.
TimerHook& Timers();
// Installs timers and returns the ones replaced (null for the built-in ones); null
// restores the built-in ones. The caller keeps ownership.
TimerHook* SetTimerHook(TimerHook* hook);

// Timers for tests: installs itself for its lifetime, records every start and
// stop, and ticks only when the test calls Fire.
class ScriptedTimer : public TimerHook {
 public:
  struct Call {
    bool start = false;  // a start (else a stop)
    WindowHandle owner = nullptr;
    int id = 0;
    int interval_ms = 0;  // starts only
  };

  ScriptedTimer();
  ~ScriptedTimer() override;
  ScriptedTimer(const ScriptedTimer&) = delete;
  ScriptedTimer& operator=(const ScriptedTimer&) = delete;

  int Start(WindowHandle owner, int id, int interval_ms, TimerTick tick) override;
  int Stop(WindowHandle owner, int id) override;

  // Ticks timer `id` of `owner` once: 1 when it runs (its function was called), else 0.
  int Fire(WindowHandle owner, int id);
  bool IsActive(WindowHandle owner, int id) const;
  // The interval of a running timer, 0 when it does not run.
  int Interval(WindowHandle owner, int id) const;
  const std::vector<Call>& calls() const { return calls_; }

 private:
  struct Running {
    int interval_ms = 0;
    TimerTick tick;
  };
  std::map<std::pair<WindowHandle, int>, Running> running_;
  std::vector<Call> calls_;
  TimerHook* previous_ = nullptr;
};

}  // namespace qib
