// A three-key sort (Year, All Authors(Alphabet.), Author(s)) of 30,000 records read
// through the record store.
#include <benchmark/benchmark.h>

#include <vector>

#include "retrieval/sort.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

constexpr int kRecords = 30000;

void BM_ThreeKeySort(benchmark::State& state) {
  fixture::Database* db = fixture::KeptGeneratedDatabase(kRecords, 11);
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  SortKeyTable table;
  SortState sort;
  sort.keyRows[0] = 6;
  sort.keyRows[1] = 1;
  sort.keyRows[2] = 4;
  std::vector<int32_t> ids(kRecords + 1);
  for (auto _ : state) {
    for (int i = 0; i <= kRecords; ++i) ids[i] = i;
    const int result =
        SortRecordList(nullptr, db->state(), db->buffer(), ids, SortRange(1, kRecords), sort, table, {});
    if (result != 0) state.SkipWithError("sort failed");
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_ThreeKeySort)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qib
