// The storage dialogs driven end to end on a real database in a temporary folder:
// QibCreate writes a new database, the PRTListUp chooser picks a partial file that
// is then loaded, the save dialogs write partial files, QibRestoreRecord and
// QibRestoreSerial bring deleted records back, and QibSortLink stores, loads and
// clears the stored order. Message boxes and the save dialog are scripted.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/deleterestore.h"
#include "storage/fields.h"
#include "settings/folders.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "storage/recordstore.h"
#include "tests/qt_dialog_driver.h"
#include "tests/storage/storage_bytes.h"
#include "storage/storageconst.h"
#include "storage/storedorder.h"
#include "storage/ui/createdialog.h"
#include "core/ui/dialogids.h"
#include "storage/ui/partialdialogs.h"
#include "storage/ui/restoredialogs.h"
#include "storage/ui/sortlinkdialog.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/scripted_hooks.h"
#include "platform/qt/qtext.h"

using namespace qib;

namespace {


using testing::Click;
using testing::CloseModal;
using testing::Control;
using testing::When;
using testing::WhenDialog;

// Accepts a QString path and passes it on to testing::ReadBytes as a narrow string.
std::string ReadBytes(const QString& path) { return testing::ReadBytes(path.toStdString()); }
using testing::ListOrder;
using testing::TextAt;
using testing::Word;
// Adds the given record numbers to the list's selection, in the order given.
void Select(DatabaseState& state, std::initializer_list<int> records) { testing::SelectRecords(state, records); }

// What one radio button or check box of a dialog must show.
struct ButtonExpect {
  int id;
  // A UTF-16 literal, converted with ToQString before it is compared.
  const char16_t* text;
  bool enabled;
  bool checked;
};
// QVERIFY and QCOMPARE return only from this helper when they fail, so a caller must check
// QTest::currentTestFailed itself before going on.
void CheckButtons(QWidget* dlg, std::initializer_list<ButtonExpect> expected) {
  for (const ButtonExpect& e : expected) {
    auto* button = Control<QAbstractButton>(dlg, e.id);
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), ToQString(e.text));
    QCOMPARE(button->isEnabled(), e.enabled);
    QCOMPARE(button->isChecked(), e.checked);
  }
}

// The position the dialog takes when it centres itself.
QPoint ExpectedCentre(QWidget* dlg) {
  // Falls back to the primary screen when the dialog has no screen yet; it uses the frame size so
  // the point is computed the same way CentredDialogPoint places the dialog.
  QScreen* screen = dlg->screen() ? dlg->screen() : QGuiApplication::primaryScreen();
  return CentredDialogPoint(screen->geometry(), dlg->frameGeometry().size());
}

}  // namespace

// Each slot starts with init, which empties the temporary folder, and ends with cleanup, which
// closes any database the slot left open.
class StorageDialogsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::unique_ptr<DatabaseState> state_;

  QString Path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
  std::u16string U(const QString& name) const { return Path(name).toStdU16String(); }

  // A new database Test.qib with `count` records "Author N" / "Title N" / 19NN.
  void MakeDatabase(int count) {
    state_ = std::make_unique<DatabaseState>();
    QCOMPARE(CreateDatabase(nullptr, *state_, U("Test.qib"), CreateDatabaseOptions{}), 1);
    RecordBuffer empty;
    ClearRecordBuffer(empty, 1);
    for (int i = 1; i <= count; ++i) {
      RecordBuffer& b = state_->buffers->edit;
      ClearRecordBuffer(b, 1);
      // For i = 6 the fields are "AuthorG", "Title 6", "J Test 1: 6.", year "1916" and keyword
      // "kw6", which is exactly the text the restore preview is checked against.
      SetRecordField(b, u"Author" + std::u16string(1, static_cast<char16_t>(u'A' + i)), kFieldAuthors);
      SetRecordField(b, u"Title " + QString::number(i).toStdU16String(), kFieldTitle);
      SetRecordField(b, u"J Test 1: " + QString::number(i).toStdU16String() + u".", kFieldSource);
      SetRecordField(b, u"19" + QString::number(10 + i).toStdU16String(), kFieldYear);
      SetRecordField(b, u"kw" + QString::number(i).toStdU16String(), kFieldKeywords);
      QCOMPARE(SaveRecordIfChanged(nullptr, *state_, b, empty, 0, true, 0), 1);
    }
    // A newly saved record is shown in the list, so the list length equals `count`.
    QCOMPARE(state_->list.listLength, count);
  }

  void WritePartial(const QString& name, std::initializer_list<int> records, const char16_t* comment) {
    // The selection is cleared before and after the write, so the partial file holds only
    // `records`, and the caller goes on with nothing selected.
    ClearSelectionRecords(state_->list);
    state_->list.selectedCount = 0;
    Select(*state_, records);
    BlockFile file;
    QVERIFY(SetBlockFilePath(file, U(name)) >= 0);
    std::u16string_view c(comment);
    // The characters are copied without a terminator; an empty comment copies nothing at all.
    std::copy(c.begin(), c.end(), file.header.comment);
    QCOMPARE(WritePartialFile(nullptr, *state_, file, 0, false), 0);
    ClearSelectionRecords(state_->list);
    state_->list.selectedCount = 0;
  }

  void DeleteRecordNumber(int record) {
    // Maps the record number to its list position; the record must be shown (position above 0)
    // before DeleteRecord, which is checked to return 0, can remove it.
    int position = state_->list.positions[record];
    QVERIFY(position > 0);
    QCOMPARE(DeleteRecord(nullptr, *state_, position), 0);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
  }
  void cleanupTestCase() { SetClockHook({}); }

  void init() {
    QDir d(dir_.path());
    for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
  }
  void cleanup() {
    if (state_) CloseDatabase(nullptr, *state_, kCloseNoQuestions);
    state_.reset();
  }

  // ---- QibCreate ----

  void createDialogWritesTheChosenDatabase() {
    // The data folder is the temporary folder, and showHelp records every help topic requested, so
    // the test can check which topic each help request opened.
    FolderState folders;
    folders.dataFolder = dir_.path().toStdU16String();
    std::vector<int> helpTopics;
    folders.showHelp = [&helpTopics](int topic) { helpTopics.push_back(topic); };
    ScriptedFileDialog files;
    // The scripted save dialog answers "test.qib", while the create dialog shows "Test.qib", so
    // the chosen name is adjusted before it is shown.
    files.Choose(U("test.qib"));
    ScriptedMessageBox boxes;
    // Message box answers are used in order: Cancel for the first message 119, then OK for the
    // second.
    boxes.Answer(kIdCancel);  // the first OK is taken back at message 119
    boxes.Answer(kIdOk);
    bool sawDialog = false;
    WhenDialog(QStringLiteral("QibCreate"), [&](QDialog* dlg) {
      sawDialog = true;
      QCOMPARE(dlg->windowTitle(), QStringLiteral("文献ﾌｧｲﾙを新規に作成します"));
      QCOMPARE(dlg->pos(), ExpectedCentre(dlg));
      QCOMPARE(Control<QLabel>(dlg, kCtlCreateFolder)->text(), dir_.path());
      QCOMPARE(Control<QLabel>(dlg, kCtlCreateName)->text(), QStringLiteral("Test.qib"));
      CheckButtons(dlg, {
          {kCtlCreateSize1024, u"1024 bytes(&S)", false, false},
          {kCtlCreateSize2048, u"2048 bytes(&M)", true, false},
          {kCtlCreateSize4096, u"4096 bytes(&B)", true, true},
          {kCtlCreateAuthors, u"著者名(&A)", true, true},
          {kCtlCreateKeywords, u"ｷｲﾜｰﾄﾞ(&K)", true, true},
          {kCtlCreateVerify, u"二重登録ﾁｪｯｸ(&V)", true, true},
          {kCtlCreateKey15, u"15 文字(&1)", false, false},
          {kCtlCreateKey20, u"20 文字(&2)", true, true},
          {kCtlCreateKey25, u"25 文字(&3)", true, false},
          {kCtlCreateDateStamp, u"ﾚｺｰﾄﾞ更新のたびに今日の日付に日付を自動更新する(&D)", true, false},
          {kCtlCreateUidFirst, u"UIDの文字列を優先して二重登録ﾁｪｯｸのｲﾝﾃﾞｯｸｽ作成に使用する(&U)", true, false},
      });
      // Stops the handler here when CheckButtons failed, because that helper's own failures return
      // only from the helper itself.
      if (QTest::currentTestFailed()) return;
      QCOMPARE(Control<QLineEdit>(dlg, kCtlCreateComment)->maxLength(), 35);
      QVERIFY(Control<QPushButton>(dlg, kCtlCancel) != nullptr);
      // Help and F1 open topic 503.
      Click(dlg, kCtlHelp);
      QTest::keyClick(dlg, Qt::Key_F1);
      // The clicks choose 2048-byte blocks and 25-character keys, turn keywords off, and turn the
      // date stamp and UID-first options on; the comment becomes "abc".
      Click(dlg, kCtlCreateSize2048);
      Click(dlg, kCtlCreateKey25);
      Click(dlg, kCtlCreateKeywords);
      Click(dlg, kCtlCreateDateStamp);
      Click(dlg, kCtlCreateUidFirst);
      QTest::keyClicks(Control<QLineEdit>(dlg, kCtlCreateComment), QStringLiteral("abc"));
      Click(dlg, kCtlOk);
      QVERIFY(dlg->isVisible());  // message 119 answered Cancel: the dialog stays
      Click(dlg, kCtlOk);
    });
    state_ = std::make_unique<DatabaseState>();
    bool uidFirst = false;
    // Returns 1 once the database is written; `uidFirst` comes back true because the dialog's UID
    // box also sets that out-parameter.
    QCOMPARE(CreateDatabaseInteractive(folders, nullptr, *state_, uidFirst), 1);
    QVERIFY(sawDialog);
    // One topic for the Help button and one for F1; the last topic requested is also left in
    // helpContextId.
    QCOMPARE(helpTopics, (std::vector<int>{503, 503}));
    QCOMPARE(folders.helpContextId, 503);
    QVERIFY(uidFirst);  // the box also changes the program-wide choice
    // Message 119 is shown twice, once for each OK, and the first call asks with OK and Cancel
    // buttons.
    QCOMPARE(boxes.calls().size(), size_t{2});
    QCOMPARE(boxes.calls()[0].text, LoadMessageText(119));
    QCOMPARE(boxes.calls()[0].buttons, MessageButtons::kOkCancel);

    std::string qib = ReadBytes(Path("Test.qib"));
    // The new main file is one block of the chosen size, 2048 bytes, and the overflow file is 1024
    // bytes.
    QCOMPARE(qib.size(), size_t{2048});
    QCOMPARE(static_cast<uint8_t>(qib[2]), uint8_t{0x02});                 // date on rewrite
    QCOMPARE(Word(qib, 12), 2048);                                          // block size
    QCOMPARE(Word(qib, 24), kIndexAuthors | kIndexVerify | kIndexUidFirst);  // keywords off, UID first
    QCOMPARE(Word(qib, 28), 26);                                            // "25 文字"
    QCOMPARE(TextAt(qib, 50, 36), std::u16string(u"abc"));
    QCOMPARE(ReadBytes(Path("Test.ovf")).size(), size_t{1024});
    std::string idx = ReadBytes(Path("Test.idx"));
    QVERIFY(!idx.empty());
    // The index header holds the same key length of 26 as the main header.
    QCOMPARE(Word(idx, 28), 26);
    QCOMPARE(state_->openState, kOpenDatabase);
  }

  void createDialogCancelWritesNothing() {
    FolderState folders;
    folders.dataFolder = dir_.path().toStdU16String();
    ScriptedFileDialog files;
    files.Choose(U("Gone.qib"));
    ScriptedMessageBox boxes;
    WhenDialog(QStringLiteral("QibCreate"), [](QDialog* dlg) { Click(dlg, kCtlCancel); });
    state_ = std::make_unique<DatabaseState>();
    bool uidFirst = true;
    QCOMPARE(CreateDatabaseInteractive(folders, nullptr, *state_, uidFirst), 0);
    // A cancelled dialog leaves the caller's UID choice as it was, shows no box, writes no file
    // and leaves chosenPath empty.
    QVERIFY(uidFirst);  // unchanged by a cancelled dialog
    QVERIFY(boxes.calls().empty());
    QVERIFY(!QFile::exists(Path("Gone.qib")));
    QVERIFY(!QFile::exists(Path("Gone.ovf")));
    QVERIFY(state_->file.chosenPath.empty());
  }

  void createWithoutANameShowsMessage118() {
    FolderState folders;
    folders.dataFolder = dir_.path().toStdU16String();
    ScriptedFileDialog files;
    // With the file dialog cancelled, message 118 is the only box shown and nothing is created.
    files.Cancel();
    ScriptedMessageBox boxes;
    state_ = std::make_unique<DatabaseState>();
    bool uidFirst = false;
    QCOMPARE(CreateDatabaseInteractive(folders, nullptr, *state_, uidFirst), 0);
    QCOMPARE(boxes.calls().size(), size_t{1});
    QCOMPARE(boxes.calls()[0].text, LoadMessageText(118));
  }

  // "s.qib" is created as "S.qib": with S.qib there, the one answer is message
  // 16 naming S.qib, and nothing is written.
  void createOverAnExistingDerivedNameShowsOnlyMessage16() {
    FolderState folders;
    folders.dataFolder = dir_.path().toStdU16String();
    // An empty S.qib is made first, so the derived name already exists.
    QVERIFY(QFile(Path("S.qib")).open(QIODevice::WriteOnly));
    ScriptedFileDialog files;
    files.Choose(U("s.qib"));
    ScriptedMessageBox boxes;
    state_ = std::make_unique<DatabaseState>();
    bool uidFirst = false;
    QCOMPARE(CreateDatabaseInteractive(folders, nullptr, *state_, uidFirst), 0);
    QCOMPARE(boxes.calls().size(), size_t{1});
    // The box text is the derived file name, then a newline, then message 16.
    QCOMPARE(boxes.calls()[0].text, u"S.qib\n" + LoadMessageText(16));
    QCOMPARE(QFileInfo(Path("S.qib")).size(), qint64{0});
    QVERIFY(!QFile::exists(Path("S.ovf")));
    // The file request carries a checkedPath function, which maps "s.qib" to "S.qib"; the existing
    // 0-byte S.qib shows that nothing was written over it.
    QVERIFY(files.calls().at(0).checkedPath);
    QCOMPARE(files.calls().at(0).checkedPath(U("s.qib")), U("S.qib"));
  }

  void createDialogPresetsFromTheOptions() {
    DatabaseFile db;
    CreateDatabaseOptions preset;
    preset.blockSize = kMainBlockSizeSmall;
    preset.keyLength = kKeyLengthLong;
    preset.indexFlags = kIndexKeywords;
    preset.uidFirst = true;
    preset.comment = std::u16string(40, u'x');
    // The dialog is built directly and never shown; Options reads back what the controls hold
    // after the preset was applied.
    QibCreateDialog dlg(nullptr, db, preset, {});
    CreateDatabaseOptions o = dlg.Options();
    QCOMPARE(o.blockSize, kMainBlockSizeSmall);
    QCOMPARE(o.keyLength, kKeyLengthLong);
    QCOMPARE(o.indexFlags, kIndexKeywords);
    QVERIFY(o.uidFirst);
    // The 40-character preset comment is cut to the field's 35-character limit.
    QCOMPARE(o.comment, std::u16string(35, u'x'));
    QCOMPARE(dlg.objectName(), QStringLiteral("QibCreate"));
    // The Help button is found by its control id, and its object name is "101".
    QCOMPARE(ControlIdOf(FindControl(&dlg, kCtlHelp)), kCtlHelp);
    QCOMPARE(FindControl(&dlg, kCtlHelp)->objectName(), QStringLiteral("101"));
  }

  // ---- the partial-file chooser ----

  void chooserOpensTheClickedFile() {
    MakeDatabase(10);
    WritePartial(QStringLiteral("Mine.prt"), {5, 2, 9}, u"first");
    WritePartial(QStringLiteral("alpha.prt"), {1}, u"a");
    WritePartial(QStringLiteral("Zeta.prt"), {3, 4}, u"");
    {
      std::ofstream empty(Path("Empty.prt").toStdString(), std::ios::binary);
      std::string header(608, '\0');
      // A file this size holds a header and no record numbers; the chooser leaves it out, so only
      // three rows appear.
      empty.write(header.data(), 608);  // 608 bytes: never offered
    }
    bool sawDialog = false;
    WhenDialog(QStringLiteral("QibGetPartialFile"), [&](QDialog* dlg) {
      sawDialog = true;
      QCOMPARE(dlg->pos(), ExpectedCentre(dlg));
      QVERIFY(FindControl(dlg, kCtlPartialSelect) == nullptr);
      auto* list = Control<PRTListUp>(dlg, kCtlPartialList);
      QVERIFY(list != nullptr);
      // The rows are sorted without regard to case, with the extension dropped, and read "name
      // (record count: comment)"; the empty comment of Zeta.prt leaves "(2: )".
      QCOMPARE(list->RowCount(), 3);
      QCOMPARE(list->RowText(0), QStringLiteral("alpha (1: a)"));
      QCOMPARE(list->RowText(1), QStringLiteral("Mine (3: first)"));
      QCOMPARE(list->RowText(2), QStringLiteral("Zeta (2: )"));
      // The cursor row is drawn with a leading '>' and every other row with a space.
      QCOMPARE(list->DisplayedText(0), QStringLiteral(">alpha (1: a)"));
      QCOMPARE(list->DisplayedText(1), QStringLiteral(" Mine (3: first)"));
      // A click chooses row 1, a second click un-chooses it, a third chooses it again.
      QPoint row1(10, list->LineHeight() * 1 + list->LineHeight() / 2);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
      // A click on a row makes it both the chosen row and the cursor row; clicking the chosen row
      // again clears the choice to -1.
      QCOMPARE(list->ChosenRow(), 1);
      QCOMPARE(list->CursorRow(), 1);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
      QCOMPARE(list->ChosenRow(), -1);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
      QCOMPARE(list->ChosenRow(), 1);
      // The cursor moves away; OK still takes the chosen row.
      QTest::keyClick(list, Qt::Key_Down);
      QCOMPARE(list->CursorRow(), 2);
      Click(dlg, kCtlOk);
    });
    ScriptedMessageBox boxes;
    // Passing false shows the QibGetPartialFile dialog, which has no select box; it returns
    // kPartialChooseOpen and stores the file's path in file.partial.
    QCOMPARE(ChoosePartialFile(nullptr, *state_, false, MakePartialFileChooser(nullptr)), kPartialChooseOpen);
    QVERIFY(sawDialog);
    QCOMPARE(QFileInfo(ToQString(state_->file.partial.path)).fileName(), QStringLiteral("Mine.prt"));
    // Loading as a list brings back the three records in the order they were written: 5, 2, 9.
    QCOMPARE(LoadPartialRecords(nullptr, *state_, state_->file.partial, kPartialLoadList), 3);
    QCOMPARE(ListOrder(*state_), (std::vector<int>{5, 2, 9}));
    QVERIFY(boxes.calls().empty());
  }

  void chooserKeysAndSelectOption() {
    MakeDatabase(10);
    WritePartial(QStringLiteral("A1.prt"), {1}, u"one");
    WritePartial(QStringLiteral("B2.prt"), {7, 3}, u"two");
    // Passing true shows QibGetPartialFile2, whose select box, once checked, makes the result
    // kPartialChooseSelect.
    WhenDialog(QStringLiteral("QibGetPartialFile2"), [](QDialog* dlg) {
      auto* select = Control<QCheckBox>(dlg, kCtlPartialSelect);
      QVERIFY(select != nullptr);
      QCOMPARE(select->text(), QStringLiteral("部分ﾌｧｲﾙを読み込んで選択する(&S)"));
      QVERIFY(!select->isChecked());
      select->setChecked(true);
      auto* list = Control<PRTListUp>(dlg, kCtlPartialList);
      list->setFocus();
      QTest::keyClick(list, Qt::Key_Down);
      // With two rows, a second Down from row 1 stays on the last row.
      QTest::keyClick(list, Qt::Key_Down);  // stays on the last row
      QCOMPARE(list->CursorRow(), 1);
      QTest::keyClick(list, Qt::Key_Space);
      QCOMPARE(list->ChosenRow(), 1);
      QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);  // Space first: un-chooses, then up
      QCOMPARE(list->ChosenRow(), -1);
      QCOMPARE(list->CursorRow(), 0);
      QTest::keyClick(list, Qt::Key_Down);
      // The cursor is back on row 1, so Return with no chosen row opens B2.prt.
      QTest::keyClick(list, Qt::Key_Return);  // OK without a chosen row takes the cursor row
    });
    QCOMPARE(ChoosePartialFile(nullptr, *state_, true, MakePartialFileChooser(nullptr)), kPartialChooseSelect);
    QVERIFY(ToQString(state_->file.partial.path).endsWith(QStringLiteral("B2.prt")));
    // Loaded as a selection, the records come back in file order, 7 then 3.
    QCOMPARE(LoadPartialRecords(nullptr, *state_, state_->file.partial, kPartialLoadSelect), 2);
    QCOMPARE(SelectionInOrder(state_->list), (std::vector<int>{7, 3}));
  }

  void chooserDoubleClickAndCancel() {
    MakeDatabase(4);
    WritePartial(QStringLiteral("Only.prt"), {4, 1}, u"c");
    WhenDialog(QStringLiteral("QibGetPartialFile2"), [](QDialog* dlg) {
      auto* list = Control<PRTListUp>(dlg, kCtlPartialList);
      // A double click on row 0 opens Only.prt at once and returns kPartialChooseOpen, because the
      // select box was left unchecked.
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->LineHeight() / 2));
    });
    QCOMPARE(ChoosePartialFile(nullptr, *state_, true, MakePartialFileChooser(nullptr)), kPartialChooseOpen);
    WhenDialog(QStringLiteral("QibGetPartialFile"), [](QDialog* dlg) {
      QTest::keyClick(Control<PRTListUp>(dlg, kCtlPartialList), Qt::Key_Escape);
    });
    // The path is cleared first, so the test can show that Escape returns kPartialChooseNone and
    // stores no path.
    state_->file.partial.path.clear();
    QCOMPARE(ChoosePartialFile(nullptr, *state_, false, MakePartialFileChooser(nullptr)), kPartialChooseNone);
    QVERIFY(state_->file.partial.path.empty());
  }

  void chooserWithNothingToOfferShowsMessage75() {
    MakeDatabase(2);
    ScriptedMessageBox boxes;
    // With no .prt file in the folder, no chooser is shown; message 75 is the only box and the
    // result is kPartialChooseNone.
    QCOMPARE(ChoosePartialFile(nullptr, *state_, false, MakePartialFileChooser(nullptr)), kPartialChooseNone);
    QCOMPARE(boxes.calls().size(), size_t{1});
    QCOMPARE(boxes.calls()[0].text, LoadMessageText(75));
  }

  // ---- saving a partial file ----

  void saveAsWritesNewFileThenAppends() {
    MakeDatabase(10);
    std::vector<int> helpTopics;
    // Bundles the partial save dialogs with a help callback, which here records each topic
    // requested.
    auto dialogs = MakePartialSaveDialogs(nullptr, [&helpTopics](int t) { helpTopics.push_back(t); });
    ScriptedFileDialog files;
    files.Choose(U("Sel.prt"));
    // Selecting 3 and then 1 sets the order the records are written in.
    Select(*state_, {3, 1});
    bool sawWrite = false;
    WhenDialog(QStringLiteral("QibWritePartial"), [&](QDialog* dlg) {
      sawWrite = true;
      QCOMPARE(dlg->pos(), ExpectedCentre(dlg));
      QCOMPARE(Control<QLabel>(dlg, kCtlWriteFolder)->text(), dir_.path());
      QCOMPARE(Control<QLabel>(dlg, kCtlWriteName)->text(), QStringLiteral("Sel.prt"));
      QCOMPARE(Control<QLabel>(dlg, kCtlPartialLetter)->text(), QStringLiteral("A"));
      auto* comment = Control<QLineEdit>(dlg, kCtlWriteComment);
      QCOMPARE(comment->maxLength(), 35);
      QTest::keyClicks(comment, QStringLiteral("my selection"));
      Click(dlg, kCtlOk);
    });
    QCOMPARE(SaveAsPartialFile(nullptr, *state_, dialogs), 0);
    QVERIFY(sawWrite);
    QCOMPARE(files.calls().size(), size_t{1});
    const FileDialogRequest& request = files.calls()[0];
    QCOMPARE(request.kind, FileDialogKind::kSave);
    QCOMPARE(request.title, std::u16string(u"部分ﾌｧｲﾙをｵｰﾌﾟﾝする"));
    QCOMPARE(request.defaultExtension, std::u16string(u"prt"));
    QCOMPARE(request.initialFolder, dir_.path().toStdU16String());
    QCOMPARE(request.helpContextId, 516);
    QCOMPARE(request.filters.size(), size_t{1});
    QCOMPARE(request.filters[0].name, std::u16string(u"部分ﾌｧｲﾙ (*.prt)"));
    QCOMPARE(request.filters[0].pattern, std::u16string(u"*.prt"));
    // The request's onHelp forwards its topic to the callback given above, so topic 516 is
    // recorded.
    request.onHelp(request.helpContextId);
    QCOMPARE(helpTopics, std::vector<int>{516});
    std::string bytes = ReadBytes(Path("Sel.prt"));
    // 612 bytes is a 608-byte header plus two 2-byte record numbers; offset 24 holds the database
    // name "Test", offset 536 the comment, and 3 and 1 follow in selection order.
    QCOMPARE(bytes.size(), size_t{612});
    QCOMPARE(TextAt(bytes, 24, 256), std::u16string(u"Test"));
    QCOMPARE(TextAt(bytes, 536, 36), std::u16string(u"my selection"));
    QCOMPARE(Word(bytes, 608), 3);
    QCOMPARE(Word(bytes, 610), 1);

    // The same name again: QibPutPartial offers append (preset), which adds 7 only.
    Select(*state_, {7});
    files.Choose(U("Sel.prt"));
    bool sawPut = false;
    WhenDialog(QStringLiteral("QibPutPartial"), [&](QDialog* dlg) {
      sawPut = true;
      QCOMPARE(Control<QRadioButton>(dlg, kCtlPutOverwrite)->text(), QStringLiteral("新規に上書きする(&O)"));
      QCOMPARE(Control<QRadioButton>(dlg, kCtlPutAppend)->text(), QStringLiteral("部分ﾌｧｲﾙの後に付け加える(ｱﾍﾟﾝﾄﾞ)(&A)"));
      QVERIFY(Control<QRadioButton>(dlg, kCtlPutAppend)->isChecked());
      QCOMPARE(Control<QLabel>(dlg, kCtlPartialLetter)->text(), QStringLiteral("A"));
      Click(dlg, kCtlOk);
    });
    QCOMPARE(SaveAsPartialFile(nullptr, *state_, dialogs), 0);
    QVERIFY(sawPut);
    bytes = ReadBytes(Path("Sel.prt"));
    // Appending adds a single word, 7, at offset 612, making the file 614 bytes, and keeps the
    // comment written the first time.
    QCOMPARE(bytes.size(), size_t{614});
    QCOMPARE(Word(bytes, 612), 7);
    QCOMPARE(TextAt(bytes, 536, 36), std::u16string(u"my selection"));

    // Overwrite with a backup: messages 67 (OK) and 174 (Yes), then QibWritePartial.
    files.Choose(U("Sel.prt"));
    // Overwriting asks message 67, answered OK, and then message 174, answered Yes; the old
    // 614-byte file is kept as Sel.bak before the new file is written.
    ScriptedMessageBox boxes;
    boxes.Answer(kIdOk);
    boxes.Answer(kIdYes);
    WhenDialog(QStringLiteral("QibPutPartial"), [](QDialog* dlg) {
      Click(dlg, kCtlPutOverwrite);
      Click(dlg, kCtlOk);
    });
    WhenDialog(QStringLiteral("QibWritePartial"), [](QDialog* dlg) {
      QTest::keyClicks(Control<QLineEdit>(dlg, kCtlWriteComment), QStringLiteral("new"));
      Click(dlg, kCtlOk);
    });
    QCOMPARE(SaveAsPartialFile(nullptr, *state_, dialogs), 0);
    QCOMPARE(boxes.calls().size(), size_t{2});
    QCOMPARE(ReadBytes(Path("Sel.bak")).size(), size_t{614});
    bytes = ReadBytes(Path("Sel.prt"));
    QCOMPARE(bytes.size(), size_t{614});  // 3, 1, 7 written anew
    QCOMPARE(TextAt(bytes, 536, 36), std::u16string(u"new"));
  }

  void saveAsCancelledWritesNothing() {
    MakeDatabase(3);
    ScriptedFileDialog files;
    files.Choose(U("Never.prt"));
    Select(*state_, {2});
    WhenDialog(QStringLiteral("QibWritePartial"), [](QDialog* dlg) { Click(dlg, kCtlCancel); });
    // Cancelling QibWritePartial returns -1, and Never.prt is not created.
    QCOMPARE(SaveAsPartialFile(nullptr, *state_, MakePartialSaveDialogs(nullptr, {})), -1);
    QVERIFY(!QFile::exists(Path("Never.prt")));
  }

  void savePartialInPartialModeUpdatesTheList() {
    MakeDatabase(6);
    WritePartial(QStringLiteral("Part.prt"), {6, 2, 4}, u"part");
    // Partial mode is set and Part.prt is loaded as the list, so the save shows QibSavePartial
    // instead of asking for a file name.
    state_->file.stateFlags |= kDbPartialMode;
    QVERIFY(SetBlockFilePath(state_->file.partial, U("Part.prt")) >= 0);
    QCOMPARE(LoadPartialRecords(nullptr, *state_, state_->file.partial, kPartialLoadList), 3);
    // Reorder the list by hand: 4, 6, 2.
    state_->list.order[1] = 4;
    state_->list.order[2] = 6;
    state_->list.order[3] = 2;
    RebuildListPositions(state_->list);
    WhenDialog(QStringLiteral("QibSavePartial"), [](QDialog* dlg) {
      QVERIFY(Control<QRadioButton>(dlg, kCtlSaveUpdate)->isChecked());  // nothing selected: update preset
      QVERIFY(!Control<QRadioButton>(dlg, kCtlSaveSelection)->isChecked());
      Click(dlg, kCtlOk);
    });
    // Update rewrites Part.prt in list order: 608 + 3 × 2 = 614 bytes, holding 4, 6, 2.
    QCOMPARE(SaveAsPartialFile(nullptr, *state_, MakePartialSaveDialogs(nullptr, {})), 0);
    std::string bytes = ReadBytes(Path("Part.prt"));
    QCOMPARE(bytes.size(), size_t{614});
    QCOMPARE(Word(bytes, 608), 4);
    QCOMPARE(Word(bytes, 610), 6);
    QCOMPARE(Word(bytes, 612), 2);
    state_->file.stateFlags &= ~kDbPartialMode;

    Select(*state_, {1});
    // Built outside partial mode while record 1 is selected, the dialog presets choice 1.
    QibSavePartialDialog withSelection(nullptr, false);
    QCOMPARE(withSelection.Choice(), 1);
  }

  // ---- restoring ----

  void restoreRecordStepsThroughCandidates() {
    MakeDatabase(10);
    DeleteRecordNumber(4);
    DeleteRecordNumber(8);
    // The most recently deleted record heads the free list, so restore offers 6 first, then 8,
    // then 4.
    DeleteRecordNumber(6);  // free list 6 -> 8 -> 4
    // The QPointer becomes null once the dialog is destroyed, which the check after the call
    // relies on.
    QPointer<QDialog> first;
    bool executed = false;
    auto label = [](QDialog* dlg) { return Control<QLabel>(dlg, kCtlRestoreNumber)->text(); };
    WhenDialog(QStringLiteral("QibRestoreRecord"), [&](QDialog* dlg) {
      first = dlg;
      QCOMPARE(dlg->pos(), ExpectedCentre(dlg));
      QCOMPARE(label(dlg), QStringLiteral("6"));
      QString preview = Control<QPlainTextEdit>(dlg, kCtlRestorePreview)->toPlainText();
      // The preview is built from record 6's fields; the failure message prints the whole preview
      // text.
      QVERIFY2(preview.startsWith(QStringLiteral("AuthorG: Title 6 J Test 1: 6.,1916")), qPrintable(preview));
      QVERIFY(preview.contains(QStringLiteral("[Keywords] kw6")));
      QCOMPARE(Control<QPushButton>(dlg, kCtlOk)->text(), QStringLiteral("実行(&E)"));
      auto* next = Control<QPushButton>(dlg, kCtlRestoreNext);
      QCOMPARE(next->text(), QStringLiteral("次の削除ﾚｺｰﾄﾞ(&N)"));
      QVERIFY(next->isEnabled());
      // Next moves the same dialog on to the next candidate; When waits until the label reads "8"
      // before stepping on to 4.
      next->click();
      When([&] { return first && label(first) == QStringLiteral("8"); },
           [&] {
             QVERIFY(first->isVisible());  // one dialog for every candidate
             Click(first, kCtlRestoreNext);
             When([&] { return first && label(first) == QStringLiteral("4"); },
                  [&] {
                    // The dialog is still the active modal widget, so no second dialog was opened
                    // for a later candidate.
                    QCOMPARE(QApplication::activeModalWidget(), first.data());
                    executed = true;
                    Click(first, kCtlOk);
                  });
           });
    });
    int position = 1;
    // Returns 0 after record 4 is restored at list position 1; 6 is again the head of the free
    // list, with 2 records still free.
    QCOMPARE(RestoreDeletedRecord(nullptr, *state_, position, MakeRestoreRecordDialog(nullptr)), 0);
    QVERIFY(executed);
    QVERIFY(first.isNull());  // closed with the answer
    QCOMPARE(state_->list.order[1], uint16_t{4});
    QCOMPARE(state_->file.main.header.freeHead, int16_t{6});
    QCOMPARE(state_->file.main.header.freeCount, int16_t{2});
    // The restored record is back in the index.
    RecordBuffer b;
    // ReadRecord returns 0 for record 4 now that it is restored.
    QCOMPARE(ReadRecord(*state_, b, 4), 0);

    // Cancel restores nothing.
    WhenDialog(QStringLiteral("QibRestoreRecord"), [](QDialog* dlg) { Click(dlg, kCtlCancel); });
    // Cancel returns -1 and the free count stays at 2.
    QCOMPARE(RestoreDeletedRecord(nullptr, *state_, 1, MakeRestoreRecordDialog(nullptr)), -1);
    QCOMPARE(state_->file.main.header.freeCount, int16_t{2});
  }

  void restoreRecordWithOneCandidateDisablesNext() {
    MakeDatabase(3);
    DeleteRecordNumber(2);
    WhenDialog(QStringLiteral("QibRestoreRecord"), [](QDialog* dlg) {
      // With a single deleted record, Next is disabled; Escape cancels and the record stays free.
      QVERIFY(!Control<QPushButton>(dlg, kCtlRestoreNext)->isEnabled());
      QTest::keyClick(dlg, Qt::Key_Escape);
    });
    QCOMPARE(RestoreDeletedRecord(nullptr, *state_, 1, MakeRestoreRecordDialog(nullptr)), -1);
    QCOMPARE(state_->file.main.header.freeCount, int16_t{1});
  }

  void restoreSerialBringsBackTheTypedNumber() {
    MakeDatabase(8);
    Select(*state_, {2, 5, 7});
    // Deleting the three selected records together sets recentlyDeleted to 3; deleting record 1 on
    // its own then resets it to 1.
    QCOMPARE(DeleteSelectedRecords(nullptr, *state_), 0);
    QCOMPARE(state_->recentlyDeleted, 3);
    DeleteRecordNumber(1);  // recently deleted: 1
    bool saw = false;
    WhenDialog(QStringLiteral("QibRestoreSerial"), [&](QDialog* dlg) {
      saw = true;
      QCOMPARE(dlg->pos(), ExpectedCentre(dlg));
      // The dialog shows 4 deleted records in all and 1 recent one; the count starts at 1 and the
      // up-down runs from 0 to 4.
      QCOMPARE(Control<QLabel>(dlg, kCtlSerialDeleted)->text(), QStringLiteral("4"));
      QCOMPARE(Control<QLabel>(dlg, kCtlSerialRecent)->text(), QStringLiteral("1"));
      auto* edit = Control<QLineEdit>(dlg, kCtlSerialCount);
      QCOMPARE(edit->text(), QStringLiteral("1"));
      auto* updown = Control<UpDownControl>(dlg, kCtlUpDown);
      QVERIFY(updown != nullptr);
      QCOMPARE(updown->Lower(), 0);
      QCOMPARE(updown->Upper(), 4);
      // Six steps up stop at the upper bound of 4; two steps down then leave 2.
      for (int i = 0; i < 6; ++i) updown->Step(1);
      QCOMPARE(edit->text(), QStringLiteral("4"));  // kept in range
      updown->Step(-1);
      updown->Step(-1);
      QCOMPARE(edit->text(), QStringLiteral("2"));
      QCOMPARE(Control<QPushButton>(dlg, kCtlOk)->text(), QStringLiteral("実行(&E)"));
      Click(dlg, kCtlOk);
    });
    // The two most recent deletions, 1 and then 7, go to the end of the list; the free count drops
    // from 4 to 2 and recentlyDeleted is reset to 0.
    QCOMPARE(RestoreRecentRecords(nullptr, *state_, MakeRestoreSerialDialog(nullptr)), 0);
    QVERIFY(saw);
    // The two most recent (1, then 7) go to the end of the list.
    QCOMPARE(ListOrder(*state_), (std::vector<int>{3, 4, 6, 8, 1, 7}));
    QCOMPARE(state_->file.main.header.freeCount, int16_t{2});
    QCOMPARE(state_->recentlyDeleted, 0);

    // A number above the deleted count restores nothing.
    WhenDialog(QStringLiteral("QibRestoreSerial"), [](QDialog* dlg) {
      auto* edit = Control<QLineEdit>(dlg, kCtlSerialCount);
      // With only 2 records still deleted, asking for 5 returns -1 and restores nothing.
      edit->setText(QStringLiteral("5"));
      Click(dlg, kCtlOk);
    });
    QCOMPARE(RestoreRecentRecords(nullptr, *state_, MakeRestoreSerialDialog(nullptr)), -1);
    QCOMPARE(state_->file.main.header.freeCount, int16_t{2});
  }

  // ---- QibSortLink ----

  void sortLinkStoresLoadsAndClears() {
    MakeDatabase(10);
    // The list shows 5, 2, 9, then the others.
    std::vector<int> order = {5, 2, 9, 1, 3, 4, 6, 7, 8, 10};
    // list.order is indexed from 1, so order[0] of the vector goes to position 1.
    for (size_t i = 0; i < order.size(); ++i) state_->list.order[i + 1] = static_cast<uint16_t>(order[i]);
    RebuildListPositions(state_->list);
    ScriptedMessageBox boxes;
    bool saw = false;
    WhenDialog(QStringLiteral("QibSortLink"), [&](QDialog* dlg) {
      saw = true;
      QCOMPARE(dlg->windowTitle(), QStringLiteral("整列情報の読み込み、保存と初期化をおこないます"));
      QCOMPARE(dlg->pos(), ExpectedCentre(dlg));
      // Nothing is stored yet, so Load and Clear are disabled, and the preset moves from Load to
      // Save.
      QCOMPARE(Control<QLabel>(dlg, kCtlSortLinkStatus)->text(), QStringLiteral("整列情報は記録されていません"));
      CheckButtons(dlg, {
          {kCtlSortLinkLoad, u"整列情報を読み込む(&R)", false, false},
          {kCtlSortLinkSave, u"整列結果を保存する(&W)", true, true},  // load preset becomes save
          {kCtlSortLinkSaveAuto, u"整列結果を保存し自動読み込みを設定する(&A)", true, false},
          {kCtlSortLinkClear, u"整列情報の保存をｸﾘｱする(&C)", false, false},
      });
      if (QTest::currentTestFailed()) return;
      // Save with automatic load sets kMainFlagLoadOrder in byte 2 and puts the first record, 5,
      // in the word at offset 4.
      Click(dlg, kCtlSortLinkSaveAuto);
      Click(dlg, kCtlOk);
    });
    QCOMPARE(ShowSortLinkDialog(nullptr, *state_, MakeSortLinkDialog(nullptr)), 0);
    QVERIFY(saw);
    std::string qib = ReadBytes(Path("Test.qib"));
    QCOMPARE(static_cast<uint8_t>(qib[2]) & kMainFlagLoadOrder, int{kMainFlagLoadOrder});
    QCOMPARE(Word(qib, 4), 5);
    const size_t block = kMainBlockSizeLarge;
    // Each record's block holds its previous record at +2 and its next at +4: record 5 has no
    // previous and 2 next, record 2 has 5 before and 9 after.
    QCOMPARE(Word(qib, 5 * block + 2), 0);  // record 5: no previous, next 2
    QCOMPARE(Word(qib, 5 * block + 4), 2);
    QCOMPARE(Word(qib, 2 * block + 2), 5);
    QCOMPARE(Word(qib, 2 * block + 4), 9);

    // Reopened, the order loads; the dialog then says so and presets the last choice.
    CloseDatabase(nullptr, *state_, kCloseNoQuestions);
    state_ = std::make_unique<DatabaseState>();
    // lastChoice is set before the open; the stored flag makes OpenDatabase load the saved order
    // by itself.
    state_->order.lastChoice = kSortLinkSaveAuto;
    state_->file.chosenPath = U("Test.qib");
    QCOMPARE(OpenDatabase(nullptr, *state_), kOpenDatabase);
    QCOMPARE(ListOrder(*state_), order);
    WhenDialog(QStringLiteral("QibSortLink"), [](QDialog* dlg) {
      QCOMPARE(Control<QLabel>(dlg, kCtlSortLinkStatus)->text(), QStringLiteral("整列情報は読み込まれています"));
      QVERIFY(Control<QRadioButton>(dlg, kCtlSortLinkSaveAuto)->isChecked());
      QVERIFY(Control<QRadioButton>(dlg, kCtlSortLinkLoad)->isEnabled());
      QVERIFY(Control<QRadioButton>(dlg, kCtlSortLinkClear)->isEnabled());
      Click(dlg, kCtlCancel);
    });
    QCOMPARE(ShowSortLinkDialog(nullptr, *state_, MakeSortLinkDialog(nullptr)), 0);
    // Cancel returns 0 and clears the remembered choice to -1.
    QCOMPARE(state_->order.lastChoice, -1);  // Cancel forgets the choice

    // Load into a list shown in record order.
    ResetListOrder(state_->list);
    RebuildListPositions(state_->list);
    WhenDialog(QStringLiteral("QibSortLink"), [](QDialog* dlg) {
      QVERIFY(Control<QRadioButton>(dlg, kCtlSortLinkLoad)->isChecked());  // the first choice of a run
      Click(dlg, kCtlOk);
    });
    QCOMPARE(ShowSortLinkDialog(nullptr, *state_, MakeSortLinkDialog(nullptr)), 1);
    QCOMPARE(ListOrder(*state_), order);

    // Clear keeps the other flags and zeroes the head.
    WhenDialog(QStringLiteral("QibSortLink"), [](QDialog* dlg) {
      Click(dlg, kCtlSortLinkClear);
      Click(dlg, kCtlOk);
    });
    QCOMPARE(ShowSortLinkDialog(nullptr, *state_, MakeSortLinkDialog(nullptr)), 0);
    qib = ReadBytes(Path("Test.qib"));
    QCOMPARE(static_cast<uint8_t>(qib[2]) & kMainFlagLoadOrder, 0);
    QCOMPARE(Word(qib, 4), 0);
    QVERIFY(boxes.calls().empty());
  }
};

QTEST_MAIN(StorageDialogsTest)
#include "qttest_storagedialogs.moc"
