// Line readers over a generated 50 MB text in a temporary folder: Shift-JIS
// (CP932 pairs, trail bytes 0x5C, escapes, CR LF), UTF-8 and UTF-16 with its mark.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "core/linereader.h"
#include "platform/file.h"
#include "platform/text.h"

namespace qib {
namespace {

// 50 × 1024 × 1024 = 52,428,800 bytes. Each file is filled with whole groups of lines until it
// reaches at least this size, so it ends slightly past the limit and always on a complete group.
constexpr size_t kTextBytes = 50u * 1024 * 1024;
// One line buffer of this many units is allocated, and the same figure is passed to every read as
// the room available.
constexpr int kRoom = 16384;  // the import readers' line room

// The three files, made once and removed at exit.
class Corpus {
 public:
  // If no folder could be made, the three paths stay empty, and ReadAll skips with "corpus not
  // written".
  Corpus() {
    if (!folder_.ok()) return;
    // 表 95 5C and ソ 83 5C end in a backslash byte; 学会 8A 77 89 EF.
    const std::string sjis_lines[] = {
        "PMID- 12345678\r\n",
        "TI  - \x8a\x77\x89\xef\x95\x5c\x83\x5c\x83\x74\x83\x67 study of line readers in reference managers\r\n",
        "AU  - Yamada T\r\n",
        "AB  - A long abstract line with a tab escape \\t and more text to make it realistic; "
        "\x95\x5c\x8e\xa6\x82\xcc\x8c\xa4\x8b\x86 results were consistent across 30000 records.\r\n",
        "SO  - J Jpn Soc 12(3):345-678, 2001\r\n",
        "\r\n",
    };
    // The UTF-8 and UTF-16 files are both built from these lines. Only the Shift-JIS file uses the
    // byte lines above.
    const std::u16string wide_lines[] = {
        u"PMID- 12345678\r\n",
        u"TI  - 学会表ソフト study of line readers in reference managers\r\n",
        u"AU  - Yamada T\r\n",
        u"AB  - A long abstract line with a tab escape \\t and more text to make it realistic; "
        u"表示の研究 results were consistent across 30000 records.\r\n",
        u"SO  - J Jpn Soc 12(3):345-678, 2001\r\n",
        u"\r\n",
    };
    // The UTF-16 text starts with the bytes FF FE, which are counted toward its size. Every later
    // unit is written low byte first to match.
    std::string sjis, utf8, utf16 = "\xff\xfe";
    while (sjis.size() < kTextBytes) {
      for (const auto& l : sjis_lines) sjis += l;
    }
    while (utf8.size() < kTextBytes) {
      for (const auto& l : wide_lines) utf8 += ToUtf8(l);
    }
    while (utf16.size() < kTextBytes) {
      for (const auto& l : wide_lines) {
        for (char16_t c : l) {
          // Each char16_t is split into its low byte and then its high byte. For example, u'P'
          // (0x0050) becomes 50 00.
          utf16 += static_cast<char>(c & 0xFF);
          utf16 += static_cast<char>(c >> 8);
        }
      }
    }
    sjis_ = Write("sjis.txt", sjis);
    utf8_ = Write("utf8.txt", utf8);
    utf16_ = Write("utf16.txt", utf16);
  }
  const std::u16string& sjis() const { return sjis_; }
  const std::u16string& utf8() const { return utf8_; }
  const std::u16string& utf16() const { return utf16_; }

 private:
  std::u16string Write(const char* name, const std::string& bytes) {
    std::u16string path = FromUtf8(folder_.Native(name));
    // A failed write returns an empty path, and ReadAll turns that into a skip instead of an open
    // failure.
    return WriteFileAtomic(path, bytes) == kFileOk ? path : std::u16string();
  }
  bench::BenchFolder folder_;
  std::u16string sjis_, utf8_, utf16_;
};

// The corpus is built on the first call, so the three files are written only when a line-reader
// benchmark first runs. The folder and files are removed when the static is destroyed at exit.
const Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

// Reads the whole file line by line per iteration; `read_line` reads one line.
template <typename Unit, typename ReadLine>
void ReadAll(benchmark::State& state, const std::u16string& path, TextEncoding encoding, bool unicode,
             ReadLine read_line) {
  if (path.empty()) {
    state.SkipWithError("corpus not written");
    return;
  }
  // This one buffer is reused for every line of every iteration.
  std::vector<Unit> line(kRoom);
  LineReaderState reader;
  int64_t bytes = 0, lines = 0;
  for (auto _ : state) {
    File file;
    if (file.Open(path, FileOpen::kRead) != kFileOk) {
      state.SkipWithError("open failed");
      return;
    }
    // Each iteration opens the file again, so the reader state is reset to match the fresh file.
    ResetLineReader(reader);
    TextEncoding enc = encoding;
    // The check works on a copy of the encoding, so each iteration starts from the value the
    // benchmark passed in.
    CheckTextFileEncoding(nullptr, file, unicode, enc);
    while (read_line(reader, file, line.data(), enc) >= 0) ++lines;
    // File sizes are summed over the iterations, which lets SetBytesProcessed report a throughput.
    bytes += file.Size();
  }
  state.SetBytesProcessed(bytes);
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
}

// ByteLine and WideLine share one signature, so ReadAll can take either one. The wide version
// ignores the encoding.
int ByteLine(LineReaderState& reader, File& file, char* line, const TextEncoding& enc) {
  return ReadTextLineAnsi(reader, file, line, kRoom, false, enc);
}

int WideLine(LineReaderState& reader, File& file, char16_t* line, const TextEncoding&) {
  return ReadTextLineUtf16(reader, file, line, kRoom, false);
}

void BM_ReadTextLineAnsi_ShiftJis(benchmark::State& state) {
  ReadAll<char>(state, TheCorpus().sjis(), TextEncoding{kTextEncodingAnsi, false}, false, ByteLine);
}
BENCHMARK(BM_ReadTextLineAnsi_ShiftJis)->Unit(benchmark::kMillisecond);

void BM_ReadTextLineAnsi_Utf8(benchmark::State& state) {
  ReadAll<char>(state, TheCorpus().utf8(), TextEncoding{kTextEncodingUtf8, false}, false, ByteLine);
}
BENCHMARK(BM_ReadTextLineAnsi_Utf8)->Unit(benchmark::kMillisecond);

void BM_ReadTextLineUtf16(benchmark::State& state) {
  // For UTF-16 the encoding starts as a default value, and unicode is true for the encoding check.
  ReadAll<char16_t>(state, TheCorpus().utf16(), TextEncoding{}, true, WideLine);
}
BENCHMARK(BM_ReadTextLineUtf16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qib
