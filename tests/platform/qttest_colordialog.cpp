// The Qt colour dialog behind the colour-dialog hook: the request's colour shown,
// F1 opening the request's help topic, OK giving the colour as 0x00BBGGRR and
// Cancel giving nothing; and the scripted and built-in hooks.
#include <QApplication>
#include <QColorDialog>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "platform/colordialog.h"
#include "platform/qt/colordialog_qt.h"

namespace {

// A timer parented to the application polls every 10 ms until the active modal widget is a visible
// QColorDialog. It then stops and schedules its own deletion before calling `handle`, so the
// handler runs only once. It must be armed before ChooseColor, because ChooseColor blocks until
// the dialog closes.
void WhenDialogShown(std::function<void(QColorDialog*)> handle) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    handle(dialog);
  });
  timer->start();
}

}  // namespace

class ColorDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void okGivesTheColourAndF1TheHelpTopic() {
    qib::InstallQtColorDialogHook();
    std::vector<int> topics;
    qib::ColorDialogRequest request;
    // Colours are 0x00BBGGRR, so 0x0000FF puts 255 in the red byte and the dialog must show
    // QColor(255, 0, 0).
    request.initial = 0x0000FF;  // red
    request.helpTopic = 501;
    request.onHelp = [&topics](int topic) { topics.push_back(topic); };
    QColor shown;
    QString name;
    WhenDialogShown([&](QColorDialog* d) {
      shown = d->currentColor();
      name = d->objectName();
      // F1 is expected to call onHelp with the request's helpTopic, leaving exactly one entry of
      // 501.
      QTest::keyClick(d, Qt::Key_F1);
      d->setCurrentColor(QColor(0x11, 0x22, 0x33));
      d->accept();
    });
    int32_t chosen = -1;
    QCOMPARE(qib::ChooseColor(request, chosen), 1);
    QCOMPARE(shown, QColor(255, 0, 0));
    QCOMPARE(name, QStringLiteral("QibChooseColor"));
    QCOMPARE(topics, std::vector<int>{501});
    // QColor(0x11, 0x22, 0x33) packs red into the low byte, green into the middle byte and blue
    // into the high byte, giving 0x332211.
    QCOMPARE(chosen, 0x332211);
    WhenDialogShown([](QColorDialog* d) { d->reject(); });
    chosen = -1;
    // Cancel returns 0 and leaves `chosen` at its earlier value of -1.
    QCOMPARE(qib::ChooseColor(request, chosen), 0);
    QCOMPARE(chosen, -1);
    qib::SetColorDialogHook({});
  }

  void builtInCancelsAndScriptedAnswersInTurn() {
    // With an empty hook, ChooseColor cancels: it returns 0 and `chosen` keeps its 7.
    qib::SetColorDialogHook({});
    int32_t chosen = 7;
    QCOMPARE(qib::ChooseColor(qib::ColorDialogRequest{}, chosen), 0);
    QCOMPARE(chosen, 7);
    {
      // The scripted hook answers calls in the order queued: first the chosen colour, then a
      // cancel. A third call beyond the script also returns 0. Every call, including the third, is
      // recorded with its request.
      qib::ScriptedColorDialog scripted;
      scripted.Choose(0x123456);
      scripted.Cancel();
      qib::ColorDialogRequest request;
      request.initial = 0xABCDEF;
      QCOMPARE(qib::ChooseColor(request, chosen), 1);
      QCOMPARE(chosen, 0x123456);
      QCOMPARE(qib::ChooseColor(request, chosen), 0);
      QCOMPARE(qib::ChooseColor(request, chosen), 0);
      QCOMPARE(scripted.calls().size(), size_t(3));
      QCOMPARE(scripted.calls()[0].initial, 0xABCDEF);
    }
    // Once `scripted` goes out of scope, the built-in cancelling behaviour is back.
    QCOMPARE(qib::ChooseColor(qib::ColorDialogRequest{}, chosen), 0);
  }
};

QTEST_MAIN(ColorDialogTest)
#include "qttest_colordialog.moc"
