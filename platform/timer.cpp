// The timer hook's registry, the built-in timers that never tick, and the
// scripted timers of the tests.
#include "platform/timer.h"

namespace qib {
namespace {

// Keeps what was started so that Stop answers truthfully; nothing ticks without
// an event loop.
class IdleTimers : public TimerHook {
 public:
  int Start(WindowHandle owner, int id, int interval_ms, TimerTick) override {
    if (interval_ms <= 0) return kTimerError;
    running_[{owner, id}] = interval_ms;
    return kTimerOk;
  }
  int Stop(WindowHandle owner, int id) override { return running_.erase({owner, id}) ? 1 : 0; }

 private:
  std::map<std::pair<WindowHandle, int>, int> running_;
};

IdleTimers& BuiltIn() {
  static IdleTimers timers;
  return timers;
}

TimerHook*& Installed() {
  static TimerHook* hook = nullptr;
  return hook;
}

}  // namespace

TimerHook& Timers() { return Installed() ? *Installed() : BuiltIn(); }

TimerHook* SetTimerHook(TimerHook* hook) {
  TimerHook* previous = Installed();
  Installed() = hook;
  return previous;
}

ScriptedTimer::ScriptedTimer() { previous_ = SetTimerHook(this); }

ScriptedTimer::~ScriptedTimer() { SetTimerHook(previous_); }

int ScriptedTimer::Start(WindowHandle owner, int id, int interval_ms, TimerTick tick) {
  calls_.push_back(Call{true, owner, id, interval_ms});
  if (interval_ms <= 0) return kTimerError;
  running_[{owner, id}] = Running{interval_ms, std::move(tick)};
  return kTimerOk;
}

int ScriptedTimer::Stop(WindowHandle owner, int id) {
  calls_.push_back(Call{false, owner, id, 0});
  return running_.erase({owner, id}) ? 1 : 0;
}

int ScriptedTimer::Fire(WindowHandle owner, int id) {
  auto it = running_.find({owner, id});
  if (it == running_.end()) return 0;
  // The tick may stop or restart its own timer: call a copy.
  TimerTick tick = it->second.tick;
  if (tick) tick();
  return 1;
}

bool ScriptedTimer::IsActive(WindowHandle owner, int id) const { return running_.count({owner, id}) != 0; }

int ScriptedTimer::Interval(WindowHandle owner, int id) const {
  auto it = running_.find({owner, id});
  return it == running_.end() ? 0 : it->second.interval_ms;
}

}  // namespace qib
