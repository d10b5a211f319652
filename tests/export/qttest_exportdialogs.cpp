// The export and send dialogs driven by control id on a real database in a
// temporary folder: QibExport's choices and their rules, the untagged layout
// button, message 85, and the send dialog, each ending on the clipboard.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "format/citationformat.h"
#include "format/formatsettings.h"
#include "export/ui/exportdialogs.h"
#include "storage/database.h"
#include "settings/folders.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/qt/qtext.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"

#include "tests/qt_dialog_driver.h"

using namespace qib;
using qib::testing::WhenDialogShows;
using qib::testing::Control;

namespace {

// Builds the string from the QString's UTF-16 code units as they stand; size() counts code units,
// so a surrogate pair comes through as two units and nothing is converted.
std::u16string U16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

}  // namespace

// Qt Test runs init before and cleanup after each private slot, so every case starts from a new
// temporary folder holding a new database with two records: Smith JD is record 1 and Lee K is
// record 2. Each dialog is answered by a callback registered with WhenDialogShows before the
// command that opens it is run.
class ExportDialogsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  // Held by pointer so cleanup can close and drop the database before the temporary folder it
  // lives in is removed.
  std::unique_ptr<DatabaseState> db_;
  FolderState folders_;
  FormatState formats_;
  ExportContext context_;
  ExportState state_;
  // The untagged layout the format-transfer dialog edits; init points transfer_.layout at it.
  UntaggedLayout layout_;
  FormatTransferContext transfer_;
  std::u16string path_;

  // Saves against an empty, cleared comparison buffer, so SaveRecordIfChanged sees a change and
  // must return 1. The tests rely on the first call making record 1 and the second making record
  // 2.
  void AddRecord(const std::u16string& authors, const std::u16string& title) {
    RecordBuffer& b = db_->buffers->edit;
    RecordBuffer empty;
    ClearRecordBuffer(empty, 1);
    // The edit buffer is shared, so clearing it keeps fields not set below from carrying over from
    // the record saved before.
    ClearRecordBuffer(b, 1);
    SetRecordField(b, authors, kFieldAuthors);
    SetRecordField(b, title, kFieldTitle);
    SetRecordField(b, u"J Test 1:1-2", kFieldSource);
    SetRecordField(b, u"2000", kFieldYear);
    QCOMPARE(SaveRecordIfChanged(nullptr, *db_, b, empty, 0, true, 0), 1);
  }

  // Appends at the tail of the current selection's chain and raises both selectedCount and the
  // selection's stored count by one, with no check for a record already in the chain.
  void SelectRecord(int record) {
    RecordList& list = db_->list;
    std::vector<int16_t>& chain = list.CurrentChain();
    AppendToChain(chain, FindChainTail(chain), record);
    ++list.selectedCount;
    list.selections[list.currentSelection].count = list.selectedCount;
  }

 private slots:
  void init() {
    // A fixed clock, so whatever the save stamps from today does not depend on when the test runs;
    // cleanup clears it again.
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    db_ = std::make_unique<DatabaseState>();
    std::u16string folder = U16(dir_->path());
    path_ = folder + u"/Papers.qib";
    CreateDatabaseOptions options;
    // CreateDatabase returns 1 on success; a different value stops the case before any record is
    // added.
    QCOMPARE(CreateDatabase(nullptr, *db_, path_, options), 1);
    AddRecord(u"Smith JD", u"First paper");
    AddRecord(u"Lee K", u"Second paper");
    folders_ = FolderState{};
    folders_.settingsFolder = folder;
    folders_.settingsFile = folder + u"/Qib.ini";
    folders_.documentFolder = folder;
    formats_ = FormatState{};
    UseFormatSettingsFile(formats_, folders_.settingsFile);
    InitCitationFormat(formats_, nullptr, 1);
    context_ = ExportContext{};
    context_.database = db_.get();
    context_.formats = &formats_;
    context_.folders = &folders_;
    // List position 1 is current: emptySelectionIsRefused expects the dialog to open on the
    // current record, and sendDialog's first send yields "TransferFile 1 1".
    context_.currentPosition = 1;
    state_ = ExportState{};
    layout_ = UntaggedLayout{};
    transfer_ = FormatTransferContext{};
    // The export dialog's untagged-layout button opens the transfer dialog through transfer_, so
    // transfer_ must point at layout_ first.
    transfer_.layout = &layout_;
    transfer_.settingsFile = folders_.settingsFile;
  }

  // The database is closed and dropped before the folder is removed; an empty function clears the
  // clock hook.
  void cleanup() {
    if (db_) CloseDatabase(nullptr, *db_, 0);
    db_.reset();
    dir_.reset();
    SetClockHook({});
  }

  void exportDialogRulesAndClipboard() {
    ScriptedClipboard clipboard;
    SelectRecord(2);
    bool checked = false;
    // QVERIFY inside the lambda only returns from the lambda, so a failed check there leaves
    // checked false and the QVERIFY after the command catches it.
    WhenDialogShows("QibExport", [&](QDialog* dlg) {
      // Records are selected: the target is the selection, its letter shown.
      QVERIFY(Control<QRadioButton>(dlg, kIdExportSelected)->isChecked());
      QCOMPARE(Control<QLineEdit>(dlg, kIdExportSelectionLetter)->text(), QStringLiteral("A"));
      QVERIFY(!Control<QPushButton>(dlg, kIdExportFormatSheet)->isEnabled());
      QVERIFY(!Control<QRadioButton>(dlg, kIdExportSpecial)->isEnabled());
      QVERIFY(Control<QRadioButton>(dlg, kIdExportFormatted)->isChecked());
      auto* rtf = Control<QCheckBox>(dlg, kIdExportAlsoRtf);
      QVERIFY(!rtf->isEnabled());
      Control<QCheckBox>(dlg, kIdExportClipboard)->click();
      QVERIFY(rtf->isEnabled());
      // Ticks RTF while it is enabled; the radio switches that follow must keep that tick, because
      // the export is expected to put RTF on the clipboard.
      rtf->click();
      // Untagged text takes no RTF.
      Control<QRadioButton>(dlg, kIdExportUntagged)->click();
      QVERIFY(!rtf->isEnabled());
      Control<QRadioButton>(dlg, kIdExportFormatted)->click();
      QVERIFY(rtf->isEnabled());
      checked = true;
      Control<QPushButton>(dlg, kCtlOk)->click();
    });
    // Blocks until the dialog is closed by the OK the callback presses.
    int result = RunExportCommand(context_, state_, transfer_);
    QVERIFY(checked);
    QVERIFY(result > 0);
    QVERIFY(clipboard.content.has_text);
    QVERIFY(clipboard.content.has_rtf);
    // One set call carrying both text and RTF: they are put on the clipboard together.
    QCOMPARE(clipboard.set_calls, 1);
    QVERIFY(clipboard.content.text.find(u"Lee K") != std::u16string::npos);
    QVERIFY(clipboard.content.text.find(u"Smith JD") == std::u16string::npos);
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    QVERIFY(clipboard.content.rtf.rfind("{\\rtf1\\ansi ", 0) == 0);
  }

  void emptySelectionIsRefused() {
    ScriptedMessageBox boxes;
    ScriptedClipboard clipboard;
    bool refused = false;
    WhenDialogShows("QibExport", [&](QDialog* dlg) {
      QVERIFY(Control<QRadioButton>(dlg, kIdExportCurrent)->isChecked());
      Control<QRadioButton>(dlg, kIdExportSelected)->click();
      Control<QPushButton>(dlg, kCtlOk)->click();
      // Worked out inside the callback, before Cancel closes the dialog: the dialog still showing
      // after OK, with message kMsgNoSelectedRecords last, shows the OK was refused.
      refused = dlg->isVisible() && !boxes.calls().empty() &&
                boxes.calls().back().text == LoadMessageText(kMsgNoSelectedRecords);
      Control<QPushButton>(dlg, kCtlCancel)->click();
    });
    QCOMPARE(RunExportCommand(context_, state_, transfer_), 0);
    QVERIFY(refused);
    QCOMPARE(clipboard.set_calls, 0);
  }

  void untaggedLayoutButton() {
    ScriptedClipboard clipboard;
    ScriptedMessageBox boxes;  // the order "AT" has no Source: message 32
    WhenDialogShows("QibExport", [&](QDialog* dlg) {
      Control<QRadioButton>(dlg, kIdExportUntagged)->click();
      Control<QCheckBox>(dlg, kIdExportClipboard)->click();
      WhenDialogShows("QibFormatTransfer", [&](QDialog* layout) {
        Control<QLineEdit>(layout, kIdTransferOrderEdit)->setText(QStringLiteral("AT"));
        Control<QRadioButton>(layout, kIdTransferTab)->click();
        Control<QPushButton>(layout, kCtlOk)->click();
        // The export dialog comes up again after the layout dialog closes; this handler presses
        // its OK so the export goes on.
        WhenDialogShows("QibExport", [](QDialog* back) { Control<QPushButton>(back, kCtlOk)->click(); });
      });
      Control<QPushButton>(dlg, kIdExportUntaggedLayout)->click();
    });
    QVERIFY(RunExportCommand(context_, state_, transfer_) > 0);
    // The stored layout keeps \t and \n as two characters each; the clipboard text below has a
    // real tab and CRLF. Only record 1, the current one, is written.
    QCOMPARE(ToQString(state_.layout), QStringLiteral("A\\tT\\n"));
    QCOMPARE(ToQString(clipboard.content.text), QStringLiteral("Smith JD\tFirst paper\r\n"));
  }

  void sendDialog() {
    ScriptedClipboard clipboard;
    WhenDialogShows("QibSendRecordMode", [&](QDialog* dlg) {
      QVERIFY(Control<QRadioButton>(dlg, kIdSendCurrent)->isChecked());
      QVERIFY(!Control<QRadioButton>(dlg, kIdSendSelected)->isEnabled());
      Control<QPushButton>(dlg, kCtlOk)->click();
    });
    QVERIFY(RunSendRecordsCommand(context_, state_) > 0);
    // Header with nothing selected: count 1, record 1, then the database path.
    QString expectedHead = QStringLiteral("TransferFile 1 1 ") + ToQString(path_) + QStringLiteral("\r\n");
    QVERIFY(ToQString(clipboard.content.text).startsWith(expectedHead));

    SelectRecord(2);
    WhenDialogShows("QibSendRecordMode", [&](QDialog* dlg) {
      auto* selected = Control<QRadioButton>(dlg, kIdSendSelected);
      QVERIFY(selected->isEnabled());
      selected->click();
      Control<QPushButton>(dlg, kCtlOk)->click();
    });
    QVERIFY(RunSendRecordsCommand(context_, state_) > 0);
    // Count 1 and record 2, then the path and the selected records, here " 2".
    QVERIFY(ToQString(clipboard.content.text)
                .startsWith(QStringLiteral("TransferFile 1 2 ") + ToQString(path_) + QStringLiteral(" 2\r\n")));

    // Cancel leaves the clipboard alone.
    int calls = clipboard.set_calls;
    WhenDialogShows("QibSendRecordMode", [](QDialog* dlg) { Control<QPushButton>(dlg, kCtlCancel)->click(); });
    // set_calls was taken before this run, so an equal count shows Cancel wrote nothing.
    QCOMPARE(RunSendRecordsCommand(context_, state_), 0);
    QCOMPARE(clipboard.set_calls, calls);
  }
};

// QTEST_MAIN provides main with a QApplication; the moc include adds the Q_OBJECT code for a class
// defined in this .cpp file.
QTEST_MAIN(ExportDialogsTest)
#include "qttest_exportdialogs.moc"
