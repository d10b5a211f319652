// Driving modal storage dialogs from Qt Tests: a step runs once the dialog is up,
// controls are found by their ids, and a failed step or a dialog that never comes
// closes whatever modal dialog is shown, so that no test waits on it.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "core/ui/dialogids.h"

namespace qib::testing {

// Closes whatever modal dialog is up.
inline void CloseModal() {
  if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
}

// Runs `step` once `ready` holds (polling, so it works whatever the order of the
// events that show a dialog). A step that fails, or a wait that runs out, closes
// the modal dialog.
inline void When(std::function<bool()> ready, std::function<void()> step, int triesLeft = 300) {
  QTimer::singleShot(10, [ready, step, triesLeft] {
    if (ready()) {
      step();
      if (QTest::currentTestFailed()) CloseModal();
    } else if (triesLeft > 0) {
      When(ready, step, triesLeft - 1);
    } else {
      CloseModal();
      QFAIL("the expected dialog did not come up");
    }
  });
}

// Runs `check` on the modal dialog named `templateName` once it is shown.
inline void WhenDialog(const QString& templateName, std::function<void(QDialog*)> check) {
  When(
      [templateName] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return dlg != nullptr && dlg->isVisible() && dlg->objectName() == templateName;
      },
      [check] { check(qobject_cast<QDialog*>(QApplication::activeModalWidget())); });
}

// The control of `dlg` carrying `id` (a warning when it is missing).
template <class T>
T* Ctl(QWidget* dlg, int id) {
  T* control = FindControl<T>(dlg, id);
  if (control == nullptr) qWarning("control %d missing in %s", id, qPrintable(dlg->objectName()));
  return control;
}

inline void Click(QWidget* dlg, int id) {
  if (auto* button = Ctl<QAbstractButton>(dlg, id)) button->click();
}

}  // namespace qib::testing
