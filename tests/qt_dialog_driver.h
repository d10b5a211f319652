// Driving modal dialogs and message boxes from Qt Tests: a step runs once the
// dialog is up, controls are found by their ids, and ModalDriver hands every
// modal window in turn to the handler queued for its objectName.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <functional>
#include <map>
#include <vector>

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

// Whether the active modal window is a visible dialog named `name`.
inline QDialog* ShownDialog(const QString& name) {
  auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  return dlg != nullptr && dlg->isVisible() && dlg->objectName() == name ? dlg : nullptr;
}

// Runs `check` on the modal dialog named `templateName` once it is shown; fails
// the test when it never comes.
inline void WhenDialog(const QString& templateName, std::function<void(QDialog*)> check) {
  When([templateName] { return ShownDialog(templateName) != nullptr; },
       [check] { check(qobject_cast<QDialog*>(QApplication::activeModalWidget())); });
}

// Runs `act` on the modal dialog named `name` once it is up (polling, so it works
// whatever the order of the events that show it); only warns when it never comes.
inline void WhenDialogShows(const QString& name, std::function<void(QDialog*)> act, int triesLeft = 300) {
  QTimer::singleShot(10, [name, act, triesLeft] {
    QDialog* dlg = ShownDialog(name);
    if (dlg == nullptr) {
      if (triesLeft > 0) WhenDialogShows(name, act, triesLeft - 1);
      else qWarning("dialog %s never showed", qPrintable(name));
      return;
    }
    act(dlg);
  });
}

// The control of `dialog` carrying `id` (a warning when it is missing).
template <class T>
T* Control(const QWidget* dialog, int id) {
  T* control = FindControl<T>(dialog, id);
  if (control == nullptr) qWarning("control %d missing in %s", id, qPrintable(dialog->objectName()));
  return control;
}

// Clicks the button `id` of `dialog` when it is there.
inline void Click(const QWidget* dialog, int id) {
  if (auto* button = Control<QAbstractButton>(dialog, id)) button->click();
}

// Every 10 ms the active modal window is handed, once, to the handler queued for
// its objectName (message boxes are recorded and accepted unless a handler is
// queued). Each window seen is recorded in order.
class ModalDriver {
 public:
  using Handler = std::function<void(QWidget*)>;

  ModalDriver() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
  }

  // Queues a handler for the next window of this objectName.
  void On(const QString& name, Handler handler) { handlers_[name].push_back(std::move(handler)); }

  std::vector<QString> seen;      // objectNames in the order they appeared
  std::vector<QString> messages;  // texts of the message boxes

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || !w->isVisible()) return;
    for (const auto& done : handled_)
      if (done == w) return;
    handled_.push_back(w);
    // Deep copies: a plug-in's texts may live in its image, which is unloaded later.
    QString name = w->objectName();
    seen.push_back(QString(name.constData(), name.size()));
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      QString text = box->text();
      messages.push_back(QString(text.constData(), text.size()));
    }
    auto it = handlers_.find(w->objectName());
    if (it != handlers_.end() && !it->second.empty()) {
      Handler h = std::move(it->second.front());
      it->second.pop_front();
      h(w);
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      QPointer<QMessageBox> guard(box);
      QTimer::singleShot(0, [guard] {
        if (guard) guard->accept();
      });
    }
  }

  QTimer timer_;
  std::map<QString, std::deque<Handler>> handlers_;
  std::vector<QPointer<QWidget>> handled_;
};

}  // namespace qib::testing
