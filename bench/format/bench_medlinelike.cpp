// 30,000 MEDLINE-like records (1-12 authors and 3-10 keywords from pools, titles and
// abstracts of realistic length): writing them into a new database with index
// upkeep as an import does, a three-key sort, formatting every record with the
// default list format read through the record store, and a three-term search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "format/citationformat.h"
#include "format/formatter.h"
#include "format/template.h"
#include "storage/database.h"
#include "storage/recordstore.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "retrieval/search.h"
#include "retrieval/sort.h"
#include "tests/storage/generated_records.h"

namespace {

using namespace qib;
// kRecords records are generated once and shared by the write, sort, format and search benchmarks.
constexpr int kRecords = 30000;

// The generator's Next is called once for each record, in order, and the list is built on the
// first call and kept.
const std::vector<testing::GeneratedRecord>& Generated() {
  static const auto records = [] {
    std::vector<testing::GeneratedRecord> list;
    testing::RecordGenerator generator;
    for (int i = 0; i < kRecords; ++i) list.push_back(generator.Next());
    return list;
  }();
  return records;
}

// Writes every generated record into a new database at folder/name.qib, leaving
// it open in `state`. False on a failed write.
bool WriteDatabase(DatabaseState& state, const std::string& folder, const std::string& name) {
  // The database goes to folder/name.qib. Any result from CreateDatabase other than 1 counts as
  // failure.
  if (CreateDatabase(nullptr, state, FromUtf8(folder + "/" + name + ".qib"), CreateDatabaseOptions{}) != 1)
    return false;
  RecordBuffer& b = state.buffers->scratch;
  // One index upkeep run covers the whole import. The record number returned by each write is
  // passed to the index update, and its result goes to the failure report, which raises the
  // message box hook.
  BeginIndexUpkeepRun(state);
  for (const testing::GeneratedRecord& g : Generated()) {
    ClearRecordBuffer(b, 1);
    SetRecordField(b, g.authors, kFieldAuthors);
    SetRecordField(b, g.title, kFieldTitle);
    SetRecordField(b, g.source, kFieldSource);
    SetRecordField(b, g.year, kFieldYear);
    SetRecordField(b, g.keywords, kFieldKeywords);
    SetRecordField(b, g.abstract, kFieldComment);
    int n = WriteRecord(nullptr, state, b, state.list.recordTotal + 1, 0);
    // On a failed write the database is left open, and the caller closes it.
    if (n <= 0) return false;
    ReportIndexUpkeepFailure(nullptr, state, UpdateRecordIndexes(state, b, nullptr, n, 0, true));
  }
  return true;
}

// One database written once and kept open for the reading benchmarks.
struct KeptDatabase {
  // The database is written only if the folder could be made, so ok stays false when there is no
  // folder.
  KeptDatabase() { ok = folder.ok() && WriteDatabase(state, folder.path(), "Kept"); }
  ~KeptDatabase() { CloseDatabase(nullptr, state, kCloseNoQuestions); }
  bench::BenchFolder folder;  // removed after the database is closed
  DatabaseState state;
  std::unique_ptr<RecordBuffer> reader = std::make_unique<RecordBuffer>();
  bool ok = false;
};

// Returns nullptr when the write failed, and each reading benchmark then skips. The static message
// box hook is declared before the database, so it outlives it.
KeptDatabase* Kept() {
  static ScriptedMessageBox boxes;
  static KeptDatabase db;
  return db.ok ? &db : nullptr;
}

void BM_MedlineWriteWithIndex(benchmark::State& st) {
  // Calling Generated() first keeps record generation out of the timed write.
  Generated();
  ScriptedMessageBox boxes;
  for (auto _ : st) {
    // Making the folder and the state happens with timing paused, and so does closing and removing
    // them afterwards, so only WriteDatabase is measured.
    st.PauseTiming();
    auto folder = std::make_unique<bench::BenchFolder>();
    auto state = std::make_unique<DatabaseState>();
    st.ResumeTiming();
    bool ok = folder->ok() && WriteDatabase(*state, folder->path(), "Write");
    st.PauseTiming();
    if (!ok) st.SkipWithError("write failed");
    CloseDatabase(nullptr, *state, kCloseNoQuestions);
    folder.reset();
    st.ResumeTiming();
  }
  // Counts every message box the scripted hook recorded during the run and reports the total under
  // this label.
  st.counters["index full messages"] = static_cast<double>(boxes.calls().size());
}
// The benchmark runs a single iteration, because each iteration builds a full 30,000-record
// database.
BENCHMARK(BM_MedlineWriteWithIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MedlineThreeKeySort(benchmark::State& st) {
  KeptDatabase* db = Kept();
  if (db == nullptr) return st.SkipWithError("database not written");
  SortKeyTable table;
  SortState sort;
  sort.keyRows[0] = 6;  // Year
  sort.keyRows[1] = 1;  // All Authors(Alphabet.)
  sort.keyRows[2] = 4;  // Author(s)
  std::vector<int32_t> ids(kRecords + 1);
  for (auto _ : st) {
    // The ids are reset to 0..kRecords before every timed sort, so no iteration sorts a list that
    // is already sorted.
    for (int i = 0; i <= kRecords; ++i) ids[i] = i;
    if (SortRecordList(nullptr, db->state, *db->reader, ids, SortRange(1, kRecords), sort, table, {}) != 0)
      st.SkipWithError("sort failed");
    benchmark::DoNotOptimize(ids.data());
  }
}
BENCHMARK(BM_MedlineThreeKeySort)->Unit(benchmark::kMillisecond);

void BM_MedlineFormatThroughStore(benchmark::State& st) {
  KeptDatabase* db = Kept();
  if (db == nullptr) return st.SkipWithError("database not written");
  FormatState formats;
  auto format = std::make_unique<CitationFormat>();
  InitCitationFormat(formats, format.get(), 0);
  auto output = std::make_unique<OutputState>();
  int n = CompileTemplate(output->Templates, SlotText(format->List.Command), 0, 0, false);
  FormatterContext context;
  std::u16string text;
  size_t total = 0;
  // The field mask is derived once from the compiled template items and passed to every read.
  const uint32_t fields = TemplateFieldBits(output->Templates.list[0].items.data(), n);
  for (auto _ : st) {
    // A new read-ahead state is made for each pass, so every pass starts from record 1 with
    // nothing carried over.
    RecordReadAhead ahead;
    for (int r = 1; r <= kRecords; ++r) {
      if (ReadRecordFields(db->state, *db->reader, r, fields, ahead) < 0)
        st.SkipWithError("read failed");
      text.clear();
      total += static_cast<size_t>(FormatRecord(context, *output, *db->reader, format->List, text,
                                                output->Templates.list[0].items.data(), n, r, r, true, false));
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_MedlineFormatThroughStore)->Unit(benchmark::kMillisecond);

void BM_MedlineThreeTermSearch(benchmark::State& st) {
  KeptDatabase* db = Kept();
  if (db == nullptr) return st.SkipWithError("database not written");
  SearchRequest request;
  const std::u16string text = u"A:Tanaka * Y>=2000 + K:Apoptosis";
  // The query is copied unit by unit into the request's text array.
  std::copy(text.begin(), text.end(), request.text);
  int hits = 0;
  for (auto _ : st) {
    hits = RunExpressionSearch(nullptr, db->state, *db->reader, request, SearchFieldChoice{}, nullptr);
    benchmark::DoNotOptimize(hits);
  }
  // The hit count reported is the one from the last iteration.
  st.counters["hits"] = hits;
}
BENCHMARK(BM_MedlineThreeTermSearch)->Unit(benchmark::kMillisecond);

}  // namespace
