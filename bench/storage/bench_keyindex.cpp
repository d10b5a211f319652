// The key index with realistic keys: 100,000 inserts, finds and deletes of author
// names and keywords (duplicates allowed, key length 20) in a file in /tmp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/keyindex.h"
#include "platform/text.h"

namespace {

using namespace qib;

// Each benchmark generates this many keys and inserts, finds, walks or deletes all of them per
// iteration.
constexpr int kKeys = 100000;

// The fixed seed 42 gives the same 100,000 keys every run. Every third key (i % 3 == 2) is a
// keyword plus a number below 500, such as "kinase 317". The others are a surname, a number below
// 90, a space and two capital letters, such as "Tanaka17 QX". Texts repeat, so duplicate keys
// occur.
std::vector<std::pair<std::u16string, int>> MakeKeys() {
  static const char* surnames[] = {"Smith", "Johnson", "Tanaka", "Suzuki", "Yamamoto", "Garcia", "Muller",
                                   "Nakamura", "Brown", "Kobayashi", "Wang", "Li", "Kim", "Martin",
                                   "Watanabe", "Ito", "Sato", "Takahashi", "Lee", "Anderson"};
  static const char* words[] = {"apoptosis", "insulin", "kinase", "receptor", "mitochondria", "T cell",
                                "hypertension", "diabetes", "MRI", "cohort study", "mouse", "cancer"};
  std::mt19937 rng(42);
  std::vector<std::pair<std::u16string, int>> keys;
  keys.reserve(kKeys);
  for (int i = 0; i < kKeys; ++i) {
    char buf[64];
    // The record number, 1 to 30,000, is drawn before the text and stored with the key.
    int record = 1 + static_cast<int>(rng() % 30000);
    if (i % 3 == 2) {
      // 64 chars is far more than the longest keyword form, "mitochondria" plus a space and three
      // digits.
      std::snprintf(buf, sizeof buf, "%s %u", words[rng() % 12], static_cast<unsigned>(rng() % 500));
    } else {
      std::snprintf(buf, sizeof buf, "%s%u %c%c", surnames[rng() % 20], static_cast<unsigned>(rng() % 90),
                    'A' + static_cast<int>(rng() % 26), 'A' + static_cast<int>(rng() % 26));
    }
    keys.emplace_back(FromUtf8(buf), record);
  }
  return keys;
}

// Creates a fresh index file in its own unique temporary folder. The destructor closes the index
// before removing the folder, so the file is no longer open when it is deleted.
struct TempIndex {
  std::filesystem::path dir;
  IndexFile index;
  TempIndex() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qib_bench_XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's writable buffer.
    // Without a folder the benchmark cannot run, so it aborts.
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    SetBlockFilePath(index.file, FromUtf8((dir / "Bench.idx").string()));
    PrepareIndexFile(index);
    // Any nonzero result from creating the index aborts the run. The 20 is the key length the file
    // header describes.
    if (CreateIndexFile(index, kIndexAuthors | kIndexKeywords | kIndexVerify, 20, 1) != 0) std::abort();
  }
  ~TempIndex() {
    CloseIndexFile(index);
    std::filesystem::remove_all(dir);
  }
};

void BM_Insert100k(benchmark::State& state) {
  auto keys = MakeKeys();
  for (auto _ : state) {
    // Creating and destroying the temporary index are paused, so only the 100,000 inserts are
    // timed.
    state.PauseTiming();
    auto temp = std::make_unique<TempIndex>();
    state.ResumeTiming();
    for (const auto& k : keys) benchmark::DoNotOptimize(InsertIndexKey(temp->index, k.first, k.second));
    state.PauseTiming();
    temp.reset();
    state.ResumeTiming();
  }
  // Items are reported per key, so the rate reads as keys per second.
  state.SetItemsProcessed(state.iterations() * kKeys);
}
// Three fixed iterations, since each one builds a whole 100,000-key index.
BENCHMARK(BM_Insert100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Find100k(benchmark::State& state) {
  auto keys = MakeKeys();
  TempIndex temp;
  // The index is filled once, untimed. Every iteration then finds the same keys in it.
  for (const auto& k : keys) InsertIndexKey(temp.index, k.first, k.second);
  std::u16string key;
  for (auto _ : state) {
    for (const auto& k : keys) {
      // The copy into the reused key string is timed along with the find.
      key = k.first;
      benchmark::DoNotOptimize(FindIndexKey(temp.index, key));
    }
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Find100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Walk100k(benchmark::State& state) {
  auto keys = MakeKeys();
  TempIndex temp;
  for (const auto& k : keys) InsertIndexKey(temp.index, k.first, k.second);
  std::u16string key;
  for (auto _ : state) {
    // Each iteration restarts the walk, then counts keys until NextIndexKey returns 0 or less.
    ResetIndexWalk(temp.index);
    int n = 0;
    while (NextIndexKey(temp.index, key) > 0) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Walk100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Delete100k(benchmark::State& state) {
  auto keys = MakeKeys();
  std::vector<std::pair<std::u16string, int>> order = keys;
  // Deletes run in a shuffled order (seed 7), not the insertion order. Each delete names both the
  // key and its record, so duplicate texts are removed one by one.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (auto _ : state) {
    state.PauseTiming();
    auto temp = std::make_unique<TempIndex>();
    // The index is rebuilt and refilled untimed before each timed round of deletes.
    for (const auto& k : keys) InsertIndexKey(temp->index, k.first, k.second);
    state.ResumeTiming();
    for (const auto& k : order) benchmark::DoNotOptimize(DeleteIndexKey(temp->index, k.first, k.second));
    state.PauseTiming();
    temp.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Delete100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
