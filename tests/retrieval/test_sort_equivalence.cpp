// The sort's comparisons against a plain reference: key records compared as text
// by the rules (blank first key last in both directions, then each key by the
// platform text comparison, negated by its reverse bit), and whole sorts against a
// reference sort that chunks, quicksorts and merges by those rules, so that even
// the order of equal keys must agree. Run over MEDLINE-like generated records and
// hand-written edge cases (equal keys, empty fields, Japanese, case, accents,
// hyphens, years such as "1999a") for a table of key choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/recordlist.h"
#include "platform/collate.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "retrieval/sort.h"
#include "tests/storage/generated_records.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

struct KeyChoice {
  int k1, k2, k3;
  int reverse;
  int caseSensitive;
};

SortState StateOf(const KeyChoice& c) {
  SortState state;
  state.keyRows[0] = static_cast<int16_t>(c.k1);
  state.keyRows[1] = static_cast<int16_t>(c.k2);
  state.keyRows[2] = static_cast<int16_t>(c.k3);
  state.reverseBits = static_cast<int16_t>(c.reverse);
  state.caseSensitive = static_cast<int16_t>(c.caseSensitive);
  return state;
}

std::string Describe(const KeyChoice& c) {
  return "keys " + std::to_string(c.k1) + "," + std::to_string(c.k2) + "," + std::to_string(c.k3) + " reverse " +
         std::to_string(c.reverse) + " case " + std::to_string(c.caseSensitive);
}

constexpr int N = kSortKeyNothing;

// The key choices every record set is sorted by.
const std::vector<KeyChoice>& Choices() {
  static const std::vector<KeyChoice> choices = {
      {6, 1, 4, 0, 0},                                       // Year, All Authors, Author(s)
      {6, 1, 4, kSortReverseKey1, 0},                        // newest first
      {6, 1, 4, kSortReverseKey2 | kSortReverseKey3, 1},     // later keys reversed, with case
      {0, 6, 1, 0, 0},                                       // the first sample of the sort dialog
      {6, 1, N, kSortReverseKey1, 0},                        // the third sample
      {3, 7, 6, kSortReverseKey1 | kSortReverseKey3, 1},     // First Author, Title, Year
      {7, N, N, 0, 1},                                       // Title alone, with case
      {7, N, N, kSortReverseKey1, 0},                        // Title alone, reversed
      {21, N, N, 0, 0},                                      // UID, right-aligned
      {9, 6, N, kSortReverseKey1, 0},                        // First Keyword, reversed
      {2, 5, 8, 0, 0},                                       // last authors, Source
      {10, 12, 13, kSortReverseKey2, 0},                     // Date, Comment, Group
      {1, 4, 15, 0, 1},                                      // three long keys, shortened
      {11, 6, 7, 0, 0},                                      // "- (Nothing)" first: all equal
      {4, N, 6, 0, 0},                                       // a key after "- (Nothing)" is not built
  };
  return choices;
}

// ---- The reference ----

struct ReferenceKeys {
  int32_t id = 0;
  std::array<std::u16string, 3> text;
};

bool IsBlank(const std::u16string& text) { return text.find_first_not_of(u' ') == std::u16string::npos; }

int ReferenceCompare(const ReferenceKeys& a, const ReferenceKeys& b, const SortState& state) {
  const bool blankA = IsBlank(a.text[0]);
  const bool blankB = IsBlank(b.text[0]);
  if (blankA || blankB) return blankA == blankB ? 0 : (blankB ? -1 : 1);
  for (int k = 0; k < 3; ++k) {
    int result = state.caseSensitive == 1 ? CompareText(a.text[k], b.text[k]) : CompareTextNoCase(a.text[k], b.text[k]);
    if ((state.reverseBits & (1 << k)) != 0) result = -result;
    if (result != 0) return result;
  }
  return 0;
}

// The quicksort of a chunk or of the merge heads: pivot in the middle, both parts
// by recursion.
template <typename Less>
void ReferenceQuickSort(std::vector<int>& items, int low, int high, Less less) {
  const int pivot = items[(low + high) / 2];
  int i = low;
  int j = high;
  while (i <= j) {
    while (less(items[i], pivot)) ++i;
    while (less(pivot, items[j])) --j;
    if (i <= j) std::swap(items[i++], items[j--]);
  }
  if (low < j) ReferenceQuickSort(items, low, j, less);
  if (i < high) ReferenceQuickSort(items, i, high, less);
}

// Chunks of `perChunk` records each quicksorted, then merged: the smallest head
// goes out, its chunk's next record is put back before the first head that is not
// smaller.
std::vector<int32_t> ReferenceSort(const std::vector<ReferenceKeys>& keys, int perChunk, const SortState& state) {
  const auto compare = [&](int a, int b) { return ReferenceCompare(keys[a], keys[b], state); };
  const auto less = [&](int a, int b) { return compare(a, b) < 0; };
  const int count = static_cast<int>(keys.size());
  std::vector<std::vector<int>> chunks;
  for (int from = 0; from < count; from += perChunk) {
    std::vector<int> chunk;
    for (int i = from; i < std::min(count, from + perChunk); ++i) chunk.push_back(i);
    ReferenceQuickSort(chunk, 0, static_cast<int>(chunk.size()) - 1, less);
    chunks.push_back(chunk);
  }
  std::vector<size_t> next(chunks.size(), 1);
  std::vector<int> heads(chunks.size());  // chunk c's head is keys[heads[c]]
  std::vector<int> order;                  // chunks, smallest head first
  for (size_t c = 0; c < chunks.size(); ++c) {
    heads[c] = chunks[c][0];
    order.push_back(static_cast<int>(c));
  }
  ReferenceQuickSort(order, 0, static_cast<int>(order.size()) - 1,
                     [&](int a, int b) { return less(heads[a], heads[b]); });
  std::vector<int32_t> out;
  while (!order.empty()) {
    const int c = order.front();
    out.push_back(keys[heads[c]].id);
    order.erase(order.begin());
    if (next[c] == chunks[c].size()) continue;
    heads[c] = chunks[c][next[c]++];
    auto at = std::find_if(order.begin(), order.end(), [&](int other) { return !less(heads[other], heads[c]); });
    order.insert(at, c);
  }
  return out;
}

// ---- The record sets ----

// Hand-written edge cases; records are made from these lists at different periods,
// so that equal keys recur in every chunk and in many combinations.
std::vector<fixture::Record> EdgeRecords(int count) {
  const std::vector<std::u16string> authors = {
      u"Smith J, Doe K", u"smith j, doe k", u"SMITH J, DOE K", u"Smith J", u"", u"Smith-Jones A", u"Smithjones A",
      u"O'Brien P, Lee K", u"OBrien P", u"Müller H", u"Muller H", u"Mu\u0308ller H", u"Mueller H",
      u"山田 太郎, 鈴木 一郎", u"ヤマダ タロウ", u"ﾔﾏﾀﾞ ﾀﾛｳ", u"やまだ たろう", u"\"Quoted, A\", Beta B",
      u"Adams B; Clark C", u"  ", u"Ｓｍｉｔｈ Ｊ", u"Zeta Z, Alpha A, Mid M", u"Alpha A, ", u"Doe K",
  };
  const std::vector<std::u16string> lists = {u"", u"", u"Yamada T, Suzuki I", u"yamada t", u"Yamada T (J)"};
  const std::vector<std::u16string> years = {u"1999", u"1999a", u"1999b", u"2000", u"", u"２０００", u"1999-2000",
                                             u"1998", u"19990", u"199", u"1999"};
  const std::vector<std::u16string> titles = {
      u"Alpha", u"alpha", u"ALPHA", u"Álpha", u"al-pha", u"", u"がく", u"カク", u"ｶﾞｸ", u"学会", u"beta gamma",
      u"Beta-gamma", u"e\u0301clair", u"éclair"};
  const std::vector<std::u16string> keywords = {u"zinc, iron", u"(copper) tin", u"", u"Iron", u"iron; zinc",
                                                u"\"Quoted\" word", u"免疫, がん", u"T-cell"};
  const std::vector<std::u16string> uids = {u"10", u"9", u"", u"100", u"0010", u"9"};
  const std::vector<std::u16string> groups = {u"EJ", u"ER", u"KJ", u"EB", u"E1"};
  const std::vector<std::u16string> comments = {u"Mango", u"mango", u"", u"apple", u"Äpple"};
  std::vector<fixture::Record> records(count);
  for (int i = 0; i < count; ++i) {
    fixture::Record& r = records[i];
    r.authors = authors[i % authors.size()];
    r.list = lists[i % lists.size()];
    r.year = years[(i / 3) % years.size()];
    r.title = titles[(i * 7) % titles.size()];
    r.keywords = keywords[i % keywords.size()];
    r.uid = uids[(i / 2) % uids.size()];
    r.group = groups[(i / 5) % groups.size()];
    r.comment = comments[(i / 7) % comments.size()];
    r.source = u"J Biol " + std::u16string(1, static_cast<char16_t>(u'a' + i % 3)) + u" 12(3): 45-67";
    r.date = i % 4 == 0 ? u"24/05/01" : u"23/12/31";
  }
  return records;
}

std::vector<fixture::Record> GeneratedRecords(int count) {
  testing::RecordGenerator generator(77);
  std::vector<fixture::Record> records(count);
  for (fixture::Record& r : records) {
    const testing::GeneratedRecord g = generator.Next();
    r.authors = g.authors;
    r.title = g.title;
    r.source = g.source;
    r.year = g.year;
    r.keywords = g.keywords;
    r.comment = g.abstract;
  }
  return records;
}

// ---- The checks ----

// Every record of the database, sorted by the sort and by the reference: the same
// ids in the same order. Pairs of key records compare as the reference compares them.
void CheckSortAgainstReference(fixture::Database& db, const KeyChoice& choice, bool everyPair) {
  SCOPED_TRACE(Describe(choice));
  DatabaseState& database = db.state();
  const int length = database.list.listLength;
  std::vector<int32_t> ids(length + 1, 0);
  for (int i = 1; i <= length; ++i) ids[i] = database.list.order[i];
  SortState state = StateOf(choice);
  SortKeyTable table;
  ASSERT_EQ(SortRecordList(nullptr, database, db.buffer(), ids, SortRange(1, length), state, table, {}), 0);

  SortKeyLayout layout;
  const int units = PrepareSortKeys(state, table, layout);
  ASSERT_GT(units, 0);
  std::vector<std::vector<char16_t>> records;
  std::vector<ReferenceKeys> keys;
  for (int i = 1; i <= length; ++i) {
    const int32_t id = database.list.order[i];
    ASSERT_EQ(ReadRecord(database, db.buffer(), id), 0);
    records.emplace_back(layout.stride, u'\xAAAA');  // every unit must be written
    BuildSortKeys(records.back().data(), id, db.buffer(), layout, table, database.markers);
    ReferenceKeys reference;
    reference.id = id;
    for (int k = 0; k < 3; ++k) reference.text[k] = std::u16string(SortKeyText(records.back().data(), k));
    keys.push_back(reference);
  }
  const int perChunk = std::min(16384 / units, 999);
  const std::vector<int32_t> expected = ReferenceSort(keys, perChunk, state);
  EXPECT_EQ(std::vector<int32_t>(ids.begin() + 1, ids.end()), expected);

  const auto compare = [&](size_t a, size_t b) {
    return state.caseSensitive == 1 ? CompareSortKeysCase(records[a].data(), records[b].data(), layout)
                                    : CompareSortKeysNoCase(records[a].data(), records[b].data(), layout);
  };
  const size_t step = everyPair ? 1 : 37;
  for (size_t a = 0; a < records.size(); a += 1) {
    for (size_t b = a % step; b < records.size(); b += step) {
      const int expectedSign = ReferenceCompare(keys[a], keys[b], state);
      const int got = compare(a, b);
      ASSERT_EQ((got > 0) - (got < 0), expectedSign)
          << "records " << keys[a].id << " and " << keys[b].id << ": \"" << ToUtf8(keys[a].text[0]) << "|"
          << ToUtf8(keys[a].text[1]) << "|" << ToUtf8(keys[a].text[2]) << "\" against \"" << ToUtf8(keys[b].text[0])
          << "|" << ToUtf8(keys[b].text[1]) << "|" << ToUtf8(keys[b].text[2]) << "\"";
    }
  }
}

TEST(SortEquivalence, EdgeCasesInEveryKeyChoice) {
  ScriptedMessageBox boxes;
  // 700 records: six chunks even for the longest key records.
  fixture::Database db(EdgeRecords(700));
  ASSERT_TRUE(db.ok());
  for (const KeyChoice& choice : Choices()) CheckSortAgainstReference(db, choice, false);
  EXPECT_TRUE(boxes.calls().empty());
}

TEST(SortEquivalence, EveryPairOfEdgeCases) {
  ScriptedMessageBox boxes;
  // One of each combination the lists make within their longest period.
  fixture::Database db(EdgeRecords(240));
  ASSERT_TRUE(db.ok());
  for (const KeyChoice& choice : Choices()) CheckSortAgainstReference(db, choice, true);
}

// A list in no record order: the records are read out of order (the read-ahead
// serves single blocks), and chunks hold records from all over the file.
TEST(SortEquivalence, ListInShuffledOrder) {
  ScriptedMessageBox boxes;
  fixture::Database db(EdgeRecords(700));
  ASSERT_TRUE(db.ok());
  RecordList& list = db.state().list;
  std::mt19937 random(5);
  std::shuffle(list.order.begin() + 1, list.order.begin() + list.listLength + 1, random);
  for (const KeyChoice& choice : {Choices()[0], Choices()[2], Choices()[5], Choices()[11]}) {
    CheckSortAgainstReference(db, choice, false);
  }
}

TEST(SortEquivalence, GeneratedMedlineLikeRecords) {
  ScriptedMessageBox boxes;
  fixture::Database db(GeneratedRecords(3000));
  ASSERT_TRUE(db.ok());
  for (const KeyChoice& choice : {Choices()[0], Choices()[2], Choices()[3], Choices()[5], Choices()[9]}) {
    CheckSortAgainstReference(db, choice, false);
  }
}

}  // namespace
}  // namespace qib
