// The dictionary and the character table in the running program: the dictionary
// beside the program opens with a database and closes with it; the record window
// made by the shell picks from it (Ctrl+D in Source) and takes a character of the
// Qib.tbl in the settings folder (Ctrl+T) without touching the text-file encoding.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "core/ui/chartabledialog.h"
#include "platform/clipboard.h"
#include "platform/file.h"
#include "platform/qt/qtext.h"
#include "platform/scripted_hooks.h"
#include "shell/commandids.h"
#include "shell/fieldeditui.h"
#include "shell/record.h"
#include "storage/ui/dictionarydialog.h"
#include "tests/shell/shell_fixture.h"
#include "tests/storage/dictionary_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Encodes the text as UTF-16 little-endian after a byte-order mark, low byte first for each unit,
// so '§' (U+00A7) becomes A7 00.
std::string Utf16File(const std::u16string& text) {
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

}  // namespace

class ToolsFrameTest : public QObject {
  Q_OBJECT

 private slots:
  // After Start, the fixture dictionary written beside the database is open read-only, and the
  // Close command closes it together with the database.
  void dictionaryFollowsTheDatabase() {
    Harness h;
    ScriptedMessageBox box;
    QVERIFY(WriteFixtureDictionary(h.File("Qib")));
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    QVERIFY(IsDictionaryOpen(h.state.dictionary));
    QCOMPARE(h.state.dictionary.data.mode, kBlockModeReadOnly);
    h.frame->routeCommand(kCmdClose);
    QVERIFY(!IsDictionaryOpen(h.state.dictionary));
  }

  void recordWindowPicksAndInsertsThroughTheShell() {
    Harness h;
    ScriptedMessageBox box;
    ScriptedClipboard clipboard;
    QVERIFY(WriteFixtureDictionary(h.File("Qib")));
    // A table of two characters on one line: row 0 is § and row 1 is ¶.
    QCOMPARE(WriteFileAtomic(h.File("Qib.tbl"), Utf16File(u"§¶\r\n")), kFileOk);
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    // UTF-8 is set before the record work, so the final check can show that reading the UTF-16
    // table left the encoding alone.
    h.state.folders.textEncoding = TextEncoding{kTextEncodingUtf8, false};
    // Return on the list opens the record window for its current row.
    QTest::keyClick(h.list(), Qt::Key_Return);
    auto* record = dynamic_cast<QibRecord*>(h.frame->recordWindow());
    QVERIFY(record != nullptr);
    QWidget* source = record->GetFieldEditWindow(kFieldSource);
    source->setFocus();
    SetControlText(source, QStringLiteral("journal of ortho 12:3"));
    // The search starts from the Source text up to its numbers. The entry taken replaces only that
    // part, which keeps " 12:3".
    WhenDialog(QStringLiteral("QibDic2"), [](QDialog* d) {
      QCOMPARE(Ctl<QLineEdit>(d, kCtlDicSearch)->text(), QStringLiteral("journal of ortho"));
      Click(d, kCtlOk);
    });
    QTest::keyClick(source, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(ControlText(source), QStringLiteral("J Orthop Res 12:3"));
    QWidget* title = record->GetFieldEditWindow(kFieldTitle);
    title->activateWindow();
    title->setFocus();
    // An empty selection at position 0 puts the inserted character before the existing title.
    SelectControlRange(title, 0, 0);
    WhenDialog(QStringLiteral("QibCharTable"), [](QDialog* d) {
      // Row 1 of the table is ¶, so the title becomes "¶Title 1".
      Ctl<QListWidget>(d, kCtlCharTableList)->setCurrentRow(1);
      Click(d, kCtlOk);
    });
    QTest::keyClick(title, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(ControlText(title), QStringLiteral("¶Title 1"));
    QCOMPARE(h.state.folders.textEncoding.code, kTextEncodingUtf8);  // reading Qib.tbl leaves it
    // Neither pick raised a message box.
    QVERIFY(box.calls().empty());
  }

  // As a new user: the dictionary made from the journals that come with the
  // program, a new record, Ctrl+D in Source, "brief", and "Brief Bioinform" taken.
  void shippedJournalList() {
    Harness h;
    ScriptedMessageBox box;
    // The journal list kept in the source tree, found through the build's source-folder path.
    QFile list(QStringLiteral(QIB_SOURCE_DIR "/resources/journals.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    std::vector<DictionarySourceEntry> entries;
    // More than 40 entries must parse, so a truncated or unreadable list fails here.
    QVERIFY(ParseDictionarySource(list.readAll().toStdString(), entries) > 40);
    QVERIFY(WriteFixtureDictionary(h.File("Qib"), entries));
    QVERIFY(BuildDatabase(h.File("Lib.qib"), NumberedRecords(3)) == 3);
    QCOMPARE(h.Start({u"Lib.qib"}), 0);
    QTest::keyClick(h.list(), Qt::Key_Return);
    auto* record = dynamic_cast<QibRecord*>(h.frame->recordWindow());
    QVERIFY(record != nullptr);
    // A new record starts with an empty Source, so the dictionary search begins empty and only the
    // typed "brief" narrows it.
    record->RunCommand(kCmdNewRecord);
    QWidget* source = record->GetFieldEditWindow(kFieldSource);
    source->activateWindow();
    source->setFocus();
    QStringList rows;
    WhenDialog(QStringLiteral("QibDic2"), [](QDialog* d) {
      QTest::keyClicks(Ctl<QLineEdit>(d, kCtlDicSearch), QStringLiteral("brief"));
      // The status line must report a single match before Return takes it into Source.
      QCOMPARE(Ctl<QLineEdit>(d, kCtlDicStatus)->text(), ToQString(u"全部で 1 件の登録がみつかりました"));
      QTest::keyClick(Ctl<QLineEdit>(d, kCtlDicSearch), Qt::Key_Return);
    });
    QTest::keyClick(source, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(ControlText(source), QStringLiteral("Brief Bioinform"));
    QVERIFY(box.calls().empty());
  }
};

// QTEST_MAIN creates the application object and runs each private slot in turn.
QTEST_MAIN(ToolsFrameTest)
#include "qttest_toolsframe.moc"
