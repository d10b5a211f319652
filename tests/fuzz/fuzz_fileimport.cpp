// A file import end to end: the input is written to a file, and the file is read
// under each choice the encoding box can be left at (Shift-JIS, UTF-16, ASCII,
// UTF-8): the byte-order-mark and UTF-8 test (CheckTextFileEncoding), the line
// reader, and the MEDLINE reader (the default tagged method) and the CSV reader,
// record by record to the end. Checked: the encoding a choice ends in follows
// the marks and the UTF-8 test on the bytes in hand (fed whole and in pieces),
// so the Shift-JIS, UTF-16 and ASCII choices read UTF-8 text alike, and every
// field of every record stays within its capacity.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/linereader.h"
#include "import/importrun.h"
#include "import/taggedreader.h"
#include "import/untaggedreader.h"
#include "platform/codepage.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

const TextEncoding kChoices[] = {{kTextEncodingAnsi, false},
                                 {kTextEncodingUtf16, false},
                                 {kTextEncodingAnsi, true},
                                 {kTextEncodingUtf8, false}};

// A run with the program's default MEDLINE method, or one that reads CSV.
std::unique_ptr<ImportRun> MakeRun(bool csv, RecordBuffer& record, ImportOptions& options) {
  auto run = std::make_unique<ImportRun>();
  InitImportTagTable(run->tags);
  run->separators = DefaultSeparatorTexts();
  InitImportMethod(run->method, run->tags, u"", run->separators);
  ImportSettings settings;
  settings.tags = DefaultImportTags();
  settings.authorToComma = settings.keywordToComma = u";";
  ApplyImportSettings(settings, run->method);
  run->positional = CopyMethodToTagTable(run->method, run->tags);
  run->target = csv ? kTargetUntagged : kTargetTagged;
  run->readerSeparator = csv ? kUntaggedCsv : kUntaggedNewline;
  run->readerOrder = u"DATSYK";
  run->record = &record;
  run->options = &options;
  run->source.kind = kSourceFile;
  ClearImportRecord(*run);
  return run;
}

// The encoding a choice must end in for a file whose test passed.
TextEncoding Expected(const TextEncoding& choice, const uint8_t* data, size_t size, bool utf8Text) {
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return {kTextEncodingUtf16, false};
  if (choice.code == kTextEncodingUtf8 || utf8Text) return {kTextEncodingUtf8, false};
  return {kTextEncodingAnsi, choice.ascii};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  const std::string native = fuzz::Scratch().Native("import.txt");
  fuzz::WriteFile(native, data, size);

  // The UTF-8 test on the bytes in hand, whole and in pieces whose sizes the
  // bytes themselves choose: one answer.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool utf8Text = IsUtf8Text(bytes);
  Utf8TextScan pieces;
  for (size_t i = 0; i < size;) {
    const size_t n = std::min<size_t>(1 + data[i] % 19, size - i);
    pieces.Feed(data + i, n);
    i += n;
  }
  if (!HasUtf8ByteOrderMark(bytes) && pieces.IsUtf8Text() != utf8Text) std::abort();

  auto record = std::make_unique<RecordBuffer>();
  ImportOptions options;
  for (const TextEncoding& choice : kChoices) {
    for (bool csv : {false, true}) {
      std::unique_ptr<ImportRun> run = MakeRun(csv, *record, options);
      if (run->source.file.OpenNative(native, FileOpen::kRead) < 0) return 0;
      run->source.reader.Reset();
      run->source.encoding = choice;
      if (CheckTextFileEncoding(nullptr, run->source.file, false, run->source.encoding) < 0) {
        // Only a file shorter than two bytes or with a broken UTF-8 mark fails the test.
        if (size >= 2 && !(data[0] == 0xEF && data[1] == 0xBB)) std::abort();
        continue;
      }
      const TextEncoding want = Expected(choice, data, size, utf8Text);
      if (run->source.encoding.code != want.code || run->source.encoding.ascii != want.ascii) std::abort();
      for (int i = 0; i < 100000; ++i) {
        const int flags = csv ? ParseUntaggedRecord(*run) : ParseTaggedRecord(*run);
        if (flags < 0 || (flags & kReadEnd)) break;
        if (!csv && !(flags & kReadRecord)) std::abort();  // neither a record nor the end
        for (int f = 0; f < kFieldCount; ++f)
          if (GetFieldText(*record, f).size() > static_cast<size_t>(kFieldCapacity[f])) std::abort();
      }
    }
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  const std::u16string medline =
      u"PMID- 1\r\nTI  - Études sur la société: naïve café crème\r\n      à Kraków\r\nAU  - Wörmann B\r\n"
      u"AU  - Kamińska M\r\nDP  - 2020\r\nTA  - Zeitschrift für Ärzte\r\nVI  - 1\r\nPG  - 1-2\r\n\r\n"
      u"PMID- 2\r\nTI  - 学会の研究\r\nAU  - 山田太郎\r\n\r\n";
  const std::u16string csv =
      u"Date,Authors,Title,Source,Year,Keywords\r\n"
      u"05/01/23,\"Wörmann B, Kamińska M\",\"Études sur la société: naïve café crème\",Zeitschrift für Ärzte 1:1-2,"
      u"2020,\r\n05/02/01,山田太郎,\"表計算ソフトの\"\"能力\"\"評価\",,1999,\"肝臓, 免疫\"\r\n";
  const std::u16string japanese =
      u"PMID- 3\r\nTI  - 環境DNA分析によるｱﾕ生息場の評価 ﾃｽﾄｱ 燿の研究\r\nAU  - 宮園誠二\r\nDP  - 2021\r\n\r\n";
  const std::string mark = "\xEF\xBB\xBF";
  auto stray = [](std::string text) { return text.insert(text.find("na\xC3\xAFve") + 5, "\xE9"); };
  auto utf16 = [](std::u16string_view text) {
    std::vector<uint8_t> out = {0xFF, 0xFE};
    const std::vector<uint8_t> units = fuzz::Utf16Bytes(text);
    out.insert(out.end(), units.begin(), units.end());
    return out;
  };
  fuzz::WriteSeed(folder, "medline-utf8", EncodeUtf8(medline));
  fuzz::WriteSeed(folder, "medline-utf8-mark", mark + EncodeUtf8(medline));
  fuzz::WriteSeed(folder, "medline-utf8-stray", stray(EncodeUtf8(medline)));
  fuzz::WriteSeed(folder, "medline-utf16", utf16(medline));
  fuzz::WriteSeed(folder, "medline-sjis", EncodeAnsi(japanese));
  fuzz::WriteSeed(folder, "csv-utf8", EncodeUtf8(csv));
  fuzz::WriteSeed(folder, "csv-utf8-mark", mark + EncodeUtf8(csv));
  fuzz::WriteSeed(folder, "csv-utf8-stray", stray(EncodeUtf8(csv)));
  fuzz::WriteSeed(folder, "csv-utf16", utf16(csv));
  fuzz::WriteSeed(folder, "csv-sjis", EncodeAnsi(csv));
}
