// The sort commands: the key and range checks of the sort dialog, the examples,
// the settings read at open, the header-click sort in turn each way, the number
// column's order, clearing a sort and the warning before a long sort.
#include "retrieval/sortcommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/messages.h"
#include "fixture_db.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace qib {
namespace {

using fixture::Record;

// Compares only the part of the message text before its first '%', so a message whose arguments
// are filled in still matches. For "Cannot sort %d", the prefix "Cannot sort " matches "Cannot
// sort 5". A text with no '%' gives npos, and substr then keeps the whole text.
bool ShowsMessage(const MessageBoxRequest& request, int number) {
  std::u16string text = LoadMessageText(number);
  text = text.substr(0, text.find(u'%'));
  return request.text.rfind(text, 0) == 0;
}

// The list's order array is read from index 1 to listLength, so the vector holds record numbers in
// display order.
std::vector<int> Order(const RecordList& list) {
  std::vector<int> out;
  for (int p = 1; p <= list.listLength; ++p) out.push_back(list.order[p]);
  return out;
}

// Sets only the three key rows and the reverse bits; every other SortState field keeps its
// default.
SortState Keys(int k1, int k2, int k3, int reverse = 0) {
  SortState sort;
  sort.keyRows[0] = static_cast<int16_t>(k1);
  sort.keyRows[1] = static_cast<int16_t>(k2);
  sort.keyRows[2] = static_cast<int16_t>(k3);
  sort.reverseBits = static_cast<int16_t>(reverse);
  return sort;
}

constexpr int kYear = 6;
constexpr int kTitle = 7;
// Marks an unused key slot: AreSortKeysDistinct accepts Year followed by two of these, but refuses
// three of them.
constexpr int kNothing = 11;

class SortCommands : public ::testing::Test {
 protected:
  // Sorting by year gives records 6 (1970), 3, 1, 4, 2, 5 (2010); sorting by title gives 2 (a), 3
  // (b), 1 (c), 4, 5, 6. The expected orders below come from these values.
  SortCommands()
      : db_(std::vector<Record>{{.title = u"c", .year = u"1995"},
                                {.title = u"a", .year = u"2003"},
                                {.title = u"b", .year = u"1980"},
                                {.title = u"d", .year = u"1999"},
                                {.title = u"e", .year = u"2010"},
                                {.title = u"f", .year = u"1970"}}) {
    // The settings file lives in the fixture's folder, so keys written by a sort can be read back
    // by LoadSortSettings.
    ini_ = FromUtf8((db_.folder() / "Qib.ini").string());
  }
  fixture::Database db_;
  std::u16string ini_;
  ScriptedMessageBox box_;
  ScriptedProgress progress_;
  SortCommandState sortState_;
};

// The current position is 3 of 6 listed records. All gives 1..6, ToCurrent ends at 3 and
// FromCurrent starts at 3. A range covering one record is refused: "5-5" typed, or FromCurrent at
// position 6. A range past the list ("4-9") is refused too.
TEST_F(SortCommands, KeyChecksAndRanges) {
  EXPECT_TRUE(AreSortKeysDistinct(Keys(kYear, kNothing, kNothing)));
  EXPECT_FALSE(AreSortKeysDistinct(Keys(kYear, kYear, kTitle)));
  EXPECT_FALSE(AreSortKeysDistinct(Keys(kYear, kTitle, kTitle)));
  EXPECT_FALSE(AreSortKeysDistinct(Keys(kNothing, kNothing, kNothing)));
  const RecordList& list = db_.state().list;
  // Builds a range prompt that checks the title and prompt message numbers, then types the given
  // text and confirms with 0.
  const auto typed = [](std::u16string text) {
    return [text](int title, int label, std::u16string& out) {
      EXPECT_EQ(title, kMsgSortRangeTitle);
      EXPECT_EQ(label, kMsgRangeNumbersPrompt);
      out = text;
      return 0;
    };
  };
  SortState sort = Keys(kYear, kNothing, kNothing);
  EXPECT_EQ(PrepareSortRange(list, 3, kSortRangeAll, {}, sort), 0);
  EXPECT_EQ(sort.first, 1);
  EXPECT_EQ(sort.last, 6);
  EXPECT_EQ(PrepareSortRange(list, 3, kSortRangeToCurrent, {}, sort), 0);
  EXPECT_EQ(sort.last, 3);
  EXPECT_EQ(PrepareSortRange(list, 3, kSortRangeFromCurrent, {}, sort), 0);
  EXPECT_EQ(sort.first, 3);
  EXPECT_EQ(PrepareSortRange(list, 3, kSortRangeTyped, typed(u"2-5"), sort), 0);
  EXPECT_EQ(sort.first, 2);
  EXPECT_EQ(sort.last, 5);
  EXPECT_EQ(PrepareSortRange(list, 3, kSortRangeTyped, typed(u"5-5"), sort), kSortRangeBad);
  EXPECT_EQ(PrepareSortRange(list, 3, kSortRangeTyped, typed(u"4-9"), sort), kSortRangeBad);
  EXPECT_EQ(PrepareSortRange(list, 6, kSortRangeFromCurrent, {}, sort), kSortRangeBad);
  // A prompt returning -1 is a cancel, reported apart from a bad range.
  EXPECT_EQ(PrepareSortRange(list, 3, kSortRangeTyped, [](int, int, std::u16string&) { return -1; }, sort),
            kSortRangeCancelled);
  sort = Keys(kYear, kYear, kTitle);
  // Repeated keys are refused before the range is looked at.
  EXPECT_EQ(PrepareSortRange(list, 3, kSortRangeAll, {}, sort), kSortKeysRepeated);
}

TEST_F(SortCommands, DialogRefusesWithItsMessages) {
  DatabaseState& db = db_.state();
  const auto dialog = [](SortState keys, int range) {
    return [keys, range](SortState& sort, bool headerMode, bool&, int& rangeChoice) {
      EXPECT_FALSE(headerMode);
      EXPECT_EQ(sort.caseSensitive, 0);  // reset every time the dialog opens
      for (int i = 0; i < 3; ++i) sort.keyRows[i] = keys.keyRows[i];
      rangeChoice = range;
      return true;
    };
  };
  const auto typed55 = [](int, int, std::u16string& out) {
    out = u"5-5";
    return 0;
  };
  db.order.sort.caseSensitive = 1;
  EXPECT_EQ(ShowSetSortDialog(nullptr, db, sortState_, 1, dialog(Keys(kYear, kYear, kTitle), 0), {}, ini_), 0);
  ASSERT_EQ(box_.calls().size(), 1u);
  EXPECT_TRUE(ShowsMessage(box_.calls()[0], kMsgSameSortKeys));
  // Range choice 3 asks for a typed range, and "5-5" is refused. Keys from a refused dialog never
  // reach db.order.sort.
  EXPECT_EQ(ShowSetSortDialog(nullptr, db, sortState_, 1, dialog(Keys(kYear, kTitle, 0), 3), typed55, ini_), 0);
  EXPECT_TRUE(ShowsMessage(box_.calls()[1], kMsgBadSelectionRange));
  EXPECT_EQ(db.order.sort.keyRows[0], 0);  // refused: nothing taken
  EXPECT_EQ(ShowSetSortDialog(nullptr, db, sortState_, 1, dialog(Keys(kYear, kNothing, kNothing), 0), {}, ini_), 1);
  EXPECT_EQ(db.order.sort.keyRows[0], kYear);
  EXPECT_EQ(db.order.sort.dialogOk, 1);
  EXPECT_EQ(db.order.sort.caseSensitive, 0);
  // The sort itself stores the keys; the next open reads them back.
  SortKeyTable table;
  SortOptions options;
  options.settingsFile = ini_;
  // The sort orders the list by year and writes the keys to the settings file. Clearing
  // db.order.sort before the load shows the keys really come from the file.
  ASSERT_EQ(RunInteractiveSort(nullptr, db, db.buffers->scratch, table, options), 0);
  EXPECT_EQ(Order(db.list), (std::vector<int>{6, 3, 1, 4, 2, 5}));
  db.order.sort = SortState{};
  LoadSortSettings(db, ini_, 1);
  EXPECT_EQ(db.order.sort.keyRows[0], kYear);
  EXPECT_EQ(db.order.sort.keyRows[1], kNothing);
  EXPECT_EQ(db.order.sort.keyRows[2], kNothing);
  // Fewer than two listed records: message 79.
  box_.ClearCalls();
  // One listed record cannot be sorted. The length is set back to 6 afterwards so the fixture list
  // stays whole.
  db.list.listLength = 1;
  EXPECT_EQ(ShowSetSortDialog(nullptr, db, sortState_, 1, dialog(Keys(kYear, kNothing, kNothing), 0), {}, ini_), 0);
  EXPECT_TRUE(ShowsMessage(box_.calls()[0], kMsgNotSortable));
  db.list.listLength = 6;
}

TEST_F(SortCommands, SamplesAndSettingsAtOpen) {
  SortState sort = Keys(1, 2, 3, 6);
  sort.caseSensitive = 1;
  // Sample 3 gives rows 6, 1, 11 with key 1 reversed, and clears caseSensitive. Sample 1 then puts
  // 6 in the second slot and clears the reverse bits.
  GetSortSample(3, sort);
  EXPECT_EQ(sort.keyRows[0], 6);
  EXPECT_EQ(sort.keyRows[1], 1);
  EXPECT_EQ(sort.keyRows[2], 11);
  EXPECT_EQ(sort.reverseBits, 0x1);
  EXPECT_EQ(sort.caseSensitive, 0);
  GetSortSample(1, sort);
  EXPECT_EQ(sort.keyRows[1], 6);
  EXPECT_EQ(sort.reverseBits, 0);
  DatabaseState& db = db_.state();
  db.order.sort.listSorted = 1;
  db.order.sort.first = 2;
  // The last argument says whether this is a later open in the same run. Nonzero keeps listSorted
  // and first. Zero resets them to 0 and 1, and last to 0.
  LoadSortSettings(db, ini_, 1);  // a second open of the run keeps them
  EXPECT_EQ(db.order.sort.listSorted, 1);
  EXPECT_EQ(db.order.sort.first, 2);
  LoadSortSettings(db, ini_, 0);  // the first open clears them
  EXPECT_EQ(db.order.sort.listSorted, 0);
  EXPECT_EQ(db.order.sort.first, 1);
  EXPECT_EQ(db.order.sort.last, 0);
  // SaveSortState keeps a copy in sortState_, so the change to 9 is undone by the restore.
  SaveSortState(db, sortState_);
  db.order.sort.keyRows[0] = 9;
  RestoreSortState(db, sortState_);
  EXPECT_EQ(db.order.sort.keyRows[0], 0);
}

TEST_F(SortCommands, HeaderClicksSortOneWayThenTheOther) {
  DatabaseState& db = db_.state();
  SortKeyTable table;
  SortState column = Keys(kYear, kNothing, kNothing);
  // Each header click sorts by the column's reverse bits and then flips them. The first click
  // sorts ascending and leaves 1, so the next click sorts descending. The last argument asks for
  // the long-sort warning, and the progress window appears only with it.
  EXPECT_EQ(RunSortWithSettings(nullptr, db, db.buffers->scratch, table, {}, column, false), 0);
  EXPECT_EQ(Order(db.list), (std::vector<int>{6, 3, 1, 4, 2, 5}));
  EXPECT_EQ(column.reverseBits, 1);
  EXPECT_TRUE(progress_.calls().empty());  // no progress window without the warning
  EXPECT_EQ(RunSortWithSettings(nullptr, db, db.buffers->scratch, table, {}, column, true), 0);
  EXPECT_EQ(Order(db.list), (std::vector<int>{5, 2, 4, 1, 3, 6}));
  EXPECT_EQ(column.reverseBits, 0);
  EXPECT_FALSE(progress_.calls().empty());
  EXPECT_EQ(db.order.sort.listSorted, 1);
  EXPECT_EQ(db.order.sort.last, 6);
}

TEST_F(SortCommands, NumberColumnAndClearing) {
  DatabaseState& db = db_.state();
  SortKeyTable table;
  SortState column = Keys(kTitle, kNothing, kNothing);
  RunSortWithSettings(nullptr, db, db.buffers->scratch, table, {}, column, false);
  EXPECT_EQ(Order(db.list), (std::vector<int>{2, 3, 1, 4, 5, 6}));
  // After the title sort, the first toggle lists records by number and clears listSorted. The
  // second lists them in reverse and sets listSorted. positions is the inverse of order, so record
  // 6, now first, has position 1.
  ToggleRecordNumberOrder(nullptr, db, sortState_);
  EXPECT_EQ(Order(db.list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(db.order.sort.listSorted, 0);
  ToggleRecordNumberOrder(nullptr, db, sortState_);
  EXPECT_EQ(Order(db.list), (std::vector<int>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(db.order.sort.listSorted, 1);
  EXPECT_EQ(db.list.positions[6], 1);
  // Clearing asks message 81 and lists the records in record order.
  EXPECT_EQ(ClearSortOrder(nullptr, db, sortState_, true), 1);
  EXPECT_TRUE(ShowsMessage(box_.calls().back(), kMsgClearSortInformation));
  EXPECT_EQ(Order(db.list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  box_.ClearCalls();
  EXPECT_EQ(ClearSortOrder(nullptr, db, sortState_, true), 0);
  EXPECT_TRUE(ShowsMessage(box_.calls().back(), kMsgNotSorted));
  // Partial-file mode: ascending by record number first, then the flag decides.
  db.openState = kOpenPartial;
  db.list.order[1] = 4;
  db.list.order[2] = 2;
  db.list.order[3] = 6;
  db.list.listLength = 3;
  // The order was edited by hand, so positions must be rebuilt to match it before the toggle.
  RebuildListPositions(db.list);
  sortState_.numberOrder = false;
  // With numberOrder false, the first toggle lists records 4, 2, 6 in descending order and marks
  // the partial file changed. The next toggle lists them ascending.
  ToggleRecordNumberOrder(nullptr, db, sortState_);
  EXPECT_EQ(Order(db.list), (std::vector<int>{6, 4, 2}));
  EXPECT_TRUE(db.file.changeFlags & kDbPartialChanged);
  ToggleRecordNumberOrder(nullptr, db, sortState_);
  EXPECT_EQ(Order(db.list), (std::vector<int>{2, 4, 6}));
  box_.ClearCalls();
  // Clearing is refused in partial-file mode. openState is restored afterwards.
  EXPECT_EQ(ClearSortOrder(nullptr, db, sortState_, true), 0);
  EXPECT_TRUE(ShowsMessage(box_.calls().back(), kMsgNotInPartialMode));
  db.openState = kOpenDatabase;
}

TEST(SortWarning, AboveThreeThousandUntilSuppressed) {
  SortCommandState state;
  int shown = 0;
  bool tick = false;
  const SortWarningDialog dialog = [&](bool& suppress) {
    ++shown;
    suppress = tick;
    return 1;
  };
  // Lists of up to 3000 records get no warning and return 0. From 3001 the dialog's answer is
  // returned.
  EXPECT_EQ(ShowSortWarning(state, 3000, dialog), 0);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(ShowSortWarning(state, 3001, dialog), 1);
  EXPECT_EQ(ShowSortWarning(state, 3001, dialog), 1);
  EXPECT_EQ(shown, 2);
  tick = true;
  // Once the dialog sets suppress, later calls skip it and return 0, even for 30000 records, so
  // shown stops at 3.
  EXPECT_EQ(ShowSortWarning(state, 3001, dialog), 1);
  EXPECT_EQ(ShowSortWarning(state, 30000, dialog), 0);
  EXPECT_EQ(shown, 3);
  SortCommandState cancelled;
  // A fresh state still shows the dialog, and a -1 from it is passed back as the result.
  EXPECT_EQ(ShowSortWarning(cancelled, 3001, [](bool&) { return -1; }), -1);
}

}  // namespace
}  // namespace qib
