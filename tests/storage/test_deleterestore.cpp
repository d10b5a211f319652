// Delete and restore: the main file's free list, index keys leaving and coming
// back, the restore dialog's rotation, bulk restore, and partial-file mode.
#include <gtest/gtest.h>

#include "storage/deleterestore.h"
#include "storage/partialfile.h"
#include "core/messageids.h"
#include "database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

// SetUp adds ten records whose authors are AuthorB to AuthorK, so record 6 is AuthorG.
class DeleteRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = Create(db, dir, "Test");
    for (int i = 1; i <= 10; ++i)
      Add(db, {{kFieldAuthors, u"Author" + std::u16string(1, char16_t(u'A' + i))}});
  }
  // positions maps a record number to its current list position, which is what DeleteRecord takes.
  void DeleteRecordNumber(int r) { ASSERT_EQ(0, DeleteRecord(nullptr, db, db.list.positions[r])); }
  void Select(std::initializer_list<int> records) { SelectRecords(db, records); }
  // HasKeyFor scans every index key for one that points at record r.
  bool HasKeyFor(int r) {
    for (auto& k : IndexKeys(db))
      if (k.second == r) return true;
    return false;
  }
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  std::u16string path;
};

TEST_F(DeleteRestoreTest, DeleteThreeAndRestoreNewestFirst) {
  // Each delete pushes its block on the chain head, giving 6 -> 8 -> 4 -> end with count 3. After
  // separate single deletes, recentlyDeleted is 1.
  for (int r : {4, 8, 6}) DeleteRecordNumber(r);
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  EXPECT_EQ(6, Word(qib, 0));
  EXPECT_EQ(3, Word(qib, 6));
  EXPECT_EQ(8, Word(qib, 4096 * 6));
  EXPECT_EQ(4, Word(qib, 4096 * 8));
  EXPECT_EQ(-1, Word(qib, 4096 * 4));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 5, 7, 9, 10}), ListOrder(db));
  EXPECT_FALSE(HasKeyFor(6));
  EXPECT_EQ(1, db.recentlyDeleted);

  auto execute = [](const RestorePreview&) { return kRestoreExecute; };
  // Execute restores the chain head at list position 1, zeroes its link word, re-adds its index
  // keys and clears recentlyDeleted.
  ASSERT_EQ(0, RestoreDeletedRecord(nullptr, db, 1, execute));
  EXPECT_EQ(6, db.list.order[1]);
  EXPECT_EQ(0, Word(ReadBytes(dir.Native("Test.qib")), 4096 * 6));
  EXPECT_TRUE(HasKeyFor(6));
  EXPECT_EQ(0, db.recentlyDeleted);
  ASSERT_EQ(0, RestoreDeletedRecord(nullptr, db, 1, execute));
  EXPECT_EQ(8, db.list.order[1]);
  ASSERT_EQ(0, RestoreDeletedRecord(nullptr, db, 1, execute));
  EXPECT_EQ(4, db.list.order[1]);
  // Once the chain is empty, the restore returns -1.
  EXPECT_EQ(-1, RestoreDeletedRecord(nullptr, db, 1, execute));  // nothing left
  EXPECT_EQ(10, db.list.listLength);
}

TEST_F(DeleteRestoreTest, NextCandidateRotatesTheFreeList) {
  for (int r : {4, 8, 6}) DeleteRecordNumber(r);
  std::vector<int> shown;
  int calls = 0;
  auto browse = [&](const RestorePreview& p) {
    shown.push_back(p.recordNumber);
    EXPECT_TRUE(p.nextEnabled);
    // "Next" twice moves through the candidates 6, 8 and 4, then "Execute" restores 4. The chain
    // left behind is 6 -> 8 -> end with count 2.
    return ++calls <= 2 ? kRestoreNext : kRestoreExecute;
  };
  ASSERT_EQ(0, RestoreDeletedRecord(nullptr, db, 1, browse));
  EXPECT_EQ((std::vector<int>{6, 8, 4}), shown);
  EXPECT_EQ(4, db.list.order[1]);
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  EXPECT_EQ(6, Word(qib, 0));
  EXPECT_EQ(8, Word(qib, 4096 * 6));
  EXPECT_EQ(-1, Word(qib, 4096 * 8));
  EXPECT_EQ(2, Word(qib, 6));

  // The preview text of a candidate.
  RestorePreview seen;
  // Returning 0 only shows the preview; the head, 6, stays deleted.
  RestoreDeletedRecord(nullptr, db, 1, [&](const RestorePreview& p) {
    seen = p;
    return 0;
  });
  EXPECT_EQ(6, seen.recordNumber);
  EXPECT_EQ(0u, seen.text.find(u"AuthorG:  ,\r\n"));
  EXPECT_NE(std::u16string::npos, seen.text.find(u"[Keywords] \n[Comment] "));
}

TEST_F(DeleteRestoreTest, BulkRestoreCountRules) {
  for (int r : {4, 8, 6}) DeleteRecordNumber(r);
  // Asking for more records than are deleted (5 of 3) returns -1 and restores none, so the free
  // count stays 3.
  EXPECT_EQ(-1, RestoreRecentRecords(nullptr, db, [](int deleted, int recent) {
              EXPECT_EQ(3, deleted);
              EXPECT_EQ(1, recent);
              return 5;
            }));
  EXPECT_EQ(3, db.file.main.header.freeCount);
  EXPECT_EQ(-1, RestoreRecentRecords(nullptr, db, [](int, int) { return -1; }));
  // Restoring 2 takes the head 6, then 8, appends them to the end of the list and leaves a free
  // count of 1.
  EXPECT_EQ(0, RestoreRecentRecords(nullptr, db, [](int, int) { return 2; }));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 5, 7, 9, 10, 6, 8}), ListOrder(db));
  EXPECT_TRUE(HasKeyFor(8));
  EXPECT_EQ(1, db.file.main.header.freeCount);
}

TEST_F(DeleteRestoreTest, DeleteSelectedClearsMarksAndSelections) {
  ASSERT_EQ(2, db.list.selectionCount);
  std::vector<int16_t>& b = db.list.selections[1].chain;
  // Selection 1 is given records 3 and 5, and record 3 gets a mark, so the delete must clear both.
  AppendToChain(b, AppendToChain(b, 0, 3), 5);
  db.list.selections[1].count = 2;
  db.list.marks[3] = 0x0005;
  std::vector<int> slots;
  db.hooks.searchHitRemoved = [&](int slot) { slots.push_back(slot); };
  Select({5, 3, 9});
  // The blocks are deleted in selection order 5, 3, 9, which gives the chain 9 -> 3 -> 5.
  ASSERT_EQ(0, DeleteSelectedRecords(nullptr, db));
  EXPECT_EQ((std::vector<int>{1, 2, 4, 6, 7, 8, 10}), ListOrder(db));
  EXPECT_EQ(3, db.recentlyDeleted);
  EXPECT_EQ((std::vector<int>{0, 2}), slots);
  EXPECT_EQ(0, db.list.marks[3]);
  EXPECT_EQ(0, db.list.selectedCount);
  EXPECT_EQ(0, db.list.selections[1].count);
  EXPECT_EQ(kChainEnd, b[0]);
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  EXPECT_EQ(9, Word(qib, 0));
  EXPECT_EQ(3, Word(qib, 4096 * 9));
  EXPECT_EQ(5, Word(qib, 4096 * 3));
}

TEST_F(DeleteRestoreTest, FailingBulkDeleteKeepsUndeletedRecordsListed) {
  Select({2, 3, 4});
  // Record 3 cannot be read: it stays live and stays listed.
  std::string qib = ReadBytes(dir.Native("Test.qib"));
  db.list.recordTotal = 10;
  // Make the overflow chain of record 3 unreadable.
  PutWord(qib, 4096 * 3 + 10, 0x80);
  PutWord(qib, 4096 * 3 + 12, 999);
  WriteBytes(dir.Native("Test.qib"), qib);
  // Records 2 and 4 are deleted, so recentlyDeleted is 2. Record 3 stays live and listed.
  ASSERT_EQ(0, DeleteSelectedRecords(nullptr, db));
  EXPECT_EQ((std::vector<int>{1, 3, 5, 6, 7, 8, 9, 10}), ListOrder(db));
  EXPECT_EQ(2, db.recentlyDeleted);
  // The list matches the file: reopening lists the same records.
  CloseDatabase(nullptr, db, 0);
  DatabaseState again;
  ASSERT_EQ(kOpenDatabase, Open(again, path));
  // Reopening shows that the list kept in memory matched the file.
  EXPECT_EQ((std::vector<int>{1, 3, 5, 6, 7, 8, 9, 10}), ListOrder(again));
}

TEST_F(DeleteRestoreTest, PartialModeUsesTheStack) {
  db.file.stateFlags |= kDbPartialMode;
  SetBlockFilePath(db.file.partial, dir.File("P.prt"));
  const std::string before = ReadBytes(dir.Native("Test.qib"));
  // More records in the list than the stack holds.
  for (int i = 11; i <= 101; ++i) Add(db, {{kFieldTitle, u"T"}});
  const std::string grown = ReadBytes(dir.Native("Test.qib"));
  // In partial mode, deletes leave the main file byte-for-byte unchanged and push record numbers
  // on a stack. After 101 deletes the newest, 101, is at index 0, and record 1, the oldest, is no
  // longer held.
  for (int i = 0; i < 101; ++i) ASSERT_EQ(0, DeleteRecord(nullptr, db, 1));
  EXPECT_EQ(kRemovedStackDepthMax, db.list.removedDepth);
  EXPECT_EQ(101, db.list.removed[0]);
  EXPECT_EQ(2, db.list.removed[99]);
  EXPECT_EQ(grown, ReadBytes(dir.Native("Test.qib")));
  EXPECT_EQ(0, db.list.listLength);
  EXPECT_EQ(608u, ReadBytes(dir.Native("P.prt")).size());

  // Restoring puts the newest back; inserting takes a number off the stack.
  ASSERT_EQ(0, RestoreDeletedRecord(nullptr, db, 1, [](const RestorePreview&) { return kRestoreExecute; }));
  EXPECT_EQ((std::vector<int>{101}), ListOrder(db));
  ASSERT_EQ(0, InsertRecordIntoList(nullptr, db, 1, 50, 1));
  EXPECT_EQ((std::vector<int>{50, 101}), ListOrder(db));
  EXPECT_EQ(98, db.list.removedDepth);
  ScriptedMessageBox box;
  // Record 0 fails with a bad-number message. Record 50 fails because it is already in the partial
  // file.
  EXPECT_EQ(-1, InsertRecordIntoList(nullptr, db, 1, 0, 1));
  EXPECT_EQ(-1, InsertRecordIntoList(nullptr, db, 1, 50, 1));
  ExpectMessages(box, {kMsgBadNumber, kMsgRecordInPartialFile});
  // Bulk restore sees 98 stacked numbers and appends the two newest, 100 and 99.
  ASSERT_EQ(0, RestoreRecentRecords(nullptr, db, [](int deleted, int) {
              EXPECT_EQ(98, deleted);
              return 2;
            }));
  EXPECT_EQ((std::vector<int>{50, 101, 100, 99}), ListOrder(db));
  (void)before;
}

}  // namespace
}  // namespace qib
