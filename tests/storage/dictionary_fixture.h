// The dictionary the dictionary tests work on, made by the writer: "Journal of
// Biological Chemistry" / "J Biol Chem" with the further keys "JBC" and "JOURNAL
// OF BIOL CHEM" (entry 1), "Journal of Immunology" without abbreviation (entry 2)
// and "Journal of Orthopaedic Research" / "J Orthop Res" (entry 3). No test
// framework is included here.
#pragma once
#include <string>
#include <vector>

#include "storage/dictionary.h"

namespace qib::testing {

inline std::vector<DictionarySourceEntry> FixtureDictionaryEntries() {
  return {
      {u"Journal of Biological Chemistry", u"J Biol Chem", {u"JBC", u"JOURNAL OF BIOL CHEM"}},
      {u"Journal of Immunology", u"", {}},
      {u"Journal of Orthopaedic Research", u"J Orthop Res", {}},
  };
}

// `count` entries "ZZ0001 Journal" ... with abbreviations "ZZ0001", appended to the fixture's.
inline std::vector<DictionarySourceEntry> FixtureWithZz(int count) {
  std::vector<DictionarySourceEntry> entries = FixtureDictionaryEntries();
  for (int i = 1; i <= count; ++i) {
    std::string digits = std::to_string(i);
    while (digits.size() < 4) digits.insert(digits.begin(), '0');
    std::u16string d(digits.begin(), digits.end());
    entries.push_back({u"ZZ" + d + u" Journal", u"ZZ" + d, {}});
  }
  return entries;
}

// Writes <base>.dic and <base>.dix; true on success.
inline bool WriteFixtureDictionary(const std::u16string& base,
                                   const std::vector<DictionarySourceEntry>& entries = FixtureDictionaryEntries()) {
  return WriteDictionaryFiles(base + u".dic", base + u".dix", entries) == 0;
}

}  // namespace qib::testing
