// The text-line readers over a file taken from the input: the byte-order-mark
// test, then every line through the byte reader (ANSI, ASCII or UTF-8) or the
// UTF-16 reader, with a room and escape mode chosen by the first input byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {
constexpr int kLineLimit = 1 << 20;  // a guard: every line but the last consumes input
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::string native = fuzz::Scratch().Native("lines.txt");
  fuzz::WriteFile(native, data + 1, size - 1);
  File file;
  if (file.OpenNative(native, FileOpen::kRead) < 0) return 0;
  TextEncoding encoding;
  switch (mode & 3) {
    case 0: encoding.code = kTextEncodingAnsi; break;
    case 1: encoding.code = kTextEncodingAnsi; encoding.ascii = true; break;
    case 2: encoding.code = kTextEncodingUtf8; break;
    default: encoding.code = kTextEncodingUtf16; break;
  }
  const bool unicodeRequired = (mode & 4) != 0;
  const bool keepTab = (mode & 8) != 0;
  const int room = (mode & 0x10) ? 1 + (mode >> 5) * 7 : 2000;  // short rooms cut lines
  if (CheckTextFileEncoding(nullptr, file, unicodeRequired, encoding) < 0) return 0;
  LineReaderState state;
  ResetLineReader(state);
  if (encoding.code == kTextEncodingUtf16) {
    std::vector<char16_t> line(static_cast<size_t>(room));
    for (int n = 0; n < kLineLimit; ++n) {
      int r = ReadTextLineUtf16(state, file, line.data(), room, keepTab);
      if (r < 0) break;  // the end, or a control character: the caller stops reading
      if (r >= room) std::abort();  // never more than room - 1 units
      if (r >= 0) (void)EncodeAnsi(std::u16string_view(line.data(), static_cast<size_t>(r)));
    }
  } else {
    std::vector<char> line(static_cast<size_t>(room));
    for (int n = 0; n < kLineLimit; ++n) {
      int r = ReadTextLineAnsi(state, file, line.data(), room, keepTab, encoding);
      if (r < 0) break;
      if (r >= room) std::abort();
      if (r >= 0) {
        std::string_view bytes(line.data(), static_cast<size_t>(r));
        std::u16string text;
        if (encoding.code == kTextEncodingUtf8) text = DecodeUtf8(bytes);
        else if (encoding.ascii) WidenAscii(bytes, text);
        else text = DecodeAnsi(bytes);
      }
    }
  }
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  std::string ansi = EncodeAnsi(u"TY  - JOUR\r\nAU  - \u5c71\u7530 \u592a\u90ce\r\nTI  - A\\tB\\nC \\\\ end\r\n\x1a");
  std::string utf8 = "\xEF\xBB\xBF" + EncodeUtf8(u"PMID- 123\nAU  - M\u00fcller K\rTI  - \u00e9t\u00e9\n");
  std::vector<uint8_t> utf16 = {0xFF, 0xFE};
  auto more = fuzz::Utf16Bytes(u"%A Smith J\r\n%T \u5c71\u7530\\n\r\n\U0001F600 end");
  utf16.insert(utf16.end(), more.begin(), more.end());
  fuzz::WriteSeed(folder, "ansi", std::string(1, '\x00') + ansi);
  fuzz::WriteSeed(folder, "ascii-short", std::string(1, '\x31') + ansi);
  fuzz::WriteSeed(folder, "utf8", std::string(1, '\x02') + utf8);
  std::vector<uint8_t> u16 = {0x0F};
  u16.insert(u16.end(), utf16.begin(), utf16.end());
  fuzz::WriteSeed(folder, "utf16", u16);
}
