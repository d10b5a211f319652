// A program ended by a signal while it asks whether to keep an edit keeps the
// edit: the record window's question open when the signal comes answers Yes, and
// so does one asked after it, while any other question takes its escape answer.
// (One signal per program: the other termination case is a program of its own.)
#include <signal.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "core/messages.h"
#include "platform/messagebox.h"
#include "platform/qt/messagebox_qt.h"
#include "shell/commandids.h"
#include "shell/record.h"
#include "shell/termination.h"
#include "storage/recordstore.h"
#include "storage/writenote.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

// The text of the message box on the screen, empty when there is none.
QString OpenBoxText() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box != nullptr && box->isVisible() ? box->text() : QString();
}

}  // namespace

class TerminationEditTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(InstallTerminationSignals()); }

  void aSignalDuringTheSaveQuestionKeepsTheEdit() {
    Harness h;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    InstallQtMessageBoxHook();
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    QVERIFY(h.frame->OpenRecordFrame());
    auto* record = dynamic_cast<QibRecord*>(h.frame->recordWindow());
    QVERIFY(record != nullptr);
    h.frame->NotifyRecordWindowRow(1);
    TypeIntoTitle(record, QStringLiteral(" kept"));

    // The move to the next row (as the guides send it) asks Yes/No whether to
    // save; the signal comes while that box is on the screen.
    const QString question = QStringLiteral("修正したレコードを記録しますか?");
    QString boxAtSignal;
    int laterQuestion = 0;
    int laterOther = 0;
    QTimer::singleShot(0, [&] {
      record->onCommand(kCmdGoToRow, 2);
      // After the signal: an edit of the next record and the record window's save,
      // which asks again; and a question that keeps nothing.
      TypeIntoTitle(record, QStringLiteral(" later"));
      record->onCommand(kCmdSaveRecord, 0);
      laterQuestion = ShowMessage(nullptr, kMsgSaveChangedRecord, kMsgKindQuietYesNo, 0);
      laterOther = ShowMessage(nullptr, kMsgOverwriteFile, kMsgKindYesNo, 0);
    });
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (OpenBoxText().isEmpty()) return;
      poll.stop();
      boxAtSignal = OpenBoxText();
      ::raise(SIGTERM);
    });
    poll.start();
    QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });  // a hang fails, not blocks
    const int code = RunFrameLoop(h.frame);
    QCOMPARE(code, 0);
    QVERIFY(TerminationRequested());
    QCOMPARE(boxAtSignal, question);

    // What the next start finds: both edits stored, the database closed cleanly.
    QCOMPARE(StoredTitle(h, 1), std::u16string(u"Title 1 kept"));
    QCOMPARE(StoredTitle(h, 2), std::u16string(u"Title 2 later"));
    QCOMPARE(StoredTitle(h, 3), std::u16string(u"Title 3"));
    QVERIFY(!QFileInfo::exists(ToQString(WriteNotePath(h.Folder(), h.File("Lib.qib")))));
    QCOMPARE(laterQuestion, kIdYes);
    QCOMPARE(laterOther, kIdNo);
    SetMessageBoxHook({});
  }
};

QTEST_MAIN(TerminationEditTest)
#include "qttest_terminationedit.moc"
