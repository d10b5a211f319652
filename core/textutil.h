// Text primitives shared by every subsystem: bounded and padded copies, truncation
// at a word break, the matchers of the search engine and the field layer, list
// splitting, typed number ranges, quote handling, an index sort and the character
// classes of Japanese text.
//
// Texts are NUL-terminated UTF-16; a character is one UTF-16 unit (surrogate pairs
// get no special treatment). The *Narrow twins work on NUL-terminated ANSI (CP932)
// byte texts and never split a double-byte pair. A blank is U+0020 only; the wide
// space is U+3000 and the wide commas are U+FF0C and U+3001. Positions returned by
// the search functions are 1-based, 0 meaning "not found".
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/codepage.h"  // IsAnsiLeadByte: the CP932 lead-byte test

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qib {

constexpr char16_t kBlank = u' ';             // the only blank of the blank rules
constexpr char16_t kWideSpace = u'\u3000';    // ideographic space
constexpr char16_t kWideComma = u'\uFF0C';    // full-width comma
constexpr char16_t kIdeographicComma = u'\u3001';  // 、

// ---- Unit search ----

// Index of the first of the n units at `text` that equals a or b; n when none
// does. Eight units (SSE2) or four are tested at a time: the scans of record
// fields and split markers run through it.
inline std::size_t FindEitherUnit(const char16_t* text, std::size_t n, char16_t a, char16_t b) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time where the processor compares 16-bit lanes. The units
  // are spread over the lanes from a general register (no detour through memory).
  const __m128i va = _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_cvtsi32_si128(a), 0), 0);
  const __m128i vb = _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_cvtsi32_si128(b), 0), 0);
  for (; i + 8 <= n; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb))));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0001000100010001ULL;
    constexpr uint64_t kHighs = 0x8000800080008000ULL;
    const uint64_t pa = kOnes * a, pb = kOnes * b;
    for (; i + 4 <= n; i += 4) {
      uint64_t x;
      std::memcpy(&x, text + i, sizeof x);
      const uint64_t xa = x ^ pa, xb = x ^ pb;
      // A lane that was zero sets its high bit; a borrow can only mark lanes above
      // a true one, so the lowest mark is always a match.
      const uint64_t hit = ((xa - kOnes) & ~xa & kHighs) | ((xb - kOnes) & ~xb & kHighs);
      if (hit != 0) return i + static_cast<std::size_t>(std::countr_zero(hit)) / 16;
    }
  }
  for (; i < n; ++i)
    if (text[i] == a || text[i] == b) return i;
  return n;
}

// ---- Bounded and padded copies (n counts units of the destination) ----

// Copies at most n - 1 units and a terminator; returns the units copied plus one
// (1 for an empty source and for n <= 1, where only the terminator is written).
int CopyText(char16_t* destination, const char16_t* source, int n);
// The same on byte texts (n counts bytes); a double-byte pair that does not fit
// whole is left out, so the copy never ends in a lone lead byte.
int CopyTextNarrow(char* destination, const char* source, int n);
// Copies the source without commas, periods and semicolons, at most n units, then
// a terminator (the destination holds n + 1 units); returns the units written.
int CopyWithoutPunctuation(char16_t* destination, const char16_t* source, int n);
// Writes exactly n units: the source cut at n units, then blanks; no terminator; returns n.
int PadRight(char16_t* destination, const char16_t* source, int n);
// Writes exactly n units: blanks, then the source right-aligned; a source of n
// units or more gives its first n units; no terminator; returns n.
int PadLeft(char16_t* destination, const char16_t* source, int n);
// For n <= 5: writes n blanks and a terminator, then the last n decimal digits of
// the number right-aligned (0, and any negative number, as "0"); returns n.
// A larger n writes nothing and returns 0.
int FormatNumberRight(char16_t* destination, int number, int n);
// 0 for a number <= 0, else its count of decimal digits, at most 5.
int CountDigits(int number);

// ---- Truncation ----

// Returns the kept length. A text shorter than n units is left alone. Otherwise
// the first n units remain; with breakFlag 1 a CR at the last remaining position
// is dropped as well and the cut moves back to the start of the last run of blanks
// and commas inside the kept part (a run at position 0 does not count). With
// cutFlag 1 a terminator is written at the cut.
int TruncateText(char16_t* text, int n, int breakFlag, int cutFlag);
// The same on byte texts; the cut never falls between the two bytes of a pair.
int TruncateTextNarrow(char* text, int n, int breakFlag, int cutFlag);

// ---- Search primitives ----

// A matcher: the 1-based position of the first occurrence of the pattern, or 0.
using MatchFunction = int (*)(const char16_t* pattern, const char16_t* text);

// Position of the first occurrence of the unit.
int FindCharIndex(char16_t unit, const char16_t* text);
// Position of the first occurrence of the byte pattern starting at a byte offset
// from 0 to n (it may run past n); the scan also ends at the text's terminator; an
// empty pattern never matches.
int FindBytes(const char* pattern, const char* text, int n);
// Case-sensitive search under the blank rule: once a blank of the text has matched
// a blank of the pattern that follows another matched character, further blanks of
// the text are skipped, so "A B" is found in "A   B".
int FindTextExact(const char16_t* pattern, const char16_t* text);
// The same with a-z of the text upper-cased first; the pattern must have been
// prepared by NormalizeSearchText.
int FindTextNoCase(const char16_t* pattern, const char16_t* text);
// FindTextExact (fold false) or FindTextNoCase (fold true) that also reports in
// `extent` how many units of the text the occurrence covers: under the blank rule
// "a b" covers all of "a   b". 0 when there is none (extent 0).
int FindTextExtent(const char16_t* pattern, const char16_t* text, bool fold, int* extent);
// Upper-cases a-z and collapses every run of blanks into one blank, in place;
// returns the text.
char16_t* NormalizeSearchText(char16_t* text);
// Like FindTextNoCase (keyword already upper case), but never searches between
// double quotation marks; an opening mark without a closing one gives 0.
int FindKeywordOutsideQuotes(const char16_t* keyword, const char16_t* text);
// Replaces " AND " by "  *  " and " OR " by "  + " (same lengths), ignoring case
// and outside quotation marks, until neither is left; returns the expression.
char16_t* NormalizeLogicalWords(char16_t* expression);
// Flag for FindWholeWord: the unit before the occurrence must be no letter.
constexpr int kWholeWordBefore = 2;
// Flag for FindWholeWord: the unit after the occurrence must be the end or no letter.
constexpr int kWholeWordAfter = 4;
// Runs the matcher occurrence after occurrence and returns its result for the
// first occurrence that meets the flags, or 0. Letters are what ICU's u_isalpha
// accepts (kana and kanji included).
int FindWholeWord(const char16_t* pattern, const char16_t* text, int flags, MatchFunction match);

// ---- Other text operations ----

// The separator of an author list, u';' or u','. Any mode other than 1 gives ','.
char16_t DetectNameSeparator(const char16_t* text, int mode);

// Cuts the text in place into at most `max` items separated by `separator` or a
// wide comma, and stores a pointer to each in `items`, which must hold max + 1
// pointers: the one after the last item points just past the scan. Leading blanks,
// wide spaces and separators are skipped, trailing blanks and wide spaces cut off,
// empty items dropped and inner runs of blanks reduced to one. A quoted item keeps
// its separators; with quoteFlag 0 the marks are dropped, with 1 they are kept and
// the item runs on to the next separator. An unclosed quote runs to the end of the
// text. Returns the number of items.
int SplitList(char16_t* text, char16_t** items, int max, char16_t separator, int quoteFlag);

// The state of a scan of typed record numbers and ranges ("3 5-9, 12-"). The
// scanned text must stay alive and writable between calls.
struct NumberRangeCursor {
  char16_t* position = nullptr;
  int more = 0;  // 1 while more may follow
};
// With a text, starts a scan of it; with nullptr, goes on with the scan in hand.
// Returns 0 at the end (first = last = 0), 1 for a single number (first = last)
// or 2 for a range; "-m" is 1..m and "v-" is v..maximum. Values beyond the 32-bit
// range are clamped to +/-2147483647.
int NextNumberOrRange(NumberRangeCursor& cursor, char16_t* text, int* first, int* last, int maximum);

// Returns the text after a leading double quotation mark (the text itself when it
// has none) and removes, in place, the first quotation mark after that point.
char16_t* RemoveDoubleQuotes(char16_t* text);
// Counts, within the first `length` units, the separators, '(' and wide commas; at
// the n-th writes a terminator (mode 1) or blanks it and everything after it up to
// `length` (other modes).
void CutAfterNthSeparator(char16_t* text, int length, int n, char16_t separator, int mode);
// Removes one final backslash in place.
void RemoveTrailingBackslash(char16_t* path);
// Writes newText over the old text at the 0-based `position` of fieldText and moves
// the tail; delta = length of newText - length of the old text. Returns 0, or -1
// (nothing changed) when delta > 0 and the new length would reach `capacity`.
int ReplaceTextInPlace(char16_t* fieldText, const char16_t* newText, int position, int delta, int capacity);
// Removes trailing blanks in place and returns the first unit that is not a blank.
char16_t* TrimSpaces(char16_t* text);
// Sorts indices[low..high] (inclusive) so that texts[index] ascend by the
// case-insensitive comparison of the key index. Equal texts keep no particular order.
void SortIndicesByText(const char16_t* const* texts, std::uint16_t* indices, int low, int high);
// Sorts indices[low..high] (inclusive) so that keyOf(index) ascend by `compare`
// (negative, zero or positive), with a quicksort on the middle element that
// recurses into the smaller part and loops over the larger, so the depth stays
// logarithmic whatever the input. Equal keys keep no particular order.
template <class Index, class KeyOf, class Compare>
void QuickSortIndices(Index* indices, int low, int high, KeyOf keyOf, Compare compare) {
  while (low < high) {
    decltype(auto) pivot = keyOf(indices[(low + high) / 2]);
    int i = low;
    int j = high;
    while (i <= j) {
      while (compare(keyOf(indices[i]), pivot) < 0) ++i;
      while (compare(keyOf(indices[j]), pivot) > 0) --j;
      if (i <= j) {
        std::swap(indices[i], indices[j]);
        ++i;
        --j;
      }
    }
    if (j - low < high - i) {
      QuickSortIndices(indices, low, j, keyOf, compare);
      low = i;
    } else {
      QuickSortIndices(indices, i, high, keyOf, compare);
      high = j;
    }
  }
}

// ---- Character classes ----

// Double-byte mode is always on.
int IsDbcsMode();
// The next UTF-16 unit.
const char16_t* NextChar(const char16_t* position);
char16_t* NextChar(char16_t* position);
// U+FF61..U+FF9F (half-width katakana) or any unit above U+3000.
inline bool IsJapaneseChar(char16_t unit) { return (unit >= 0xFF61 && unit <= 0xFF9F) || unit > 0x3000; }
// True when a unit of the text is a Japanese character.
bool HasJapaneseChar(const char16_t* text);
// A, I, U, E, O in either case.
bool IsVowel(char16_t unit);
// The unit at the position is U+3000.
bool IsWideSpace(const char16_t* position);
// The unit at the position is U+FF0C or U+3001.
bool IsWideComma(const char16_t* position);
// 0 when a line must not break between the unit at the position and the next one
// (after an opening bracket, before closing punctuation), else 1.
int CanBreakLineBetween(const char16_t* position);
// A position 0..100 of the unit in the alphabet of index keys, for proportional scrolling.
int GetLetterPosition(char16_t unit);

}  // namespace qib
