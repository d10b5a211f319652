// The local clock behind a replaceable hook.
#include "platform/clock.h"

#include <ctime>

namespace qib {
namespace {
std::function<LocalTime()>& ClockHook() {
  static std::function<LocalTime()> hook;
  return hook;
}
}  // namespace

LocalTime GetLocalTime() {
  // An installed hook wins.
  if (ClockHook()) return ClockHook()();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 becomes month 1.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void SetClockHook(std::function<LocalTime()> clock) { ClockHook() = std::move(clock); }

}  // namespace qib
