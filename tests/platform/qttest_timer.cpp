// The Qt timer hook: timer 1 ticks through the event loop, a tick may stop its own
// timer, and a restarted timer replaces the old one.
#include <QtTest>

#include "core/timer1.h"
#include "platform/qt/timer_qt.h"
#include "platform/timer.h"

namespace qib {

class TimerQtTest : public QObject {
  Q_OBJECT

  static WindowHandle Window() { return reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(0x4242)); }

 private slots:
  // Installs the Qt hook once before every case, so ToggleTimer and Timers() tick only while QTRY
  // or qWait runs the event loop.
  void initTestCase() { InstallQtTimerHook(); }
  void cleanupTestCase() { SetTimerHook(nullptr); }

  void ticksUntilStopped() {
    TimerFlag flag;
    int ticks = 0;
    ToggleTimer(flag, Window(), 5, [&] { ++ticks; });
    QVERIFY(IsTimerRunning(flag));
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000);
    StopTimer(flag, Window());
    QVERIFY(!IsTimerRunning(flag));
    // The count is taken after StopTimer, and qWait(50) then runs the event loop; any tick from a
    // timer left running would raise ticks above seen.
    int seen = ticks;
    QTest::qWait(50);
    QCOMPARE(ticks, seen);
  }

  void tickStopsItsOwnTimer() {
    TimerFlag flag;
    int ticks = 0;
    // The callback stops its own timer, so exactly one tick must arrive, and the flag must read
    // stopped afterwards.
    ToggleTimer(flag, Window(), 5, [&] {
      ++ticks;
      StopTimer(flag, Window());
    });
    QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, 5000);
    QTest::qWait(50);
    QCOMPARE(ticks, 1);
    QVERIFY(!IsTimerRunning(flag));
  }

  void restartReplaces() {
    int first = 0, second = 0;
    QCOMPARE(Timers().Start(Window(), 7, 5, [&] { ++first; }), kTimerOk);
    // The same window and id 7 as the start above, so this timer replaces that one: first stays 0
    // while second ticks.
    QCOMPARE(Timers().Start(Window(), 7, 5, [&] { ++second; }), kTimerOk);
    QTRY_VERIFY_WITH_TIMEOUT(second >= 2, 5000);
    QCOMPARE(first, 0);
    // Stop returns 1 for the one timer it removed, then 0 once none is left under id 7.
    QCOMPARE(Timers().Stop(Window(), 7), 1);
    QCOMPARE(Timers().Stop(Window(), 7), 0);
    // A period of 0 is refused with kTimerError.
    QCOMPARE(Timers().Start(Window(), 7, 0, [] {}), kTimerError);
  }
};

}  // namespace qib

QTEST_MAIN(qib::TimerQtTest)
#include "qttest_timer.moc"
