// Sorting: key layout and shortening, the order each key row gives, reverse and
// case flags, blank first keys, ranges, failures, the list sort behind its
// progress window, and 30,000 records against a plain reference sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/messages.h"
#include "storage/recordlist.h"
#include "settings/settings.h"
#include "storage/storedorder.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "retrieval/sort.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

SortState Keys(int k1, int k2 = kSortKeyNothing, int k3 = kSortKeyNothing, int reverse = 0, int caseFlag = 0) {
  SortState state;
  state.keyRows[0] = static_cast<int16_t>(k1);
  state.keyRows[1] = static_cast<int16_t>(k2);
  state.keyRows[2] = static_cast<int16_t>(k3);
  state.reverseBits = static_cast<int16_t>(reverse);
  state.caseSensitive = static_cast<int16_t>(caseFlag);
  return state;
}

// Sorts the whole list of the database and returns the record numbers in order.
std::vector<int> SortAll(fixture::Database& db, SortState state, int* result = nullptr,
                         const SortOptions& options = {}) {
  const int length = db.state().list.listLength;
  std::vector<int32_t> ids(length + 1, 0);
  for (int i = 1; i <= length; ++i) ids[i] = db.state().list.order[i];
  SortKeyTable table;
  const int r = SortRecordList(nullptr, db.state(), db.buffer(), ids, SortRange(1, length), state, table, options);
  if (result != nullptr) *result = r;
  return std::vector<int>(ids.begin() + 1, ids.end());
}

std::vector<int> MessageNumbers(const ScriptedMessageBox& boxes) {
  std::vector<int> numbers;
  for (const MessageBoxRequest& call : boxes.calls()) {
    for (int n : {0, 3, 13, kMsgSortFailed, kMsgNotSortable, kMsgSortAbandoned}) {
      if (!LoadMessageText(n).empty() && call.text == LoadMessageText(n)) numbers.push_back(n);
    }
  }
  return numbers;
}

// ---- Layout ----

TEST(SortLayout, WorkingLengthsAndShortening) {
  SortKeyTable table;
  EXPECT_EQ(table.rows[15].workingLength, 32);
  SortKeyLayout layout;
  EXPECT_EQ(PrepareSortKeys(Keys(6, 1, 4), table, layout), 138);
  EXPECT_EQ(layout.working, (std::array<int, 3>{16, 58, 58}));
  EXPECT_EQ(table.rows[15].workingLength, 60);  // reset to its length by every sort
  EXPECT_EQ(layout.keyCount, 3);

  EXPECT_EQ(PrepareSortKeys(Keys(1, 4, 15), table, layout), 138);
  EXPECT_EQ(layout.working, (std::array<int, 3>{44, 44, 44}));
  EXPECT_EQ(PrepareSortKeys(Keys(1, 4, 7), table, layout), 138);
  EXPECT_EQ(layout.working, (std::array<int, 3>{50, 50, 32}));
  EXPECT_EQ(PrepareSortKeys(Keys(6, 7, 8), table, layout), 16 + 32 + 32 + 6);
  EXPECT_EQ(PrepareSortKeys(Keys(6), table, layout), 22);
  EXPECT_EQ(layout.keyCount, 1);
  EXPECT_EQ(PrepareSortKeys(Keys(6, kSortKeyNothing, 7), table, layout), 16 + 0 + 32 + 6);
  EXPECT_EQ(layout.keyCount, 1);
  EXPECT_EQ(PrepareSortKeys(Keys(22), table, layout), -1);
  EXPECT_EQ(PrepareSortKeys(Keys(-1), table, layout), -1);
}

// A row chosen for more than one key has one working length, so shortening it
// shortens every slot it fills: n must still be the sum of the slots + 6, and the
// shortening stops as soon as that sum fits.
TEST(SortLayout, RepeatedRowsKeepTheRecordLengthExact) {
  struct Case {
    int k1, k2, k3;
    int units;
    std::array<int, 3> working;
  };
  const Case cases[] = {
      {4, 4, 4, 138, {44, 44, 44}},
      {1, 1, 4, 138, {44, 44, 44}},
      {6, 4, 4, 138, {16, 58, 58}},
      {15, 15, kSortKeyNothing, 126, {60, 60, 0}},
      {7, 7, 7, 102, {32, 32, 32}},
  };
  for (const Case& c : cases) {
    SortKeyTable table;
    SortKeyLayout layout;
    const int units = PrepareSortKeys(Keys(c.k1, c.k2, c.k3), table, layout);
    EXPECT_EQ(units, c.units) << c.k1 << "," << c.k2 << "," << c.k3;
    EXPECT_EQ(layout.working, c.working) << c.k1 << "," << c.k2 << "," << c.k3;
    EXPECT_EQ(units, layout.working[0] + layout.working[1] + layout.working[2] + kSortKeyFixedUnits);
    // The id, each key's slot with its terminator, and the spare unit.
    EXPECT_EQ(2 + (layout.working[0] + 1) + (layout.working[1] + 1) + (layout.working[2] + 1) + 1, units);
  }
}

TEST(SortCompare, BlankFirstKeysSortLastInBothDirections) {
  int result = 7;
  EXPECT_EQ(CompareBlankKeys(u"abc", u"def", &result), 0);
  EXPECT_EQ(CompareBlankKeys(u"  ", u"", &result), 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(CompareBlankKeys(u"abc", u" ", &result), 1);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(CompareBlankKeys(u"", u"abc", &result), 1);
  EXPECT_EQ(result, 1);

  // Key records of the Title built from records 1 (blank), 2 ("a") and 3 ("b").
  ScriptedMessageBox boxes;
  fixture::Database db({{.title = u"   "}, {.title = u"a"}, {.title = u"b"}});
  ASSERT_TRUE(db.ok());
  for (const int reverse : {0, kSortReverseKey1}) {
    SortKeyTable table;
    SortKeyLayout layout;
    PrepareSortKeys(Keys(7, kSortKeyNothing, kSortKeyNothing, reverse), table, layout);
    std::vector<std::vector<char16_t>> keys;
    for (int n = 1; n <= 3; ++n) {
      ASSERT_EQ(ReadRecord(db.state(), db.buffer(), n), 0);
      keys.emplace_back(layout.stride);
      BuildSortKeys(keys.back().data(), n, db.buffer(), layout, table, db.state().markers);
    }
    const char16_t* blank = keys[0].data();
    const char16_t* a = keys[1].data();
    const char16_t* b = keys[2].data();
    EXPECT_EQ(CompareSortKeysNoCase(a, b, layout), reverse == 0 ? -1 : 1);
    EXPECT_LT(CompareSortKeysNoCase(a, blank, layout), 0);
    EXPECT_GT(CompareSortKeysNoCase(blank, b, layout), 0);
    EXPECT_EQ(CompareSortKeysNoCase(blank, blank, layout), 0);
    EXPECT_EQ(SortKeyRecordId(b), 3);
  }
}

// ---- Fixture T: the orders of the acceptance list ----

std::vector<fixture::Record> FixtureT() {
  return {
      {.authors = u"Jones D, Young F", .year = u"1990", .uid = u"10"},
      {.authors = u"Baker C, Ward E", .uid = u"9"},
      {.authors = u"Smith J, Doe K", .year = u"1985", .uid = u"100"},
      {.authors = u"Adams B", .year = u"2001", .uid = u"2000"},
  };
}

TEST(SortFixtureT, Orders) {
  ScriptedMessageBox boxes;
  fixture::Database db(FixtureT());
  ASSERT_TRUE(db.ok());
  int result = 0;
  EXPECT_EQ(SortAll(db, Keys(6), &result), (std::vector<int>{3, 1, 4, 2}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(SortAll(db, Keys(6, kSortKeyNothing, kSortKeyNothing, kSortReverseKey1)), (std::vector<int>{4, 1, 3, 2}));
  EXPECT_EQ(SortAll(db, Keys(kSortKeyUid)), (std::vector<int>{2, 1, 3, 4}));
  EXPECT_EQ(SortAll(db, Keys(3)), (std::vector<int>{4, 2, 1, 3}));
  EXPECT_EQ(SortAll(db, Keys(5)), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_TRUE(boxes.calls().empty());

  // Record 3's "All Authors(Alphabet.)" key.
  SortKeyTable table;
  SortKeyLayout layout;
  PrepareSortKeys(Keys(1, 6), table, layout);
  ASSERT_EQ(ReadRecord(db.state(), db.buffer(), 3), 0);
  std::vector<char16_t> key(layout.stride);
  BuildSortKeys(key.data(), 3, db.buffer(), layout, table, db.state().markers);
  EXPECT_EQ(SortKeyRecordId(key.data()), 3);
  EXPECT_EQ(std::u16string(SortKeyText(key.data(), 0)), u"Smith J Doe K");
  EXPECT_EQ(std::u16string(SortKeyText(key.data(), 1)), u"1985");
}

// ---- Every key row ----

std::vector<fixture::Record> FixtureRows() {
  std::vector<fixture::Record> records(3);
  fixture::Record& r1 = records[0];
  fixture::Record& r2 = records[1];
  fixture::Record& r3 = records[2];
  r1.authors = u"Miller A, Zeta B";
  r2.authors = u"Adams C, Young D";
  r3.authors = u"ブラウン, ザビエル";
  r3.list = u"Brown E, Xavier F";
  r1.year = u"2001", r2.year = u"1999", r3.year = u"2000";
  r1.title = u"beta", r2.title = u"Alpha", r3.title = u"gamma";
  r1.source = u"J Biol Chem 12(3): 45-67";
  r2.source = u"Cell 5(1): 100-110";
  r3.source = u"Nature 300(2): 9-10";
  r1.keywords = u"zinc, iron", r2.keywords = u"(copper) tin", r3.keywords = u"lead";
  r1.date = u"24/05/01", r2.date = u"23/12/31", r3.date = u"24/01/15";
  r1.comment = u"Mango", r2.comment = u"apple", r3.comment = u"Banana";
  r1.group = u"ER", r2.group = u"EA", r3.group = u"KJ";  // no chapter or book: pages stay
  r1.remark = u"r3", r2.remark = u"r1", r3.remark = u"r2";
  r1.memo = u"memo b", r2.memo = u"memo a", r3.memo = u"memo c";
  r1.note = u"n2", r2.note = u"n3", r3.note = u"n1";
  r1.uid = u"10", r2.uid = u"9", r3.uid = u"100";
  return records;
}

TEST(SortRows, EachRowOrdersByItsKey) {
  ScriptedMessageBox boxes;
  fixture::Database db(FixtureRows());
  ASSERT_TRUE(db.ok());
  const std::map<int, std::vector<int>> expected = {
      {0, {2, 3, 1}},  {1, {2, 3, 1}},  {2, {3, 2, 1}},  {3, {2, 1, 3}},  {4, {2, 1, 3}},  {5, {2, 1, 3}},
      {6, {2, 3, 1}},  {7, {2, 1, 3}},  {8, {2, 1, 3}},  {9, {3, 1, 2}},  {10, {2, 3, 1}}, {12, {2, 3, 1}},
      {13, {2, 3, 1}}, {14, {2, 3, 1}}, {15, {2, 1, 3}}, {16, {2, 1, 3}}, {17, {1, 3, 2}}, {18, {2, 3, 1}},
      {19, {2, 1, 3}}, {20, {3, 1, 2}}, {21, {2, 1, 3}},
  };
  for (const auto& [row, order] : expected) {
    int result = -9;
    EXPECT_EQ(SortAll(db, Keys(row), &result), order) << "row " << row;
    EXPECT_EQ(result, 0) << "row " << row;
  }
  // The first keyword "(copper) tin" is cut at its "(" and so blank: last also reversed.
  EXPECT_EQ(SortAll(db, Keys(9, kSortKeyNothing, kSortKeyNothing, kSortReverseKey1)), (std::vector<int>{1, 3, 2}));
  EXPECT_TRUE(boxes.calls().empty());
}

// Keys at their full working length beside keys that share their first units: a
// key record takes only what its keys need, so records of very different lengths
// are compared with each other.
TEST(SortRows, FullLengthKeysOrderAgainstKeysSharingTheirStart) {
  ScriptedMessageBox boxes;
  // A Title key is read with its working length (32) as the bound: 31 units.
  const std::u16string a30(30, u'a'), a31(31, u'a');
  std::u16string longAuthors = u"Alpha A";
  while (longAuthors.size() < 80) longAuthors += u", Gamma G";
  std::vector<fixture::Record> records(6);
  records[0] = {.authors = u"Beta B", .title = a31 + u"zzz", .year = u"2001"};   // Title key: 31 a's
  records[1] = {.authors = u"Alpha A", .title = a30, .year = u"2001"};           // 30 a's
  records[2] = {.authors = u"Alpha A", .title = a31 + u"b", .year = u"2001"};    // 31 a's
  records[3] = {.authors = u"Alpha A", .title = a30 + u"b", .year = u"2001"};    // 30 a's and a b
  records[4] = {.authors = longAuthors, .title = a31 + u"c", .year = u"2000"};    // Authors key: 60 units
  records[5] = {.authors = longAuthors + u", Zeta Z", .title = a31, .year = u"1990"};  // the same 60 units
  fixture::Database db(records);
  ASSERT_TRUE(db.ok());
  // Title, Author(s), Year: the 31 a's tie on the Title, the long Authors tie on
  // their 60 units and are ordered by the Year.
  EXPECT_EQ(SortAll(db, Keys(7, 4, 6)), (std::vector<int>{2, 3, 6, 5, 1, 4}));
  EXPECT_EQ(SortAll(db, Keys(7, 4, 6, kSortReverseKey1)), (std::vector<int>{4, 3, 6, 5, 1, 2}));
  EXPECT_EQ(SortAll(db, Keys(7, 4, 6, kSortReverseKey2 | kSortReverseKey3)), (std::vector<int>{2, 1, 5, 6, 3, 4}));
  EXPECT_TRUE(boxes.calls().empty());
}

TEST(SortFlags, CaseAndReverseOnLaterKeys) {
  ScriptedMessageBox boxes;
  std::vector<fixture::Record> records(4);
  records[0].title = u"Apple", records[0].year = u"1990";
  records[1].title = u"apple", records[1].year = u"2000";
  records[2].title = u"banana", records[2].year = u"1995";
  records[3].title = u"Banana", records[3].year = u"1980";
  fixture::Database db(records);
  ASSERT_TRUE(db.ok());
  // Ignoring case the titles tie and the year decides.
  EXPECT_EQ(SortAll(db, Keys(7, 6)), (std::vector<int>{1, 2, 4, 3}));
  EXPECT_EQ(SortAll(db, Keys(7, 6, kSortKeyNothing, kSortReverseKey2)), (std::vector<int>{2, 1, 3, 4}));
  // Case-sensitive: lower case before upper case decides before the year.
  EXPECT_EQ(SortAll(db, Keys(7, 6, kSortKeyNothing, 0, 1)), (std::vector<int>{2, 1, 3, 4}));
  EXPECT_EQ(SortAll(db, Keys(7, 6, kSortKeyNothing, kSortReverseKey1, 1)), (std::vector<int>{4, 3, 1, 2}));
  // Key 3 reversed.
  EXPECT_EQ(SortAll(db, Keys(13, 7, 6, kSortReverseKey3)), (std::vector<int>{2, 1, 3, 4}));
}

TEST(SortRange, SubRangeOnlyAndRefusals) {
  ScriptedMessageBox boxes;
  fixture::Database db(FixtureT());
  ASSERT_TRUE(db.ok());
  SortKeyTable table;
  std::vector<int32_t> ids = {0, 1, 2, 3, 4};
  SortState state = Keys(kSortKeyUid, kSortKeyNothing, kSortKeyNothing, kSortReverseKey1);
  // A range left in the state by an earlier sort of a longer list does not count:
  // the sort takes the range it is given and records it.
  state.first = 1;
  state.last = 3000;
  EXPECT_EQ(SortRecordList(nullptr, db.state(), db.buffer(), ids, SortRange(2, 4), state, table, {}), 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 4, 3, 2}));
  EXPECT_EQ(state.first, 2);
  EXPECT_EQ(state.last, 4);
  EXPECT_EQ(state.listSorted, 1);
  EXPECT_EQ(state.started, 1);

  // A range of one record, one the wrong way round, or one beyond the array is
  // refused with message 79, and the ids stay.
  for (auto [first, last] : {std::pair{3, 3}, std::pair{4, 2}, std::pair{1, 5}, std::pair{-1, 2}}) {
    boxes.ClearCalls();
    EXPECT_EQ(SortRecordList(nullptr, db.state(), db.buffer(), ids, SortRange(first, last), state, table, {}),
              kSortErrRefused);
    EXPECT_EQ(MessageNumbers(boxes), std::vector<int>{kMsgNotSortable});
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 4, 3, 2}));
  boxes.ClearCalls();
  state = Keys(40);
  EXPECT_EQ(SortRecordList(nullptr, db.state(), db.buffer(), ids, SortRange(1, 4), state, table, {}),
            kSortErrRefused);
  EXPECT_EQ(MessageNumbers(boxes), std::vector<int>{13});

  // With n = 138 a chunk holds 118 records: 256 chunks take 30,208 records, one more
  // needs a 257th chunk and is refused with message 0 before anything is read.
  boxes.ClearCalls();
  state = Keys(6, 1, 4);
  std::vector<int32_t> many(30210, 1);
  EXPECT_EQ(SortRecordList(nullptr, db.state(), db.buffer(), many, SortRange(1, 30209), state, table, {}),
            kSortErrRefused);
  EXPECT_EQ(MessageNumbers(boxes), std::vector<int>{0});
  boxes.ClearCalls();
  EXPECT_EQ(SortRecordList(nullptr, db.state(), db.buffer(), many, SortRange(1, 30208), state, table, {}), 0);
  EXPECT_TRUE(boxes.calls().empty());
}

TEST(SortFailure, ReadFailureRestoresRecordOrderAndStaysUnsorted) {
  ScriptedMessageBox boxes;
  fixture::Database db(FixtureT());
  ASSERT_TRUE(db.ok());
  RecordList& list = db.state().list;
  // The list shows a hand-made order; the sort reads a record that does not exist.
  list.order[1] = 4, list.order[2] = 3, list.order[3] = 2, list.order[4] = 1;
  RebuildListPositions(list);
  std::vector<int32_t> ids = {0, 4, 3, 2, 9};
  SortState state = Keys(6);
  state.listSorted = 1;
  SortKeyTable table;
  SortOptions options;
  options.restoreOnFailure = true;
  EXPECT_EQ(SortRecordList(nullptr, db.state(), db.buffer(), ids, SortRange(1, 4), state, table, options),
            kSortErrRead);
  EXPECT_EQ(state.listSorted, 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 4, 3, 2, 9}));
  EXPECT_EQ(std::vector<int>(list.order.begin() + 1, list.order.begin() + 5), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(MessageNumbers(boxes), (std::vector<int>{3, kMsgSortAbandoned, kMsgSortFailed}));

  // Without restore the list stays as it is and message 78 is not shown.
  boxes.ClearCalls();
  list.order[1] = 4, list.order[4] = 1;
  RebuildListPositions(list);
  EXPECT_EQ(SortRecordList(nullptr, db.state(), db.buffer(), ids, SortRange(1, 4), state, table, {}), kSortErrRead);
  EXPECT_EQ(list.order[1], 4);
  EXPECT_EQ(MessageNumbers(boxes), (std::vector<int>{3, kMsgSortAbandoned}));
}

TEST(SortForeign, OtherDatabasesThroughTheReader) {
  ScriptedMessageBox boxes;
  fixture::Database db(FixtureT());
  ASSERT_TRUE(db.ok());
  SortKeyTable table;
  SortState state = Keys(6);
  // Records of "another database" are records of this one under ids slot x 65536 + n.
  std::vector<int32_t> ids = {65536 * 2 + 1, 2, 65536 * 2 + 3, 4};
  SortOptions options;
  options.readForeign = [&](int32_t id, RecordBuffer& buffer) {
    return id / 65536 == 2 ? ReadRecord(db.state(), buffer, id % 65536) : -1;
  };
  EXPECT_EQ(SortRecordList(nullptr, db.state(), db.buffer(), ids, SortRange(0, 3), state, table, options), 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{65536 * 2 + 3, 65536 * 2 + 1, 4, 2}));
  // Without a reader such ids cannot be read.
  EXPECT_EQ(SortRecordList(nullptr, db.state(), db.buffer(), ids, SortRange(0, 3), state, table, {}), kSortErrRead);
}

TEST(SortInteractive, ListSortedBehindItsProgressWindowAndStored) {
  ScriptedMessageBox boxes;
  fixture::Database db(FixtureT());
  ASSERT_TRUE(db.ok());
  ScriptedProgress progress;
  SortKeyTable table;
  DatabaseState& database = db.state();
  database.order.autoSave = true;
  SortState& state = database.order.sort;
  state = Keys(6, 7, 1, kSortReverseKey3);
  state.first = 1;
  state.last = 4;
  SortOptions options;
  options.settingsFile = FromUtf8((db.folder() / "Qib.ini").string());
  EXPECT_EQ(RunInteractiveSort(nullptr, database, db.buffer(), table, options), 0);
  // A sort with progress leaves its keys in the settings.
  SortState saved = Keys(0, 6, 1);
  GetSortMethod(options.settingsFile, saved, kSortDialogKeyRows, 0);
  EXPECT_EQ(saved.keyRows[0], 6);
  EXPECT_EQ(saved.keyRows[1], 7);
  EXPECT_EQ(saved.keyRows[2], 1);
  EXPECT_EQ(saved.reverseBits, kSortReverseKey3);
  RecordList& list = database.list;
  EXPECT_EQ(std::vector<int>(list.order.begin() + 1, list.order.begin() + 5), (std::vector<int>{3, 1, 4, 2}));
  EXPECT_EQ(list.positions[3], 1);
  EXPECT_EQ(list.positions[2], 4);
  EXPECT_EQ(state.listSorted, 1);
  ASSERT_FALSE(progress.calls().empty());
  EXPECT_EQ(progress.calls().front().event, ScriptedProgress::Event::kOpen);
  EXPECT_EQ(progress.calls().front().text, LoadMessageText(kMsgSorting));
  EXPECT_EQ(progress.Positions(), (std::vector<int>{100, 100}));
  EXPECT_EQ(progress.calls().back().event, ScriptedProgress::Event::kClose);

  // The order was stored: record order again, then the stored order loads back.
  ResetListOrder(list);
  RebuildListPositions(list);
  EXPECT_EQ(LoadStoredSortOrder(database, 0), 1);
  EXPECT_EQ(std::vector<int>(list.order.begin() + 1, list.order.begin() + 5), (std::vector<int>{3, 1, 4, 2}));

  // A failed sort leaves the flag clear and stores nothing: the stored order stays.
  std::filesystem::resize_file(db.mainPath(), std::filesystem::file_size(db.mainPath()) - 4096);
  state = Keys(kSortKeyUid);
  state.first = 1;
  state.last = 4;
  EXPECT_EQ(RunInteractiveSort(nullptr, database, db.buffer(), table, {}), kSortErrRead);
  EXPECT_EQ(state.listSorted, 0);
  EXPECT_EQ(database.file.main.header.orderHead, 3);

  // A progress window that cannot be opened gives up before sorting.
  progress.failOpen = true;
  EXPECT_EQ(RunInteractiveSort(nullptr, database, db.buffer(), table, {}), kSortErrRefused);
}

TEST(SortRecordNumbersTest, Ascending) {
  std::vector<uint16_t> numbers = {0, 9, 3, 7, 3, 1};
  SortRecordNumbers(numbers.data(), 2, 5);
  EXPECT_EQ(numbers, (std::vector<uint16_t>{0, 9, 1, 3, 3, 7}));
}

// ---- 30,000 records against a reference sort ----

class SortLarge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = std::make_unique<fixture::Database>(fixture::GenerateRecords(kRecords, 20240501));
  }
  static void TearDownTestSuite() { db_.reset(); }

  // Sorts every record with the state's keys in `chunks` chunks and checks the
  // order against std::sort of the same key records with the same comparison.
  void CheckAgainstReference(SortState state, size_t chunks) {
    ASSERT_TRUE(db_->ok());
    DatabaseState& database = db_->state();
    ASSERT_EQ(database.list.listLength, kRecords);
    std::vector<int32_t> ids(kRecords + 1, 0);
    for (int i = 1; i <= kRecords; ++i) ids[i] = database.list.order[i];
    SortKeyTable table;
    ScriptedProgress progress;
    std::unique_ptr<ProgressWindow> window = OpenProgressWindow(nullptr, u"sorting");
    SortOptions options;
    options.progress = window.get();
    ASSERT_EQ(SortRecordList(nullptr, database, db_->buffer(), ids, SortRange(1, kRecords), state, table, options),
              0);
    window.reset();
    // One step per chunk, then "100%".
    EXPECT_EQ(progress.Positions().size(), chunks + 1);

    SortKeyLayout layout;
    PrepareSortKeys(state, table, layout);
    const size_t units = static_cast<size_t>(layout.stride);

    std::vector<char16_t> keys(static_cast<size_t>(kRecords + 1) * units);
    std::vector<const char16_t*> reference;
    for (int n = 1; n <= kRecords; ++n) {
      ASSERT_EQ(ReadRecord(database, db_->buffer(), n), 0);
      char16_t* key = keys.data() + n * units;
      BuildSortKeys(key, n, db_->buffer(), layout, table, database.markers);
      reference.push_back(key);
    }
    const auto compare = [&](const char16_t* a, const char16_t* b) {
      return state.caseSensitive == 1 ? CompareSortKeysCase(a, b, layout) : CompareSortKeysNoCase(a, b, layout);
    };
    std::sort(reference.begin(), reference.end(),
              [&](const char16_t* a, const char16_t* b) { return compare(a, b) < 0; });

    std::vector<int32_t> sortedIds(ids.begin() + 1, ids.end());
    std::vector<int32_t> permutation = sortedIds;
    std::sort(permutation.begin(), permutation.end());
    for (int i = 0; i < kRecords; ++i) ASSERT_EQ(permutation[i], i + 1);
    // Records with equal keys may come in any order: the keys must agree position by position.
    for (int i = 0; i < kRecords; ++i) {
      const char16_t* got = keys.data() + static_cast<size_t>(sortedIds[i]) * units;
      ASSERT_EQ(compare(got, reference[i]), 0) << "position " << i + 1;
    }
  }

  static constexpr int kRecords = 30000;
  static std::unique_ptr<fixture::Database> db_;
};

std::unique_ptr<fixture::Database> SortLarge::db_;

TEST_F(SortLarge, YearAllAuthorsAuthorsIn255Chunks) {
  // n = 138 makes chunks of 118 records: 255 of them for 30,000 records.
  CheckAgainstReference(Keys(6, 1, 4), 255);
}

TEST_F(SortLarge, ReversedAndCaseSensitive) {
  // First Author, Title, Year: n = 16 + 32 + 16 + 6 = 70, chunks of 234 records.
  CheckAgainstReference(Keys(3, 7, 6, kSortReverseKey1 | kSortReverseKey3, 1), 129);
}

}  // namespace
}  // namespace qib
