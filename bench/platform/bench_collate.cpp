// Speed of the key comparisons on author and keyword keys like those of the key
// index: single comparisons, and sorting 30000 keys as a list sort does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/collate.h"

namespace {

std::vector<std::u16string> MakeKeys(size_t count) {
  static const std::u16string kSurnames[] = {
      u"Smith",  u"Johnson", u"Müller", u"García", u"O'Brien", u"Tanaka",  u"Suzuki", u"van der Berg",
      u"Lee",    u"Kim",     u"Nguyen", u"Schmidt", u"Dvořák", u"Smith-Jones", u"Yamamoto", u"Ivanov"};
  static const std::u16string kJapanese[] = {u"山田 太郎", u"鈴木 一郎", u"佐藤 花子", u"高橋 健", u"ﾀﾅｶ ﾋﾛｼ",
                                             u"たなか ひろし", u"田中 博"};
  static const std::u16string kKeywords[] = {u"cell cycle", u"apoptosis", u"gene expression", u"T-cell",
                                             u"NF-kappaB", u"p53",        u"免疫",            u"がん"};
  // The fixed seed gives the same keys on every run, and rng() % 3 picks one of three kinds of
  // key.
  std::mt19937 rng(42);
  std::vector<std::u16string> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::u16string k;
    switch (rng() % 3) {
      case 0:
        // A surname, a space and one initial, as in "Smith J"; half the time a second initial
        // follows, giving "Smith JK".
        k = kSurnames[rng() % std::size(kSurnames)] + u" " + static_cast<char16_t>(u'A' + rng() % 26);
        if (rng() % 2) k += static_cast<char16_t>(u'A' + rng() % 26);
        break;
      case 1:
        k = kJapanese[rng() % std::size(kJapanese)];
        break;
      default:
        k = kKeywords[rng() % std::size(kKeywords)];
        // Half the keywords get a second one appended, which can be the same keyword again.
        if (rng() % 2) k += u" " + kKeywords[rng() % std::size(kKeywords)];
        break;
    }
    keys.push_back(std::move(k));
  }
  return keys;
}

void BM_CompareTextNoCase(benchmark::State& state) {
  const auto keys = MakeKeys(4096);
  size_t i = 0;
  for (auto _ : state) {
    // Both indexes are masked with 4095 to wrap inside the 4096 keys; for i = 1 keys[1] is
    // compared with keys[8].
    benchmark::DoNotOptimize(qib::CompareTextNoCase(keys[i & 4095], keys[(i * 7 + 1) & 4095]));
    ++i;
  }
}
BENCHMARK(BM_CompareTextNoCase);

void BM_CompareTextNoCaseSharedPrefix(benchmark::State& state) {
  const std::u16string a = u"Smith-Jones AB, Tanaka H: gene expression in T-cells";
  // The two texts differ only in the case of one letter near the end, so the comparison walks
  // nearly the whole shared prefix.
  const std::u16string b = u"Smith-Jones AB, Tanaka H: gene expression in t-cells";
  for (auto _ : state) benchmark::DoNotOptimize(qib::CompareTextNoCase(a, b));
}
BENCHMARK(BM_CompareTextNoCaseSharedPrefix);

// The comparator is a template argument, so both comparisons sort through the same code, and a
// negative result is taken as less-than.
template <int (*Compare)(std::u16string_view, std::u16string_view)>
void BM_Sort30000(benchmark::State& state) {
  const auto keys = MakeKeys(30000);
  for (auto _ : state) {
    // Each sort starts from a fresh copy of the same unsorted keys, and the copy is timed along
    // with the sort.
    auto copy = keys;
    std::sort(copy.begin(), copy.end(), [](const auto& x, const auto& y) { return Compare(x, y) < 0; });
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK_TEMPLATE(BM_Sort30000, qib::CompareTextNoCase)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Sort30000, qib::CompareText)->Unit(benchmark::kMillisecond);

}  // namespace
