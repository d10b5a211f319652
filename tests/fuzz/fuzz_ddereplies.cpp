// The client's readers of replies from another instance: the reply text, the
// record count and path, a multi-file search row, the index state of a
// RecordDiff reply, and a received record buffer (the input padded or cut to
// 37,112 bytes), which must read consistently or be refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "retrieval/ddeservice.h"
#include "retrieval/multifile.h"
#include "storage/recordbuffer.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  const std::u16string text = DdeReplyText(bytes);
  std::u16string path, title;
  const int count = ParseRecordCountReply(text, path);
  if (count < -1 || count > 99999 || path.size() > 260) abort();
  MultiFindResultEntry row;
  if (ParseMultiFindReply(text, row) && (row.hits < 0 || row.hits > 99999 || row.path.size() > 259)) abort();
  for (int keyLength : {16, 20, 26}) {
    const int flags = ParseIndexStateReply(text, u"A", title, keyLength);
    if (flags < -2 || flags > 0x102A || title.size() > 255) abort();
  }
  std::vector<uint8_t> image(kRecordBufferBytes, 0);
  std::copy_n(data, std::min<size_t>(size, kRecordBufferBytes), image.begin());
  auto buffer = std::make_unique<RecordBuffer>();
  if (UnpackRecordBuffer(std::span<const uint8_t, kRecordBufferBytes>(image.data(), kRecordBufferBytes), *buffer) ==
      0) {
    for (int field = 0; field < kFieldCount; ++field) (void)GetFieldText(*buffer, field);
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "count", fuzz::Utf16Bytes(u"    4/t/A.qib"));
  fuzz::WriteSeed(folder, "row", fuzz::Utf16Bytes(u"R32767/t/A.qib"));
  fuzz::WriteSeed(folder, "state", fuzz::Utf16Bytes(u"RAKSUMB"));
  auto b = fuzz::MakeRecord({{kFieldAuthors, u"Smith J."}, {kFieldTitle, u"Gene regulation"}});
  std::vector<uint8_t> packed(kRecordBufferBytes);
  PackRecordBuffer(*b, std::span<uint8_t, kRecordBufferBytes>(packed.data(), kRecordBufferBytes));
  fuzz::WriteSeed(folder, "record", packed);
}
