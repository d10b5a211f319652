// Database speed: writing 30,000 records with index upkeep (no per-record flush,
// as an import writes them), opening a 30,000-record database, and reading every
// record of it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "storage/database.h"
#include "storage/recordstore.h"
#include "platform/text.h"

namespace {

using namespace qib;
namespace fs = std::filesystem;

constexpr int kRecords = 30000;

std::u16string Repeat(const std::u16string& unit, size_t length) {
  std::u16string s;
  while (s.size() < length) s += unit;
  s.resize(length);
  return s;
}

// English and Japanese records; every tenth has a long Comment that overflows.
void FillRecord(RecordBuffer& b, int i) {
  ClearRecordBuffer(b, 1);
  std::u16string n = FromUtf8(std::to_string(i));
  // Every third record (3, 6, 9, …) gets Japanese authors, title and source. The rest get English
  // ones.
  if (i % 3 == 0) {
    SetRecordField(b, u"山田 太郎" + n + u", 鈴木 花子", kFieldAuthors);
    SetRecordField(b, u"日本語の題名 " + n, kFieldTitle);
    SetRecordField(b, u"医学雑誌 " + n + u"(2): 100-10.", kFieldSource);
  } else {
    SetRecordField(b, u"Smith J" + n + u", Jones K, Lee " + n, kFieldAuthors);
    SetRecordField(b, u"A study of case " + n, kFieldTitle);
    SetRecordField(b, u"J Biol Chem " + n + u"(3): 45-67.", kFieldSource);
  }
  SetRecordField(b, FromUtf8(std::to_string(1950 + i % 70)), kFieldYear);
  SetRecordField(b, u"kw" + n + u"; common; topic " + FromUtf8(std::to_string(i % 50)), kFieldKeywords);
  if (i % 10 == 0) SetRecordField(b, Repeat(u"comment " + n + u" ", 3000), kFieldComment);
}

// mkdtemp replaces the XXXXXX with a unique name and creates the folder. The function returns an
// empty string when that fails.
std::string MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "qibbenchXXXXXX").string();
  char* made = mkdtemp(pattern.data());
  return made ? made : "";
}

// Writes a new database of kRecords records at folder/name.qib.
bool WriteDatabase(const std::string& folder, const std::string& name, bool withIndex = true) {
  DatabaseState state;
  CreateDatabaseOptions options;
  // Without the index, indexFlags is 0, but UpdateRecordIndexes is still called for each record.
  if (!withIndex) options.indexFlags = 0;
  if (CreateDatabase(nullptr, state, FromUtf8(folder + "/" + name + ".qib"), options) != 1) return false;
  RecordBuffer& b = state.buffers->scratch;
  for (int i = 1; i <= kRecords; ++i) {
    FillRecord(b, i);
    // Appends as the next record number. The number returned is the one that is indexed.
    int n = WriteRecord(nullptr, state, b, state.list.recordTotal + 1, 0);
    if (n <= 0) return false;
    UpdateRecordIndexes(state, b, nullptr, n, 0, true);
  }
  CloseDatabase(nullptr, state, kCloseNoQuestions);
  return true;
}

// One prepared database shared by the open and read benchmarks.
const std::string& PreparedFolder() {
  // The lambda runs once, on the first call, and both the open and the read benchmarks then use
  // its folder.
  static std::string folder = [] {
    std::string f = MakeTempDir();
    WriteDatabase(f, "Bench");
    return f;
  }();
  return folder;
}

// A static instance of this in BM_OpenDatabase is destroyed at program exit and removes the
// prepared folder then. The folder therefore outlives every benchmark that uses it.
struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(PreparedFolder(), ec);
  }
};

// range(0): 1 with the key index (author, keyword and duplicate-check keys), 0 without.
void BM_WriteRecordsWithIndex(benchmark::State& st) {
  // Each iteration writes into a new temporary folder. Making and removing the folder are paused,
  // so only writing, index upkeep and closing are timed.
  for (auto _ : st) {
    st.PauseTiming();
    std::string folder = MakeTempDir();
    st.ResumeTiming();
    bool ok = WriteDatabase(folder, "Write", st.range(0) != 0);
    st.PauseTiming();
    if (!ok) st.SkipWithError("write failed");
    std::error_code ec;
    fs::remove_all(folder, ec);
    st.ResumeTiming();
  }
  // Reports records written per second: with three iterations, 90,000 items.
  st.SetItemsProcessed(st.iterations() * kRecords);
}
// Exactly three iterations of each variant, argument 1 with the index and 0 without, because each
// one writes a whole database.
BENCHMARK(BM_WriteRecordsWithIndex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenDatabase(benchmark::State& st) {
  std::u16string path = FromUtf8(PreparedFolder() + "/Bench.qib");
  static Cleanup cleanup;
  for (auto _ : st) {
    DatabaseState state;
    state.file.chosenPath = path;
    // An open that succeeds with fewer or more than kRecords rows also counts as a failure.
    if (OpenDatabase(nullptr, state) != kOpenDatabase || state.list.listLength != kRecords)
      st.SkipWithError("open failed");
    st.PauseTiming();
    // With the clock paused, the reselect flag is cleared in the in-memory header before the files
    // are closed. Each iteration then opens again from a new DatabaseState.
    state.file.main.header.flags &= static_cast<uint8_t>(~kMainFlagReselect);
    CloseDatabaseFiles(state);
    st.ResumeTiming();
  }
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond);

void BM_ReadAllRecords(benchmark::State& st) {
  DatabaseState state;
  state.file.chosenPath = FromUtf8(PreparedFolder() + "/Bench.qib");
  if (OpenDatabase(nullptr, state) != kOpenDatabase) {
    st.SkipWithError("open failed");
    return;
  }
  // One buffer is reused for every read. DoNotOptimize on its end keeps each read from being
  // dropped.
  RecordBuffer& b = state.buffers->listRow;
  for (auto _ : st) {
    for (int r = 1; r <= kRecords; ++r) {
      if (ReadRecord(state, b, r) < 0) st.SkipWithError("read failed");
      benchmark::DoNotOptimize(b.end);
    }
  }
  // Items are records read: the iteration count times 30,000.
  st.SetItemsProcessed(st.iterations() * kRecords);
  CloseDatabaseFiles(state);
}
BENCHMARK(BM_ReadAllRecords)->Unit(benchmark::kMillisecond);

}  // namespace
