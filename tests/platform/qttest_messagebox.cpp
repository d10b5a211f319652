// The Qt message box: a real QMessageBox titled "Qib" with the buttons, icon and
// default button of the request, answered by clicking one of its buttons.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "core/messages.h"
#include "platform/qt/messagebox_qt.h"

namespace {

// Waits for the modal message box to show and hands it to `handle`, which must
// close it (a click or a key).
void WhenBoxShown(std::function<void(QMessageBox*)> handle) {
  auto* timer = new QTimer(qApp);  // owned by the application; deletes itself once used
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    handle(box);
  });
  timer->start();
}

// What a shown box looked like, taken before it is answered.
struct BoxSeen {
  bool shown = false;
  QString title, text;
  QMessageBox::StandardButtons buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QWidget* parent = nullptr;
};

// Records the next box into `seen` and clicks `button` on it.
void AnswerNextBox(BoxSeen& seen, QMessageBox::StandardButton button) {
  WhenBoxShown([&seen, button](QMessageBox* box) {
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.buttons = box->standardButtons();
    seen.icon = box->icon();
    seen.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
    seen.parent = box->parentWidget();
    QAbstractButton* target = box->button(button);
    if (target != nullptr) QTest::mouseClick(target, Qt::LeftButton);
    else box->done(0);
  });
}

}  // namespace

class MessageBoxQtTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    qib::InstallQtMessageBoxHook();
    qib::SetQuietMessageFlag(0);
  }

  void yesNoCancelQuestion() {
    BoxSeen seen;
    AnswerNextBox(seen, QMessageBox::Cancel);
    QCOMPARE(qib::ShowMessage(nullptr, qib::kMsgSaveChangedRecord, qib::kMsgKindYesNoCancel, 1), qib::kIdCancel);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Qib"));
    QCOMPARE(seen.text, QStringLiteral("修正したレコードを記録しますか?"));
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.defaultButton, QMessageBox::No);  // default flag 1: the second button
    QCOMPARE(seen.parent, nullptr);
  }

  void okInformationWithOwner() {
    QWidget owner;
    owner.show();
    BoxSeen seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    QCOMPARE(qib::ShowSearchSyntaxError(qib::ToWindowHandle(&owner), -26), qib::kIdOk);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Qib"));
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.parent, &owner);
    QCOMPARE(seen.text, QStringLiteral("リｰフの数のオーバー・フロー"));
  }

  void yesNoFormatted() {
    BoxSeen seen;
    AnswerNextBox(seen, QMessageBox::Yes);
    QCOMPARE(qib::ShowFormattedMessage(nullptr, qib::kMsgOpenPartialFile, u"prt1", -1, nullptr, 3), qib::kIdYes);
    QVERIFY(seen.shown);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.defaultButton, QMessageBox::Yes);
    QCOMPARE(seen.text, QStringLiteral("部分ファイル prt1 を開きますか?"));
  }

  void escapeAnswersCancelOrNo() {
    WhenBoxShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(qib::ShowMessage(nullptr, qib::kMsgCloseDatabase, qib::kMsgKindOkCancel, 0), qib::kIdCancel);
    WhenBoxShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(qib::ShowMessage(nullptr, qib::kMsgUpdatePartialFile, qib::kMsgKindYesNo, 0), qib::kIdNo);
  }
};

QTEST_MAIN(MessageBoxQtTest)
#include "qttest_messagebox.moc"
