// The RTF writer and the export wrap on any record text: style runs cover the
// text in order, the RTF written is 7-bit (every other byte escaped), and the
// wrap ends and keeps every character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/exportformat.h"
#include "format/rtfwriter.h"
#include "platform/codepage.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

// The first byte sets the options and the rest is the text as UTF-16LE. Bit 0 declares Greek, bit
// 1 turns double-byte output off, and bit 2 is handed to the writer. Bits 3 and up give the wrap
// width, 1 + (flags >> 3) % 40, which is 1 to 32, and bits 5 to 7 give the indent in steps of 6.
// For example, 0x4a gives width 10 and indent 12.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  std::u16string text = fuzz::Utf16(data + 1, size - 1);

  std::vector<StyleRun> runs;
  int count = ParseStyleTags(text, runs);
  if (count != static_cast<int>(runs.size()) || count > kStyleRunMax) std::abort();
  std::size_t at = 0;
  // A run may start after the previous one ends, but it may not overlap it or be empty. The last
  // run must end exactly at the text's end, so empty text passes only with no runs.
  for (const StyleRun& run : runs) {
    if (run.start < at || run.start + run.length > text.size() || run.length == 0) std::abort();
    at = run.start + run.length;
  }
  if (at != text.size()) std::abort();

  RtfWriterState state;
  state.greekDeclared = (flags & 1) != 0;
  state.outputDoubleByte = (flags & 2) != 0 ? 0 : 1;
  std::string out;
  // In string mode the writer appends to out, so the returned count must equal the bytes that
  // landed there.
  SetRtfOutputString(state, &out);
  int written = WriteRtfStyledText(state, nullptr, text, (flags & 4) != 0, kRtfModeString);
  if (written != static_cast<int>(out.size())) std::abort();
  for (char c : out)
    if (static_cast<unsigned char>(c) >= 0x80) std::abort();

  // The wrap works in place on a copy. Only spaces and line breaks may be added or dropped, so the
  // check compares the text with those removed on both sides.
  std::u16string wrapped = text;
  int width = 1 + (flags >> 3) % 40;
  int indent = (flags >> 5) % 8 * 6;
  WrapExportText(wrapped, width, indent);
  std::u16string kept;
  for (char16_t c : wrapped)
    if (c != u'\r' && c != u'\n' && c != u' ') kept.push_back(c);
  std::u16string original;
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n' && c != u' ') original.push_back(c);
  if (kept != original) std::abort();
  return 0;
}

namespace {
std::vector<uint8_t> Seed(uint8_t flags, std::u16string_view text) {
  std::vector<uint8_t> bytes = fuzz::Utf16Bytes(text);
  bytes.insert(bytes.begin(), flags);
  return bytes;
}
}  // namespace

void QibFuzzSeeds(const std::string& folder) {
  // Flags 0x0b declare Greek, turn double-byte output off and set bit 2, giving width 2 and indent
  // 0.
  fuzz::WriteSeed(folder, "styled", Seed(0x0b, u"x\u00b2 <i>\u8868\u30bd</I> {a}\\c \u03b1 \uff76\u30ca<sup>2</sup>"));
  fuzz::WriteSeed(folder, "lines", Seed(0x4a, u"one two three\r\nfour-five six,seven.eight\t\\'x"));
}
