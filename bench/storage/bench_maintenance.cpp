// Database maintenance speed on a 30,000-record database in which every fifth
// record overflows its main block: the database check (deleted-chain repair and
// the overflow scan) and the rebuild of the key index with all three key kinds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_folder.h"
#include "storage/database.h"
#include "storage/indexrebuild.h"
#include "storage/overflowcheck.h"
#include "storage/recordstore.h"
#include "platform/text.h"

namespace {

using namespace qib;

constexpr int kRecords = 30000;

std::u16string Number(int i) { return FromUtf8(std::to_string(i)); }

// English and Japanese records with 1-6 authors and 2-5 keywords; every fifth
// has a Comment long enough to need two overflow blocks.
void FillRecord(RecordBuffer& b, int i) {
  ClearRecordBuffer(b, 1);
  std::u16string n = Number(i);
  std::u16string authors;
  for (int a = 0; a <= i % 6; ++a) {
    if (a) authors += u", ";
    authors += i % 3 == 0 ? u"山田 " + Number(i % 997 + a) : u"Smith" + Number(i % 1009 + a) + u" J";
  }
  SetRecordField(b, authors, kFieldAuthors);
  SetRecordField(b, u"A study of case " + n, kFieldTitle);
  SetRecordField(b, u"J Biol Chem " + Number(i % 300) + u"(3): " + n + u"-67.", kFieldSource);
  SetRecordField(b, Number(1950 + i % 70), kFieldYear);
  std::u16string keywords = u"kw" + Number(i % 2000);
  for (int k = 0; k <= i % 4; ++k) keywords += u"; topic " + Number((i + k) % 50);
  SetRecordField(b, keywords, kFieldKeywords);
  if (i % 5 == 0) {
    std::u16string comment;
    while (comment.size() < 3000) comment += u"comment " + n + u" ";
    comment += u"end";
    SetRecordField(b, comment, kFieldComment);
  }
}

struct Prepared {
  bench::BenchFolder folder;
  bool ok = false;
};

// One database, written once with index upkeep, shared by both benchmarks.
const Prepared& PreparedDatabase() {
  static Prepared prepared = [] {
    Prepared p;
    DatabaseState state;
    CreateDatabaseOptions options;
    options.blockSize = kMainBlockSizeSmall;
    if (!p.folder.ok() || CreateDatabase(nullptr, state, FromUtf8(p.folder.Native("Bench.qib")), options) != 1)
      return p;
    RecordBuffer& b = state.buffers->scratch;
    for (int i = 1; i <= kRecords; ++i) {
      FillRecord(b, i);
      int n = WriteRecord(nullptr, state, b, state.list.recordTotal + 1, 0);
      if (n <= 0) return p;
      UpdateRecordIndexes(state, b, nullptr, n, 0, true);
    }
    CloseDatabase(nullptr, state, kCloseNoQuestions);
    p.ok = true;
    return p;
  }();
  return prepared;
}

bool OpenPrepared(DatabaseState& state) {
  const Prepared& p = PreparedDatabase();
  if (!p.ok) return false;
  state.file.chosenPath = FromUtf8(p.folder.Native("Bench.qib"));
  return OpenDatabase(nullptr, state) == kOpenDatabase && state.list.listLength == kRecords;
}

// The check command's work: the deleted-chain repair, then the overflow scan.
void BM_CheckDatabase(benchmark::State& st) {
  DatabaseState state;
  if (!OpenPrepared(state)) {
    st.SkipWithError("database not prepared");
    return;
  }
  auto copy = std::make_unique<RecordBuffer>();
  OverflowCheckCounters counters;
  for (auto _ : st) {
    RepairDeletedChain(nullptr, state);
    if (ScanOverflowChains(nullptr, state, state.buffers->scratch, *copy, counters, nullptr) != kCheckCompleted ||
        counters.recordsWithOverflow != kRecords / 5)
      st.SkipWithError("check failed");
    counters = OverflowCheckCounters();
  }
  st.SetItemsProcessed(st.iterations() * kRecords);
  CloseDatabaseFiles(state);
}
BENCHMARK(BM_CheckDatabase)->Unit(benchmark::kMillisecond);

// The index rebuild: a new index file with author, keyword and duplicate-check keys.
void BM_RebuildIndex(benchmark::State& st) {
  DatabaseState state;
  if (!OpenPrepared(state)) {
    st.SkipWithError("database not prepared");
    return;
  }
  MaintenanceState maintenance;
  IndexRebuildChoice choice;
  for (auto _ : st) {
    if (RebuildIndexFile(nullptr, state, maintenance, state.buffers->scratch, choice, nullptr) != 0 ||
        maintenance.recordsRead != kRecords)
      st.SkipWithError("rebuild failed");
  }
  st.counters["keys"] = static_cast<double>(maintenance.keysWritten);
  st.SetItemsProcessed(st.iterations() * kRecords);
  CloseDatabaseFiles(state);
}
BENCHMARK(BM_RebuildIndex)->Unit(benchmark::kMillisecond);

}  // namespace
