// Templates compiled and formatted: the first input byte picks untagged, list and
// LaTeX modes and the author form; the rest (UTF-16LE) is the template, compiled
// into a list slot and written for a few records, exceptions included.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "format/citationformat.h"
#include "format/formatter.h"
#include "format/template.h"
#include "storage/recordbuffer.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

// Built once on first call through a function-local static and shared by every run: one record
// dense with separators, parentheses and line breaks, one of non-ASCII text, and one with all four
// fields empty.
const std::vector<std::unique_ptr<RecordBuffer>>& Records() {
  static const auto records = [] {
    std::vector<std::unique_ptr<RecordBuffer>> list;
    const std::array<std::array<const char16_t*, 4>, 3> rows = {{
        {u"Smith JD, Brown FHC, Lee K, Park S (Ed) Cole B", u"Cell growth (In) A book || x",
         u"J Biol Chem 12(3): 45-7 (pp)77-79\r\n|| Tokyo [in press]", u"1999"},
        {u"\u5c71\u7530\u592a\u90ce\u3001\u9234\u6728\u82b1\u5b50", u"\u7814\u7a76", u"\u65e5\u672c\u533b\u4e8b 3: 1-9",
         u"2001"},
        {u"", u"", u"", u""},
    }};
    for (const auto& row : rows)
      list.push_back(fuzz::MakeRecord(
          {{kFieldAuthors, row[0]}, {kFieldTitle, row[1]}, {kFieldSource, row[2]}, {kFieldYear, row[3]}}));
    return list;
  }();
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::u16string templ = fuzz::Utf16(data + 1, size - 1);
  auto state = std::make_unique<FormatState>();
  auto format = std::make_unique<CitationFormat>();
  InitCitationFormat(*state, format.get(), 0);
  OutputFormat& list = format->List;
  // Bit 0 turns on untagged output for the list format and is also passed to every CompileTemplate
  // call below.
  const bool untagged = (mode & 1) != 0;
  if (untagged) list.OutputFlags |= kOutputUntagged;
  // Bits 3 to 7 give AuthorFlags and bits 5 to 7 give Punctuation. For a first byte of 45,
  // untagged is on, AuthorFlags is 5 and Punctuation is 1, and bits 1 and 2 make FormatRecord's
  // last two arguments false and true.
  list.AuthorFlags = static_cast<int16_t>((mode >> 3) & 0x1F);
  list.Punctuation = static_cast<int16_t>(mode >> 5);
  auto output = std::make_unique<OutputState>();
  // The result is the item count handed to FormatRecord. The four compiles below still run when it
  // is zero or negative, because the check comes after them.
  int n = CompileTemplate(output->Templates, templ, 0, 0, untagged);
  // The same text as an exception template and as the three in-text templates.
  CompileTemplate(output->Templates, templ, 0, 3, untagged);
  for (int kind : {1, 2, 4}) CompileTemplate(output->Templates, templ, kind, 0, untagged);
  if (n <= 0) return 0;
  FormatterContext context;
  for (const auto& record : Records()) {
    std::u16string text;
    // Formats each shared record from the list slot's first compiled items, with n as the count
    // given alongside them.
    FormatRecord(context, *output, *record, list, text, output->Templates.list[0].items.data(), n, 3, 7,
                 (mode & 2) != 0, (mode & 4) != 0);
    (void)ChooseExceptionFormat(list, output->Templates, RecordFlags(*record));
  }
  return 0;
}

// Writes four seeds whose first bytes are 1, 46, 91 and 136 (i*45+1), so each starts from a
// different mode, followed by the UTF-16LE bytes of a sample template.
void QibFuzzSeeds(const std::string& folder) {
  const char16_t* templates[] = {u"A: T. S,Y\\n", u"<B>%</B>. {[}#{]} E (eds) B. J V(I):P O @ ?",
                                 u"A A A !T $41$4,\\T<I><U>x</U></I>", u"L, D, G, R, M, N, U, K, C"};
  int i = 0;
  for (const char16_t* t : templates) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(i * 45 + 1)};
    auto text = fuzz::Utf16Bytes(t);
    bytes.insert(bytes.end(), text.begin(), text.end());
    fuzz::WriteSeed(folder, "template" + std::to_string(i++), bytes);
  }
}
