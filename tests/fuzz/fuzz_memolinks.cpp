// Memo text from the input through the link-line reader: the links read, each
// link's kind and next unique name, and the Memo edits that add and remove links,
// which must keep the Memo within its field.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/links.h"
#include "storage/fields.h"
#include "storage/recordbuffer.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string memo;
  for (size_t i = 0; i + 1 < size; i += 2) memo += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  const std::vector<std::u16string> links = ReadMemoLinks(memo);
  if (links.size() > static_cast<size_t>(kMaxMemoLinks)) __builtin_trap();
  static RecordBuffer record;
  ClearRecordBuffer(record, 1);
  SetRecordField(record, memo, kFieldMemo);
  for (const auto& link : links) {
    if (link.empty() || link.size() > kMaxLinkUnits) __builtin_trap();
    (void)IsWebLink(link);
    (void)NextUniqueName(link);
    const size_t before = GetFieldText(record, kFieldMemo).size();
    if (AddLinkToMemo(record, link) == 1 && GetFieldText(record, kFieldMemo).size() >= kMemoLinkRoom) __builtin_trap();
    RemoveLinkFromMemo(record, link);
    if (GetFieldText(record, kFieldMemo).size() > before + 1000) __builtin_trap();
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  const std::u16string memo =
      u"LINK:Test00007.pdf\r\nhttp://example.org/a\r\nHTTP://no.link\r\nlink:C:\\Docs\\paper\r\nnote\r\nLINK:";
  fuzz::WriteSeed(folder, "memo", fuzz::Utf16Bytes(memo));
}
