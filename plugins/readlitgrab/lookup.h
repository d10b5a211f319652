// The look-up of the utility plug-in: the queries built from the record being
// edited (its PMID, or the journal, volume, start page and year of its Source,
// narrowed by the first author), the parts of the Source, and the merge of a
// fetched field into the record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/common/qib_plugin.h"

namespace qib::lit {

// Option bits of the look-up beyond the parser's bits 0..7.
constexpr uint32_t kSearchByPmid = 1u << 8;
constexpr uint32_t kAppendKeywords = 1u << 9;
constexpr uint32_t kAppendComment = 1u << 10;
constexpr uint32_t kAppendMemo = 1u << 11;
constexpr uint32_t kAppendNote = 1u << 12;

constexpr size_t kMarkerRoom = 16;
constexpr size_t kJournalRoom = 400;
constexpr size_t kPartRoom = 20;  // volume and start page
constexpr size_t kAuthorYearRoom = 80;

struct SourceParts {
  std::u16string journal, volume, page;
  bool hasJournal = false, hasVolume = false, hasPage = false;
};

// The journal, volume and start page of a Source, with the source marker (whose
// text is the pages) and the field marker (which ends the citation).
SourceParts ExtractLookupSourceParts(std::u16string_view source, std::u16string_view sourceMarker,
                                     std::u16string_view fieldMarker);
// The group of the last "[" and its matching "]" removed, leading blanks and one
// trailing blank removed, at most 400 characters kept.
std::u16string StripLastBracketGroup(std::u16string_view text);

struct LookupQueries {
  std::u16string pmidTerm;     // empty when none
  std::u16string journalTerm;  // empty when none
  std::u16string authorTerm;   // empty when no author is known
  std::u16string message;      // shown when the result is 0
  int result = 0;              // 0 nothing identifies the record; 1 or 2 (an author query is there)
};

// Builds the search terms (plain text; they are encoded when put into a URL).
LookupQueries BuildLookupQueries(const PluginRecord& wide, uint32_t options, std::u16string_view sourceMarker,
                                 std::u16string_view fieldMarker);

// Merges a fetched text into a field of the wide record as the options say.
void MergeLookupField(PluginRecord& wide, int field, std::u16string_view fetched, uint32_t options);

}  // namespace qib::lit
