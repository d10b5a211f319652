// A three-key sort (Year, All Authors(Alphabet.), Author(s)) of 30,000 records read
// through the record store.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/scripted_hooks.h"
#include "retrieval/sort.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

// The record count sets both the length of the id list and the last position of the sort range, so
// the whole database is sorted.
constexpr int kRecords = 30000;

// Both statics are built on the first call and kept for the run. The message box hook is declared
// first, so it exists while the database is generated and is destroyed after it. The record
// generator gets the same arguments every time, so every run sorts the same data.
fixture::Database& Database() {
  static ScriptedMessageBox boxes;
  static fixture::Database db(fixture::GenerateRecords(kRecords, 11));
  return db;
}

void BM_ThreeKeySort(benchmark::State& state) {
  fixture::Database& db = Database();
  if (!db.ok()) {
    state.SkipWithError("fixture database not created");
    return;
  }
  SortKeyTable table;
  SortState sort;
  sort.keyRows[0] = 6;
  sort.keyRows[1] = 1;
  sort.keyRows[2] = 4;
  sort.first = 1;
  sort.last = kRecords;
  // The list holds positions 0 through 30,000, which is kRecords + 1 entries. It is refilled with
  // 0..kRecords on each iteration, so every timed sort starts from the same unsorted order and
  // never from the previous iteration's result.
  std::vector<int32_t> ids(kRecords + 1);
  for (auto _ : state) {
    for (int i = 0; i <= kRecords; ++i) ids[i] = i;
    const int result = SortRecordList(nullptr, db.state(), db.buffer(), ids, sort, table, {});
    if (result != 0) state.SkipWithError("sort failed");
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_ThreeKeySort)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qib
