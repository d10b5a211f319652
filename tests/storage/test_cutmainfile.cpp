// A main file whose end is cut inside or before its last records, as a copy or a
// disk that stopped short leaves it: the database check keeps a record whose
// block still holds the words that locate its text (the block completed with
// zeros, the record stored again from what is left, its overflow chain its own),
// tells of every counted record of which nothing is left, stops at a write that
// fails, and leaves each record old or new wherever a stop cuts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/messageids.h"
#include "platform/filefaults.h"
#include "storage/overflowcheck.h"
#include "storage/recordstore.h"
#include "storage/writenote.h"
#include "tests/storage/crash_test_util.h"
#include "tests/storage/database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

constexpr int kBlock = 2048;  // main block; overflow blocks are 1024 bytes
constexpr int kLast = 3;      // the record the cuts fall in
constexpr int64_t kLastStart = static_cast<int64_t>(kLast) * kBlock;

std::u16string Repeat(const std::u16string& unit, size_t length) {
  std::u16string s;
  while (s.size() < length) s += unit;
  s.resize(length);
  return s;
}

const Fields kRecords[kLast] = {
    {{kFieldAuthors, u"Alpha A"}, {kFieldTitle, u"First title"}, {kFieldKeywords, u"apple"}},
    {{kFieldAuthors, u"Beta B"}, {kFieldComment, Repeat(u"beta-", 1200)}},
    // Its Comment runs past the main block and its Note lies wholly in the chain,
    // long enough to need one of its own once the record is stored again.
    {{kFieldAuthors, u"Gamma C"},
     {kFieldTitle, u"Cut title"},
     {kFieldKeywords, u"cherry"},
     {kFieldComment, Repeat(u"gammaz", 1000)},
     {kFieldNote, Repeat(u"note-", 1400)}}};

constexpr int kCheckedFields[] = {kFieldAuthors, kFieldTitle, kFieldKeywords, kFieldComment, kFieldNote};

class CutMainFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseState db;
    Create(db, dir_, "Test", Options(kBlock));
    for (const Fields& f : kRecords) Add(db, f);
    RecordBuffer b;
    ASSERT_EQ(0, ReadRecord(db, b, kLast));
    ASSERT_GT(b.start[kFieldNote], kBlock / 2) << "the Note must lie in the chain";
    ASSERT_LT(b.start[kFieldComment], kBlock / 2);
    commentStart_ = b.start[kFieldComment];
    chain_.assign(b.overflowBlocks.begin(), b.overflowBlocks.begin() + b.overflowCount);
    ASSERT_FALSE(chain_.empty());
    ASSERT_EQ(0, ReadRecord(db, b, 2));
    secondChainBlocks_ = b.overflowCount;
    ASSERT_GT(secondChainBlocks_, 0);
    CloseDatabase(nullptr, db, kCloseNoQuestions);
    whole_ = ReadBytes(Qib());
  }

  std::string Qib() const { return dir_.Native("Test.qib"); }
  std::string Ovf() const { return dir_.Native("Test.ovf"); }
  // The main file cut to `size` bytes.
  void CutTo(int64_t size) { WriteBytes(Qib(), whole_.substr(0, static_cast<size_t>(size))); }

  // What the last record holds once rebuilt from a block cut at byte `cut`
  // (at least the 30 bytes that locate its text): the texts wholly before the cut,
  // the Comment up to the last whole word before it, the Note from the chain.
  Fields ExpectedLast(int cut) const {
    const int cutWord = cut / 2;
    const std::u16string comment = Repeat(u"gammaz", 1000);
    const int commentUnits = std::clamp(cutWord - commentStart_, 0, static_cast<int>(comment.size()));
    const bool before = cutWord >= commentStart_;  // Authors, Title and Keywords lie before the Comment
    return {{kFieldAuthors, before ? u"Gamma C" : u""},
            {kFieldTitle, before ? u"Cut title" : u""},
            {kFieldKeywords, before ? u"cherry" : u""},
            {kFieldComment, comment.substr(0, static_cast<size_t>(commentUnits))},
            {kFieldNote, Repeat(u"note-", 1400)}};
  }
  // Reads record r and compares the checked fields.
  void ExpectRecord(DatabaseState& db, int r, const Fields& fields) {
    RecordBuffer b;
    ASSERT_EQ(0, ReadRecord(db, b, r)) << "record " << r;
    for (const auto& [field, text] : fields) {
      if (std::find(std::begin(kCheckedFields), std::end(kCheckedFields), field) == std::end(kCheckedFields)) continue;
      EXPECT_EQ(text, GetFieldText(b, field)) << "record " << r << " field " << field;
    }
  }
  // The blocks on the overflow file's free chain.
  std::set<int> FreeOverflowBlocks() {
    std::string ovf = ReadBytes(Ovf());
    std::set<int> blocks;
    for (int b = Word(ovf, 0); b > 0 && !blocks.count(b) && static_cast<size_t>(b + 1) * kBlock / 2 <= ovf.size();
         b = Word(ovf, static_cast<size_t>(b) * kBlock / 2))
      blocks.insert(b);
    return blocks;
  }
  int RunCheck(DatabaseState& db, OverflowCheckReport* report = nullptr) {
    DatabaseCheckHooks hooks;
    hooks.showResult = [report](const OverflowCheckReport& r) {
      if (report) *report = r;
    };
    return RunDatabaseCheck(nullptr, db, hooks);
  }
  int SaveNew(DatabaseState& db, const std::u16string& title) {
    RecordBuffer& b = db.buffers->edit;
    RecordBuffer empty;
    ClearRecordBuffer(empty, 1);
    Fill(b, {{kFieldTitle, title}});
    return SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0);
  }

  TempDir dir_;
  FixedToday today_;
  ScriptedProgress progress_;
  std::string whole_;
  int commentStart_ = 0;
  std::vector<int> chain_;     // the last record's overflow blocks
  int secondChainBlocks_ = 0;  // record 2's
};

// ---- Where the cut falls ----

struct Cut {
  const char* name;
  int64_t size;   // the main file's size after the cut
  int kept;       // records the check keeps
  int dropped;    // counted records of which nothing is left (message 341)
};

class CutPoint : public CutMainFileTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(CutPoint, TheCheckKeepsWhatCanBeReadAndTellsOfTheRest) {
  const Cut cut = GetParam();
  CutTo(cut.size);
  const int wholeBlocks = static_cast<int>(std::max<int64_t>(cut.size / kBlock - 1, 0));
  DatabaseState db;
  ScriptedMessageBox box;
  ASSERT_EQ(kOpenDatabase, Open(db, dir_.File("Test.qib")));
  EXPECT_EQ(Shown(box), (std::vector<std::u16string>{
                            FormatMessageText(MessageText(kMsgMainFileShort), {FormatArg(wholeBlocks)})}));
  box.ClearCalls();

  OverflowCheckReport report;
  ASSERT_EQ(kCheckCompleted, RunCheck(db, &report));
  std::vector<std::u16string> told;
  if (cut.kept == kLast) told.push_back(FormatMessageText(MessageText(kMsgRecordCutShort), {FormatArg(kLast)}));
  if (cut.dropped > 0) told.push_back(FormatMessageText(MessageText(kMsgRecordsCutOff), {FormatArg(cut.dropped)}));
  EXPECT_EQ(told, Shown(box));
  EXPECT_EQ(cut.kept, report.recordTotal);
  EXPECT_EQ(cut.kept, db.file.main.header.blocksInUse);
  EXPECT_EQ(cut.kept, db.list.listLength);
  EXPECT_EQ(cut.kept, Word(ReadBytes(Qib()), 8));
  for (int r = 1; r <= std::min(cut.kept, kLast - 1); ++r) ExpectRecord(db, r, kRecords[r - 1]);
  if (cut.kept == kLast) {
    const int at = static_cast<int>(cut.size - kLastStart);
    ExpectRecord(db, kLast, ExpectedLast(at));
    EXPECT_EQ(static_cast<size_t>(kLast + 1) * kBlock, ReadBytes(Qib()).size()) << "the block is completed";
    // Its chain is its own: nothing of it was found orphaned and freed.
    EXPECT_EQ(0, report.orphansFound);
  } else {
    // The chain of a record dropped is no one's: it is freed.
    EXPECT_EQ(static_cast<int>(chain_.size()) + (cut.kept < 2 ? secondChainBlocks_ : 0), report.orphansFound);
  }
  // Writes go through again, and the next open finds the file whole.
  box.ClearCalls();
  EXPECT_EQ(1, SaveNew(db, u"Added after the check"));
  EXPECT_EQ(cut.kept + 1, db.list.recordTotal);
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  DatabaseState again;
  ASSERT_EQ(kOpenDatabase, Open(again, dir_.File("Test.qib")));
  EXPECT_TRUE(box.calls().empty());
  EXPECT_EQ(cut.kept + 1, again.list.recordTotal);
  if (cut.kept == kLast) ExpectRecord(again, kLast, ExpectedLast(static_cast<int>(cut.size - kLastStart)));
  ExpectRecord(again, cut.kept + 1, {{kFieldTitle, u"Added after the check"}});
  int walked = -1;
  WalkIndex(again, walked);
  EXPECT_EQ(0, walked);
  CloseDatabase(nullptr, again, kCloseNoQuestions);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutPoint,
    ::testing::Values(Cut{"InsideTheWordsThatLocateTheText", kLastStart + 20, 2, 1},
                      Cut{"RightAfterThem", kLastStart + 30, 3, 0},
                      Cut{"InsideTheComment", kLastStart + 1048, 3, 0},
                      Cut{"OnAnOddByte", kLastStart + 1049, 3, 0},
                      Cut{"OneWordShortOfTheBlockEnd", kLastStart + kBlock - 2, 3, 0},
                      Cut{"AtTheBlockBoundary", kLastStart, 2, 1},
                      Cut{"InsideTheHeaderBlock", 1000, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CutMainFileTest, AFileShorterThanItsHeaderIsNoDatabase) {
  CutTo(100);
  DatabaseState db;
  ScriptedMessageBox box;
  EXPECT_EQ(-1, Open(db, dir_.File("Test.qib")));
  ExpectMessages(box, {kMsgNotQibDatabase});
  EXPECT_TRUE(whole_.substr(0, 100) == ReadBytes(Qib()));
}

// ---- The chain of the record kept ----

TEST_F(CutMainFileTest, TheChainOfTheRecordKeptIsClaimedNeverFreed) {
  CutTo(kLastStart + 1048);
  const std::string ovfBefore = ReadBytes(Ovf());
  DatabaseState db;
  ScriptedMessageBox box;
  ASSERT_EQ(kOpenDatabase, Open(db, dir_.File("Test.qib")));
  OverflowCheckReport report;
  ASSERT_EQ(kCheckCompleted, RunCheck(db, &report));
  EXPECT_EQ(0, report.orphansFound);
  EXPECT_EQ(0, report.orphansFreed);
  // None of its blocks went back on the free list, and none was written over:
  // the rebuilt record's chain went into other blocks.
  const std::set<int> free = FreeOverflowBlocks();
  const std::string ovfAfter = ReadBytes(Ovf());
  for (int block : chain_) {
    EXPECT_FALSE(free.count(block)) << "block " << block;
    const size_t at = static_cast<size_t>(block) * kBlock / 2;
    EXPECT_TRUE(ovfBefore.substr(at, kBlock / 2) == ovfAfter.substr(at, kBlock / 2)) << "block " << block;
  }
  // New records take blocks; the record keeps every text it had.
  RecordBuffer& b = db.buffers->edit;
  RecordBuffer empty;
  ClearRecordBuffer(empty, 1);
  Fill(b, {{kFieldTitle, u"Long"}, {kFieldComment, Repeat(u"new-", 3000)}});
  ASSERT_EQ(1, SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0));
  ExpectRecord(db, kLast, ExpectedLast(1048));
  CloseDatabase(nullptr, db, kCloseNoQuestions);
}

// ---- The answer to an interrupted write ----

TEST_F(CutMainFileTest, TheCheckOfferedAfterAnInterruptedWriteKeepsTheCutRecordToo) {
  CutTo(kLastStart + 1048);
  // The note an earlier run left behind.
  std::filesystem::create_directories(dir_.Native("settings"));
  WriteBytes(ToUtf8(WriteNotePath(dir_.File("settings"), dir_.File("Test.qib"))), "\xFF\xFE");
  DatabaseState db;
  db.writeNote->folder = dir_.File("settings");
  ScriptedMessageBox box;
  box.Answer(kIdOk);   // message 331
  box.Answer(kIdYes);  // message 330: check and rebuild
  ASSERT_EQ(kOpenDatabase, Open(db, dir_.File("Test.qib")));
  ASSERT_GE(box.calls().size(), 3u);
  EXPECT_EQ(MessageText(kMsgInterruptedWrite), box.calls()[1].text);
  EXPECT_EQ(FormatMessageText(MessageText(kMsgRecordCutShort), {FormatArg(kLast)}), box.calls()[2].text);
  EXPECT_FALSE(db.mainFileShort);
  EXPECT_EQ(kLast, db.list.recordTotal);
  ExpectRecord(db, kLast, ExpectedLast(1048));
  // The rebuilt index holds the keys the records call for now.
  int walked = -1;
  EXPECT_EQ(CalledForKeys(db), Sorted(WalkIndex(db, walked)));
  EXPECT_EQ(0, walked);
  CloseDatabase(nullptr, db, kCloseNoQuestions);
}

// ---- Writes that fail ----

// Refuses the writes of Test.qib that `refuse` picks.
class RefusedWrites {
 public:
  explicit RefusedWrites(std::function<bool(int64_t offset, size_t size)> refuse) {
    FileFaults faults;
    faults.beforeWrite = [refuse = std::move(refuse)](const std::string& path, int64_t offset, size_t size) {
      return BaseName(path) != "Test.qib" || !refuse(offset, size);
    };
    SetFileFaults(faults);
  }
  ~RefusedWrites() { SetFileFaults({}); }
};

struct Refusal {
  const char* name;
  std::function<bool(int64_t offset, size_t size)> refuse;
  bool headerWritten;  // the refused write came after the header's, which dropped two records
};

class RefusedRepairWrite : public CutMainFileTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedRepairWrite, StopsTheCheckToldAndHeldUntilARunSucceeds) {
  // Record 1 deleted, its link leading to a live record: the chain's links are
  // written again; two records more counted than the file has: the header is.
  {
    std::string bytes = whole_;
    PutWord(bytes, kBlock, 2);  // record 1's link
    PutWord(bytes, 0, 1);       // free head
    PutWord(bytes, 6, 1);       // free count
    PutWord(bytes, 8, kLast + 2);
    whole_ = bytes;
  }
  CutTo(kLastStart + 1048);
  const std::string cutBytes = ReadBytes(Qib());
  DatabaseState db;
  ScriptedMessageBox box;
  ASSERT_EQ(kOpenDatabase, Open(db, dir_.File("Test.qib")));
  box.ClearCalls();
  {
    RefusedWrites refused(GetParam().refuse);
    EXPECT_EQ(kCheckWriteFailed, RunCheck(db));
  }
  const Refusal& refusal = GetParam();
  const std::u16string droppedTwo = FormatMessageText(MessageText(kMsgRecordsCutOff), {FormatArg(2)});
  if (refusal.headerWritten) {
    EXPECT_EQ(Shown(box), (std::vector<std::u16string>{droppedTwo, MessageText(kMsgWriteFailed)}));
  } else {
    ExpectMessages(box, {kMsgWriteFailed});
  }
  // The run stopped at the refused write: what came before it is written, the
  // record cut short is still as it was, and nothing is written until a run
  // succeeds.
  const std::string after = ReadBytes(Qib());
  EXPECT_TRUE(cutBytes.substr(kBlock * 2) == after.substr(kBlock * 2)) << "records 2 and 3 untouched";
  EXPECT_EQ(cutBytes.size(), after.size());
  EXPECT_TRUE(db.mainFileShort);
  box.ClearCalls();
  EXPECT_EQ(kSaveWriteFailed, SaveNew(db, u"Refused"));
  EXPECT_TRUE(after == ReadBytes(Qib()));
  EXPECT_EQ(2, db.list.recordTotal);

  box.ClearCalls();
  OverflowCheckReport report;
  ASSERT_EQ(kCheckCompleted, RunCheck(db, &report));
  std::vector<std::u16string> told{FormatMessageText(MessageText(kMsgRecordCutShort), {FormatArg(kLast)})};
  if (!refusal.headerWritten) told.push_back(droppedTwo);
  EXPECT_EQ(told, Shown(box));
  EXPECT_EQ(kLast, report.recordTotal);
  EXPECT_EQ(1, report.deletedRecords);
  EXPECT_EQ((std::vector<int>{2, 3}), ListOrder(db));
  ExpectRecord(db, 2, kRecords[1]);
  ExpectRecord(db, kLast, ExpectedLast(1048));
  CloseDatabase(nullptr, db, kCloseNoQuestions);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RefusedRepairWrite,
    ::testing::Values(
        Refusal{"ALinkOfTheDeletedChain", [](int64_t offset, size_t size) { return offset == kBlock && size == 2; },
                false},
        Refusal{"TheHeader", [](int64_t offset, size_t) { return offset == 0; }, false},
        Refusal{"TheCutBlocksCompletion", [](int64_t offset, size_t) { return offset == kLastStart; }, true},
        Refusal{"AFileThatCannotGrow",
                [](int64_t offset, size_t size) { return offset + static_cast<int64_t>(size) > kLastStart + 1048; },
                true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A check stopped at any write ----

TEST_F(CutMainFileTest, ACheckStoppedAtAnyWriteLeavesEachRecordOldOrNew) {
  CutTo(kLastStart + 1048);
  const std::string pristine[] = {ReadBytes(Qib()), ReadBytes(Ovf()), ReadBytes(dir_.Native("Test.idx"))};
  const char* names[] = {"Test.qib", "Test.ovf", "Test.idx"};
  int stops = 0;
  for (int k = 1;; ++k) {
    for (int f = 0; f < 3; ++f) WriteBytes(dir_.Native(names[f]), pristine[f]);
    int seen = 0;
    const int code = RunStoppedChild(
        [&] {
          DatabaseState db;
          ScriptedMessageBox box;
          ScriptedProgress progress;
          if (Open(db, dir_.File("Test.qib")) != kOpenDatabase) return false;
          return RunCheck(db) == kCheckCompleted;
        },
        [&](const std::string& name, int64_t, size_t) {
          return (name == "Test.qib" || name == "Test.ovf" || name == "Test.idx") && ++seen == k;
        });
    if (code == kChildFinished) break;
    ASSERT_EQ(kChildStopped, code) << "stop " << k;
    ++stops;
    // The file as the stop left it: records 1 and 2 as they were; record 3 either
    // still cut off (the file short, writes held) or readable with what it kept.
    DatabaseState db;
    ScriptedMessageBox box;
    ASSERT_EQ(kOpenDatabase, Open(db, dir_.File("Test.qib"))) << "stop " << k;
    ExpectRecord(db, 1, kRecords[0]);
    ExpectRecord(db, 2, kRecords[1]);
    if (db.list.recordTotal >= kLast) {
      EXPECT_FALSE(db.mainFileShort) << "stop " << k;
      ExpectRecord(db, kLast, ExpectedLast(1048));
    } else {
      EXPECT_TRUE(db.mainFileShort) << "stop " << k;
    }
    int walked = -1;
    WalkIndex(db, walked);
    EXPECT_EQ(0, walked) << "stop " << k;
    // A check run to its end then keeps record 3 with all it had.
    ASSERT_EQ(kCheckCompleted, RunCheck(db)) << "stop " << k;
    ASSERT_EQ(kLast, db.list.recordTotal) << "stop " << k;
    ExpectRecord(db, 1, kRecords[0]);
    ExpectRecord(db, 2, kRecords[1]);
    ExpectRecord(db, kLast, ExpectedLast(1048));
    WalkIndex(db, walked);
    EXPECT_EQ(0, walked) << "stop " << k;
    CloseDatabase(nullptr, db, kCloseNoQuestions);
    if (HasFailure()) break;
  }
  EXPECT_GE(stops, 4);
}

}  // namespace
}  // namespace qib
