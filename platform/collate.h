// The two text comparisons that order the key index and every sort, in place of
// lstrcmpiW and lstrcmpW: table-driven, deterministic and independent of the
// locale, after the Windows word sort.
#pragma once
#include <string_view>

namespace qib {

// Case-insensitive comparison (lstrcmpiW): <0, 0, >0. Texts that differ in case
// alone compare equal; width and kana type stay distinct.
int CompareTextNoCase(std::u16string_view a, std::u16string_view b);
// Case-sensitive comparison (lstrcmpW): as above, lower case before upper case as
// the last tie-break.
int CompareText(std::u16string_view a, std::u16string_view b);

}  // namespace qib
