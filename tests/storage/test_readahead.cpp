// Read-ahead of main blocks: records read in order through a window give exactly
// what single reads give, with one file read per window; out-of-order reads, a
// reopened or new database, records past the blocks in use and a main file cut
// short all fall back to what ReadRecord does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/readahead.h"
#include "storage/recordstore.h"
#include "database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

constexpr uint32_t kHeadFields = FieldBit(kFieldAuthors) | FieldBit(kFieldTitle) | FieldBit(kFieldSource) |
                                 FieldBit(kFieldYear);

class ReadAheadTest : public ::testing::Test {
 protected:
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  std::u16string path;

  // n records; every seventh has a Comment beyond its main block, every eleventh
  // Authors so long that its Title starts beyond it.
  void Make(int n, int blockSize, const std::string& name = "Ahead") {
    path = Create(db, dir, name, Options(blockSize, 20, 0));
    RecordBuffer& b = db.buffers->scratch;
    for (int i = 1; i <= n; ++i) {
      std::u16string number = FromUtf8(std::to_string(i));
      std::u16string authors = u"Author" + number + u" A, Second B";
      if (i % 11 == 0) authors = std::u16string(static_cast<size_t>(blockSize / 2), u'a') + u" Z";
      Fill(b, {{kFieldAuthors, authors}, {kFieldTitle, u"Title " + number}, {kFieldSource, u"J Test " + number},
               {kFieldYear, u"2001"}});
      if (i % 7 == 0) SetRecordField(b, std::u16string(static_cast<size_t>(blockSize), u'c'), kFieldComment);
      ASSERT_GT(WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0), 0);
    }
  }

  // Reads record r both ways and compares every field the read asked for.
  void ExpectSame(RecordReadAhead& ahead, int r, uint32_t fields, int expected = 0) {
    RecordBuffer single, windowed;
    ASSERT_EQ(expected, ReadRecordFields(db, single, r, fields)) << r;
    ASSERT_EQ(expected, ReadRecordFields(db, windowed, r, fields, ahead)) << r;
    if (expected != 0) return;
    EXPECT_EQ(single.recordNumber, windowed.recordNumber);
    EXPECT_EQ(single.overflowCount, windowed.overflowCount) << r;
    EXPECT_EQ(single.start, windowed.start) << r;
    for (int f = 0; f < kFieldCount; ++f) EXPECT_EQ(GetFieldText(single, f), GetFieldText(windowed, f)) << r << " " << f;
  }
};

TEST_F(ReadAheadTest, InOrderReadsOneWindowAtATime) {
  for (int blockSize : {2048, 4096}) {
    SCOPED_TRACE(blockSize);
    Make(150, blockSize, "Ahead" + std::to_string(blockSize));
    const int perWindow = kReadAheadBytes / blockSize;
    RecordReadAhead ahead;
    for (int r = 1; r <= 150; ++r) ExpectSame(ahead, r, kHeadFields);
    EXPECT_EQ(ahead.FileReads(), (150 + perWindow - 1) / perWindow);
    // Fields beyond the main block still come from the overflow chain.
    RecordReadAhead again;
    for (int r = 1; r <= 150; ++r) ExpectSame(again, r, FieldBit(kFieldComment) | FieldBit(kFieldTitle));
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
}

TEST_F(ReadAheadTest, OutOfOrderReadsTakeOneBlockEach) {
  Make(200, 2048);
  RecordReadAhead ahead;
  const int order[] = {150, 3, 90, 91, 92, 1, 200, 199};
  for (int r : order) ExpectSame(ahead, r, kHeadFields);
  // 150, 3, 90 and 1, 200 and 199 are single reads; 91 starts a window that 92 uses.
  EXPECT_EQ(ahead.FileReads(), 7);
  // A window running to the last record holds no block past it.
  RecordReadAhead tail;
  ExpectSame(tail, 195, kHeadFields);
  ExpectSame(tail, 196, kHeadFields);
  EXPECT_EQ(tail.HeldBlocks(), 5);
  for (int r = 197; r <= 200; ++r) ExpectSame(tail, r, kHeadFields);
  EXPECT_EQ(tail.FileReads(), 2);
}

TEST_F(ReadAheadTest, RecordsPastTheBlocksInUseFailAsSingleReadsDo) {
  Make(10, 2048);
  RecordReadAhead ahead;
  ExpectSame(ahead, 10, kHeadFields);
  ExpectSame(ahead, 11, kHeadFields, -1);
  ExpectSame(ahead, 0, kHeadFields, -1);
  ExpectSame(ahead, -3, kHeadFields, -1);
}

TEST_F(ReadAheadTest, ANewRunSeesWritesAndAReopenedDatabase) {
  Make(20, 2048);
  {
    RecordReadAhead ahead;
    for (int r = 1; r <= 20; ++r) ExpectSame(ahead, r, kHeadFields);
  }
  ASSERT_EQ(Edit(db, 5, {{kFieldTitle, u"Changed title"}}), 1);
  RecordReadAhead second;
  for (int r = 1; r <= 20; ++r) ExpectSame(second, r, kHeadFields);
  RecordBuffer b;
  ASSERT_EQ(0, ReadRecordFields(db, b, 5, kHeadFields, second));
  EXPECT_EQ(GetFieldText(b, kFieldTitle), u"Changed title");

  // The same window object after the database was closed and another one opened
  // in its place: nothing of the old file is served.
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  std::filesystem::remove(dir.Native("Ahead.qib"));
  std::filesystem::remove(dir.Native("Ahead.ovf"));
  Create(db, dir, "Ahead", Options(2048, 20, 0));
  Add(db, {{kFieldAuthors, u"Other Z"}, {kFieldTitle, u"Other title"}});
  ASSERT_EQ(0, ReadRecordFields(db, b, 1, kHeadFields, second));
  EXPECT_EQ(GetFieldText(b, kFieldTitle), u"Other title");
  ExpectSame(second, 2, kHeadFields, -1);
}

TEST_F(ReadAheadTest, AMainFileCutShortServesWhatItHolds) {
  ScriptedMessageBox boxes;
  Make(40, 2048);
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  // Cut the file in the middle of block 30: blocks 30..40 are gone.
  std::filesystem::resize_file(dir.Native("Ahead.qib"), 30 * 2048 + 100);
  ASSERT_GE(Open(db, path), 0);
  RecordReadAhead ahead;
  for (int r = 1; r <= 40; ++r) ExpectSame(ahead, r, kHeadFields, r < 30 ? 0 : -1);
}

}  // namespace
}  // namespace qib
