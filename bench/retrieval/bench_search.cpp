// A three-term search expression over 30,000 records read through the record store.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "retrieval/search.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

constexpr int kRecords = 30000;

void BM_ThreeTermSearch(benchmark::State& state) {
  // The same 30,000 generated records with seed 7 are used by the found-list and instance benches.
  fixture::Database* db = fixture::KeptGeneratedDatabase(kRecords, 7);
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  SearchRequest request;
  const std::u16string text = u"A:kamo * Y>=1990 + T:'sune'";
  // The expression's characters are copied into the request's text buffer, with no terminator
  // added here.
  std::copy(text.begin(), text.end(), request.text);
  int hits = 0;
  for (auto _ : state) {
    // The same request is searched again on every iteration; hits keeps the last result.
    hits = RunExpressionSearch(nullptr, db->state(), db->buffer(), request, SearchFieldChoice{}, nullptr);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_ThreeTermSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qib
