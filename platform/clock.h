// The local calendar clock, replaceable so that tests can fix "today".
#pragma once
#include <functional>

namespace qib {

struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The current local time, from the installed clock (the system clock unless replaced).
LocalTime GetLocalTime();
// Replaces the clock; an empty function restores the system clock.
void SetClockHook(std::function<LocalTime()> clock);

}  // namespace qib
