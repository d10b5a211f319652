// The program watcher of the event loop: a started program is reaped as soon as it
// ends, with nothing else started and no call to reap it, and its exit status
// reaches its end handler; no zombie stays, whether the program ended at once or
// ran on for a while, and whether anyone asked how it ended (an opener) or not
// (another instance).
#include <QtTest>
#include <vector>

#include "platform/qt/spawn_qt.h"
#include "platform/spawn.h"
#include "tests/platform/processes.h"

namespace qib {

class ProgramWatchTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallQtProgramWatch(); }
  void cleanupTestCase() { SetProgramWatchHook({}); }

  void endedProgramsLeaveNoZombie() {
    std::vector<bool> ends;
    auto note = [&ends](bool succeeded) { ends.push_back(succeeded); };
    QCOMPARE(SpawnProgram("/bin/sh", {"-c", "exit 0"}, note), kSpawnOk);
    QCOMPARE(SpawnProgram("/bin/sh", {"-c", "/bin/sleep 0.3; exit 3"}, note), kSpawnOk);
    QCOMPARE(SpawnProgram("/bin/true", {}), kSpawnOk);
    QCOMPARE(SpawnProgram("/bin/sh", {"-c", "/bin/sleep 0.3"}), kSpawnOk);
    QVERIFY(!testing::ChildProcesses().empty());
    QTRY_VERIFY_WITH_TIMEOUT(testing::ChildProcesses().empty(), 10000);
    QCOMPARE(ends, (std::vector<bool>{true, false}));
  }

  // A handler that runs the event loop itself (as a message box does) while other
  // programs end: each program is reported once.
  void aReportThatRunsTheEventLoopMissesNothing() {
    int reports = 0;
    bool nested = false;
    auto nest = [&](bool) {
      ++reports;
      if (nested) return;
      nested = true;
      QTest::qWait(500);
    };
    for (int i = 0; i < 4; ++i) QCOMPARE(SpawnProgram("/bin/sh", {"-c", "exit 1"}, nest), kSpawnOk);
    QTRY_COMPARE_WITH_TIMEOUT(reports, 4, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(testing::ChildProcesses().empty(), 10000);
    QTest::qWait(100);
    QCOMPARE(reports, 4);
  }
};

}  // namespace qib

QTEST_MAIN(qib::ProgramWatchTest)
#include "qttest_spawn.moc"
