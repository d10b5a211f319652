// Stored sort order: the links written into records and header, loading with
// records added or restored later, relinking on delete, clearing, damaged heads,
// and the QibSortLink choices.
#include <gtest/gtest.h>

#include "storage/deleterestore.h"
#include "storage/storedorder.h"
#include "core/messageids.h"
#include "database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

// Each test starts from a new database of records 1..10, and reads record r's block at byte 4096 *
// r; a record's stored-order links are the words at bytes 2 and 4 of its block, previous then
// next, with 0 at either end.
class StoredOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = Create(db, dir, "Test");
    for (int i = 1; i <= 10; ++i) Add(db, {{kFieldTitle, u"T"}});
  }
  // Shows records in this order (the rest dropped from the list).
  void ShowOnly(std::initializer_list<int> records) {
    // The order array is 1-based, so the first record shown goes to order[1]; listLength becomes
    // the count, and RebuildListPositions refreshes positions[record] from the new order.
    int p = 0;
    for (int r : records) db.list.order[++p] = static_cast<uint16_t>(r);
    db.list.listLength = p;
    RebuildListPositions(db.list);
  }
  void Reopen() {
    CloseDatabase(nullptr, db, 0);
    ASSERT_EQ(kOpenDatabase, Open(db, path));
  }
  // Reads the file again on each call, so the bytes are whatever the last save or delete wrote.
  std::string Qib() { return ReadBytes(dir.Native("Test.qib")); }
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  std::u16string path;
};

TEST_F(StoredOrderTest, StoreFiveTwoNine) {
  ShowOnly({5, 2, 9});
  db.order.sort.keyRows[0] = 7;
  db.order.sort.caseSensitive = 1;
  db.order.sort.reverseBits = 2;
  ASSERT_EQ(0, SaveStoredSortOrder(db, true));
  std::string q = Qib();
  // Record 5 heads the chain (previous 0, next 2), record 2 links 5 and 9, and record 9 ends it;
  // header word 4 holds the head and bit 0x01 of byte 2 is set by this save.
  EXPECT_EQ(std::string("\x00\x00\x02\x00", 4), q.substr(4096 * 5 + 2, 4));
  EXPECT_EQ(std::string("\x05\x00\x09\x00", 4), q.substr(4096 * 2 + 2, 4));
  EXPECT_EQ(std::string("\x02\x00\x00\x00", 4), q.substr(4096 * 9 + 2, 4));
  EXPECT_EQ(5, Word(q, 4));
  EXPECT_EQ(0x01, q[2] & 0x01);
  EXPECT_EQ(7, Word(q, 16));
  // For keyRows[0] = 7, caseSensitive = 1 and reverseBits = 2, the header stores 7 in word 16 and
  // 0x0A in word 22.
  EXPECT_EQ(0x0A, Word(q, 22));
  EXPECT_TRUE(IsStoredSortOrderLoaded(db));
  EXPECT_TRUE(db.order.autoSave);

  // The whole database reopens in the stored order, the others after it.
  Reopen();
  EXPECT_EQ((std::vector<int>{5, 2, 9, 1, 3, 4, 6, 7, 8, 10}), ListOrder(db));
  EXPECT_TRUE(IsStoredSortOrderLoaded(db));
  EXPECT_EQ(7, db.order.sort.keyRows[0]);
  EXPECT_EQ(1, db.order.sort.caseSensitive);
  EXPECT_EQ(2, db.order.sort.reverseBits);
  // Record 1 is the first record outside the chain, so it follows 5, 2 and 9 at position 4.
  EXPECT_EQ(4, db.list.positions[1]);
}

TEST_F(StoredOrderTest, RecordAddedLaterLoadsLast) {
  ASSERT_EQ(0, SaveStoredSortOrder(db, true));  // 1..10
  // The new record 11 carries no links, so after reopening it comes after the stored chain 1..10,
  // at position 11.
  Add(db, {{kFieldTitle, u"new"}});
  Reopen();
  EXPECT_EQ(11, db.list.order[11]);
  EXPECT_EQ(11, db.list.listLength);
}

TEST_F(StoredOrderTest, DeletingTheHeadMovesTheHead) {
  ShowOnly({5, 2, 9});
  ASSERT_EQ(0, SaveStoredSortOrder(db, true));
  ListWholeDatabase(nullptr, db);  // shows 5, 2, 9, then the rest
  ScriptedMessageBox box;
  ASSERT_EQ(0, DeleteRecord(nullptr, db, db.list.positions[5]));
  std::string q = Qib();
  // With head 5 deleted, its next record 2 becomes the head; record 2's previous link is zeroed,
  // and so are both of record 5's links.
  EXPECT_EQ(2, Word(q, 4));
  EXPECT_EQ(0, Word(q, 4096 * 2 + 2));
  EXPECT_EQ(std::string("\x00\x00\x00\x00", 4), q.substr(4096 * 5 + 2, 4));
  Reopen();
  EXPECT_TRUE(box.calls().empty());
  EXPECT_EQ(2, db.list.order[1]);
  EXPECT_EQ(9, db.list.order[2]);
}

TEST_F(StoredOrderTest, RelinkUsesTheRecordsOwnLinks) {
  ShowOnly({5, 2, 9});
  ASSERT_EQ(0, SaveStoredSortOrder(db, true));
  // The list now shows record order, not the stored order.
  CheckDeletedChain(nullptr, db);
  RebuildListPositions(db.list);
  ScriptedMessageBox box;
  // The list now shows neighbours 4 and 6 around record 5, yet record 2 ends up with previous 0
  // and next 9: the relink follows the links stored in the blocks.
  ASSERT_EQ(0, DeleteRecord(nullptr, db, db.list.positions[5]));
  std::string q = Qib();
  EXPECT_EQ(2, Word(q, 4));
  EXPECT_EQ(std::string("\x00\x00\x09\x00", 4), q.substr(4096 * 2 + 2, 4));
  // Delete the last of the order by selection: the order ends at 2.
  std::vector<int16_t>& chain = db.list.CurrentChain();
  AppendToChain(chain, 0, 9);
  db.list.selectedCount = 1;
  ASSERT_EQ(0, DeleteSelectedRecords(nullptr, db));
  q = Qib();
  EXPECT_EQ(std::string("\x00\x00\x00\x00", 4), q.substr(4096 * 2 + 2, 4));
  Reopen();
  EXPECT_TRUE(box.calls().empty());
  // Deleted records 5 and 9 drop out of the order, leaving 2 first and the other records in record
  // order.
  EXPECT_EQ((std::vector<int>{2, 1, 3, 4, 6, 7, 8, 10}), ListOrder(db));
}

TEST_F(StoredOrderTest, RestoredRecordHasNoStaleLinks) {
  ShowOnly({5, 2, 9});
  ASSERT_EQ(0, SaveStoredSortOrder(db, true));
  ASSERT_EQ(0, ClearStoredSortOrder(db));
  ListWholeDatabase(nullptr, db);
  // Deleted while no order is stored: its links stay in the block ...
  ASSERT_EQ(0, DeleteRecord(nullptr, db, db.list.positions[2]));
  // The deleted block still holds record 2's old links, previous 5 and next 9.
  EXPECT_EQ(std::string("\x05\x00\x09\x00", 4), Qib().substr(4096 * 2 + 2, 4));
  // ... and are zeroed when it comes back.
  ASSERT_EQ(0, RestoreDeletedRecord(nullptr, db, 1, [](const RestorePreview&) { return kRestoreExecute; }));
  EXPECT_EQ(std::string("\x00\x00\x00\x00", 4), Qib().substr(4096 * 2 + 2, 4));
  ShowOnly({1, 3});
  ASSERT_EQ(0, SaveStoredSortOrder(db, true));
  Reopen();
  ScriptedMessageBox box;
  EXPECT_EQ(10, db.list.listLength);
  EXPECT_EQ(1, db.list.order[1]);
  EXPECT_EQ(3, db.list.order[2]);
  // Record 2 is not drawn back into the chain by its old links, so it comes right after the stored
  // order 1, 3.
  EXPECT_EQ(2, db.list.order[3]);
}

TEST_F(StoredOrderTest, ClearKeepsOtherFlags) {
  db.file.main.header.flags = kMainFlagStampDate | kMainFlagReselect;
  ShowOnly({5, 2, 9});
  ASSERT_EQ(0, SaveStoredSortOrder(db, true));
  // Saving adds bit 0x01 to the 0x06 already set by the two flags; clearing removes only that bit
  // and the head word.
  EXPECT_EQ(0x07, Qib()[2]);
  ASSERT_EQ(0, ClearStoredSortOrder(db));
  std::string q = Qib();
  EXPECT_EQ(0x06, q[2]);
  EXPECT_EQ(0, Word(q, 4));
  EXPECT_FALSE(IsStoredSortOrderLoaded(db));
  EXPECT_FALSE(db.order.autoSave);
}

TEST_F(StoredOrderTest, BrokenOrdersAreClearedWithMessage239) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"head above the total", [](std::string& q) { PutWord(q, 4, 500); }},
      {"link out of range", [](std::string& q) { PutWord(q, 4096 * 2 + 4, 31000); }},
      {"cycle", [](std::string& q) { PutWord(q, 4096 * 9 + 4, 5); }},
      {"head deleted", [](std::string& q) {
         // Marks record 5 deleted both in its own block and in the header words 0 and 6.
         PutWord(q, 4096 * 5, -1);
         PutWord(q, 0, 5);
         PutWord(q, 6, 1);
       }},
  };
  ShowOnly({5, 2, 9});
  ASSERT_EQ(0, SaveStoredSortOrder(db, true));
  // Closing first means the good copy holds every byte the save wrote; each case then starts from
  // that copy.
  CloseDatabase(nullptr, db, 0);
  const std::string good = Qib();
  for (const Case& c : cases) {
    std::string q = good;
    c.damage(q);
    WriteBytes(dir.Native("Test.qib"), q);
    ScriptedMessageBox box;
    DatabaseState state;
    ASSERT_EQ(kOpenDatabase, Open(state, path)) << c.name;
    ExpectMessages(box, {kMsgSortInformationDamaged});
    // The file is read after the open, so the cleared head and flag bit have already been written
    // back.
    std::string after = Qib();
    EXPECT_EQ(0, Word(after, 4)) << c.name;
    EXPECT_EQ(0, after[2] & 0x01) << c.name;
    for (int p = 2; p <= state.list.listLength; ++p)
      ASSERT_LT(state.list.order[p - 1], state.list.order[p]) << c.name;  // record order
  }
}

TEST_F(StoredOrderTest, KeyRowsOutsideTheTableGiveDefaults) {
  ShowOnly({5, 2, 9});
  ASSERT_EQ(0, SaveStoredSortOrder(db, true));
  CloseDatabase(nullptr, db, 0);
  std::string q = Qib();
  // Word 18 follows keyRows[0] in word 16; a value of 40 lies outside the table, so all key rows
  // fall back to 0, 6 and 1, while the order itself still loads.
  PutWord(q, 18, 40);
  WriteBytes(dir.Native("Test.qib"), q);
  ASSERT_EQ(kOpenDatabase, Open(db, path));
  EXPECT_EQ(5, db.list.order[1]);
  EXPECT_EQ(0, db.order.sort.keyRows[0]);
  EXPECT_EQ(6, db.order.sort.keyRows[1]);
  EXPECT_EQ(1, db.order.sort.keyRows[2]);
}

TEST_F(StoredOrderTest, SortLinkDialogChoices) {
  std::u16string status;
  int preset = -2;
  bool enabled = true;
  // Each dialog call records the status text, the preset choice and the enabled state it was
  // given, and returns the scripted answer.
  auto dialog = [&](int answer) {
    return [&, answer](std::u16string_view s, int p, bool e) {
      status = std::u16string(s);
      preset = p;
      enabled = e;
      return answer;
    };
  };
  // Nothing stored: load and clear are off, save is proposed.
  EXPECT_EQ(0, ShowSortLinkDialog(nullptr, db, dialog(kSortLinkSave)));
  EXPECT_EQ(u"整列情報は記録されていません", status);
  EXPECT_EQ(kSortLinkSave, preset);
  EXPECT_FALSE(enabled);
  // The dialog's save writes head 1 for the list 1..10 but leaves bit 0x01 off, unlike
  // SaveStoredSortOrder(db, true).
  EXPECT_EQ(1, Word(Qib(), 4));
  EXPECT_EQ(0, Qib()[2] & 0x01);
  // A stored order that is in effect; load it after reordering the list.
  ShowOnly({3, 1, 2, 4, 5, 6, 7, 8, 9, 10});
  ScriptedMessageBox box;
  // Loading returns 1 and puts the stored order back in place of 3, 1, 2, ….
  EXPECT_EQ(1, ShowSortLinkDialog(nullptr, db, dialog(kSortLinkLoad)));
  EXPECT_EQ(u"整列情報は読み込まれています", status);
  EXPECT_EQ(kSortLinkSave, preset);  // the last choice
  EXPECT_EQ(1, db.list.order[1]);
  // Clear, then load: message 240.
  EXPECT_EQ(0, ShowSortLinkDialog(nullptr, db, dialog(kSortLinkClear)));
  EXPECT_EQ(0, ShowSortLinkDialog(nullptr, db, dialog(kSortLinkLoad)));
  EXPECT_EQ(kSortLinkSave, preset);  // clear is not offered without a head
  EXPECT_TRUE(box.calls().empty());
  // Asking to load with no head stored gives message 240 only through RunSortLinkChoice; the
  // dialog alone shows no message.
  EXPECT_EQ(0, RunSortLinkChoice(nullptr, db, kSortLinkLoad));
  ExpectMessages(box, {kMsgNoSortInformation});
  // Not offered in partial-file mode.
  db.file.stateFlags |= kDbPartialMode;
  EXPECT_EQ(0, ShowSortLinkDialog(nullptr, db, dialog(kSortLinkSave)));
  // In partial-file mode the dialog returns 0, and a direct save is refused with -1.
  EXPECT_EQ(-1, SaveStoredSortOrder(db, false));
}

}  // namespace
}  // namespace qib
