// QSocketNotifiers over the descriptors of an IpcServer, rebuilt whenever the
// server says they may have changed.
#include "platform/qt/ipc_qt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <map>
#include <memory>
#include <set>

#include "platform/ipc.h"

namespace qib {
namespace {

// Keeps one read notifier for each watched descriptor, plus a write notifier for each one that
// wants writing; any notifier firing serves the whole server.
class Driver {
 public:
  explicit Driver(IpcServer& server) : server_(server) {
    // Sync runs whenever the server reports a change to its watches; the destructor clears this
    // callback, so the server never calls into a destroyed driver.
    server_.SetWatchChanged([this] { Sync(); });
    Sync();
  }
  ~Driver() { server_.SetWatchChanged({}); }

  // Example: watches {fd 3; fd 5 wanting write} give readers for 3 and 5 and a writer for 5 only.
  void Sync() {
    std::set<int> readFds, writeFds;
    for (const IpcServer::Watch& w : server_.Watched()) {
      readFds.insert(w.fd);
      if (w.wantsWrite) writeFds.insert(w.fd);
    }
    Reconcile(readers_, readFds, QSocketNotifier::Read);
    Reconcile(writers_, writeFds, QSocketNotifier::Write);
  }

 private:
  using Map = std::map<int, std::unique_ptr<QSocketNotifier>>;
  // Drops the notifiers whose descriptor is gone, then adds the missing ones; notifiers that are
  // still wanted are left untouched.
  void Reconcile(Map& map, const std::set<int>& fds, QSocketNotifier::Type type) {
    for (auto it = map.begin(); it != map.end();) {
      if (fds.count(it->first) == 0) {
        it->second->setEnabled(false);
        // Deleted later: the notifier being removed may be the one now firing.
        it->second.release()->deleteLater();
        it = map.erase(it);
      } else {
        ++it;
      }
    }
    for (int fd : fds) {
      if (map.count(fd)) continue;
      auto notifier = std::make_unique<QSocketNotifier>(fd, type);
      // The activation does not say which descriptor fired; ServeIpc handles the whole server.
      QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { ServeIpc(server_); });
      map.emplace(fd, std::move(notifier));
    }
  }
  IpcServer& server_;
  Map readers_, writers_;
};

std::map<IpcServer*, std::unique_ptr<Driver>>& Drivers() {
  static std::map<IpcServer*, std::unique_ptr<Driver>> drivers;
  return drivers;
}

}  // namespace

void DriveIpcServerFromQt(IpcServer& server) {
  auto& drivers = Drivers();
  // A second call for the same server returns here, keeping the first driver.
  if (drivers.count(&server)) return;
  drivers.emplace(&server, std::make_unique<Driver>(server));
}

// Destroying the driver unhooks its change callback and removes its notifiers.
void StopDrivingIpcServer(IpcServer& server) { Drivers().erase(&server); }

void InstallQtIpcWaitHook() {
  SetIpcWaitHook([] {
    if (QCoreApplication::instance() == nullptr) return;
    // Pumps events so windows repaint while the client waits, but holds back user input and socket
    // notifiers, this file's drivers included.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  });
}

}  // namespace qib
