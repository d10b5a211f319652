// Parsing 30,000 MEDLINE records of one batch reply into plug-in records: the
// record splitter, the parser and the conversion into the wide record, as Litgrab
// runs them for every record it hands the host.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "import/pluginrecord.h"
#include "plugins/common/eutils.h"
#include "plugins/common/medline.h"

namespace {

std::string ThirtyThousandRecords() {
  std::ifstream in(std::string(QIB_REAL_DATA) + "/medline/bioruby__20146148_modified.medline", std::ios::binary);
  std::string record((std::istreambuf_iterator<char>(in)), {});
  while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.pop_back();
  std::string batch;
  batch.reserve((record.size() + 2) * 30000);
  for (int i = 0; i < 30000; ++i) batch += "\n" + record + "\n";
  return batch;
}

void BM_ParseMedlineBatch(benchmark::State& state) {
  const std::string batch = ThirtyThousandRecords();
  qib::PluginRecordBlock narrow;
  for (auto _ : state) {
    state.PauseTiming();  // the reply arrives in the batch block; copying it is not the parser's work
    qib::lit::DownloadState download;
    download.hits = download.batchSize = download.left = 30000;
    download.batch = batch;
    state.ResumeTiming();
    download.position = 1;  // past the reply's leading line feed, as a downloaded batch starts
    qib::lit::MedlineParserState parser;
    parser.options = 0xFF;
    std::string record;
    int parsed = 0;
    for (int r = 0; r != qib::lit::kRecordLast && r != qib::lit::kRecordsDone;) {
      r = qib::lit::TakeBatchRecord(download, record);
      narrow.Clear();
      parsed += qib::lit::ParseMedlineRecord(parser, record, narrow.record());
    }
    if (parsed != 30000) state.SkipWithError(("records lost: " + std::to_string(parsed)).c_str());
    benchmark::DoNotOptimize(parsed);
  }
  state.SetItemsProcessed(state.iterations() * 30000);
}
BENCHMARK(BM_ParseMedlineBatch)->Unit(benchmark::kMillisecond);

}  // namespace
