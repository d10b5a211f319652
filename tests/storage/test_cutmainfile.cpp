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

// The units of a field of `whole` (the record as stored before the cut) that the
// file still holds once the main block is cut at byte `cut` and completed with
// zeros: those before the cut and those in the chain after the main block, with
// the trailing blanks and bars that storing drops taken off.
std::u16string Surviving(const RecordBuffer& whole, int field, int cut, int mainWords) {
  const int start = whole.start[field];
  const std::u16string_view text = GetFieldText(whole, field);
  std::u16string kept;
  for (size_t i = 0; i < text.size(); ++i) {
    const int word = start + static_cast<int>(i);
    if (word < cut / 2 || word >= mainWords) kept.push_back(text[i]);
  }
  while (!kept.empty() && (kept.back() == u' ' || kept.back() == u'|')) kept.pop_back();
  return kept;
}

// What a field reads as while the completed block is not yet stored again: its
// text up to the first unit the cut took, or whole when it lies in the chain.
std::u16string ReadFromCompletedBlock(const RecordBuffer& whole, int field, int cut, int mainWords) {
  const int start = whole.start[field];
  const std::u16string_view text = GetFieldText(whole, field);
  if (start >= mainWords) return std::u16string(text);
  return std::u16string(text.substr(0, static_cast<size_t>(std::clamp(cut / 2 - start, 0, static_cast<int>(text.size())))));
}

// The texts a record holds (every field but the Group, and the List only as stored).
std::vector<std::u16string> FieldTexts(const RecordBuffer& b) {
  std::vector<std::u16string> texts;
  for (int f = 0; f < kFieldCount; ++f) texts.emplace_back(f == kFieldGroup ? std::u16string_view() : GetFieldText(b, f));
  return texts;
}
// The same, each made by `make` from the whole record.
template <typename Make>
std::vector<std::u16string> ExpectedTexts(const RecordBuffer& whole, int cut, int mainWords, Make make) {
  std::vector<std::u16string> texts;
  for (int f = 0; f < kFieldCount; ++f)
    texts.push_back(f == kFieldGroup ? std::u16string() : make(whole, f, cut, mainWords));
  return texts;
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
    ASSERT_EQ(0, ReadRecord(db, *lastRecord_, kLast));
    RecordBuffer& b = *lastRecord_;
    ASSERT_GT(b.start[kFieldNote], kBlock / 2) << "the Note must lie in the chain";
    ASSERT_LT(b.start[kFieldComment], kBlock / 2);
    ASSERT_GT(b.start[kFieldList], kBlock / 2) << "the Comment must run past the main block";
    chain_.assign(b.overflowBlocks.begin(), b.overflowBlocks.begin() + b.overflowCount);
    ASSERT_FALSE(chain_.empty());
    RecordBuffer second;
    ASSERT_EQ(0, ReadRecord(db, second, 2));
    secondChainBlocks_ = second.overflowCount;
    ASSERT_GT(secondChainBlocks_, 0);
    CloseDatabase(nullptr, db, kCloseNoQuestions);
    whole_ = ReadBytes(Qib());
  }

  std::string Qib() const { return dir_.Native("Test.qib"); }
  std::string Ovf() const { return dir_.Native("Test.ovf"); }
  // The main file cut to `size` bytes.
  void CutTo(int64_t size) { WriteBytes(Qib(), whole_.substr(0, static_cast<size_t>(size))); }

  // What the last record holds once rebuilt from a block cut at byte `cut`
  // (at least the 30 bytes that locate its text): every unit the file still
  // holds. The texts wholly before the cut; the Comment, which runs past the main
  // block, up to the last whole word before the cut and on from the block's end;
  // the Note from the chain.
  Fields ExpectedLast(int cut) const { return Expected(cut, Surviving); }
  // What it reads as once its block is completed and before it is stored again.
  Fields ExpectedCompleted(int cut) const { return Expected(cut, ReadFromCompletedBlock); }
  template <typename Make>
  Fields Expected(int cut, Make make) const {
    Fields fields;
    for (int f : kCheckedFields) fields.emplace_back(f, make(*lastRecord_, f, cut, kBlock / 2));
    return fields;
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
  // The checked fields of record r as read now (none when it cannot be read).
  Fields CheckedFields(DatabaseState& db, int r) {
    RecordBuffer b;
    Fields fields;
    if (ReadRecord(db, b, r) < 0) return fields;
    for (int f : kCheckedFields) fields.emplace_back(f, GetFieldText(b, f));
    return fields;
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
  std::unique_ptr<RecordBuffer> lastRecord_ = std::make_unique<RecordBuffer>();  // the last record as stored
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

// ---- What the record kept holds ----

// A record stored as the second of two, whose block the file's end cuts.
struct CutRecord {
  const char* name;
  Fields fields;
  bool chain;     // the record continues in the overflow file
  int cutField;   // the cut falls `cutUnits` units into this field's text ...
  int cutUnits;
  int shortBy;    // ... or, when above 0, this many bytes short of the block's end
};

void PrintTo(const CutRecord& c, std::ostream* os) { *os << c.name; }

const std::u16string kLongComment = Repeat(u"comment-", 3000);

const CutRecord kCutRecords[] = {
    // The Comment starts in the block and runs on in the chain; the cut leaves 449 units before it.
    {"InsideAFieldThatContinuesIntoTheChain",
     {{kFieldAuthors, u"Kato M"}, {kFieldTitle, u"Cut inside the comment"}, {kFieldComment, kLongComment}},
     true, kFieldComment, 449, 0},
    {"ThousandBytesShortOfTheBlockEnd",
     {{kFieldAuthors, u"Kato M"}, {kFieldTitle, u"Cut inside the comment"}, {kFieldComment, kLongComment}},
     true, 0, 0, 1000},
    {"OnAnOddByte",
     {{kFieldAuthors, u"Kato M"}, {kFieldComment, kLongComment}, {kFieldNote, Repeat(u"note|", 900)}},
     true, 0, 0, 999},
    {"OneWordShortOfTheBlockEnd",
     {{kFieldAuthors, u"Kato M"}, {kFieldComment, kLongComment}, {kFieldMemo, u"memo"}},
     true, 0, 0, 2},
    // Source and Keywords lie wholly in the stretch lost; the Comment starts in it
    // and runs on in the chain; Memo and Note lie wholly in the chain.
    {"InsideAFieldWhollyInTheBlock",
     {{kFieldAuthors, u"Ono K, Sato T"},
      {kFieldTitle, Repeat(u"title ", 60)},
      {kFieldSource, Repeat(u"J Src 1: 2 ", 30)},
      {kFieldKeywords, u"alpha; beta"},
      {kFieldComment, Repeat(u"c", 1500)},
      {kFieldMemo, u"LINK:http://example.org"},
      {kFieldNote, Repeat(u"n", 500)},
      {kFieldRemark, u"remark"},
      {kFieldUid, u"PMID42"}},
     true, kFieldTitle, 100, 0},
    {"InsideTheAuthors",
     {{kFieldAuthors, u"Watanabe S, Ito H"}, {kFieldTitle, u"Lost title"}, {kFieldComment, kLongComment}},
     true, kFieldAuthors, 3, 0},
    // The Note, the last field, starts in the block and runs on in the chain.
    {"InsideTheNote",
     {{kFieldAuthors, u"Kato M"}, {kFieldTitle, u"Note cut"}, {kFieldNote, Repeat(u"note+", 2000)}},
     true, kFieldNote, 200, 0},
    {"InsideAFieldOfARecordWithoutAChain",
     {{kFieldAuthors, u"Kato M"}, {kFieldTitle, u"Short"}, {kFieldComment, Repeat(u"short-", 120)},
      {kFieldNote, u"after the cut"}},
     false, kFieldComment, 300, 0},
    {"AfterTheLastFieldOfARecordWithoutAChain",
     {{kFieldAuthors, u"Kato M"}, {kFieldTitle, u"Whole"}, {kFieldNote, u"kept"}},
     false, 0, 0, 2},
};

// How the main file reaches the check: cut short, or with the cut block
// completed with zeros as a check stopped before it stored the record again
// leaves it (the file whole, nothing left to tell which record it was).
enum class CutState { kCut, kCompleted };

class CutRecordTest : public ::testing::TestWithParam<std::tuple<CutRecord, CutState>> {};

TEST_P(CutRecordTest, TheCheckKeepsEveryUnitTheFileStillHolds) {
  const auto& [c, state] = GetParam();
  constexpr int kMainWords = kBlock / 2;
  TempDir dir;
  FixedToday today;
  ScriptedProgress progress;
  auto stored = std::make_unique<RecordBuffer>();
  std::vector<int> chain;
  {
    DatabaseState db;
    Create(db, dir, "Test", Options(kBlock));
    Add(db, {{kFieldAuthors, u"First A"}, {kFieldTitle, u"Untouched"}});
    Add(db, c.fields);
    ASSERT_EQ(0, ReadRecord(db, *stored, 2));
    chain.assign(stored->overflowBlocks.begin(), stored->overflowBlocks.begin() + stored->overflowCount);
    ASSERT_EQ(c.chain, !chain.empty());
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  const int cut = c.shortBy > 0 ? kBlock - c.shortBy : 2 * (stored->start[c.cutField] + c.cutUnits);
  ASSERT_GT(cut, 112) << "the fixed slots stay whole";
  ASSERT_LT(cut, kBlock);
  const std::string qib = dir.Native("Test.qib"), ovf = dir.Native("Test.ovf");
  std::string bytes = ReadBytes(qib);
  ASSERT_EQ(static_cast<size_t>(3 * kBlock), bytes.size());
  if (state == CutState::kCut) {
    bytes.resize(static_cast<size_t>(2 * kBlock + cut));
  } else {
    std::fill(bytes.begin() + 2 * kBlock + (cut & ~1), bytes.end(), '\0');
  }
  WriteBytes(qib, bytes);
  const std::string ovfBefore = ReadBytes(ovf);

  DatabaseState db;
  ScriptedMessageBox box;
  ASSERT_EQ(kOpenDatabase, Open(db, dir.File("Test.qib")));
  DatabaseCheckHooks hooks;
  hooks.showResult = [](const OverflowCheckReport&) {};
  ASSERT_EQ(kCheckCompleted, RunDatabaseCheck(nullptr, db, hooks));
  const std::vector<std::u16string> expected = ExpectedTexts(*stored, cut, kMainWords, Surviving);
  RecordBuffer b;
  ASSERT_EQ(0, ReadRecord(db, b, 2));
  EXPECT_EQ(expected, FieldTexts(b));
  ASSERT_EQ(0, ReadRecord(db, b, 1));
  EXPECT_EQ(u"Untouched", GetFieldText(b, kFieldTitle));
  // The old chain was neither freed nor written over while the record was
  // stored again: its new chain went into other blocks.
  const std::string ovfAfter = ReadBytes(ovf);
  for (int block : chain) {
    const size_t at = static_cast<size_t>(block) * kBlock / 2;
    EXPECT_TRUE(ovfBefore.substr(at, kBlock / 2) == ovfAfter.substr(at, kBlock / 2)) << "block " << block;
  }
  CloseDatabase(nullptr, db, kCloseNoQuestions);

  // Stored so: the next open reads it the same, and a second check changes nothing.
  DatabaseState again;
  ASSERT_EQ(kOpenDatabase, Open(again, dir.File("Test.qib")));
  ASSERT_EQ(0, ReadRecord(again, b, 2));
  EXPECT_EQ(expected, FieldTexts(b));
  RecordBuffer scratch, copy;
  OverflowCheckCounters counters;
  EXPECT_EQ(kCheckCompleted, ScanOverflowChains(nullptr, again, scratch, copy, counters, nullptr));
  EXPECT_TRUE(counters.rebuilt.empty());
  CloseDatabase(nullptr, again, kCloseNoQuestions);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutRecordTest,
                         ::testing::Combine(::testing::ValuesIn(kCutRecords),
                                            ::testing::Values(CutState::kCut, CutState::kCompleted)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == CutState::kCut ? "_Cut" : "_Completed");
                         });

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
      // Its block completed, and stored again or not yet.
      const Fields now = CheckedFields(db, kLast);
      EXPECT_TRUE(now == ExpectedLast(1048) || now == ExpectedCompleted(1048)) << "stop " << k;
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
