// The untagged and CSV reader: the first byte chooses the separator kind and the
// field order, the rest is CP932 text read record by record to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "import/importrun.h"
#include "platform/codepage.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Set before the size check, so it is in force for every input.
  fuzz::QuietMessageBoxes();
  if (size < 1) return 0;
  static const char16_t* const kOrders[4] = {u"DATSYKCLGRMNU", u"DATJVIPY", u"ATG?SY", u"DAJVPKC"};
  auto run = std::make_unique<ImportRun>();
  auto record = std::make_unique<RecordBuffer>();
  InitImportTagTable(run->tags);
  InitImportMethod(run->method, run->tags, u"", DefaultSeparatorTexts());
  // Bits 4 to 6 give the source option and bits 0 to 1 give the separator. The seed byte 0x05
  // gives separator 1, order "DATJVIPY" and option 0.
  run->method.sourceOption = (data[0] >> 4) & 7;
  run->readerSeparator = data[0] & 3;
  run->readerOrder = kOrders[(data[0] >> 2) & 3];
  run->record = record.get();
  run->source.kind = kSourceClipboard;
  run->source.clipboard = DecodeAnsi(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  // The cap ends the run even if the reader never returns a negative value or kReadEnd.
  for (int i = 0; i < 100000; ++i) {
    int flags = ParseUntaggedRecord(*run);
    if (flags < 0 || (flags & kReadEnd)) break;
    // A field longer than its capacity aborts, which the fuzzer reports as a crash.
    for (int f = 0; f < kFieldCount; ++f)
      if (GetFieldText(*record, f).size() > static_cast<size_t>(kFieldCapacity[f])) std::abort();
  }
  std::u16string out;
  // Only the first 20000 units reach the CSV converter. Its output must stay within the 1000
  // limit, both in the returned value and in the actual length.
  std::u16string line = run->source.clipboard.substr(0, 20000);
  if (ConvertCsvLine(line, out, 1000) > 1000 || out.size() > 1000) std::abort();
  (void)UnescapeFieldText(line);
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "csv", std::string("\x03", 1) +
                                     "05/01/23,\"Smith, J\",\"A \"\"quoted\"\" word\",,1999\n,,,\n");
  fuzz::WriteSeed(folder, "tab", std::string("\x05", 1) + "05/01/23\tSmith J\tA title\tJ Biol\t12\t\t123-5\t1999\n");
  fuzz::WriteSeed(folder, "newline", std::string("\x00", 1) + "05/01/23\nA\nT\nS\n1999\n\n2005-01-23\nB\nT2\n");
}
