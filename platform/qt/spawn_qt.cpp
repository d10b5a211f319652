// The program watcher over pidfds: the descriptor of a started program becomes
// readable when it ends, and a QSocketNotifier on it reaps the program at once.
// Where the system gives no pidfd, a short poll does the same. The watcher is a
// child of the application, so no notifier outlives the event loop.
#include "platform/qt/spawn_qt.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <map>
#include <set>
#include <utility>

#include "platform/qt/messagebox_qt.h"

namespace qib {
namespace {

// How often programs without a pidfd are looked at.
constexpr int kPollMs = 50;

class ProgramWatcher : public QObject {
 public:
  explicit ProgramWatcher(QObject* parent) : QObject(parent) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
  }
  ~ProgramWatcher() override {
    for (auto& [pid, watched] : watched_) {
      watched.notifier->setEnabled(false);
      ::close(watched.fd);
    }
  }
  ProgramWatcher(const ProgramWatcher&) = delete;
  ProgramWatcher& operator=(const ProgramWatcher&) = delete;

  void Watch(int pid) {
    Forget(pid);  // an earlier program of the same id, reaped before its notifier fired
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
      Poll(pid);
      return;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);  // the watcher owns it
    connect(notifier, &QSocketNotifier::activated, this, [this, pid] { Ended(pid); });
    watched_[pid] = Watched{fd, notifier};
  }

 private:
  struct Watched {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
  };

  // The program's descriptor turned readable: it has ended. The notifier is done
  // with before the end is reported, since the report may open a box whose event
  // loop runs this watcher again.
  void Ended(int pid) {
    if (!Forget(pid)) return;
    if (ReapProgram(pid) == 0) Poll(pid);  // not reapable yet after all: keep looking
  }

  // Drops the notifier and descriptor of `pid`; false when there were none.
  bool Forget(int pid) {
    auto it = watched_.find(pid);
    if (it == watched_.end()) return false;
    const Watched watched = it->second;
    watched_.erase(it);
    watched.notifier->setEnabled(false);
    watched.notifier->deleteLater();  // it may be the one now firing
    ::close(watched.fd);
    return true;
  }

  void Poll(int pid) {
    polled_.insert(pid);
    if (!poll_.isActive()) poll_.start();
  }

  void Poll() {
    const std::set<int> pids = polled_;
    for (int pid : pids) {
      if (ReapProgram(pid) != 0) polled_.erase(pid);
    }
    if (polled_.empty()) poll_.stop();
  }

  std::map<int, Watched> watched_;
  std::set<int> polled_;
  QTimer poll_;
};

ProgramWatcher* Watcher() {
  static QPointer<ProgramWatcher> watcher;
  if (!watcher && QCoreApplication::instance() != nullptr)
    watcher = new ProgramWatcher(QCoreApplication::instance());  // the application owns it
  return watcher.data();
}

}  // namespace

void InstallQtProgramWatch() {
  SetProgramWatchHook([](int pid) {
    // With no application the program is reaped at the next start instead.
    if (ProgramWatcher* watcher = Watcher()) watcher->Watch(pid);
  });
}

ProgramEndHandler ReportFailedEnd(WindowHandle owner, std::function<void(WindowHandle)> report) {
  QPointer<QWidget> window(ToQWidget(owner));
  return [window, report = std::move(report)](bool succeeded) {
    if (!succeeded && report) report(ToWindowHandle(window.data()));
  };
}

}  // namespace qib
