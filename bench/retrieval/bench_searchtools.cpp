// The index listing (layout 0, display numbers) of 20,000 records with author
// and keyword keys, and the found-records list's last page after End over a
// search of 30,000 hits.
#include <benchmark/benchmark.h>

#include <string>

#include "retrieval/indexlistup.h"
#include "retrieval/recordlists.h"
#include "retrieval/searchmemory.h"
#include "platform/file.h"
#include "storage/recordstore.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

// 20,000 generated records with two keywords each, their author and keyword keys
// in the index; made once per program.
fixture::Database* KeyedDatabase() {
  static ScriptedMessageBox boxes;
  static fixture::Database* db = [] {
    std::vector<fixture::Record> records = fixture::GenerateRecords(20000, 11);
    for (size_t i = 0; i < records.size(); ++i)
      records[i].keywords = u"topic" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"; area" +
                            std::u16string(1, static_cast<char16_t>(u'a' + i % 7));
    auto* made = new fixture::Database(records);
    RecordBuffer& buffer = made->buffer();
    for (int n = 1; n <= made->state().list.recordTotal; ++n) {
      if (ReadRecord(made->state(), buffer, n) < 0) return static_cast<fixture::Database*>(nullptr);
      buffer.changed = kAllFieldsChanged;
      UpdateRecordIndexes(made->state(), buffer, nullptr, n, 0, true);
    }
    return made;
  }();
  return db;
}

void BM_IndexListingLayout0(benchmark::State& state) {
  fixture::Database* db = KeyedDatabase();
  if (db == nullptr || !db->ok()) {
    state.SkipWithError("fixture database not created");
    return;
  }
  IndexListingOptions options;
  options.recordIds = false;
  IndexListingCounts counts;
  std::u16string text;
  for (auto _ : state) {
    BuildIndexListing(nullptr, db->state(), options, text, counts);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["keys"] = static_cast<double>(counts.keys);
  state.counters["entries"] = static_cast<double>(counts.entries);
  state.counters["characters"] = static_cast<double>(text.size());
}
BENCHMARK(BM_IndexListingLayout0)->Unit(benchmark::kMillisecond);

// The same listing written to a new file in the ANSI code page, as the command does.
void BM_IndexListingToFile(benchmark::State& state) {
  fixture::Database* db = KeyedDatabase();
  if (db == nullptr || !db->ok()) {
    state.SkipWithError("fixture database not created");
    return;
  }
  IndexListingOptions options;
  options.recordIds = false;
  IndexListingCounts counts;
  const std::u16string path = FromUtf8((db->folder() / "listing.txt").string());
  for (auto _ : state) {
    RemoveFile(path);
    benchmark::DoNotOptimize(WriteIndexListing(nullptr, db->state(), options, path, TextEncoding{}, nullptr, counts));
  }
  state.counters["entries"] = static_cast<double>(counts.entries);
}
BENCHMARK(BM_IndexListingToFile)->Unit(benchmark::kMillisecond);

void BM_FoundListLastPage(benchmark::State& state) {
  fixture::Database* db = fixture::KeptGeneratedDatabase(30000, 7);
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  RecordList& list = db->state().list;
  for (int n = 1; n <= list.recordTotal; ++n) list.marks[n] |= 1;  // search 1: every record
  const int hits = list.listLength;
  constexpr int kLines = 30;
  std::vector<int> rows;
  for (auto _ : state) {
    // End: the top row becomes hits - lines + 1, and the page is walked.
    rows = RecordListRowPositions(list, 1, hits - kLines + 1, kLines);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["hits"] = hits;
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_FoundListLastPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qib
