// Search expressions: parsed (the first input byte picks the case, whole-word and
// default field options), then evaluated on a few records.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/recordbuffer.h"
#include "core/textutil.h"
#include "retrieval/search.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {

// The three records are built once on first use and shared by every run. The third has every field
// empty, to test matching against blank text.
const std::vector<std::unique_ptr<RecordBuffer>>& Records() {
  static const auto records = [] {
    std::vector<std::unique_ptr<RecordBuffer>> list;
    const std::array<std::array<const char16_t*, 5>, 3> rows = {{
        {u"Smith JD, Brown FHC (Ed) Lee K", u"Cell growth (In) Book", u"J Biol Chem 12(3): 45-67", u"1999",
         u"Humans; Apoptosis"},
        {u"\u5c71\u7530\u592a\u90ce\u3001\u9234\u6728\u82b1\u5b50", u"\u7814\u7a76", u"\u65e5\u672c\u533b\u4e8b 3: 1-9",
         u"2001", u"\u764c"},
        {u"", u"", u"", u"", u""},
    }};
    for (const auto& row : rows)
      list.push_back(fuzz::MakeRecord({{kFieldAuthors, row[0]}, {kFieldTitle, row[1]}, {kFieldSource, row[2]},
                                       {kFieldYear, row[3]}, {kFieldKeywords, row[4]}}));
    return list;
  }();
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  auto request = std::make_unique<SearchRequest>();
  std::u16string text = fuzz::Utf16(data + 1, size - 1);
  // At most kSearchTextCapacity - 1 units are copied, so the last slot of the request text is
  // never written by this step.
  size_t n = std::min(text.size(), static_cast<size_t>(kSearchTextCapacity - 1));
  std::copy_n(text.begin(), n, request->text);
  // Bit 0 selects case-sensitive matching and bit 1 whole-word matching. Bits 2 to 7 pick the
  // default field modulo kFieldCount, and bits 6 and 7 also pick the operator. For example, 37
  // gives case-sensitive, not whole-word, field 9 modulo kFieldCount, and operator 0.
  request->caseSensitive = options & 1;
  request->wholeWord = (options >> 1) & 1;
  SearchFieldChoice choice;
  choice.field = (options >> 2) % kFieldCount;
  choice.operatorIndex = (options >> 6) % kSearchOperatorCount;
  auto run = std::make_unique<SearchRun>();
  int root = ParseSearchRequest(*run, *request, choice);
  // A negative root means the parser rejected the expression, so there is no tree to evaluate.
  if (root < 0) return 0;
  MatchFunction match = request->caseSensitive ? FindTextExact : FindTextNoCase;
  // The results are discarded: the target only requires that evaluation on each record completes.
  for (const auto& record : Records()) (void)EvaluateSearchNode(*run, root, *record, match);
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  const char16_t* expressions[] = {
      u"A:Smith * (Y>=1990 + K=\"Humans; A\")",
      u"T:'cell growth' and not:x or S==J Biol Chem 12(3): 45-67",
      u"\u5c71\u7530 | Y<2000 && A!=Lee",
      u"((((A:a + A:b) * (T:c + T:d)) + K:e) * Y>1)",
  };
  int i = 0;
  for (const char16_t* e : expressions) {
    // The option byte is i * 37, so the four seeds carry 0, 37, 74 and 111 and vary the case,
    // whole-word, field and operator choices.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(i * 37)};
    auto text = fuzz::Utf16Bytes(e);
    bytes.insert(bytes.end(), text.begin(), text.end());
    fuzz::WriteSeed(folder, "expression" + std::to_string(i++), bytes);
  }
}
