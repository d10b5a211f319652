// Formatting 30,000 records with the default list format ("A: T. S,Y\n" in list
// mode), as a reference list or an export does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "format/citationformat.h"
#include "format/formatter.h"
#include "format/template.h"
#include "storage/recordbuffer.h"

namespace {

constexpr int kRecords = 30000;

// Builds the decimal digits by putting each one in front of the others, so 305 goes "5", "05",
// "305". Because the loop is do-while, 0 becomes "0".
std::u16string Number(int n) {
  std::u16string s;
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n > 0);
  return s;
}

// The records live only in memory, with no database behind them. Every tenth record, counting from
// i = 0, gets Japanese authors.
std::vector<std::unique_ptr<qib::RecordBuffer>> MakeRecords() {
  std::vector<std::unique_ptr<qib::RecordBuffer>> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    auto r = std::make_unique<qib::RecordBuffer>();
    qib::ClearRecordBuffer(*r, 1);
    if (i % 10 == 0) {
      qib::SetRecordField(*r, u"山田太郎、鈴木花子、佐藤一郎", qib::kFieldAuthors);
    } else {
      qib::SetRecordField(*r, u"Smith JD, Brown FHC, Lee K" + Number(i) + u", Tanaka H", qib::kFieldAuthors);
    }
    qib::SetRecordField(*r, u"Cell growth and division in record " + Number(i) + u".", qib::kFieldTitle);
    // The source has a double space, volume i % 300 and pages 1000 + i to 1010 + i. For example, i
    // = 301 gives "J Biol  Chem 1(3): 1301-1311".
    qib::SetRecordField(*r, u"J Biol  Chem " + Number(i % 300) + u"(3): " + Number(1000 + i) + u"-" +
                                Number(1010 + i),
                        qib::kFieldSource);
    qib::SetRecordField(*r, Number(1950 + i % 70), qib::kFieldYear);
    records.push_back(std::move(r));
  }
  return records;
}

void BM_FormatRecord30000(benchmark::State& state) {
  // The records are built on the first run and kept for every later call, so building them is
  // never timed.
  static const auto records = MakeRecords();
  qib::FormatState formats;
  qib::CitationFormat format;
  qib::InitCitationFormat(formats, &format, 0);
  auto output = std::make_unique<qib::OutputState>();
  // The returned n is the item count of the compiled template in list[0], and it is passed to
  // every FormatRecord call.
  int n = qib::CompileTemplate(output->Templates, qib::SlotText(format.List.Command), 0, 0, false);
  qib::FormatterContext context;
  std::u16string text;
  std::size_t total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      text.clear();
      // The record number passed is 1-based (i + 1). Each call's return value is added to the
      // total.
      total += static_cast<std::size_t>(qib::FormatRecord(context, *output, *records[static_cast<std::size_t>(i)],
                                                          format.List, text, output->Templates.list[0].items.data(),
                                                          n, i + 1, i + 1, true, false));
    }
    benchmark::DoNotOptimize(total);
  }
  // kIsRate divides records × iterations by the elapsed time, so the counter reports records per
  // second.
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(kRecords) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormatRecord30000)->Unit(benchmark::kMillisecond);

}  // namespace
