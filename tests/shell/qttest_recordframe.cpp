// The record window inside the program: the frame started on the "Test" database,
// the list opening the record frame by Enter, double-click and New record, the
// record window moving the list, saving to disk across a reopen, the Ctrl map in
// the fields, the record frame's close committing and asking once, and the
// record window's commands keeping their dialogs and messages over the record frame.
#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

#include "core/messages.h"
#include "storage/recordstore.h"
#include "settings/settings.h"
#include "platform/clock.h"
#include "platform/clipboard.h"
#include "platform/profile.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "shell/commandids.h"
#include "shell/fieldeditui.h"
#include "shell/recordcommands.h"
#include "shell/record.h"
#include "shell/recordconst.h"
#include "tests/shell/record_fixture.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

QString PaneText(QibRecord* record, const char* name) {
  return record->findChild<QWidget*>(name)->property("text").toString();
}

// The top-level window that owns a dialog or message (its parent's window).
QWidget* OwnerWindow(QWidget* owned) {
  return owned != nullptr && owned->parentWidget() != nullptr ? owned->parentWidget()->window() : nullptr;
}
QWidget* OwnerWindow(WindowHandle owner) {
  QWidget* widget = ToQWidget(owner);
  return widget != nullptr ? widget->window() : nullptr;
}

// Runs `step` on the next modal dialog shown, whichever it is.
void WhenAnyDialog(std::function<void(QDialog*)> step, int triesLeft = 300) {
  QTimer::singleShot(10, [step, triesLeft] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dlg != nullptr && dlg->isVisible()) {
      step(dlg);
    } else if (triesLeft > 0) {
      WhenAnyDialog(step, triesLeft - 1);
    }
  });
}

}  // namespace

class RecordFrameTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Harness> h_;
  std::unique_ptr<ScriptedMessageBox> box_;

  // Starts the program on a fresh "Test" database.
  void StartOnTest() {
    StartOnRecordTestDatabase(h_);
  }
  QibRecord* Record() const { return qobject_cast<QibRecord*>(h_->frame->recordWindow()); }
  std::vector<std::u16string> Shown() const {
    std::vector<std::u16string> texts;
    for (const auto& call : box_->calls()) texts.push_back(call.text);
    return texts;
  }
  // The record frame as the active window, once whatever the opening queued has run.
  void WaitActive(QWidget* window) {
    QTest::qWait(20);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(window->isActiveWindow());
  }

 private slots:
  void init() {
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
    box_ = std::make_unique<ScriptedMessageBox>();
  }
  void cleanup() {
    h_.reset();
    box_.reset();
    SetQuietMessageFlag(0);
    SetClockHook({});
  }

  // Enter on row 3 opens the record frame on record 4.
  void enterOnRowThree() {
    StartOnTest();
    h_->list()->SetCurrentRow(3, 0);
    QTest::keyClick(h_->list(), Qt::Key_Return);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    QCOMPARE(PaneText(record, kNumberPaneName), QStringLiteral("     3"));
    QCOMPARE(PaneText(record, kIdPaneName), QStringLiteral("    4"));
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldAuthors)), QStringLiteral("Smith J, Doe R"));
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldTitle)), QStringLiteral("Fourth title"));
    QVERIFY(h_->frame->recordFrame()->width() >= record->layout().requiredWidth);
  }

  // A double-click on a row opens it too.
  void doubleClickOpens() {
    StartOnTest();
    const int lh = h_->list()->cursor().lineHeight;
    QTest::mouseDClick(h_->list()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, lh * 4 + lh / 2));
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    QCOMPARE(record->currentRow(), 5);
    QCOMPARE(record->editBuffer().recordNumber, 6);
  }

  // Edit, Page Down, Yes: the list follows; after a reopen the change is there.
  // Then Alt+W, typing, Alt+V and Yes: the new record is listed last.
  void editSaveReopenAndAdd() {
    StartOnTest();
    h_->list()->SetCurrentRow(3, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    WaitActive(h_->frame->recordFrame());
    QWidget* title = record->GetFieldEditWindow(kFieldTitle);
    title->setFocus();
    SelectControlRange(title, 12, 0);
    QTest::keyClicks(title, QStringLiteral(" revised"));
    box_->Answer(kIdYes);
    QTest::keyClick(title, Qt::Key_PageDown);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSaveChangedRecord)});
    QCOMPARE(h_->state.cursor.currentRow, 4);
    QCOMPARE(record->currentRow(), 4);
    h_->frame->CloseRecordFrame();
    QCoreApplication::processEvents();
    QVERIFY(h_->frame->recordFrame() == nullptr);
    // Reopen the program on the same file.
    const std::u16string folder = h_->Folder();
    h_->frame.reset();
    DatabaseState reread;
    reread.file.chosenPath = h_->File("Test.qib");
    QCOMPARE(OpenDatabase(nullptr, reread, 0), kOpenDatabase);
    RecordBuffer stored;
    QCOMPARE(ReadRecord(reread, stored, 4), 0);
    QCOMPARE(std::u16string(GetFieldText(stored, kFieldTitle)), std::u16string(u"Fourth title revised"));
    CloseDatabaseFiles(reread);
    h_->state = ShellState();
    QCOMPARE(h_->Start({u"Test.qib"}), 0);
    h_->list()->SetCurrentRow(2, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    record = Record();
    QVERIFY(record != nullptr);
    WaitActive(h_->frame->recordFrame());
    QWidget* authors = record->GetFieldEditWindow(kFieldAuthors);
    authors->setFocus();
    QTest::keyClick(authors, Qt::Key_W, Qt::AltModifier);
    QCOMPARE(PaneText(record, kNumberPaneName), ToQString(kNewRecordPaneText));
    QTest::keyClicks(authors, QStringLiteral("Newman N"));
    box_->ClearCalls();
    box_->Answer(kIdYes);
    QTest::keyClick(authors, Qt::Key_V, Qt::AltModifier);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSaveNewRecord)});
    QCOMPARE(h_->list()->rowCount(), 8);
    QCOMPARE(h_->state.cursor.currentRow, 8);
    QCOMPARE(static_cast<int>(h_->state.db.list.order[8]), 9);
  }

  // New record from the list's menu opens the frame on an empty record.
  void newRecordFromList() {
    StartOnTest();
    h_->frame->routeCommand(kCmdNewRecord);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    QCOMPARE(record->newRecordPending(), 1);
    QCOMPARE(PaneText(record, kIdPaneName), QStringLiteral("    9"));
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldTitle)), QString());
  }

  // Closing the record frame with the focus still in an edited field commits it
  // and asks once (Yes/No).
  void closeCommitsAndAsksOnce() {
    StartOnTest();
    h_->list()->SetCurrentRow(1, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    WaitActive(h_->frame->recordFrame());
    QWidget* keywords = record->GetFieldEditWindow(kFieldKeywords);
    keywords->setFocus();
    QTest::keyClicks(keywords, QStringLiteral("tissue"));
    box_->Answer(kIdYes);
    h_->frame->recordFrame()->close();
    QCoreApplication::processEvents();
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSaveChangedRecord)});
    QCOMPARE(box_->calls()[0].buttons, MessageButtons::kYesNo);
    QVERIFY(h_->frame->recordFrame() == nullptr);
    RecordBuffer stored;
    QCOMPARE(ReadRecord(h_->state.db, stored, 1), 0);
    QCOMPARE(std::u16string(GetFieldText(stored, kFieldKeywords)), std::u16string(u"tissue"));
  }

  // The Ctrl map in a field: Ctrl+E and Ctrl+B insert the split markers even in a
  // single-line edit; Ctrl+G commits first, so the jump asks to save.
  void controlKeysInFields() {
    StartOnTest();
    h_->list()->SetCurrentRow(3, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    WaitActive(h_->frame->recordFrame());
    QWidget* year = record->GetFieldEditWindow(kFieldYear);
    year->setFocus();
    QTest::keyClick(year, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldAuthors)), QStringLiteral("Smith J, Doe R\n(Ed)"));
    QVERIFY(record->GetFieldEditWindow(kFieldAuthors)->hasFocus());
    QTest::keyClick(record->GetFieldEditWindow(kFieldAuthors), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldTitle)), QStringLiteral("Fourth title\n(In)"));
    box_->Answer(kIdCancel);
    QTest::keyClick(record->GetFieldEditWindow(kFieldTitle), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSaveChangedRecord)});
    QVERIFY(record->editBuffer().changed & (1 << kFieldTitle));
    QVERIFY(record->editBuffer().changed & (1 << kFieldAuthors));
  }

  // New user group names reach the shell's table, which the list's columns use.
  void userGroupsReachTheShell() {
    StartOnTest();
    h_->list()->SetCurrentRow(1, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    WhenDialog(QStringLiteral("QibSetExtraGroup"), [](QDialog* dlg) {
      FindControl<QLineEdit>(dlg, kCtlExtraGroupFirst)->setText(QStringLiteral("Thesis"));
      Click(dlg, kCtlOk);
    });
    record->RunCommand(kCmdUserGroups);
    QCOMPARE(h_->state.groups.names[7], std::u16string(u"1:Thesis"));
  }

  // The home-page item (182) has no address to open: it is disabled in the frame
  // without a file, in the list's menu and in the record frame's Help menu alike,
  // while its neighbour 181 stays enabled in all three.
  void homePageItemIsDisabledInEveryWindow() {
    StartOnTest();
    Harness empty;
    QCOMPARE(empty.Start(), 0);
    for (QibFrame* frame : {empty.frame.get(), h_->frame.get()}) {
      const int help = frame->menuBar()->actions().size() - 1;
      frame->InitPopup(help);
      QVERIFY(frame->action(kCmdHomePage) != nullptr);
      QVERIFY(!frame->action(kCmdHomePage)->isEnabled());
      QVERIFY(frame->action(kCmdInternetHelp)->isEnabled());
    }
    h_->list()->SetCurrentRow(3, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibPopup* popup = h_->frame->recordFrame();
    QVERIFY(popup != nullptr);
    for (QAction* m : popup->menuBar()->actions()) emit m->menu()->aboutToShow();
    QVERIFY(popup->action(kCmdHomePage) != nullptr);
    QVERIFY(!popup->action(kCmdHomePage)->isEnabled());
    QVERIFY(popup->action(kCmdInternetHelp)->isEnabled());
    QVERIFY(!IsRecordCommandAvailable(kCmdHomePage));
  }

  // The record frame's menus: every item is enabled exactly when its command is
  // available and the state allows it; 148 carries its check while asking.
  // Every record-window command that opens a dialog or a message: the record
  // frame owns it (its parent and its window's transient parent), and after the
  // command the record frame is the active window again, never the main window
  // with the list. The frame's own items (about) run from the record window are
  // owned by it too. The database holds a pair of duplicates (rows 1 and 4) and
  // the record add-in is configured.
  void recordWindowCommandsKeepTheirDialogsOverTheRecordFrame() {
    h_ = std::make_unique<Harness>();
    std::vector<Fields> records = NumberedRecords(3);
    records.push_back(records.front());
    QCOMPARE(BuildDatabase(h_->File("Lib.qib"), records), 4);
    const std::string addin = ToUtf8(h_->File("Addin/ReadAddin.so"));
    std::filesystem::create_directories(ToUtf8(h_->File("Addin")));
    std::filesystem::copy_file(std::string(QIB_FAKE_DIR) + "/fake_utility.so", addin,
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(addin.c_str(), 0755);
    WriteProfileString(u"AddinRead", u"DllFile", u"Addin\\ReadAddin.dll", h_->File("Addin/Addin.ini"));
    QCOMPARE(h_->Start({u"Lib.qib"}), 0);
    h_->list()->SetCurrentRow(1, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    QVERIFY(record != nullptr);
    QWidget* recordFrame = record->window();
    QVERIFY(recordFrame != h_->frame.get());

    const struct {
      int command;
      int row;
      bool dialog;        // a dialog, else a message box
      int answer;         // the message box's answer
      const char* what;
    } commands[] = {
        {kCmdRecordDuplicateCheck, 1, true, 0, "duplicate check, a similar record"},
        {kCmdRecordDuplicateCheck, 2, false, kIdOk, "duplicate check, none found (22)"},
        {kCmdSourceReform, 2, true, 0, "source reform"},
        {kCmdAddinImport, 2, true, 0, "record add-in"},
        {kCmdJump, 2, true, 0, "jump"},
        {kCmdSplitMarkers, 2, true, 0, "field split markers"},
        {kCmdNumberFormat, 2, true, 0, "write-number format"},
        {kCmdFind, 2, true, 0, "find"},
        {kCmdUserGroups, 2, true, 0, "user groups"},
        {kCmdSaveConfirmation, 2, true, 0, "save confirmation"},
        {kCmdAbout, 2, true, 0, "about"},
        {kCmdEraseRecord, 2, false, kIdCancel, "erase record (24)"},
        {kCmdPasteRecord, 2, false, kIdCancel, "paste record (25)"},
    };
    for (const auto& c : commands) {
      record->RunCommand(kCmdGoToRow, c.row);
      WaitActive(recordFrame);
      box_->ClearCalls();
      QWidget* owner = nullptr;
      QWindow* transientParent = nullptr;
      bool shown = false;
      if (c.dialog) {
        WhenAnyDialog([&](QDialog* d) {
          shown = true;
          owner = OwnerWindow(d);
          transientParent = d->windowHandle() != nullptr ? d->windowHandle()->transientParent() : nullptr;
          d->reject();
        });
      } else {
        box_->Answer(c.answer);
      }
      record->RunCommand(c.command);
      if (!c.dialog && !box_->calls().empty()) {
        shown = true;
        owner = OwnerWindow(box_->calls().back().owner);
      }
      QVERIFY2(shown, c.what);
      QVERIFY2(owner == recordFrame, c.what);
      if (c.dialog) QVERIFY2(transientParent == recordFrame->windowHandle(), c.what);
      QCoreApplication::processEvents();
      QVERIFY2(QApplication::activeWindow() == recordFrame, c.what);
      QVERIFY2(recordFrame->isEnabled() && record->isEnabled(), c.what);
    }
  }

  void recordMenus() {
    StartOnTest();
    h_->list()->SetCurrentRow(3, 0);
    h_->frame->routeCommand(kCmdCurrentRecord);
    QibRecord* record = Record();
    QibPopup* popup = h_->frame->recordFrame();
    const auto menus = popup->menuBar()->actions();
    QVERIFY(menus.size() >= 6);
    for (QAction* m : menus) emit m->menu()->aboutToShow();
    QAction* confirm = popup->action(kCmdSaveConfirmation);
    QVERIFY(confirm != nullptr);
    QVERIFY(confirm->isChecked());
    QVERIFY(popup->action(kCmdNewRecord)->isEnabled());
    QVERIFY(popup->action(kCmdCopyRecord)->isEnabled());
    QVERIFY(popup->action(kCmdEraseRecord)->isEnabled());
    QVERIFY(!popup->action(kCmdPasteRecord)->isEnabled());  // nothing on the clipboard
    QVERIFY(popup->action(kCmdUserGroups)->isEnabled());
    // Items run through the record window.
    QVERIFY(popup->action(kCmdAutoDictionary) != nullptr);
    popup->action(kCmdAutoDictionary)->trigger();
    QCOMPARE(record->dictionaryState(), 1);
    QCOMPARE(GetDicService(h_->Ini()), 1);
    QCOMPARE(record->currentRow(), 3);
    // Copy record: the stored record of the current row as transfer text.
    ScriptedClipboard clipboard;
    popup->action(kCmdCopyRecord)->trigger();
    QVERIFY(IsTransferFileText(clipboard.content.text));
    QVERIFY(clipboard.content.text.find(u"Fourth title") != std::u16string::npos);
    // Paste record reads it back through the import engine: on row 4 (record 5)
    // the fields become record 4's, all marked changed.
    record->RunCommand(kCmdForward);
    QCOMPARE(record->currentRow(), 4);
    for (QAction* m : menus) emit m->menu()->aboutToShow();
    QVERIFY(popup->action(kCmdPasteRecord)->isEnabled());
    box_->Answer(kIdOk);
    popup->action(kCmdPasteRecord)->trigger();
    QCOMPARE(Shown().back(), LoadMessageText(kMsgCopyFromClipboard));
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldTitle)), QStringLiteral("Fourth title"));
    QCOMPARE(ControlText(record->GetFieldEditWindow(kFieldAuthors)), QStringLiteral("Smith J, Doe R"));
    QCOMPARE(record->editBuffer().changed, kAllFieldsChanged);
    QCOMPARE(record->editBuffer().recordNumber, 5);
    QCOMPARE(std::u16string(GetFieldText(record->savedBuffer(), kFieldTitle)), std::u16string(u"Fifth title"));
  }
};

QTEST_MAIN(RecordFrameTest)
#include "qttest_recordframe.moc"
