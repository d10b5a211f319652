// The engines together, as the program uses them on real files: a database made,
// filled, closed and opened again; a search; a three-key sort stored in the
// database and loaded at the next open; a reference list written with the first
// format of a new format library; a delete and a restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/citationformat.h"
#include "format/formatlibrary.h"
#include "format/formatter.h"
#include "format/template.h"
#include "storage/deleterestore.h"
#include "storage/storedorder.h"
#include "retrieval/search.h"
#include "retrieval/sort.h"
#include "tests/storage/database_fixture.h"

namespace qib {
namespace {

using testing::Fields;

// A long comment (under the Comment's 5000 units): spills far past a 4096-byte
// main block into overflow blocks.
std::u16string LongComment() {
  std::u16string text;
  for (int i = 0; i < 250; ++i) text += u"Line " + FromUtf8(std::to_string(i)) + u" of notes.\r\n";
  return text;
}

// Records 1..8 in the order they are added.
std::vector<Fields> Records() {
  return {
      {{kFieldAuthors, u"Smith JD, Brown FHC"}, {kFieldTitle, u"Cell growth."},
       {kFieldSource, u"J Biol  Chem 12(3): 45-67"}, {kFieldYear, u"1999"}, {kFieldKeywords, u"growth, cells"}},
      {{kFieldAuthors, u"山田太郎、鈴木花子"}, {kFieldTitle, u"細胞の成長"},
       {kFieldSource, u"日本医事新報 12(3): 45-67"}, {kFieldYear, u"1985"}, {kFieldKeywords, u"細胞"}},
      {{kFieldAuthors, u"Smith AB, Lee K"}, {kFieldTitle, u"Mitosis in yeast"},
       {kFieldSource, u"Nature 401: 100-110"}, {kFieldYear, u"2001"}, {kFieldKeywords, u"mitosis"},
       {kFieldComment, LongComment()}},
      {{kFieldAuthors, u"Adams Z"}, {kFieldTitle, u"Cell cycle control"}, {kFieldSource, u"Science 250: 1-5"},
       {kFieldYear, u"2001"}},
      // A book chapter: authors then editors, chapter then book, publisher then pages.
      {{kFieldAuthors, u"Miller R (Ed) Smith JD"}, {kFieldTitle, u"Growth factors (In) Handbook of Cell Biology"},
       {kFieldSource, u"Academic Press, New York (pp) 123-145"}, {kFieldYear, u"2003"}},
      {{kFieldAuthors, u"Smith JD"}, {kFieldTitle, u"Late paper"}, {kFieldSource, u"Cell 120: 5-9"},
       {kFieldYear, u"2010"}},
      {{kFieldAuthors, u"佐藤一郎"}, {kFieldTitle, u"遺伝子の研究"}, {kFieldSource, u"医学のあゆみ 200: 10-20"},
       {kFieldYear, u"1995"}},
      {{kFieldAuthors, u"Adams Z, Smith JD"}, {kFieldTitle, u"Growth in culture"},
       {kFieldSource, u"J Cell Biol 150: 200-210"}, {kFieldYear, u"2001"}, {kFieldKeywords, u"culture"}},
  };
}

std::vector<int> ListOrder(const DatabaseState& state) {
  const RecordList& list = state.list;
  return std::vector<int>(list.order.begin() + 1, list.order.begin() + 1 + list.listLength);
}

// Runs a search as search 1 and returns the records that carry its bit.
std::vector<int> Search(DatabaseState& state, RecordBuffer& buffer, std::u16string_view text) {
  SearchRequest request;
  std::copy(text.begin(), text.end(), request.text);
  int hits = RunExpressionSearch(nullptr, state, buffer, request, SearchFieldChoice{}, nullptr);
  std::vector<int> records;
  for (int n = 1; n <= state.list.recordTotal; ++n) {
    if (state.list.marks[n] & 1) records.push_back(n);
  }
  EXPECT_EQ(hits, static_cast<int>(records.size()));
  return records;
}

using IndexKeyList = std::vector<std::pair<std::u16string, int>>;

IndexKeyList SortedKeys(DatabaseState& state) {
  IndexKeyList keys = testing::IndexKeys(state);
  std::sort(keys.begin(), keys.end());
  return keys;
}

void ExpectRecord(DatabaseState& state, RecordBuffer& buffer, int number, const Fields& fields) {
  ASSERT_EQ(ReadRecord(state, buffer, number), 0) << number;
  EXPECT_EQ(buffer.recordNumber, number);
  for (const auto& [field, text] : fields) {
    const std::u16string_view stored = GetFieldText(buffer, field);
    EXPECT_TRUE(stored == text) << number << " field " << field << ": " << ToUtf8(stored.substr(0, 80)) << " ("
                                << stored.size() << " units)";
  }
  EXPECT_EQ(GetFieldText(buffer, kFieldDate), u"24/05/01") << number;
}

TEST(EndToEnd, DatabaseSearchSortStoredOrderReferenceListDeleteRestore) {
  testing::FixedToday today;
  ScriptedMessageBox boxes;
  testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::vector<Fields> records = Records();
  auto buffer = std::make_unique<RecordBuffer>();

  // 1. Create, fill through the field layer and the record store, close.
  std::u16string path;
  {
    DatabaseState state;
    CreateDatabaseOptions options;
    options.indexFlags = kIndexAuthors | kIndexKeywords | kIndexVerify;
    path = testing::Create(state, dir, "refs", options);
    for (size_t i = 0; i < records.size(); ++i) {
      testing::Fill(*buffer, records[i]);
      ASSERT_EQ(WriteRecord(nullptr, state, *buffer, state.list.recordTotal + 1, 0), static_cast<int>(i + 1));
      ASSERT_EQ(UpdateRecordIndexes(state, *buffer, nullptr, static_cast<int>(i + 1), 0, true), 0);
    }
    ASSERT_EQ(CloseDatabase(nullptr, state, kCloseNoQuestions), 0);
  }

  // Open again: every record is back with its text and today's date.
  DatabaseState state;
  ASSERT_EQ(testing::Open(state, path), 3);
  ASSERT_EQ(state.list.recordTotal, 8);
  ASSERT_EQ(ListOrder(state), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  for (size_t i = 0; i < records.size(); ++i) ExpectRecord(state, *buffer, static_cast<int>(i + 1), records[i]);
  ASSERT_EQ(ReadRecord(state, *buffer, 2), 0);
  EXPECT_NE(RecordFlags(*buffer) & 1, 0) << "a Japanese record";
  ASSERT_EQ(ReadRecord(state, *buffer, 3), 0);
  EXPECT_GT(buffer->overflowCount, 1) << "the long comment lives in overflow blocks";
  const IndexKeyList allKeys = SortedKeys(state);
  // Author keys (first part of the Authors only: no editor) and keyword keys,
  // plus one duplicate-check key ("!...") per record.
  IndexKeyList wordKeys;
  std::vector<int> checkKeyRecords;
  for (const auto& key : allKeys) {
    if (key.first.starts_with(u"!")) checkKeyRecords.push_back(key.second);
    else wordKeys.push_back(key);
  }
  const IndexKeyList expectedWordKeys = {
      {u"Adams Z", 4}, {u"Adams Z", 8},  {u"Brown FHC", 1}, {u"Lee K", 3},   {u"Miller R", 5},
      {u"Smith AB", 3}, {u"Smith JD", 1}, {u"Smith JD", 6},  {u"Smith JD", 8}, {u"cells", 1},
      {u"culture", 8},  {u"growth", 1},   {u"mitosis", 3},   {u"佐藤一郎", 7}, {u"山田太郎", 2},
      {u"細胞", 2},     {u"鈴木花子", 2}};
  EXPECT_EQ(wordKeys, expectedWordKeys);
  std::sort(checkKeyRecords.begin(), checkKeyRecords.end());
  EXPECT_EQ(checkKeyRecords, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

  // 2. An author term and a year range: the editor of the chapter counts too.
  const std::u16string query = u"A:smith * Y>=1995 * Y<=2005";
  EXPECT_EQ(Search(state, *buffer, query), (std::vector<int>{1, 3, 5, 8}));

  // 3. Year descending, then first author, then title.
  SortState& sort = state.order.sort;
  sort.keyRows[0] = 6;   // Year
  sort.keyRows[1] = 3;   // First Author
  sort.keyRows[2] = 7;   // Title
  sort.reverseBits = kSortReverseKey1;
  sort.caseSensitive = 0;
  SortKeyTable table;
  std::vector<int32_t> ids(state.list.listLength + 1, 0);
  for (int i = 1; i <= state.list.listLength; ++i) ids[i] = state.list.order[i];
  ASSERT_EQ(SortRecordList(nullptr, state, *buffer, ids, SortRange(1, 8), sort, table, {}), 0);
  const std::vector<int> sorted = {6, 5, 4, 8, 3, 1, 7, 2};
  ASSERT_EQ(std::vector<int>(ids.begin() + 1, ids.end()), sorted);
  for (int i = 1; i <= 8; ++i) state.list.order[i] = static_cast<uint16_t>(ids[i]);
  RebuildListPositions(state.list);
  ASSERT_EQ(SaveStoredSortOrder(state, true), 0);
  ASSERT_EQ(CloseDatabase(nullptr, state, kCloseNoQuestions), 0);

  ASSERT_EQ(testing::Open(state, path), 3);
  EXPECT_TRUE(IsStoredSortOrderLoaded(state));
  EXPECT_EQ(ListOrder(state), sorted);
  EXPECT_EQ(state.order.sort.keyRows[0], 6);
  EXPECT_EQ(state.order.sort.keyRows[1], 3);
  EXPECT_EQ(state.order.sort.keyRows[2], 7);
  EXPECT_EQ(state.order.sort.reverseBits, kSortReverseKey1);

  // 4. The reference list under the first format of a new library.
  auto formats = std::make_unique<FormatState>();
  FormatLibrary library;
  ASSERT_EQ(OpenFormatFile(nullptr, *formats, library, dir.File("Qib.fmt")), 1);
  auto format = std::make_unique<CitationFormat>();
  ASSERT_EQ(ReadFormatRecord(nullptr, library, 0, *format), 0);
  library.file.Close();
  OutputState output;
  const bool untagged = (format->List.OutputFlags & kOutputUntagged) != 0;
  const int items = CompileTemplate(output.Templates, SlotText(format->List.Command), 0, 0, untagged);
  ASSERT_EQ(items, 10);
  FormatterContext context;
  std::u16string list;
  for (int i = 1; i <= state.list.listLength; ++i) {
    ASSERT_EQ(ReadRecord(state, *buffer, state.list.order[i]), 0);
    FormatRecord(context, output, *buffer, format->List, list, output.Templates.list[0].items.data(), items, i, i,
                 true, false);
  }
  EXPECT_EQ(list,
            u"Smith JD: Late paper. Cell 120: 5-9,2010\r\n"
            u"Miller R: Growth factors. Academic Press, New York,2003\r\n"
            u"Adams Z: Cell cycle control. Science 250: 1-5,2001\r\n"
            u"Adams Z, Smith JD: Growth in culture. J Cell Biol 150: 200-210,2001\r\n"
            u"Smith AB, Lee K: Mitosis in yeast. Nature 401: 100-110,2001\r\n"
            u"Smith JD, Brown FHC: Cell growth. J Biol Chem 12(3): 45-67,1999\r\n"
            u"佐藤一郎: 遺伝子の研究. 医学のあゆみ 200: 10-20,1995\r\n"
            u"山田太郎、鈴木花子: 細胞の成長. 日本医事新報 12(3): 45-67,1985\r\n");

  // 5. Delete the record with the long comment: the search and the index lose it.
  ASSERT_EQ(DeleteRecord(nullptr, state, state.list.positions[3]), 0);
  EXPECT_EQ(state.list.positions[3], 0);
  EXPECT_EQ(ListOrder(state), (std::vector<int>{6, 5, 4, 8, 1, 7, 2}));
  EXPECT_EQ(Search(state, *buffer, query), (std::vector<int>{1, 5, 8}));
  IndexKeyList withoutThree;
  for (const auto& key : allKeys) {
    if (key.second != 3) withoutThree.push_back(key);
  }
  EXPECT_EQ(SortedKeys(state), withoutThree);

  // Restore it: the same number, text and keys, and the search finds it again.
  EXPECT_EQ(GetRestoreCandidate(state), 3);
  ASSERT_EQ(RestoreDeletedRecord(nullptr, state, 1, [](const RestorePreview& p) {
              EXPECT_EQ(p.recordNumber, 3);
              return kRestoreExecute;
            }),
            0);
  EXPECT_EQ(ListOrder(state), (std::vector<int>{3, 6, 5, 4, 8, 1, 7, 2}));
  EXPECT_EQ(state.list.positions[3], 1);
  ExpectRecord(state, *buffer, 3, records[2]);
  EXPECT_EQ(SortedKeys(state), allKeys);
  EXPECT_EQ(Search(state, *buffer, query), (std::vector<int>{1, 3, 5, 8}));
  ASSERT_EQ(CloseDatabase(nullptr, state, kCloseNoQuestions), 0);

  // The restored record survives a close and an open; it has no place in the
  // stored order any more, so it follows the ordered records.
  ASSERT_EQ(testing::Open(state, path), 3);
  EXPECT_EQ(state.list.recordTotal, 8);
  EXPECT_EQ(ListOrder(state), (std::vector<int>{6, 5, 4, 8, 1, 7, 2, 3}));
  ExpectRecord(state, *buffer, 3, records[2]);
  EXPECT_EQ(SortedKeys(state), allKeys);
  EXPECT_EQ(CloseDatabase(nullptr, state, kCloseNoQuestions), 0);
  for (const auto& call : boxes.calls()) ADD_FAILURE() << ToUtf8(call.text);
}

}  // namespace
}  // namespace qib
