// The RTF citation pass over a generated RTF paper of 1,000 citations (bare,
// bracket and grouped marks, a fifth of them repeats, Japanese text in hex
// escapes between them) against a generated 30,000-record database, numbered
// (F-num): the processed paper with the list before its last brace, and the
// log. Peak resident memory is read from VmHWM, reset after the set-up.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "bench/citation/citation_bench_db.h"
#include "citation/rtfpass.h"
#include "format/citationformat.h"
#include "platform/scripted_hooks.h"

namespace {

using namespace qib;

struct Setup {
  bench::CitationDatabase data;
  std::string paper;

  Setup() {
    paper = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
            "{\\f1\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}\\pard\\plain ";
    // "日本語の文" in hex escapes before each mark, a paragraph after it.
    paper += bench::GenerateCitingText(
        "Some sentence of the paper {\\b that} discusses \\'93\\'fa\\'96\\'7b\\'8c\\'ea\\'82\\'cc\\'95\\'b6 ",
        ".\\par\r\n", [](int kind, const std::function<std::string()>& next) {
          switch (kind) {
            case 0: return "#" + next();
            case 1: return "[#" + next() + " Smith J, 1990]";
            default: {
              std::string m = "#" + next();
              m += ", #" + next();
              m += ", [#" + next() + " x]";
              return m;
            }
          }
        });
    paper += "}";
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_RtfCitationPassNumbered(benchmark::State& state) {
  Setup& s = Shared();
  ScriptedMessageBox quiet;
  FormatState base;
  InitCitationFormat(base, nullptr, 1);
  bench::ResetPeak();
  int entries = 0;
  for (auto _ : state) {
    auto formats = std::make_unique<FormatState>(base);
    auto format = std::make_unique<CitationFormat>(base.CurrentFormat);
    format->Text.Numbering = 1;
    format->Text.NumberType = 9;
    format->Text.CiteOption = 6;
    format->List.Numbering = 1;
    format->List.NumberType = 2;
    SortState sort = s.data.db.order.sort;
    CitationOutputFile processed, log;
    processed.path = FromUtf8(s.data.folder.Native("paper2.rtf"));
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
    context.outputFonts = [](WindowHandle, OutputFontDialogData&) { return 1; };
    TextPassFiles files;
    files.paperPath = FromUtf8(s.data.folder.Native("paper.rtf"));
    files.paper = s.paper;
    files.processed = &processed;
    files.list = &processed;
    files.kind = kPaperRtf;
    entries = RunRichTextCitationPass(context, files);
    benchmark::DoNotOptimize(entries);
  }
  state.counters["citations"] = entries;
  state.counters["peak_MB"] = static_cast<double>(bench::PeakKb()) / 1024.0;
}
BENCHMARK(BM_RtfCitationPassNumbered)->Unit(benchmark::kMillisecond);

}  // namespace
