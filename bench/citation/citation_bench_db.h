// What the citation-pass benchmarks share: a generated 30,000-record database
// (every tenth record in Japanese), the citation numbers of a paper of 1,000
// citations (every fifth a repeat; bare, bracket and grouped marks), and the
// peak resident memory read from VmHWM.
#pragma once
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "storage/database.h"
#include "storage/recordstore.h"
#include "platform/text.h"

namespace qib::bench {

constexpr int kCitationRecords = 30000;
constexpr int kCitations = 1000;

struct CitationDatabase {
  BenchFolder folder;
  DatabaseState db;

  CitationDatabase() {
    CreateDatabaseOptions options;
    options.indexFlags = 0;
    CreateDatabase(nullptr, db, FromUtf8(folder.Native("Bench.qib")), options);
    RecordBuffer& b = db.buffers->scratch;
    for (int i = 1; i <= kCitationRecords; ++i) {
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
  }
};

// A paper of kCitations citations: `sentence` opens each piece, `mark(kind,
// number)` writes a mark (kind 0 bare, 1 bracket, 2 grouped: three marks) with
// numbers drawn in the order they appear, and `end` closes each piece.
inline std::string GenerateCitingText(const std::string& sentence, const std::string& end,
                                      const std::function<std::string(int, const std::function<std::string()>&)>& mark) {
  std::mt19937 rng(12345);
  std::vector<int> cited;
  std::function<std::string()> next = [&]() {
    int r;
    if (cited.size() >= 5 && cited.size() % 5 == 4) r = cited[rng() % cited.size()];
    else r = 1 + static_cast<int>(rng() % kCitationRecords);
    cited.push_back(r);
    return std::to_string(r);
  };
  std::string text;
  for (int c = 0; c < kCitations;) {
    text += sentence;
    const int kind = c % 3;
    text += mark(kind, next);
    c += kind == 2 ? 3 : 1;
    text += end;
  }
  return text;
}

inline long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace qib::bench
