// The word-sort comparisons behind the key index and every sort: a multi-level
// comparison over the weight table of platform/collatetable.h, a constant of the
// program. The order is part of every stored index: any change to it is a change
// of file format.
#include "platform/collate.h"

#include "platform/collatetable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>

namespace qib {
namespace {

// One sorting element: a unit that is not ignorable, with the marks that follow it.
struct Element {
  uint32_t primary;
  uint32_t secondary;
  uint8_t variant;
};

// Reads the next element from s at i; false at the end. A mark directly after a unit
// joins it; a mark at the start or after a hyphen stands alone.
bool NextElement(const CollationTable& t, std::u16string_view s, size_t& i, Element& e) {
  const size_t n = s.size();
  while (i < n && (t.weight[s[i]].flags & kCollateIgnorable)) ++i;
  if (i == n) return false;
  const UnitWeight& w = t.weight[s[i++]];
  e.primary = w.primary;
  e.secondary = w.secondary;
  e.variant = w.variant;
  while (i < n && (t.weight[s[i]].flags & kCollateModifier)) e.secondary += t.weight[s[i++]].secondary;
  return true;
}

int Sign(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// The hyphens and apostrophes: each text read as a sequence of tokens, 0 for an
// element and the mark's identity for an ignorable unit, compared in order.
int CompareIgnorables(const CollationTable& t, std::u16string_view a, std::u16string_view b, size_t k) {
  const auto token = [&t](std::u16string_view s, size_t& i) -> uint32_t {
    const UnitWeight& w = t.weight[s[i++]];
    if (w.flags & kCollateIgnorable) return w.secondary;
    while (i < s.size() && (t.weight[s[i]].flags & kCollateModifier)) ++i;
    return 0;
  };
  size_t i = k, j = k;
  while (i < a.size() && j < b.size()) {
    if (const int r = Sign(token(a, i), token(b, j)); r != 0) return r;
  }
  return (i < a.size()) - (j < b.size());
}

// Lexicographic comparison of the per-unit keys key(c) from position k; a text that
// is a prefix of the other sorts first.
template <typename Key>
int CompareUnits(std::u16string_view a, std::u16string_view b, size_t k, Key key) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = k; i < n; ++i) {
    if (const int r = Sign(key(a[i]), key(b[i])); r != 0) return r;
  }
  return Sign(static_cast<uint32_t>(a.size()), static_cast<uint32_t>(b.size()));
}

// The order of two texts whose first difference, at units ua and ub, comes after
// equal units, when that difference settles it: both units begin an element
// (neither is a mark nor ignorable), so the elements before are equal and the
// first primary difference decides. 0 when it takes the full comparison.
int FirstDifference(const CollationTable& t, char16_t ua, char16_t ub) {
  const UnitWeight& wa = t.weight[ua];
  const UnitWeight& wb = t.weight[ub];
  if (((wa.flags | wb.flags) & (kCollateModifier | kCollateIgnorable)) != 0 || wa.primary == wb.primary) return 0;
  return wa.primary < wb.primary ? -1 : 1;
}

// The length of the run of units that a and b share from the start, within
// `common` units of both (and, with kStopAtZero, before b's terminator).
template <bool kStopAtZero>
size_t SharedPrefix(const char16_t* a, const char16_t* b, size_t common) {
  size_t k = 0;
#if defined(__SSE2__)
  // Eight units at a time: a lane stops the run where the units differ (or b ends).
  for (; k + 8 <= common; k += 8) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    __m128i same = _mm_cmpeq_epi16(va, vb);
    if constexpr (kStopAtZero) same = _mm_andnot_si128(_mm_cmpeq_epi16(vb, _mm_setzero_si128()), same);
    const unsigned stop = ~static_cast<unsigned>(_mm_movemask_epi8(same)) & 0xFFFFu;
    if (stop != 0) return k + static_cast<size_t>(__builtin_ctz(stop)) / 2;
  }
#endif
  while (k < common && (!kStopAtZero || b[k] != 0) && a[k] == b[k]) ++k;
  return k;
}

// Levels, each a tie-break of the one before: primary weights of the elements;
// their accents; the hyphens and apostrophes, token by token; width and kana type;
// the folded units; and, with case, upper against lower and finally the units.
int Collate(std::u16string_view a, std::u16string_view b, bool with_case) {
  const CollationTable& t = kCollationTable;
  // Equal leading units weigh the same; restart at a unit that begins an element.
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  size_t k = SharedPrefix<false>(a.data(), b.data(), common);
  if (k == a.size() && k == b.size()) return 0;
  if (k < common) {
    if (const int r = FirstDifference(t, a[k], b[k]); r != 0) return r;
  }
  while (k > 0 && ((k < a.size() && (t.weight[a[k]].flags & kCollateModifier)) ||
                   (k < b.size() && (t.weight[b[k]].flags & kCollateModifier)))) {
    --k;
  }
  int secondary = 0, variant = 0;
  size_t i = k, j = k;
  Element ea{}, eb{};
  for (;;) {
    const bool more_a = NextElement(t, a, i, ea);
    const bool more_b = NextElement(t, b, j, eb);
    if (!more_a || !more_b) {
      if (more_a != more_b) return more_a ? 1 : -1;
      break;
    }
    if (ea.primary != eb.primary) return ea.primary < eb.primary ? -1 : 1;
    if (secondary == 0) secondary = Sign(ea.secondary, eb.secondary);
    if (variant == 0) variant = Sign(ea.variant, eb.variant);
  }
  if (secondary != 0) return secondary;
  if (const int r = CompareIgnorables(t, a, b, k); r != 0) return r;
  if (variant != 0) return variant;
  if (const int r = CompareUnits(a, b, k, [&t](char16_t c) -> uint32_t { return t.fold[c]; }); r != 0) return r;
  if (!with_case) return 0;
  const auto upper = [&t](char16_t c) -> uint32_t { return (t.weight[c].flags & kCollateUpper) ? 1 : 0; };
  if (const int r = CompareUnits(a, b, k, upper); r != 0) return r;
  return CompareUnits(a, b, k, [](char16_t c) -> uint32_t { return c; });
}

}  // namespace

int CollationPrimaryKey(std::u16string_view text, char16_t* out) {
  const CollationTable& t = kCollationTable;
  // The elements as NextElement reads them: ignorables skipped, marks joined to
  // the unit before them (a mark at the start or after a hyphen stands alone).
  // Only ignorables have rank 0; every mark lies at U+0300 or above.
  const size_t n = text.size();
  size_t i = 0;
  int count = 0;
  while (i < n) {
    const char16_t rank = t.primaryRank[text[i++]];
    if (rank == 0) continue;
    out[count++] = rank;
    while (i < n && text[i] >= 0x300 && (t.weight[text[i]].flags & kCollateModifier)) ++i;
  }
  out[count] = 0;
  return count;
}

int CompareTextNoCase(std::u16string_view a, std::u16string_view b) { return Collate(a, b, false); }

bool EqualTextNoCase(std::u16string_view a, std::u16string_view b) {
  // Texts of different lengths, or whose folded units differ where the units first
  // differ, never compare equal: the comparison's fold level tells them apart if
  // no level before it does.
  if (a.size() != b.size()) return false;
  const size_t k = SharedPrefix<false>(a.data(), b.data(), a.size());
  if (k == a.size()) return true;
  const CollationTable& t = kCollationTable;
  if (t.fold[a[k]] != t.fold[b[k]]) return false;
  return Collate(a, b, false) == 0;
}

int CompareTextNoCase(std::u16string_view a, const char16_t* b, size_t room) {
  const size_t common = std::min(a.size(), room);
  size_t k = SharedPrefix<true>(a.data(), b, common);
  const bool bEnds = k == room || b[k] == 0;
  if (k == a.size() && bEnds) return 0;  // the same units
  if (k < a.size() && !bEnds) {
    if (const int r = FirstDifference(kCollationTable, a[k], b[k]); r != 0) return r;
  }
  size_t length = k;
  while (length < room && b[length] != 0) ++length;
  return Collate(a, std::u16string_view(b, length), false);
}

int CompareText(std::u16string_view a, std::u16string_view b) { return Collate(a, b, true); }

}  // namespace qib
