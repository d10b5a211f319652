// The record window hosted in a plain window on the "Test" database, driven by
// command ids and keystrokes with scripted message boxes, clipboard and beep:
// loading rows, the save questions and confirmation modes, new records, field
// commits (trimming, full capacity, UID in use, the List popup), keys and field
// order, decoration tags, groups and remarks, menu enabling, read-only files and
// write failures, the layout, and screenshots.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTextEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <array>
#include <functional>
#include <memory>

#include "export/export.h"
#include "settings/folders.h"
#include "core/messages.h"
#include "storage/recordstore.h"
#include "settings/settings.h"
#include "settings/settingsnames.h"
#include "core/ui/dialogids.h"
#include "platform/beep.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "platform/qt/qtext.h"
#include "shell/fieldedit.h"
#include "shell/fieldeditui.h"
#include "shell/record.h"
#include "shell/recordcommands.h"
#include "shell/recordconst.h"
#include "tests/storage/storage_bytes.h"
#include "tests/shell/record_fixture.h"
#include "tests/shell/shell_fixture.h"

using namespace qib;
using namespace qib::testing;

namespace {

QString Q(std::u16string_view text) { return ToQString(text); }
std::u16string Field(const RecordBuffer& b, int field) { return std::u16string(GetFieldText(b, field)); }

// A menu holding every record command as "cmd_<id>", as the record menus carry them.
std::unique_ptr<QMenu> CommandMenu() {
  auto menu = std::make_unique<QMenu>();
  int count = 0;
  const RecordCommand* table = RecordCommandTable(count);
  for (int i = 0; i < count; ++i) menu->addAction(QString::number(table[i].id))->setObjectName(QStringLiteral("cmd_%1").arg(table[i].id));
  menu->addAction(QStringLiteral("95"))->setObjectName(QStringLiteral("cmd_95"));
  return menu;
}
bool MenuEnabled(QMenu* menu, int id) {
  for (QAction* a : menu->actions())
    if (a->objectName() == QStringLiteral("cmd_%1").arg(id)) return a->isEnabled();
  return false;
}
bool MenuChecked(QMenu* menu, int id) {
  for (QAction* a : menu->actions())
    if (a->objectName() == QStringLiteral("cmd_%1").arg(id)) return a->isChecked();
  return false;
}

}  // namespace

class RecordWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<RecordTempDir> dir_;
  std::unique_ptr<DatabaseState> db_;
  std::u16string ini_;
  std::unique_ptr<QWidget> window_;
  QPointer<QibRecord> record_;
  std::vector<std::pair<int, int>> listRows_;
  std::vector<int> jumps_;
  int closes_ = 0;
  std::unique_ptr<ScriptedMessageBox> box_;
  std::unique_ptr<ScriptedClipboard> clipboard_;
  std::unique_ptr<ScriptedBeep> beep_;
  FormatState formats_;
  int pasteFrom_ = 0;
  int duplicateOf_ = 0;
  std::vector<std::array<int, 3>> checks_;  // mode, position, show-stop of each duplicate check
  FolderState folders_;

  std::string MainPath() const { return dir_->Native("Test.qib"); }
  std::string IndexPath() const { return dir_->Native("Test.idx"); }

  // Opens the record window on `row` (row count + 1: a new record, as command 87).
  void OpenWindow(int row, RecordDisplayOptions options = {}, QSize size = QSize(900, 640)) {
    window_.reset();
    window_ = std::make_unique<QWidget>();
    window_->setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 10));
    window_->resize(size);
    RecordWindowHost host;
    host.setListRow = [this](int r, int mode) { listRows_.push_back({r, mode}); };
    host.closeFrame = [this] {
      ++closes_;
      if (record_ && record_->PrepareClose()) record_->hide();
    };
    host.addJumpHistory = [this](int n) { jumps_.push_back(n); };
    // The import engine's paste stands in as a hook: it reads record `pasteFrom_`.
    host.pasteRecordFromClipboard = [this](RecordBuffer& target) {
      return pasteFrom_ > 0 && ReadRecord(*db_, target, pasteFrom_) == 0 ? 1 : 0;
    };
    host.checkDuplicate = [this](const RecordBuffer&, int position, int mode, int, int showStop) {
      checks_.push_back({mode, position, showStop});
      return mode == 0 ? duplicateOf_ : 0;
    };
    host.sendCurrentRecord = [this] {
      ExportContext context;
      context.database = db_.get();
      context.formats = &formats_;
      context.folders = &folders_;
      context.currentPosition = record_ ? record_->currentRow() : 0;
      ExportState state;
      return SendCurrentRecord(context, state);
    };
    const bool isNew = row > db_->list.listLength;
    record_ = new QibRecord(window_.get(), *db_, ini_, host, options, isNew ? 1 : row);
    record_->setGeometry(QRect(QPoint(0, 0), size));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    if (isNew) {
      record_->RunCommand(kCmdNewRecord);
    } else {
      QCOMPARE(record_->LoadRecordIntoView(row, 1, 0), 0);
    }
  }
  QWidget* Control(int field) const { return record_->GetFieldEditWindow(field); }
  QString Text(int field) const { return ControlText(Control(field)); }
  QString Pane(const char* name) const { return record_->findChild<QWidget*>(name)->property("text").toString(); }
  // Types at the end of a field with the focus in it.
  void TypeAtEnd(int field, const QString& text) {
    QWidget* c = Control(field);
    c->setFocus();
    SelectControlRange(c, static_cast<int>(ControlText(c).size()), 0);
    QTest::keyClicks(c, text);
  }
  std::vector<std::u16string> Shown() const {
    std::vector<std::u16string> texts;
    for (const auto& call : box_->calls()) texts.push_back(call.text);
    return texts;
  }
  void ReopenMain(FileOpen how) {
    db_->file.main.handle.Close();
    QCOMPARE(db_->file.main.handle.Open(db_->file.main.path, how), kFileOk);
  }

 private slots:
  void init() {
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
    dir_ = std::make_unique<RecordTempDir>();
    db_ = std::make_unique<DatabaseState>();
    QVERIFY(CreateRecordTestDatabase(*db_, *dir_));
    ini_ = dir_->File("Qib.ini");
    box_ = std::make_unique<ScriptedMessageBox>();
    clipboard_ = std::make_unique<ScriptedClipboard>();
    beep_ = std::make_unique<ScriptedBeep>();
    listRows_.clear();
    jumps_.clear();
    pasteFrom_ = 0;
    duplicateOf_ = 0;
    checks_.clear();
    closes_ = 0;
  }
  void cleanup() {
    window_.reset();
    if (db_) CloseDatabaseFiles(*db_);
    db_.reset();
    dir_.reset();
    box_.reset();
    clipboard_.reset();
    beep_.reset();
    SetQuietMessageFlag(0);
    SetClockHook({});
  }

  // Row 3 is record 4 (record 3 is deleted): panes and fields show it.
  void rowThreeShowsRecordFour() {
    OpenWindow(3, {0, 0, 0, 1});
    QCOMPARE(Pane(kNumberPaneName), QStringLiteral("     3"));
    QCOMPARE(Pane(kIdPaneName), QStringLiteral("    4"));
    QCOMPARE(Pane(kDatePaneName), QStringLiteral("24/05/01"));
    QCOMPARE(Text(kFieldAuthors), QStringLiteral("Smith J, Doe R"));
    QCOMPARE(Text(kFieldTitle), QStringLiteral("Fourth title"));
    QCOMPARE(Text(kFieldSource), QStringLiteral("Nature 4: 40-44"));
    QCOMPARE(Text(kFieldYear), QStringLiteral("1994"));
    QCOMPARE(Text(kFieldKeywords), QStringLiteral("cells; growth"));
    QCOMPARE(Text(kFieldUid), QStringLiteral("X1"));
    QCOMPARE(record_->editBuffer().recordNumber, 4);
    QCOMPARE(record_->editBuffer().changed, 0);
  }

  // Page Down after editing Title asks message 15 with Yes/No/Cancel.
  void pageDownAsksToSave_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("cancel") << kIdCancel;
    QTest::newRow("yes") << kIdYes;
    QTest::newRow("no") << kIdNo;
  }
  void pageDownAsksToSave() {
    QFETCH(int, answer);
    OpenWindow(3);
    TypeAtEnd(kFieldTitle, QStringLiteral(" edited"));
    const std::string mainBefore = ReadBytes(MainPath());
    const std::string indexBefore = ReadBytes(IndexPath());
    box_->Answer(answer);
    QTest::keyClick(Control(kFieldTitle), Qt::Key_PageDown);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSaveChangedRecord)});
    QCOMPARE(box_->calls()[0].buttons, MessageButtons::kYesNoCancel);
    const std::string mainAfter = ReadBytes(MainPath());
    QCOMPARE(ReadBytes(IndexPath()), indexBefore);
    if (answer == kIdCancel) {
      QCOMPARE(record_->currentRow(), 3);
      QVERIFY(record_->editBuffer().changed & (1 << kFieldTitle));
      QCOMPARE(Field(record_->savedBuffer(), kFieldTitle), std::u16string(u"Fourth title"));
      QVERIFY(mainAfter == mainBefore);
      // The next navigation asks again.
      box_->Answer(kIdCancel);
      QTest::keyClick(Control(kFieldTitle), Qt::Key_PageDown);
      QCOMPARE(box_->calls().size(), size_t{2});
      QCOMPARE(record_->currentRow(), 3);
    } else if (answer == kIdYes) {
      QCOMPARE(record_->currentRow(), 4);
      QCOMPARE(Text(kFieldTitle), QStringLiteral("Fifth title"));
      QCOMPARE(mainAfter.size(), mainBefore.size());
      const size_t blockStart = 4 * 2048, blockEnd = 5 * 2048;
      for (size_t i = 0; i < mainAfter.size(); ++i)
        if (mainAfter[i] != mainBefore[i]) QVERIFY2(i >= blockStart && i < blockEnd, "changed outside record 4");
      RecordBuffer stored;
      QCOMPARE(ReadRecord(*db_, stored, 4), 0);
      QCOMPARE(Field(stored, kFieldTitle), std::u16string(u"Fourth title edited"));
    } else {
      QCOMPARE(record_->currentRow(), 4);
      QVERIFY(mainAfter == mainBefore);
    }
  }

  // Command 52 from the menu, the focus still in the field, asks too; Cancel stays.
  void exitCommandCommitsAndAsks() {
    OpenWindow(3);
    TypeAtEnd(kFieldTitle, QStringLiteral("X"));
    QVERIFY(Control(kFieldTitle)->hasFocus());
    box_->Answer(kIdCancel);
    record_->RunCommand(kCmdExit);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSaveChangedRecord)});
    QCOMPARE(closes_, 0);
    // Yes saves and closes.
    box_->Answer(kIdYes);
    record_->RunCommand(kCmdExit);
    QCOMPARE(closes_, 1);
    RecordBuffer stored;
    QCOMPARE(ReadRecord(*db_, stored, 4), 0);
    QCOMPARE(Field(stored, kFieldTitle), std::u16string(u"Fourth titleX"));
    QCOMPARE(box_->calls().size(), size_t{2});
  }

  // Closing the frame with unsaved edits asks once, Yes/No.
  void closeAsksOnce() {
    OpenWindow(3);
    TypeAtEnd(kFieldKeywords, QStringLiteral("; mice"));
    box_->Answer(kIdYes);
    QVERIFY(record_->PrepareClose());
    QCOMPARE(box_->calls().size(), size_t{1});
    QCOMPARE(box_->calls()[0].buttons, MessageButtons::kYesNo);
    QCOMPARE(record_->editBuffer().changed, 0);
    RecordBuffer stored;
    QCOMPARE(ReadRecord(*db_, stored, 4), 0);
    QCOMPARE(Field(stored, kFieldKeywords), std::u16string(u"cells; growth; mice"));
  }

  // RecordConfirm=1 saves without a box.
  void confirmStateOneSavesSilently() {
    SaveRecordConfirm(ini_, kConfirmAlwaysSave);
    OpenWindow(3);
    QCOMPARE(QuietMessageFlag(), 1);
    TypeAtEnd(kFieldTitle, QStringLiteral("!"));
    QTest::keyClick(Control(kFieldTitle), Qt::Key_PageDown);
    QVERIFY(box_->calls().empty());
    RecordBuffer stored;
    QCOMPARE(ReadRecord(*db_, stored, 4), 0);
    QCOMPARE(Field(stored, kFieldTitle), std::u16string(u"Fourth title!"));
  }

  // Dialog 148, radio 481: RecordConfirm=2, silent saves until the frame closes.
  void confirmationDialogThisRun() {
    OpenWindow(3);
    auto menu = CommandMenu();
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(MenuChecked(menu.get(), kCmdSaveConfirmation));
    WhenDialog(QStringLiteral("QibRecordConfirmation"), [](QDialog* dlg) {
      QVERIFY(FindControl<QRadioButton>(dlg, kCtlConfirmAlways)->isChecked());
      Click(dlg, kCtlConfirmThisRun);
      Click(dlg, kCtlOk);
    });
    record_->RunCommand(kCmdSaveConfirmation);
    QCOMPARE(GetRecordConfirm(ini_), kConfirmThisFrame);
    QCOMPARE(QuietMessageFlag(), 1);
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(!MenuChecked(menu.get(), kCmdSaveConfirmation));
    TypeAtEnd(kFieldTitle, QStringLiteral("?"));
    QTest::keyClick(Control(kFieldTitle), Qt::Key_PageDown);
    QVERIFY(box_->calls().empty());
    QCOMPARE(record_->currentRow(), 4);
    // The next record frame asks again.
    OpenWindow(3);
    QCOMPARE(record_->confirmState(), kConfirmAsk);
    QCOMPARE(QuietMessageFlag(), 0);
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(MenuChecked(menu.get(), kCmdSaveConfirmation));
    TypeAtEnd(kFieldTitle, QStringLiteral("?"));
    box_->Answer(kIdNo);
    QTest::keyClick(Control(kFieldTitle), Qt::Key_PageDown);
    QCOMPARE(box_->calls().size(), size_t{1});
  }

  // Alt+W starts a new record; Alt+V and Yes store it as record 9, listed last.
  void newRecordWithAltKeys() {
    OpenWindow(3);
    Control(kFieldTitle)->setFocus();
    QTest::keyClick(Control(kFieldTitle), Qt::Key_W, Qt::AltModifier);
    QCOMPARE(Pane(kNumberPaneName), Q(kNewRecordPaneText));
    QCOMPARE(Pane(kIdPaneName), QStringLiteral("    9"));
    QCOMPARE(record_->newRecordPending(), 1);
    QCOMPARE(Text(kFieldTitle), QString());
    QVERIFY(Control(kFieldAuthors)->hasFocus());
    QTest::keyClicks(Control(kFieldAuthors), QStringLiteral("Smith J"));
    box_->Answer(kIdYes);
    QTest::keyClick(Control(kFieldAuthors), Qt::Key_V, Qt::AltModifier);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSaveNewRecord)});
    QCOMPARE(static_cast<int>(db_->file.main.header.blocksInUse), 9);
    QCOMPARE(db_->list.listLength, 8);
    QCOMPARE(static_cast<int>(db_->list.order[8]), 9);
    QCOMPARE(record_->currentRow(), 8);
    QCOMPARE(record_->newRecordPending(), 0);
    QCOMPARE(listRows_.back(), (std::pair<int, int>{8, 2}));
    QCOMPARE(Pane(kNumberPaneName), QStringLiteral("     8"));
    const auto keys = RecordTestIndexKeys(*db_);
    QVERIFY(std::find(keys.begin(), keys.end(), std::pair<std::u16string, int>{u"Smith J", 9}) != keys.end());
  }

  // Commit rules: Author(s) and Title lose trailing blanks, tabs and line breaks;
  // a field filled to capacity keeps its last character.
  void commitTrimsAndKeepsFullCapacity() {
    OpenWindow(3);
    SetControlText(Control(kFieldTitle), QStringLiteral("Abc \t\n"));
    Control(kFieldTitle)->setFocus();
    Control(kFieldSource)->setFocus();
    QCOMPARE(Field(record_->editBuffer(), kFieldTitle), std::u16string(u"Abc"));
    const QString full(500, QLatin1Char('t'));
    SetControlText(Control(kFieldTitle), full);
    Control(kFieldTitle)->setFocus();
    box_->Answer(kIdYes);
    record_->RunCommand(kCmdSaveRecord);
    RecordBuffer stored;
    QCOMPARE(ReadRecord(*db_, stored, 4), 0);
    QCOMPARE(Field(stored, kFieldTitle).size(), size_t{500});
    // One more character is refused with message 10.
    TypeAtEnd(kFieldTitle, QStringLiteral("u"));
    QCOMPARE(Text(kFieldTitle), full);
    QCOMPARE(Shown().back(), LoadMessageText(kMsgTextTooLong));
  }

  // Record texts keep CR LF; the control shows line breaks and counts them as two.
  void lineBreaksAreCrLf() {
    OpenWindow(3);
    SetControlText(Control(kFieldComment), QStringLiteral("one\ntwo"));
    Control(kFieldComment)->setFocus();
    Control(kFieldTitle)->setFocus();
    QCOMPARE(Field(record_->editBuffer(), kFieldComment), std::u16string(u"one\r\ntwo"));
    QCOMPARE(RecordTextLength(u"one\ntwo"), 8);
  }

  // A UID in use by another record asks message 287; No restores the old UID.
  void uidInUseAsks() {
    OpenWindow(4, {0, 0, 0, 1});  // record 5, UID "Y5"
    box_->Answer(kIdNo);
    SetControlText(Control(kFieldUid), QStringLiteral("x1"));
    Control(kFieldUid)->setFocus();
    Control(kFieldTitle)->setFocus();
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSameUid)});
    QCOMPARE(Text(kFieldUid), QStringLiteral("Y5"));
    QCOMPARE(Field(record_->editBuffer(), kFieldUid), std::u16string(u"Y5"));
    QCOMPARE(record_->editBuffer().changed, 0);
    // Record 4's own UID in another case is not questioned.
    OpenWindow(3, {0, 0, 0, 1});
    box_->ClearCalls();
    SetControlText(Control(kFieldUid), QStringLiteral("x1"));
    Control(kFieldUid)->setFocus();
    Control(kFieldTitle)->setFocus();
    QVERIFY(box_->calls().empty());
    QCOMPARE(Field(record_->editBuffer(), kFieldUid), std::u16string(u"x1"));
    // The UID edit holds at most 15 characters: more gives message 10.
    TypeAtEnd(kFieldUid, QStringLiteral("abcdefghijklmnop"));
    QCOMPARE(Text(kFieldUid).size(), 15);
    QCOMPARE(Shown().back(), LoadMessageText(kMsgTextTooLong));
  }

  // Leaving a Japanese Author(s) opens the List popup; an English record does not.
  void japaneseAuthorsOpenListPopup() {
    OpenWindow(5);  // record 6
    Control(kFieldAuthors)->setFocus();
    QTest::keyClick(Control(kFieldAuthors), Qt::Key_Tab);
    QibListEdit* popup = record_->listEditor();
    QVERIFY(popup != nullptr);
    QCOMPARE(popup->objectName(), QStringLiteral("QibListEdit"));
    QVERIFY(!popup->isWindow());
    QCOMPARE(popup->findChild<QLabel*>(QStringLiteral("prompt"))->text(), Q(kListEditPrompt));
    QCOMPARE(popup->geometry().top(), record_->layout().fields[kFieldTitle].top());
    QVERIFY(popup->edit()->hasFocus());
    QTest::keyClicks(popup->edit(), QStringLiteral("Yamada Taro"));
    QTest::keyClick(popup->edit(), Qt::Key_Return);
    QVERIFY(record_->listEditor() == nullptr);
    QCOMPARE(Field(record_->editBuffer(), kFieldList), std::u16string(u"Yamada Taro (J)"));
    QVERIFY(Control(kFieldTitle)->hasFocus());

    OpenWindow(3);
    Control(kFieldAuthors)->setFocus();
    QTest::keyClick(Control(kFieldAuthors), Qt::Key_Tab);
    QVERIFY(record_->listEditor() == nullptr);
    QVERIFY(Control(kFieldTitle)->hasFocus());
  }

  // Field order as a table.
  void fieldOrder_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("memo");
    QTest::addColumn<bool>("back");
    QTest::addColumn<int>("next");
    QTest::newRow("keywords to comment") << 5 << kPanelComment << kMemoHidden << false << 6;
    QTest::newRow("keywords to note") << 5 << kPanelNote << kMemoHidden << false << 11;
    QTest::newRow("comment to memo row") << 6 << kPanelComment << kMemoOwnRow << false << 10;
    QTest::newRow("comment wraps") << 6 << kPanelComment << kMemoHidden << false << 1;
    QTest::newRow("memo row wraps") << 10 << kPanelComment << kMemoOwnRow << false << 1;
    QTest::newRow("note wraps") << 11 << kPanelNote << kMemoInPanel << false << 1;
    QTest::newRow("author back to note") << 1 << kPanelNote << kMemoInPanel << true << 11;
    QTest::newRow("author back to memo row") << 1 << kPanelComment << kMemoOwnRow << true << 10;
    QTest::newRow("title back") << 2 << kPanelComment << kMemoHidden << true << 1;
    QTest::newRow("memo row back to panel") << 10 << kPanelNote << kMemoOwnRow << true << 11;
    QTest::newRow("list has none") << 7 << kPanelComment << kMemoHidden << false << -1;
  }
  void fieldOrder() {
    QFETCH(int, from);
    QFETCH(int, panel);
    QFETCH(int, memo);
    QFETCH(bool, back);
    QFETCH(int, next);
    FieldOrderState s;
    s.panelState = panel;
    s.memoPlacement = memo;
    QCOMPARE(GetNextFieldIndex(s, from, back), next);
  }

  // The Alt map as a table.
  void altMap_data() {
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("command");
    QTest::newRow("B") << QChar('B') << 0 << kCmdBackward;
    QTest::newRow("f") << QChar('f') << 0 << kCmdForward;
    QTest::newRow("V") << QChar('V') << 0 << kCmdSaveRecord;
    QTest::newRow("W") << QChar('W') << 0 << kCmdNewRecord;
    QTest::newRow("X") << QChar('X') << 0 << kCmdExit;
    QTest::newRow("D") << QChar('D') << 0 << kCmdDateEditor;
    QTest::newRow("A") << QChar('A') << 1 << 0;
    QTest::newRow("T") << QChar('T') << 2 << 0;
    QTest::newRow("S") << QChar('S') << 3 << 0;
    QTest::newRow("Y") << QChar('Y') << 4 << 0;
    QTest::newRow("K") << QChar('K') << 5 << 0;
    QTest::newRow("C") << QChar('C') << 6 << 0;
    QTest::newRow("L") << QChar('L') << -1 << 0;
    QTest::newRow("G") << QChar('G') << 8 << 0;
    QTest::newRow("R") << QChar('R') << -1 << 0;
    QTest::newRow("M") << QChar('M') << 10 << 0;
    QTest::newRow("N") << QChar('N') << 11 << 0;
    QTest::newRow("U") << QChar('U') << 12 << 0;
    QTest::newRow("Q") << QChar('Q') << -1 << 0;
  }
  void altMap() {
    QFETCH(QChar, letter);
    QFETCH(int, result);
    QFETCH(int, command);
    int got = 0;
    QCOMPARE(MapFieldMnemonic(letter.unicode(), got), result);
    if (result == 0) QCOMPARE(got, command);
  }

  // The panel switch as a table.
  void panelSwitch_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("memo");
    QTest::addColumn<bool>("note");
    QTest::addColumn<int>("next");
    QTest::newRow("comment, memo in panel") << 0 << kMemoInPanel << false << 1;
    QTest::newRow("comment, note") << 0 << kMemoHidden << true << 2;
    QTest::newRow("comment alone") << 0 << kMemoOwnRow << false << 0;
    QTest::newRow("memo, note") << 1 << kMemoInPanel << true << 2;
    QTest::newRow("memo, no note") << 1 << kMemoInPanel << false << 0;
    QTest::newRow("note") << 2 << kMemoInPanel << true << 0;
  }
  void panelSwitch() {
    QFETCH(int, state);
    QFETCH(int, memo);
    QFETCH(bool, note);
    QFETCH(int, next);
    QCOMPARE(NextPanelState(state, memo, note), next);
  }

  // Alt+M, N, C switch the panel to a panel field; a field not on screen beeps.
  void altLetterSwitchesPanel() {
    OpenWindow(3, {0, 2, 1, 0}, QSize(900, 560));
    QCOMPARE(record_->memoPlacement(), kMemoInPanel);
    Control(kFieldTitle)->setFocus();
    QTest::keyClick(Control(kFieldTitle), Qt::Key_N, Qt::AltModifier);
    QCOMPARE(record_->panelState(), kPanelNote);
    QVERIFY(Control(kFieldNote)->hasFocus());
    QTest::keyClick(Control(kFieldNote), Qt::Key_M, Qt::AltModifier);
    QCOMPARE(record_->panelState(), kPanelMemo);
    QVERIFY(Control(kFieldMemo)->hasFocus());
    QTest::keyClick(Control(kFieldMemo), Qt::Key_U, Qt::AltModifier);  // UID is not shown
    QCOMPARE(beep_->count(), 1);
    record_->RunCommand(kCmdPanelSwitch);
    QCOMPARE(record_->panelState(), kPanelNote);
  }

  // Enter and Tab: defaults move the focus; dialog 147 with 510 and 512 stores
  // ReturnKey=0 and TabKey=0, after which Enter breaks the line, Ctrl+Enter moves
  // and Tab inserts a tab.
  void enterAndTabModes() {
    OpenWindow(3);
    Control(kFieldAuthors)->setFocus();
    QTest::keyClick(Control(kFieldAuthors), Qt::Key_Return);
    QVERIFY(Control(kFieldTitle)->hasFocus());
    QTest::keyClick(Control(kFieldTitle), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(Control(kFieldAuthors)->hasFocus());
    WhenDialog(QStringLiteral("QibSetSoftKeys"), [](QDialog* dlg) {
      QVERIFY(FindControl<QRadioButton>(dlg, kCtlEnterMoves)->isChecked());
      Click(dlg, kCtlEnterBreaks);
      Click(dlg, kCtlTabInserts);
      Click(dlg, kCtlOk);
    });
    record_->RunCommand(kCmdEnterTabKeys);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QCOMPARE(IsSoftKeyEnabled(ini_, kKeyCodeReturn), 0);
    QCOMPARE(IsSoftKeyEnabled(ini_, kKeyCodeTab), 0);
    SetControlText(Control(kFieldComment), QStringLiteral("ab"));
    Control(kFieldComment)->setFocus();
    SelectControlRange(Control(kFieldComment), 1, 0);
    QTest::keyClick(Control(kFieldComment), Qt::Key_Tab);
    QCOMPARE(Text(kFieldComment), QStringLiteral("a\tb"));
    QTest::keyClick(Control(kFieldComment), Qt::Key_Return);
    QCOMPARE(Text(kFieldComment), QStringLiteral("a\t\nb"));
    QVERIFY(Control(kFieldComment)->hasFocus());
    QTest::keyClick(Control(kFieldComment), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(Control(kFieldAuthors)->hasFocus());
    QCOMPARE(Field(record_->editBuffer(), kFieldComment), std::u16string(u"a\t\r\nb"));
  }

  // Decoration tags wrap the selection and leave it on the clipboard; without a
  // selection they are disabled and touch nothing; a tag that would not fit gives
  // message 10.
  void decorationTags() {
    OpenWindow(3);
    SetControlText(Control(kFieldTitle), QStringLiteral("a word b"));
    Control(kFieldTitle)->setFocus();
    auto menu = CommandMenu();
    record_->EnableRecordMenuItems(menu.get());
    for (int id : {kCmdItalicTag, kCmdBoldTag, kCmdUnderlineTag, kCmdCut, kCmdCopy})
      QVERIFY2(!MenuEnabled(menu.get(), id), qPrintable(QString::number(id)));
    record_->RunCommand(kCmdItalicTag);
    QCOMPARE(clipboard_->set_calls, 0);
    QCOMPARE(Text(kFieldTitle), QStringLiteral("a word b"));
    SelectControlRange(Control(kFieldTitle), 2, 4);
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(MenuEnabled(menu.get(), kCmdItalicTag));
    record_->RunCommand(kCmdItalicTag);
    QCOMPARE(Text(kFieldTitle), QStringLiteral("a <i>word</i> b"));
    QCOMPARE(clipboard_->content.text, std::u16string(u"<i>word</i>"));
    // UID holds 15 characters: "abcdefghijkl" in <u> </u> would be 19.
    OpenWindow(3, {0, 0, 0, 1});
    const int before = clipboard_->set_calls;
    SetControlText(Control(kFieldUid), QStringLiteral("abcdefghijkl"));
    Control(kFieldUid)->setFocus();
    SelectControlRange(Control(kFieldUid), 0, 12);
    record_->RunCommand(kCmdUnderlineTag);
    QCOMPARE(Text(kFieldUid), QStringLiteral("abcdefghijkl"));
    QCOMPARE(clipboard_->set_calls, before);
    QCOMPARE(Shown().back(), LoadMessageText(kMsgTextTooLong));
  }

  // Group: Review sets its bit, keeps the Japanese bit, marks field 8; Journal on
  // a record without a group bit changes nothing.
  void groupCombo() {
    OpenWindow(5);  // the Japanese record
    auto* combo = qobject_cast<QComboBox*>(Control(kFieldGroup));
    QCOMPARE(combo->count(), 7);
    combo->setCurrentIndex(1);
    record_->RunCommand(kCmdGroupChanged);
    QCOMPARE(static_cast<int>(RecordFlags(record_->editBuffer())), kGroupReview | kRecordJapanese);
    QCOMPARE(record_->editBuffer().changed, 1 << kFieldGroup);
    OpenWindow(3);
    combo = qobject_cast<QComboBox*>(Control(kFieldGroup));
    combo->setCurrentIndex(0);
    record_->RunCommand(kCmdGroupChanged);
    QCOMPARE(record_->editBuffer().changed, 0);
  }

  // Remark strings: "", "A", "", "B" are stored packed; the combo offers them and
  // one empty entry.
  void remarkStringsDialog() {
    OpenWindow(3, {1, 0, 0, 0});
    WhenDialog(QStringLiteral("QibSetRemarkString"), [](QDialog* dlg) {
      const char* texts[8] = {"", "A", "", "B", "", "", "", ""};
      for (int i = 0; i < 8; ++i) FindControl<QLineEdit>(dlg, kCtlRemarkFirst + i)->setText(QString::fromLatin1(texts[i]));
      Click(dlg, kCtlOk);
    });
    record_->RunCommand(kCmdRemarkStrings);
    RemarkStrings read, defaults;
    defaults[0] = u"Copied";
    defaults[1] = u"Not Copied";
    defaults[2] = u"Z";
    GetRemarkStrings(ini_, read, defaults);
    QCOMPARE(read[0], std::u16string(u"A"));
    QCOMPARE(read[1], std::u16string(u"B"));
    for (int i = 2; i < 8; ++i) QCOMPARE(read[i], std::u16string());
    auto* combo = qobject_cast<QComboBox*>(Control(kFieldRemark));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QString());
    // Leaving the combo stores its text as the Remark.
    combo->setEditText(QStringLiteral("B"));
    record_->RunCommand(kCmdRemarkLeft);
    QCOMPARE(Field(record_->editBuffer(), kFieldRemark), std::u16string(u"B"));
    QVERIFY(record_->editBuffer().changed & (1 << kFieldRemark));
  }

  // A 16-character user group is stored as 13 and shown as "1:" + those 13.
  void extraGroupDialog() {
    OpenWindow(3);
    WhenDialog(QStringLiteral("QibSetExtraGroup"), [](QDialog* dlg) {
      FindControl<QLineEdit>(dlg, kCtlExtraGroupFirst)->setText(QStringLiteral("ABCDEFGHIJKLMNOP"));
      Click(dlg, kCtlOk);
    });
    record_->RunCommand(kCmdUserGroups);
    ExtraGroups groups;
    GetExtraGroups(ini_, groups, 40);
    QCOMPARE(groups[0], std::u16string(u"ABCDEFGHIJKLM"));
    auto* combo = qobject_cast<QComboBox*>(Control(kFieldGroup));
    QCOMPARE(combo->count(), 8);
    QCOMPARE(combo->itemText(7), QStringLiteral("1:ABCDEFGHIJKLM"));
  }

  // Menu enabling: an empty list grays the jump and search items and New; a new
  // record grays New, Select, the duplicate check and number writing.
  void menuEnabling() {
    OpenWindow(3);
    auto menu = CommandMenu();
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(MenuEnabled(menu.get(), kCmdJump));
    QVERIFY(MenuEnabled(menu.get(), kCmdNewRecord));
    record_->RunCommand(kCmdNewRecord);
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(MenuEnabled(menu.get(), kCmdJump));
    for (int id : {kCmdNewRecord, kCmdSelect, kCmdRecordDuplicateCheck, kCmdWriteNumber})
      QVERIFY2(!MenuEnabled(menu.get(), id), qPrintable(QString::number(id)));
    // An empty database.
    window_.reset();
    DatabaseState empty;
    CreateDatabaseOptions o;
    o.blockSize = kMainBlockSizeSmall;
    QCOMPARE(CreateDatabase(nullptr, empty, dir_->File("Empty.qib"), o), 1);
    window_ = std::make_unique<QWidget>();
    auto* record = new QibRecord(window_.get(), empty, ini_, {}, {}, 1, true);
    record->RunCommand(kCmdNewRecord);
    record->EnableRecordMenuItems(menu.get());
    for (int id : {84, 88, 89, 90, 91, 92, 93, 95, 153, 154, 169, 87, 100, 165, 176})
      QVERIFY2(!MenuEnabled(menu.get(), id), qPrintable(QString::number(id)));
    QVERIFY(MenuEnabled(menu.get(), kCmdSaveRecord));
    window_.reset();
    CloseDatabaseFiles(empty);
  }

  // Commands whose work is not in this build are disabled and do nothing.
  void unavailableCommandsAreDisabled() {
    OpenWindow(3);
    auto menu = CommandMenu();
    record_->EnableRecordMenuItems(menu.get());
    for (int id : {kCmdUtilityPlugin,
                   kCmdFind})
      QVERIFY2(!MenuEnabled(menu.get(), id), qPrintable(QString::number(id)));
    TypeAtEnd(kFieldTitle, QStringLiteral("Z"));
    record_->RunCommand(kCmdUtilityPlugin);
    QVERIFY(box_->calls().empty());
    QCOMPARE(Text(kFieldTitle), QStringLiteral("Fourth titleZ"));
  }

  // A read-only database: Save gives message 5 with the path, files unchanged;
  // so does New record.
  void readOnlyDatabase() {
    CloseDatabaseFiles(*db_);
    db_ = std::make_unique<DatabaseState>();
    db_->file.chosenPath = dir_->File("Test.qib");
    QCOMPARE(OpenDatabase(nullptr, *db_, kBlockModeReadOnly), kOpenDatabase);
    const std::string mainBefore = ReadBytes(MainPath());
    OpenWindow(3);
    TypeAtEnd(kFieldTitle, QStringLiteral("R"));
    box_->Answer(kIdYes);
    record_->RunCommand(kCmdSaveRecord);
    const std::u16string readOnly = FormatMessageText(LoadMessageText(kMsgReadOnlyFile), {db_->file.main.path});
    QCOMPARE(Shown(), (std::vector<std::u16string>{LoadMessageText(kMsgSaveChangedRecord), readOnly}));
    QVERIFY(ReadBytes(MainPath()) == mainBefore);
    box_->ClearCalls();
    record_->RunCommand(kCmdNewRecord);
    QCOMPARE(Shown(), std::vector<std::u16string>{readOnly});
    QCOMPARE(record_->newRecordPending(), 0);
  }

  // A failed write keeps the edits: message 4, and a second Save writes them.
  void writeFailureKeepsEdits() {
    OpenWindow(3);
    TypeAtEnd(kFieldTitle, QStringLiteral(" kept"));
    ReopenMain(FileOpen::kRead);
    box_->Answer(kIdYes);
    record_->RunCommand(kCmdSaveRecord);
    QCOMPARE(Shown(), (std::vector<std::u16string>{LoadMessageText(kMsgSaveChangedRecord), LoadMessageText(kMsgWriteFailed)}));
    QCOMPARE(Text(kFieldTitle), QStringLiteral("Fourth title kept"));
    QVERIFY(record_->editBuffer().changed & (1 << kFieldTitle));
    QCOMPARE(record_->editBuffer().recordNumber, 4);
    QCOMPARE(record_->currentRow(), 3);
    ReopenMain(FileOpen::kReadWrite);
    box_->ClearCalls();
    box_->Answer(kIdYes);
    record_->RunCommand(kCmdSaveRecord);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgSaveChangedRecord)});
    RecordBuffer stored;
    QCOMPARE(ReadRecord(*db_, stored, 4), 0);
    QCOMPARE(Field(stored, kFieldTitle), std::u16string(u"Fourth title kept"));
    QCOMPARE(record_->editBuffer().changed, 0);
  }

  // The same for a new record, which is then listed once.
  void newRecordWriteFailureRetries() {
    OpenWindow(3);
    record_->RunCommand(kCmdNewRecord);
    QTest::keyClicks(Control(kFieldAuthors), QStringLiteral("New N"));
    ReopenMain(FileOpen::kRead);
    box_->Answer(kIdYes);
    record_->RunCommand(kCmdSaveRecord);
    QCOMPARE(Shown(), (std::vector<std::u16string>{LoadMessageText(kMsgSaveNewRecord), LoadMessageText(kMsgWriteFailed)}));
    QCOMPARE(record_->newRecordPending(), 1);
    QCOMPARE(Text(kFieldAuthors), QStringLiteral("New N"));
    QCOMPARE(static_cast<int>(db_->file.main.header.blocksInUse), 8);
    QCOMPARE(db_->list.listLength, 7);
    ReopenMain(FileOpen::kReadWrite);
    box_->Answer(kIdYes);
    record_->RunCommand(kCmdSaveRecord);
    QCOMPARE(static_cast<int>(db_->file.main.header.blocksInUse), 9);
    QCOMPARE(db_->list.listLength, 8);
    QCOMPARE(static_cast<int>(db_->list.order[8]), 9);
    QCOMPARE(record_->newRecordPending(), 0);
    RecordBuffer stored;
    QCOMPARE(ReadRecord(*db_, stored, 9), 0);
    QCOMPARE(Field(stored, kFieldAuthors), std::u16string(u"New N"));
    // The file holds nine blocks after the header: the failed append left none behind.
    QCOMPARE(ReadBytes(MainPath()).size(), size_t{10 * 2048});
  }

  // Forward at the last row and Backward at the first beep; command 51 with No
  // shows the stored record again.
  void rowsAndSaveRequest() {
    OpenWindow(7);
    record_->RunCommand(kCmdForward);
    QCOMPARE(beep_->count(), 1);
    QCOMPARE(record_->currentRow(), 7);
    record_->RunCommand(kCmdBackward);
    QCOMPARE(record_->currentRow(), 6);
    QCOMPARE(listRows_.back(), (std::pair<int, int>{6, 2}));
    TypeAtEnd(kFieldTitle, QStringLiteral("-"));
    box_->Answer(kIdNo);
    record_->RunCommand(kCmdSaveIfModified);
    QCOMPARE(Text(kFieldTitle), QStringLiteral("Seventh title"));
    QCOMPARE(record_->editBuffer().recordNumber, 7);
    QCOMPARE(record_->editBuffer().changed, 0);
  }

  // Command 84: "#5" in the selection jumps to record 5's row; a record not in the
  // list gives message 169.
  void jumpBySelection() {
    OpenWindow(1);
    SetControlText(Control(kFieldComment), QStringLiteral("see [#5 and #3"));
    Control(kFieldComment)->setFocus();
    SelectControlRange(Control(kFieldComment), 4, 3);
    record_->RunCommand(kCmdJump);
    QCOMPARE(record_->currentRow(), 4);
    QCOMPARE(record_->editBuffer().recordNumber, 5);
    QCOMPARE(jumps_, std::vector<int>{5});
    SetControlText(Control(kFieldComment), QStringLiteral("#3"));
    Control(kFieldComment)->setFocus();
    SelectControlRange(Control(kFieldComment), 0, 2);
    record_->RunCommand(kCmdJump);
    QCOMPARE(Shown().back(), LoadMessageText(kMsgBadNumber));
    QCOMPARE(record_->currentRow(), 4);
    QCOMPARE(ParseJumpSelection(u"  #12 x"), 12);
    QCOMPARE(ParseJumpSelection(u"x#12"), 0);
  }

  // Command 172 puts the record ID on the clipboard; a new record has none yet.
  void recordIdToClipboard() {
    OpenWindow(3);
    record_->RunCommand(kCmdRecordIdToClipboard);
    QCOMPARE(clipboard_->content.text, std::u16string(u"Test00004"));
    record_->RunCommand(kCmdNewRecord);
    record_->RunCommand(kCmdRecordIdToClipboard);
    QCOMPARE(Shown().back(), LoadMessageText(kMsgRecordIdNotYetFixed));
    QCOMPARE(clipboard_->set_calls, 1);
  }

  // Split markers: 143 appends CR LF and the title marker to Title and selects it.
  void splitMarkerInput() {
    OpenWindow(3);
    Control(kFieldAuthors)->setFocus();
    record_->RunCommand(kCmdBookTitleInput);
    QCOMPARE(Text(kFieldTitle), QStringLiteral("Fourth title\n(In)"));
    QCOMPARE(SelectedControlText(Control(kFieldTitle)), QStringLiteral("(In)"));
    Control(kFieldSource)->setFocus();
    QCOMPARE(Field(record_->editBuffer(), kFieldTitle), std::u16string(u"Fourth title\r\n(In)"));
    record_->RunCommand(kCmdListInput);
    QCOMPARE(Shown().back(), LoadMessageText(kMsgNotJapaneseRecord));
  }

  // Layout relations: Year right of Source; ShowMemo=3 in a tall frame gives Memo
  // its own row below the panel; Remark and UID both on and fitting are both shown.
  void layoutRelations() {
    OpenWindow(3, {1, 3, 1, 1}, QSize(1000, 900));
    const RecordLayout& l = record_->layout();
    QVERIFY(l.fields[kFieldYear].left() > l.fields[kFieldSource].right());
    QCOMPARE(l.fields[kFieldYear].top(), l.fields[kFieldSource].top());
    QVERIFY(l.fields[kFieldTitle].top() > l.fields[kFieldAuthors].bottom());
    QCOMPARE(record_->memoPlacement(), kMemoOwnRow);
    QVERIFY(l.fields[kFieldMemo].top() > l.panel.bottom());
    QVERIFY(l.panel.height() >= 5 * l.lineHeight);
    QVERIFY(l.buttons[0].top() > l.fields[kFieldMemo].bottom());
    QVERIFY(Control(kFieldMemo)->isVisible());
    QVERIFY(Control(kFieldRemark)->isVisible());
    QVERIFY(Control(kFieldUid)->isVisible());
    QVERIFY(l.uidEdit.left() > l.remarkCombo.right());
    // A short frame shares the panel between Comment and Memo.
    OpenWindow(3, {1, 3, 1, 1}, QSize(1000, 500));
    QCOMPARE(record_->memoPlacement(), kMemoInPanel);
    QVERIFY(!Control(kFieldMemo)->isVisible());
    // Too narrow for both: the one toggled last stays.
    OpenWindow(3, {1, 0, 0, 1, kToggledRemark}, QSize(640, 560));
    QCOMPARE(record_->layout().showRemark, 1);
    QCOMPARE(record_->layout().showUid, 0);
  }

  // A new record needs 4 KB free on the database's drive: message 1 otherwise, and
  // the window stays on the record it showed.
  void newRecordNeedsDiskSpace() {
    OpenWindow(3);
    SetDiskSpaceHook([](const std::string&, uint64_t& units, uint64_t& bytes) {
      units = 3;
      bytes = 1024;
      return 0;
    });
    record_->RunCommand(kCmdNewRecord);
    SetDiskSpaceHook({});
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgDiskFull)});
    QCOMPARE(record_->newRecordPending(), 0);
    QCOMPARE(record_->currentRow(), 3);
    QCOMPARE(Pane(kIdPaneName), QStringLiteral("    4"));
    // The database's own hook answers first.
    db_->hooks.freeDiskSpaceKb = [](std::u16string_view) { return int64_t{100}; };
    record_->RunCommand(kCmdNewRecord);
    QCOMPARE(record_->newRecordPending(), 1);
  }

  // RichEditControl=2 builds the multi-line fields as plain-text QTextEdits.
  void richEditFields() {
    WriteProfileString(kSecRecordDisplay, kKeyRichEditControl, u"2", ini_);
    QCOMPARE(IsRichEditControlEnabled(ini_), 1);
    OpenWindow(3);
    auto* title = qobject_cast<QTextEdit*>(Control(kFieldTitle));
    QVERIFY(title != nullptr);
    QVERIFY(!title->acceptRichText());
    QCOMPARE(Text(kFieldTitle), QStringLiteral("Fourth title"));
    TypeAtEnd(kFieldTitle, QStringLiteral(" <b>x</b>"));
    Control(kFieldSource)->setFocus();
    QCOMPARE(Field(record_->editBuffer(), kFieldTitle), std::u16string(u"Fourth title <b>x</b>"));
  }

  // Buttons: Tab cycles New, Backward, Forward, Save, Exit; Enter runs the button;
  // Page Down moves forward; Esc in a field focuses Exit.
  void buttonKeys() {
    OpenWindow(3);
    Control(kFieldTitle)->setFocus();
    QTest::keyClick(Control(kFieldTitle), Qt::Key_Escape);
    QWidget* exit = record_->Button(kCmdExit);
    QVERIFY(exit->hasFocus());
    QTest::keyClick(exit, Qt::Key_Tab);
    QVERIFY(record_->Button(kCmdNewRecord)->hasFocus());
    QTest::keyClick(record_->Button(kCmdNewRecord), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(exit->hasFocus());
    QTest::keyClick(exit, Qt::Key_PageDown);
    QCOMPARE(record_->currentRow(), 4);
    QWidget* backward = record_->Button(kCmdBackward);
    backward->setFocus();
    QTest::keyClick(backward, Qt::Key_Return);
    QCOMPARE(record_->currentRow(), 3);
  }

  // The field context menu offers the marker items of its field; the List popup's none.
  void fieldContextMenus() {
    auto ids = [](int field) {
      QMenu menu;
      FillFieldContextMenu(&menu, field);
      QList<int> out;
      for (QAction* a : menu.actions())
        if (!a->isSeparator()) out << a->objectName().mid(4).toInt();
      return out;
    };
    const QList<int> common = {132, 133, 134, 135, 162, 163, 164, 158, 161};
    QCOMPARE(ids(kFieldAuthors), common + QList<int>({142}));
    QCOMPARE(ids(kFieldTitle), common + QList<int>({143}));
    QCOMPARE(ids(kFieldSource), common + QList<int>({144, 146}));
    QCOMPARE(ids(kFieldComment), common + QList<int>({146}));
    QCOMPARE(ids(kFieldList), common);
    // The items read as the record frame's menu items of the same commands.
    QMenu menu;
    FillFieldContextMenu(&menu, kFieldSource);
    QStringList texts;
    for (QAction* a : menu.actions())
      if (!a->isSeparator()) texts << a->text();
    QCOMPARE(texts, QStringList({QStringLiteral("元に戻す(&U)\tCtrl+Z"), QStringLiteral("切り取り(&H)\tCtrl+X"),
                                 QStringLiteral("ｺﾋﾟｰ(&C)\tCtrl+C"), QStringLiteral("貼り付け(&P)\tCtrl+V"),
                                 QStringLiteral("文字修飾ﾀｸﾞ ｲﾀﾘｯｸ(&I)"),
                                 QStringLiteral("\u3000\u3000〃\u3000\u3000\u3000太字(&B)"),
                                 QStringLiteral("\u3000\u3000〃\u3000\u3000\u3000下線(&U)"),
                                 QStringLiteral("辞書(&D)\tCtrl+D"), QStringLiteral("文字ﾃｰﾌﾞﾙ(&T)\tCtrl+T"),
                                 QStringLiteral("特殊ﾍﾟｰｼﾞ入力"), QStringLiteral("一般分割ﾏｰｶｰ入力")}));
  }

  // A file dropped on a field commits the field and is never inserted as text.
  void fileDropOnField() {
    OpenWindow(3);
    TypeAtEnd(kFieldComment, QStringLiteral("typed"));
    auto* comment = qobject_cast<QPlainTextEdit*>(Control(kFieldComment));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/paper.pdf"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(comment->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(comment->viewport(), &drop);
    QCOMPARE(Text(kFieldComment), QStringLiteral("typed"));
    QCOMPARE(Field(record_->editBuffer(), kFieldComment), std::u16string(u"typed"));
  }

  // Command 159 switches the automatic dictionary and stores DicService.
  void autoDictionarySwitch() {
    OpenWindow(3);
    auto menu = CommandMenu();
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(!MenuChecked(menu.get(), kCmdAutoDictionary));
    record_->RunCommand(kCmdAutoDictionary);
    QCOMPARE(GetDicService(ini_), 1);
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(MenuChecked(menu.get(), kCmdAutoDictionary));
    record_->RunCommand(kCmdAutoDictionary);
    QCOMPARE(GetDicService(ini_), 0);
  }

  // Alt+letter runs once: Alt+B from a field moves back one row, not two; the
  // buttons show their mnemonics without taking them.
  void altLetterRunsOnce() {
    OpenWindow(3);
    Control(kFieldTitle)->setFocus();
    QTest::keyClick(Control(kFieldTitle), Qt::Key_B, Qt::AltModifier);
    QCOMPARE(record_->currentRow(), 2);
    QVERIFY(qobject_cast<QPushButton*>(record_->Button(kCmdBackward))->shortcut().isEmpty());
    QCOMPARE(qobject_cast<QPushButton*>(record_->Button(kCmdBackward))->text(), QStringLiteral(" &Backward "));
    QTest::keyClick(record_->Button(kCmdBackward), Qt::Key_F, Qt::AltModifier);
    QCOMPARE(record_->currentRow(), 3);
    // Alt+D names the date editor: it opens once.
    Control(kFieldSource)->setFocus();
    int editors = 0;
    WhenDialog(QStringLiteral("QibEditDate"), [&editors](QDialog* d) {
      ++editors;
      d->reject();
    });
    QTest::keyClick(Control(kFieldSource), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(editors, 1);
    QCOMPARE(beep_->count(), 0);
  }

  // Eight remark choices leave no empty entry; an empty first user group hides
  // all three; the group names without their prefix.
  void comboEntries() {
    RemarkStrings eight;
    for (int i = 0; i < 8; ++i) eight[i] = u"R" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    SaveRemarkStrings(ini_, eight);
    ExtraGroups extras = {u"", u"Second", u"Third"};
    SaveExtraGroups(ini_, extras);
    OpenWindow(3, {1, 0, 0, 0});
    QCOMPARE(qobject_cast<QComboBox*>(Control(kFieldRemark))->count(), 8);
    QCOMPARE(qobject_cast<QComboBox*>(Control(kFieldGroup))->count(), 7);
    GroupNameTable groups;
    groups.names[7] = u"1:Mine";
    QCOMPARE(GetGroupName(groups, 7, true), std::u16string(u"Mine"));
    QCOMPARE(GetGroupName(groups, 7, false), std::u16string(u"1:Mine"));
    QCOMPARE(GetGroupName(groups, 1, true), std::u16string(u"Review"));
    QCOMPARE(GetGroupName(groups, 10, false), std::u16string());
  }

  // 173 puts the stored record on the clipboard as "TransferFile" text; 174 asks
  // message 24, copies the record first, then empties every field and marks all
  // of them changed; Cancel changes nothing; a new record has nothing to erase.
  void copyAndEraseRecord() {
    OpenWindow(3);
    record_->RunCommand(kCmdCopyRecord);
    QVERIFY(IsTransferFileText(clipboard_->content.text));
    QVERIFY(clipboard_->content.text.find(u"Fourth title") != std::u16string::npos);
    clipboard_->content = ClipboardContent();
    box_->Answer(kIdCancel);
    record_->RunCommand(kCmdEraseRecord);
    QCOMPARE(box_->calls().back().buttons, MessageButtons::kOkCancel);
    QCOMPARE(Text(kFieldTitle), QStringLiteral("Fourth title"));
    QVERIFY(clipboard_->content.text.empty());
    box_->Answer(kIdOk);
    record_->RunCommand(kCmdEraseRecord);
    QCOMPARE(Shown().back(), LoadMessageText(kMsgEraseAllData));
    QVERIFY(IsTransferFileText(clipboard_->content.text));
    QVERIFY(clipboard_->content.text.find(u"Smith J, Doe R") != std::u16string::npos);
    for (int f = 0; f < kFieldCount; ++f) QCOMPARE(Field(record_->editBuffer(), f), std::u16string());
    QCOMPARE(static_cast<int>(RecordFlags(record_->editBuffer())), 0);
    QCOMPARE(record_->editBuffer().changed, kAllFieldsChanged);
    QCOMPARE(Text(kFieldAuthors), QString());
    QCOMPARE(Pane(kDatePaneName), QString());
    // A new record: 174 is disabled and beeps.
    box_->Answer(kIdNo);
    record_->RunCommand(kCmdNewRecord);
    auto menu = CommandMenu();
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(!MenuEnabled(menu.get(), kCmdEraseRecord));
    QVERIFY(MenuEnabled(menu.get(), kCmdCopyRecord));
    record_->RunCommand(kCmdEraseRecord);
    QCOMPARE(beep_->count(), 1);
  }

  // 175 asks message 25 and shows the pasted record with every field marked
  // changed, while the saved copy stays the stored record: saving replaces record
  // 4's keys with exactly the pasted record's, and nothing typed before is indexed.
  void pasteRecordKeepsStoredCopy() {
    OpenWindow(3);
    clipboard_->content.has_text = true;
    clipboard_->content.text = u"TransferFile 1 5 Test.qib";
    auto menu = CommandMenu();
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(MenuEnabled(menu.get(), kCmdPasteRecord));
    SetControlText(Control(kFieldAuthors), QStringLiteral("Zed Z"));
    Control(kFieldAuthors)->setFocus();
    QTest::keyClick(Control(kFieldAuthors), Qt::Key_Tab);
    QCOMPARE(Field(record_->editBuffer(), kFieldAuthors), std::u16string(u"Zed Z"));
    pasteFrom_ = 5;
    box_->Answer(kIdOk);
    record_->RunCommand(kCmdPasteRecord);
    QCOMPARE(Shown(), std::vector<std::u16string>{LoadMessageText(kMsgCopyFromClipboard)});
    QCOMPARE(Text(kFieldAuthors), QStringLiteral("Jones K, Lee M"));
    QCOMPARE(Text(kFieldUid), QStringLiteral("Y5"));
    QCOMPARE(record_->editBuffer().changed, kAllFieldsChanged);
    QCOMPARE(record_->editBuffer().recordNumber, 4);
    QCOMPARE(Field(record_->savedBuffer(), kFieldAuthors), std::u16string(u"Smith J, Doe R"));
    box_->Answer(kIdYes);
    record_->RunCommand(kCmdSaveRecord);
    QCOMPARE(Shown().back(), LoadMessageText(kMsgSaveChangedRecord));
    std::vector<std::u16string> keys4, keys5;
    for (const auto& [key, r] : RecordTestIndexKeys(*db_)) {
      if (key.rfind(u"!", 0) == 0) continue;  // duplicate-check keys differ by UID
      if (r == 4) keys4.push_back(key);
      if (r == 5) keys5.push_back(key);
    }
    QCOMPARE(keys4, keys5);
    QVERIFY(std::find(keys4.begin(), keys4.end(), u"Jones K") != keys4.end());
    RecordBuffer stored;
    QCOMPARE(ReadRecord(*db_, stored, 4), 0);
    QCOMPARE(Field(stored, kFieldTitle), std::u16string(u"Fifth title"));
    // A paste that reads nothing shows the stored record again.
    pasteFrom_ = 0;
    box_->Answer(kIdOk);
    record_->RunCommand(kCmdPasteRecord);
    QCOMPARE(record_->editBuffer().changed, 0);
    QCOMPARE(Text(kFieldTitle), QStringLiteral("Fifth title"));
  }

  // Command 165 checks the record in mode 0 and shows the similar record found; a
  // new record is checked in mode -1 (shown only) before it is stored.
  void duplicateChecks() {
    OpenWindow(3);
    duplicateOf_ = 5;
    record_->RunCommand(kCmdRecordDuplicateCheck);
    QCOMPARE(checks_.size(), size_t{1});
    QCOMPARE(checks_[0], (std::array<int, 3>{0, 3, 1}));
    QCOMPARE(record_->currentRow(), 4);
    QCOMPARE(record_->editBuffer().recordNumber, 5);
    record_->RunCommand(kCmdNewRecord);
    auto menu = CommandMenu();
    record_->EnableRecordMenuItems(menu.get());
    QVERIFY(!MenuEnabled(menu.get(), kCmdRecordDuplicateCheck));
    QTest::keyClicks(Control(kFieldAuthors), QStringLiteral("Dup D"));
    box_->Answer(kIdYes);
    record_->RunCommand(kCmdSaveRecord);
    QCOMPARE(checks_.size(), size_t{2});
    QCOMPARE(checks_[1], (std::array<int, 3>{-1, 0, 0}));
    QCOMPARE(static_cast<int>(db_->file.main.header.blocksInUse), 9);
  }

  // Screenshots of the window on the Japanese record, with the List popup, and of
  // QibRecordConfirmation.
  void screenshots() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    OpenWindow(5, {1, 3, 1, 1}, QSize(960, 760));
    QTest::qWait(50);
    QVERIFY(window_->grab().save(folder + QStringLiteral("/record_japanese.png")));
    Control(kFieldAuthors)->setFocus();
    QTest::keyClick(Control(kFieldAuthors), Qt::Key_Tab);
    QVERIFY(record_->listEditor() != nullptr);
    QTest::keyClicks(record_->listEditor()->edit(), QStringLiteral("Yamada Taro"));
    QTest::qWait(50);
    QVERIFY(window_->grab().save(folder + QStringLiteral("/record_listedit.png")));
    WhenDialog(QStringLiteral("QibRecordConfirmation"), [folder](QDialog* dlg) {
      dlg->setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 10));
      dlg->adjustSize();
      QVERIFY(dlg->grab().save(folder + QStringLiteral("/record_confirmation.png")));
      Click(dlg, kCtlCancel);
    });
    record_->RunCommand(kCmdSaveConfirmation);
  }
};

QTEST_MAIN(RecordWindowTest)
#include "qttest_record.moc"
