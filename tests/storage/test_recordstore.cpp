// Record store: byte layout of written records, overflow chains growing and
// shrinking, index key upkeep, and damaged records read back safely.
#include <gtest/gtest.h>

#include <algorithm>

#include "storage/recordstore.h"
#include "core/messageids.h"
#include "database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

class RecordStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  FixedToday today;
  DatabaseState db;
};

TEST_F(RecordStoreTest, FirstRecordBytesAndKeys) {
  Create(db, dir, "Test");
  RecordBuffer empty;
  ClearRecordBuffer(empty, 1);
  RecordBuffer& b = db.buffers->edit;
  Fill(b, {{kFieldAuthors, u"Smith J"}, {kFieldTitle, u"T"}, {kFieldSource, u"J Biol Chem 12(3): 45-67."},
           {kFieldYear, u"1998"}});
  EXPECT_EQ(1, SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0));
  EXPECT_EQ(1, b.recordNumber);
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  ASSERT_EQ(8192u, qib.size());
  EXPECT_EQ(1, Word(qib, 8));
  const size_t block = 4096;
  const int starts[8] = {64, 66, 92, 97, 98, 99, 100, 101};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(starts[k], Word(qib, block + 2 * (7 + k))) << k;
  EXPECT_EQ(0, Word(qib, block + 10));
  EXPECT_EQ(0, Word(qib, block + 12));
  EXPECT_EQ(u"Smith J", TextAt(qib, block + 2 * 56, 20));
  EXPECT_EQ(u"24/05/01", TextAt(qib, block + 2 * 15, 9));
  for (size_t i = block + 2 * 102; i < 8192; ++i) ASSERT_EQ(0, qib[i]) << i;

  std::string idx = ReadBytes(dir.Native("Test.idx"));
  ASSERT_EQ(2u * 710, idx.size());
  EXPECT_EQ(1, Word(idx, 30));  // root
  EXPECT_EQ(2, Word(idx, 710 + 2));
  EXPECT_EQ(1, Word(idx, 710 + 6));
  EXPECT_EQ(u"!J9812_45-67", TextAt(idx, 710 + 10, 20));
  EXPECT_EQ(1, Word(idx, 710 + 6 + 44));
  EXPECT_EQ(u"Smith J", TextAt(idx, 710 + 10 + 44, 20));
}

TEST_F(RecordStoreTest, OverflowChainOneWordAndOnePayloadPast) {
  Create(db, dir, "Test");
  // Authors starts at word 56 and the empty fields after it take 8 words, so a
  // Note text ends the record at 56 + 9 + length.
  const int mainWords = 2048;
  auto recordEndingAt = [&](int endWord) {
    int length = endWord - (56 + 9);
    return std::u16string(static_cast<size_t>(length), u'x');
  };
  int r1 = Add(db, {{kFieldNote, recordEndingAt(mainWords + 1)}});
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  EXPECT_EQ(0x0080, Word(qib, 4096 * r1 + 10));
  int first = Word(qib, 4096 * r1 + 12);
  std::string ovf = ReadBytes(dir.Native("Test.ovf"));
  EXPECT_EQ(1, first);
  EXPECT_EQ(-1, Word(ovf, 2048 * first + 2));

  int r2 = Add(db, {{kFieldNote, recordEndingAt(mainWords + 1022)}});
  qib = ReadBytes(dir.Native("Test.qib"));
  ovf = ReadBytes(dir.Native("Test.ovf"));
  EXPECT_EQ(0x0080, Word(qib, 4096 * r2 + 10));
  // Linked from the last block to the first: the empty last block is taken first.
  EXPECT_EQ(3, Word(qib, 4096 * r2 + 12));
  EXPECT_EQ(2, Word(ovf, 2048 * 3 + 2));
  EXPECT_EQ(-1, Word(ovf, 2048 * 2 + 2));
  for (size_t i = 2048 * 2 + 4; i < 2048 * 3; ++i) ASSERT_EQ(0, ovf[i]);

  RecordBuffer back;
  ASSERT_EQ(0, ReadRecord(db, back, r2));
  EXPECT_EQ(recordEndingAt(mainWords + 1022), GetFieldText(back, kFieldNote));
  EXPECT_EQ(2, back.overflowCount);
}

// A rewrite never overwrites a block the record still uses: the new chain goes
// into blocks from the free list or the end of the file, and the old chain is
// freed once the main block names the new one.
TEST_F(RecordStoreTest, ShrinkingWritesANewChainAndFreesTheOldOne) {
  Create(db, dir, "Test");
  int n = Add(db, {{kFieldComment, std::u16string(4500, u'c')}});  // three blocks
  RecordBuffer b;
  ASSERT_EQ(0, ReadRecord(db, b, n));
  ASSERT_EQ(3, b.overflowCount);
  const std::vector<int> old(b.overflowBlocks.begin(), b.overflowBlocks.begin() + 3);
  int freeBefore = db.file.overflow.header.freeCount;
  ASSERT_EQ(0, freeBefore);
  EXPECT_EQ(1, Edit(db, n, {{kFieldComment, std::u16string(2500, u'c')}}));
  ASSERT_EQ(0, ReadRecord(db, b, n));
  ASSERT_EQ(1, b.overflowCount);
  EXPECT_EQ(4, b.overflowBlocks[0]);  // a new block at the end: the free list was empty
  for (int block : old) EXPECT_NE(block, b.overflowBlocks[0]);
  EXPECT_EQ(freeBefore + 3, db.file.overflow.header.freeCount);
  // Freed in old-list order: the last of the old chain heads the free list.
  EXPECT_EQ(old[2], db.file.overflow.header.freeHead);
  std::string ovf = ReadBytes(dir.Native("Test.ovf"));
  EXPECT_EQ(db.file.overflow.header.freeCount, Word(ovf, 6));
  EXPECT_EQ(std::u16string(2500, u'c'), GetFieldText(b, kFieldComment));

  // Growing again takes blocks back from the free list first.
  EXPECT_EQ(1, Edit(db, n, {{kFieldComment, std::u16string(4999, u'd')}, {kFieldNote, std::u16string(4999, u'e')}}));
  ASSERT_EQ(0, ReadRecord(db, b, n));
  EXPECT_EQ(std::u16string(4999, u'd'), GetFieldText(b, kFieldComment));
  EXPECT_EQ(std::u16string(4999, u'e'), GetFieldText(b, kFieldNote));
  ASSERT_GT(b.overflowCount, 4);
  for (int block : old) EXPECT_NE(b.overflowBlocks.end(), std::find(b.overflowBlocks.begin(), b.overflowBlocks.begin() + b.overflowCount, block));
  EXPECT_EQ(1, db.file.overflow.header.freeCount);  // the one block of the shorter chain
}

TEST_F(RecordStoreTest, AuthorKeysFollowRenamesButNotReordering) {
  Create(db, dir, "Test", Options(4096, 20, kIndexAuthors | kIndexKeywords));
  int n = Add(db, {{kFieldAuthors, u"A J; B K; C L"}});
  std::string idx = ReadBytes(dir.Native("Test.idx"));
  EXPECT_EQ(1, Edit(db, n, {{kFieldAuthors, u"A J; X Y; C L"}}));
  EXPECT_EQ((std::vector<std::pair<std::u16string, int>>{{u"A J", n}, {u"C L", n}, {u"X Y", n}}), IndexKeys(db));
  std::string before = ReadBytes(dir.Native("Test.idx"));
  EXPECT_NE(idx, before);
  EXPECT_EQ(1, Edit(db, n, {{kFieldAuthors, u"C L; A J; X Y"}}));
  EXPECT_EQ(before, ReadBytes(dir.Native("Test.idx")));
}

TEST_F(RecordStoreTest, VerifyKeyFollowsEveryInput) {
  Create(db, dir, "Test");
  // A record first saved without a key gets one once its Source arrives.
  int n = Add(db, {{kFieldTitle, u"T"}});
  EXPECT_TRUE(IndexKeys(db).empty());
  EXPECT_EQ(1, Edit(db, n, {{kFieldSource, u"J Biol Chem 12(3): 45-67."}, {kFieldYear, u"1998"}}));
  EXPECT_EQ((std::vector<std::pair<std::u16string, int>>{{u"!J9812_45-67", n}}), IndexKeys(db));
  // A change of Year alone moves the key too.
  EXPECT_EQ(1, Edit(db, n, {{kFieldYear, u"2001"}}));
  EXPECT_EQ((std::vector<std::pair<std::u16string, int>>{{u"!J0112_45-67", n}}), IndexKeys(db));
  // Deleting the record later finds its current key: no message 132.
  ScriptedMessageBox box;
  EXPECT_EQ(0, RemoveRecordIndexes(db, db.buffers->edit, n));
  EXPECT_TRUE(IndexKeys(db).empty());
  EXPECT_TRUE(box.calls().empty());
}

TEST_F(RecordStoreTest, KeywordsSplitAtSemicolonsOrCommasWithQuotesRemoved) {
  Create(db, dir, "Test");
  int n = Add(db, {{kFieldKeywords, u"cancer; \"gene therapy\"; Cancer"}});
  int m = Add(db, {{kFieldKeywords, u"mouse, rat"}});
  auto keys = IndexKeys(db);
  EXPECT_EQ((std::vector<std::pair<std::u16string, int>>{{u"cancer", n}, {u"gene therapy", n}, {u"mouse", m}, {u"rat", m}}),
            keys);
  ScriptedMessageBox box;
  EXPECT_EQ(0, RemoveRecordIndexes(db, db.buffers->edit, m));
  ReadRecord(db, db.buffers->edit, n);
  EXPECT_EQ(0, RemoveRecordIndexes(db, db.buffers->edit, n));
  EXPECT_TRUE(IndexKeys(db).empty());
}

// One database keeps the work buffers of its key upkeep from record to record:
// records and edits of different lengths and shapes, one after another, each
// leave exactly their own keys.
TEST_F(RecordStoreTest, SuccessiveRecordsAndEditsLeaveExactlyTheirOwnKeys) {
  Create(db, dir, "Test");
  using Keys = std::vector<std::u16string>;
  auto keysOf = [&](int record) {
    Keys keys;
    for (const auto& [key, r] : IndexKeys(db))
      if (r == record) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  struct Step {
    int record;  // 0: a new record
    Fields fields;
    Keys keys;   // the record's keys afterwards, in binary order
  };
  const Step steps[] = {
      {0,
       {{kFieldAuthors, u"Brownstone-Whitaker A; \"Lee K\"; lee k (Ed) Gray B"},
        {kFieldKeywords, u"Apoptosis; Signal Transduction; apoptosis"},
        {kFieldSource, u"J Biol Chem 12(3): 45-67. [Epub]"},
        {kFieldYear, u"1998"}},
       {u"!J9812_45-67", u"Apoptosis", u"Brownstone-Whitaker", u"Lee K", u"Signal Transduction"}},
      {0,
       {{kFieldAuthors, u"Ng B"}, {kFieldKeywords, u"Mice"}, {kFieldSource, u"Nature"}, {kFieldYear, u"2001"}},
       {u"!01NatureNg B", u"Mice", u"Ng B"}},
      {1,
       {{kFieldAuthors, u"Lee K"}, {kFieldKeywords, u"Cells, Cultured; Apoptosis"}},
       {u"!J9812_45-67", u"Apoptosis", u"Cells, Cultured", u"Lee K"}},
      {1, {{kFieldAuthors, u""}, {kFieldSource, u"Lancet"}}, {u"!98Lancet", u"Apoptosis", u"Cells, Cultured"}},
      {2,
       {{kFieldAuthors, u"Ng B, \"Brownstone-Whitaker A\", Lee K"}, {kFieldSource, u"Cell 7: 1-3 (pp) 2-4"}},
       {u"!C017_2-4", u"Brownstone-Whitaker", u"Lee K", u"Mice", u"Ng B"}},
      {2, {{kFieldKeywords, u"x"}, {kFieldSource, u"Cell 7: 1-3"}}, {u"!C017_1-3", u"Brownstone-Whitaker", u"Lee K",
                                                                     u"Ng B", u"x"}},
  };
  int added = 0;
  for (const Step& step : steps) {
    int record = step.record;
    if (record == 0) {
      record = Add(db, step.fields);
      EXPECT_EQ(++added, record);
    } else {
      ASSERT_EQ(1, Edit(db, record, step.fields));
    }
    EXPECT_EQ(step.keys, keysOf(record)) << "record " << record;
  }
  ScriptedMessageBox box;
  for (int record : {1, 2}) {
    ASSERT_EQ(0, ReadRecord(db, db.buffers->edit, record));
    EXPECT_EQ(0, RemoveRecordIndexes(db, db.buffers->edit, record));
  }
  EXPECT_TRUE(IndexKeys(db).empty());
  EXPECT_TRUE(box.calls().empty());
}

TEST_F(RecordStoreTest, ReadOnlyDatabaseRefusesTheSave) {
  std::u16string path = Create(db, dir, "Test");
  Add(db, {{kFieldTitle, u"T"}});
  CloseDatabase(nullptr, db, 0);
  DatabaseState ro;
  ASSERT_EQ(kOpenDatabase, Open(ro, path, kBlockModeReadOnly));
  ScriptedMessageBox box;
  RecordBuffer& b = ro.buffers->edit;
  ASSERT_EQ(0, ReadRecord(ro, b, 1));
  RecordBuffer old = b;
  SetRecordField(b, u"New", kFieldTitle);
  EXPECT_EQ(-1, SaveRecordIfChanged(nullptr, ro, b, old, 1, false, 0));
  ASSERT_EQ(1u, box.calls().size());
  EXPECT_EQ(FormatMessageText(MessageText(kMsgReadOnlyFile), {ro.file.main.path}), box.calls()[0].text);
  EXPECT_EQ(0, b.recordNumber);
}

TEST_F(RecordStoreTest, FailedMainWriteShowsMessage4) {
  Create(db, dir, "Test");
  int n = Add(db, {{kFieldTitle, u"T"}});
  RecordBuffer& b = db.buffers->edit;
  ASSERT_EQ(0, ReadRecord(db, b, n));
  // The main file handle now reads only: the block write fails.
  db.file.main.handle.Close();
  ASSERT_EQ(kFileOk, db.file.main.handle.Open(db.file.main.path, FileOpen::kRead));
  ScriptedMessageBox box;
  EXPECT_EQ(kWriteMainFailed, WriteRecord(nullptr, db, b, n, 1));
  ExpectMessages(box, {kMsgWriteFailed});
}

TEST_F(RecordStoreTest, NewRecordGrowsTheListAndListFullGivesMessage2) {
  Create(db, dir, "Test");
  db.list.stampNewRecords = 0;
  int n = Add(db, {{kFieldTitle, u"T"}, {kFieldDate, u"99/01/01"}});
  RecordBuffer b;
  ASSERT_EQ(0, ReadRecord(db, b, n));
  EXPECT_EQ(u"99/01/01", GetFieldText(b, kFieldDate));
  EXPECT_EQ((std::vector<int>{1}), ListOrder(db));
  // A list already at the file's maximum cannot take one more record.
  db.file.main.header.maxBlocks = static_cast<int16_t>(db.list.capacity);
  db.list.recordTotal = db.list.capacity;
  ScriptedMessageBox box;
  Fill(b, {{kFieldTitle, u"U"}});
  EXPECT_EQ(kWriteListFull, WriteRecord(nullptr, db, b, db.list.capacity + 1, 1));
  ExpectMessages(box, {kMsgNoNewRecords});
}

TEST_F(RecordStoreTest, DateStampOnRewriteFollowsHeaderFlag) {
  CreateDatabaseOptions o = Options();
  o.dateOnRewrite = true;
  Create(db, dir, "Test", o);
  EXPECT_EQ(0x02, ReadBytes(dir.Native("Test.qib"))[2]);
  int n = Add(db, {{kFieldTitle, u"T"}, {kFieldDate, u"99/01/01"}});
  RecordBuffer b;
  ReadRecord(db, b, n);
  EXPECT_EQ(u"24/05/01", GetFieldText(b, kFieldDate));  // new records: today
  Edit(db, n, {{kFieldDate, u"99/01/01"}});
  ReadRecord(db, b, n);
  EXPECT_EQ(u"24/05/01", GetFieldText(b, kFieldDate));
  db.file.main.header.flags = 0;
  Edit(db, n, {{kFieldDate, u"99/01/01"}});
  ReadRecord(db, b, n);
  EXPECT_EQ(u"99/01/01", GetFieldText(b, kFieldDate));
}

// ---- Damaged records ----

class DamagedRecordTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    path = Create(db, dir, "Test");
    n = Add(db, {{kFieldAuthors, u"A"}, {kFieldComment, std::u16string(4000, u'c')}});
    CloseDatabase(nullptr, db, 0);
  }
  void Patch(const std::string& file, size_t offset, int value) {
    std::string bytes = ReadBytes(dir.Native(file));
    PutWord(bytes, offset, value);
    WriteBytes(dir.Native(file), bytes);
  }
  std::u16string path;
  int n = 0;
};

TEST_F(DamagedRecordTest, StartWordsAreBounded) {
  Patch("Test.qib", 4096 * n + 2 * 7, 0xFFFF);  // Title start far outside
  Patch("Test.qib", 4096 * n + 2 * 13, 3);       // Memo start inside the header words
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  RecordBuffer b;
  ASSERT_EQ(0, ReadRecord(db, b, n));
  for (int f = 0; f < kFieldCount; ++f) {
    EXPECT_GE(b.start[f], 15);
    EXPECT_LT(b.start[f], kImageWords);
    (void)GetFieldText(b, f);
  }
  EXPECT_LE(b.end, kImageWords);
}

TEST_F(DamagedRecordTest, ChainCycleAndBadLinksFailTheRead) {
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  int first = Word(qib, 4096 * n + 12);
  Patch("Test.ovf", 2048 * first + 2, first);  // the block links to itself
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  RecordBuffer b;
  EXPECT_EQ(-1, ReadRecord(db, b, n));
  EXPECT_EQ(0, b.recordNumber);
  CloseDatabase(nullptr, db, 0);
  Patch("Test.ovf", 2048 * first + 2, 30000);  // past the end of the file
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  EXPECT_EQ(-1, ReadRecord(db, b, n));
}

TEST_F(DamagedRecordTest, FifteenFullBlocksStopAtTheImageEnd) {
  // Fifteen chained blocks of 'z' payload: the last one would run past 32,768 bytes.
  std::string ovf = ReadBytes(dir.Native("Test.ovf"));
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  const int base = static_cast<int>(ovf.size() / 2048);
  std::string blocks(15 * 2048, '\0');
  for (int i = 0; i < 15; ++i) {
    std::string block(2048, 'z');
    PutWord(block, 0, 0);
    PutWord(block, 2, i < 14 ? base + i + 1 : -1);
    blocks.replace(i * 2048, 2048, block);
  }
  ovf += blocks;
  PutWord(ovf, 8, base + 14);
  WriteBytes(dir.Native("Test.ovf"), ovf);
  PutWord(qib, 4096 * n + 12, base);
  PutWord(qib, 4096 * n + 10, 0x0080);
  WriteBytes(dir.Native("Test.qib"), qib);
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  RecordBuffer b;
  b.image.fill(0);
  ASSERT_EQ(0, ReadRecord(db, b, n));
  EXPECT_EQ(15, b.overflowCount);
  EXPECT_EQ(0, b.image[kImageWords - 1]);
  // The scratch after the image is untouched by the copy.
  EXPECT_LE(b.end, kImageWords);
}

TEST_F(DamagedRecordTest, ChainLongerThanTheMaximumFails) {
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  db.list.maxOverflowBlocks = 1;
  RecordBuffer b;
  EXPECT_EQ(-1, ReadRecord(db, b, n));
}

TEST_F(RecordStoreTest, FieldReadsTakeTheOverflowChainOnlyWhenAFieldNeedsIt) {
  Create(db, dir, "Fields", Options(2048));
  // Record 1: a long Comment beyond the main block; record 2: Authors so long that
  // the Title starts beyond it; record 3: fits its main block; record 4: Japanese,
  // its List after a long Comment.
  std::u16string abstract(3000, u'x');
  std::u16string authors;
  for (int i = 0; i < 90; ++i) authors += u"Author" + FromUtf8(std::to_string(i)) + u" A, ";
  authors += u"Last Z";
  int r1 = Add(db, {{kFieldAuthors, u"Smith J"}, {kFieldYear, u"1999"}, {kFieldComment, abstract},
                    {kFieldNote, u"note"}});
  int r2 = Add(db, {{kFieldAuthors, authors}, {kFieldTitle, u"Late title"}, {kFieldSource, u"J Biol 12: 3-4"}});
  int r3 = Add(db, {{kFieldAuthors, u"Lee K"}, {kFieldTitle, u"Short"}});
  int r4 = Add(db, {{kFieldAuthors, u"山田太郎"}, {kFieldComment, abstract}, {kFieldList, u"Yamada T"}});
  struct Case {
    int record;
    uint32_t fields;
    bool chain;  // the overflow chain is read
  };
  const Case cases[] = {
      {r1, FieldBit(kFieldYear) | FieldBit(kFieldAuthors) | FieldBit(kFieldList), false},
      {r1, FieldBit(kFieldComment), true},
      {r1, FieldBit(kFieldNote), true},
      {r1, FieldBit(kFieldDate) | FieldBit(kFieldGroup) | FieldBit(kFieldUid), false},
      {r2, FieldBit(kFieldTitle), true},
      {r2, FieldBit(kFieldList), true},     // a List derived from the long Authors
      {r4, FieldBit(kFieldList), true},     // a Japanese record's own List, after its long Comment
      {r2, FieldBit(kFieldVolume), true},   // a Source part
      {r3, kAllRecordFields, false},        // no chain at all
  };
  RecordBuffer whole, part;
  for (const Case& c : cases) {
    ASSERT_EQ(0, ReadRecord(db, whole, c.record));
    ASSERT_EQ(0, ReadRecordFields(db, part, c.record, c.fields));
    EXPECT_EQ(c.chain, part.overflowCount > 0) << c.record << " / " << c.fields;
    for (int f = 0; f < kFieldCount; ++f) {
      if ((c.fields & FieldBit(f)) || c.chain) {
        EXPECT_EQ(GetFieldText(whole, f), GetFieldText(part, f)) << c.record << " field " << f;
      }
    }
  }
  // A field-limited read after a whole one leaves nothing of the longer record behind.
  ASSERT_EQ(0, ReadRecord(db, part, r1));
  ASSERT_EQ(0, ReadRecordFields(db, part, r3, FieldBit(kFieldAuthors)));
  EXPECT_EQ(u"", GetFieldText(part, kFieldComment));
  EXPECT_EQ(u"Short", GetFieldText(part, kFieldTitle));
}

// A read of some fields copies a main block only up to the record's Note
// terminator, where a written record ends; every field reads as a whole read
// gives it. A block whose start words are out of order (damage) is copied whole.
TEST_F(RecordStoreTest, FieldReadsCopyTheTextUpToTheNoteAndReadAsWholeReads) {
  const std::u16string path = Create(db, dir, "Copy", Options(4096));
  const int plain = Add(db, {{kFieldAuthors, u"Smith J, Lee K"}, {kFieldTitle, u"A title"},
                             {kFieldSource, u"J Biol Chem 12(3): 45-67."}, {kFieldYear, u"1999"},
                             {kFieldRemark, u"rem"}, {kFieldUid, u"1234"}, {kFieldNote, u"a note"}});
  const int empty = Add(db, {{kFieldAuthors, u"Lee K"}});
  const int japanese = Add(db, {{kFieldAuthors, u"山田太郎"}, {kFieldList, u"Yamada T"}, {kFieldMemo, u"memo"}});
  const int shuffled = Add(db, {{kFieldAuthors, u"Ito H"}, {kFieldTitle, u"Title"}, {kFieldYear, u"2001"}});
  CloseDatabase(nullptr, db, 0);
  // Words after every record's Note terminator that a written block never has.
  constexpr int kJunkWord = 1500;
  std::string qib = ReadBytes(dir.Native("Copy.qib"));
  for (int r : {plain, empty, japanese, shuffled}) PutWord(qib, 4096 * r + 2 * kJunkWord, u'J');
  // The shuffled record's Source starts where its Title does.
  PutWord(qib, 4096 * shuffled + 2 * 8, Word(qib, 4096 * shuffled + 2 * 7));
  WriteBytes(dir.Native("Copy.qib"), qib);
  ASSERT_EQ(kOpenDatabase, Open(db, path));

  const uint32_t someFields = kAllRecordFields & ~FieldBit(20);
  RecordBuffer whole, part;
  for (int r : {plain, empty, japanese, shuffled}) {
    ASSERT_EQ(0, ReadRecord(db, whole, r));
    ASSERT_EQ(0, ReadRecordFields(db, part, r, someFields));
    for (int f = 0; f <= 19; ++f) EXPECT_EQ(GetFieldText(whole, f), GetFieldText(part, f)) << r << " field " << f;
    EXPECT_EQ(whole.start, part.start) << r;
    EXPECT_EQ(whole.end, part.end) << r;
    EXPECT_EQ(whole.image[kJunkWord], u'J') << r;
    EXPECT_EQ(part.image[kJunkWord], r == shuffled ? u'J' : 0) << r;
  }
  // The same through a window of blocks read ahead.
  RecordReadAhead ahead;
  for (int r : {plain, empty, japanese, shuffled}) {
    ASSERT_EQ(0, ReadRecordFields(db, part, r, someFields, ahead));
    EXPECT_EQ(GetFieldText(part, kFieldNote), r == plain ? u"a note" : u"") << r;
    EXPECT_EQ(part.image[kJunkWord], r == shuffled ? u'J' : 0) << r;
  }
}

TEST(RecordStoreKeys, SplitIndexKeysTable) {
  struct Case {
    std::u16string text;
    int kind;
    int maxKeys;
    std::vector<std::u16string> keys;
  };
  const Case cases[] = {
      {u"Smith J, Jones K", kFieldAuthors, 20, {u"Smith J", u"Jones K"}},
      {u"Smith, J.", kFieldAuthors, 20, {u"Smith, J."}},
      {u"\"Group, The\"; Lee A", kFieldAuthors, 20, {u"Group, The", u"Lee A"}},
      {u"a, b, A, c", kFieldKeywords, 2, {u"a", u"b"}},
      {u"cancer, therapy", kFieldKeywords, 20, {u"cancer", u"therapy"}},
      {u"one; two, three", kFieldKeywords, 20, {u"one", u"two, three"}},
      {u"averyveryverylongkeyword", kFieldKeywords, 20, {u"averyveryverylongke"}},
      // Repeats are those the index compares as one: case alone, also outside ASCII.
      {u"Müller K; MÜLLER K; Muller K", kFieldAuthors, 20, {u"Müller K", u"Muller K"}},
      {u"smith j; Smith J; Smith-J; smith_j", kFieldAuthors, 20, {u"smith j", u"Smith-J", u"smith_j"}},
      {u"Ärzte; ärzte; K Leo; k leo; K Lee", kFieldKeywords, 20, {u"Ärzte", u"K Leo", u"K Lee"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.keys, SplitIndexKeys(c.text, c.kind, c.maxKeys, 20)) << ToUtf8(c.text);
}

}  // namespace
}  // namespace qib
