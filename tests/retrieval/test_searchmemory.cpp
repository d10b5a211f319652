// The search memory, combination, walks, find in the screen, the index keyword
// picker and listing, and the record lists' chain operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/messages.h"
#include "platform/clipboard.h"
#include "platform/collate.h"
#include "platform/profile.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "retrieval/findinscreen.h"
#include "retrieval/indexlistup.h"
#include "retrieval/recordlists.h"
#include "retrieval/searchmemory.h"
#include "retrieval/selection.h"
#include "settings/folders.h"
#include "storage/deleterestore.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

using fixture::Record;

// The tests depend on this order and these values: positions 1 to 5. "Fleet" also contains "lee",
// so A:lee hits records 1 and 2. Record 5 has no year but still falls under Y<2000 together with
// 1, 3 and 4. Only record 5 has "tools" in its title.
std::vector<Record> FixtureS() {
  return {
      {.authors = u"Lee, J.", .year = u"1999a"},
      {.authors = u"Fleet, K.", .year = u"2001"},
      {.authors = u"Smith, J.; Doe, K.", .year = u"1995"},
      {.authors = u"山田太郎", .year = u"1990", .list = u"Yamada T", .group = u"KJ"},
      {.authors = u"smith a", .title = u"Smithy tools"},
  };
}

// The fixture writes records without their keys: the index gets them here, as
// the record store's upkeep would.
bool IndexAll(fixture::Database& db) {
  RecordBuffer& buffer = db.buffer();
  // Goes through record numbers 1 to the list's total. It returns false at the first read or index
  // failure, which makes SetUp's assertion fail.
  for (int n = 1; n <= db.state().list.recordTotal; ++n) {
    if (ReadRecord(db.state(), buffer, n) < 0) return false;
    // Marking every field as changed makes the update add the keys of all fields, not only those
    // of edited ones.
    buffer.changed = kAllFieldsChanged;
    if (UpdateRecordIndexes(db.state(), buffer, nullptr, n, 0, true) < 0) return false;
  }
  return true;
}

// For each message box shown, finds the message number whose loaded text equals the box text. It
// tries numbers 0 to 319 and keeps the first match. A box that matches no number adds nothing, and
// empty texts are skipped so an unused number cannot match.
std::vector<int> MessageNumbers(const ScriptedMessageBox& boxes) {
  std::vector<int> numbers;
  for (const MessageBoxRequest& call : boxes.calls()) {
    for (int n = 0; n < 320; ++n) {
      const std::u16string text = LoadMessageText(n);
      if (!text.empty() && call.text == text) {
        numbers.push_back(n);
        break;
      }
    }
  }
  return numbers;
}

// Returns positions 1 to recordTotal whose mark word has the given bit, in list order. Marks are
// indexed from 1, so slot 0 is not read.
std::vector<int> Members(const RecordList& list, uint16_t bit) {
  std::vector<int> hits;
  for (int n = 1; n <= list.recordTotal; ++n)
    if ((list.marks[n] & bit) != 0) hits.push_back(n);
  return hits;
}

std::u16string Description(const SearchMemory& memory, int n) { return GetSearchSlot(memory, n)->description; }

class SearchMemoryDb : public ::testing::Test {
 protected:
  // Every test starts with an indexed fixture and an empty search memory.
  void SetUp() override {
    ASSERT_TRUE(db_.ok());
    ASSERT_TRUE(IndexAll(db_));
    InitSearchState(memory_, u"", true);
  }
  // Runs an expression as the next search and commits it.
  int Search(const std::u16string& text) {
    // Room is made before each search, as the find dialog does. With 16 held, one search is
    // dropped so the commit below gets a free slot.
    MakeSearchRoom(memory_, db_.state().list);
    SearchRequest& request = memory_.request;
    // The whole text is zeroed first, so the tail of a longer earlier expression cannot stay
    // behind the new one.
    std::fill(std::begin(request.text), std::end(request.text), u'\0');
    std::copy(text.begin(), text.end(), request.text);
    request.target = kSearchTargetExpression;
    // The hit count goes into the request, where the commit reads it. A negative count makes the
    // commit refuse.
    request.hits = RunExpressionSearch(nullptr, db_.state(), db_.buffer(), request, memory_.choice, nullptr);
    return CommitSearchResult(memory_);
  }
  RecordList& list() { return db_.state().list; }

  ScriptedMessageBox boxes_;
  fixture::Database db_{FixtureS()};
  SearchMemory memory_;
};

// Search returns the new search's number, not its hit count. Bit 1 then holds A:lee and bit 2
// holds Y<2000.
TEST_F(SearchMemoryDb, SearchesOfTheFixture) {
  EXPECT_EQ(1, Search(u"A:lee"));
  EXPECT_EQ(2, Search(u"Y<2000"));
  EXPECT_EQ((std::vector<int>{1, 2}), Members(list(), SearchBit(1)));
  EXPECT_EQ((std::vector<int>{1, 3, 4, 5}), Members(list(), SearchBit(2)));
  EXPECT_EQ(u"A:lee", Description(memory_, 1));
  EXPECT_EQ(4, GetSearchSlot(memory_, 2)->hits);
  EXPECT_EQ(2, GetCurrentSearchNumber(memory_));
}

TEST_F(SearchMemoryDb, DroppingSearchOneShiftsMarksAndSlots) {
  Search(u"A:lee");
  Search(u"Y<2000");
  Search(u"T:tools");
  // Record 3 gets bits 1 and 3, meaning it is a member of searches 1 and 3.
  list().marks[3] = 0b101;
  // Dropping search 1 moves every higher bit down by one. For 0b101, bit 1 is lost and bit 3
  // becomes bit 2, giving 0b10. Slots 2 and 3 become 1 and 2, and the freed slot reads 0 hits.
  DeleteSearchResults(memory_, list(), 1, 1);
  EXPECT_EQ(0b10, list().marks[3]);
  EXPECT_EQ(2, GetSearchCount(memory_));
  EXPECT_EQ(u"Y<2000", Description(memory_, 1));
  EXPECT_EQ(u"T:tools", Description(memory_, 2));
  EXPECT_EQ(0, GetSearchSlot(memory_, 3)->hits);
  // A range that reaches the maximum drops every held search and clears their mark bits.
  DeleteSearchResults(memory_, list(), 1, kMaxRememberedSearches);
  EXPECT_EQ(0, GetSearchCount(memory_));
  EXPECT_EQ(0, list().marks[3] | list().marks[1]);
}

TEST_F(SearchMemoryDb, SixteenHeldMakesRoomBeforeTheBitAndCommitsAsSixteen) {
  // Alternating the two expressions fills all 16 slots.
  for (int i = 0; i < 16; ++i) Search(i % 2 == 0 ? u"A:lee" : u"Y<2000");
  ASSERT_EQ(16, GetSearchCount(memory_));
  // The find dialog makes room first: its number label shows count + 1 = 16.
  MakeSearchRoom(memory_, list());
  EXPECT_EQ(15, GetSearchCount(memory_));
  // Only record 5 has "tools" in its title, so bit 16 holds just record 5.
  EXPECT_EQ(16, Search(u"T:tools"));
  EXPECT_EQ((std::vector<int>{5}), Members(list(), SearchBit(16)));
  MakeSearchRoom(memory_, list());
  EXPECT_EQ(15, GetSearchCount(memory_));
  // A commit with 16 held is refused: no 17th slot, no bit 1 << 16.
  Search(u"A:lee");
  // This second commit comes without making room first, so it finds 16 held and is refused.
  memory_.request.hits = 3;
  EXPECT_EQ(0, CommitSearchResult(memory_));
  EXPECT_EQ(16, GetSearchCount(memory_));
}

TEST_F(SearchMemoryDb, DescriptionsByTarget) {
  SearchRequest& request = memory_.request;
  request.hits = 2;
  request.narrowing = 1;
  request.target = kSearchTargetAllFields;
  // Six units are copied, so the terminator of "smith" is included.
  std::copy_n(u"smith", 6, request.display);
  EXPECT_EQ(1, CommitSearchResult(memory_));
  // With narrowing set, the all-fields description gets a "* " prefix in front of the display
  // text.
  EXPECT_EQ(u"* All:smith", Description(memory_, 1));

  request.narrowing = 0;
  request.target = kSearchTargetIndex;
  // Index searches take their description from indexDescription, and the commit then empties it.
  memory_.indexDescription = u"Idx:Smith, J., smith a";
  EXPECT_EQ(2, CommitSearchResult(memory_));
  EXPECT_EQ(u"Idx:Smith, J., smith a", Description(memory_, 2));
  EXPECT_TRUE(memory_.indexDescription.empty());

  request.target = kSearchTargetDuplicates;
  CommitSearchResult(memory_);
  EXPECT_EQ(u"[Duplicated Records]", Description(memory_, 3));

  request.target = kSearchTargetExpression;
  const std::u16string seventy(70, u'x');
  // The expression has 70 units, but the description keeps only the first 59.
  std::copy(seventy.begin(), seventy.end(), request.text);
  CommitSearchResult(memory_);
  EXPECT_EQ(std::u16string(59, u'x'), Description(memory_, 4));

  // A failed search (negative hits) commits nothing.
  request.hits = -1;
  EXPECT_EQ(0, CommitSearchResult(memory_));
}

TEST(SearchHistoryTest, PushKeepsNewestFourAndExitWritesThem) {
  // The folder name includes the process id, so concurrent runs do not share one ini file.
  const auto folder = std::filesystem::temp_directory_path() / ("qib_history_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::u16string ini = FromUtf8((folder / "Qib.ini").string());
  SearchMemory memory;
  InitSearchState(memory, ini, false);
  // Five pushes into a history of four keep the newest first, so "a" falls out.
  for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e"}) PushSearchHistory(memory.searchHistory, text);
  EXPECT_EQ((CommandHistory{u"e", u"d", u"c", u"b"}), memory.searchHistory.texts);
  EXPECT_EQ(4, memory.searchHistory.count);
  PushSearchHistory(memory.indexHistory, u"");  // an empty text is pushed as well
  EXPECT_EQ(1, memory.indexHistory.count);
  SaveSearchHistory(memory, ini);
  CommandHistory read;
  // Reading the saved file back gives the same four texts, newest first.
  EXPECT_EQ(4, GetSearchCommandHistory(ini, read));
  EXPECT_EQ(u"e", read[0]);
  SearchMemory again;
  InitSearchState(again, ini, false);
  EXPECT_EQ(u"e", again.searchHistory.texts[0]);
  // After the state is set up from the saved file, the request target is the all-fields one.
  EXPECT_EQ(kSearchTargetAllFields, again.request.target);
  std::filesystem::remove_all(folder);
}

TEST(SearchChoice, FieldOperatorPrefixAndLabels) {
  SearchMemory memory;
  EXPECT_EQ(u"A:", GetFieldOperatorPrefix(memory));
  // A lower-case 'y' is accepted, and operator 5 gives "Y< " with a trailing space. The refused
  // calls below leave this choice unchanged.
  EXPECT_EQ(0, SetFieldOperatorSelection(memory, u'y', 5));
  EXPECT_EQ(u"Y< ", GetFieldOperatorPrefix(memory));
  EXPECT_EQ(-1, SetFieldOperatorSelection(memory, u'Q', 0));
  EXPECT_EQ(-1, SetFieldOperatorSelection(memory, u'A', 9));
  EXPECT_EQ(u"Y< ", GetFieldOperatorPrefix(memory));
  EXPECT_EQ(std::u16string(u"!= 等しくない"), kSearchOperatorLabels[4]);
}

TEST_F(SearchMemoryDb, CombinationsAndTheirFormulas) {
  Search(u"A:lee");
  Search(u"Y<2000");
  struct Case {
    int first, second, kind;
    std::vector<int> hits;
    std::u16string formula;
  };
  // Every case writes into bit 3, the next free search number, without committing. So each case
  // overwrites the last one: the NOT case after OR shows bits being replaced, not added.
  const Case cases[] = {
      {1, 2, kCombineAnd, {1}, u"(A:lee) * (Y<2000)"},
      {1, 2, kCombineOr, {1, 2, 3, 4, 5}, u"(A:lee) + (Y<2000)"},
      {1, 0, kCombineNot, {3, 4, 5}, u"not (A:lee)"},
  };
  for (const Case& c : cases) {
    // The request text receives the formula, with each operand in parentheses. NOT takes 0 as its
    // second number.
    const int hits = CombineSearchResults(nullptr, memory_, list(), c.first, c.second, c.kind);
    EXPECT_EQ(static_cast<int>(c.hits.size()), hits);
    EXPECT_EQ(c.hits, Members(list(), SearchBit(3)));
    EXPECT_EQ(c.formula, std::u16string(memory_.request.text));
  }
  // NOT with a second search: message 103, nothing made.
  EXPECT_EQ(0, CombineSearchResults(nullptr, memory_, list(), 1, 2, kCombineNot));
  EXPECT_EQ(std::vector<int>{kMsgNotNeedsOneSearch}, MessageNumbers(boxes_));
  // Numbers out of range leave the new bit clear.
  EXPECT_EQ(-1, CombineSearchResults(nullptr, memory_, list(), 1, 7, kCombineOr));
  EXPECT_TRUE(Members(list(), SearchBit(3)).empty());
}

TEST_F(SearchMemoryDb, CombinationWithSixteenHeldMovesTheNumbersWithTheRoom) {
  // The condition i == 1 puts A:lee at search 2; all the others are Y<2000.
  for (int i = 0; i < 16; ++i) Search(i == 1 ? u"A:lee" : u"Y<2000");
  // Search 2 (A:lee) is search 1 once room is made.
  const int hits = CombineSearchResults(nullptr, memory_, list(), 2, 0, kCombineNot);
  // NOT of A:lee (records 1 and 2) leaves records 3, 4 and 5. The result goes into bit 16 because
  // only 15 searches remain after room is made.
  EXPECT_EQ(3, hits);
  EXPECT_EQ(15, GetSearchCount(memory_));
  EXPECT_EQ((std::vector<int>{3, 4, 5}), Members(list(), SearchBit(16)));
  EXPECT_EQ(16, CommitSearchResult(memory_));
}

TEST_F(SearchMemoryDb, ClearingAsksAndForgets) {
  // With no search held, kMsgNoSearchYet is shown and 0 is returned without asking.
  EXPECT_EQ(0, ClearSearchMemory(nullptr, memory_, list()));
  Search(u"A:lee");
  // The scripted box answers the next confirmation with Cancel, so the memory stays. OK on the
  // next call clears it and returns 1.
  boxes_.Answer(kIdCancel);
  EXPECT_EQ(0, ClearSearchMemory(nullptr, memory_, list()));
  boxes_.Answer(kIdOk);
  EXPECT_EQ(1, ClearSearchMemory(nullptr, memory_, list()));
  EXPECT_EQ(0, GetSearchCount(memory_));
  EXPECT_TRUE(Members(list(), SearchBit(1)).empty());
  EXPECT_EQ((std::vector<int>{kMsgNoSearchYet, kMsgClearSearchMemory, kMsgClearSearchMemory}),
            MessageNumbers(boxes_));
}

TEST_F(SearchMemoryDb, DeletedHitsLowerTheSlotThroughTheHook) {
  Search(u"Y<2000");
  // The hook passes a zero-based slot, so 1 is added to match the search numbering of
  // DecrementSearchHits.
  db_.state().hooks.searchHitRemoved = [this](int slot) { DecrementSearchHits(memory_, slot + 1); };
  GetSearchSlot(memory_, 1)->currentRow = 4;
  GetSearchSlot(memory_, 1)->topRow = 4;
  // Record 4 is a hit of Y<2000 (records 1, 3, 4, 5). Deleting it lowers the hits from 4 to 3, and
  // the rows set at 4 fall to 3, which is now the last row.
  ASSERT_EQ(0, DeleteRecord(nullptr, db_.state(), 4));
  EXPECT_EQ(3, GetSearchSlot(memory_, 1)->hits);
  EXPECT_EQ(3, GetSearchSlot(memory_, 1)->currentRow);
  EXPECT_EQ(3, GetSearchSlot(memory_, 1)->lastRow);
}

TEST_F(SearchMemoryDb, SearchWalksInListOrder) {
  Search(u"Y<2000");  // {1, 3, 4, 5}
  // The third argument is the search number. With members 1, 3, 4 and 5, the 3rd member is 4, and
  // a 5th or 0th member does not exist, giving -1.
  EXPECT_EQ(1, FindNthMarkedPosition(list(), 1, 1));
  EXPECT_EQ(4, FindNthMarkedPosition(list(), 3, 1));
  EXPECT_EQ(-1, FindNthMarkedPosition(list(), 5, 1));
  EXPECT_EQ(-1, FindNthMarkedPosition(list(), 0, 1));
  EXPECT_EQ(3, FindNextMarkedPosition(list(), 1, 1, 1));
  // Starting from position 2, which is unmarked, still steps on to the next member, 3.
  EXPECT_EQ(3, FindNextMarkedPosition(list(), 2, 1, 1));
  EXPECT_EQ(-1, FindNextMarkedPosition(list(), 5, 1, 1));
  EXPECT_EQ(1, FindNextMarkedPosition(list(), 3, 1, -1));
  EXPECT_EQ(-1, FindNextMarkedPosition(list(), 1, 1, -1));
  // Position 4 is the third member. Unmarked position 2 gives ordinal 0.
  EXPECT_EQ(3, GetMarkedOrdinal(list(), 4, 1));
  EXPECT_EQ(0, GetMarkedOrdinal(list(), 2, 1));
}

// ---- selection walks and the record lists ----

class SelectionLists : public SearchMemoryDb {
 protected:
  void Select(std::initializer_list<int> positions) {
    // Each toggle must return 1, meaning the record was newly selected.
    for (int p : positions) ASSERT_EQ(1, ToggleRecordSelection(list(), p));
  }
  std::vector<int> Chain() { return SelectionChainRecords(list()); }
};

TEST_F(SelectionLists, WalksFollowTheOrderOfSelection) {
  Select({5, 2, 4});
  EXPECT_EQ(3, list().selectedCount);
  // Search number 0 walks the selection in the order the records were chosen (5, 2, 4), not in
  // list order.
  EXPECT_EQ(5, FindNthMarkedPosition(list(), 1, 0));
  EXPECT_EQ(4, FindNthMarkedPosition(list(), 3, 0));
  EXPECT_EQ(-1, FindNthMarkedPosition(list(), 4, 0));
  EXPECT_EQ(2, FindNextMarkedPosition(list(), 5, 0, 1));
  EXPECT_EQ(-1, FindNextMarkedPosition(list(), 4, 0, 1));
  EXPECT_EQ(5, FindNextMarkedPosition(list(), 2, 0, -1));
  EXPECT_EQ(-1, FindNextMarkedPosition(list(), 5, 0, -1));
  // Unlike the search walks, an unselected start position such as 3 has no next position.
  EXPECT_EQ(-1, FindNextMarkedPosition(list(), 3, 0, 1));
  EXPECT_EQ(2, GetMarkedOrdinal(list(), 2, 0));
  EXPECT_EQ(0, GetMarkedOrdinal(list(), 1, 0));
  // Rows 1 and 2 of the selection give records 5 and 2, in chain order.
  EXPECT_EQ((std::vector<int>{5, 2}), RecordListRowPositions(list(), 0, 1, 2));
  // Toggling record 2 again unselects it and links 5 directly to 4.
  Select({2});
  EXPECT_EQ((std::vector<int>{5, 4}), Chain());
  // Position 6 lies beyond the five records and is refused with 0.
  EXPECT_EQ(0, ToggleRecordSelection(list(), 6));
}

TEST_F(SelectionLists, DraggingRowsRelinksTheChain) {
  struct Case {
    int from, target;
    std::vector<int> chain;
    int row;
  };
  // Each case starts from the chain 9, 2, 5, and the target counts chain rows as they were before
  // the move. Moving row 3 (record 5) to 1 gives 5, 9, 2 at row 1. Moving row 1 (9) to 3 lands
  // just before old row 3, which is row 2. Target 4 is past the end, so the record goes last at
  // row 3. Moving a row onto itself changes nothing and returns 0.
  const Case cases[] = {{3, 1, {5, 9, 2}, 1}, {1, 3, {2, 9, 5}, 2}, {1, 4, {2, 5, 9}, 3}, {2, 2, {9, 2, 5}, 0}};
  fixture::Database big(fixture::GenerateRecords(10, 7));
  ASSERT_TRUE(big.ok());
  RecordList& l = big.state().list;
  for (const Case& c : cases) {
    ClearSelectionRecords(l);
    // The test also zeros the count itself, so every case rebuilds the same three-record chain.
    l.selectedCount = 0;
    for (int p : {9, 2, 5}) ToggleRecordSelection(l, p);
    EXPECT_EQ(c.row, MoveSelectionRow(l, c.from, c.target));
    EXPECT_EQ(c.chain, SelectionChainRecords(l));
    EXPECT_EQ(3, l.selectedCount);
  }
}

TEST_F(SelectionLists, SelectAllOfASearchTwiceLeavesItsRecordsUnselected) {
  Search(u"Y<2000");  // {1, 3, 4, 5}
  Select({3, 2});
  // Search 1 holds records 1, 3, 4 and 5. Record 3 is already chosen, so only 1, 4 and 5 are added
  // (3 returned), appended in list order after the existing chain.
  EXPECT_EQ(3, SelectFromSearchResult(list(), 1, true));
  EXPECT_EQ((std::vector<int>{3, 2, 1, 4, 5}), Chain());
  // With false, every record of the search is unselected, four of them including 3, which leaves
  // only record 2.
  EXPECT_EQ(4, SelectFromSearchResult(list(), 1, false));
  EXPECT_EQ((std::vector<int>{2}), Chain());
  EXPECT_EQ(1, list().selectedCount);
}

TEST(SelectionSort, ChainSortedByYearWithTheBlankLast) {
  ScriptedMessageBox boxes;
  fixture::Database db({{.year = u"1999"}, {.year = u""}, {.year = u"1995"}, {.year = u"2001"}});
  ASSERT_TRUE(db.ok());
  RecordList& list = db.state().list;
  for (int p : {1, 2, 3, 4}) ToggleRecordSelection(list, p);
  SortState state;
  state.keyRows[0] = 6;  // Year
  state.keyRows[1] = kSortKeyNothing;
  state.keyRows[2] = kSortKeyNothing;
  SortKeyTable table;
  // Sorting gives 1995 (record 3), 1999 (record 1), 2001 (record 4), with the blank year (record
  // 2) last.
  EXPECT_EQ(0, SortSelectionChain(nullptr, db.state(), db.buffer(), state, table, {}));
  EXPECT_EQ((std::vector<int>{3, 1, 4, 2}), SelectionChainRecords(list));
  EXPECT_EQ(1, state.first);
  EXPECT_EQ(4, state.last);
  // Fewer than two: message 79.
  RebuildSelectionChain(list, {2});
  list.selectedCount = 1;
  EXPECT_EQ(-1, SortSelectionChain(nullptr, db.state(), db.buffer(), state, table, {}));
  EXPECT_EQ(std::vector<int>{kMsgNotSortable}, MessageNumbers(boxes));
}

// ---- find in the screen ----

FindEditorLines Lines(std::vector<std::u16string> lines, std::vector<int> starts) {
  // Each entry of starts is the editor offset where a line begins. A gap after the previous line's
  // end stands for line-break units.
  FindEditorLines e;
  e.lines = std::move(lines);
  e.starts = std::move(starts);
  return e;
}

TEST(FindInScreenLines, HitsMappedToEditorPositions) {
  struct Case {
    const char* name;
    FindEditorLines editor;
    std::u16string pattern;
    int after;
    int found, start, end;
  };
  // Soft wrap: "by" starts at 2, right after "xa", so "ab" spans 1 to 3. Hard break: the second
  // line starts at 3, one unit after "xa", so the hit still crosses the lines but ends at 4. The
  // 256-unit line is passed over, so the first hit is the second line's 'a' at 257.
  const Case cases[] = {
      {"first a", Lines({u"aab"}, {0}), u"A", 0, 1, 0, 1},
      {"second a", Lines({u"aab"}, {0}), u"A", 1, 1, 1, 2},
      {"no third", Lines({u"aab"}, {0}), u"A", 2, 0, -1, -1},
      {"soft wrap", Lines({u"xa", u"by"}, {0, 2}), u"AB", 0, 1, 1, 3},
      {"hard break", Lines({u"xa", u"by"}, {0, 3}), u"AB", 0, 1, 1, 4},
      {"second line exact", Lines({u"xx", u"yab"}, {0, 3}), u"AB", 0, 1, 4, 6},
      {"long line passed over", Lines({std::u16string(256, u'a'), u"a"}, {0, 257}), u"A", 0, 1, 257, 258},
  };
  for (const Case& c : cases) {
    FindHit hit;
    EXPECT_EQ(c.found, FindTextInLines(c.editor, c.pattern, FindTextNoCase, c.after, hit)) << c.name;
    EXPECT_EQ(c.start, hit.start) << c.name;
    EXPECT_EQ(c.end, hit.end) << c.name;
  }
  FindEditorLines disabled = Lines({u"aab"}, {0});
  disabled.enabled = false;
  FindHit hit;
  // A disabled editor yields no hit at all.
  EXPECT_EQ(0, FindTextInLines(disabled, u"A", FindTextNoCase, 0, hit));
}

TEST(FindInScreenWalk, StepsThroughEditorsAndWraps) {
  ScriptedMessageBox boxes;
  FindInScreenState state;
  // Index 0 is unused, so editors are numbered 1 to 12, and most of them are empty.
  std::array<FindEditorLines, 13> editors;
  for (int i = 1; i <= 12; ++i) editors[i] = Lines({u""}, {0});
  editors[1] = Lines({u"aab"}, {0});
  editors[7] = Lines({u"a"}, {0});
  editors[12] = Lines({u"ba"}, {0});
  const FindEditorSource source = [&](int e) { return editors[e]; };
  // The expected steps are editor 1 twice (starts 0 and 1 in "aab"), then editor 7, then editor 12
  // at 1 in "ba", then a wrap back to editor 1 at 0.
  const std::vector<std::pair<int, int>> expected = {{1, 0}, {1, 1}, {7, 0}, {12, 1}, {1, 0}};
  for (const auto& [editor, start] : expected) {
    FindInScreenResult r = FindInScreen(nullptr, state, u"a", 10, source);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(editor, r.editor);
    EXPECT_EQ(start, r.hit.start);
  }
  // Five finds of the same text leave a single history entry.
  EXPECT_EQ(1, state.history.count);
  // An empty text after a hit does nothing at all.
  EXPECT_EQ(0, FindInScreen(nullptr, state, u"", 10, source).status);
  EXPECT_TRUE(boxes.calls().empty());
  // Another record restarts at editor 1.
  EXPECT_EQ(1, FindInScreen(nullptr, state, u"a", 11, source).editor);
  // A miss shows message 260; an empty text after it shows it again.
  EXPECT_EQ(-1, FindInScreen(nullptr, state, u"zz", 11, source).status);
  EXPECT_EQ(0, FindInScreen(nullptr, state, u"", 11, source).status);
  EXPECT_EQ((std::vector<int>{kMsgNotOnScreen, kMsgNotOnScreen}), MessageNumbers(boxes));
  // Case-sensitive: "A" is not in the editors.
  state.caseSensitive = 1;
  EXPECT_EQ(-1, FindInScreen(nullptr, state, u"A", 11, source).status);
}

// ---- the picker and the listing ----

class IndexDb : public SearchMemoryDb {
 protected:
  IndexFile& index() { return *GetDatabaseIndex(db_.state().file.index); }
};

TEST_F(IndexDb, PickerStartsAtTheTextAndMarksEachRecordOnce) {
  // The picker shows five lines.
  IndexKeywordPicker picker(index(), list(), 5);
  IndexPickerMemory memory;
  // Filling starts at the first key at or after "smi", the same key FindIndexKeyAtOrAfter finds.
  ASSERT_GT(picker.Fill(u"smi", memory), 0);
  std::u16string first = u"smi";
  FindIndexKeyAtOrAfter(index(), first);
  EXPECT_EQ(first, std::u16string(picker.lines()[0].key));
  // The first line must be one of the two Smith keys, compared without case. The conditional turns
  // that into 0.
  EXPECT_EQ(0, CompareTextNoCase(u"smith a", std::u16string(picker.lines()[0].key)) == 0 ||
                       CompareTextNoCase(u"Smith, J.", std::u16string(picker.lines()[0].key)) == 0
                   ? 0
                   : 1);
  // Choose both Smith keys.
  int line = 0;
  for (int i = 0; i < picker.lineCount(); ++i) {
    const std::u16string key = picker.lines()[i].key;
    if (key == u"Smith, J." || key == u"smith a") {
      EXPECT_EQ(1, picker.Toggle(i));
      // The count is the number of records under the key, which is one for each of these keys.
      EXPECT_EQ(1, picker.lines()[i].count);
      ++line;
    }
  }
  ASSERT_EQ(2, line);
  // The index walk is reset before marking, so the lookups below start afresh.
  ResetIndexWalk(index());
  const uint16_t bit = SearchBit(1);
  int sum = 0;
  // Each chosen key marks its records with bit 1, and the call returns how many records were newly
  // marked.
  for (const std::u16string& key : picker.chosen()) sum += MarkIndexKeywordRecords(index(), list(), key, bit, 0);
  EXPECT_EQ(2, sum);
  EXPECT_EQ((std::vector<int>{3, 5}), Members(list(), bit));
  // Marking again marks nothing new.
  EXPECT_EQ(0, MarkIndexKeywordRecords(index(), list(), u"SMITH A", bit, 0));
  EXPECT_EQ(u"Idx:Smith, J., smith a", DescribeIndexSearch({u"Smith, J.", u"smith a"}, 255));
}

TEST_F(IndexDb, PickerRemembersItsFirstKeyPerIndexAndStartsAtAt) {
  IndexKeywordPicker picker(index(), list(), 3);
  IndexPickerMemory memory;
  // An empty text starts at the first key at or after "@", so keys beginning with '!' are skipped.
  ASSERT_GT(picker.Fill(u"", memory), 0);
  std::u16string at = u"@";
  FindIndexKeyAtOrAfter(index(), at);
  EXPECT_EQ(at, std::u16string(picker.lines()[0].key));
  EXPECT_NE(u'!', picker.lines()[0].key[0]);
  ASSERT_EQ(1, picker.LineDown());
  ASSERT_EQ(1, picker.LineDown());
  // With three lines, the first two LineDowns move the cursor and the third scrolls, so the top
  // line becomes the index's second key.
  ASSERT_EQ(1, picker.LineDown());  // scrolls by one key
  const std::u16string second = picker.lines()[0].key;
  // Remember stores the current top key together with the index identity, which the next Fill
  // checks.
  picker.Remember(memory);
  IndexKeywordPicker again(index(), list(), 3);
  ASSERT_GT(again.Fill(u"", memory), 0);
  EXPECT_EQ(second, std::u16string(again.lines()[0].key));
  // Up at the top line scrolls back.
  EXPECT_EQ(1, again.LineUp());
  EXPECT_EQ(at, std::u16string(again.lines()[0].key));
  // A memory of another index is not used.
  memory.identity += 1000;
  IndexKeywordPicker other(index(), list(), 3);
  ASSERT_GT(other.Fill(u"", memory), 0);
  EXPECT_EQ(at, std::u16string(other.lines()[0].key));
  // Down to the end of the index: 0 (the dialog beeps).
  int r = 1;
  // Pages down until the call returns 0, stopping after at most 50 pages.
  for (int i = 0; i < 50 && r == 1; ++i) r = other.PageDown();
  EXPECT_EQ(0, r);
}

TEST_F(IndexDb, SeventeenthKeyIsRefusedAndLongDescriptionsEndInDots) {
  fixture::Database many(fixture::GenerateRecords(60, 3));
  ASSERT_TRUE(many.ok());
  ASSERT_TRUE(IndexAll(many));
  IndexKeywordPicker picker(*GetDatabaseIndex(many.state().file.index), many.state().list, 20);
  // The 60 generated records fill all 20 lines. The braces pass an empty picker memory.
  ASSERT_EQ(20, picker.Fill(u"", {}));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(1, picker.Toggle(i));
  // At most 16 keys can be chosen, so the 17th is refused with -1.
  EXPECT_EQ(-1, picker.Toggle(16));
  EXPECT_EQ(16, static_cast<int>(picker.chosen().size()));
  EXPECT_EQ(0, picker.Toggle(3));  // removed; the later keys move up
  EXPECT_EQ(15, static_cast<int>(picker.chosen().size()));
  const std::vector<std::u16string> keys(16, std::u16string(20, u'K'));
  // Sixteen 20-unit keys plus separators exceed 255, so the description is cut and ends in "...",
  // still within 255.
  const std::u16string description = DescribeIndexSearch(keys, 255);
  EXPECT_EQ(u"...", description.substr(description.size() - 3));
  EXPECT_LE(description.size(), 255u);
  // A single key longer than the limit leaves only the prefix and the dots.
  EXPECT_EQ(u"Idx:...", DescribeIndexSearch({std::u16string(300, u'k')}, 255));
}

TEST_F(IndexDb, PickIndexKeywordsCommitsThroughTheMemory) {
  IndexPickerMemory pickerMemory;
  // The display text, copied with its terminator, is where the picker begins.
  std::copy_n(u"smith", 6, memory_.request.display);
  memory_.request.target = kSearchTargetIndex;
  // The callback plays the part of the dialog: returning true accepts the chosen keys and false
  // cancels.
  const int hits = PickIndexKeywords(nullptr, db_.state(), memory_, pickerMemory, [](IndexKeywordPicker& picker) {
    // Chosen in the order Smith, J., then smith a: the description keeps it.
    for (const char16_t* wanted : {u"Smith, J.", u"smith a"})
      for (int i = 0; i < picker.lineCount(); ++i)
        if (std::u16string(picker.lines()[i].key) == wanted) picker.Toggle(i);
    picker.SetCursor(0);
    return true;
  });
  // The two keys mark records 3 and 5.
  EXPECT_EQ(2, hits);
  memory_.request.hits = hits;
  EXPECT_EQ(1, CommitSearchResult(memory_));
  EXPECT_EQ(u"Idx:Smith, J., smith a", Description(memory_, 1));
  // An accepted dialog leaves its first key in the picker memory, ready for the next use.
  EXPECT_FALSE(pickerMemory.firstKey.empty());
  // Cancelled: -1, nothing marked.
  EXPECT_EQ(-1, PickIndexKeywords(nullptr, db_.state(), memory_, pickerMemory,
                                  [](IndexKeywordPicker&) { return false; }));
  EXPECT_TRUE(Members(list(), SearchBit(2)).empty());
  // No key at all after the text: message 95.
  std::copy_n(u"\u9FA5\u9FA5", 3, memory_.request.display);
  EXPECT_EQ(-1, PickIndexKeywords(nullptr, db_.state(), memory_, pickerMemory, {}));
  EXPECT_EQ(std::vector<int>{kMsgNoIndexKeyword}, MessageNumbers(boxes_));
}

std::string ReadAll(const std::filesystem::path& path) {
  // Reads the whole file as raw bytes, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Utf16Bytes(const std::u16string& text) {
  // Builds UTF-16LE bytes: the FF FE byte-order mark, then the low byte and the high byte of each
  // unit.
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

TEST(IndexListing, LayoutZeroInUtf16Exactly) {
  ScriptedMessageBox boxes;
  fixture::Database db({{.authors = u"Doe, K."}, {.authors = u"Lee, J.; Doe, K."}, {.authors = u"Lee, J."}});
  ASSERT_TRUE(db.ok());
  // An index of author keys only.
  db.state().file.main.header.indexFlags = kIndexAuthors;
  db.state().file.index.indexFlags = kIndexAuthors;
  ASSERT_TRUE(IndexAll(db));
  const auto out = db.folder() / "list.txt";
  IndexListingOptions options;
  // With record ids off, the listing prints display numbers.
  options.recordIds = false;
  IndexListingCounts counts;
  TextEncoding utf16;
  utf16.code = kTextEncodingUtf16;
  const int written = WriteIndexListing(nullptr, db.state(), options, FromUtf8(out.string()), utf16, nullptr, counts);
  // The heading names the chosen path when one is set, and otherwise the main file's path.
  const std::u16string path = db.state().file.chosenPath.empty() ? db.state().file.main.path : db.state().file.chosenPath;
  const std::u16string expected = u"文献ファイル: " + path +
                                  u"\r\n  インデックス = 著者名\r\n\r\nDoe, K.  . . . . . . . .  1,  2, "
                                  u"\r\nLee, J.  . . . . . . . .  2,  3, ";
  EXPECT_EQ(Utf16Bytes(expected), ReadAll(out));
  // The return value is one more than the text length, which equals the number of UTF-16 units in
  // the file, byte-order mark included.
  EXPECT_EQ(static_cast<int>(expected.size()) + 1, written);
  EXPECT_EQ(2, counts.keys);
  // Entries count the record numbers written: 1 and 2 under Doe, 2 and 3 under Lee.
  EXPECT_EQ(4, counts.entries);
  // The file exists now: a second write refuses to replace it (created new only).
  EXPECT_EQ(-1, WriteIndexListing(nullptr, db.state(), options, FromUtf8(out.string()), utf16, nullptr, counts));
  EXPECT_EQ(std::vector<int>{kMsgCannotOpenFile}, MessageNumbers(boxes));
}

TEST(IndexListing, LayoutsOneAndTwoAndTheAnsiFile) {
  ScriptedMessageBox boxes;
  fixture::Database db({{.authors = u"Doe, K."}, {.authors = u"Lee, J.; Doe, K."}, {.authors = u"Lee, J."}});
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(IndexAll(db));
  // Record 1 leaves the list: layout 0 writes 2 only; layout 1 still counts both.
  RemoveListEntry(db.state().list, 1);
  IndexListingOptions options;
  IndexListingCounts counts;
  std::u16string text;
  options.layout = 1;
  ASSERT_EQ(0, BuildIndexListing(nullptr, db.state(), options, text, counts));
  // Layout 1 writes one number per key, 2 for Doe, even though record 1 has left the list.
  EXPECT_NE(std::u16string::npos, text.find(u"\r\nDoe, K.  . . . . . . . .  2\r\n"));
  options.layout = 2;
  ASSERT_EQ(0, BuildIndexListing(nullptr, db.state(), options, text, counts));
  // Layout 2 puts the number in front of each key, below a heading line.
  EXPECT_NE(std::u16string::npos, text.find(u"キイワード\r\n 2: Doe, K.\r\n 2: Lee, J.\r\n"));
  EXPECT_EQ(2, counts.entries);
  options.layout = 0;
  ASSERT_EQ(0, BuildIndexListing(nullptr, db.state(), options, text, counts));
  EXPECT_NE(std::u16string::npos, text.find(u"\r\nDoe, K.  . . . . . . . .  2, \r\n"));
  const auto out = db.folder() / "ansi.txt";
  // A default TextEncoding writes the ANSI file checked below.
  ASSERT_GT(WriteIndexListing(nullptr, db.state(), options, FromUtf8(out.string()), TextEncoding{}, nullptr, counts),
            0);
  const std::string bytes = ReadAll(out);
  EXPECT_EQ(0u, bytes.find("\x95\xB6\x8C\xA3"));  // 文献 in CP932
}

TEST(IndexListing, RecordIdsAreNeverCut) {
  ScriptedMessageBox boxes;
  std::vector<Record> records(105);
  // All 105 records share one author key, so the listing has a single line with every number.
  for (int i = 0; i < 105; ++i) records[i].authors = u"Same, A.";
  fixture::Database db(records);
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(IndexAll(db));
  // Deleting position 1 95 times leaves the records whose ids are 96 to 105.
  for (int i = 0; i < 95; ++i) ASSERT_EQ(0, DeleteRecord(nullptr, db.state(), 1));
  ASSERT_EQ(10, db.state().list.listLength);
  IndexListingOptions options;
  IndexListingCounts counts;
  std::u16string text;
  ASSERT_EQ(0, BuildIndexListing(nullptr, db.state(), options, text, counts));
  // With record ids on, the remaining records print their own ids. Each id is right-aligned three
  // wide after ", " and none is cut.
  EXPECT_NE(std::u16string::npos, text.find(u"..  96,  97,  98,  99, 100, 101, 102, 103, 104, 105, ")) << ToUtf8(text);
  // With 150 listed records display numbers are three wide.
  fixture::Database wide(std::vector<Record>(150, Record{.authors = u"Wide, B."}));
  ASSERT_TRUE(wide.ok());
  ASSERT_TRUE(IndexAll(wide));
  options.recordIds = false;
  ASSERT_EQ(0, BuildIndexListing(nullptr, wide.state(), options, text, counts));
  // Display numbers up to 150 are three wide, so 6 appears as "  6," and 7 follows as ",   7,".
  EXPECT_NE(std::u16string::npos, text.find(u"  6,   7,   8,"));
}

TEST(IndexListing, ListUpToTheClipboardOnlyWhenComplete) {
  ScriptedMessageBox boxes;
  ScriptedClipboard clipboard;
  fixture::Database db({{.authors = u"Doe, K."}});
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(IndexAll(db));
  FolderState folders;
  IndexListingOptions options;
  options.clipboard = true;
  std::u16string target;
  IndexListingCounts seen;
  IndexListUpDialogs dialogs;
  // The options dialog accepts the options as they are.
  dialogs.options = [](IndexListingOptions&) { return true; };
  dialogs.result = [&](const std::u16string& t, const IndexListingCounts& c) {
    target = t;
    seen = c;
  };
  EXPECT_EQ(1, ListUpIndex(nullptr, db.state(), folders, options, dialogs));
  // The result callback receives the clipboard's target label instead of a file path.
  EXPECT_EQ(u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞ", target);
  EXPECT_EQ(1, seen.keys);
  EXPECT_NE(std::u16string::npos, clipboard.content.text.find(u"Doe, K."));
  // Cancelled options: nothing.
  dialogs.options = [](IndexListingOptions&) { return false; };
  // The call counter is reset so the check below sees only the cancelled run.
  clipboard.set_calls = 0;
  EXPECT_EQ(0, ListUpIndex(nullptr, db.state(), folders, options, dialogs));
  EXPECT_EQ(0, clipboard.set_calls);
}

}  // namespace
}  // namespace qib

namespace qib {
namespace {

// Five levels of 16 entries whose children are all the next block: every node
// passes its own checks, but a walk would meet the same subtrees 17^4 times.
TEST(IndexDamage, SharedChildrenEndListingAndPickerWithMessage132) {
  ScriptedMessageBox boxes;
  fixture::Database db({{.authors = u"Doe, K."}});
  ASSERT_TRUE(db.ok());
  IndexFile& index = db.state().file.index;
  const std::u16string path = index.file.path;
  // The index is closed so its file can be rewritten on disk.
  CloseIndexFile(index);
  const std::string native = ToUtf8(path);
  std::vector<uint8_t> b;
  {
    std::ifstream in(native, std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // kl is the number of units per key, bs the bytes per block, and levels the number of blocks
  // built after block 0.
  const int kl = 20, bs = 710, levels = 5;
  // The file is cut or extended to exactly block 0 plus the five level blocks.
  b.resize(static_cast<size_t>(levels + 1) * bs, 0);
  // Writes v as a 16-bit little-endian value at byte offset off.
  const auto put = [&](size_t off, int v) {
    b[off] = static_cast<uint8_t>(v & 0xFF);
    b[off + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  };
  for (int n = 1; n <= levels; ++n) {
    const size_t base = static_cast<size_t>(n) * bs;
    // Every level points to the next block as its child, and the last level has child 0.
    const int child = n < levels ? n + 1 : 0;
    put(base, 0);
    put(base + 2, 16);
    put(base + 4, child);
    for (int i = 0; i < 16; ++i) {
      // Each entry holds two 16-bit words and then kl units of key. Only the first key unit is
      // set, 'A' + i, which gives ascending keys A to P.
      const size_t p = base + 6 + static_cast<size_t>(i) * (4 + 2 * kl);
      put(p, 1);
      // Every entry also points to the next block. Together with the block's own first pointer,
      // each node has 17 children, all the same block.
      put(p + 2, child);
      put(p + 4, u'A' + i);
    }
  }
  put(8, levels);
  put(30, 1);
  {
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // The rewritten file is prepared with the node cache and then opened, which must succeed.
  PrepareIndexFile(index, *db.state().nodeCache);
  ASSERT_GT(OpenIndexFile(index), 0);

  std::u16string text;
  IndexListingCounts counts;
  // The listing must stop with -1 instead of walking the shared subtrees.
  EXPECT_EQ(-1, BuildIndexListing(nullptr, db.state(), IndexListingOptions{}, text, counts));
  SearchMemory memory;
  IndexPickerMemory pickerMemory;
  const int picked = PickIndexKeywords(nullptr, db.state(), memory, pickerMemory, [](IndexKeywordPicker& picker) {
    // Keeps paging down until the picker reports the end or a failure.
    while (picker.PageDown() > 0) {
    }
    return true;
  });
  EXPECT_EQ(-1, picked);
  const std::vector<int> messages = MessageNumbers(boxes);
  ASSERT_FALSE(messages.empty());
  // The damage message must be both the first and the last message shown.
  EXPECT_EQ(kMsgIndexDamaged, messages.front());
  EXPECT_EQ(kMsgIndexDamaged, messages.back());
}

}  // namespace
}  // namespace qib
