// The 37,112-byte record buffer that another instance sends: unpacked, every field
// read, packed again, and the packed form must unpack to the same buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::array<uint8_t, kRecordBufferBytes> in, out;
  in.fill(0);
  std::memcpy(in.data(), data, std::min(size, in.size()));
  auto buffer = std::make_unique<RecordBuffer>();
  if (UnpackRecordBuffer(in, *buffer) < 0) return 0;
  for (int f = 0; f < kFieldCount; ++f) (void)GetFieldText(*buffer, f);
  PackRecordBuffer(*buffer, out);
  auto again = std::make_unique<RecordBuffer>();
  if (UnpackRecordBuffer(out, *again) < 0) std::abort();  // what we send must be readable
  for (int f = 0; f < kFieldCount; ++f)
    if (GetFieldText(*buffer, f) != GetFieldText(*again, f)) std::abort();
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  auto buffer = std::make_unique<RecordBuffer>();
  ClearRecordBuffer(*buffer, 1);
  SetRecordField(*buffer, u"Smith J, Brown A (Ed) Lee K", kFieldAuthors);
  SetRecordField(*buffer, u"A title (In) A book", kFieldTitle);
  SetRecordField(*buffer, u"J Biol Chem 12(3): 45-67.", kFieldSource);
  SetRecordField(*buffer, u"1998", kFieldYear);
  SetRecordField(*buffer, u"Humans; Mice", kFieldKeywords);
  SetRecordField(*buffer, u"\u5c71\u7530\u592a\u90ce", kFieldMemo);
  std::array<uint8_t, kRecordBufferBytes> bytes{};
  PackRecordBuffer(*buffer, bytes);
  // Trailing zeros add nothing: the target pads a short input with them.
  size_t used = bytes.size();
  while (used > 0 && bytes[used - 1] == 0) --used;
  fuzz::WriteSeed(folder, "record", std::vector<uint8_t>(bytes.begin(), bytes.begin() + used));
}
