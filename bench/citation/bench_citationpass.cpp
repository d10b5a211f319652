// The whole citation pass over a generated paper of 1,000 citations (bare,
// bracket and grouped marks, a fifth of them repeats) against a generated
// 30,000-record database: processed paper, reference list and citation log,
// once numbered (F-num) and once by author and year with the list sorted by
// first author and year (F-ay). Peak resident memory is read from VmHWM, reset
// after the set-up.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "bench/citation/citation_bench_db.h"
#include "format/citationformat.h"
#include "citation/referencelist.h"
#include "citation/textpass.h"
#include "platform/scripted_hooks.h"

namespace {

using namespace qib;

struct Setup {
  bench::CitationDatabase data;
  std::string paper;

  Setup() {
    // Marks appended piece by piece, so the numbers are drawn in the order they appear.
    paper = bench::GenerateCitingText(
        "Some sentence of the paper that discusses earlier work ", ".\r\n",
        [](int kind, const std::function<std::string()>& next) {
          std::string m;
          switch (kind) {
            case 0:
              m += '#';
              m += next();
              break;
            case 1:
              m += "[#";
              m += next();
              m += " Smith J, 1990]";
              break;
            default:
              m += '#';
              m += next();
              m += ", #";
              m += next();
              m += ", [#";
              m += next();
              m += " x]";
              break;
          }
          return m;
        });
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void RunPass(benchmark::State& state, bool authorYear) {
  Setup& s = Shared();
  ScriptedMessageBox quiet;
  FormatState base;
  InitCitationFormat(base, nullptr, 1);
  bench::ResetPeak();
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
    SortState sort = s.data.db.order.sort;
    CitationOutputFile processed, log;
    processed.path = FromUtf8(s.data.folder.Native("paper2.txt"));
    log.path = FromUtf8(s.data.folder.Native("paper2.log"));
    processed.file.Open(processed.path, FileOpen::kCreateAlways);
    log.file.Open(log.path, FileOpen::kCreateAlways);
    CitationLog citationLog;
    citationLog.file = &log;
    citationLog.on = true;
    TextPassContext context;
    context.database = &s.data.db;
    context.record = &s.data.db.buffers->scratch;
    context.formats = formats.get();
    context.format = format.get();
    context.sortState = &sort;
    context.log = &citationLog;
    TextPassFiles files;
    files.paperPath = FromUtf8(s.data.folder.Native("paper.txt"));
    files.paper = s.paper;
    files.processed = &processed;
    files.list = &processed;
    entries = RunPlainTextCitationPass(context, files);
    if (authorYear && entries > 0) CheckCitationLogWarnings(citationLog, entries);
    benchmark::DoNotOptimize(entries);
  }
  state.counters["citations"] = entries;
  state.counters["peak_MB"] = static_cast<double>(bench::PeakKb()) / 1024.0;
}

void BM_CitationPassNumbered(benchmark::State& state) { RunPass(state, false); }
void BM_CitationPassAuthorYearSorted(benchmark::State& state) { RunPass(state, true); }
BENCHMARK(BM_CitationPassNumbered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CitationPassAuthorYearSorted)->Unit(benchmark::kMillisecond);

}  // namespace
