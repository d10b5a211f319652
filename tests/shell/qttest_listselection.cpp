// The selection records, sorting, moves, bulk commands and the duplicate check
// from the list window of the running program, as a user reaches them: Ctrl- and
// Shift-clicks, Space and Shift+Down, the menu commands with their dialogs, the
// selection restored after a reopen, and number writing that selects.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "citation/ui/numberwritingdialog.h"
#include "core/messages.h"
#include "shell/recordseam.h"
#include "platform/scripted_hooks.h"
#include "retrieval/searchmemory.h"
#include "retrieval/selection.h"
#include "retrieval/ui/bulkeditdialogs.h"
#include "retrieval/ui/retrievaldialogids.h"
#include "shell/commandids.h"
#include "tests/shell/shell_fixture.h"
#include "storage/keyindex.h"
#include "storage/storageconst.h"

using namespace qib;
using namespace qib::testing;

namespace {

template <class T>
T* Control(const QWidget* dialog, int id) {
  return FindControl<T>(dialog, id);
}

// Walks the current selection chain: slot 0 holds the first selected record and slot r holds the
// record after r, with 0 or less ending the walk. For example, chain[0]=5, chain[5]=2, chain[2]=9,
// chain[9]=0 gives {5, 2, 9}, the click order. An empty selection gives an empty vector.
std::vector<int> Chain(const RecordList& list) {
  std::vector<int> out;
  const std::vector<int16_t>& chain = list.CurrentChain();
  for (int r = chain[0]; r > 0; r = chain[r]) out.push_back(r);
  return out;
}

// Positions run from 1 to listLength, and slot 0 of order is skipped, so the result is the record
// shown on each row from the top.
std::vector<int> Order(const RecordList& list) {
  std::vector<int> out;
  for (int p = 1; p <= list.listLength; ++p) out.push_back(list.order[p]);
  return out;
}

// Twelve records; record i has the year 1990 + (i * 7) % 12.
std::vector<Fields> YearRecords() {
  std::vector<Fields> records = NumberedRecords(12);
  for (int i = 1; i <= 12; ++i)
    records[i - 1].push_back({kFieldYear, FromUtf8(std::to_string(1990 + (i * 7) % 12))});
  return records;
}

}  // namespace

class ListSelectionTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Harness> h_;
  std::unique_ptr<ScriptedMessageBox> box_;

  // BuildDatabase returns the number of records written, so the first check fails unless every
  // record was stored. A failing QCOMPARE returns only from this helper, not from the calling
  // slot.
  void Start(const std::vector<Fields>& records) {
    h_ = std::make_unique<Harness>();
    QCOMPARE(BuildDatabase(h_->File("Lib.qib"), records), static_cast<int>(records.size()));
    QCOMPARE(h_->Start({u"Lib.qib"}), 0);
    h_->SizeList(20);
  }
  // The y value is taken from the first visible row, aimed at the middle of the line. For example,
  // topRow 1, lineHeight 16 and row 5 give 4 * 16 + 8 = 72. The x value of 200 is fixed.
  QPoint RowPoint(int row) const {
    const ListCursor& c = h_->list()->cursor();
    return QPoint(200, (row - c.topRow) * c.lineHeight + c.lineHeight / 2);
  }
  void ClickRow(int row, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(h_->list()->viewport(), Qt::LeftButton, modifiers, RowPoint(row));
    QTest::qWait(250);  // past the drag guard
  }
  // Returns the live record list of the harness's database, so Chain and Order see every change a
  // command makes.
  RecordList& List() { return h_->state.db.list; }

 private slots:
  void init() { box_ = std::make_unique<ScriptedMessageBox>(); }
  // The harness is released before the scripted box, so the box still exists while the harness is
  // torn down.
  void cleanup() {
    h_.reset();
    box_.reset();
  }

  void clicksAndKeysSelectInOrder() {
    Start(YearRecords());
    ClickRow(5, Qt::ControlModifier);
    ClickRow(2, Qt::ControlModifier);
    ClickRow(9, Qt::ControlModifier);
    // The chain keeps click order, not row order.
    QCOMPARE(Chain(List()), (std::vector<int>{5, 2, 9}));
    // A second Ctrl-click on a selected row removes it from the middle of the chain.
    ClickRow(2, Qt::ControlModifier);
    QCOMPARE(Chain(List()), (std::vector<int>{5, 9}));
    // Shift-click on 12: rows 10 to 12 follow 9, nearest selected row above.
    ClickRow(12, Qt::ShiftModifier);
    QCOMPARE(Chain(List()), (std::vector<int>{5, 9, 10, 11, 12}));
    QCOMPARE(List().selectedCount, 5);
    // Space toggles the current row; Shift+Down toggles the row it leaves.
    ClickRow(1, Qt::NoModifier);
    QTest::keyClick(h_->list(), Qt::Key_Space);
    // Space on row 1 appends record 1 at the end of the chain.
    QCOMPARE(Chain(List()).back(), 1);
    QTest::keyClick(h_->list(), Qt::Key_Down, Qt::ShiftModifier);
    // Shift+Down leaves row 1, toggling it off again, and moves the current row to 2.
    QCOMPARE(Chain(List()), (std::vector<int>{5, 9, 10, 11, 12}));
    QCOMPARE(h_->list()->cursor().currentRow, int16_t{2});
    QTest::keyClick(h_->list(), Qt::Key_Down, Qt::ShiftModifier);
    // The second Shift+Down leaves row 2 and toggles it on.
    QCOMPARE(Chain(List()).back(), 2);
  }

  // A new user: select by Ctrl- and Shift-click, combine A and B by AND into C,
  // sort by Year descending, close and reopen with the restore option on.
  void combineSortAndReopen() {
    Start(YearRecords());
    ClickRow(3, Qt::ControlModifier);
    ClickRow(6, Qt::ShiftModifier);  // A: 3, 4, 5, 6
    // Switching to the next selection starts B empty, with index 1.
    h_->frame->routeCommand(kCmdNextSelection);
    QCOMPARE(List().currentSelection, 1);
    ClickRow(5, Qt::ControlModifier);
    ClickRow(1, Qt::ControlModifier);
    ClickRow(4, Qt::ControlModifier);  // B: 5, 1, 4
    WhenDialog(QStringLiteral("QibCombineSelect"), [](QDialog* dlg) {
      auto* letters = Control<QListWidget>(dlg, kCtlSelectionList);
      letters->setCurrentRow(0);
      Click(dlg, kCtlCombineAdd);
      letters->setCurrentRow(0);
      Click(dlg, kCtlCombineAdd);
      // Index 2 in the target box names C, the third selection.
      Control<QComboBox>(dlg, kCtlSelectionEdit)->setCurrentIndex(2);
      Control<QRadioButton>(dlg, kCtlCombineAnd)->setChecked(true);
      Click(dlg, kCtlOk);
    });
    h_->frame->routeCommand(kCmdCombineSelections);  // message 212 creates C
    QCOMPARE(List().selectionCount, 3);
    QCOMPARE(List().currentSelection, 2);
    // A is {3, 4, 5, 6} and B is {5, 1, 4}, so AND leaves 4 and 5. They follow A's order and row
    // order, not B's order of 5, 4.
    QCOMPARE(Chain(List()), (std::vector<int>{4, 5}));
    QCOMPARE(GetSelectBufferNumber(h_->Ini()), 3);

    WhenDialog(QStringLiteral("QibSetSort"), [](QDialog* dlg) {
      // Keys 2 and 3 are set to index 11 as they stand.
      Control<QComboBox>(dlg, kCtlSortKey1)->setCurrentIndex(6);  // Year
      Control<QCheckBox>(dlg, kCtlSortReverse1)->setChecked(true);
      Control<QComboBox>(dlg, kCtlSortKey2)->setCurrentIndex(11);
      Control<QComboBox>(dlg, kCtlSortKey3)->setCurrentIndex(11);
      Click(dlg, kCtlOk);
    });
    h_->frame->routeCommand(kCmdSort);
    std::vector<int> years;
    RecordBuffer b;
    for (int r : Order(List())) {
      ReadRecord(h_->state.db, b, r);
      years.push_back(std::stoi(ToUtf8(std::u16string(GetFieldText(b, kFieldYear)))));
    }
    // Checking the reversed range for ascending order means the years descend. With distinct
    // years, this pins one order.
    QVERIFY(std::is_sorted(years.rbegin(), years.rend()));
    QCOMPARE(h_->state.db.order.sort.listSorted, int16_t{1});

    WhenDialog(QStringLiteral("QibSelRestore"), [](QDialog* dlg) {
      Control<QRadioButton>(dlg, kCtlRestoreOn)->setChecked(true);
      Click(dlg, kCtlOk);
    });
    h_->frame->routeCommand(kCmdRestoreSelection);
    QVERIFY(h_->state.db.file.main.header.flags & kMainFlagReselect);
    // The chain is captured before the reopen, so the comparison after DropFile shows the restored
    // selection, not a fresh one.
    const std::vector<int> kept = Chain(List());
    QVERIFY(h_->frame->DropFile(ToQString(h_->File("Lib.qib"))));
    QCOMPARE(h_->list()->rowCount(), 12);
    QCOMPARE(Chain(List()), kept);
  }

  void writingNumbersSelectsOnly() {
    Start(YearRecords());
    h_->state.numberWriting.selectOnWrite = true;
    h_->list()->NumberWritingCommand(kCmdWriteNumber, 4);
    // With selectOnWrite on, writing a number selects its record. Writing it again does not toggle
    // it off, later records are appended, and once the option is off, writing leaves the selection
    // alone.
    QCOMPARE(Chain(List()), std::vector<int>{4});
    h_->list()->NumberWritingCommand(kCmdWriteNumber, 4);  // written again: stays selected
    QCOMPARE(Chain(List()), std::vector<int>{4});
    h_->list()->NumberWritingCommand(kCmdWriteNumber, 2);
    QCOMPARE(Chain(List()), (std::vector<int>{4, 2}));
    h_->state.numberWriting.selectOnWrite = false;
    h_->list()->NumberWritingCommand(kCmdWriteNumber, 7);
    QCOMPARE(Chain(List()), (std::vector<int>{4, 2}));
  }

  // The mark-form dialog offers select-on-write; with it, writing a record's
  // number from the record window selects that record.
  void selectOnWriteFromTheDialogAndTheRecordWindow() {
    h_ = std::make_unique<Harness>();
    QCOMPARE(BuildDatabase(h_->File("Lib.qib"), YearRecords()), 12);
    // The record window factory is set before Start, so kCmdCurrentRecord can open a record
    // window.
    h_->recordWindow = MakeRecordWindowFactory();
    QCOMPARE(h_->Start({u"Lib.qib"}), 0);
    WhenDialog(QStringLiteral("SetWriteNumberMode"), [](QDialog* dlg) {
      auto* select = Control<QCheckBox>(dlg, kIdMarkSelectOnWrite);
      QVERIFY(select->isEnabled());
      // The box is clicked only when unchecked, so it ends checked whatever its default is.
      if (!select->isChecked()) select->click();
      Click(dlg, kCtlOk);
    });
    h_->frame->routeCommand(kCmdNumberFormat);
    QVERIFY(h_->state.numberWriting.selectOnWrite);
    h_->list()->SetCurrentRow(6, kRowSilent);
    h_->frame->routeCommand(kCmdCurrentRecord);
    RecordWindowBase* record = h_->frame->recordWindow();
    QVERIFY(record != nullptr);
    record->onCommand(kCmdWriteNumber, 0);
    QCOMPARE(Chain(List()), std::vector<int>{6});
    record->onCommand(kCmdWriteNumber, 0);
    QCOMPARE(Chain(List()), std::vector<int>{6});
    // The record window's Select (command 100) toggles.
    record->onCommand(kCmdSelect, 0);
    // Select removes record 6 again and leaves an empty chain.
    QCOMPARE(Chain(List()), std::vector<int>{});
    record->onCommand(kCmdSelect, 0);
    QCOMPARE(Chain(List()), std::vector<int>{6});
  }

  void moveToolFollowsTheList() {
    Start(YearRecords());
    ClickRow(2, Qt::NoModifier);
    h_->frame->routeCommand(kCmdMoveRecords);
    auto* move = qobject_cast<QibMoveDialog*>(h_->frame->modeless());
    QVERIFY(move != nullptr);
    QCOMPARE(h_->frame->modelessKind(), kModelessMove);
    QCOMPARE(Control<QLabel>(move, kCtlMoveRecord)->text(), QStringLiteral("2"));
    // The row is set with kRowNotify, and the move dialog's target label follows it to 5.
    h_->list()->SetCurrentRow(5, kRowNotify);
    QCOMPARE(Control<QLabel>(move, kCtlMoveTarget)->text(), QStringLiteral("5"));
    Click(move, kCtlOk);
    // Record 2 is placed after record 5, and the other records keep their relative order.
    QCOMPARE(Order(List()), (std::vector<int>{1, 3, 4, 5, 2, 6, 7, 8, 9, 10, 11, 12}));
    // Events are processed so the modeless dialog's close is handled before its kind is checked.
    QCoreApplication::processEvents();
    QCOMPARE(h_->frame->modelessKind(), 0);
    // Selected records to the top, in selection order.
    for (int row : {9, 2, 5}) h_->list()->ToggleSelectionAt(row);
    h_->frame->routeCommand(kCmdSelectedToTop);
    QCOMPARE(Order(List()), (std::vector<int>{9, 3, 2, 1, 4, 5, 6, 7, 8, 10, 11, 12}));
  }

  void duplicateCheckCommitsTheMarkedRecords() {
    std::vector<Fields> records = NumberedRecords(4);
    // The copy makes positions 2 and 5 the one duplicate pair.
    records.push_back(records[1]);  // record 5 repeats record 2
    Start(records);
    WhenDialog(QStringLiteral("QibVerifyAll"), [](QDialog* dlg) {
      QVERIFY(SearchNumbersHold::held());  // a remote search would take the check's bit
      QCOMPARE(Control<QLabel>(dlg, kCtlVerifyLeftPosition)->text(), QStringLiteral("2"));
      QCOMPARE(Control<QLabel>(dlg, kCtlVerifyRightPosition)->text(), QStringLiteral("5"));
      Click(dlg, kCtlOk);
    });
    box_->Answer(kIdCancel);  // message 21: the search is remembered all the same
    h_->frame->routeCommand(kCmdDuplicateCheck);
    QVERIFY(!box_->calls().empty());
    // The summary box text carries the count of one pair.
    QVERIFY(box_->calls().back().text.find(u"二重登録の可能性が 1 件") != std::u16string::npos);
    const SearchMemory& memory = h_->state.search.memory;
    QCOMPARE(memory.request.count, 1);
    QCOMPARE(memory.request.target, kSearchTargetDuplicates);
    QCOMPARE(std::u16string(GetSearchSlot(memory, 1)->description), std::u16string(u"[Duplicated Records]"));
    // Both records of the pair count as hits of search 1. Marks hold that search number, and
    // record 1, outside the pair, keeps 0.
    QCOMPARE(int(GetSearchSlot(memory, 1)->hits), 2);
    QCOMPARE(List().marks[2], uint16_t{1});
    QCOMPARE(List().marks[5], uint16_t{1});
    QCOMPARE(List().marks[1], uint16_t{0});
  }

  void duplicateCheckOkShowsTheSearchResult() {
    std::vector<Fields> records = NumberedRecords(4);
    records.push_back(records[1]);
    Start(records);
    // One search is remembered already: the duplicates become search 2.
    SearchMemory& memory = h_->state.search.memory;
    memory.request.hits = 0;
    // A search with no hits is committed first and takes slot 1.
    QCOMPARE(CommitSearchResult(memory), 1);
    WhenDialog(QStringLiteral("QibVerifyAll"), [](QDialog* dlg) { Click(dlg, kCtlOk); });
    box_->Answer(kIdOk);
    bool shown = false;  // QibSearchResult: 3103 the description, 3104 the hits
    WhenDialog(QStringLiteral("QibSearchResult"), [&shown](QDialog* dlg) {
      shown = true;
      QCOMPARE(Control<QLabel>(dlg, 3103)->text(), QStringLiteral("[Duplicated Records]"));
      // The label text is trimmed before comparing, so padding around the hit count does not
      // matter.
      QCOMPARE(Control<QLabel>(dlg, 3104)->text().trimmed(), QStringLiteral("2"));
      Click(dlg, kCtlCancel);
    });
    h_->frame->routeCommand(kCmdDuplicateCheck);
    QVERIFY(shown);
    QCOMPARE(memory.request.count, 2);
    QCOMPARE(memory.request.current, 2);
    // The pair is now marked with 2, the number of the second remembered search.
    QCOMPARE(List().marks[2], uint16_t{2});
    QCOMPARE(List().marks[5], uint16_t{2});
  }

  // QibSelect's "from a search result" chooses the search in QibSelectResult
  // (OK takes the current one) and selects its hits in list order.
  void selectFromASearchResult() {
    Start(NumberedRecords(5));
    SearchMemory& memory = h_->state.search.memory;
    const std::u16string text = u"A:Author4 + A:Author2";
    std::copy(text.begin(), text.end(), memory.request.text);
    // The expression search is run directly, without the search dialog; its hits are Author4's and
    // Author2's records.
    memory.request.hits = RunExpressionSearch(nullptr, h_->state.db, h_->state.db.buffers->scratch, memory.request,
                                              memory.choice, nullptr);
    QCOMPARE(memory.request.hits, 2);
    QCOMPARE(CommitSearchResult(memory), 1);
    WhenDialog(QStringLiteral("QibSelect"), [](QDialog* dlg) {
      Control<QRadioButton>(dlg, kCtlSelectFromSearch)->setChecked(true);
      Click(dlg, kCtlOk);
    });
    bool chosen = false;
    WhenDialog(QStringLiteral("QibSelectResult"), [&chosen](QDialog* dlg) {
      // This records whether search numbers were held while the result chooser was open.
      chosen = SearchNumbersHold::held();
      Click(dlg, kCtlOk);
    });
    h_->frame->routeCommand(kCmdCompoundSelect);
    QVERIFY(chosen);
    QCOMPARE(List().selectedCount, 2);
    // The chain starts at 2 and goes on to 4, which is list order, although the expression names
    // Author4 first.
    QCOMPARE(List().CurrentChain()[0], int16_t{2});
    QCOMPARE(List().CurrentChain()[2], int16_t{4});
  }

  void bulkWriteThroughTheMenu() {
    Start(YearRecords());
    // Rows 3 and 4 are selected, so the bulk write touches only those records.
    h_->list()->ToggleSelectionAt(3);
    h_->list()->ToggleSelectionAt(4);
    WhenDialog(QStringLiteral("QibWarning"), [](QDialog* dlg) {
      Click(dlg, kCtlOk);
      // The modify dialog's script is registered inside the warning's script, so it applies to the
      // dialog that comes after the warning is accepted.
      WhenDialog(QStringLiteral("QibModifyRecord"), [](QDialog* modify) {
        Control<QLineEdit>(modify, kCtlModifyText)->setText(QStringLiteral("checked"));
        Click(modify, kCtlOk);
      });
    });
    h_->frame->routeCommand(kCmdBulkWrite);
    RecordBuffer b;
    ReadRecord(h_->state.db, b, 3);
    QCOMPARE(ToQString(GetFieldText(b, kFieldRemark)), QStringLiteral("checked"));
    ReadRecord(h_->state.db, b, 5);
    // Record 5 was never selected, so its Remark stays empty.
    QCOMPARE(ToQString(GetFieldText(b, kFieldRemark)), QString());
    // The closing box reports two selected records and two written.
    QVERIFY(box_->calls().back().text.find(u"選択された 2件のレコードに対し、2件に") != std::u16string::npos);
  }
};

QTEST_MAIN(ListSelectionTest)
#include "qttest_listselection.moc"
