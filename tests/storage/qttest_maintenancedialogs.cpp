// The maintenance dialogs driven through their list commands on a real database in
// a temporary folder: QibFileInfo shows the index kinds and figures and stores a
// new comment (or nothing at all), QibPRTInfo rewrites the partial file with its
// comment, QibMakeIndex cancels or rebuilds with the chosen key length and
// QibMakeIndexResult reports it, and QibCheckOverflow shows what the check found.
// Message boxes are scripted.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/database.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "storage/recordstore.h"
#include "storage/ui/maintenancedialogs.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/qt/qtext.h"
#include "platform/scripted_hooks.h"
#include "tests/qt_dialog_driver.h"
#include "tests/storage/storage_bytes.h"

using namespace qib;

namespace {

using testing::Click;
using testing::Control;
using testing::WhenDialog;

// Returns "<missing>" when no QLabel has the id, so a failed lookup shows up as a readable
// mismatch in the QCOMPARE that follows instead of a null dereference.
QString LabelText(QWidget* dlg, int id) {
  auto* label = Control<QLabel>(dlg, id);
  return label ? label->text() : QStringLiteral("<missing>");
}

// Collects the text of each scripted message box in the order shown, so a test can compare the
// whole sequence of boxes, and their count, in one QCOMPARE.
std::vector<std::u16string> Shown(const ScriptedMessageBox& boxes) {
  std::vector<std::u16string> texts;
  for (const auto& call : boxes.calls()) texts.push_back(call.text);
  return texts;
}

}  // namespace

// Each slot starts with init, which empties the temporary folder, and ends with cleanup, which
// closes whatever database the slot left open, so no slot sees another's files.
class MaintenanceDialogsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  // Null until a slot makes or opens a database; cleanup closes it only when it is set.
  std::unique_ptr<DatabaseState> state_;

  // Path, U and Native build the same file path inside the temporary folder: U as UTF-16 for the
  // storage calls, Native as a narrow string for the byte reader and std::filesystem.
  QString Path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
  std::u16string U(const QString& name) const { return Path(name).toStdU16String(); }
  std::string Native(const QString& name) const { return Path(name).toStdString(); }

  // Test.qib (flags 0x2A, 4096-byte blocks) with `count` records.
  void MakeDatabase(int count) {
    state_ = std::make_unique<DatabaseState>();
    CreateDatabaseOptions options;
    options.comment = u"old comment";
    // CreateDatabase is checked to return 1; the comment given here is the text that the
    // file-information test expects to find in the dialog and then replace.
    QCOMPARE(CreateDatabase(nullptr, *state_, U("Test.qib"), options), 1);
    // A cleared buffer that SaveRecordIfChanged compares against the filled edit buffer; each save
    // is checked to return 1, so `count` records end up in the file.
    RecordBuffer empty;
    ClearRecordBuffer(empty, 1);
    // Every record gets the same four fields, so the record figures depend only on `count`, for
    // example three records giving a total of 3.
    for (int i = 1; i <= count; ++i) {
      RecordBuffer& b = state_->buffers->edit;
      ClearRecordBuffer(b, 1);
      SetRecordField(b, u"A J, B K", kFieldAuthors);
      SetRecordField(b, u"alpha", kFieldKeywords);
      SetRecordField(b, u"J Biol Chem 12(3): 45-67.", kFieldSource);
      SetRecordField(b, u"1998", kFieldYear);
      QCOMPARE(SaveRecordIfChanged(nullptr, *state_, b, empty, 0, true, 0), 1);
    }
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // A fixed clock makes the creation date that the file-information dialog shows predictable.
    SetClockHook([] { return LocalTime{2024, 5, 1}; });
  }
  // An empty function removes the clock hook, so later code reads the real clock again.
  void cleanupTestCase() { SetClockHook({}); }
  void init() {
    // Every file left from the previous slot is removed, so each slot starts with no Test.qib,
    // index or partial file.
    QDir d(dir_.path());
    for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
  }
  void cleanup() {
    // kCloseNoQuestions lets the close run without any message box, which matters because no box
    // answers are scripted here.
    if (state_) CloseDatabase(nullptr, *state_, kCloseNoQuestions);
    state_.reset();
  }

  void fileInfoShowsTheDatabaseAndStoresANewComment() {
    MakeDatabase(3);
    ScriptedMessageBox boxes;
    // The handler runs once a dialog with this object name is shown; its checks and clicks happen
    // inside the dialog's modal loop, before FileInformationCommand returns.
    WhenDialog(QStringLiteral("QibFileInfo"), [](QDialog* dlg) {
      QCOMPARE(dlg->windowTitle(), QStringLiteral("現在の文献ﾌｧｲﾙ情報を表示します"));
      QCOMPARE(LabelText(dlg, kCtlInfoIndexKinds), QStringLiteral("著者名 + ｷｲﾜｰﾄﾞ + 二重登録ﾁｪｯｸ"));
      // Figures are padded to five characters: the block size shows as " 4096" and a count of 3 as
      // "    3".
      QCOMPARE(LabelText(dlg, kCtlInfoBlockSize), QStringLiteral(" 4096"));
      QCOMPARE(LabelText(dlg, kCtlInfoRecordTotal), QStringLiteral("    3"));
      QCOMPARE(LabelText(dlg, kCtlInfoDeleted), QStringLiteral("    0"));
      QCOMPARE(LabelText(dlg, kCtlInfoMaxRecords), QStringLiteral("30000"));
      QCOMPARE(LabelText(dlg, kCtlInfoName), QStringLiteral("Test.qib"));
      QCOMPARE(LabelText(dlg, kCtlInfoCreated), QStringLiteral("24/05/01"));
      QCOMPARE(LabelText(dlg, kCtlInfoSortInfo), QStringLiteral("整列情報は記録されていません"));
      QCOMPARE(LabelText(dlg, kCtlInfoDateStamp), QStringLiteral("off"));
      QCOMPARE(LabelText(dlg, kCtlInfoReadOnly), QString());
      auto* comment = Control<QLineEdit>(dlg, kCtlInfoComment);
      QVERIFY(comment != nullptr);
      QCOMPARE(comment->text(), QStringLiteral("old comment"));
      // The comment field stops accepting text after 35 characters.
      QCOMPARE(comment->maxLength(), 35);
      // Selecting all and then typing replaces "old comment"; insert adds the Japanese text
      // directly, the way an input method would commit it, because keyClicks cannot type it.
      comment->selectAll();
      QTest::keyClicks(comment, QStringLiteral("new "));
      comment->insert(QStringLiteral("日本語"));  // typed through an input method
      Click(dlg, kCtlOk);
    });
    // Returns 1 when the comment changed; with no change it returns 0, as the next slot shows.
    QCOMPARE(FileInformationCommand(nullptr, *state_), 1);
    QCOMPARE(Shown(boxes), std::vector<std::u16string>{LoadMessageText(kMsgChangeDatabaseComment)});
    const std::string qib = testing::ReadBytes(Native("Test.qib"));
    QCOMPARE(testing::TextAt(qib, kHdrComment, kHdrCommentUnits), std::u16string(u"new 日本語"));
    // "new 日本語" is 7 UTF-16 units, that is 14 bytes; every byte after it up to kHdrVersion must be
    // zero, so nothing of the longer 11-unit "old comment" is left behind.
    for (int i = kHdrComment + 2 * 7; i < kHdrVersion; ++i) QCOMPARE(static_cast<int>(qib[i]), 0);
  }

  void fileInfoOkWithoutChangeWritesNothing() {
    // The database is closed and opened again, so the command runs on a file already settled on
    // disk rather than one just created.
    MakeDatabase(1);
    CloseDatabase(nullptr, *state_, kCloseNoQuestions);
    state_ = std::make_unique<DatabaseState>();
    state_->file.chosenPath = U("Test.qib");
    QCOMPARE(OpenDatabase(nullptr, *state_), kOpenDatabase);
    const std::string before = testing::ReadBytes(Native("Test.qib"));
    // The bytes and the modification time are taken first; the 20 ms wait makes any rewrite
    // produce a later timestamp that the final check would catch.
    const auto stamp = std::filesystem::last_write_time(Native("Test.qib"));
    QTest::qWait(20);
    ScriptedMessageBox boxes;
    WhenDialog(QStringLiteral("QibFileInfo"), [](QDialog* dlg) { Click(dlg, kCtlOk); });
    // OK with nothing changed returns 0, shows no box and leaves the file byte for byte and time
    // for time as it was.
    QCOMPARE(FileInformationCommand(nullptr, *state_), 0);
    QVERIFY(boxes.calls().empty());
    QCOMPARE(testing::ReadBytes(Native("Test.qib")), before);
    QVERIFY(std::filesystem::last_write_time(Native("Test.qib")) == stamp);
  }

  void partialInfoRewritesThePartialFileInListOrder() {
    MakeDatabase(4);
    // Records 3, 1 and 4 are selected and written to Part.prt in that order with the comment
    // "part".
    testing::SelectRecords(*state_, {3, 1, 4});
    BlockFile writer;
    QVERIFY(SetBlockFilePath(writer, U("Part.prt")) >= 0);
    std::copy_n(u"part", 4, writer.header.comment);
    QCOMPARE(WritePartialFile(nullptr, *state_, writer, 0, false), 0);
    CloseDatabase(nullptr, *state_, kCloseNoQuestions);
    state_ = std::make_unique<DatabaseState>();
    state_->file.chosenPath = U("Part.prt");
    // FindPartialFileDatabase is checked to return 1 for Part.prt; the partial-mode flag is then
    // set so OpenDatabase opens it as a partial file and returns kOpenPartial.
    QCOMPARE(FindPartialFileDatabase(state_->file), 1);
    state_->file.stateFlags |= kDbPartialMode;
    QCOMPARE(OpenDatabase(nullptr, *state_), kOpenPartial);
    // The user moved the last record to the front.
    state_->list.order[1] = 4;
    state_->list.order[2] = 3;
    state_->list.order[3] = 1;
    RebuildListPositions(state_->list);

    ScriptedMessageBox boxes;
    WhenDialog(QStringLiteral("QibPRTInfo"), [](QDialog* dlg) {
      QCOMPARE(dlg->windowTitle(), QStringLiteral("現在の部分ﾌｧｲﾙ情報を表示します"));
      QCOMPARE(LabelText(dlg, kCtlInfoPartialName), QStringLiteral("Part.prt"));
      QCOMPARE(LabelText(dlg, kCtlInfoPartialCount), QStringLiteral("    3"));
      QCOMPARE(LabelText(dlg, kCtlInfoName), QStringLiteral("Test.qib"));
      QCOMPARE(LabelText(dlg, kCtlInfoRecordTotal), QStringLiteral("    4"));
      QCOMPARE(LabelText(dlg, kCtlInfoIndexKinds), QStringLiteral("著者名 + ｷｲﾜｰﾄﾞ + 二重登録ﾁｪｯｸ"));
      // Only the length of the partial file's date is checked: eight characters.
      QCOMPARE(LabelText(dlg, kCtlInfoPartialDate).size(), 8);
      // The partial-file dialog has no deleted-record figure.
      QVERIFY(FindControl(dlg, kCtlInfoDeleted) == nullptr);
      auto* comment = Control<QLineEdit>(dlg, kCtlInfoComment);
      QVERIFY(comment != nullptr);
      QCOMPARE(comment->text(), QStringLiteral("part"));
      comment->setText(QStringLiteral("reordered"));
      Click(dlg, kCtlOk);
    });
    QCOMPARE(FileInformationCommand(nullptr, *state_), 1);
    QCOMPARE(Shown(boxes), std::vector<std::u16string>{LoadMessageText(kMsgChangePartialComment)});
    const std::string prt = testing::ReadBytes(Native("Part.prt"));
    // The rewritten file is the header plus one 2-byte record number for each of the three
    // records, so 6 bytes past kPartialHeaderBytes.
    QCOMPARE(prt.size(), static_cast<size_t>(kPartialHeaderBytes + 6));
    QCOMPARE(testing::TextAt(prt, kPartialCommentOffset, kPartialCommentUnits), std::u16string(u"reordered"));
    // The words follow the reordered list, 4, 3, 1, and not the 3, 1, 4 order the file was first
    // written in.
    QCOMPARE(testing::Word(prt, kPartialHeaderBytes), 4);
    QCOMPARE(testing::Word(prt, kPartialHeaderBytes + 2), 3);
    QCOMPARE(testing::Word(prt, kPartialHeaderBytes + 4), 1);
  }

  void makeIndexCancelShowsMessage55AndChangesNothing() {
    MakeDatabase(2);
    // A snapshot of the index, compared after the cancel to show it was not rewritten.
    const std::string index = testing::ReadBytes(Native("Test.idx"));
    ScriptedMessageBox boxes;
    // Holds the rebuild options between runs; after a cancel sameKeywordWarning must still be
    // false.
    MaintenanceState maintenance;
    WhenDialog(QStringLiteral("QibMakeIndex"), [](QDialog* dlg) {
      QCOMPARE(dlg->windowTitle(), QStringLiteral("ｲﾝﾃﾞｯｸｽを新たに再編成します"));
      struct Expect {
        int id;
        const char* text;
        bool enabled;
        bool checked;
      };
      // Each row gives a button's text, whether it is enabled and whether it is checked: 15
      // characters is disabled, 20 is preset, and the three warning and UID options start off.
      for (const Expect& e : {Expect{kCtlMakeAuthors, "著者名(&A)", true, true},
                              Expect{kCtlMakeKeywords, "ｷｲﾜｰﾄﾞ(&K)", true, true},
                              Expect{kCtlMakeVerify, "二重登録ﾁｪｯｸ(&V)", true, true},
                              Expect{kCtlMakeKey15, "15 文字(&1)", false, false},
                              Expect{kCtlMakeKey20, "20 文字(&2)", true, true},
                              Expect{kCtlMakeKey25, "25 文字(&3)", true, false},
                              Expect{kCtlMakeSameWarning, "同一のｷｲﾜｰﾄﾞ登録の警告(&W)", true, false},
                              Expect{kCtlMakeTooManyWarning, "ｷｲﾜｰﾄﾞが登録可能数以上の場合の警告(&N)", true, false},
                              Expect{kCtlMakeUidFirst, "UID文字列を優先して二重登録ﾁｪｯｸに使用(&U)", true, false}}) {
        auto* button = Control<QAbstractButton>(dlg, e.id);
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), QString::fromUtf8(e.text));
        QCOMPARE(button->isEnabled(), e.enabled);
        QCOMPARE(button->isChecked(), e.checked);
      }
      QCOMPARE(Control<QPushButton>(dlg, kCtlOk)->text(), QStringLiteral("実行(&G)"));
      // The same-keyword warning is toggled and then the dialog is cancelled, so the last check
      // shows that a cancelled toggle is not stored in `maintenance`.
      Click(dlg, kCtlMakeSameWarning);  // toggled, then cancelled: not kept
      Click(dlg, kCtlCancel);
    });
    // Cancel returns -1 after two boxes, kMsgRebuildIndex and then kMsgIndexUnavailable; the index
    // file is unchanged, no Test.id$ is made and the index is still attached.
    QCOMPARE(ReorganizeIndexCommand(nullptr, *state_, maintenance), -1);
    QCOMPARE(Shown(boxes), (std::vector<std::u16string>{LoadMessageText(kMsgRebuildIndex),
                                                        LoadMessageText(kMsgIndexUnavailable)}));
    QCOMPARE(testing::ReadBytes(Native("Test.idx")), index);
    QVERIFY(!QFile::exists(Path("Test.id$")));
    QVERIFY(GetDatabaseIndex(state_->file.index) != nullptr);
    QVERIFY(!maintenance.sameKeywordWarning);
  }

  void makeIndexRunsWithTheChosenKeyLengthAndShowsTheResult() {
    MakeDatabase(3);
    ScriptedMessageBox boxes;
    ScriptedProgress progress;
    MaintenanceState maintenance;
    WhenDialog(QStringLiteral("QibMakeIndex"), [](QDialog* dlg) {
      // The result handler is registered from inside the first handler, so it waits for
      // QibMakeIndexResult, which appears only after OK starts the rebuild.
      Click(dlg, kCtlMakeKey25);
      Click(dlg, kCtlMakeSameWarning);
      Click(dlg, kCtlOk);
      WhenDialog(QStringLiteral("QibMakeIndexResult"), [](QDialog* result) {
        QCOMPARE(result->windowTitle(), QStringLiteral("ｲﾝﾃﾞｯｸｽﾌｧｲﾙを再編成しました"));
        // The result dialog reports 3 records and 12 keys for the three records made above.
        QCOMPARE(LabelText(result, kCtlResultRecords), QStringLiteral("3"));
        QCOMPARE(LabelText(result, kCtlResultKeys), QStringLiteral("12"));
        Click(result, kCtlOk);
      });
    });
    QCOMPARE(ReorganizeIndexCommand(nullptr, *state_, maintenance), 0);
    // OK stores the toggled warning choice in `maintenance`, unlike the cancel in the previous
    // slot.
    QVERIFY(maintenance.sameKeywordWarning);
    QVERIFY(QFile::exists(Path("Test.id$")));
    // Choosing "25 文字" stores a key length of 26 in both the index header and the database header.
    QCOMPARE(testing::Word(testing::ReadBytes(Native("Test.idx")), kHdrKeyLength), 26);
    QCOMPARE(testing::Word(testing::ReadBytes(Native("Test.qib")), kHdrKeyLength), 26);
  }

  void checkOverflowShowsItsFigures() {
    MakeDatabase(2);
    ScriptedMessageBox boxes;
    ScriptedProgress progress;
    WhenDialog(QStringLiteral("QibCheckOverflow"), [](QDialog* dlg) {
      QCOMPARE(dlg->windowTitle(), QStringLiteral("文献ﾌｧｲﾙ, ｵｰﾊﾞｰﾌﾛｰﾌｧｲﾙの検査結果"));
      // A fresh two-record database shows a total of 2, and zero for the deleted, overflow,
      // claimed, free, orphan and freed figures.
      QCOMPARE(LabelText(dlg, kCtlCheckRecordTotal), QStringLiteral("2"));
      for (int id : {kCtlCheckDeleted, kCtlCheckWithOverflow, kCtlCheckClaimed, kCtlCheckFree, kCtlCheckOrphans,
                     kCtlCheckFreed})
        QCOMPARE(LabelText(dlg, id), QStringLiteral("0"));
      Click(dlg, kCtlOk);
    });
    // The check completes without showing any message box.
    QCOMPARE(DatabaseCheckCommand(nullptr, *state_), kCheckCompleted);
    QVERIFY(boxes.calls().empty());
  }
};

QTEST_MAIN(MaintenanceDialogsTest)
#include "qttest_maintenancedialogs.moc"
