// Drives modal dialogs and message boxes in Qt Tests: every 10 ms the active modal
// window is handed, once, to the handler queued for its objectName (message boxes
// are recorded and accepted unless a handler is queued). Each window seen is
// recorded in order.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qib::test {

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

}  // namespace qib::test
