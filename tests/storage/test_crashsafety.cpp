// What a write stopped at any instant, a disk that fills, a sync that fails and a
// damaged file leave: each stored record whole in its old or its new version, the
// key index a tree that walks to its end, and the next open telling the user.
// The stops are placed exactly, before one chosen write of a child process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/messageids.h"
#include "storage/deleterestore.h"
#include "storage/indexrebuild.h"
#include "storage/overflowcheck.h"
#include "storage/writenote.h"
#include "storage/recordstore.h"
#include "crash_test_util.h"
#include "database_fixture.h"

namespace qib {
namespace {

using namespace qib::testing;

constexpr int kBlock = 4096;  // main block size of the databases made here

std::u16string Num(int n) { return FromUtf8(std::to_string(n)); }

// ---- A rewrite stopped between its chain and its main block ----

struct RewriteStop {
  const char* name;
  bool afterMainBlock;  // stop at the first overflow write after the main block, else before the main block
};

class StoppedRewrite : public ::testing::TestWithParam<RewriteStop> {};

TEST_P(StoppedRewrite, LeavesTheOldRecordOrTheNewOneWhole) {
  TempDir dir;
  FixedToday today;
  const std::u16string before(2627, u'a'), after(3640, u'b');
  {
    DatabaseState db;
    Create(db, dir, "Db");
    ASSERT_EQ(1, Add(db, {{kFieldAuthors, u"Old A"}, {kFieldComment, before}}));
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  bool mainWritten = false;
  const RewriteStop stop = GetParam();
  int code = RunStoppedChild(
      [&] {
        DatabaseState db;
        ScriptedMessageBox box;
        if (Open(db, dir.File("Db.qib")) != kOpenDatabase) return false;
        return Edit(db, 1, {{kFieldAuthors, u"New B"}, {kFieldComment, after}}) == 1;
      },
      [&](const std::string& name, int64_t offset, size_t size) {
        if (name == "Db.qib" && offset == kBlock && size == kBlock) {
          if (!stop.afterMainBlock) return true;
          mainWritten = true;
          return false;
        }
        return stop.afterMainBlock && mainWritten && name == "Db.ovf";
      });
  ASSERT_EQ(kChildStopped, code);

  DatabaseState db;
  ScriptedMessageBox box;
  ASSERT_EQ(kOpenDatabase, Open(db, dir.File("Db.qib")));
  RecordBuffer b;
  ASSERT_EQ(0, ReadRecord(db, b, 1));
  const bool isNew = stop.afterMainBlock;
  EXPECT_EQ(isNew ? after : before, GetFieldText(b, kFieldComment));
  EXPECT_EQ(isNew ? u"New B" : u"Old A", GetFieldText(b, kFieldAuthors));
  EXPECT_TRUE(IsRecordLayoutConsistent(b));
  // The check finds the record sound; what the stop left over is at worst blocks
  // neither free nor used, which it collects.
  RecordBuffer scratch, copy;
  OverflowCheckCounters counters;
  EXPECT_EQ(kCheckCompleted, ScanOverflowChains(nullptr, db, scratch, copy, counters, nullptr));
  EXPECT_TRUE(counters.rebuilt.empty());
  ASSERT_EQ(0, ReadRecord(db, b, 1));
  EXPECT_EQ(isNew ? after : before, GetFieldText(b, kFieldComment));
  CloseDatabase(nullptr, db, kCloseNoQuestions);
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedRewrite,
                         ::testing::Values(RewriteStop{"BeforeTheMainBlock", false},
                                           RewriteStop{"BeforeTheOldChainIsFreed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Writes stopped one at a time ----

// A database with an author index two levels deep, closed.
void MakeAuthorDatabase(const TempDir& dir, int records) {
  DatabaseState db;
  Create(db, dir, "Db", Options(kBlock, 20, kIndexAuthors));
  for (int i = 1; i <= records; ++i)
    Add(db, {{kFieldAuthors, u"Au" + Num(1000 + i) + u" A, Bu" + Num(1000 + i) + u" B, Cu" + Num(1000 + i) + u" C"},
             {kFieldTitle, u"Title " + Num(i)}});
  CloseDatabase(nullptr, db, kCloseNoQuestions);
}

// Deleting keys merges nodes and drops the root: stopped before any one write of
// the index, the tree still walks to its end (it never holds a freed node) and
// holds nothing but keys of the records' old or new authors.
TEST(StoppedKeyDelete, NeverLeavesAFreedNodeInTheTree) {
  TempDir dir;
  FixedToday today;
  MakeAuthorDatabase(dir, 60);
  const std::string pristine[] = {ReadBytes(dir.Native("Db.qib")), ReadBytes(dir.Native("Db.ovf")),
                                  ReadBytes(dir.Native("Db.idx"))};
  std::set<std::pair<std::u16string, int>> possible;
  {
    DatabaseState db;
    ASSERT_EQ(kOpenDatabase, Open(db, dir.File("Db.qib")));
    for (auto& e : CalledForKeys(db)) possible.insert(e);
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  for (int i = 1; i <= 60; ++i) possible.emplace(u"Zu" + Num(1000 + i) + u" Z", i);
  int stops = 0;
  // Every one of the first writes, then every seventh: the merges and the root's
  // drop come early, as soon as leaves run short.
  for (int k = 1;; k += k < 40 ? 1 : 7) {
    // Each round starts from the same files.
    const char* names[] = {"Db.qib", "Db.ovf", "Db.idx"};
    for (int f = 0; f < 3; ++f) WriteBytes(dir.Native(names[f]), pristine[f]);
    int seen = 0;
    int code = RunStoppedChild(
        [&] {
          DatabaseState db;
          ScriptedMessageBox box;
          if (Open(db, dir.File("Db.qib")) != kOpenDatabase) return false;
          for (int i = 1; i <= 60; i += 1)
            if (Edit(db, i, {{kFieldAuthors, u"Zu" + Num(1000 + i) + u" Z"}}) != 1) return false;
          return true;
        },
        [&](const std::string& name, int64_t, size_t) { return name == "Db.idx" && ++seen == k; });
    if (code == kChildFinished) break;
    ASSERT_EQ(kChildStopped, code) << "stop " << k;
    ++stops;
    DatabaseState db;
    ScriptedMessageBox box;
    ASSERT_EQ(kOpenDatabase, Open(db, dir.File("Db.qib"))) << "stop " << k;
    int walked = 0;
    KeyEntries entries = WalkIndex(db, walked);
    EXPECT_EQ(0, walked) << "stop " << k << ": the walk met a freed or unreadable node";
    for (const auto& e : entries)
      EXPECT_TRUE(possible.count(e)) << "stop " << k << ": " << ToUtf8(e.first) << " " << e.second;
    CloseDatabase(nullptr, db, kCloseNoQuestions);
    if (HasFailure()) break;
  }
  EXPECT_GT(stops, 20);
}

// Appending records (with and without chains) stopped before any one write of
// the main or overflow file: a header never counts a block its file lacks, and
// every record counted reads back as one of those written.
TEST(StoppedAppend, HeadersNeverCountBlocksTheFileLacks) {
  TempDir dir;
  FixedToday today;
  {
    DatabaseState db;
    Create(db, dir, "Db");
    Add(db, {{kFieldTitle, u"Title 0"}});
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  const std::string pristine[] = {ReadBytes(dir.Native("Db.qib")), ReadBytes(dir.Native("Db.ovf")),
                                  ReadBytes(dir.Native("Db.idx"))};
  auto titleOf = [](int i) { return u"Title " + Num(i); };
  int stops = 0;
  for (int k = 1;; ++k) {
    const char* names[] = {"Db.qib", "Db.ovf", "Db.idx"};
    for (int f = 0; f < 3; ++f) WriteBytes(dir.Native(names[f]), pristine[f]);
    int seen = 0;
    int code = RunStoppedChild(
        [&] {
          DatabaseState db;
          ScriptedMessageBox box;
          if (Open(db, dir.File("Db.qib")) != kOpenDatabase) return false;
          RecordBuffer& b = db.buffers->scratch;
          for (int i = 1; i <= 6; ++i) {
            // Odd records carry a chain of three overflow blocks.
            Fill(b, {{kFieldTitle, titleOf(i)}, {kFieldComment, std::u16string(i % 2 ? 4500 : 10, u'c')}});
            if (WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0) <= 0) return false;
          }
          return true;
        },
        [&](const std::string& name, int64_t, size_t) {
          return (name == "Db.qib" || name == "Db.ovf") && ++seen == k;
        });
    if (code == kChildFinished) break;
    ASSERT_EQ(kChildStopped, code) << "stop " << k;
    ++stops;
    for (const char* name : {"Db.qib", "Db.ovf"}) {
      std::string bytes = ReadBytes(dir.Native(name));
      const int blockSize = std::string(name) == "Db.qib" ? kBlock : kBlock / 2;
      EXPECT_LE(static_cast<size_t>(Word(bytes, 8) + 1) * blockSize, bytes.size())
          << "stop " << k << ": " << name << " counts blocks it lacks";
    }
    DatabaseState db;
    ScriptedMessageBox box;
    ASSERT_EQ(kOpenDatabase, Open(db, dir.File("Db.qib"))) << "stop " << k;
    EXPECT_TRUE(box.calls().empty()) << "stop " << k;
    RecordBuffer b;
    for (int r = 1; r <= db.list.recordTotal; ++r) {
      ASSERT_EQ(0, ReadRecord(db, b, r)) << "stop " << k << " record " << r;
      EXPECT_EQ(titleOf(r - 1), GetFieldText(b, kFieldTitle)) << "stop " << k << " record " << r;
    }
    CloseDatabase(nullptr, db, kCloseNoQuestions);
    if (HasFailure()) break;
  }
  EXPECT_GT(stops, 12);
}

// ---- A full disk ----

// Refuses every write that would take a file named `name` past `limit` bytes, as
// a file system with no room left for that file would.
class FileCannotGrow {
 public:
  FileCannotGrow(std::string name, int64_t limit) {
    FileFaults faults;
    faults.beforeWrite = [name = std::move(name), limit](const std::string& path, int64_t offset, size_t size) {
      return BaseName(path) != name || offset + static_cast<int64_t>(size) <= limit;
    };
    SetFileFaults(faults);
  }
  ~FileCannotGrow() { SetFileFaults({}); }
};

TEST(FullDisk, AStoreLoopEndsWithTheFailureToldAndEveryEarlierKeyKept) {
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  Create(db, dir, "Db", Options(kBlock, 20, kIndexAuthors | kIndexKeywords));
  for (int i = 1; i <= 20; ++i)
    Add(db, {{kFieldAuthors, u"Early" + Num(i) + u" A"}, {kFieldKeywords, u"kw" + Num(i)}});
  const int64_t limit = static_cast<int64_t>(ReadBytes(dir.Native("Db.idx")).size());
  ScriptedMessageBox box;
  int failedAt = 0;
  {
    FileCannotGrow full("Db.idx", limit);
    BeginIndexUpkeepRun(db);
    RecordBuffer& b = db.buffers->scratch;
    for (int i = 1; i <= 400 && failedAt == 0; ++i) {
      Fill(b, {{kFieldAuthors, u"Late" + Num(i) + u" A, Later" + Num(i) + u" B"}, {kFieldKeywords, u"lk" + Num(i)}});
      int n = WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0);
      ASSERT_GT(n, 0);
      int r = UpdateRecordIndexes(db, b, nullptr, n, 0, true);
      ReportIndexUpkeepFailure(nullptr, db, r);
      if (r < 0) failedAt = n;
    }
  }
  ASSERT_GT(failedAt, 21) << "the index never needed to grow";
  ExpectMessages(box, {kMsgIndexDamaged});
  // The tree walks to its end and holds every key of the records before the
  // failed one, and nothing the records do not call for.
  auto check = [&](DatabaseState& state) {
    int walked = 0;
    KeyEntries entries = Sorted(WalkIndex(state, walked));
    EXPECT_EQ(0, walked);
    KeyEntries called = CalledForKeys(state), before;
    for (const auto& e : called)
      if (e.second < failedAt) before.push_back(e);
    EXPECT_TRUE(std::includes(entries.begin(), entries.end(), before.begin(), before.end()));
    EXPECT_TRUE(std::includes(called.begin(), called.end(), entries.begin(), entries.end()));
  };
  check(db);
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  // The database opens without a word and checks clean.
  DatabaseState again;
  ScriptedMessageBox quiet;
  ASSERT_EQ(kOpenDatabase, Open(again, dir.File("Db.qib")));
  EXPECT_TRUE(quiet.calls().empty());
  check(again);
  RecordBuffer scratch, copy;
  OverflowCheckCounters counters;
  EXPECT_EQ(kCheckCompleted, ScanOverflowChains(nullptr, again, scratch, copy, counters, nullptr));
  EXPECT_TRUE(counters.rebuilt.empty());
  EXPECT_EQ(failedAt, again.list.recordTotal);
  CloseDatabase(nullptr, again, kCloseNoQuestions);
}

// ---- Syncs ----

// Refuses the syncs of files whose name is `name` (a folder's too).
class SyncFails {
 public:
  explicit SyncFails(std::string name) {
    FileFaults faults;
    faults.beforeSync = [name = std::move(name)](const std::string& path) { return BaseName(path) != name; };
    SetFileFaults(faults);
  }
  ~SyncFails() { SetFileFaults({}); }
};

TEST(FailedSync, OfTheIndexIsToldAsTheWriteFailureItIs) {
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  Create(db, dir, "Db");
  ScriptedMessageBox box;
  {
    SyncFails fails("Db.idx");
    Add(db, {{kFieldAuthors, u"Smith J"}});
  }
  ExpectMessages(box, {kMsgWriteFailed});
  EXPECT_EQ(1, db.list.recordTotal);
}

TEST(FailedSync, OfTheMainFileTakesANewRecordBack) {
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  Create(db, dir, "Db");
  ScriptedMessageBox box;
  RecordBuffer& b = db.buffers->edit;
  RecordBuffer empty;
  ClearRecordBuffer(empty, 1);
  Fill(b, {{kFieldAuthors, u"Smith J"}, {kFieldComment, std::u16string(3000, u'c')}});
  {
    SyncFails fails("Db.qib");
    EXPECT_EQ(kSaveWriteFailed, SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0));
  }
  ExpectMessages(box, {kMsgWriteFailed});
  EXPECT_EQ(0, db.list.recordTotal);
  EXPECT_EQ(0, db.file.main.header.blocksInUse);
  EXPECT_EQ(db.file.overflow.header.blocksInUse, db.file.overflow.header.freeCount) << "the chain went back";
  // The same save again appends the record once.
  EXPECT_EQ(1, SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0));
  EXPECT_EQ(1, db.list.recordTotal);
  KeyEntries keys = IndexKeys(db);
  EXPECT_EQ(1, std::count(keys.begin(), keys.end(), std::pair<std::u16string, int>{u"Smith J", 1}));
  int walked = 0;
  EXPECT_EQ(CalledForKeys(db), Sorted(WalkIndex(db, walked)));
}

TEST(FailedSync, OfTheFolderFailsTheCreation) {
  TempDir dir;
  FixedToday today;
  ScriptedMessageBox box;
  std::vector<std::string> synced;
  FileFaults faults;
  const std::string folder = BaseName(dir.path());
  faults.beforeSync = [&](const std::string& path) {
    synced.push_back(BaseName(path));
    return BaseName(path) != folder;
  };
  SetFileFaults(faults);
  DatabaseState db;
  EXPECT_EQ(0, CreateDatabase(nullptr, db, dir.File("New.qib"), Options()));
  SetFileFaults({});
  EXPECT_TRUE(std::find(synced.begin(), synced.end(), folder) != synced.end()) << "the folder was never synced";
  ExpectMessages(box, {kMsgCreateFailed});
  EXPECT_FALSE(PathExists(dir.File("New.qib")));
}

// ---- An index write that fails ----

// A database kept with write notes, filled while its index file cannot grow.
class IndexCannotGrowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kFileOk, MakeDirectory(dir.File("settings")));
    db.writeNote->folder = dir.File("settings");
    Create(db, dir, "Db", Options(kBlock, 20, kIndexAuthors | kIndexKeywords | kIndexVerify));
    for (int i = 1; i <= 20; ++i)
      Add(db, {{kFieldAuthors, u"Early" + Num(i) + u" A"}, {kFieldKeywords, u"kw" + Num(i)}});
    limit = static_cast<int64_t>(ReadBytes(dir.Native("Db.idx")).size());
  }
  // A new record with four keys of its own, saved as the record window saves it.
  static int Save(DatabaseState& state, int i) {
    RecordBuffer& b = state.buffers->edit;
    RecordBuffer empty;
    ClearRecordBuffer(empty, 1);
    Fill(b, {{kFieldAuthors, u"Late" + Num(i) + u" A, Later" + Num(i) + u" B"},
             {kFieldKeywords, u"lk" + Num(i)},
             {kFieldSource, u"J Full " + Num(i) + u": 1-9"},
             {kFieldYear, u"2002"}});
    return SaveRecordIfChanged(nullptr, state, b, empty, 0, true, 0);
  }
  int Save(int i) { return Save(db, i); }
  // Every box shown is message 132.
  static bool OnlyIndexAdvice(const ScriptedMessageBox& box) {
    const std::vector<std::u16string> shown = Shown(box);
    return std::all_of(shown.begin(), shown.end(),
                       [](const std::u16string& t) { return t == MessageText(kMsgIndexDamaged); });
  }
  std::u16string NotePath() { return WriteNotePath(dir.File("settings"), dir.File("Db.qib")); }
  void Reopen(DatabaseState& state) {
    state.writeNote->folder = dir.File("settings");
    ASSERT_EQ(kOpenDatabase, Open(state, dir.File("Db.qib")));
  }
  // True when the index walks to its end and holds exactly the keys the records call for.
  static bool InStep(DatabaseState& state) {
    int walked = -1;
    const KeyEntries keys = Sorted(WalkIndex(state, walked));
    return walked == 0 && keys == CalledForKeys(state);
  }
  // Records 1 to 120 saved while the index file cannot grow: the index needed to.
  void SaveWhileTheIndexCannotGrow() {
    ScriptedMessageBox box;
    FileCannotGrow full("Db.idx", limit);
    for (int i = 1; i <= 120; ++i) ASSERT_EQ(1, Save(i)) << "save " << i;
    ASSERT_FALSE(box.calls().empty()) << "the index never needed to grow";
  }
  // An open for writing that offers the check and the rebuild, answered No.
  void OpenAnsweringNo() {
    DatabaseState again;
    ScriptedMessageBox asked;
    asked.Answer(kIdNo);
    Reopen(again);
    ExpectMessages(asked, {kMsgInterruptedWrite});
    CloseDatabase(nullptr, again, kCloseNoQuestions);
  }
  // An open for writing that asks nothing, on an index in step.
  void ExpectQuietOpen() {
    DatabaseState quiet;
    ScriptedMessageBox none;
    Reopen(quiet);
    EXPECT_TRUE(none.calls().empty());
    EXPECT_TRUE(InStep(quiet));
    CloseDatabase(nullptr, quiet, kCloseNoQuestions);
  }

  TempDir dir;
  FixedToday today;
  DatabaseState db;
  int64_t limit = 0;
};

TEST_F(IndexCannotGrowTest, SavesStoreEveryRecordTellEachCommandOnceAndTheNextOpenOffersTheRepair) {
  ScriptedMessageBox box;
  size_t told = 0;
  {
    FileCannotGrow full("Db.idx", limit);
    // Saves one by one: each stores its record and tells of the index at most once.
    for (int i = 1; i <= 120; ++i) {
      box.ClearCalls();
      ASSERT_EQ(1, Save(i)) << "save " << i;
      EXPECT_LE(box.calls().size(), 1u) << "save " << i;
      EXPECT_TRUE(OnlyIndexAdvice(box)) << "save " << i;
      told += box.calls().size();
    }
    // One command that saves many records tells once.
    box.ClearCalls();
    {
      IndexUpkeepRun run(db);
      for (int i = 121; i <= 240; ++i) ASSERT_EQ(1, Save(i)) << "save " << i;
    }
    ExpectMessages(box, {kMsgIndexDamaged});
  }
  EXPECT_GT(told, 0u) << "the index never needed to grow";
  EXPECT_EQ(260, db.list.recordTotal);
  EXPECT_FALSE(InStep(db)) << "keys are missing";
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  EXPECT_TRUE(PathExists(NotePath())) << "the note marks the index out of step";

  // The next open offers the check and the rebuild; after them the index holds
  // every key, and the note is gone.
  {
    DatabaseState again;
    ScriptedMessageBox asked;
    asked.Answer(kIdYes);
    Reopen(again);
    ASSERT_FALSE(asked.calls().empty());
    EXPECT_EQ(MessageText(kMsgInterruptedWrite), asked.calls()[0].text);
    EXPECT_EQ(1u, asked.calls().size());
    EXPECT_EQ(260, again.list.recordTotal);
    EXPECT_TRUE(InStep(again));
    EXPECT_TRUE(PathExists(dir.File("Db.id$"))) << "the old index is kept as the backup";
    CloseDatabase(nullptr, again, kCloseNoQuestions);
  }
  EXPECT_FALSE(PathExists(NotePath()));
  ExpectQuietOpen();
}

// No to the question leaves the index short, and the database says so: every
// later open for writing asks again (one that stores records meanwhile too),
// until Yes has rebuilt the index; then the settings folder holds nothing more.
TEST_F(IndexCannotGrowTest, NoKeepsAskingAtEveryOpenUntilARebuildPutsTheIndexBackInStep) {
  ASSERT_NO_FATAL_FAILURE(SaveWhileTheIndexCannotGrow());
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    DatabaseState again;
    ScriptedMessageBox asked;
    asked.Answer(kIdNo);
    Reopen(again);
    ExpectMessages(asked, {kMsgInterruptedWrite});
    EXPECT_FALSE(PathExists(dir.File("Db.id$"))) << "No rebuilds nothing";
    EXPECT_FALSE(InStep(again));
    if (round == 2) {
      ASSERT_EQ(1, Save(again, 500));  // stored whole, with room on the disk
    }
    CloseDatabase(nullptr, again, kCloseNoQuestions);
    EXPECT_TRUE(PathExists(NotePath())) << "the index is still short";
  }
  {
    DatabaseState rebuilt;
    ScriptedMessageBox asked;
    asked.Answer(kIdYes);
    Reopen(rebuilt);
    ASSERT_FALSE(asked.calls().empty());
    EXPECT_EQ(MessageText(kMsgInterruptedWrite), asked.calls()[0].text);
    EXPECT_EQ(141, rebuilt.list.recordTotal);
    EXPECT_TRUE(InStep(rebuilt));
    CloseDatabase(nullptr, rebuilt, kCloseNoQuestions);
  }
  EXPECT_EQ(0, std::distance(std::filesystem::directory_iterator(dir.Native("settings")),
                             std::filesystem::directory_iterator()))
      << "neither the note nor its mark stays after the rebuild";
  ExpectQuietOpen();
}

// The mark is on the disk as soon as the failure is seen: a run killed after it,
// before any close, leaves a database whose every open asks until a rebuild.
TEST_F(IndexCannotGrowTest, ARunKilledAfterTheFailureStillLeavesTheIndexMarkedShort) {
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DatabaseState writer;
    ScriptedMessageBox box;
    writer.writeNote->folder = dir.File("settings");
    writer.file.chosenPath = dir.File("Db.qib");
    if (OpenDatabase(nullptr, writer, 0) != kOpenDatabase) ::_exit(2);
    FileCannotGrow full("Db.idx", limit);
    for (int i = 1; i <= 120 && box.calls().empty(); ++i)
      if (Save(writer, i) != 1) ::_exit(3);
    ::_exit(box.calls().empty() ? 4 : 0);  // ended with the database still open
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    OpenAnsweringNo();
  }
}

TEST_F(IndexCannotGrowTest, ARebuildInTheSameRunPutsTheIndexBackInStepAndTheNoteGoes) {
  ASSERT_NO_FATAL_FAILURE(SaveWhileTheIndexCannotGrow());
  ASSERT_FALSE(InStep(db));
  // The rebuild message 132 advises, with room on the disk again.
  ScriptedMessageBox box;
  box.Answer(kIdOk);  // message 121
  MaintenanceState maintenance;
  const MakeIndexDialog keepKinds = [](IndexRebuildChoice&, MaintenanceState&) { return true; };
  ASSERT_EQ(0, RunIndexReorganisation(nullptr, db, maintenance, keepKinds, {}));
  EXPECT_TRUE(InStep(db));
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  EXPECT_FALSE(PathExists(NotePath()));
  ExpectQuietOpen();
}

TEST_F(IndexCannotGrowTest, AFailedSyncOfTheIndexLeavesTheNoteToo) {
  ScriptedMessageBox box;
  {
    SyncFails fails("Db.idx");
    ASSERT_EQ(1, Save(1));
  }
  ExpectMessages(box, {kMsgWriteFailed});
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  EXPECT_TRUE(PathExists(NotePath()));
  OpenAnsweringNo();
}

// The mark could not be written when the index write failed (its name was taken:
// a folder), and at the close a sync of the full disk fails. The close still
// writes the mark when it can then (the folder gone), so that No at the next
// open does not forget the short index; when it cannot, the note stays and the
// next open asks. Each close is also stopped before each of its writes in turn,
// as a kill there would stop it: the next open asks every time.
TEST_F(IndexCannotGrowTest, ACloseWhoseSyncFailsStillMarksTheIndexShortAndAKillThereLeavesTheNote) {
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  namespace fs = std::filesystem;
  const std::u16string mark = OutOfStepMarkPath(dir.File("settings"), dir.File("Db.qib"));
  // The database as it stands, put back before every run, with a folder at the
  // mark's name.
  std::vector<std::pair<fs::path, std::string>> saved;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.is_regular_file()) saved.emplace_back(entry.path(), ReadBytes(entry.path().string()));
  auto restore = [&] {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.is_regular_file()) fs::remove(entry.path());
    for (const auto& [path, bytes] : saved) WriteBytes(path.string(), bytes);
    fs::remove_all(dir.Native("settings"));
    fs::create_directories(ToUtf8(mark));
  };
  // A child saves while the index cannot grow, then closes with the main file's
  // sync refused, the folder at the mark's name removed first when
  // `markAtClose`; it is stopped before the `stopAt`-th write of its close.
  auto run = [&](bool markAtClose, int stopAt) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
      bool closing = false;
      int closeWrites = 0;
      FileFaults faults;
      faults.beforeWrite = [&](const std::string& path, int64_t offset, size_t size) {
        if (closing && ++closeWrites == stopAt) ::_exit(kChildStopped);
        return BaseName(path) != "Db.idx" || offset + static_cast<int64_t>(size) <= limit;
      };
      faults.beforeSync = [&](const std::string& path) { return !closing || BaseName(path) != "Db.qib"; };
      SetFileFaults(faults);
      DatabaseState writer;
      ScriptedMessageBox box;
      writer.writeNote->folder = dir.File("settings");
      writer.file.chosenPath = dir.File("Db.qib");
      if (OpenDatabase(nullptr, writer, 0) != kOpenDatabase) ::_exit(kChildFailed);
      for (int i = 1; i <= 120; ++i)
        if (Save(writer, i) != 1) ::_exit(kChildFailed);
      // The index needed to grow, and the mark could not be written then.
      if (box.calls().empty() || !IsDirectory(mark)) ::_exit(kChildFailed);
      if (markAtClose && RemoveDirectory(mark) != kFileOk) ::_exit(kChildFailed);
      closing = true;
      CloseDatabase(nullptr, writer, kCloseNoQuestions);
      ::_exit(kChildFinished);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
  for (const bool markAtClose : {true, false}) {
    SCOPED_TRACE(markAtClose ? "the mark has room at the close" : "the mark cannot be written at the close");
    int code = kChildStopped;
    for (int stopAt = 1; stopAt <= 20 && code == kChildStopped; ++stopAt) {
      SCOPED_TRACE(stopAt);
      restore();
      code = run(markAtClose, stopAt);
      ASSERT_TRUE(code == kChildStopped || code == kChildFinished) << "child ended with " << code;
      EXPECT_TRUE(PathExists(NotePath())) << "the note stays";
      if (code == kChildStopped) {
        OpenAnsweringNo();
      } else if (markAtClose) {
        // The mark says what the note says, and keeps every open asking.
        EXPECT_EQ(ReadBytes(ToUtf8(NotePath())), ReadBytes(ToUtf8(mark)));
        for (int round = 1; round <= 2; ++round) {
          SCOPED_TRACE(round);
          OpenAnsweringNo();
        }
      } else {
        EXPECT_TRUE(IsDirectory(mark));
        OpenAnsweringNo();
      }
    }
    EXPECT_EQ(kChildFinished, code) << "the close never ran to its end";
  }
}

// ---- Damage found at open ----

TEST(DamageAtOpen, AMainFileShorterThanItsHeaderIsToldAndNotWritten) {
  TempDir dir;
  FixedToday today;
  {
    DatabaseState db;
    Create(db, dir, "Db");
    for (int i = 1; i <= 65; ++i) Add(db, {{kFieldTitle, u"Title " + Num(i)}});
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  std::string bytes = ReadBytes(dir.Native("Db.qib"));
  PutWord(bytes, 8, 30000);  // blocks in use
  WriteBytes(dir.Native("Db.qib"), bytes);
  DatabaseState db;
  ScriptedMessageBox box;
  ASSERT_EQ(kOpenDatabase, Open(db, dir.File("Db.qib")));
  EXPECT_EQ(Shown(box), (std::vector<std::u16string>{
                            FormatMessageText(MessageText(kMsgMainFileShort), {FormatArg(65)})}));
  EXPECT_EQ(65, db.list.recordTotal);
  EXPECT_EQ(65, db.list.listLength);
  // Nothing is written until the check runs.
  box.ClearCalls();
  RecordBuffer& b = db.buffers->edit;
  RecordBuffer empty;
  ClearRecordBuffer(empty, 1);
  Fill(b, {{kFieldTitle, u"Refused"}});
  EXPECT_EQ(kSaveWriteFailed, SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0));
  EXPECT_EQ(bytes, ReadBytes(dir.Native("Db.qib")));
  // The check repairs the header; then the save goes through.
  DatabaseCheckHooks hooks;
  hooks.showResult = [](const OverflowCheckReport&) {};
  EXPECT_EQ(kCheckCompleted, RunDatabaseCheck(nullptr, db, hooks));
  EXPECT_EQ(65, db.file.main.header.blocksInUse);
  EXPECT_EQ(1, SaveRecordIfChanged(nullptr, db, b, empty, 0, true, 0));
  EXPECT_EQ(66, db.list.recordTotal);
  CloseDatabase(nullptr, db, kCloseNoQuestions);
}

TEST(DamageAtOpen, AnIndexThatCannotBeUsedIsToldWithTheRebuildAdvice) {
  for (const char* damage : {"zeroed", "root on the free list"}) {
    SCOPED_TRACE(damage);
    TempDir dir;
    FixedToday today;
    {
      DatabaseState db;
      Create(db, dir, "Db");
      Add(db, {{kFieldAuthors, u"Smith J"}});
      CloseDatabase(nullptr, db, kCloseNoQuestions);
    }
    std::string idx = ReadBytes(dir.Native("Db.idx"));
    if (std::string(damage) == "zeroed") {
      idx.assign(idx.size(), '\0');
    } else {
      const int root = Word(idx, 30);
      ASSERT_GT(root, 0);
      PutWord(idx, static_cast<size_t>(root) * 710, -1);  // its link word: a free block
    }
    WriteBytes(dir.Native("Db.idx"), idx);
    DatabaseState db;
    ScriptedMessageBox box;
    ASSERT_EQ(kOpenDatabase, Open(db, dir.File("Db.qib")));
    ExpectMessages(box, {kMsgIndexDamaged});
    EXPECT_EQ(nullptr, GetDatabaseIndex(db.file.index));
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
}

// ---- The write note ----

class WriteNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kFileOk, MakeDirectory(dir.File("settings")));
    DatabaseState db;
    Create(db, dir, "Db");
    for (int i = 1; i <= 30; ++i)
      Add(db, {{kFieldAuthors, u"Author" + Num(i) + u" A"}, {kFieldKeywords, u"kw" + Num(i % 7)},
               {kFieldSource, u"J Test " + Num(i) + u": 1-9"}, {kFieldYear, u"2001"}});
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  void OpenWithNotes(DatabaseState& db, int mode = 0) {
    db.writeNote->folder = dir.File("settings");
    db.file.chosenPath = dir.File("Db.qib");
    ASSERT_EQ(kOpenDatabase, OpenDatabase(nullptr, db, mode));
  }
  std::u16string NotePath() { return WriteNotePath(dir.File("settings"), dir.File("Db.qib")); }
  // A child that opens the database with notes and edits records until it is
  // stopped at its `stopAt`-th write of the index.
  void StopAnEdit(int stopAt) {
    int seen = 0;
    int code = RunStoppedChild(
        [&] {
          DatabaseState db;
          ScriptedMessageBox box;
          db.writeNote->folder = dir.File("settings");
          db.file.chosenPath = dir.File("Db.qib");
          if (OpenDatabase(nullptr, db, 0) != kOpenDatabase) return false;
          for (int i = 1; i <= 30; ++i)
            if (Edit(db, i, {{kFieldAuthors, u"Other" + Num(i) + u" B"}}) != 1) return false;
          return true;
        },
        [&](const std::string& name, int64_t, size_t) { return name == "Db.idx" && ++seen == stopAt; });
    ASSERT_EQ(kChildStopped, code);
  }
  TempDir dir;
  FixedToday today;
};

TEST_F(WriteNoteTest, IsWrittenBeforeTheFirstWriteAndRemovedAtACleanClose) {
  DatabaseState db;
  OpenWithNotes(db);
  EXPECT_FALSE(PathExists(NotePath())) << "no note before anything is written";
  ASSERT_EQ(1, Edit(db, 1, {{kFieldTitle, u"Changed"}}));
  std::string note = ReadBytes(ToUtf8(NotePath()));
  std::string expected = "\xFF\xFE";
  for (char16_t c : dir.File("Db.qib") + u"\r\n") {
    expected.push_back(static_cast<char>(c & 0xFF));
    expected.push_back(static_cast<char>(c >> 8));
  }
  EXPECT_EQ(expected, note);
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  EXPECT_FALSE(PathExists(NotePath()));
}

TEST_F(WriteNoteTest, LeftByAStoppedRunIsToldAndNoOpensAsUsual) {
  StopAnEdit(5);
  ASSERT_TRUE(PathExists(NotePath()));
  // A reader does not take the note for its own: another run may be writing.
  {
    DatabaseState reader;
    ScriptedMessageBox box;
    OpenWithNotes(reader, kBlockModeReadOnly);
    EXPECT_TRUE(box.calls().empty());
    CloseDatabase(nullptr, reader, kCloseNoQuestions);
    EXPECT_TRUE(PathExists(NotePath()));
  }
  DatabaseState db;
  ScriptedMessageBox box;
  box.Answer(kIdNo);
  OpenWithNotes(db);
  ExpectMessages(box, {kMsgInterruptedWrite});
  EXPECT_FALSE(PathExists(NotePath())) << "the note is cleared once told";
  EXPECT_FALSE(PathExists(dir.File("Db.id$"))) << "No rebuilds nothing";
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  DatabaseState again;
  ScriptedMessageBox quiet;
  OpenWithNotes(again);
  EXPECT_TRUE(quiet.calls().empty());
  CloseDatabase(nullptr, again, kCloseNoQuestions);
}

TEST_F(WriteNoteTest, YesRunsTheCheckAndTheRebuild) {
  StopAnEdit(9);
  DatabaseState db;
  ScriptedMessageBox box;
  box.Answer(kIdYes);
  OpenWithNotes(db);
  ASSERT_FALSE(box.calls().empty());
  EXPECT_EQ(MessageText(kMsgInterruptedWrite), box.calls()[0].text);
  EXPECT_EQ(1u, box.calls().size());
  EXPECT_TRUE(PathExists(dir.File("Db.id$"))) << "the old index is kept as the backup";
  int walked = 0;
  EXPECT_EQ(CalledForKeys(db), Sorted(WalkIndex(db, walked)));
  EXPECT_EQ(0, walked);
  EXPECT_FALSE(PathExists(NotePath()));
  CloseDatabase(nullptr, db, kCloseNoQuestions);
}

// Only a regular file is an out-of-step mark: a folder at its name is none. It
// does not keep the note from going at a clean close or after the check and the
// rebuild that Yes runs, so the next open asks nothing; the folder is left alone.
TEST_F(WriteNoteTest, AFolderAtTheMarksNameIsNoMarkAndDoesNotKeepTheNote) {
  const std::u16string mark = OutOfStepMarkPath(dir.File("settings"), dir.File("Db.qib"));
  ASSERT_EQ(kFileOk, MakeDirectory(mark));
  for (const bool afterAStop : {false, true}) {
    SCOPED_TRACE(afterAStop ? "Yes after a stopped run" : "a clean close");
    {
      DatabaseState db;
      ScriptedMessageBox box;
      if (afterAStop) {
        StopAnEdit(5);
        ASSERT_TRUE(PathExists(NotePath()));
        box.Answer(kIdYes);
        OpenWithNotes(db);
        ExpectMessages(box, {kMsgInterruptedWrite});
        EXPECT_TRUE(PathExists(dir.File("Db.id$"))) << "the rebuild ran";
      } else {
        OpenWithNotes(db);
        ASSERT_EQ(1, Edit(db, 1, {{kFieldTitle, u"Changed"}}));
        ASSERT_TRUE(PathExists(NotePath()));
        EXPECT_TRUE(box.calls().empty());
      }
      CloseDatabase(nullptr, db, kCloseNoQuestions);
    }
    EXPECT_FALSE(PathExists(NotePath()));
    EXPECT_TRUE(IsDirectory(mark));
    DatabaseState again;
    ScriptedMessageBox quiet;
    OpenWithNotes(again);
    EXPECT_TRUE(quiet.calls().empty());
    CloseDatabase(nullptr, again, kCloseNoQuestions);
  }
}

// ---- An author and a keyword with the same text ----

struct SharedKeyEdit {
  const char* name;
  std::u16string authors, keywords;  // the record's fields after the edit
};

// Keys as the index compares them: letter case aside.
KeyEntries Folded(KeyEntries keys) {
  for (auto& [key, record] : keys)
    for (char16_t& c : key)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// One record whose Authors and Keywords hold the same text, edited field by field:
// after each edit the index holds exactly the keys the stored record calls for,
// and a delete then finds every one of them.
TEST(SharedKey, EditsKeepTheEntryWhileAnyFieldCallsForIt) {
  const SharedKeyEdit edits[] = {
      {"both", u"Smith J, Lee K", u"Smith J; Cancer"},
      {"keyword dropped", u"Smith J, Lee K", u"Cancer"},
      {"keyword back", u"Smith J, Lee K", u"smith j; Cancer"},
      {"author dropped", u"Lee K", u"smith j; Cancer"},
      {"author back in other case", u"SMITH J, Lee K", u"smith j; Cancer"},
      {"both dropped at once", u"Lee K", u"Cancer"},
      {"both at once", u"Smith J", u"Smith J"},
      {"moved from author to keyword", u"Lee K", u"Smith J"},
      {"moved back", u"Smith J", u"Lee K"},
  };
  for (uint16_t flags : {uint16_t(kIndexAuthors | kIndexKeywords), uint16_t(kIndexAuthors | kIndexKeywords | kIndexVerify)}) {
    SCOPED_TRACE(flags);
    TempDir dir;
    FixedToday today;
    DatabaseState db;
    ScriptedMessageBox box;
    Create(db, dir, "Db", Options(kBlock, 20, flags));
    Add(db, {{kFieldAuthors, u"Other O"}, {kFieldKeywords, u"Smith J"}});  // another record with the key
    int n = Add(db, {{kFieldAuthors, u"Smith J"}, {kFieldKeywords, u"Smith J"}, {kFieldSource, u"J Test 1: 1-9"}});
    for (const SharedKeyEdit& e : edits) {
      SCOPED_TRACE(e.name);
      ASSERT_EQ(1, Edit(db, n, {{kFieldAuthors, e.authors}, {kFieldKeywords, e.keywords}}));
      ASSERT_EQ(1, Edit(db, n, {{kFieldKeywords, e.keywords + u"; extra"}}));
      ASSERT_EQ(1, Edit(db, n, {{kFieldKeywords, e.keywords}}));
      int walked = 0;
      EXPECT_EQ(Folded(CalledForKeys(db)), Folded(WalkIndex(db, walked)));
    }
    EXPECT_TRUE(box.calls().empty());
    ASSERT_EQ(0, DeleteRecord(nullptr, db, 2));
    EXPECT_TRUE(box.calls().empty()) << "a delete found a key missing";
    int walked = 0;
    EXPECT_EQ(Folded(CalledForKeys(db)), Folded(WalkIndex(db, walked)));
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
}

// ---- Keys refused by a full index ----

TEST(RefusedKeys, EditsAfterAFullIndexShowNoRebuildAdvice) {
  TempDir dir;
  FixedToday today;
  {
    DatabaseState db;
    Create(db, dir, "Db", Options(kBlock, 20, kIndexAuthors | kIndexKeywords));
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  std::string idx = ReadBytes(dir.Native("Db.idx"));
  PutWord(idx, 10, 3);  // maximum blocks: a root and two leaves
  WriteBytes(dir.Native("Db.idx"), idx);
  DatabaseState db;
  ASSERT_EQ(kOpenDatabase, Open(db, dir.File("Db.qib")));
  ScriptedMessageBox box;
  for (int i = 1; i <= 60; ++i)
    Add(db, {{kFieldAuthors, u"Name" + Num(100 + i) + u" A"}, {kFieldKeywords, u"word" + Num(100 + i)}});
  // Each save after the index filled was told of it (message 129) and of nothing else.
  for (const auto& call : box.calls()) EXPECT_NE(MessageText(kMsgIndexDamaged), call.text);
  ASSERT_FALSE(box.calls().empty());
  box.ClearCalls();
  for (int i = 1; i <= 60; ++i) ASSERT_EQ(1, Edit(db, i, {{kFieldAuthors, u"Else" + Num(i) + u" B"}}));
  for (const auto& call : box.calls()) EXPECT_NE(MessageText(kMsgIndexDamaged), call.text);
  CloseDatabase(nullptr, db, kCloseNoQuestions);
  // Reopened, the index is at its maximum: a key missing is still no news.
  DatabaseState again;
  ASSERT_EQ(kOpenDatabase, Open(again, dir.File("Db.qib")));
  box.ClearCalls();
  for (int i = 1; i <= 60; ++i) ASSERT_EQ(1, Edit(again, i, {{kFieldKeywords, u"new" + Num(i)}}));
  for (const auto& call : box.calls()) EXPECT_NE(MessageText(kMsgIndexDamaged), call.text);
  CloseDatabase(nullptr, again, kCloseNoQuestions);
}

TEST(RefusedKeys, AKeyMissingForNoKnownReasonIsToldOncePerCommand) {
  TempDir dir;
  FixedToday today;
  DatabaseState db;
  Create(db, dir, "Db", Options(kBlock, 20, kIndexAuthors));
  Add(db, {{kFieldAuthors, u"Smith J, Lee K, Park S"}});
  // The keys vanish behind the record's back.
  IndexFile& index = db.file.index;
  for (const char16_t* key : {u"Smith J", u"Lee K", u"Park S"}) ASSERT_GE(DeleteIndexKey(index, key, 1), 0);
  ScriptedMessageBox box;
  ASSERT_EQ(1, Edit(db, 1, {{kFieldAuthors, u"Other A"}}));  // three deletes find nothing
  ExpectMessages(box, {kMsgIndexDamaged});
}

}  // namespace
}  // namespace qib
