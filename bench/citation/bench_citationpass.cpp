// The whole citation pass over a generated paper of 1,000 citations (bare,
// bracket and grouped marks, a fifth of them repeats) against a generated
// 30,000-record database: processed paper, reference list and citation log,
// once numbered (F-num) and once by author and year with the list sorted by
// first author and year (F-ay). Peak resident memory is read from VmHWM, reset
// after the set-up.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_folder.h"
#include "format/citationformat.h"
#include "citation/referencelist.h"
#include "citation/textpass.h"
#include "storage/database.h"
#include "storage/recordstore.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"

namespace {

using namespace qib;

constexpr int kRecords = 30000;
constexpr int kCitations = 1000;

struct Setup {
  bench::BenchFolder folder;
  DatabaseState db;
  std::string paper;

  Setup() {
    CreateDatabaseOptions options;
    options.indexFlags = 0;
    CreateDatabase(nullptr, db, FromUtf8(folder.Native("Bench.qib")), options);
    RecordBuffer& b = db.buffers->scratch;
    for (int i = 1; i <= kRecords; ++i) {
      std::u16string n = FromUtf8(std::to_string(i));
      ClearRecordBuffer(b, 1);
      if (i % 10 == 0) {
        SetRecordField(b, u"山田 太郎" + n + u", 鈴木 花子", kFieldAuthors);
        SetRecordField(b, u"日本語の題名 " + n, kFieldTitle);
      } else {
        SetRecordField(b, u"Smith J" + n + u", Jones K, Lee " + n, kFieldAuthors);
        SetRecordField(b, u"A study of case " + n, kFieldTitle);
      }
      SetRecordField(b, u"J Biol Chem " + n + u"(3): 45-67.", kFieldSource);
      SetRecordField(b, FromUtf8(std::to_string(1950 + i % 70)), kFieldYear);
      WriteRecord(nullptr, db, b, db.list.recordTotal + 1, 0);
    }
    // 1,000 citations: every fifth cites a record cited before; marks come bare,
    // in brackets and in groups of three.
    std::mt19937 rng(12345);
    std::vector<int> cited;
    auto next = [&]() {
      int r;
      if (cited.size() >= 5 && cited.size() % 5 == 4) r = cited[rng() % cited.size()];
      else r = 1 + static_cast<int>(rng() % kRecords);
      cited.push_back(r);
      return std::to_string(r);
    };
    std::string text;
    for (int c = 0; c < kCitations;) {
      text += "Some sentence of the paper that discusses earlier work ";
      // Appended piece by piece, so the numbers are drawn in the order they appear.
      switch (c % 3) {
        case 0:
          text += '#';
          text += next();
          ++c;
          break;
        case 1:
          text += "[#";
          text += next();
          text += " Smith J, 1990]";
          ++c;
          break;
        default:
          text += '#';
          text += next();
          text += ", #";
          text += next();
          text += ", [#";
          text += next();
          text += " x]";
          c += 3;
          break;
      }
      text += ".\r\n";
    }
    paper = text;
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void RunPass(benchmark::State& state, bool authorYear) {
  Setup& s = Shared();
  ScriptedMessageBox quiet;
  FormatState base;
  InitCitationFormat(base, nullptr, 1);
  ResetPeak();
  int entries = 0;
  for (auto _ : state) {
    auto formats = std::make_unique<FormatState>(base);
    auto format = std::make_unique<CitationFormat>(base.CurrentFormat);
    if (authorYear) {
      format->Text.Numbering = 0;
      format->Text.CiteOption = 2;
      format->List.Numbering = 0;
      format->SortRequired = 1;
      format->SortState[kSortWordTarget1] = 3;  // first author
      format->SortState[kSortWordTarget2] = 6;  // year
      format->SortState[kSortWordTarget3] = 0;
    } else {
      format->Text.Numbering = 1;
      format->Text.NumberType = 9;
      format->Text.CiteOption = 6;
      format->List.Numbering = 1;
      format->List.NumberType = 2;
    }
    SortState sort = s.db.order.sort;
    CitationOutputFile processed, log;
    processed.path = FromUtf8(s.folder.Native("paper2.txt"));
    log.path = FromUtf8(s.folder.Native("paper2.log"));
    processed.file.Open(processed.path, FileOpen::kCreateAlways);
    log.file.Open(log.path, FileOpen::kCreateAlways);
    CitationLog citationLog;
    citationLog.file = &log;
    citationLog.on = true;
    TextPassContext context;
    context.database = &s.db;
    context.record = &s.db.buffers->scratch;
    context.formats = formats.get();
    context.format = format.get();
    context.sortState = &sort;
    context.log = &citationLog;
    TextPassFiles files;
    files.paperPath = FromUtf8(s.folder.Native("paper.txt"));
    files.paper = s.paper;
    files.processed = &processed;
    files.list = &processed;
    entries = RunPlainTextCitationPass(context, files);
    if (authorYear && entries > 0) CheckCitationLogWarnings(citationLog, entries);
    benchmark::DoNotOptimize(entries);
  }
  state.counters["citations"] = entries;
  state.counters["peak_MB"] = static_cast<double>(PeakKb()) / 1024.0;
}

void BM_CitationPassNumbered(benchmark::State& state) { RunPass(state, false); }
void BM_CitationPassAuthorYearSorted(benchmark::State& state) { RunPass(state, true); }
BENCHMARK(BM_CitationPassNumbered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CitationPassAuthorYearSorted)->Unit(benchmark::kMillisecond);

}  // namespace
