// A three-key sort (Year, All Authors(Alphabet.), Author(s)) of 30,000 records read
// through the record store: the sort alone, and the whole of it as a run of the
// program does it (open, sort, close) in a process of its own.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "retrieval/sort.h"
#include "storage/recordstore.h"
#include "platform/text.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

constexpr int kRecords = 30000;

SortState ThreeKeys() {
  SortState sort;
  sort.keyRows[0] = 6;
  sort.keyRows[1] = 1;
  sort.keyRows[2] = 4;
  return sort;
}

void BM_ThreeKeySort(benchmark::State& state) {
  fixture::Database* db = fixture::KeptGeneratedDatabase(kRecords, 11);
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  SortKeyTable table;
  SortState sort = ThreeKeys();
  // What the key records of this sort take: on average, and at most.
  {
    SortKeyLayout layout;
    PrepareSortKeys(sort, table, layout);
    std::vector<char16_t> key(static_cast<size_t>(layout.stride));
    int64_t units = 0;
    for (int r = 1; r <= kRecords; ++r) {
      if (ReadRecord(db->state(), db->buffer(), r) < 0) {
        state.SkipWithError("record not read");
        return;
      }
      units += BuildSortKeys(key.data(), r, db->buffer(), layout, table, db->state().markers);
    }
    state.counters["key_bytes"] = static_cast<double>(units * 2) / kRecords;
    state.counters["key_bytes_most"] = layout.stride * 2;
  }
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

// Each iteration forks a child that opens the database as the program does, sorts
// its list by the three keys and closes it. The child starts with none of the
// sort's memory, so every page of its key area is touched for the first time, as
// in a fresh run of the program; the time is the wall time until the parent has
// seen the child end.
void BM_OpenSortCloseInAFreshProcess(benchmark::State& state) {
  fixture::Database* db = fixture::KeptGeneratedDatabase(kRecords, 11);
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  const std::u16string path = FromUtf8(db->mainPath().string());
  for (auto _ : state) {
    const pid_t child = fork();
    if (child < 0) {
      state.SkipWithError("fork failed");
      break;
    }
    if (child == 0) {
      int code = 1;
      {
        auto opened = std::make_unique<DatabaseState>();
        opened->file.chosenPath = path;
        if (OpenDatabase(nullptr, *opened, kBlockModeReadOnly) == kOpenDatabase) {
          const int length = opened->list.listLength;
          std::vector<int32_t> ids(static_cast<size_t>(length) + 1, 0);
          for (int i = 1; i <= length; ++i) ids[i] = opened->list.order[i];
          SortKeyTable table;
          SortState sort = ThreeKeys();
          auto scratch = std::make_unique<RecordBuffer>();
          code = length == kRecords && SortRecordList(nullptr, *opened, *scratch, ids, SortRange(1, length), sort,
                                                      table, {}) == 0
                     ? 0
                     : 2;
          CloseDatabase(nullptr, *opened, kCloseNoQuestions);
        }
      }
      _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the child's open, sort or close failed");
      break;
    }
  }
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_OpenSortCloseInAFreshProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qib
