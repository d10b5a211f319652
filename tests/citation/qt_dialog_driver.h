// Driving modal dialogs from a Qt test: act on a dialog once it is up.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>

namespace qib::testing {

// Runs `act` on the modal dialog named `name` once it is up (polling, so it works
// whatever the order of the events that show it).
inline void WhenDialogShows(const QString& name, std::function<void(QDialog*)> act, int triesLeft = 300) {
  QTimer::singleShot(10, [name, act, triesLeft] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dlg == nullptr || !dlg->isVisible() || dlg->objectName() != name) {
      if (triesLeft > 0) WhenDialogShows(name, act, triesLeft - 1);
      return;
    }
    act(dlg);
  });
}

}  // namespace qib::testing
