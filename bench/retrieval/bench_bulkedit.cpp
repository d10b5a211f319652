// The whole-database duplicate check over 30,000 generated records holding 300
// duplicate pairs (every pair answered OK by script), and a replace of a word in
// 10,000 Titles through the record store and the index upkeep.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "retrieval/bulkedit.h"
#include "retrieval/duplicatecheck.h"
#include "storage/fields.h"
#include "storage/recordstore.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

constexpr int kRecords = 30000;
constexpr int kPairs = 300;
constexpr int kReplaced = 10000;

// The generated records, then copies of the first 300, each written with its
// index keys as the record window writes them; kept until the program ends.
fixture::Database* KeyedDatabase() {
  static ScriptedMessageBox boxes;
  static std::unique_ptr<fixture::Database> db;
  if (db) return db->ok() ? db.get() : nullptr;
  std::vector<fixture::Record> records = fixture::GenerateRecords(kRecords - kPairs, 11);
  for (int i = 0; i < kPairs; ++i) records.push_back(records[static_cast<size_t>(i) * 90]);
  db = std::make_unique<fixture::Database>(std::vector<fixture::Record>{});
  DatabaseState& state = db->state();
  RecordBuffer& buffer = db->buffer();
  for (const fixture::Record& record : records) {
    const int number = db->Add(record);
    if (number <= 0 || ReadRecord(state, buffer, number) < 0) return nullptr;
    buffer.changed = kAllFieldsChanged;
    UpdateRecordIndexes(state, buffer, nullptr, number, 0, true);
    buffer.changed = 0;
  }
  FlushBlockFile(state.file.main);
  ListWholeDatabase(nullptr, state);
  return db->ok() ? db.get() : nullptr;
}

void BM_CheckAllDuplicates(benchmark::State& state) {
  fixture::Database* db = KeyedDatabase();
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  const VerifyAllDialog okToEvery = [](WindowHandle, DatabaseState&, int, int) { return kVerifyAllOk; };
  int pairs = 0;
  int marked = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckAllDuplicates(nullptr, db->state(), 0x1, okToEvery, pairs, marked));
  }
  state.counters["pairs"] = pairs;
  state.counters["marked"] = marked;
  state.counters["records"] = db->state().list.listLength;
}
BENCHMARK(BM_CheckAllDuplicates)->Unit(benchmark::kMillisecond);

void BM_ReplaceInTenThousandTitles(benchmark::State& state) {
  fixture::Database* db = KeyedDatabase();
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  DatabaseState& database = db->state();
  for (int position = 1; position <= kReplaced; ++position) database.list.marks[database.list.order[position]] |= 0x2;
  ReplaceState forth;
  forth.field = kFieldTitle;
  forth.search = u"cells";
  forth.replacement = u"cellz";
  ReplaceState back = forth;
  std::swap(back.search, back.replacement);
  bool there = true;
  int written = 0;
  for (auto _ : state) {
    written = RunReplace(nullptr, database, there ? forth : back, 0x2, nullptr);
    there = !there;
  }
  state.counters["written"] = written;
}
BENCHMARK(BM_ReplaceInTenThousandTitles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qib
