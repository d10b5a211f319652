// The journal-name dictionary's search as the pick dialog runs it on every
// keystroke: a two-letter text that fills all 200 result slots of a generated
// 30,000-entry dictionary (keys: full name, abbreviation and one further key per
// entry). Goal: under 2 ms a keystroke.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "platform/text.h"
#include "storage/dictionary.h"

namespace {

using namespace qib;

// Number of generated entries; the search and look-up benchmarks share them.
constexpr int kEntries = 30000;

// Members are destroyed in reverse order, so the open files and the cache go before the folder
// object whose path they were built from.
struct Dictionary {
  bench::BenchFolder folder;
  NodeCache cache;
  DictionaryFiles files;
  // ok is set only when WriteDictionaryFiles and OpenDictionaryFiles both return 0, and each
  // benchmark checks it before using the files.
  bool ok = false;
};

Dictionary& Generated() {
  // A function-local static is initialised once, on the first call. Both benchmarks share one
  // generated dictionary, and because each calls Generated() before its timing loop, the build is
  // never timed.
  static std::unique_ptr<Dictionary> d = [] {
    auto made = std::make_unique<Dictionary>();
    static const char* words[] = {"Journal", "Annals", "Archives", "Reviews", "Letters", "Acta", "Clinical",
                                  "Molecular", "Cellular", "Biological", "Medical", "Research", "Science",
                                  "Applied", "International", "European", "American", "Japanese"};
    static const char* abbreviations[] = {"J", "Ann", "Arch", "Rev", "Lett", "Acta", "Clin", "Mol", "Cell",
                                          "Biol", "Med", "Res", "Sci", "Appl", "Int", "Eur", "Am", "Jpn"};
    // A fixed seed produces the same 30,000 names on every run, so timings can be compared between
    // runs.
    std::mt19937 rng(7);
    std::vector<DictionarySourceEntry> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      std::string full, abbreviation;
      for (int w = 0; w < 4; ++w) {
        // A single index picks both the word and its abbreviation, so the two arrays must stay in
        // step at 18 entries each. For example, k = 6 adds "Clinical" to the full name and "Clin"
        // to the abbreviation.
        int k = static_cast<int>(rng() % 18);
        full += (w ? " " : "") + std::string(words[k]);
        abbreviation += (w ? " " : "") + std::string(abbreviations[k]);
      }
      char number[16];
      // The appended " i" makes each full name and abbreviation unique; entry 2000 gets " 2000"
      // after its four words.
      std::snprintf(number, sizeof number, " %d", i);
      // The third key is the abbreviation without the number, so entries that drew the same four
      // words share it.
      entries.push_back({FromUtf8(full + number), FromUtf8(abbreviation + number), {FromUtf8(abbreviation)}});
    }
    const std::u16string base = FromUtf8(made->folder.Native("Qib"));
    // The && short-circuits, so the files are opened only after writing them returned 0.
    made->ok = WriteDictionaryFiles(base + u".dic", base + u".dix", entries) == 0 &&
               OpenDictionaryFiles(made->files, made->cache, base) == 0;
    return made;
  }();
  return *d;
}

void BM_DictionaryTwoLetterSearch(benchmark::State& state) {
  Dictionary& d = Generated();
  if (!d.ok) {
    state.SkipWithError("no dictionary");
    return;
  }
  // One search object is allocated outside the loop and reused by every iteration, so the
  // allocation is not timed.
  auto search = std::make_unique<DictionarySearch>();
  for (auto _ : state) {
    int hits = SearchDictionary(nullptr, d.files, *search, u"ac");
    // Each iteration must fill all kDictionarySlots results, or the run is reported as an error.
    if (hits != kDictionarySlots) state.SkipWithError("the slots were not filled");
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_DictionaryTwoLetterSearch)->Unit(benchmark::kMillisecond);

void BM_DictionaryLookUpJournalName(benchmark::State& state) {
  Dictionary& d = Generated();
  if (!d.ok) {
    state.SkipWithError("no dictionary");
    return;
  }
  std::u16string out;
  // The same out string is reused by every look-up.
  for (auto _ : state) benchmark::DoNotOptimize(LookUpJournalName(d.files, u"Clinical Molecular Acta Science 2000", out));
}
BENCHMARK(BM_DictionaryLookUpJournalName)->Unit(benchmark::kMicrosecond);

}  // namespace
