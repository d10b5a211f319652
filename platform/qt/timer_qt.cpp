// The timer hook over QTimer: one QTimer per owner and id, parented to the
// application so that none outlives it. A stopped timer is deleted later, so a
// tick may stop or restart its own timer.
#include "platform/qt/timer_qt.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <map>
#include <utility>

#include "platform/timer.h"

namespace qib {
namespace {

class QtTimers : public TimerHook {
 public:
  int Start(WindowHandle owner, int id, int interval_ms, TimerTick tick) override {
    if (interval_ms <= 0 || !QCoreApplication::instance()) return kTimerError;
    Stop(owner, id);
    auto* timer = new QTimer(QCoreApplication::instance());  // the application owns it
    timer->setInterval(interval_ms);
    QObject::connect(timer, &QTimer::timeout, timer, [tick = std::move(tick)] {
      if (tick) tick();
    });
    timer->start();
    timers_[{owner, id}] = timer;
    return kTimerOk;
  }

  int Stop(WindowHandle owner, int id) override {
    auto it = timers_.find({owner, id});
    if (it == timers_.end()) return 0;
    QPointer<QTimer> timer = it->second;
    timers_.erase(it);
    if (!timer) return 0;
    timer->stop();
    timer->deleteLater();  // or with the application, whichever comes first
    return 1;
  }

 private:
  std::map<std::pair<WindowHandle, int>, QPointer<QTimer>> timers_;
};

}  // namespace

void InstallQtTimerHook() {
  static QtTimers timers;
  SetTimerHook(&timers);
}

}  // namespace qib
