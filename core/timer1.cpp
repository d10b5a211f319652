// Timer 1 over the timer hook.
#include "core/timer1.h"

#include <utility>

namespace qib {

void ToggleTimer(TimerFlag& flag, WindowHandle window, int period_ms, TimerTick tick) {
  if (flag.running) {
    flag.running = false;
    return;
  }
  // A timer that could not be started is not running.
  flag.running = Timers().Start(window, kTimerOneId, period_ms, std::move(tick)) == kTimerOk;
}

void StopTimer(TimerFlag& flag, WindowHandle window) {
  Timers().Stop(window, kTimerOneId);
  flag.running = false;
}

bool IsTimerRunning(const TimerFlag& flag) { return flag.running; }

}  // namespace qib
