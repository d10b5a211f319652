// Index upkeep: the keys a record's Authors and Source give at both key lengths
// (from saving and from restoring), an index file that reaches its maximum, and
// the same checks at the scale of a large MEDLINE import.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "storage/deleterestore.h"
#include "core/messageids.h"
#include "storage/recordstore.h"
#include "database_fixture.h"
#include "generated_records.h"
#include "storage_test_util.h"

namespace qib {
namespace {

using namespace qib::testing;

using KeySet = std::set<std::u16string>;
using Entries = std::vector<std::pair<std::u16string, int>>;

// The keys the index holds for one record.
KeySet KeysOf(const Entries& entries, int record) {
  KeySet keys;
  for (const auto& [key, r] : entries)
    if (r == record) keys.insert(key);
  return keys;
}

struct KeyCase {
  std::u16string authors;
  std::u16string source;
  KeySet keys20;  // author keys and the duplicate-check key at key length 20
  KeySet keys26;  // the same at key length 26
};

// Year 2001 throughout. An empty Source makes the duplicate-check key from the
// first part of the Authors, so that key shows the cut as well.
const KeyCase kKeyCases[] = {
    {u"Smith J (ed) Brown A", u"", {u"Smith J", u"!_01Smith J"}, {u"Smith J", u"!_01Smith J"}},
    {u"Smith J (ED) Brown A", u"", {u"Smith J", u"!_01Smith J"}, {u"Smith J", u"!_01Smith J"}},
    {u"Smith J(Ed)", u"", {u"Smith J", u"!_01Smith J"}, {u"Smith J", u"!_01Smith J"}},
    {u"Smith J\r\n  (Ed) Lee K", u"", {u"Smith J", u"!_01Smith J"}, {u"Smith J", u"!_01Smith J"}},
    {u"Cole B\r\n(Ed)", u"", {u"Cole B", u"!_01Cole B"}, {u"Cole B", u"!_01Cole B"}},
    {u"Abercrombie-Fitzgerald J (Ed) Lee K",
     u"",
     {u"Abercrombie-Fitzger", u"!_01Abercrombie-Fit"},
     {u"Abercrombie-Fitzgerald J", u"!_01Abercrombie-Fitzgeral"}},
    {u"Lee K, Park S\r\n(ed) Brown A", u"J Biol 12: 77-79", {u"Lee K", u"Park S", u"!J0112_77-79"},
     {u"Lee K", u"Park S", u"!J0112_77-79"}},
    {u"Lee K", u"J Biol (pp)77-79\r\n|| x", {u"Lee K", u"!J0177-79"}, {u"Lee K", u"!J0177-79"}},
};

class KeyTableTest : public ::testing::TestWithParam<int> {
 protected:
  TempDir dir;
  FixedToday today;
  DatabaseState db;
};

TEST_P(KeyTableTest, AuthorAndDuplicateKeysFromSaveAndRestore) {
  const int keyLength = GetParam();
  Create(db, dir, "Keys", Options(4096, keyLength, kIndexAuthors | kIndexVerify));
  for (const KeyCase& c : kKeyCases)
    Add(db, {{kFieldAuthors, c.authors}, {kFieldSource, c.source}, {kFieldYear, u"2001"}});

  Entries saved = IndexKeys(db);
  for (size_t i = 0; i < std::size(kKeyCases); ++i) {
    const KeyCase& c = kKeyCases[i];
    EXPECT_EQ(keyLength == 20 ? c.keys20 : c.keys26, KeysOf(saved, static_cast<int>(i) + 1))
        << ToUtf8(c.authors) << " / " << ToUtf8(c.source);
  }

  // Deleting every record leaves no key; restoring them gives the same keys back.
  ScriptedMessageBox box;
  const int count = static_cast<int>(std::size(kKeyCases));
  for (int i = 0; i < count; ++i) ASSERT_EQ(0, DeleteRecord(nullptr, db, 1));
  EXPECT_TRUE(IndexKeys(db).empty());
  ASSERT_EQ(0, RestoreRecentRecords(nullptr, db, [&](int, int) { return count; }));
  EXPECT_TRUE(box.calls().empty());
  Entries restored = IndexKeys(db);
  std::sort(saved.begin(), saved.end());
  std::sort(restored.begin(), restored.end());
  EXPECT_EQ(saved, restored);
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, KeyTableTest, ::testing::Values(20, 26));

TEST(AuthorsFirstPart, CutsAsTheFormatterCuts) {
  FieldSplitMarkers markers;
  markers.author = u"(eds)";
  EXPECT_EQ(u"Smith J", AuthorsFirstPart(u"Smith J (EDS) Lee K", markers));
  EXPECT_EQ(u"Smith J ", AuthorsFirstPart(u"Smith J  (Eds) Lee K", markers));  // one blank dropped, no more
  markers.author = u"( Ed )";
  EXPECT_EQ(u"Smith J", AuthorsFirstPart(u"Smith J (   ed ) Lee K", markers));  // blank runs in the text
  EXPECT_EQ(u"No marker here", AuthorsFirstPart(u"No marker here", markers));
  std::u16string longText(1200, u'x');
  EXPECT_EQ(999u, AuthorsFirstPart(longText + u" (Ed) Lee K", FieldSplitMarkers()).size());
}

// ---- A full index file ----

// The expected text of message 129 for a full index.
std::u16string FullMessage(int record, const std::u16string& key) {
  return FormatMessageText(MessageText(kMsgIndexBuildError), {u"インデックスファイルが一杯です", record, key});
}

std::u16string AuthorName(int record, int k) {
  std::u16string name = u"Author" + FromUtf8(std::to_string(10000 + record * 3 + k));
  return name + u" J";
}

class FullIndexTest : public StorageTest {
 protected:
  // A database whose index may hold `maxBlocks` blocks, open in `db`.
  void MakeDatabase(int maxBlocks, uint16_t flags) {
    ASSERT_EQ(1, CreateDatabase(nullptr, db, Path("Full.qib"), Options(4096, 20, flags)));
    ASSERT_EQ(0, CloseDatabase(nullptr, db, 0));
    Patch16(Native("Full.idx"), kHdrMaxBlocks, maxBlocks);
    db.file.chosenPath = Path("Full.qib");
    ASSERT_EQ(3, OpenDatabase(nullptr, db, 0));
    ASSERT_NE(nullptr, GetDatabaseIndex(db.file.index));
  }
  // Writes a new record as an import does (no flush); the upkeep's result.
  int Store(const Fields& fields, int& record) {
    RecordBuffer& b = db.buffers->scratch;
    Fill(b, fields);
    record = WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0);
    EXPECT_GT(record, 0);
    return UpdateRecordIndexes(db, b, nullptr, record, 0, true);
  }
  DatabaseState db;
};

TEST_F(FullIndexTest, ImportReportsTheFullIndexOnceAndKeepsEveryRecord) {
  MakeDatabase(6, kIndexAuthors);
  ScriptedMessageBox box;
  BeginIndexUpkeepRun(db);
  std::vector<int> results;
  const int records = 60;
  for (int i = 1; i <= records; ++i) {
    int record = 0;
    int r = Store({{kFieldAuthors, AuthorName(i, 0) + u", " + AuthorName(i, 1) + u", " + AuthorName(i, 2)},
                   {kFieldTitle, u"Title " + FromUtf8(std::to_string(i))}},
                  record);
    ASSERT_EQ(i, record);
    results.push_back(r);
    ReportIndexUpkeepFailure(nullptr, db, r);
  }
  // The first failure is the full index, and every record after it fails too.
  auto first = std::find_if(results.begin(), results.end(), [](int r) { return r < 0; });
  ASSERT_NE(results.end(), first) << "the index never filled";
  const int fullRecord = static_cast<int>(first - results.begin()) + 1;
  for (int i = fullRecord; i <= records; ++i) EXPECT_EQ(kIndexUpkeepFull, results[i - 1]) << i;

  // Message 129 once, with the record and the key that found the file full; no 132.
  ASSERT_EQ(1u, box.calls().size());
  std::u16string firstMissing;
  for (int k = 0; k < 3 && firstMissing.empty(); ++k) {
    std::u16string key = AuthorName(fullRecord, k);
    if (FindIndexKey(db.file.index, key) <= 0) firstMissing = AuthorName(fullRecord, k);
  }
  EXPECT_EQ(FullMessage(fullRecord, firstMissing), box.calls()[0].text);

  // Every key inserted before the full point is found; the tree walks in order
  // and holds nothing else.
  Entries entries = IndexKeys(db);
  for (int i = 1; i < fullRecord; ++i)
    for (int k = 0; k < 3; ++k) {
      std::u16string key = AuthorName(i, k);
      EXPECT_EQ(i, FindIndexKey(db.file.index, key)) << ToUtf8(key);
    }
  EXPECT_GE(entries.size(), static_cast<size_t>((fullRecord - 1) * 3));
  for (const auto& [key, r] : entries) {
    bool expected = false;
    for (int k = 0; k < 3; ++k) expected = expected || key == AuthorName(r, k);
    EXPECT_TRUE(expected) << ToUtf8(key) << " for record " << r;
  }
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));

  // Every record is stored and reads back, after a reopen as well.
  ASSERT_EQ(0, CloseDatabase(nullptr, db, 0));
  db.file.chosenPath = Path("Full.qib");
  ASSERT_EQ(3, OpenDatabase(nullptr, db, 0));
  EXPECT_EQ(records, db.list.recordTotal);
  for (int i = 1; i <= records; ++i) {
    ASSERT_EQ(0, ReadRecord(db, db.buffers->scratch, i));
    EXPECT_EQ(u"Title " + FromUtf8(std::to_string(i)), GetFieldText(db.buffers->scratch, kFieldTitle));
  }
}

// A command that rewrites many records through SaveRecordIfChanged holds one run:
// the full index is told once for all of them; the next command is told again.
TEST_F(FullIndexTest, ARewriteOfManyRecordsTellsTheFullIndexOnce) {
  MakeDatabase(1, kIndexAuthors | kIndexKeywords);
  ScriptedMessageBox box;
  std::u16string keywords;
  for (int k = 0; k < 16; ++k) keywords += u"kw" + FromUtf8(std::to_string(10 + k)) + u";";
  Add(db, {{kFieldKeywords, keywords}});
  for (int i = 0; i < 3; ++i) Add(db, {{kFieldTitle, u"T"}});
  ASSERT_TRUE(box.calls().empty());
  RecordBuffer& b = db.buffers->scratch;
  auto old = std::make_unique<RecordBuffer>();
  const auto rewrite = [&](int record, const std::u16string& author) {
    ASSERT_EQ(0, ReadRecord(db, b, record));
    *old = b;
    SetRecordField(b, std::u16string_view(author), kFieldAuthors);
    EXPECT_EQ(1, SaveRecordIfChanged(nullptr, db, b, *old, record, false, 0));
  };
  {
    const IndexUpkeepRun run(db);
    rewrite(2, u"Zeta Q");
    rewrite(3, u"Omega R");
    {
      const IndexUpkeepRun nested(db);  // a run inside a run stays the same run
      rewrite(4, u"Alpha S");
    }
  }
  ASSERT_EQ(1u, box.calls().size());
  EXPECT_EQ(FullMessage(2, u"Zeta Q"), box.calls()[0].text);
  rewrite(2, u"Beta T");
  ASSERT_EQ(2u, box.calls().size());
  EXPECT_FALSE(db.file.index.upkeepRunOpen);
  // Every record holds its new text whatever the index refused.
  ASSERT_EQ(0, ReadRecord(db, b, 3));
  EXPECT_EQ(u"Omega R", GetFieldText(b, kFieldAuthors));
}

TEST_F(FullIndexTest, SavingARecordShowsMessage129NotTheRebuildAdvice) {
  MakeDatabase(1, kIndexAuthors | kIndexKeywords);
  ScriptedMessageBox box;
  // One node: 16 keys fit, the 17th needs a split.
  std::u16string keywords;
  for (int k = 0; k < 16; ++k) keywords += u"kw" + FromUtf8(std::to_string(10 + k)) + u";";
  Add(db, {{kFieldKeywords, keywords}});
  EXPECT_TRUE(box.calls().empty());
  EXPECT_EQ(16u, IndexKeys(db).size());
  Add(db, {{kFieldAuthors, u"Zeta Q"}, {kFieldKeywords, u"kw10"}});
  ASSERT_EQ(1u, box.calls().size());
  EXPECT_EQ(FullMessage(2, u"Zeta Q"), box.calls()[0].text);
  // A second save is a new command: it is told again.
  Add(db, {{kFieldAuthors, u"Omega R"}});
  ASSERT_EQ(2u, box.calls().size());
  EXPECT_EQ(FullMessage(3, u"Omega R"), box.calls()[1].text);
  // The keys already there are intact; the full file refused the rest whole.
  EXPECT_EQ(16u, IndexKeys(db).size());
  ASSERT_EQ(0, ReadRecord(db, db.buffers->scratch, 3));
  EXPECT_EQ(u"Omega R", GetFieldText(db.buffers->scratch, kFieldAuthors));
}

// ---- At scale ----

TEST(IndexUpkeepAtScale, ThirtyThousandRecordsKeepEveryKeyOrTellTheUser) {
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  Create(db, dir, "Big");  // authors, keywords and duplicate-check keys, key length 20
  ScriptedMessageBox box;
  RecordGenerator generator;
  IndexFile& index = db.file.index;
  const int maxKeys = GetMaxKeysPerRecord(index);
  Entries expected;
  int fullRecord = 0;
  BeginIndexUpkeepRun(db);
  RecordBuffer& b = db.buffers->scratch;
  for (int i = 1; i <= 30000; ++i) {
    GeneratedRecord g = generator.Next();
    Fill(b, {{kFieldAuthors, g.authors}, {kFieldTitle, g.title}, {kFieldSource, g.source},
             {kFieldYear, g.year}, {kFieldKeywords, g.keywords}, {kFieldComment, g.abstract}});
    int record = WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0);
    ASSERT_EQ(i, record);
    int r = UpdateRecordIndexes(db, b, nullptr, record, 0, true);
    if (r < 0) {
      ASSERT_EQ(kIndexUpkeepFull, r) << record;
      if (fullRecord == 0) fullRecord = record;
    }
    ReportIndexUpkeepFailure(nullptr, db, r);
    for (auto& key : SplitIndexKeys(AuthorsFirstPart(g.authors, db.markers), kFieldAuthors, maxKeys, 20))
      expected.emplace_back(key, record);
    for (auto& key : SplitIndexKeys(g.keywords, kFieldKeywords, maxKeys, 20)) expected.emplace_back(key, record);
    std::u16string verify = MakeRecordVerifyKey(db, g.authors, g.source, g.year, u"");
    if (!verify.empty()) expected.emplace_back(verify, record);
  }
  Entries entries = IndexKeys(db);
  std::sort(entries.begin(), entries.end());
  std::sort(expected.begin(), expected.end());
  if (fullRecord == 0) {
    RecordProperty("filledAtRecord", 0);
    EXPECT_TRUE(box.calls().empty());
    EXPECT_EQ(expected, entries);
    return;
  }
  // The user was told once, with the record at which the index filled; every key
  // of the records before it is there, and nothing the records do not call for.
  RecordProperty("filledAtRecord", fullRecord);
  ASSERT_EQ(1u, box.calls().size());
  EXPECT_EQ(FullMessage(fullRecord, index.fullKey), box.calls()[0].text);
  EXPECT_TRUE(std::includes(expected.begin(), expected.end(), entries.begin(), entries.end()));
  Entries before;
  for (const auto& e : expected)
    if (e.second < fullRecord) before.push_back(e);
  EXPECT_TRUE(std::includes(entries.begin(), entries.end(), before.begin(), before.end()));
}

}  // namespace
}  // namespace qib
