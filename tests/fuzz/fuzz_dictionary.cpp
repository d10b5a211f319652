// The journal-name dictionary from bytes: an index file and a data file taken from
// the input are opened as the dictionary, searched for a few typed texts, their
// hits' entries read, and journals looked up.
// Input: the dix bytes, "#DIC#", the dic bytes, "#TYPED#", typed text (UTF-16LE).
#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/dictionary.h"
#include "tests/fuzz/fuzz_common.h"

using namespace qib;

namespace {
// Each mark is passed to SplitInput with a limit of 2, so the input separates into at most index,
// data and typed parts, and a missing mark leaves every later part empty.
constexpr std::string_view kDicMark = "#DIC#";
constexpr std::string_view kTypedMark = "#TYPED#";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  auto parts = fuzz::SplitInput(data, size, kDicMark, 2);
  std::string_view indexBytes = parts[0];
  std::string_view rest = parts.size() > 1 ? parts[1] : std::string_view();
  // The part after "#DIC#" is split again at "#TYPED#", so input with no "#DIC#" gives an empty
  // data file and no typed text.
  auto tail = fuzz::SplitInput(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), kTypedMark, 2);
  std::string_view dataBytes = tail[0];
  std::string_view typedBytes = tail.size() > 1 ? tail[1] : std::string_view();
  // Both files share one scratch base name and differ only in extension, and the open call is
  // given only that base path.
  const std::string base = fuzz::Scratch().Native("Qib");
  fuzz::WriteFile(base + ".dix", reinterpret_cast<const uint8_t*>(indexBytes.data()), indexBytes.size());
  fuzz::WriteFile(base + ".dic", reinterpret_cast<const uint8_t*>(dataBytes.data()), dataBytes.size());

  NodeCache cache;
  DictionaryFiles dictionary;
  // Searching happens only when opening returns 0, but CloseDictionaryFiles runs on either
  // outcome.
  if (OpenDictionaryFiles(dictionary, cache, FromUtf8(base)) == 0) {
    std::u16string typed =
        fuzz::Utf16(reinterpret_cast<const uint8_t*>(typedBytes.data()), typedBytes.size()).substr(0, 60);
    DictionarySearch search;
    // Three texts are searched: the typed input cut to 60 units, a short prefix, and a long
    // prefix.
    for (std::u16string t : {typed, std::u16string(u"jo"), std::u16string(u"journal of biological chem")}) {
      // showAbbreviated flips on each pass, so both settings are used across the three searches.
      search.showAbbreviated = !search.showAbbreviated;
      // Only odd-length text is searched in reverse: "jo" has 2 units and "journal of biological
      // chem" has 26, so only odd-length typed input runs reversed.
      search.reverse = t.size() % 2 != 0;
      SearchDictionary(nullptr, dictionary, search, t);
      // Each hit's entry is read back with a room of 255, and the flag alternates between even and
      // odd hits.
      for (int i = 0; i < search.hits; ++i) {
        std::u16string text;
        GetDictionaryEntryText(dictionary, search.entries[static_cast<size_t>(i)], i % 2 != 0, text, 255);
        FindDictionaryMatch(search.Text(i), search.pattern);
      }
      std::u16string out;
      LookUpJournalName(dictionary, t, out);
    }
    CheckDictionaryReady(nullptr, dictionary);
  }
  CloseDictionaryFiles(dictionary);
  return 0;
}

void QibFuzzSeeds(const std::string& folder) {
  const std::string base = fuzz::Scratch().Native("seed");
  std::vector<DictionarySourceEntry> entries = {
      {u"Journal of Biological Chemistry", u"J Biol Chem", {u"JBC", u"JOURNAL OF BIOL CHEM"}},
      {u"Journal of Immunology", u"", {}},
      {u"Journal of X (London)", u"J X (Lond)", {}},
  };
  // With i running from 0 to 39 and the letter taken from i % 26, the names run A to Z and then A
  // to N again, so 14 names are duplicates and all 40 share the prefix the typed seed text
  // matches.
  for (int i = 0; i < 40; ++i) entries.push_back({u"ZZ Journal " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), u"ZZ", {}});
  if (WriteDictionaryFiles(FromUtf8(base + ".dic"), FromUtf8(base + ".dix"), entries) != 0) return;
  // The seed follows the input layout: the index bytes, "#DIC#", the data bytes, "#TYPED#", and
  // then UTF-16LE text.
  std::vector<uint8_t> bytes = fuzz::ReadFile(base + ".dix");
  bytes.insert(bytes.end(), kDicMark.begin(), kDicMark.end());
  std::vector<uint8_t> dic = fuzz::ReadFile(base + ".dic");
  bytes.insert(bytes.end(), dic.begin(), dic.end());
  bytes.insert(bytes.end(), kTypedMark.begin(), kTypedMark.end());
  std::vector<uint8_t> typed = fuzz::Utf16Bytes(u"zz journal");
  bytes.insert(bytes.end(), typed.begin(), typed.end());
  fuzz::WriteSeed(folder, "dictionary", bytes);
}
