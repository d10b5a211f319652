// A writer killed at random points, and a machine that loses power at random
// points: a child process saves new records, edits existing ones (chains grown and
// shrunk, keys added and deleted so that nodes split and merge) and imports files,
// and is killed with SIGKILL, or drops what it wrote since each file's last sync.
// After every round the database reopens: each record reads back whole as a
// version that was written, the key index walks to its end, the next open tells
// of the interrupted run, and the check and rebuild it offers leave the index
// holding exactly the keys of the stored records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "core/messageids.h"
#include "core/messages.h"
#include "platform/filedialog.h"
#include "platform/filefaults.h"
#include "storage/overflowcheck.h"
#include "storage/recordstore.h"
#include "storage/writenote.h"
#include "tests/import/import_test_util.h"
#include "tests/storage/crash_test_util.h"

using namespace qib;
using namespace qib::testing;

namespace {

std::u16string Num(int n) { return FromUtf8(std::to_string(n)); }

// Version v of record r: its fields follow from (r, v) alone. Authors and keywords
// come from small pools, so keys are shared between records and an edit inserts
// and deletes keys in the same nodes; the Comment's length moves between none and
// a chain of several overflow blocks.
Fields VersionFields(int r, int v) {
  std::mt19937 random(static_cast<uint32_t>(r * 7919 + v));
  std::u16string authors, keywords;
  const int nAuthors = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < nAuthors; ++i) authors += (i ? u", " : u"") + (u"Nm" + Num(static_cast<int>(random() % 400)) + u" X");
  const int nKeywords = static_cast<int>(random() % 4);
  for (int i = 0; i < nKeywords; ++i) keywords += (i ? u"; " : u"") + (u"kw" + Num(static_cast<int>(random() % 150)));
  static const int kLengths[] = {0, 120, 2627, 3640, 5000};
  const std::u16string comment(static_cast<size_t>(kLengths[random() % 5]), static_cast<char16_t>(u'a' + v % 26));
  return {{kFieldAuthors, authors},
          {kFieldKeywords, keywords},
          {kFieldTitle, u"T" + Num(r) + u"." + Num(v)},
          {kFieldSource, u"J Kill " + Num(r) + u": " + Num(v) + u"-9"},
          {kFieldYear, u"2001"},
          {kFieldComment, comment}};
}

// What the child tells the parent, before and after each step.
struct Step {
  char kind;  // 'N' new record r version 1 begins, 'E' edit of r to v begins, 'D' r is at v,
              // 'I' import of v records after record r begins, 'J' the import ended
  int32_t r;
  int32_t v;
};

// The records as the parent knows them: the last version each reached, and the
// step in flight when the child stopped.
struct Ledger {
  std::map<int, int> done;      // record -> version
  std::map<int, int> inFlight;  // record -> version being written
  int importAfter = -1, importCount = 0;  // records after importAfter may be an import's
  int nextImport = 1;                     // ids of imported records
  std::set<int> blank;                    // records a power loss left empty (what an unsynced import lost)
};

// A MEDLINE file of `count` records whose ids start at `first`.
void WriteImportFile(const std::string& path, int first, int count) {
  std::string text;
  for (int id = first; id < first + count; ++id) {
    const std::string n = std::to_string(id);
    text += "\nPMID- " + std::to_string(900000 + id) + "\nDP  - 2001\nTI  - Imported " + n + ".\nAU  - Imp" + n +
            " I\nMH  - kw" + std::to_string(id % 150) + "\nSO  - J Imp. 2001;" + n + ":1-9.\n";
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The child's work, until it is stopped: saves, edits and imports, each step told.
[[noreturn]] void Work(const TempDir& dir, Ledger ledger, uint32_t seed, int stepsOut) {
  auto tell = [&](char kind, int r, int v) {
    Step s{kind, r, v};
    if (write(stepsOut, &s, sizeof s) != static_cast<ssize_t>(sizeof s)) _exit(kChildFailed);
  };
  ScriptedMessageBox box;
  ScriptedFileDialog files;
  DatabaseState db;
  db.writeNote->folder = dir.File("settings");
  db.file.chosenPath = dir.File("Db.qib");
  if (OpenDatabase(nullptr, db, 0) != kOpenDatabase) _exit(kChildFailed);
  FolderState folders;
  folders.settingsFolder = dir.File("settings");
  folders.settingsFile = dir.File("settings/Qib.ini");
  folders.documentFolder = dir.u16();
  ImportOptions options;
  UntaggedLayout layout;
  ImportContext context;
  context.db = &db;
  context.folders = &folders;
  context.options = &options;
  context.layout = &layout;
  context.dialogs.setImport = SettledImport(kTargetTagged, kModeContinuous);
  std::mt19937 random(seed);
  for (;;) {
    const int total = db.list.recordTotal;
    const int choice = static_cast<int>(random() % 20);
    if (choice < 6 || total == 0) {
      const int r = total + 1;
      tell('N', r, 1);
      if (Add(db, VersionFields(r, 1)) != r) _exit(kChildFailed);
      tell('D', r, 1);
    } else if (choice < 19) {
      const int r = 1 + static_cast<int>(random() % total);
      auto found = ledger.done.find(r);
      if (found == ledger.done.end()) continue;  // an imported record: left as it is
      const int v = found->second + 1;
      tell('E', r, v);
      if (Edit(db, r, VersionFields(r, v)) != 1) _exit(kChildFailed);
      found->second = v;
      tell('D', r, v);
    } else {
      const int count = 5 + static_cast<int>(random() % 20);
      WriteImportFile(dir.Native("import.txt"), ledger.nextImport, count);
      ledger.nextImport += count;
      tell('I', total, count);
      files.Choose(dir.File("import.txt"));
      if (ImportRecords(context) != count) _exit(kChildFailed);
      tell('J', 0, 0);
    }
  }
}

// Reads what the child told and brings the ledger up to date.
void ReadSteps(int stepsIn, Ledger& ledger, std::vector<Step> early = {}) {
  ledger.inFlight.clear();
  ledger.importAfter = -1;
  Step s;
  auto next = [&] {
    if (!early.empty()) {
      s = early.front();
      early.erase(early.begin());
      return true;
    }
    return read(stepsIn, &s, sizeof s) == static_cast<ssize_t>(sizeof s);
  };
  while (next()) {
    switch (s.kind) {
      case 'N':
      case 'E': ledger.inFlight[s.r] = s.v; break;
      case 'D':
        ledger.done[s.r] = s.v;
        ledger.inFlight.erase(s.r);
        break;
      case 'I':
        ledger.importAfter = s.r;
        ledger.importCount = s.v;
        break;
      case 'J': ledger.importAfter = -1; break;
    }
  }
}

// The record as it stands, checked against the versions it may hold. `lost`
// allows records the stop may have lost whole (unsynced ones, after a power loss).
void ExpectRecordWhole(DatabaseState& db, int r, const Ledger& ledger, bool lost, std::set<int>& importedIds,
                       const std::string& round) {
  RecordBuffer b;
  ASSERT_EQ(0, ReadRecord(db, b, r)) << round << " record " << r;
  const std::u16string title(GetFieldText(b, kFieldTitle));
  std::vector<int> versions;
  if (auto d = ledger.done.find(r); d != ledger.done.end()) versions.push_back(d->second);
  if (auto f = ledger.inFlight.find(r); f != ledger.inFlight.end()) versions.push_back(f->second);
  for (int v : versions) {
    if (title != u"T" + Num(r) + u"." + Num(v)) continue;
    RecordBuffer expected;
    Fill(expected, VersionFields(r, v));
    for (int field : {kFieldAuthors, kFieldKeywords, kFieldSource, kFieldComment})
      EXPECT_EQ(GetFieldText(expected, field), GetFieldText(b, field)) << round << " record " << r << " field " << field;
    return;
  }
  if (title.starts_with(u"Imported ")) {
    const int id = std::stoi(ToUtf8(title.substr(9)));
    EXPECT_EQ(u"Imp" + Num(id) + u" I", GetFieldText(b, kFieldAuthors)) << round << " record " << r;
    importedIds.insert(id);
    return;
  }
  const bool inImport = ledger.importAfter >= 0 && r > ledger.importAfter;
  if (title.empty() && ledger.blank.count(r)) return;
  EXPECT_TRUE(lost && (inImport || ledger.inFlight.count(r)) && title.empty())
      << round << " record " << r << " holds \"" << ToUtf8(title) << "\", no version written";
}

enum class Stop { kKill, kPowerLoss };

void RunRounds(Stop stop, int rounds) {
  TempDir dir;
  FixedToday today;
  ASSERT_EQ(kFileOk, MakeDirectory(dir.File("settings")));
  {
    DatabaseState db;
    Create(db, dir, "Db");
    CloseDatabase(nullptr, db, kCloseNoQuestions);
  }
  const std::u16string note = WriteNotePath(dir.File("settings"), dir.File("Db.qib"));
  Ledger ledger;
  std::mt19937 random(stop == Stop::kKill ? 25 : 26);
  int told = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string name = "round " + std::to_string(round);
    int steps[2];
    ASSERT_EQ(0, pipe(steps));
    const uint32_t seed = static_cast<uint32_t>(random());
    const int stopAfterWrites = 20 + static_cast<int>(random() % 600);
    const bool dropAll = random() % 3 == 0;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(steps[0]);
      if (stop == Stop::kPowerLoss) {
        // The power goes at a chosen write: what no sync covered is lost, all of
        // it or a random choice of pages.
        static int writes = 0;
        static std::mt19937 pages(seed);
        FileFaults faults;
        faults.keepUnsynced = true;
        faults.beforeWrite = [stopAfterWrites, dropAll](const std::string&, int64_t, size_t) {
          if (++writes < stopAfterWrites) return true;
          DropUnsyncedWrites([dropAll] { return dropAll || pages() % 2 == 0; });
          _exit(kChildStopped);
        };
        SetFileFaults(faults);
      }
      Work(dir, ledger, seed, steps[1]);
    }
    close(steps[1]);
    std::vector<Step> early;
    if (stop == Stop::kKill) {
      // The clock starts once the writer has begun its first step.
      Step first;
      if (read(steps[0], &first, sizeof first) == static_cast<ssize_t>(sizeof first)) early.push_back(first);
      usleep(static_cast<useconds_t>(random() % 300000));
      kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ReadSteps(steps[0], ledger, early);
    close(steps[0]);
    if (stop == Stop::kKill) {
      ASSERT_TRUE(WIFSIGNALED(status)) << name << ": the writer stopped by itself: " << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kChildStopped) << name << ": " << status;
    }
    const bool lost = stop == Stop::kPowerLoss;

    // First a copy of the files as the stop left them, opened without repairs:
    // every record reads back whole, the index walks to its end, and the check
    // finds nothing to rebuild but the record being written.
    const bool noted = PathExists(note);
    {
      TempDir copy;
      for (const char* file : {"Db.qib", "Db.ovf", "Db.idx"})
        std::filesystem::copy_file(dir.Native(file), copy.Native(file));
      DatabaseState db;
      ScriptedMessageBox box;
      ASSERT_EQ(kOpenDatabase, Open(db, copy.File("Db.qib"))) << name;
      std::set<int> importedIds;
      for (int p = 1; p <= db.list.listLength; ++p)
        ExpectRecordWhole(db, db.list.order[p], ledger, lost, importedIds, name);
      if (!lost) {
        for (const auto& [r, v] : ledger.done)
          EXPECT_GT(db.list.positions[r], 0) << name << ": record " << r << " reported stored is gone";
      }
      int walked = 0;
      KeyEntries entries = Sorted(WalkIndex(db, walked));
      if (!lost) {
        EXPECT_EQ(0, walked) << name << ": the index walk stopped";
        if (!noted) EXPECT_EQ(CalledForKeys(db), entries) << name;
      }
      if (!db.mainFileShort) {
        RecordBuffer scratch, spare;
        OverflowCheckCounters counters;
        EXPECT_EQ(kCheckCompleted, ScanOverflowChains(nullptr, db, scratch, spare, counters, nullptr)) << name;
        for (int r : counters.rebuilt)
          EXPECT_TRUE(ledger.inFlight.count(r) || (ledger.importAfter >= 0 && r > ledger.importAfter))
              << name << ": record " << r << " rebuilt though nothing was writing it";
      }
      CloseDatabase(nullptr, db, kCloseNoQuestions);
    }
    // Then the database itself: the open tells of the interrupted run, and Yes
    // runs the check and the rebuild.
    // (The scripted boxes answer with their first button: OK, and Yes.)
    DatabaseState db;
    ScriptedMessageBox box;
    db.writeNote->folder = dir.File("settings");
    db.file.chosenPath = dir.File("Db.qib");
    if (noted) ++told;
    ASSERT_EQ(kOpenDatabase, OpenDatabase(nullptr, db, 0)) << name;
    std::vector<std::u16string> texts = Shown(box);
    if (noted) {
      EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), MessageText(kMsgInterruptedWrite))) << name;
    }
    EXPECT_FALSE(PathExists(note)) << name;
    int walked = 0;
    EXPECT_EQ(CalledForKeys(db), Sorted(WalkIndex(db, walked))) << name;
    EXPECT_EQ(0, walked) << name;
    // Every record reported stored reads back as its last version or the one in
    // flight; what the loss took away of unsynced imports is gone for good.
    std::set<int> importedIds;
    for (int p = 1; p <= db.list.listLength; ++p)
      ExpectRecordWhole(db, db.list.order[p], ledger, lost, importedIds, name);
    for (const auto& [r, v] : ledger.done)
      EXPECT_GT(db.list.positions[r], 0) << name << ": record " << r << " reported stored is gone";
    // The ledger follows the records: an edit in flight that reached the file is done.
    RecordBuffer b;
    for (const auto& [r, v] : ledger.inFlight)
      if (r <= db.list.recordTotal && ReadRecord(db, b, r) == 0 && GetFieldText(b, kFieldTitle) == u"T" + Num(r) + u"." + Num(v))
        ledger.done[r] = v;
    for (int r = 1; r <= db.list.recordTotal; ++r)
      if (!ledger.done.count(r) && ReadRecord(db, b, r) == 0 && GetFieldText(b, kFieldTitle).empty()) ledger.blank.insert(r);
    for (auto it = ledger.done.begin(); it != ledger.done.end();)
      it = it->first > db.list.recordTotal ? ledger.done.erase(it) : std::next(it);
    ledger.nextImport = std::max(ledger.nextImport, importedIds.empty() ? 1 : *importedIds.rbegin() + 1) + 1000;
    CloseDatabase(nullptr, db, kCloseNoQuestions);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(told, rounds / 2) << "the stops fell before the first write too often";
}

TEST(KilledWriter, EveryStoredRecordWholeAndTheNextOpenTells) { RunRounds(Stop::kKill, 40); }

TEST(PowerLoss, CheckAndRebuildLeaveSyncedRecordsWholeAndTheIndexTrue) { RunRounds(Stop::kPowerLoss, 40); }

}  // namespace
