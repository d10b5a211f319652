// Source templates compiled from bytes and Sources rewritten by them. The first
// input byte holds the SourceOption bits (the dictionary bit cleared: no
// dictionary is open here) and the compile mode; the second the template's
// length in characters; the rest (UTF-16LE) is the template and then the Source.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import/sourcereform.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int option = data[0] & 0x0B;  // bits 0, 1 and 3; bit 2 needs a dictionary
  const int mode = (data[0] & 0x10) ? 1 : 0;
  const std::u16string text = fuzz::Utf16(data + 2, size - 2);
  const size_t templateLength = std::min<size_t>(data[1], text.size());
  const std::u16string_view templateText(text.data(), templateLength);
  const std::u16string_view source(text.data() + templateLength, text.size() - templateLength);

  CompiledSourceTemplate compiled;
  const int count = ParseSourceTemplate(compiled, &templateText, option, mode);
  if (count > kSourceTemplateMaxItems || count < -1) __builtin_trap();
  if (count < 0) {
    if (compiled.count != 0) __builtin_trap();  // a failed compile leaves nothing in force
    return 0;
  }
  if (compiled.count != count) __builtin_trap();
  if (compiled.option & 0x04) return 0;

  std::u16string out, year;
  const int flags = ReformatSourceString(compiled, source, out, &year, nullptr);
  if (flags < 0) __builtin_trap();  // only a dictionary read can fail, and none is used
  if (flags == 0 && !out.empty()) __builtin_trap();
  if (out.size() >= static_cast<size_t>(kSourceResultRoom)) __builtin_trap();
  if (year.size() > 4) __builtin_trap();
  return 0;
}

namespace {

std::vector<uint8_t> Seed(uint8_t option, std::u16string_view templateText, std::u16string_view source) {
  std::vector<uint8_t> bytes = {option, static_cast<uint8_t>(templateText.size())};
  const std::vector<uint8_t> a = fuzz::Utf16Bytes(templateText), b = fuzz::Utf16Bytes(source);
  bytes.insert(bytes.end(), a.begin(), a.end());
  bytes.insert(bytes.end(), b.begin(), b.end());
  return bytes;
}

}  // namespace

void QibFuzzSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "full", Seed(3, u"J Y{;}V{:}P|{;}E", u"J Biol 1998;12(3):123-5"));
  fuzz::WriteSeed(folder, "short", Seed(2, u"J V{:}P", u"J Biol 12(3):123-5"));
  fuzz::WriteSeed(folder, "volume-year", Seed(0, u"J VY{:}P", u"Nature 4 1999:12-19"));
  fuzz::WriteSeed(folder, "optional", Seed(1, u"J{.} V{(}I{)}?{:}P", u"Lancet. 3(1):77-9"));
  fuzz::WriteSeed(folder, "japanese", Seed(3, u"J V{:}P", u"日本医事新報 3(2): 1-9"));
  fuzz::WriteSeed(folder, "bad", Seed(0, u"JX", u"x"));
  fuzz::WriteSeed(folder, "mode1-empty", Seed(0x13, u"", u"J Biol 12:1-2"));
}
