// An import into a database whose index fills, and into one whose index file
// cannot grow: every record is stored and counted, the user is told once, and
// what the index holds is exactly the keys of the records it could take.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/messages.h"
#include "platform/filedialog.h"
#include "platform/filefaults.h"
#include "storage/overflowcheck.h"
#include "storage/recordstore.h"
#include "tests/import/import_test_util.h"

using namespace qib;
using namespace qib::testing;

namespace {

std::u16string Num(int n) { return FromUtf8(std::to_string(n)); }

// A MEDLINE file of `count` records, each with three authors of its own and a
// keyword; returns its path.
std::u16string WriteMedline(const TempDir& dir, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(10000 + i);
    text += "\nPMID- " + n + "\nDP  - 2001\nTI  - Title " + std::to_string(i) + ".\n";
    text += "AU  - Alpha" + n + " A\nAU  - Beta" + n + " B\nAU  - Gamma" + n + " C\n";
    text += "MH  - Word" + n + "\nSO  - J Test. 2001;" + std::to_string(i) + ":1-9.\n";
  }
  std::ofstream(dir.Native("many.txt"), std::ios::binary) << text;
  return dir.File("many.txt");
}

std::u16string Msg(int number, std::initializer_list<FormatArg> args) {
  return FormatMessageText(LoadMessageText(number), args);
}

int ImportContinuous(ImportFixture& f, const std::u16string& path) {
  ScriptedFileDialog files;
  files.Choose(path);
  f.Settle(kTargetTagged, kModeContinuous);
  return ImportRecords(f.context);
}

// Every (key, record) in the index, and those the stored records call for.
std::vector<std::pair<std::u16string, int>> Held(DatabaseState& db) {
  auto keys = IndexKeys(db);
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(ImportFullIndex, EveryRecordIsStoredAndCountedAndTheUserToldOnce) {
  ImportFixture f(Options(4096, 20, kIndexAuthors));
  // The index may hold five nodes: it fills long before the import ends.
  CloseDatabaseFiles(f.db);
  std::string idx = ReadFileBytes(ToUtf8(f.dir.File("Lib.idx")));
  idx[10] = 5;
  idx[11] = 0;
  std::ofstream(f.dir.Native("Lib.idx"), std::ios::binary | std::ios::trunc) << idx;
  f.db = DatabaseState();
  ASSERT_EQ(kOpenDatabase, Open(f.db, f.dbPath));
  const std::u16string path = WriteMedline(f.dir, 700);
  ScriptedMessageBox boxes;
  EXPECT_EQ(700, ImportContinuous(f, path));
  EXPECT_EQ(700, f.db.list.recordTotal);
  const auto shown = Shown(boxes);
  ASSERT_EQ(2u, shown.size());
  IndexFile& index = f.db.file.index;
  ASSERT_GT(index.fullRecord, 0);
  EXPECT_EQ(Msg(kMsgIndexBuildError, {u"インデックスファイルが一杯です", index.fullRecord, index.fullKey}), shown[0]);
  EXPECT_EQ(Msg(kMsgFileRecordsRead, {path, 700}), shown[1]);
  // Every record reads back; the keys of every record before the full one are there.
  for (int i = 1; i <= 700; ++i) EXPECT_EQ(u"Title " + Num(i) + u".", f.Field(i, kFieldTitle)) << i;
  const auto held = Held(f.db);
  for (int i = 1; i < index.fullRecord; ++i)
    for (auto [prefix, initial] : {std::pair{u"Alpha", u" A"}, std::pair{u"Beta", u" B"}, std::pair{u"Gamma", u" C"}}) {
      std::u16string key = prefix + Num(10000 + i) + initial;
      EXPECT_TRUE(std::binary_search(held.begin(), held.end(), std::make_pair(key, i))) << ToUtf8(key);
    }
}

TEST(ImportFullIndex, AnIndexThatCannotGrowEndsTheImportWithEveryEarlierKeyKept) {
  ImportFixture f(Options(4096, 20, kIndexAuthors | kIndexKeywords));
  const std::u16string path = WriteMedline(f.dir, 300);
  const int64_t limit = static_cast<int64_t>(ReadFileBytes(ToUtf8(f.dir.File("Lib.idx"))).size()) + 710 * 6;
  ScriptedMessageBox boxes;
  FileFaults faults;
  faults.beforeWrite = [limit](const std::string& native, int64_t offset, size_t size) {
    return native.size() < 8 || native.substr(native.size() - 8) != "/Lib.idx" ||
           offset + static_cast<int64_t>(size) <= limit;
  };
  SetFileFaults(faults);
  const int written = ImportContinuous(f, path);
  SetFileFaults({});
  ASSERT_GT(written, 0);
  ASSERT_LT(written, 300) << "the index never needed to grow past its limit";
  // The failure told (the index advice), the failed record stored and counted.
  const auto shown = Shown(boxes);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(LoadMessageText(kMsgIndexDamaged), shown[0]);
  EXPECT_EQ(Msg(kMsgFileRecordsRead, {path, written}), shown.back());
  EXPECT_EQ(written, f.db.list.recordTotal);
  // The index walks to its end and holds every key of the records before the
  // failed one; the database opens again without a word.
  const auto held = Held(f.db);
  for (int i = 1; i < written; ++i) {
    std::u16string key = u"Alpha" + Num(10000 + i) + u" A";
    EXPECT_TRUE(std::binary_search(held.begin(), held.end(), std::make_pair(key, i))) << i;
  }
  CloseDatabase(nullptr, f.db, kCloseNoQuestions);
  DatabaseState again;
  ScriptedMessageBox quiet;
  ASSERT_EQ(kOpenDatabase, Open(again, f.dbPath));
  EXPECT_TRUE(quiet.calls().empty());
  EXPECT_EQ(held, Held(again));
  RecordBuffer scratch, copy;
  OverflowCheckCounters counters;
  EXPECT_EQ(kCheckCompleted, ScanOverflowChains(nullptr, again, scratch, copy, counters, nullptr));
  EXPECT_TRUE(counters.rebuilt.empty());
  EXPECT_EQ(0, counters.orphansFound);
  CloseDatabase(nullptr, again, kCloseNoQuestions);
}

TEST(ImportFullIndex, AFailedSyncAtTheEndIsToldAsAWriteFailure) {
  ImportFixture f;
  const std::u16string path = WriteMedline(f.dir, 3);
  ScriptedMessageBox boxes;
  std::vector<std::string> synced;
  FileFaults faults;
  faults.beforeSync = [&](const std::string& native) {
    synced.push_back(native.substr(native.find_last_of('/') + 1));
    return synced.back() != "Lib.idx";
  };
  SetFileFaults(faults);
  EXPECT_EQ(3, ImportContinuous(f, path));
  SetFileFaults({});
  for (const char* name : {"Lib.qib", "Lib.ovf", "Lib.idx"})
    EXPECT_NE(synced.end(), std::find(synced.begin(), synced.end(), name)) << name << " not synced";
  EXPECT_EQ(Shown(boxes), (std::vector<std::u16string>{Msg(kMsgFileRecordsRead, {path, 3}),
                                                       LoadMessageText(kMsgWriteFailed)}));
}

}  // namespace
