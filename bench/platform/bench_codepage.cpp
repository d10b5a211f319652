// Speed of the CP932 conversions on mixed Japanese and Latin text, as the line
// readers and exporters convert it.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/codepage.h"

namespace {

// The line is repeated until the text holds at least units code units, so the result can overshoot
// by up to one line; it mixes kanji, half-width katakana and accented Latin.
std::u16string SampleText(size_t units) {
  const std::u16string line = u"山田 太郎, Smith J. 免疫学会誌 (2024) 12:345-67; ｶﾀｶﾅ Müller\r\n";
  std::u16string text;
  while (text.size() < units) text += line;
  return text;
}

void BM_EncodeAnsi(benchmark::State& state) {
  const std::u16string text = SampleText(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(qib::EncodeAnsi(text));
  // Two bytes are counted for each UTF-16 unit of input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_EncodeAnsi);

void BM_DecodeAnsi(benchmark::State& state) {
  // The decoder is fed the encoder's own output, so it gets the bytes a round trip produces.
  const std::string bytes = qib::EncodeAnsi(SampleText(1 << 20));
  for (auto _ : state) benchmark::DoNotOptimize(qib::DecodeAnsi(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeAnsi);

void BM_DecodeAnsiShortLines(benchmark::State& state) {
  // A single short tagged line, so per-call overhead weighs more than in the 1 MiB cases.
  const std::string line = qib::EncodeAnsi(u"AU  - 山田 太郎");
  for (auto _ : state) benchmark::DoNotOptimize(qib::DecodeAnsi(line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_DecodeAnsiShortLines);

}  // namespace
