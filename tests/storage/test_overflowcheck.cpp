// The database check on small databases made with the storage engine and then
// damaged byte by byte: overflow ownership, the overflow free chain (orphans,
// claimed blocks on the chain, cycles, links past the file), records of a broken
// layout, the fatal statuses, and the list command's questions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "storage/overflowcheck.h"
#include "storage/storedorder.h"
#include "platform/progress.h"
#include "tests/storage/database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

constexpr int kMainBlock = 2048;  // main block of the fixtures; overflow blocks are 1024 bytes
constexpr int kOvfBlock = kMainBlock / 2;

std::u16string Repeat(const std::u16string& unit, size_t length) {
  std::u16string s;
  while (s.size() < length) s += unit;
  s.resize(length - 1);
  return s + u".";  // no trailing blank for the field layer to trim
}

// A Comment that takes one overflow block in a 2048-byte database.
std::u16string OneBlockComment(char16_t c) { return Repeat(std::u16string(1, c) + u"one ", 1200); }
// One that takes two.
std::u16string TwoBlockComment(char16_t c) { return Repeat(std::u16string(1, c) + u"two ", 1700); }

class OverflowCheckTest : public ::testing::Test {
 protected:
  TempDir dir_;
  FixedToday today_;
  ScriptedMessageBox boxes_;
  ScriptedProgress progress_;
  std::unique_ptr<DatabaseState> state_ = std::make_unique<DatabaseState>();

  std::string Qib() const { return dir_.Native("Test.qib"); }
  std::string Ovf() const { return dir_.Native("Test.ovf"); }

  // Creates Test.qib with the records, runs `edits` on it, and closes it.
  void Build(const std::vector<Fields>& records, const std::function<void(DatabaseState&)>& edits = {}) {
    Create(*state_, dir_, "Test", Options(kMainBlock));
    for (const Fields& f : records) Add(*state_, f);
    if (edits) edits(*state_);
    CloseDatabase(nullptr, *state_, kCloseNoQuestions);
    state_ = std::make_unique<DatabaseState>();
  }
  // Three records owning overflow blocks 1, 2 and 3, then 3 and 2 freed: the
  // free chain is 3 -> 2 -> -1 and record 1 keeps block 1.
  void BuildThreeBlocks() {
    Build({{{kFieldAuthors, u"Alpha A"}, {kFieldComment, OneBlockComment(u'a')}},
           {{kFieldAuthors, u"Beta B"}, {kFieldComment, OneBlockComment(u'b')}},
           {{kFieldAuthors, u"Gamma C"}, {kFieldComment, OneBlockComment(u'c')}}},
          [](DatabaseState& s) {
            ASSERT_EQ(1, Edit(s, 2, {{kFieldComment, u"short"}}));
            ASSERT_EQ(1, Edit(s, 3, {{kFieldComment, u"short"}}));
          });
    std::string ovf = ReadBytes(Ovf());
    ASSERT_EQ(3, Word(ovf, 0));            // head
    ASSERT_EQ(2, Word(ovf, 3 * kOvfBlock));  // 3 -> 2
    ASSERT_EQ(-1, Word(ovf, 2 * kOvfBlock)); // 2 -> end
  }
  void PatchOvf(size_t offset, int value) {
    std::string bytes = ReadBytes(Ovf());
    PutWord(bytes, offset, value);
    WriteBytes(Ovf(), bytes);
  }
  void PatchQib(size_t offset, int value) {
    std::string bytes = ReadBytes(Qib());
    PutWord(bytes, offset, value);
    WriteBytes(Qib(), bytes);
  }
  void Open() { ASSERT_EQ(kOpenDatabase, qib::testing::Open(*state_, dir_.File("Test.qib"))); }
  // The list command, with the result dialog's figures caught.
  int RunCommand(OverflowCheckReport& report) {
    DatabaseCheckHooks hooks;
    hooks.showResult = [&](const OverflowCheckReport& r) { report = r; };
    return RunDatabaseCheck(nullptr, *state_, hooks);
  }
  int Check(OverflowCheckCounters& counters) {
    auto copy = std::make_unique<RecordBuffer>();
    return CheckOverflowFile(nullptr, *state_, state_->buffers->scratch, *copy, counters);
  }
  std::u16string FieldOf(int record, int field) {
    RecordBuffer& b = state_->buffers->listRow;
    EXPECT_EQ(0, ReadRecord(*state_, b, record));
    return std::u16string(GetFieldText(b, field));
  }
};

TEST_F(OverflowCheckTest, DatabaseWithoutOverflowReportsZeroAndLeavesTheOverflowFileAlone) {
  Build({{{kFieldAuthors, u"Smith J"}, {kFieldTitle, u"One"}},
         {{kFieldAuthors, u"Jones K"}, {kFieldTitle, u"Two"}},
         {{kFieldAuthors, u"Lee M"}, {kFieldTitle, u"Three"}}});
  const std::string ovfBefore = ReadBytes(Ovf());
  const std::string qibBefore = ReadBytes(Qib());
  Open();
  OverflowCheckReport report;
  EXPECT_EQ(kCheckCompleted, RunCommand(report));
  EXPECT_EQ(3, report.recordTotal);
  EXPECT_EQ(0, report.deletedRecords);
  EXPECT_EQ(0, report.recordsWithOverflow);
  EXPECT_EQ(0, report.claimedBlocks);
  EXPECT_EQ(0, report.freeBlocks);
  EXPECT_EQ(0, report.orphansFound);
  EXPECT_EQ(0, report.orphansFreed);
  EXPECT_EQ(ovfBefore, ReadBytes(Ovf()));
  EXPECT_EQ(qibBefore, ReadBytes(Qib()));
  EXPECT_TRUE(boxes_.calls().empty());
  // The progress window: message 135, then up to 100%.
  ASSERT_FALSE(progress_.calls().empty());
  EXPECT_EQ(MessageText(kMsgCheckingOverflow), progress_.calls().front().text);
  EXPECT_EQ(kProgressMax, progress_.Positions().back());
  EXPECT_EQ(ScriptedProgress::Event::kClose, progress_.calls().back().event);
}

TEST_F(OverflowCheckTest, OrphanBlockIsFreedAndHeadsTheFreeList) {
  BuildThreeBlocks();
  // Block 3 leaves the chain without being claimed: the head skips it.
  PatchOvf(0, 2);
  PatchOvf(6, 1);
  Open();
  OverflowCheckCounters c;
  EXPECT_EQ(kCheckCompleted, Check(c));
  EXPECT_EQ(1, c.recordsWithOverflow);
  EXPECT_EQ(1, c.claimedBlocks);
  EXPECT_EQ(1, c.freeBlocks);
  EXPECT_EQ(1, c.orphansFound);
  EXPECT_EQ(0, c.orphansFailed);
  const std::string ovf = ReadBytes(Ovf());
  EXPECT_EQ(3, Word(ovf, 0));              // head 03 00
  EXPECT_EQ(2, Word(ovf, 3 * kOvfBlock));  // link of block 3: 02 00
  EXPECT_EQ(2, Word(ovf, 6));              // free count: the chain's length
  EXPECT_EQ(OneBlockComment(u'a'), FieldOf(1, kFieldComment));
}

TEST_F(OverflowCheckTest, ClaimedBlockOnTheFreeListLeavesTheChainAndStaysWithItsRecord) {
  BuildThreeBlocks();
  // Block 1 (record 1's) is put at the head, linking on to the real chain.
  PatchOvf(0, 1);
  PatchOvf(6, 3);
  PatchOvf(1 * kOvfBlock, 3);
  Open();
  OverflowCheckCounters c;
  EXPECT_EQ(kCheckCompleted, Check(c));
  EXPECT_EQ(1, c.claimedBlocks);
  EXPECT_EQ(2, c.freeBlocks);
  EXPECT_EQ(0, c.orphansFound);
  const std::string ovf = ReadBytes(Ovf());
  EXPECT_EQ(3, Word(ovf, 0));              // the head takes block 1's successor
  EXPECT_EQ(0, Word(ovf, 1 * kOvfBlock));  // block 1 is in use again
  EXPECT_EQ(2, Word(ovf, 6));
  EXPECT_EQ(OneBlockComment(u'a'), FieldOf(1, kFieldComment));
  EXPECT_EQ(u"Alpha A", FieldOf(1, kFieldAuthors));
  // A new record's block comes from the cleaned list, never block 1.
  Add(*state_, {{kFieldAuthors, u"Delta D"}, {kFieldComment, OneBlockComment(u'd')}});
  EXPECT_EQ(OneBlockComment(u'a'), FieldOf(1, kFieldComment));
  EXPECT_EQ(OneBlockComment(u'd'), FieldOf(4, kFieldComment));
}

TEST_F(OverflowCheckTest, ClaimedBlockAloneAtTheHeadEmptiesTheList) {
  Build({{{kFieldAuthors, u"Alpha A"}, {kFieldComment, OneBlockComment(u'a')}}});
  PatchOvf(0, 1);
  PatchOvf(6, 1);
  Open();
  OverflowCheckCounters c;
  EXPECT_EQ(kCheckCompleted, Check(c));
  const std::string ovf = ReadBytes(Ovf());
  EXPECT_EQ(-1, Word(ovf, 0));  // FF FF
  EXPECT_EQ(0, Word(ovf, kOvfBlock));
  EXPECT_EQ(0, Word(ovf, 6));
  EXPECT_EQ(0, c.freeBlocks);
  EXPECT_EQ(OneBlockComment(u'a'), FieldOf(1, kFieldComment));
}

// Damaged free chains: every walk ends, the chain is closed where it went wrong,
// and blocks that fell off it are freed as orphans.
struct ChainCase {
  const char* name;
  std::vector<std::pair<size_t, int>> patches;  // (offset in the ovf, value)
  int freeBlocks;
  int orphans;
  int head;
  int link3;
  int link2;
};

class FreeChainTest : public OverflowCheckTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(FreeChainTest, WalkEndsAndClosesTheChain) {
  const ChainCase& k = GetParam();
  BuildThreeBlocks();
  for (const auto& [offset, value] : k.patches) PatchOvf(offset, value);
  Open();
  OverflowCheckCounters c;
  EXPECT_EQ(kCheckCompleted, Check(c));
  EXPECT_EQ(k.freeBlocks, c.freeBlocks);
  EXPECT_EQ(k.orphans, c.orphansFound);
  EXPECT_EQ(0, c.orphansFailed);
  const std::string ovf = ReadBytes(Ovf());
  EXPECT_EQ(k.head, Word(ovf, 0));
  EXPECT_EQ(k.link3, Word(ovf, 3 * kOvfBlock));
  EXPECT_EQ(k.link2, Word(ovf, 2 * kOvfBlock));
  EXPECT_EQ(2, Word(ovf, 6));
  EXPECT_EQ(0, Word(ovf, kOvfBlock));  // record 1's block untouched
  // The repaired list serves allocations: both free blocks, then a new one.
  EXPECT_EQ(k.head, AllocateBlock(state_->file.overflow, 1));
  EXPECT_EQ(5 - k.head, AllocateBlock(state_->file.overflow, 1));  // the other of 2 and 3
  EXPECT_EQ(4, AllocateBlock(state_->file.overflow, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, FreeChainTest,
    ::testing::Values(
        ChainCase{"Cycle", {{2 * kOvfBlock, 3}}, 2, 0, 3, 2, -1},
        ChainCase{"SelfLoop", {{3 * kOvfBlock, 3}, {6, 1}}, 1, 1, 2, -1, 3},
        ChainCase{"LinkPastTheFile", {{2 * kOvfBlock, 500}}, 2, 0, 3, 2, -1},
        ChainCase{"NegativeLink", {{2 * kOvfBlock, -7}}, 2, 0, 3, 2, -1},
        ChainCase{"HeadPastTheFile", {{0, 500}}, 0, 2, 3, 2, -1},
        ChainCase{"HeadZero", {{0, 0}}, 0, 2, 3, 2, -1},
        ChainCase{"ZeroLinkEndsTheChain", {{3 * kOvfBlock, 0}}, 1, 1, 2, -1, 3}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST_F(OverflowCheckTest, FreeCountIsTheChainLengthWhateverTheHeaderSaid) {
  BuildThreeBlocks();
  PatchOvf(6, 9);
  Open();
  OverflowCheckCounters c;
  EXPECT_EQ(kCheckCompleted, Check(c));
  EXPECT_EQ(2, Word(ReadBytes(Ovf()), 6));
  EXPECT_EQ(2, state_->file.overflow.header.freeCount);
}

TEST_F(OverflowCheckTest, HeaderCountingMoreBlocksThanTheFileHoldsFreesOnlyRealBlocks) {
  BuildThreeBlocks();
  PatchOvf(8, 40);  // blocks in use: 40, while the file holds 3
  const size_t size = ReadBytes(Ovf()).size();
  Open();
  OverflowCheckCounters c;
  EXPECT_EQ(kCheckCompleted, Check(c));
  EXPECT_EQ(0, c.orphansFound);
  EXPECT_EQ(2, c.freeBlocks);
  EXPECT_EQ(size, ReadBytes(Ovf()).size());
}

// A record whose List start word points into its Comment is rebuilt with a
// consistent layout; its new blocks never come from a block that another record
// holds, even when the damaged free list offers one; every other record stays
// byte for byte as it was.
TEST_F(OverflowCheckTest, RecordOfABrokenLayoutIsRebuiltWithoutTouchingOtherRecords) {
  Build({{{kFieldAuthors, u"Alpha A"}, {kFieldComment, OneBlockComment(u'a')}},
         {{kFieldAuthors, u"Beta B"},
          {kFieldTitle, u"Broken"},
          {kFieldComment, TwoBlockComment(u'b')},
          {kFieldMemo, u"memo text"},
          {kFieldNote, u"note text"}},
         {{kFieldAuthors, u"Gamma C"}, {kFieldTitle, u"Plain"}}});
  std::string qib = ReadBytes(Qib());
  const int commentStart = Word(qib, 2 * kMainBlock + 2 * 11);
  PatchQib(2 * kMainBlock + 2 * 12, commentStart + 5);  // List start inside the Comment
  // Record 1's block 1 also sits on the free list, as the only entry.
  PatchOvf(0, 1);
  PatchOvf(6, 1);
  const std::string before = ReadBytes(Qib());
  const std::string ovfBefore = ReadBytes(Ovf());
  Open();
  {
    RecordBuffer& b = state_->buffers->listRow;
    ASSERT_EQ(0, ReadRecord(*state_, b, 2));
    ASSERT_FALSE(IsRecordLayoutConsistent(b));
  }
  OverflowCheckCounters c;
  EXPECT_EQ(kCheckCompleted, Check(c));
  EXPECT_EQ(std::vector<int>{2}, c.rebuilt);
  EXPECT_EQ(3, c.claimedBlocks);  // 1 for record 1, 2 for record 2

  const std::string after = ReadBytes(Qib());
  const std::string ovfAfter = ReadBytes(Ovf());
  EXPECT_EQ(before.substr(0, kMainBlock), after.substr(0, kMainBlock));  // main header
  EXPECT_EQ(before.substr(kMainBlock, kMainBlock), after.substr(kMainBlock, kMainBlock));      // record 1
  EXPECT_EQ(before.substr(3 * kMainBlock, kMainBlock), after.substr(3 * kMainBlock, kMainBlock));  // record 3
  EXPECT_EQ(ovfBefore.substr(kOvfBlock + 2, kOvfBlock - 2), ovfAfter.substr(kOvfBlock + 2, kOvfBlock - 2));
  EXPECT_EQ(0, Word(ovfAfter, kOvfBlock));  // block 1 is record 1's again

  RecordBuffer& b = state_->buffers->listRow;
  ASSERT_EQ(0, ReadRecord(*state_, b, 2));
  EXPECT_TRUE(IsRecordLayoutConsistent(b));
  EXPECT_EQ(u"Beta B", GetFieldText(b, kFieldAuthors));
  EXPECT_EQ(u"Broken", GetFieldText(b, kFieldTitle));
  EXPECT_EQ(TwoBlockComment(u'b'), GetFieldText(b, kFieldComment));
  EXPECT_EQ(u"memo text", GetFieldText(b, kFieldMemo));
  EXPECT_EQ(u"note text", GetFieldText(b, kFieldNote));
  // Its new chain lies past every block the first check knew.
  ASSERT_EQ(2, b.overflowCount);
  EXPECT_GT(b.overflowBlocks[0], 3);
  EXPECT_GT(b.overflowBlocks[1], 3);
  EXPECT_EQ(OneBlockComment(u'a'), FieldOf(1, kFieldComment));

  // Its old blocks are orphans for the next check, which frees them.
  OverflowCheckCounters again;
  EXPECT_EQ(kCheckCompleted, Check(again));
  EXPECT_TRUE(again.rebuilt.empty());
  EXPECT_EQ(2, again.orphansFound);
  EXPECT_EQ(0, again.orphansFailed);
  EXPECT_EQ(3, again.claimedBlocks);
  EXPECT_EQ(TwoBlockComment(u'b'), FieldOf(2, kFieldComment));
  EXPECT_EQ(OneBlockComment(u'a'), FieldOf(1, kFieldComment));
}

// The layout test sees a List that starts inside the Comment. Rebuilding keeps
// every field, the record's own Date and its groups, and applies the storing rules
// again (the Japanese flag from the Authors, the List rule).
TEST(RebuildRecordFieldsTest, FieldsComeBackInAConsistentLayout) {
  FixedToday today;
  auto buffer = std::make_unique<RecordBuffer>();
  auto copy = std::make_unique<RecordBuffer>();
  Fill(*buffer, {{kFieldAuthors, u"山田 太郎, 鈴木 花子"},
                 {kFieldTitle, u"題名"},
                 {kFieldSource, u"医学雑誌 12(3): 45-67."},
                 {kFieldYear, u"1998"},
                 {kFieldKeywords, u"alpha; beta"},
                 {kFieldComment, u"a comment"},
                 {kFieldList, u"Yamada"},
                 {kFieldRemark, u"remark"},
                 {kFieldMemo, u"memo"},
                 {kFieldNote, u"note"},
                 {kFieldUid, u"PMID1"}});
  SetRecordField(*buffer, u"99/01/02", kFieldDate);
  SetGroupFromCodeText(*buffer, u"KB");
  buffer->recordNumber = 7;
  std::vector<std::u16string> before;
  for (int f = 0; f < kFieldCount; ++f) before.emplace_back(GetFieldText(*buffer, f));
  ASSERT_TRUE(IsRecordLayoutConsistent(*buffer));
  buffer->start[kFieldList] = buffer->start[kFieldComment] + 2;  // List inside the Comment
  ASSERT_FALSE(IsRecordLayoutConsistent(*buffer));
  buffer->start[kFieldList] = buffer->start[kFieldMemo] - 1 - static_cast<int>(before[kFieldList].size());
  ASSERT_TRUE(IsRecordLayoutConsistent(*buffer));
  buffer->image[kWordFlags] &= static_cast<uint16_t>(~kRecordJapanese);  // to be derived again

  RebuildRecordFields(*buffer, *copy, kMainBlockSizeSmall / 2);
  EXPECT_TRUE(IsRecordLayoutConsistent(*buffer));
  EXPECT_EQ(7, buffer->recordNumber);
  EXPECT_EQ(0, buffer->overflowCount);
  for (int f = 0; f < kFieldCount; ++f) EXPECT_EQ(before[f], GetFieldText(*buffer, f)) << f;
  EXPECT_TRUE(IsJapaneseRecord(*buffer));
  EXPECT_EQ(kGroupBook, RecordFlags(*buffer) & kGroupAllBits);
  EXPECT_EQ(buffer->end, buffer->start[kFieldNote] + 5);
}

// Damage that makes the check give up: the status says why, and neither file is
// changed by the walk or the orphan step.
struct FatalCase {
  const char* name;
  bool inMain;                                  // patch the main file, else the overflow file
  std::vector<std::pair<size_t, int>> patches;
  int status;
};

class FatalStatusTest : public OverflowCheckTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalStatusTest, CheckStopsWithItsStatus) {
  const FatalCase& k = GetParam();
  Build({{{kFieldAuthors, u"Alpha A"}, {kFieldComment, OneBlockComment(u'a')}},
         {{kFieldAuthors, u"Beta B"}, {kFieldComment, OneBlockComment(u'b')}}},
        [](DatabaseState& s) {  // one free block (3) beside the two claimed ones
          Add(s, {{kFieldAuthors, u"Gamma C"}, {kFieldComment, OneBlockComment(u'c')}});
          ASSERT_EQ(1, Edit(s, 3, {{kFieldComment, u"short"}}));
        });
  for (const auto& [offset, value] : k.patches) {
    if (k.inMain) PatchQib(offset, value);
    else PatchOvf(offset, value);
  }
  const std::string ovfBefore = ReadBytes(Ovf());
  Open();
  DatabaseCheckHooks hooks;
  bool shown = false;
  hooks.showResult = [&](const OverflowCheckReport&) { shown = true; };
  EXPECT_EQ(k.status, RunDatabaseCheck(nullptr, *state_, hooks));
  EXPECT_FALSE(shown);
  ExpectMessages(boxes_, {kMsgFatalDatabaseError});
  EXPECT_EQ(ovfBefore, ReadBytes(Ovf()));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, FatalStatusTest,
    ::testing::Values(
        // Record 2's chain starts at record 1's block.
        FatalCase{"TwoRecordsClaimOneBlock", true, {{2 * kMainBlock + 2 * 6, 1}}, kCheckDoubleClaim},
        // The header counts fewer blocks than record 2's chain names.
        FatalCase{"BlockBeyondTheOverflowFile", false, {{8, 1}, {0, -1}, {6, 0}}, kCheckBeyondFile},
        // Record 2's chain starts past the end of the file: it cannot be read.
        FatalCase{"ChainPastTheFile", true, {{2 * kMainBlock + 2 * 6, 400}}, kCheckReadFailed}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

TEST_F(OverflowCheckTest, NoProgressWindowMeansNoCheck) {
  BuildThreeBlocks();
  PatchOvf(0, 2);
  PatchOvf(6, 1);
  const std::string ovfBefore = ReadBytes(Ovf());
  Open();
  progress_.failOpen = true;
  OverflowCheckCounters c;
  EXPECT_EQ(kCheckNoWindow, Check(c));
  EXPECT_EQ(ovfBefore, ReadBytes(Ovf()));
}

// ---- the list command ----

TEST_F(OverflowCheckTest, CommandRefusesPartialModeAndReadOnlyFiles) {
  BuildThreeBlocks();
  Open();
  state_->file.stateFlags |= kDbPartialMode;
  EXPECT_EQ(0, RunDatabaseCheck(nullptr, *state_, {}));
  ExpectMessages(boxes_, {kMsgNotInPartialMode});
  CloseDatabase(nullptr, *state_, kCloseNoQuestions);

  boxes_.ClearCalls();
  state_ = std::make_unique<DatabaseState>();
  ASSERT_EQ(kOpenDatabase, qib::testing::Open(*state_, dir_.File("Test.qib"), kBlockModeReadOnly));
  EXPECT_EQ(0, RunDatabaseCheck(nullptr, *state_, {}));
  EXPECT_EQ(std::vector<std::u16string>{Formatted(kMsgReadOnlyFile, state_->file.main.path)}, Shown(boxes_));
  EXPECT_TRUE(progress_.calls().empty());
}

TEST_F(OverflowCheckTest, SelectionsAndSortingMustBeClearedFirst) {
  BuildThreeBlocks();
  Open();
  SelectRecords(*state_, {2});
  // Cancel at message 199 ends the command before anything runs.
  boxes_.Answer(kIdCancel);
  EXPECT_EQ(0, RunDatabaseCheck(nullptr, *state_, {}));
  ExpectMessages(boxes_, {kMsgClearSelectionsAndSearches});
  EXPECT_EQ(1, state_->list.selectedCount);
  EXPECT_TRUE(progress_.calls().empty());

  // OK clears them; a sorted list asks message 81 next, whose Cancel still ends it.
  boxes_.ClearCalls();
  state_->order.sort.listSorted = 1;
  boxes_.Answer(kIdOk);
  boxes_.Answer(kIdCancel);
  EXPECT_EQ(0, RunDatabaseCheck(nullptr, *state_, {}));
  ExpectMessages(boxes_, {kMsgClearSelectionsAndSearches, kMsgClearSortInformation});
  EXPECT_EQ(0, state_->list.selectedCount);
  EXPECT_TRUE(progress_.calls().empty());

  // With the remembered searches told by the hook, and OK to both questions.
  boxes_.ClearCalls();
  bool cleared = false;
  DatabaseCheckHooks hooks;
  hooks.searchesExist = [] { return true; };
  hooks.clearSearches = [&] { cleared = true; };
  int shown = 0;
  hooks.showResult = [&](const OverflowCheckReport& r) {
    ++shown;
    EXPECT_EQ(3, r.recordTotal);
    EXPECT_EQ(2, r.freeBlocks);
  };
  boxes_.Answer(kIdOk);
  boxes_.Answer(kIdOk);
  EXPECT_EQ(kCheckCompleted, RunDatabaseCheck(nullptr, *state_, hooks));
  ExpectMessages(boxes_, {kMsgClearSelectionsAndSearches, kMsgClearSortInformation});
  EXPECT_TRUE(cleared);
  EXPECT_EQ(1, shown);
  EXPECT_EQ(0, state_->order.sort.listSorted);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ListOrder(*state_));
}

TEST_F(OverflowCheckTest, DeletedChainIsRepairedBeforeTheCheck) {
  Build({{{kFieldAuthors, u"Alpha A"}}, {{kFieldAuthors, u"Beta B"}}, {{kFieldAuthors, u"Gamma C"}}});
  // Record 2 marked deleted on disk without being on the main free chain.
  PatchQib(2 * kMainBlock, -1);
  Open();
  OverflowCheckReport report;
  EXPECT_EQ(kCheckCompleted, RunCommand(report));
  EXPECT_EQ(3, report.recordTotal);
  EXPECT_EQ(1, report.deletedRecords);
  EXPECT_EQ((std::vector<int>{1, 3}), ListOrder(*state_));
}

}  // namespace
}  // namespace qib
