// Source reform over a whole database: 30,000 generated Journal records, half of
// whose Sources ("J Biol 1998;12(3):123-5") the template `J Y{;}V{:}P|{;}E`
// rewrites (to "J Biol 12:123-125" and the Year), half already short and left
// alone, reformed without confirmation and saved through the record store. Beside
// it the plain loop the reform is measured against: every record read, the same
// half given a new Source and saved with SaveRecordIfChanged.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "import/sourcereform.h"
#include "storage/blockfile.h"
#include "storage/fields.h"
#include "storage/recordstore.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

constexpr int kRecords = 30000;

std::u16string LongSource(int n) {
  return u"J Biol " + FromUtf8(std::to_string(1980 + n % 40)) + u";" + FromUtf8(std::to_string(1 + n % 300)) + u"(" +
         FromUtf8(std::to_string(1 + n % 12)) + u"):" + FromUtf8(std::to_string(100 + n % 800)) + u"-" +
         FromUtf8(std::to_string(n % 10));
}

std::u16string ShortSource(int n) {
  return u"J Chem " + FromUtf8(std::to_string(1 + n % 300)) + u":" + FromUtf8(std::to_string(100 + n % 800)) + u"-" +
         FromUtf8(std::to_string(900 + n % 99));
}

// Records 1, 3, 5, ... hold a long Source, the others a short one.
fixture::Database* ReformDatabase() {
  static ScriptedMessageBox boxes;
  static std::unique_ptr<fixture::Database> db;
  if (db) return db->ok() ? db.get() : nullptr;
  std::vector<fixture::Record> records = fixture::GenerateRecords(kRecords, 17);
  for (int i = 0; i < kRecords; ++i) records[static_cast<size_t>(i)].source = i % 2 == 0 ? LongSource(i) : ShortSource(i);
  db = std::make_unique<fixture::Database>(records);
  if (db->ok()) ListWholeDatabase(nullptr, db->state());
  return db->ok() ? db.get() : nullptr;
}

// Puts the long Sources back where a run rewrote them.
bool RestoreLongSources(fixture::Database& db) {
  DatabaseState& state = db.state();
  auto buffer = std::make_unique<RecordBuffer>();
  auto old = std::make_unique<RecordBuffer>();
  for (int record = 1; record <= kRecords; record += 2) {
    if (ReadRecord(state, *buffer, record) < 0) return false;
    *old = *buffer;
    SetRecordField(*buffer, std::u16string_view(LongSource(record - 1)), kFieldSource);
    if (SaveRecordIfChanged(nullptr, state, *buffer, *old, record, false, 0) < 0) return false;
  }
  FlushBlockFile(state.file.main);
  FlushBlockFile(state.file.overflow);
  return true;
}

void BM_ReformAllSources(benchmark::State& state) {
  fixture::Database* db = ReformDatabase();
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  SourceReformState reform;
  const std::u16string_view templateText = u"J Y{;}V{:}P|{;}E";
  if (ParseSourceTemplate(reform.compiled, &templateText, 3, 0) < 0) {
    state.SkipWithError("template not compiled");
    return;
  }
  auto scratch = std::make_unique<RecordBuffer>();
  auto row = std::make_unique<RecordBuffer>();
  int reformed = 0;
  for (auto _ : state) {
    reformed = ReformSourcesOfSelection(nullptr, reform, db->state(), db->state().list, *scratch, *row, true);
    state.PauseTiming();
    if (!RestoreLongSources(*db)) state.SkipWithError("restore failed");
    state.ResumeTiming();
  }
  state.counters["reformed"] = reformed;
}
BENCHMARK(BM_ReformAllSources)->Unit(benchmark::kMillisecond)->Iterations(5);

// The plain loop: every record read, every other one given a new Source and saved.
void BM_PlainReadSaveLoop(benchmark::State& state) {
  fixture::Database* db = ReformDatabase();
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  DatabaseState& database = db->state();
  auto buffer = std::make_unique<RecordBuffer>();
  auto old = std::make_unique<RecordBuffer>();
  bool shortForm = true;
  int saved = 0;
  for (auto _ : state) {
    saved = 0;
    BeginIndexUpkeepRun(database);
    for (int position = 1; position <= database.list.listLength; ++position) {
      const int record = database.list.order[static_cast<size_t>(position)];
      if (ReadRecord(database, *buffer, record) < 0) {
        state.SkipWithError("read failed");
        return;
      }
      *old = *buffer;
      if (record % 2 == 0) continue;
      const std::u16string source = shortForm ? u"J Biol 12:123-125" : LongSource(record - 1);
      SetRecordField(*buffer, std::u16string_view(source), kFieldSource);
      if (SaveRecordIfChanged(nullptr, database, *buffer, *old, record, false, 0) == 1) ++saved;
    }
    FlushBlockFile(database.file.main);
    FlushBlockFile(database.file.overflow);
    shortForm = !shortForm;
  }
  if (!shortForm && !RestoreLongSources(*db)) state.SkipWithError("restore failed");
  state.counters["saved"] = saved;
}
BENCHMARK(BM_PlainReadSaveLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace qib
