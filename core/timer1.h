// Timer 1: the one timer that the list window's click test, the found-records
// lists and the wait for a freshly started instance share, kept by a TimerFlag and
// run through the timer hook of platform/timer.h.
#pragma once
#include "platform/timer.h"

namespace qib {

constexpr int kTimerOneId = 1;  // the id of timer 1 on its window

// Set while timer 1 is meant to run. One for the program.
struct TimerFlag {
  bool running = false;
};

// When the flag is clear: starts timer 1 on the window with the period (ms) and
// the tick, and sets the flag. When it is set: only clears the flag (the timer
// keeps ticking until its owner stops it).
void ToggleTimer(TimerFlag& flag, WindowHandle window, int period_ms, TimerTick tick);
// Kills timer 1 of the window and clears the flag.
void StopTimer(TimerFlag& flag, WindowHandle window);
// The flag.
bool IsTimerRunning(const TimerFlag& flag);

}  // namespace qib
