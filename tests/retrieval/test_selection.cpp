// Selection records: the chain tables after toggles, ranges, typed numbers,
// searches, invert, combination, switching, the walks, and the commands'
// messages; the restore flag in the main header.
#include "retrieval/selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/messages.h"
#include "fixture_db.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "settings/settings.h"
#include "storage/blockfile.h"
#include "storage/storageconst.h"

namespace qib {
namespace {

// A list of `n` records in record order with `selections` selection records.
RecordList MakeList(int n, int selections = 2) {
  RecordList list;
  list.selectionCount = selections;
  // Sets both recordTotal and listLength to n so every record is listed; the order is reset before
  // positions are rebuilt because RebuildListPositions derives positions from the order, as the
  // reversed-order test also relies on.
  AllocateRecordList(list, n, 30000);
  list.recordTotal = n;
  list.listLength = n;
  ResetListOrder(list);
  RebuildListPositions(list);
  return list;
}

// The records of the current chain in selection order.
std::vector<int> Chain(const RecordList& list, int index = -1) {
  // A negative index reads the current selection record. The chain is a linked table: chain[0]
  // holds the first record and chain[r] the record after r.
  const std::vector<int16_t>& chain = list.selections[index < 0 ? list.currentSelection : index].chain;
  std::vector<int> out;
  // The walk stops at the tail mark -1, or at 0 for an unlinked record, so an empty chain whose
  // chain[0] is -1 gives an empty vector.
  for (int r = chain[0]; r > 0; r = chain[r]) out.push_back(r);
  return out;
}

// Whether a box showed message `number` (its text up to the first placeholder).
bool ShowsMessage(const MessageBoxRequest& request, int number) {
  std::u16string text = LoadMessageText(number);
  // Only the text before the first placeholder is compared, since the shown box has its
  // placeholders filled in; with no '%', find gives npos and the whole text is kept.
  text = text.substr(0, text.find(u'%'));
  // rfind at offset 0 matches only at the start, so this is a prefix test.
  return request.text.rfind(text, 0) == 0;
}

TEST(SelectionChain, TogglesLinkInSelectionOrder) {
  RecordList list = MakeList(12);
  EXPECT_EQ(ToggleRecordSelection(list, 5), 1);
  EXPECT_EQ(ToggleRecordSelection(list, 2), 1);
  EXPECT_EQ(ToggleRecordSelection(list, 9), 1);
  // A reference, so the checks after the second toggle of 2 read the updated table.
  const std::vector<int16_t>& chain = list.CurrentChain();
  EXPECT_EQ(chain[0], 5);
  EXPECT_EQ(chain[5], 2);
  EXPECT_EQ(chain[2], 9);
  EXPECT_EQ(chain[9], -1);
  EXPECT_EQ(list.selectedCount, 3);
  // Toggling 2 again takes it out; its successor takes its place.
  EXPECT_EQ(ToggleRecordSelection(list, 2), 1);
  EXPECT_EQ(chain[0], 5);
  EXPECT_EQ(chain[5], 9);
  // An unlinked record holds 0, which differs from the tail's -1; 5 now links straight to 9.
  EXPECT_EQ(chain[2], 0);
  EXPECT_EQ(list.selectedCount, 2);
  // The count of selection record A follows selectedCount while A is current.
  EXPECT_EQ(list.selections[0].count, 2);
  // Beyond the list: nothing (a beep).
  EXPECT_EQ(ToggleRecordSelection(list, 13), 0);
  EXPECT_EQ(ToggleRecordSelection(list, 0), 0);
  // Selecting only never takes a record out.
  EXPECT_EQ(SelectRecordAtPosition(list, 5), 0);
  EXPECT_EQ(SelectRecordAtPosition(list, 7), 1);
  EXPECT_EQ(Chain(list), (std::vector<int>{5, 9, 7}));
}

TEST(SelectionChain, RangesByPositionAndByNumber) {
  RecordList list = MakeList(10);
  // The list shows records in another order: position p holds record 11 - p.
  for (int p = 1; p <= 10; ++p) list.order[p] = static_cast<uint16_t>(11 - p);
  RebuildListPositions(list);
  ToggleRecordSelection(list, 4);  // record 7
  // The bounds come high to low but are walked as positions 3, 4, 5. Record 7 is already linked,
  // so only 8 and 6 are appended and 2 is returned.
  EXPECT_EQ(SelectRecordRange(list, 5, 3, true, false), 2);  // positions 3..5: records 8, (7), 6
  EXPECT_EQ(Chain(list), (std::vector<int>{7, 8, 6}));
  // With the last flag true the bounds are record numbers rather than positions.
  EXPECT_EQ(SelectRecordRange(list, 1, 2, true, true), 2);  // records 1 and 2
  EXPECT_EQ(Chain(list), (std::vector<int>{7, 8, 6, 1, 2}));
  EXPECT_EQ(list.selectedCount, 5);
  // Positions 20..30 lie past the 10 listed, so nothing is added.
  EXPECT_EQ(SelectRecordRange(list, 20, 30, true, false), 0);
  // Records 6, 7 and 8 leave the chain, and their count of 3 is returned.
  EXPECT_EQ(DeselectRecordRange(list, list.CurrentChain(), 6, 8, true, true), 3);
  EXPECT_EQ(Chain(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(list.selectedCount, 2);
}

TEST(SelectionChain, TypedNumbersAppendAscendingRanges) {
  RecordList list = MakeList(15);
  ToggleRecordSelection(list, 8);
  const auto typed = [](std::u16string text, int kind) {
    return [text, kind](int, int, std::u16string& out) {
      out = text;
      return kind;
    };
  };
  // "9-7" is taken as 7..9; 8 is already selected, so 7 and 9 are appended, then 3, for 3 added.
  EXPECT_EQ(SelectRecordsByNumber(list, typed(u"9-7, 3", 0)), 3);
  EXPECT_EQ(Chain(list), (std::vector<int>{8, 7, 9, 3}));
  // "12-" ends at the list length, with either numbering.
  RecordList byNumber = MakeList(15);
  // After the removal, position 12 shows record 13.
  RemoveListEntry(byNumber, 2);  // record 2 leaves the list: 14 listed
  // The open range ends at the list length of 14, giving records 12, 13 and 14.
  EXPECT_EQ(SelectRecordsByNumber(byNumber, typed(u"12-", 1)), 3);
  EXPECT_EQ(Chain(byNumber), (std::vector<int>{12, 13, 14}));
  // Of records 13, 14 and 15, only 15 is new, so 1 is returned.
  EXPECT_EQ(SelectRecordsByNumber(byNumber, typed(u"12-", 0)), 1);  // positions 12..14: records 13, 14, 15
  EXPECT_EQ(Chain(byNumber), (std::vector<int>{12, 13, 14, 15}));
  // Typing never deselects; the deselect dialog does.
  EXPECT_EQ(DeselectRecordsByNumber(list, typed(u"3 8", 0)), 2);
  EXPECT_EQ(Chain(list), (std::vector<int>{7, 9}));
  EXPECT_EQ(SelectRecordsByNumber(list, typed(u"1", -1)), 0);  // cancelled
}

TEST(SelectionChain, SearchInvertAllClear) {
  RecordList list = MakeList(6);
  // Records 2, 5 and 6 carry mark 0x4; record 5 also carries 0x1.
  list.marks[2] = 0x4;
  list.marks[5] = 0x4 | 0x1;
  list.marks[6] = 0x4;
  ToggleRecordSelection(list, 5);
  // Records 2 and 6 join the already selected 5 in record order, and 2 is returned.
  EXPECT_EQ(SelectFromSearchResult(list, 3, true), 2);
  EXPECT_EQ(Chain(list), (std::vector<int>{5, 2, 6}));
  EXPECT_EQ(SelectFromSearchResult(list, 1, false), 1);
  // With false, one record leaves the chain: 5, the head, so 2 becomes first.
  EXPECT_EQ(Chain(list), (std::vector<int>{2, 6}));
  EXPECT_EQ(SelectFromSearchResult(list, 0, true), 0);

  // The scripted box records every message shown and answers with whatever was queued through
  // Answer.
  ScriptedMessageBox box;
  SelectionView view;
  // The complement of {2, 6} among 6 records, in record order. The one box shown names selection
  // record A.
  EXPECT_EQ(InvertSelection(nullptr, list, view), 4);
  EXPECT_EQ(Chain(list), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(list.selectedCount, 4);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_NE(box.calls()[0].text.find(u"選択記録 A"), std::u16string::npos);
  // Rebuilds the chain in record order, and the view's count follows.
  EXPECT_EQ(SelectAllRecords(nullptr, list, view), 6);
  EXPECT_EQ(Chain(list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(view.count, 6);
  // Inverting a full selection leaves it empty.
  EXPECT_EQ(InvertSelection(nullptr, list, view), 0);
  // An empty chain holds -1 at its head.
  EXPECT_EQ(list.CurrentChain()[0], -1);
  EXPECT_EQ(list.selectedCount, 0);
  // Clearing with nothing selected: message 85.
  box.ClearCalls();
  // Nothing to clear, so -1 is returned after a single box.
  EXPECT_EQ(ClearSelection(nullptr, list, view), -1);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgNoSelectedRecords));
  ToggleRecordSelection(list, 3);
  // Queues Cancel for the confirmation, so record 3 stays selected and -1 is returned; the next
  // call clears the chain and returns 0.
  box.Answer(kIdCancel);
  EXPECT_EQ(ClearSelection(nullptr, list, view), -1);
  EXPECT_EQ(Chain(list), std::vector<int>{3});
  EXPECT_EQ(ClearSelection(nullptr, list, view), 0);
  EXPECT_EQ(Chain(list), std::vector<int>{});
}

TEST(SelectionWalks, SelectionOrderAndSearchOrder) {
  RecordList list = MakeList(12);
  for (int p : {5, 2, 9}) ToggleRecordSelection(list, p);
  // Kind 0 walks the selection chain in selection order 5, 2, 9, counting from 1; n = 4 and n = 0
  // both give -1.
  EXPECT_EQ(FindNthMarkedPosition(list, 1, 0), 5);
  EXPECT_EQ(FindNthMarkedPosition(list, 3, 0), 9);
  EXPECT_EQ(FindNthMarkedPosition(list, 4, 0), -1);
  EXPECT_EQ(FindNthMarkedPosition(list, 0, 0), -1);
  // Direction 1 follows the chain and -1 walks it backwards. Starting at the head backwards, or
  // from the unselected 4, gives -1.
  EXPECT_EQ(FindNextMarkedPosition(list, 5, 0, 1), 2);
  EXPECT_EQ(FindNextMarkedPosition(list, 2, 0, 1), 9);
  EXPECT_EQ(FindNextMarkedPosition(list, 9, 0, 1), -1);
  EXPECT_EQ(FindNextMarkedPosition(list, 9, 0, -1), 2);
  EXPECT_EQ(FindNextMarkedPosition(list, 5, 0, -1), -1);
  EXPECT_EQ(FindNextMarkedPosition(list, 4, 0, 1), -1);
  // The 1-based rank in selection order, or 0 when the record is not selected.
  EXPECT_EQ(GetMarkedOrdinal(list, 2, 0), 2);
  EXPECT_EQ(GetMarkedOrdinal(list, 4, 0), 0);
  // With kind 2 the walks use records marked 0x2, in list order: 3, 7, 11.
  list.marks[3] = list.marks[7] = list.marks[11] = 0x2;
  EXPECT_EQ(FindNthMarkedPosition(list, 2, 2), 7);
  EXPECT_EQ(FindNextMarkedPosition(list, 3, 2, 1), 7);
  EXPECT_EQ(FindNextMarkedPosition(list, 3, 2, -1), -1);
  // Unlike kind 0, the start need not be marked: from 8 backwards the walk finds 7.
  EXPECT_EQ(FindNextMarkedPosition(list, 8, 2, -1), 7);
  EXPECT_EQ(GetMarkedOrdinal(list, 11, 2), 3);
  EXPECT_EQ(GetMarkedOrdinal(list, 10, 2), 0);
}

class SelectionSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The per-process folder keeps concurrent test processes from sharing a settings file;
    // TearDown removes it.
    folder_ = std::filesystem::temp_directory_path() / ("qib_selection_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    ini_ = FromUtf8((folder_ / "Qib.ini").string());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
  std::u16string ini_;
};

TEST_F(SelectionSettings, CombineAndOrIntoC) {
  ScriptedMessageBox box;
  RecordList list = MakeList(5, 2);
  SelectionView view;
  SelectionSession session;
  ToggleRecordSelection(list, 1);
  ToggleRecordSelection(list, 2);  // A = {1, 2}
  // Switches to B, so the next toggles fill B while A keeps its count of 2.
  MakeSelectionCurrent(list, view, 1);
  ToggleRecordSelection(list, 2);
  ToggleRecordSelection(list, 3);  // B = {2, 3}
  EXPECT_EQ(list.selections[0].count, 2);
  const auto choose = [](std::vector<int> sources, int result, bool andOperation) {
    return [=](const RecordList&, CombineChoice& choice) {
      choice.sources = sources;
      choice.result = result;
      choice.andOperation = andOperation;
      return true;
    };
  };
  // Two selection records: message 212 offers C; OK makes it and writes 3.
  EXPECT_EQ(CombineSelectionRecords(nullptr, list, view, ini_, session, choose({0, 1}, 2, true)), 1);
  ASSERT_GE(box.calls().size(), 2u);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgNeedThreeSelections));
  EXPECT_EQ(GetSelectBufferNumber(ini_), 3);
  EXPECT_EQ(list.selectionCount, 3);
  EXPECT_EQ(list.currentSelection, 2);
  EXPECT_EQ(Chain(list), std::vector<int>{2});
  EXPECT_TRUE(ShowsMessage(box.calls().back(), kMsgSelectionResult));
  EXPECT_NE(box.calls().back().text.find(u"C"), std::u16string::npos);
  EXPECT_TRUE(session.combineAnd);
  // OR into the non-empty C: message 216 first.
  box.ClearCalls();
  // C already holds {2}, so the warning comes first; the OR gives 1, 2, 3 and returns 3.
  EXPECT_EQ(CombineSelectionRecords(nullptr, list, view, ini_, session, choose({0, 1}, 2, false)), 3);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgResultSelectionNotEmpty));
  EXPECT_EQ(Chain(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.selectedCount, 3);
  // A result that is a source: the first free letter (C) is proposed.
  box.ClearCalls();
  // Two OKs are queued: one accepts the proposed letter, and the other accepts overwriting the
  // non-empty C.
  box.Answer(kIdOk);  // 215
  box.Answer(kIdOk);  // 216
  EXPECT_EQ(CombineSelectionRecords(nullptr, list, view, ini_, session, choose({0, 1}, 0, false)), 3);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgUseOtherSelection));
  EXPECT_NE(box.calls()[0].text.find(u"C"), std::u16string::npos);
  EXPECT_EQ(list.currentSelection, 2);
  // OR with A empty gives B's records.
  MakeSelectionCurrent(list, view, 0);
  ClearSelection(nullptr, list, view);
  // A was emptied, so the OR equals B's {2, 3} and returns 2.
  EXPECT_EQ(CombineSelectionRecords(nullptr, list, view, ini_, session, choose({0, 1}, 2, false)), 2);
  EXPECT_EQ(Chain(list), (std::vector<int>{2, 3}));
  // Every record a source: message 214.
  box.ClearCalls();
  // With all three as sources no result letter is left, so nothing is combined and 0 is returned.
  EXPECT_EQ(CombineSelectionRecords(nullptr, list, view, ini_, session, choose({0, 1, 2}, 2, false)), 0);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgAllSelectionsUsed));
  // AND with nothing in common: message 6.
  MakeSelectionCurrent(list, view, 0);
  // A becomes {5}, which shares nothing with B's {2, 3}.
  ToggleRecordSelection(list, 5);
  box.ClearCalls();
  EXPECT_EQ(CombineSelectionRecords(nullptr, list, view, ini_, session, choose({0, 1}, 2, true)), 0);
  EXPECT_TRUE(ShowsMessage(box.calls().back(), kMsgNoMatchingRecord));
}

TEST_F(SelectionSettings, OneSelectionRecordCannotCombine) {
  ScriptedMessageBox box;
  RecordList list = MakeList(5, 1);
  SelectionView view;
  SelectionSession session;
  // The call stops at the message, so an empty chooser is passed.
  EXPECT_EQ(CombineSelectionRecords(nullptr, list, view, ini_, session, {}), -1);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgOnlyOneSelection));
  // With two, Cancel at 212 leaves everything.
  RecordList two = MakeList(5, 2);
  box.Answer(kIdCancel);
  // Cancel at the offer of C leaves no third selection record.
  EXPECT_EQ(CombineSelectionRecords(nullptr, two, view, ini_, session, {}), -1);
  EXPECT_EQ(two.selectionCount, 2);
}

TEST_F(SelectionSettings, SwitchKeepsCountsAndWritesTheNumber) {
  ScriptedMessageBox box;
  RecordList list = MakeList(5, 2);
  SelectionView view;
  ToggleRecordSelection(list, 4);
  const auto pick = [](int index, int number) {
    return [=](const RecordList&, SelectBufferChoice& choice) {
      choice.index = index;
      choice.number = number;
      return true;
    };
  };
  // The view moves to B, whose empty chain shows 0, while A keeps its count of 1.
  EXPECT_EQ(SwitchSelectionRecord(nullptr, list, view, ini_, pick(1, 2)), 1);
  EXPECT_TRUE(box.calls().empty());  // the number is the setting's default
  EXPECT_EQ(list.selectedCount, 0);
  EXPECT_EQ(list.selections[0].count, 1);
  // 9 is out of range, so the stored number is clamped to 4 and a box says it applies from the
  // next start; A becomes current again.
  EXPECT_EQ(SwitchSelectionRecord(nullptr, list, view, ini_, pick(0, 9)), 0);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgEffectiveNextStart));
  EXPECT_EQ(GetSelectBufferNumber(ini_), 4);  // clamped
  EXPECT_EQ(list.selectedCount, 1);
  // Steps from A to B and then wraps back to A; the view shows A's count of 1.
  EXPECT_EQ(NextSelectionRecord(list, view), 1);
  EXPECT_EQ(NextSelectionRecord(list, view), 0);
  EXPECT_EQ(view.count, 1);
  RecordList one = MakeList(3, 1);
  // With a single selection record there is nothing to step to, so -1 is returned.
  EXPECT_EQ(NextSelectionRecord(one, view), -1);
}

TEST(SelectionRestore, FlagWrittenOrRefused) {
  fixture::Database db(std::vector<fixture::Record>{{.authors = u"A", .title = u"t"}, {.authors = u"B", .title = u"u"}});
  ASSERT_TRUE(db.ok());
  ScriptedMessageBox box;
  DatabaseState& state = db.state();
  // Returns 0 and writes the flag to the main file's header on disk.
  EXPECT_EQ(SetReselectOnOpen(nullptr, state, true), 0);
  {
    BlockFile check;
    // A second handle reads the header back from disk without touching the state's open handle.
    SetBlockFilePath(check, state.file.main.path);
    ASSERT_GT(OpenBlockFile(check, 1), 0);
    EXPECT_TRUE(check.header.flags & kMainFlagReselect);
  }
  EXPECT_EQ(SetReselectOnOpen(nullptr, state, false), 0);
  EXPECT_FALSE(state.file.main.header.flags & kMainFlagReselect);
  EXPECT_TRUE(box.calls().empty());
  // Read-only: message 5 with the path, nothing written.
  state.file.main.mode = kBlockModeReadOnly;
  EXPECT_EQ(SetReselectOnOpen(nullptr, state, true), -1);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_NE(box.calls()[0].text.find(state.file.main.path), std::u16string::npos);
  EXPECT_FALSE(state.file.main.header.flags & kMainFlagReselect);
  state.file.main.mode = kBlockModeReadWrite;
  // A header that cannot be written: message 4, the flag as it was.
  box.ClearCalls();
  // The file is reopened read-only but marked read-write, so the mode check passes and the header
  // write itself fails.
  state.file.main.Close();
  ASSERT_EQ(OpenBlockFile(state.file.main, 1), kBlockModeReadOnly);
  state.file.main.mode = kBlockModeReadWrite;
  EXPECT_EQ(SetReselectOnOpen(nullptr, state, true), -1);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_TRUE(ShowsMessage(box.calls()[0], kMsgWriteFailed));
  // After the failed write the in-memory flag keeps its earlier false value.
  EXPECT_FALSE(state.file.main.header.flags & kMainFlagReselect);
  state.file.main.Close();
  // Reopens read-write so the fixture's database is left usable.
  ASSERT_EQ(OpenBlockFile(state.file.main, 0), kBlockModeReadWrite);
}

}  // namespace
}  // namespace qib
