// A record-plug-in command over 30,000 selected records of a generated database
// (a plug-in swapping the case of every Title, so each run rewrites every record
// through the record store and the index upkeep), beside the plain loop that does
// the same rewrite with ReadRecord and SaveRecordIfChanged.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_folder.h"
#include "import/recordplugins.h"
#include "platform/progress.h"
#include "storage/fields.h"
#include "storage/recordstore.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

constexpr int kRecords = 30000;

// The generated database with every record selected, in list order.
fixture::Database* SelectedDatabase() {
  // Built on the first call and shared by both benchmarks below; if the fixture cannot be made,
  // this and every later call return null.
  static fixture::Database* db = [] {
    fixture::Database* d = fixture::KeptGeneratedDatabase(kRecords, 17);
    if (d == nullptr) return d;
    DatabaseState& state = d->state();
    ListWholeDatabase(nullptr, state);
    RecordList& list = state.list;
    int tail = 0;
    // Rows run from 1 to listLength in list order, and each record number is linked after the
    // previous one, with tail carrying the last link, so the current chain ends up holding every
    // listed record.
    for (int row = 1; row <= list.listLength; ++row) tail = AppendToChain(list.CurrentChain(), tail, list.order[row]);
    // The selection's count is set to match the chain just built, so the selected count and the
    // chained rows agree.
    list.selectedCount = list.selections[list.currentSelection].count = list.listLength;
    return d;
  }();
  return db;
}

std::u16string SwapCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    // Only ASCII letters change, by the 32 that separates 'a' from 'A': "Cell" becomes "cELL", and
    // any other character, such as 'ü', is left as it is.
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return out;
}

void BM_PlainRewriteLoop(benchmark::State& state) {
  fixture::Database* db = SelectedDatabase();
  if (db == nullptr) {
    state.SkipWithError("fixture database not created");
    return;
  }
  DatabaseState& database = db->state();
  auto record = std::make_unique<RecordBuffer>();
  auto saved = std::make_unique<RecordBuffer>();
  int written = 0;
  for (auto _ : state) {
    written = 0;
    const std::vector<int16_t>& chain = database.list.CurrentChain();
    for (int row = 1; row <= database.list.listLength; ++row) {
      const int n = database.list.order[static_cast<size_t>(row)];
      // Rows that are not in the chain are skipped.
      if (!IsInChain(chain, n)) continue;
      // A failed read ends the pass early, so written then comes out below the record count.
      if (ReadRecord(database, *record, n) < 0) break;
      *saved = *record;
      SetRecordField(*record, SwapCase(GetFieldText(*record, kFieldTitle)), kFieldTitle);
      // Swapping twice gives the original back, so each iteration flips every Title again and
      // every pass still has a change to save.
      if (SaveRecordIfChanged(nullptr, database, *record, *saved, n, false, 0) == 1) ++written;
    }
  }
  // Only the last iteration's count is reported.
  state.counters["records"] = written;
}
BENCHMARK(BM_PlainRewriteLoop)->Unit(benchmark::kMillisecond);

void BM_RecordPluginCommand(benchmark::State& state) {
  fixture::Database* db = SelectedDatabase();
  bench::BenchFolder folder;
  if (db == nullptr || !folder.ok()) {
    state.SkipWithError("fixture database not created");
    return;
  }
  std::filesystem::create_directories(folder.Native("Plugin"));
  const std::string library = folder.Native("Plugin/Swap.so");
  // The library is copied into a Plugin subfolder of the folder that becomes programFolder below.
  std::filesystem::copy_file(QIB_BENCH_PLUGIN, library);
  ::chmod(library.c_str(), 0755);
  // Every chooser request is answered with the fixed answer {0, false, false}, so no dialog is
  // shown.
  SetPluginChooserHook([](WindowHandle, const PluginChooserRequest&) { return PluginChooserAnswer{0, false, false}; });
  RecordPluginContext context;
  context.env.programFolder = FromUtf8(folder.path());
  context.env.settingsFile = FromUtf8(folder.Native("Qib.ini"));
  // The mass-change warning is always accepted, so no prompt can stop the run.
  context.massChangeWarning = [] { return true; };
  DatabaseState& database = db->state();
  auto saved = std::make_unique<RecordBuffer>();
  int written = 0;
  for (auto _ : state) {
    written = RunRecordPlugin(context, database, database.buffers->scratch, *saved, 0, kRecordPluginOther);
  }
  // The empty hook set here replaces the scripted chooser, so later benchmarks in the process do
  // not get its answer.
  SetPluginChooserHook({});
  // Only the last iteration's count is checked, and it must equal kRecords.
  if (written != kRecords) state.SkipWithError("not every record was rewritten");
  state.counters["records"] = written;
}
BENCHMARK(BM_RecordPluginCommand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qib
