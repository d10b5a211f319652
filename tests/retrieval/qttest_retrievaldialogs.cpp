// The selection, duplicate, replace, bulk-edit, move and sort dialogs driven by
// their control ids on the offscreen platform, with screenshots of QibVerifyAll
// (Japanese records), QibTransferRecord and QibSetSort.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "core/messages.h"
#include "fixture_db.h"
#include "platform/clipboard.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/scripted_hooks.h"
#include "retrieval/ui/bulkeditdialogs.h"
#include "retrieval/ui/searchdialogs.h"
#include "retrieval/ui/selectiondialogs.h"
#include "retrieval/ui/sortdialogs.h"
#include "retrieval/ui/verifydialogs.h"
#include "storage/fields.h"
#include "tests/qt_dialog_driver.h"
#include "tests/qt_screenshots.h"

using qib::testing::SaveScreenshot;

using namespace qib;

namespace {

using testing::Click;
using testing::Control;
using testing::WhenDialog;

// Pictures for a person to look at, in screenshots/ of the test build folder.
void SaveShot(QWidget* widget, const QString& name) {
  // QVERIFY returns from the function it sits in, so a failed save ends only this helper while the
  // failure is still recorded for the test.
  QVERIFY(SaveScreenshot(widget, name));
}

// A list of n records with `selections` selection records; the totals are set after allocation and
// before the order is reset and the positions rebuilt.
RecordList MakeList(int n, int selections) {
  RecordList list;
  list.selectionCount = selections;
  AllocateRecordList(list, n, 30000);
  list.recordTotal = n;
  list.listLength = n;
  ResetListOrder(list);
  RebuildListPositions(list);
  return list;
}

}  // namespace

class RetrievalDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // A font with Japanese glyphs, so the Japanese labels and records in the screenshots render.
  void initTestCase() { QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 10)); }

  void selectKeepsItsRadios() {
    RecordList list = MakeList(5, 2);
    SelectionSession session;
    WhenDialog(QStringLiteral("QibSelect"), [](QDialog* dlg) {
      QCOMPARE(Control<QLineEdit>(dlg, kCtlSelectionLetter)->text(), QStringLiteral("A"));
      QVERIFY(Control<QRadioButton>(dlg, kCtlSelectFromSearch)->isChecked());
      QVERIFY(Control<QRadioButton>(dlg, kCtlSelectOperation)->isChecked());
      Control<QRadioButton>(dlg, kCtlSelectFromPartial)->setChecked(true);
      Control<QRadioButton>(dlg, kCtlDeselectOperation)->setChecked(true);
      Click(dlg, kCtlOk);
    });
    // OK copies both radio choices into the session; the next open shows them again, and Cancel
    // leaves session.source as it was although a radio was changed.
    QVERIFY(RunSelectDialog(nullptr, list, session, {}));
    QCOMPARE(session.source, kSelectFromPartial);
    QVERIFY(session.deselect);
    WhenDialog(QStringLiteral("QibSelect"), [](QDialog* dlg) {
      QVERIFY(Control<QRadioButton>(dlg, kCtlSelectFromPartial)->isChecked());
      QVERIFY(Control<QRadioButton>(dlg, kCtlDeselectOperation)->isChecked());
      Control<QRadioButton>(dlg, kCtlSelectFromNumbers)->setChecked(true);
      Click(dlg, kCtlCancel);
    });
    QVERIFY(!RunSelectDialog(nullptr, list, session, {}));
    QCOMPARE(session.source, kSelectFromPartial);
  }

  void combineMovesLettersBetweenTheLists() {
    // Four selection records, so the letter list starts with A to D.
    RecordList list = MakeList(5, 4);
    for (int i = 2; i < 4; ++i) AddSelectionBuffer(list, i);
    list.selectionCount = 4;
    CombineChoice choice;
    choice.result = 3;
    WhenDialog(QStringLiteral("QibCombineSelect"), [](QDialog* dlg) {
      auto* letters = Control<QListWidget>(dlg, kCtlSelectionList);
      auto* sources = Control<QListWidget>(dlg, kCtlCombineSources);
      QCOMPARE(letters->count(), 4);
      // Row 0 is taken each time because adding removes the letter from the left list: the first
      // add moves A, the second B.
      letters->setCurrentRow(0);  // A
      Click(dlg, kCtlCombineAdd);
      letters->setCurrentRow(0);  // B
      Click(dlg, kCtlCombineAdd);
      QCOMPARE(sources->count(), 2);
      sources->setCurrentRow(0);  // A back
      // Removing A puts it back at the top of the letters, so adding it again makes the sources B
      // then A, recorded in the choice as {1, 0}.
      Click(dlg, kCtlCombineRemove);
      QCOMPARE(letters->item(0)->text(), QStringLiteral("A"));
      letters->setCurrentRow(0);
      Click(dlg, kCtlCombineAdd);  // sources: B, A
      // The result combo starts at D because choice.result is 3; picking index 2 makes
      // choice.result 2.
      QCOMPARE(Control<QComboBox>(dlg, kCtlSelectionEdit)->currentText(), QStringLiteral("D"));
      Control<QComboBox>(dlg, kCtlSelectionEdit)->setCurrentIndex(2);
      Control<QRadioButton>(dlg, kCtlCombineAnd)->setChecked(true);
      Click(dlg, kCtlOk);
    });
    QVERIFY(RunCombineSelectDialog(nullptr, list, choice, {}));
    QCOMPARE(choice.sources, (std::vector<int>{1, 0}));
    QCOMPARE(choice.result, 2);
    QVERIFY(choice.andOperation);
  }

  void setSelectBufferAndRestore() {
    RecordList list = MakeList(5, 3);
    SelectBufferChoice choice;
    choice.number = 3;
    WhenDialog(QStringLiteral("QibSetSelectBuffer"), [](QDialog* dlg) {
      QCOMPARE(Control<QLabel>(dlg, kCtlCurrentSelectionLabel)->text(), QStringLiteral("A"));
      // The number is right-aligned in three columns: 3 shows as "  3".
      QCOMPARE(Control<QLineEdit>(dlg, kCtlSelectionEdit)->text(), QStringLiteral("  3"));
      Control<QListWidget>(dlg, kCtlSelectionList)->setCurrentRow(2);
      Control<QLineEdit>(dlg, kCtlSelectionEdit)->setText(QStringLiteral("4"));
      Click(dlg, kCtlOk);
    });
    QVERIFY(RunSetSelectBufferDialog(nullptr, list, choice, {}));
    // The chosen list row becomes choice.index and the edited text becomes choice.number.
    QCOMPARE(choice.index, 2);
    QCOMPARE(choice.number, 4);
    bool on = true;
    bool loadNow = false;
    WhenDialog(QStringLiteral("QibSelRestore"), [](QDialog* dlg) {
      QVERIFY(Control<QRadioButton>(dlg, kCtlRestoreOn)->isChecked());
      QVERIFY(!Control<QCheckBox>(dlg, kCtlRestoreLoadNow)->isChecked());
      Control<QRadioButton>(dlg, kCtlRestoreOff)->setChecked(true);
      Control<QCheckBox>(dlg, kCtlRestoreLoadNow)->setChecked(true);
      Click(dlg, kCtlOk);
    });
    // The restore dialog opens from on and loadNow and writes both back only on OK.
    QVERIFY(RunSelRestoreDialog(nullptr, on, loadNow, {}));
    QVERIFY(!on);
    QVERIFY(loadNow);
  }

  void verifyAllAsksBeforeDeleting() {
    // Designated initializers must follow Record's member order: authors, title, source, year,
    // keywords, comment. The two records differ only in the page range, keywords and comment.
    fixture::Database db(std::vector<fixture::Record>{
        {.authors = u"山田太郎, 鈴木花子", .title = u"酵母における遺伝子発現の制御", .source = u"生化学 71: 12-8",
         .year = u"1999", .keywords = u"酵母; 転写", .comment = u"総説"},
        {.authors = u"山田太郎, 鈴木花子", .title = u"酵母における遺伝子発現の制御", .source = u"生化学 71: 12-18",
         .year = u"1999", .keywords = u"yeast", .comment = u"重複の可能性"}});
    QVERIFY(db.ok());
    ScriptedMessageBox boxes;
    // Answers are queued before the dialog opens and are used in order, one per message box shown.
    boxes.Answer(kIdNo);   // 削除(&L): No returns to the dialog
    boxes.Answer(kIdYes);  // 削除(&R): Yes
    WhenDialog(QStringLiteral("QibVerifyAll"), [&boxes](QDialog* dlg) {
      QCOMPARE(Control<QLabel>(dlg, kCtlVerifyLeftPosition)->text(), QStringLiteral("1"));
      QCOMPARE(Control<QLabel>(dlg, kCtlVerifyRightPosition)->text(), QStringLiteral("2"));
      dlg->resize(760, 340);
      SaveShot(dlg, QStringLiteral("verifyall.png"));
      // Deleting the left record asks about record 1 and No leaves the dialog open; deleting the
      // right asks about record 2 and Yes closes it with kVerifyAllDeleteRight.
      Click(dlg, kCtlVerifyDeleteLeft);
      QVERIFY(dlg->isVisible());
      QCOMPARE(boxes.calls().size(), size_t{1});
      QVERIFY(boxes.calls()[0].text.find(u"レコード 1 を削除しますか") != std::u16string::npos);
      Click(dlg, kCtlVerifyDeleteRight);
    });
    QCOMPARE(ShowVerifyAllDialog(nullptr, db.state(), 1, 2, {}), kVerifyAllDeleteRight);
    QVERIFY(boxes.calls()[1].text.find(u"レコード 2 を削除しますか") != std::u16string::npos);
    // Stop and OK each close the dialog with their own result code.
    WhenDialog(QStringLiteral("QibVerifyAll"), [](QDialog* dlg) { Click(dlg, kCtlVerifyAllStop); });
    QCOMPARE(ShowVerifyAllDialog(nullptr, db.state(), 1, 2, {}), kVerifyAllStop);
    WhenDialog(QStringLiteral("QibVerifyAll"), [](QDialog* dlg) { Click(dlg, kCtlOk); });
    QCOMPARE(ShowVerifyAllDialog(nullptr, db.state(), 1, 2, {}), kVerifyAllOk);
  }

  void replaceChecksBeforeClosing() {
    ScriptedMessageBox boxes;
    ReplaceState state;
    WhenDialog(QStringLiteral("QibReplace"), [&boxes](QDialog* dlg) {
      auto* field = Control<QComboBox>(dlg, kCtlReplaceField);
      QCOMPARE(field->currentText(), QStringLiteral("Author(s)"));
      // Eleven fields are offered, and the search text is capped at 59 characters.
      QCOMPARE(field->count(), 11);
      QCOMPARE(Control<QLineEdit>(dlg, kCtlReplaceSearch)->maxLength(), 59);
      Click(dlg, kCtlOk);  // empty search text: message 107, the dialog stays
      QVERIFY(dlg->isVisible());
      QVERIFY(boxes.calls().back().text.find(u"検索対象が空白です") != std::u16string::npos);
      // Index 2 is the Title field, as the check on state.field after the dialog confirms.
      field->setCurrentIndex(2);
      Control<QLineEdit>(dlg, kCtlReplaceSearch)->setText(QStringLiteral("ab"));
      Control<QLineEdit>(dlg, kCtlReplaceWith)->setText(QStringLiteral("xyz"));
      Control<QCheckBox>(dlg, kCtlReplaceAll)->setChecked(true);
      Control<QCheckBox>(dlg, kCtlReplaceCase)->setChecked(true);
      Click(dlg, kCtlOk);  // message 104 answered OK
    });
    // OK stores the field, both texts and both check boxes in the ReplaceState.
    QVERIFY(RunReplaceDialog(nullptr, state, QApplication::font(), {}));
    QCOMPARE(state.field, kFieldTitle);
    QVERIFY(state.search == u"ab");
    QVERIFY(state.replacement == u"xyz");
    QVERIFY(state.replaceAll);
    QVERIFY(state.caseSensitive);
    WhenDialog(QStringLiteral("QibReplaceCheck"), [](QDialog* dlg) {
      QCOMPARE(Control<QLabel>(dlg, kCtlCheckField)->text(), QStringLiteral("Title"));
      // The count of 12 passed in is right-aligned in five columns; Cancel makes the check dialog
      // return false.
      QCOMPARE(Control<QLabel>(dlg, kCtlCheckFound)->text(), QStringLiteral("   12"));
      Click(dlg, kCtlCancel);
    });
    QVERIFY(!RunReplaceCheckDialog(nullptr, state, 12, {}));
  }

  // Alt with a label's letter moves to the box the label names: Alt+S from the
  // field list types into the search text and leaves the field as it was, Alt+R
  // into the replacement, Alt+F back to the field list.
  void replaceLabelKeysReachTheirBoxes() {
    ReplaceState state;
    QString field, search, with;
    QWidget* afterF = nullptr;
    QWidget* fieldList = nullptr;
    WhenDialog(QStringLiteral("QibReplace"), [&](QDialog* dlg) {
      // Alt shortcuts need the dialog to be the active window holding focus, so it is activated
      // and waited on before any key is sent.
      dlg->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(dlg));
      auto* fields = Control<QComboBox>(dlg, kCtlReplaceField);
      fieldList = fields;
      fields->setFocus();
      QTest::keyClick(fields, Qt::Key_S, Qt::AltModifier);
      // Keys go to QApplication::focusWidget() because each Alt jump moves the focus; sending to a
      // fixed widget would miss the jump.
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
      afterF = QApplication::focusWidget();
      field = fields->currentText();
      search = Control<QLineEdit>(dlg, kCtlReplaceSearch)->text();
      with = Control<QLineEdit>(dlg, kCtlReplaceWith)->text();
      Click(dlg, kCtlCancel);
    });
    QVERIFY(!RunReplaceDialog(nullptr, state, QApplication::font(), {}));
    QCOMPARE(field, QStringLiteral("Author(s)"));
    QCOMPARE(search, QStringLiteral("abc"));
    QCOMPARE(with, QStringLiteral("xy"));
    // Alt+F must land on the same field combo that had focus at the start.
    QCOMPARE(afterF, fieldList);
  }

  void transferTrashBoxAsks220() {
    ScriptedMessageBox boxes;
    RecordList list = MakeList(5, 2);
    // Selects records 1 to 3, so the dialog's count reads 3, right-aligned in five columns.
    SelectRecordRange(list, 1, 3, true, false);
    BulkEditState state;
    WhenDialog(QStringLiteral("QibTransferRecord"), [&boxes](QDialog* dlg) {
      QCOMPARE(Control<QLabel>(dlg, kCtlBulkCount)->text(), QStringLiteral("    3"));
      QCOMPARE(Control<QLabel>(dlg, kCtlSelectionLetter)->text(), QStringLiteral("A"));
      auto* a = Control<QComboBox>(dlg, kCtlTransferA);
      auto* b = Control<QComboBox>(dlg, kCtlTransferB);
      QCOMPARE(a->currentText(), QStringLiteral("Remark"));
      QCOMPARE(b->currentText(), QStringLiteral("Comment"));
      QCOMPARE(b->count(), 13);
      SaveShot(dlg, QStringLiteral("transferrecord.png"));
      // Exchange disables the erase box; choosing the trash box for B then forces head, clears
      // join and checks erase.
      Control<QRadioButton>(dlg, kCtlTransferExchange)->setChecked(true);
      QVERIFY(!Control<QCheckBox>(dlg, kCtlTransferErase)->isEnabled());
      b->setCurrentIndex(kBulkTrashBox);
      QVERIFY(Control<QRadioButton>(dlg, kCtlBulkHead)->isChecked());
      QVERIFY(!Control<QCheckBox>(dlg, kCtlBulkJoin)->isChecked());
      QVERIFY(Control<QCheckBox>(dlg, kCtlTransferErase)->isChecked());
      // The No is queued before the click because message 220 opens inside the click's handling.
      boxes.Answer(kIdNo);
      Click(dlg, kCtlOk);  // message 220, No: B back to Comment, the dialog stays
      QVERIFY(dlg->isVisible());
      QCOMPARE(b->currentText(), QStringLiteral("Comment"));
      // Index 5 in A is the Comment field that B went back to, so OK is refused with message 219.
      a->setCurrentIndex(5);
      Click(dlg, kCtlOk);  // A equal to B: message 219
      QVERIFY(dlg->isVisible());
      QVERIFY(boxes.calls().back().text.find(u"同じ項目同士") != std::u16string::npos);
      a->setCurrentIndex(4);
      b->setCurrentIndex(kBulkTrashBox);
      boxes.Answer(kIdYes);
      Click(dlg, kCtlOk);
    });
    // OK stores A's index 4, B as the trash box, and the erase flag.
    QVERIFY(RunTransferDialog(nullptr, list, state, {}));
    QCOMPARE(state.fieldA, 4);
    QCOMPARE(state.fieldB, kBulkTrashBox);
    QVERIFY(state.eraseA);
  }

  void modifyGroupDisablesPlaceAndComma() {
    RecordList list = MakeList(5, 2);
    BulkEditState state;
    state.operation = kTransferExchange;  // left from the transfer: shows as head
    WhenDialog(QStringLiteral("QibModifyRecord"), [](QDialog* dlg) {
      QVERIFY(Control<QRadioButton>(dlg, kCtlBulkHead)->isChecked());
      auto* field = Control<QComboBox>(dlg, kCtlModifyField);
      QCOMPARE(field->currentText(), QStringLiteral("Remark"));
      field->setCurrentIndex(6);  // Group
      // With Group chosen, head, tail and join are all disabled; choosing index 9 enables them
      // again.
      QVERIFY(!Control<QRadioButton>(dlg, kCtlBulkHead)->isEnabled());
      QVERIFY(!Control<QRadioButton>(dlg, kCtlBulkTail)->isEnabled());
      QVERIFY(!Control<QCheckBox>(dlg, kCtlBulkJoin)->isEnabled());
      field->setCurrentIndex(9);
      QVERIFY(Control<QRadioButton>(dlg, kCtlBulkTail)->isEnabled());
      Control<QRadioButton>(dlg, kCtlBulkTail)->setChecked(true);
      Control<QLineEdit>(dlg, kCtlModifyText)->setText(QStringLiteral("見直し"));
      Click(dlg, kCtlOk);
    });
    QVERIFY(RunModifyDialog(nullptr, list, state, QApplication::font(), {}));
    // writeField takes the combo index 9, and the tail radio becomes kTransferToTail.
    QCOMPARE(state.writeField, 9);
    QCOMPARE(state.operation, kTransferToTail);
    QVERIFY(state.text == u"見直し");
  }

  // Ctrl+T in the replace texts (which also have the search boxes' menu) and in
  // the bulk-write string puts the character table's choice at the caret.
  void ctrlTInsertsFromTheCharacterTable() {
    ScriptedMessageBox boxes;
    ScriptedClipboard clipboard;
    int asked = 0;
    // The table callback counts its calls; each Ctrl+T should ask exactly once.
    const CharacterTableChoice table = [&asked] {
      ++asked;
      return std::u16string(u"\U0001D11E");  // a surrogate pair goes in whole
    };
    ReplaceState replace;
    WhenDialog(QStringLiteral("QibReplace"), [](QDialog* dlg) {
      for (int id : {kCtlReplaceSearch, kCtlReplaceWith}) {
        auto* edit = Control<QLineEdit>(dlg, id);
        // The replace edits carry a custom context menu; Ctrl+T at caret 1 puts the two UTF-16
        // units between a and b.
        QCOMPARE(edit->contextMenuPolicy(), Qt::CustomContextMenu);
        edit->setText(QStringLiteral("ab"));
        edit->setCursorPosition(1);
        QTest::keyClick(edit, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("a") + QString::fromUtf16(u"\U0001D11E") + QStringLiteral("b"));
      }
      Click(dlg, kCtlCancel);
    });
    QVERIFY(!RunReplaceDialog(nullptr, replace, QApplication::font(), {}, table));
    QCOMPARE(asked, 2);
    // The database supplies the record list RunModifyDialog takes.
    fixture::Database db(fixture::GenerateRecords(3, 5));
    QVERIFY(db.ok());
    BulkEditState bulk;
    WhenDialog(QStringLiteral("QibModifyRecord"), [](QDialog* dlg) {
      auto* edit = Control<QLineEdit>(dlg, kCtlModifyText);
      // The bulk-write string has no custom menu, yet Ctrl+T still inserts; the edit is empty, so
      // its text is just the character.
      QVERIFY(edit->contextMenuPolicy() != Qt::CustomContextMenu);
      QTest::keyClick(edit, Qt::Key_T, Qt::ControlModifier);
      QCOMPARE(edit->text(), QString::fromUtf16(u"\U0001D11E"));
      Click(dlg, kCtlCancel);
    });
    QVERIFY(!RunModifyDialog(nullptr, db.state().list, bulk, QApplication::font(), {}, table));
    QCOMPARE(asked, 3);
  }

  void moveFollowsTheCurrentRow() {
    int movedFrom = 0;
    int movedTo = 0;
    // Record 2 is the one to move; the callback records where it goes once OK is clicked.
    auto* move = new QibMoveDialog(nullptr, 2, [&](int from, int to) {
      movedFrom = from;
      movedTo = to;
    }, {});
    move->show();
    QCOMPARE(Control<QLabel>(move, kCtlMoveRecord)->text(), QStringLiteral("2"));
    // Until a target is set the target label shows 未定.
    QCOMPARE(Control<QLabel>(move, kCtlMoveTarget)->text(), QStringLiteral("未定"));
    move->SetTarget(7);
    QCOMPARE(Control<QLabel>(move, kCtlMoveTarget)->text(), QStringLiteral("7"));
    // A later SetTarget replaces the shown target; with "below" checked the move goes after record
    // 5, so the callback gets 6.
    move->SetTarget(5);
    Control<QCheckBox>(move, kCtlMoveBelow)->setChecked(true);
    Click(move, kCtlOk);
    QCOMPARE(movedFrom, 2);
    QCOMPARE(movedTo, 6);
  }

  // QibSetSort's Help button and F1 open its own page, in both forms (the sort
  // command's and the header-click or selection-sort form).
  void setSortHelpOpensItsPage() {
    // Each form must report topic 311 twice to the help callback, once for the button and once for
    // F1.
    for (const bool headerMode : {false, true}) {
      SortState sort;
      bool autoSave = false;
      int range = 0;
      std::vector<int> topics;
      WhenDialog(QStringLiteral("QibSetSort"), [](QDialog* dlg) {
        Click(dlg, kCtlHelp);
        QTest::keyClick(dlg, Qt::Key_F1);
        Click(dlg, kCtlCancel);
      });
      QVERIFY(!RunSetSortDialog(nullptr, sort, headerMode, autoSave, range,
                                [&topics](int topic) { topics.push_back(topic); }));
      QCOMPARE(topics, (std::vector<int>{311, 311}));
    }
  }

  // One name per control: the current selection record's letter is 315 in
  // QibSelect and the bulk edits and label 314 in QibSetSelectBuffer and
  // QibCombineSelect; the OR and AND radios are 284 and 285 in the search
  // combination and the selection combination alike. The search dialogs' header
  // and this one are read together here.
  void selectionLetterAndCombineRadiosKeepTheirIds() {
    // The static_asserts pin the ids at compile time; the dialogs below are looked up by the raw
    // numbers, so those numbers are checked at run time too.
    static_assert(kCtlSelectionLetter == 315 && kCtlCurrentSelectionLabel == 314);
    static_assert(kCtlCombineNot == 283 && kCtlCombineOr == 284 && kCtlCombineAnd == 285);
    static_assert(kCtlSearchCount == 264 && kCtlHitCount == 300);  // from the search dialogs' header
    RecordList list = MakeList(5, 3);
    // The current selection index 1 shows as letter B in each of the three dialogs.
    list.currentSelection = 1;
    SelectionSession session;
    QString selectLetter, bufferLabel, combineLabel;
    WhenDialog(QStringLiteral("QibSelect"), [&](QDialog* dlg) {
      selectLetter = Control<QLineEdit>(dlg, 315)->text();
      Click(dlg, kCtlCancel);
    });
    // Return values are ignored; only the captured labels are compared once all three dialogs have
    // closed.
    RunSelectDialog(nullptr, list, session, {});
    SelectBufferChoice buffer;
    buffer.number = 3;
    WhenDialog(QStringLiteral("QibSetSelectBuffer"), [&](QDialog* dlg) {
      bufferLabel = Control<QLabel>(dlg, 314)->text();
      QCOMPARE(Control<QLineEdit>(dlg, 315)->text(), QStringLiteral("  3"));
      Click(dlg, kCtlCancel);
    });
    RunSetSelectBufferDialog(nullptr, list, buffer, {});
    CombineChoice combine;
    WhenDialog(QStringLiteral("QibCombineSelect"), [&](QDialog* dlg) {
      combineLabel = Control<QLabel>(dlg, 314)->text();
      QVERIFY(Control<QRadioButton>(dlg, 284)->text().contains(QStringLiteral("OR")));
      Click(dlg, kCtlCancel);
    });
    RunCombineSelectDialog(nullptr, list, combine, {});
    QCOMPARE(selectLetter, QStringLiteral("B"));
    QCOMPARE(bufferLabel, QStringLiteral("B"));
    QCOMPARE(combineLabel, QStringLiteral("B"));
  }

  void setSortWithSampleAndWarning() {
    SortState sort;
    bool autoSave = false;
    // range starts at -5; after OK it holds the combo index chosen, 3.
    int range = -5;
    WhenDialog(QStringLiteral("QibSetSort"), [](QDialog* dlg) {
      QCOMPARE(Control<QComboBox>(dlg, kCtlSortKey1)->count(), 13);
      QCOMPARE(Control<QComboBox>(dlg, kCtlSortKey2)->currentText(), QStringLiteral("Year"));
      QVERIFY(!Control<QCheckBox>(dlg, kCtlSortCase)->isChecked());
      QCOMPARE(Control<QComboBox>(dlg, kCtlSortRange)->count(), 4);
      SaveShot(dlg, QStringLiteral("setsort.png"));
      // The nested handler is queued before Sample is clicked, since the sample dialog opens
      // modally inside that click.
      WhenDialog(QStringLiteral("QibGetSortSample"), [](QDialog* sample) {
        Control<QRadioButton>(sample, kCtlSample3)->setChecked(true);
        Click(sample, kCtlOk);
      });
      Click(dlg, kCtlSortSample);
      // Sample 3 sets key 1 to Year and checks its reverse box.
      QCOMPARE(Control<QComboBox>(dlg, kCtlSortKey1)->currentText(), QStringLiteral("Year"));
      QVERIFY(Control<QCheckBox>(dlg, kCtlSortReverse1)->isChecked());
      Control<QCheckBox>(dlg, kCtlSortAutoSave)->setChecked(true);
      Control<QComboBox>(dlg, kCtlSortRange)->setCurrentIndex(3);
      Click(dlg, kCtlOk);
    });
    QVERIFY(RunSetSortDialog(nullptr, sort, false, autoSave, range, {}));
    // Keys are stored as row numbers 6, 1 and 11; bit 0 of reverseBits is key 1's reverse flag.
    QCOMPARE(sort.keyRows[0], int16_t{6});
    QCOMPARE(sort.keyRows[1], int16_t{1});
    QCOMPARE(sort.keyRows[2], int16_t{11});
    QCOMPARE(sort.reverseBits, int16_t{1});
    QVERIFY(autoSave);
    QCOMPARE(range, 3);
    // Header mode: range and auto-save disabled.
    WhenDialog(QStringLiteral("QibSetSort"), [](QDialog* dlg) {
      // In header mode the range combo is disabled and empty and auto-save is disabled; Cancel
      // returns false.
      QVERIFY(!Control<QComboBox>(dlg, kCtlSortRange)->isEnabled());
      QCOMPARE(Control<QComboBox>(dlg, kCtlSortRange)->count(), 0);
      QVERIFY(!Control<QCheckBox>(dlg, kCtlSortAutoSave)->isEnabled());
      Click(dlg, kCtlCancel);
    });
    QVERIFY(!RunSetSortDialog(nullptr, sort, true, autoSave, range, {}));
    bool suppress = false;
    WhenDialog(QStringLiteral("CheckSortWarning"), [](QDialog* dlg) {
      // The warning text holds an ideographic space (U+3000); the suppress box is written back and
      // OK returns 1.
      QVERIFY(Control<QLabel>(dlg, kCtlSortWarningText)->text().contains(QChar(0x3000)));
      Control<QCheckBox>(dlg, kCtlSortWarningSuppress)->setChecked(true);
      Click(dlg, kCtlOk);
    });
    QCOMPARE(RunSortWarningDialog(nullptr, suppress), 1);
    QVERIFY(suppress);
  }
};

// Creates the QApplication and runs each private slot, initTestCase first.
QTEST_MAIN(RetrievalDialogsTest)
#include "qttest_retrievaldialogs.moc"
