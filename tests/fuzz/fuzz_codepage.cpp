// CP932 and UTF-8 conversions and the two collations: decoding never fails, the
// encoders keep their length promises, and each comparison is antisymmetric.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/collate.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {
// Maps a comparison result to -1, 0 or 1, so results of different sizes can be checked for
// opposite signs.
int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string decoded = DecodeAnsi(bytes);
  std::string encoded = EncodeAnsi(decoded);
  // AnsiLength must predict the encoded byte count exactly.
  if (AnsiLength(decoded) != encoded.size()) std::abort();
  size_t bound = size / 2;
  std::string cut = EncodeAnsiBounded(decoded, bound);
  // The bounded encoding, at half the input's byte size, must fit the bound and be a prefix of the
  // full encoding.
  if (cut.size() > bound || encoded.compare(0, cut.size(), cut) != 0) std::abort();
  std::u16string fromUtf8 = DecodeUtf8(bytes);
  if (DecodeUtf8(EncodeUtf8(fromUtf8)) != fromUtf8) std::abort();

  // Reads the input as raw UTF-16LE units, so the encoders and collations also get units, such as
  // lone surrogates, that decoding would never produce.
  std::u16string units = fuzz::Utf16(data, size);
  (void)EncodeAnsi(units);
  (void)EncodeUtf8(units);
  std::u16string_view all(units);
  // Splits the units into two halves: for 5 units, a gets 2 and b gets 3.
  std::u16string_view a = all.substr(0, all.size() / 2), b = all.substr(all.size() / 2);
  if (Sign(CompareTextNoCase(a, b)) != -Sign(CompareTextNoCase(b, a))) std::abort();
  if (Sign(CompareText(a, b)) != -Sign(CompareText(b, a))) std::abort();
  // Comparing a text with itself must give 0 under both collations.
  if (CompareText(a, a) != 0 || CompareTextNoCase(b, b) != 0) std::abort();
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "cp932", EncodeAnsi(u"\u5c71\u7530 \u30ab\u30bf\uff76\u30ca Smith J \u00e9 \u00a5 \\"));
  fuzz::WriteSeed(folder, "utf8", EncodeUtf8(u"co-op coop \u00c9cole \u0391\u03b2 \u5c71"));
  fuzz::WriteSeed(folder, "utf16", fuzz::Utf16Bytes(u"smith j!Smith J\uff33\uff4d"));
}
