// The two text comparisons that order the key index and every sort, in place of
// lstrcmpiW and lstrcmpW: table-driven, deterministic and independent of the
// locale, a word sort (hyphen and apostrophe count only to break ties).
#pragma once
#include <string_view>

namespace qib {

// Case-insensitive comparison (lstrcmpiW): <0, 0, >0. Texts that differ in case
// alone compare equal; width and kana type stay distinct.
int CompareTextNoCase(std::u16string_view a, std::u16string_view b);
// The same comparison of `a` against a terminated text `b` of at most `room`
// units (a key as the index keeps it), measuring `b` only when the first
// difference does not settle the order.
int CompareTextNoCase(std::u16string_view a, const char16_t* b, size_t room);
// CompareTextNoCase(a, b) == 0, settled without the full comparison where the
// texts' lengths or folded units already tell them apart.
bool EqualTextNoCase(std::u16string_view a, std::u16string_view b);
// Case-sensitive comparison (lstrcmpW): as above, lower case before upper case as
// the last tie-break.
int CompareText(std::u16string_view a, std::u16string_view b);

// The primary key of a text, for texts compared many times: the primary weight of
// each sorting element as a 16-bit rank (never 0), written to `out` with a 0 after
// it (`out` holds text.size() + 1 units). When the primary keys of two texts differ,
// the first differing rank (a key that runs out first sorts first) gives the order
// of both CompareText and CompareTextNoCase; when they are equal, only those
// comparisons can order the texts. Returns the number of ranks.
int CollationPrimaryKey(std::u16string_view text, char16_t* out);

}  // namespace qib
