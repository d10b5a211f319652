// A program ended by SIGTERM, SIGHUP or SIGINT ends as its Exit command ends it:
// the record in hand saved, the settings written, the database closed and its
// write note removed; a dialog open when the signal comes ends as cancelled and
// no question waits for an answer.
#include <signal.h>

#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "platform/messagebox.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "settings/settingsnames.h"
#include "shell/commandids.h"
#include "shell/record.h"
#include "shell/termination.h"
#include "storage/recordstore.h"
#include "storage/writenote.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

std::u16string Setting(const Harness& h, std::u16string_view section, std::u16string_view key) {
  std::u16string value;
  GetProfileString(section, key, u"", value, 300, h.Ini());
  return value;
}

}  // namespace

class TerminationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(InstallTerminationSignals()); }

  // The signal comes while a question is on the screen and a record edit is in
  // hand in the record window: the question ends unanswered (No), the edit typed
  // but never committed is saved, the recent files and window placement reach
  // Qib.ini, and the write note of the database is gone.
  void sigtermEndsAsExitDoes() {
    Harness h;
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    InstallQtMessageBoxHook();
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    QVERIFY(h.state.fileOpen());
    QVERIFY(Setting(h, kSecQibMRUFiles, u"File1").empty());

    QVERIFY(h.frame->OpenRecordFrame());
    auto* record = dynamic_cast<QibRecord*>(h.frame->recordWindow());
    QVERIFY(record != nullptr);
    h.frame->NotifyRecordWindowRow(1);
    // A first edit saved: the database has been written and its note is on disk.
    TypeIntoTitle(record, QStringLiteral(" one"));
    {
      ScriptedMessageBox yes;
      yes.Answer(kIdYes);
      record->onCommand(kCmdSaveRecord, 0);
    }
    QCOMPARE(StoredTitle(h, 1), std::u16string(u"Title 1 one"));
    const QString note = ToQString(WriteNotePath(h.Folder(), h.File("Lib.qib")));
    QVERIFY(QFileInfo::exists(note));
    // A second edit, still in the field.
    TypeIntoTitle(record, QStringLiteral(" two"));

    // A question up when the signal comes.
    int answer = 0;
    QTimer::singleShot(0, [&] {
      MessageBoxRequest request;
      request.text = u"still there?";
      request.buttons = MessageButtons::kYesNo;
      answer = ShowMessageBox(request);
    });
    QTimer::singleShot(300, [] { ::raise(SIGTERM); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });  // a hang fails, not blocks
    const int code = RunFrameLoop(h.frame);
    QCOMPARE(code, 0);
    QVERIFY(TerminationRequested());
    QVERIFY(!h.frame);
    QCOMPARE(answer, kIdNo);

    QVERIFY(!QFileInfo::exists(note));
    QCOMPARE(StoredTitle(h, 1), std::u16string(u"Title 1 one two"));
    QCOMPARE(Setting(h, kSecQibMRUFiles, u"File1"), h.File("Lib.qib"));
    QVERIFY(!Setting(h, kSecScreenSize, kKeyScreenLeft).empty());
    SetMessageBoxHook({});
  }
};

QTEST_MAIN(TerminationTest)
#include "qttest_termination.moc"
