// Import speed: 30,000 generated MEDLINE records (about 97 MB, fixed seed), 300
// of them repeating an earlier record's authors, title, journal, volume, pages
// and date, imported with exclude-duplicates on into a new database whose index
// holds author and duplicate-check keys, through the engine's step loop without
// the timer: 29,700 records written.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_folder.h"
#include "storage/database.h"
#include "settings/folders.h"
#include "import/importengine.h"
#include "platform/filedialog.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "tests/xorshift.h"

namespace {

using namespace qib;

constexpr int kRecords = 30000;
constexpr int kRepeats = 300;

using Random = testing::XorShift;

const char* const kWords[] = {"cell",     "protein", "analysis", "patients", "clinical", "gene",   "expression",
                              "response", "model",   "tissue",   "receptor", "signal",   "therapy", "study",
                              "human",    "mouse",   "binding",  "activity", "effects",  "growth"};

std::string Words(Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kWords[r.Below(20)];
  }
  return s;
}

struct Head {
  std::string au, ti, ta, vi, pg, dp;
};

Head MakeHead(Random& r, int i) {
  Head h;
  int authors = 1 + r.Below(6);
  for (int a = 0; a < authors; ++a) {
    h.au += "AU  - Author" + std::to_string(i) + "x" + std::to_string(a) + " " + char('A' + r.Below(26)) + "\n";
  }
  h.ti = "TI  - " + Words(r, 8 + r.Below(8)) + " " + std::to_string(i) + ".\n";
  h.ta = "TA  - J " + std::string(kWords[r.Below(20)]) + " Res\n";
  h.vi = "VI  - " + std::to_string(1 + r.Below(90)) + "\n";
  int first = 1 + r.Below(900);
  h.pg = "PG  - " + std::to_string(first) + "-" + std::to_string((first + 5 + r.Below(20)) % 100) + "\n";
  h.dp = "DP  - " + std::to_string(1980 + r.Below(44)) + " Jan\n";
  return h;
}

// The file, written once into a folder of this run's own (removed at exit), so
// that runs side by side never share it.
const std::string& MedlineFile() {
  static const bench::BenchFolder folder;
  static const std::string path = [] {
    std::string p = folder.Native("medline.txt");
    std::ofstream out(p, std::ios::binary);
    Random r;
    std::vector<Head> heads;
    heads.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      bool repeat = i % 100 == 50;  // 300 repeats, each of an earlier record
      Head h = repeat ? heads[static_cast<size_t>(r.Below(i - 1))] : MakeHead(r, i);
      heads.push_back(h);
      std::string rec = "PMID- " + std::to_string(10000000 + i) + "\nOWN - NLM\nSTAT- MEDLINE\n" + h.vi +
                        "IP  - " + std::to_string(1 + r.Below(12)) + "\n" + h.dp + h.ti + h.pg + "AB  - ";
      std::string abstract = Words(r, 220 + r.Below(40));
      for (size_t k = 0; k < abstract.size(); k += 78) rec += (k ? "      " : "") + abstract.substr(k, 78) + "\n";
      rec += "AD  - Department of " + Words(r, 3) + ", University.\n" + h.au + "LA  - eng\nPT  - Journal Article\n" +
             h.ta + "JT  - Journal of " + Words(r, 4) + "\n";
      int mesh = 8 + r.Below(10);
      for (int m = 0; m < mesh; ++m) rec += "MH  - " + Words(r, 1 + r.Below(3)) + "/" + Words(r, 1) + "\n";
      for (int m = 0; m < 12; ++m) rec += "RN  - 0 (" + Words(r, 3) + ")\n";
      rec += "EDAT- 2002/09/17 10:00\nMHDA- 2003/06/07 05:00\nPST - ppublish\nSO  - J. 2002;3(3):296-302.\n\n";
      out << rec;
    }
    return p;
  }();
  return path;
}

// mode: kModeContinuous stores every record; kModeTestRead parses and counts only.
void RunImport(benchmark::State& state, int mode) {
  const std::u16string file = FromUtf8(MedlineFile());
  int64_t written = 0;
  size_t shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto made = std::make_unique<bench::BenchFolder>();
    if (!made->ok()) {
      state.SkipWithError("no temporary folder");
      return;
    }
    const std::string& folder = made->path();
    {
      ScriptedMessageBox boxes;
      ScriptedFileDialog files;
      files.Choose(file);
      DatabaseState db;
      CreateDatabaseOptions options;
      options.indexFlags = kIndexAuthors | kIndexVerify;
      CreateDatabase(nullptr, db, FromUtf8(folder + "/Bench.qib"), options);
      FolderState folders;
      folders.settingsFolder = FromUtf8(folder);
      folders.settingsFile = FromUtf8(folder + "/Qib.ini");
      folders.documentFolder = folders.settingsFolder;
      ImportOptions importOptions;
      importOptions.excludeDuplicates = 1;
      UntaggedLayout layout;
      ImportContext context;
      context.db = &db;
      context.folders = &folders;
      context.options = &importOptions;
      context.layout = &layout;
      int passes = 0;
      context.dialogs.setImport = [mode, &passes](ImportContext&, ImportRun& run) {
        run.target = kTargetTagged;
        run.mode = mode;
        return ++passes == 1 ? 1 : 0;  // a test read is not repeated
      };
      state.ResumeTiming();
      written = ImportRecords(context);
      state.PauseTiming();
      shown = boxes.calls().size();
      CloseDatabaseFiles(db);
    }
    made.reset();
    state.ResumeTiming();
  }
  state.counters["written"] = static_cast<double>(written);
  state.counters["boxes"] = static_cast<double>(shown);  // 1: only the count was shown
}

void BM_ImportThirtyThousandMedlineRecords(benchmark::State& state) { RunImport(state, kModeContinuous); }
BENCHMARK(BM_ImportThirtyThousandMedlineRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reader alone: the same file test-read (parsed and counted, nothing stored).
void BM_TestReadThirtyThousandMedlineRecords(benchmark::State& state) { RunImport(state, kModeTestRead); }
BENCHMARK(BM_TestReadThirtyThousandMedlineRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
