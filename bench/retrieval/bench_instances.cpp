// The service between instances in one process: the record difference of two
// generated 30,000-record databases (one "!" request per record over the
// socket), and 1,000 record requests.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "retrieval/ddeservice.h"
#include "retrieval/multifile.h"
#include "tests/retrieval/dde_fixture.h"

namespace qib {
namespace {

constexpr int kRecords = 30000;

struct Pair {
  // Members are built in declaration order, so the runtime and the scripted message boxes exist
  // before the constructor body serves the databases.
  IpcTestRuntime runtime;
  ScriptedMessageBox boxes;
  std::unique_ptr<fixture::Served> a, b;
  bool ok = false;
  Pair() {
    // B holds the same generated records but every tenth one differs.
    std::vector<fixture::Record> recordsB = fixture::GenerateRecords(kRecords, 7);
    // Records 0, 10, 20 and so on get " (B)" appended to their Title, so 3,000 of the 30,000
    // differ.
    for (std::size_t i = 0; i < recordsB.size(); i += 10) recordsB[i].title += u" (B)";
    // The same seed 7 gives A the same records as B's unchanged ones.
    a = std::make_unique<fixture::Served>(fixture::GenerateRecords(kRecords, 7), "A");
    b = std::make_unique<fixture::Served>(recordsB, "B");
    // ok holds only if both databases opened and both servers started.
    ok = a->db.ok() && b->db.ok() && a->started && b->started;
  }
};

Pair& Databases() {
  // Built on the first call and shared by both benchmarks.
  static Pair pair;
  return pair;
}

void BM_RecordDifference30000(benchmark::State& state) {
  Pair& p = Databases();
  if (!p.ok) {
    state.SkipWithError("fixture databases not made");
    return;
  }
  auto buffer = std::make_unique<RecordBuffer>();
  RecordDiffState diff;
  MultiFileEnvironment environment;
  // The dialog sets kDiffAbsent as the mode and returns true, without showing anything.
  const RecordDiffDialog absent = [](WindowHandle, int& mode) {
    mode = kDiffAbsent;
    return true;
  };
  int count = 0;
  for (auto _ : state) {
    // A's request counter is set back to zero before each comparison.
    p.a->memory.request.count = 0;
    count = CompareWithOtherDatabase(nullptr, p.a->db.state(), *buffer, p.a->memory.access, diff, absent,
                                     environment);
    benchmark::DoNotOptimize(count);
  }
  state.counters["absent"] = count;
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_RecordDifference30000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RequestRecordData1000(benchmark::State& state) {
  Pair& p = Databases();
  if (!p.ok) {
    state.SkipWithError("fixture databases not made");
    return;
  }
  auto conversation = ConnectDdeServer(u"B");
  if (!conversation) {
    state.SkipWithError("no conversation");
    return;
  }
  auto buffer = std::make_unique<RecordBuffer>();
  for (auto _ : state) {
    for (int n = 1; n <= 1000; ++n) {
      // A failed request records the error, but the loop goes on.
      if (RequestRecordData(*buffer, *conversation, n) < 0) state.SkipWithError("request failed");
    }
  }
  // Each iteration makes 1,000 requests, for records 1 to 1000.
  state.counters["requests"] = 1000;
}
BENCHMARK(BM_RequestRecordData1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qib
