// Window placement under a real X server with a window manager, whose frames have
// a caption and borders (the offscreen platform draws none): the record window
// opens with its caption on the screen at the main window's, a stored rectangle
// is the window's outer one, so restarts give the windows back as they were, and
// no window comes back with its caption off the screen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/screen_qt.h"
#include "platform/scripted_hooks.h"
#include "settings/settings.h"
#include "shell/commandids.h"
#include "shell/windowplacement.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

extern char** environ;

namespace {

// An X server of its own (Xvfb on a free display) with the openbox window manager
// on it; both are stopped when the session ends.
class WindowManagerSession {
 public:
  ~WindowManagerSession() {
    for (pid_t pid : {wm_, server_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }

  // Answers the empty string when the display is up, else what failed.
  std::string Start() {
    if (!home_.isValid()) return "no temporary folder";
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const std::string fd = std::to_string(fds[1]);
    server_ = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                    Environment({}));
    ::close(fds[1]);
    if (server_ <= 0) {
      ::close(fds[0]);
      return "Xvfb could not be started (scripts/setup installs it)";
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return "Xvfb named no display";
    display_ = ":" + number;
    // openbox keeps its own files in the session's temporary folder.
    const std::string home = home_.path().toStdString();
    // openbox runs its start-up command once it manages the screen: the windows
    // of the test are made only then, so that the window manager frames them.
    const std::string ready = home + "/ready";
    wm_ = Spawn({"openbox", "--sm-disable", "--startup", "touch " + ready},
                Environment({"DISPLAY=" + display_, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                             "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data"}));
    if (wm_ <= 0) return "openbox could not be started (scripts/setup installs it)";
    for (int waited = 0; ::access(ready.c_str(), F_OK) != 0; waited += 50) {
      if (waited >= 30000) return "openbox did not come up";
      ::usleep(50 * 1000);
    }
    return {};
  }
  const std::string& display() const { return display_; }

 private:
  static std::vector<std::string> Environment(const std::vector<std::string>& set) {
    std::vector<std::string> env;
    auto keyOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      bool replaced = false;
      for (const std::string& s : set) replaced = replaced || keyOf(s) == keyOf(entry);
      if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
  }
  static pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env) {
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
  }

  QTemporaryDir home_;
  std::string display_;
  pid_t server_ = -1;
  pid_t wm_ = -1;
};

WindowRect StoredRect(const std::u16string& ini, const char16_t* section) {
  WindowRect r;
  r.left = GetProfileInt(section, u"ScreenLeft", -99999, ini);
  r.top = GetProfileInt(section, u"ScreenTop", -99999, ini);
  r.right = GetProfileInt(section, u"ScreenRight", -99999, ini);
  r.bottom = GetProfileInt(section, u"ScreenBottom", -99999, ini);
  return r;
}

void StoreRect(Harness& h, const char16_t* section, const WindowRect& r) {
  h.Set(section, u"ScreenLeft", FromUtf8(std::to_string(r.left)));
  h.Set(section, u"ScreenTop", FromUtf8(std::to_string(r.top)));
  h.Set(section, u"ScreenRight", FromUtf8(std::to_string(r.right)));
  h.Set(section, u"ScreenBottom", FromUtf8(std::to_string(r.bottom)));
}

QRect QRectOf(const WindowRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

QString Describe(const WindowRect& r) {
  return QStringLiteral("%1,%2 - %3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

}  // namespace

class WindowPlacementTest : public QObject {
  Q_OBJECT

 private:
  // Waits until the window manager has framed `window` and the placement's
  // correction and the server's answers have come in.
  static bool Framed(QWidget* window) {
    if (!QTest::qWaitFor([window] { return !WindowFrameMargins(window).isNull(); }, 10000)) return false;
    QTest::qWait(400);
    return true;
  }

  static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  // The program started on a database of three records in `h`, its settings
  // those already in its folder.
  static bool StartOn(Harness& h, const std::u16string& database) {
    if (h.Start({database}) != 0 || h.list() == nullptr) return false;
    return Framed(h.frame.get());
  }

  static QibPopup* OpenRecord(Harness& h) {
    h.list()->SetCurrentRow(1, 0);
    h.frame->routeCommand(kCmdCurrentRecord);
    QibPopup* popup = h.frame->recordFrame();
    if (popup == nullptr || !Framed(popup)) return nullptr;
    return popup;
  }

 private slots:
  void initTestCase() {
    // The window manager frames windows: a caption above the client area.
    QWidget probe;
    probe.resize(200, 100);
    probe.show();
    QVERIFY2(QTest::qWaitFor([&probe] { return WindowFrameMargins(&probe).top() > 0; }, 10000),
             "the window manager does not frame windows");
  }

  void recordWindowOpensWithItsCaptionOnTheScreenAtTheMainWindows_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<bool>("zoomed");
    QTest::newRow("main window at the top of the screen") << QRect(0, 0, 900, 700) << false;
    QTest::newRow("main window lower down") << QRect(100, 150, 900, 700) << false;
    QTest::newRow("main window maximised") << QRect(100, 150, 900, 700) << true;
  }
  // The record frame starts from the main window's rectangle (no saved place):
  // its caption, not its client area, comes where the main window's caption is,
  // and its menu bar lies on the screen.
  void recordWindowOpensWithItsCaptionOnTheScreenAtTheMainWindows() {
    QFETCH(QRect, main);
    QFETCH(bool, zoomed);
    ScriptedMessageBox box;
    Harness h;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    StoreRect(h, u"ScreenSize", WindowRect{main.left(), main.top(), main.right() + 1, main.bottom() + 1});
    h.Set(u"ScreenSize", u"ScreenZoomed", zoomed ? u"1" : u"0");
    h.Set(u"RecordSize", u"SaveRecordScreen", u"0");
    h.Set(u"RecordSize", u"SetRecordBelow", u"0");
    QVERIFY(StartOn(h, h.File("Lib.qib")));
    QCOMPARE(h.frame->isMaximized(), zoomed);
    if (!zoomed) QTRY_COMPARE_WITH_TIMEOUT(h.frame->frameGeometry().topLeft(), main.topLeft(), 5000);
    QibPopup* popup = OpenRecord(h);
    QVERIFY(popup != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(popup->frameGeometry().topLeft(), h.frame->frameGeometry().topLeft(), 5000);
    const QRect outer = popup->frameGeometry();
    QVERIFY2(outer.top() >= Available().top(), qPrintable(QStringLiteral("record frame at %1").arg(outer.top())));
    QVERIFY(popup->geometry().top() > outer.top());  // the caption is above the client area
    QVERIFY(popup->menuBar()->mapToGlobal(QPoint(0, 0)).y() >= Available().top());
    popup->close();
    h.frame->close();
  }

  // Stored rectangles are the windows' outer ones: the windows come back as they
  // were stored, and save, restore and save give the same numbers, three restarts
  // running (the main window may lose part of a line once, to fit the list to
  // whole lines: 797 pixels high does here).
  void placementSurvivesThreeRestarts() {
    ScriptedMessageBox box;
    QTemporaryDir keep;
    const std::u16string database = keep.path().toStdU16String() + u"/Lib.qib";
    QVERIFY(BuildDatabase(database, NumberedRecords(3)) == 3);
    const WindowRect mainStored{60, 40, 60 + 900, 40 + 797};
    const WindowRect recordStored{140, 90, 140 + 760, 90 + 815};
    std::u16string ini;  // the settings of the run before
    WindowRect mainSaved{}, recordSaved{};
    for (int run = 0; run < 4; ++run) {
      Harness h;
      if (ini.empty()) {
        StoreRect(h, u"ScreenSize", mainStored);
        StoreRect(h, u"RecordSize", recordStored);
        h.Set(u"RecordSize", u"SaveRecordScreen", u"1");
        h.Set(u"RecordSize", u"SetRecordBelow", u"0");
      } else {
        QVERIFY(QFile::copy(ToQString(ini), ToQString(h.Ini())));
      }
      QVERIFY(StartOn(h, database));
      const WindowRect mainStart = StoredRect(h.Ini(), u"ScreenSize");
      const WindowRect recordStart = StoredRect(h.Ini(), u"RecordSize");
      QTRY_COMPARE_WITH_TIMEOUT(h.frame->frameGeometry().topLeft(), QPoint(mainStart.left, mainStart.top), 5000);
      if (run > 0) QTRY_COMPARE_WITH_TIMEOUT(h.frame->frameGeometry(), QRectOf(mainStart), 5000);
      QibPopup* popup = OpenRecord(h);
      QVERIFY(popup != nullptr);
      QTRY_COMPARE_WITH_TIMEOUT(popup->frameGeometry(), QRectOf(recordStart), 5000);
      popup->close();
      h.frame->close();
      const WindowRect mainNow = StoredRect(h.Ini(), u"ScreenSize");
      const WindowRect recordNow = StoredRect(h.Ini(), u"RecordSize");
      qInfo("run %d: main %s, record %s", run, qPrintable(Describe(mainNow)), qPrintable(Describe(recordNow)));
      if (run == 0) {
        QCOMPARE(QRectOf(recordNow), QRectOf(recordStored));
        QCOMPARE(QRectOf(mainNow).topLeft(), QRectOf(mainStored).topLeft());
        QCOMPARE(mainNow.right, mainStored.right);
        QVERIFY(mainNow.bottom <= mainStored.bottom && mainNow.bottom > mainStored.bottom - h.state.lineHeight);
        mainSaved = mainNow;
        recordSaved = recordNow;
      } else {
        QCOMPARE(QRectOf(mainNow), QRectOf(mainSaved));
        QCOMPARE(QRectOf(recordNow), QRectOf(recordSaved));
      }
      ini = keep.path().toStdU16String() + u"/Qib.ini";
      QFile::remove(ToQString(ini));
      QVERIFY(QFile::copy(ToQString(h.Ini()), ToQString(ini)));
    }
  }

  // Starts with a database named on the command line and without one, exits with
  // the window maximised and in its normal state, mixed: the normal rectangle the
  // settings keep is the same after every start but the first (which may take off
  // part of a line to fit the list to whole lines). A window that starts
  // maximised and is restored comes back at that rectangle, not one grown by the
  // difference between the maximised frame and the normal one; and a height that
  // already holds whole lines is not shortened again whichever way the program
  // starts.
  void normalRectangleStaysTheSameOverStartsWithAndWithoutADatabase() {
    ScriptedMessageBox box;
    QTemporaryDir keep;
    const std::u16string database = keep.path().toStdU16String() + u"/Lib.qib";
    QVERIFY(BuildDatabase(database, NumberedRecords(3)) == 3);
    struct Run {
      bool database;
      bool maximisedAtExit;
    };
    // Every change between the two ways of starting, and maximised exits
    // followed by starts on either side that are restored before they end.
    const Run runs[] = {{true, false},  {false, false}, {true, true},  {false, false},
                        {false, true},  {true, false},  {false, false}, {true, false}};
    const WindowRect stored{70, 50, 70 + 802, 50 + 625};
    std::u16string ini;  // the settings of the run before
    WindowRect first{};
    QStringList trail;
    bool zoomed = false;  // the run before exited maximised
    bool drifted = false;
    for (int run = 0; run < 8; ++run) {
      Harness h;
      if (ini.empty()) {
        StoreRect(h, u"ScreenSize", stored);
        h.Set(u"ScreenSize", u"ScreenZoomed", u"0");
      } else {
        QVERIFY(QFile::copy(ToQString(ini), ToQString(h.Ini())));
      }
      const WindowRect normal = StoredRect(h.Ini(), u"ScreenSize");
      if (runs[run].database) {
        QVERIFY(StartOn(h, database));
      } else {
        QVERIFY(h.Start({}) == 0 && h.list() == nullptr);
        QVERIFY(Framed(h.frame.get()));
      }
      QCOMPARE(h.frame->isMaximized(), zoomed);
      if (zoomed && !runs[run].maximisedAtExit) {
        h.frame->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!h.frame->isMaximized(), 5000);
      } else if (!zoomed && runs[run].maximisedAtExit) {
        h.frame->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(h.frame->isMaximized(), 5000);
      }
      QTest::qWait(300);  // the window manager's answers
      if (zoomed && !runs[run].maximisedAtExit &&
          !QTest::qWaitFor([&h, &normal] { return h.frame->frameGeometry() == QRectOf(normal); }, 3000)) {
        // Restored, the window goes back where it was stored, at the size stored.
        trail << QStringLiteral("restored at %1, not %2").arg(Describe(OuterWindowRect(h.frame.get())), Describe(normal));
        drifted = true;
      }
      h.frame->close();
      const WindowRect now = StoredRect(h.Ini(), u"ScreenSize");
      zoomed = GetProfileInt(u"ScreenSize", u"ScreenZoomed", 0, h.Ini()) == 1;
      QCOMPARE(zoomed, runs[run].maximisedAtExit);
      trail << QStringLiteral("%1 %2: %3 (%4 x %5)")
                   .arg(QLatin1String(runs[run].database ? "database" : "none"),
                        QLatin1String(zoomed ? "maximised" : "normal"), Describe(now))
                   .arg(now.right - now.left)
                   .arg(now.bottom - now.top);
      qInfo("start %d: %s", run, qPrintable(trail.back()));
      if (run == 0) {
        QCOMPARE(QRectOf(now).topLeft(), QRectOf(stored).topLeft());
        QCOMPARE(now.right, stored.right);
        QVERIFY(now.bottom <= stored.bottom && now.bottom > stored.bottom - h.state.lineHeight);
        first = now;
      } else if (QRectOf(now) != QRectOf(first)) {
        drifted = true;
      }
      ini = keep.path().toStdU16String() + u"/Qib.ini";
      QFile::remove(ToQString(ini));
      QVERIFY(QFile::copy(ToQString(h.Ini()), ToQString(ini)));
    }
    QVERIFY2(!drifted, qPrintable(trail.join(QStringLiteral("; "))));
  }

  // Rectangles stored partly off the screen (a screen that was larger, a window
  // dragged up past the top) come back with the whole window on the screen.
  void windowsComeBackWithTheirCaptionOnTheScreen() {
    ScriptedMessageBox box;
    Harness h;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    const QRect area = Available();
    StoreRect(h, u"ScreenSize", WindowRect{-200, -300, -200 + 900, -300 + 700});
    StoreRect(h, u"RecordSize",
              WindowRect{area.right() - 100, area.bottom() - 50, area.right() - 100 + 760, area.bottom() - 50 + 815});
    h.Set(u"RecordSize", u"SaveRecordScreen", u"1");
    h.Set(u"RecordSize", u"SetRecordBelow", u"0");
    QVERIFY(StartOn(h, h.File("Lib.qib")));
    QTRY_COMPARE_WITH_TIMEOUT(h.frame->frameGeometry().topLeft(), area.topLeft(), 5000);
    QCOMPARE(h.frame->frameGeometry().width(), 900);
    QibPopup* popup = OpenRecord(h);
    QVERIFY(popup != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(popup->frameGeometry().size(), QSize(760, 815), 5000);
    QVERIFY2(area.contains(popup->frameGeometry()),
             qPrintable(QStringLiteral("record frame %1,%2 %3x%4")
                            .arg(popup->frameGeometry().x())
                            .arg(popup->frameGeometry().y())
                            .arg(popup->frameGeometry().width())
                            .arg(popup->frameGeometry().height())));
    popup->close();
    h.frame->close();
  }
};

int main(int argc, char** argv) {
  WindowManagerSession session;
  const std::string failed = session.Start();
  if (!failed.empty()) {
    std::fprintf(stderr, "no X display with a window manager: %s\n", failed.c_str());
    return 1;
  }
  qputenv("DISPLAY", QByteArray::fromStdString(session.display()));
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  InstallQtScreenHooks();
  WindowPlacementTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qttest_windowplacement.moc"
