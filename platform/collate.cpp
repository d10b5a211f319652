// The word-sort comparisons behind the key index and every sort: one weight table
// over all UTF-16 units, built once, and a multi-level comparison over it. The
// order is part of every stored index: any change to it is a change of file format.
#include "platform/collate.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qib {
namespace {

// Character classes, in sort order; the primary weight is class << 24 | key.
enum CharClass : uint32_t {
  kBlank = 1,        // U+0020 (and the wide space U+3000 as its wide form)
  kExclamation = 2,  // "!" sorts before every other non-blank character
  kSymbol = 3,       // punctuation, signs, controls: ASCII by code, then the rest by code
  kDigit = 4,        // 0-9 (and their full-width forms)
  kLetter = 5,       // Latin a-z, other Latin, Greek, Cyrillic, other scripts
  kKana = 6,         // hiragana, katakana, half-width katakana, by sound
  kKanji = 7,        // ideographs by code, then characters beyond the BMP
};

// Offsets of the letter groups inside the letter class.
constexpr uint32_t kOtherLatin = 0x1000;
constexpr uint32_t kGreek = 0x10000;
constexpr uint32_t kCyrillic = 0x20000;
constexpr uint32_t kOtherScript = 0x30000;
constexpr uint32_t kNonAsciiSymbol = 0x100;

// Flags of a unit.
constexpr uint8_t kIgnorable = 1;  // hyphen and apostrophe: only a tie-break
constexpr uint8_t kModifier = 2;   // combining or voiced mark: adds to the unit before it
constexpr uint8_t kUpper = 4;      // has a lower-case form (case tie-break of CompareText)

// Secondary weights: 0 plain; small kana 1; voiced 2; semi-voiced 3; a Latin or
// Greek accent 4 + its combining mark's offset; letters written apart 0x200 + n.
constexpr uint16_t kSmallKana = 1;
constexpr uint16_t kVoiced = 2;
constexpr uint16_t kSemiVoiced = 3;
constexpr uint16_t kAccentBase = 4;
constexpr uint16_t kVariantLetter = 0x200;

// Width and kana type: 0 plain (ASCII, hiragana), 1 full-width or katakana, 2 half-width katakana.
constexpr uint8_t kWide = 1;
constexpr uint8_t kKatakana = 1;
constexpr uint8_t kHalfWidth = 2;

struct UnitWeight {
  uint32_t primary = 0;    // 0 for ignorables
  uint16_t secondary = 0;  // accents; for ignorables the identity of the mark
  uint8_t variant = 0;     // width and kana type
  uint8_t flags = 0;
};

struct CollationTable {
  std::array<UnitWeight, 0x10000> weight;
  std::array<char16_t, 0x10000> fold;  // the case-folded unit; weights depend on it alone
  // The primary weight as a dense rank 1.. in primary order (0 for ignorables):
  // fewer distinct primaries than units, so every rank fits 16 bits.
  std::array<char16_t, 0x10000> primaryRank;
};

// Half-width katakana U+FF66..U+FF9D as full-width katakana.
constexpr char16_t kHalfKana[] =
    u"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
static_assert(sizeof(kHalfKana) / sizeof(char16_t) == 0xFF9D - 0xFF66 + 2);

// Latin letters without a decomposition, sorted as their base letter with a
// secondary difference (lower-case forms; upper case is folded before lookup).
struct LetterVariant {
  char16_t letter;
  char16_t base;
};
constexpr LetterVariant kLatinVariants[] = {
    {0x00DF, 's'}, {0x00E6, 'a'}, {0x00F0, 'd'}, {0x00F8, 'o'}, {0x00FE, 't'}, {0x0111, 'd'},
    {0x0127, 'h'}, {0x0131, 'i'}, {0x0133, 'i'}, {0x0138, 'k'}, {0x0140, 'l'}, {0x0142, 'l'},
    {0x0149, 'n'}, {0x014B, 'n'}, {0x0153, 'o'}, {0x0167, 't'}, {0x017F, 's'},
};

bool InRange(uint32_t c, uint32_t lo, uint32_t hi) { return c >= lo && c <= hi; }

// Scripts whose case is folded: ASCII, Latin-1, Latin Extended-A/B, Greek, Cyrillic,
// Latin and Greek Extended (full-width Latin is folded by its own offset).
bool HasFoldedCase(uint32_t c) {
  return InRange(c, 'A', 'Z') || InRange(c, 0xC0, 0x24F) || InRange(c, 0x370, 0x52F) ||
         InRange(c, 0x1E00, 0x1FFF);
}

char16_t FoldCase(char16_t c) {
  if (InRange(c, 0xFF21, 0xFF3A)) return static_cast<char16_t>(c + 0x20);
  if (c == 0x130) return c;  // capital I with dot: no lower form of its own here
  if (!HasFoldedCase(c)) return c;
  const UChar32 lower = u_tolower(c);
  return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

bool IsKanaUnit(uint32_t c) {
  return InRange(c, 0x3041, 0x3096) || InRange(c, 0x309D, 0x309F) || InRange(c, 0x30A1, 0x30FA) ||
         InRange(c, 0x30FC, 0x30FF) || InRange(c, 0x31F0, 0x31FF);
}

bool IsKanjiUnit(uint32_t c) {
  return InRange(c, 0x3005, 0x3007) || InRange(c, 0x3400, 0x4DBF) || InRange(c, 0x4E00, 0x9FFF) ||
         InRange(c, 0xF900, 0xFAFF) || InRange(c, 0xD800, 0xDFFF);
}

bool IsOtherScriptLetter(uint32_t c) {
  return InRange(c, 0x531, 0x587) || InRange(c, 0x5D0, 0x5EA) || InRange(c, 0x620, 0x64A) ||
         InRange(c, 0xE01, 0xE2E) || InRange(c, 0x10A0, 0x10FF) || InRange(c, 0x1100, 0x11FF) ||
         InRange(c, 0x3131, 0x318E) || InRange(c, 0xAC00, 0xD7A3);
}

// The canonical decomposition of one character: its base and the secondary weight
// of its marks (voiced marks for kana, accents otherwise).
struct Decomposed {
  char16_t base;
  uint16_t marks = 0;
};

uint16_t MarkWeight(char16_t mark) {
  if (mark == 0x3099 || mark == 0x309B || mark == 0xFF9E) return kVoiced;
  if (mark == 0x309A || mark == 0x309C || mark == 0xFF9F) return kSemiVoiced;
  if (InRange(mark, 0x300, 0x36F)) return static_cast<uint16_t>(kAccentBase + (mark - 0x300));
  return kAccentBase + 0x70;
}

Decomposed Decompose(char16_t c) {
  Decomposed d{c};
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return d;
  UChar in[1] = {c};
  UChar out[8];
  const int32_t len = unorm2_normalize(nfd, in, 1, out, 8, &status);
  if (U_FAILURE(status) || len < 2) return d;
  d.base = out[0];
  for (int32_t k = 1; k < len; ++k) d.marks = static_cast<uint16_t>(d.marks + MarkWeight(out[k]));
  return d;
}

// Kana by sound: katakana as hiragana, small kana as their full size, voiced as unvoiced.
UnitWeight KanaWeight(char16_t c, uint8_t variant) {
  UnitWeight w;
  w.variant = variant;
  if (InRange(c, 0x30A1, 0x30FA) || InRange(c, 0x30FD, 0x30FE)) {
    if (w.variant == 0) w.variant = kKatakana;
  }
  const Decomposed d = Decompose(c);
  char16_t base = d.base;
  w.secondary = d.marks;
  if (InRange(base, 0x30A1, 0x30F6) || InRange(base, 0x30FD, 0x30FE)) base = static_cast<char16_t>(base - 0x60);
  switch (base) {
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049:  // ぁぃぅぇぉ
    case 0x3063: case 0x3083: case 0x3085: case 0x3087: case 0x308E:  // っゃゅょゎ
      base = static_cast<char16_t>(base + 1);
      w.secondary = kSmallKana;
      break;
    case 0x3095:  // ゕ
      base = 0x304B;
      w.secondary = kSmallKana;
      break;
    case 0x3096:  // ゖ
      base = 0x3051;
      w.secondary = kSmallKana;
      break;
    default:
      break;
  }
  w.primary = kKana << 24 | base;
  return w;
}

UnitWeight LetterWeight(char16_t lower) {
  UnitWeight w;
  if (InRange(lower, 0x400, 0x52F)) {
    // Cyrillic keeps its letters apart (и and й differ); ё is a variant of е.
    w.primary = kLetter << 24 | (kCyrillic + (lower == 0x451 ? 0x435 : lower));
    if (lower == 0x451) w.secondary = kAccentBase + (0x308 - 0x300);
    return w;
  }
  for (const LetterVariant& v : kLatinVariants) {
    if (v.letter == lower) {
      w.primary = kLetter << 24 | v.base;
      w.secondary = static_cast<uint16_t>(kVariantLetter + (&v - kLatinVariants));
      return w;
    }
  }
  const Decomposed d = Decompose(lower);
  const char16_t base = FoldCase(d.base);  // İ decomposes to a capital I
  w.secondary = d.marks;
  if (InRange(base, 'a', 'z')) {
    w.primary = kLetter << 24 | base;
  } else if (InRange(base, 0x370, 0x3FF) || InRange(base, 0x1F00, 0x1FFF)) {
    w.primary = kLetter << 24 | (kGreek + base);
  } else {
    w.primary = kLetter << 24 | (kOtherLatin + base);
  }
  return w;
}

bool IsLetterUnit(char16_t c) {
  return InRange(c, 'a', 'z') || (InRange(c, 0xC0, 0x24F) && c != 0xD7 && c != 0xF7) ||
         InRange(c, 0x250, 0x2AF) || (InRange(c, 0x370, 0x3FF) && u_isalpha(c)) ||
         InRange(c, 0x400, 0x481) || InRange(c, 0x48A, 0x52F) || InRange(c, 0x1E00, 0x1EFF) ||
         (InRange(c, 0x1F00, 0x1FFF) && u_isalpha(c));
}

// The weight of one unit, from its folded form.
UnitWeight WeightOf(char16_t c) {
  UnitWeight w;
  uint8_t variant = 0;
  // Wide forms sort with their narrow forms and differ only in width.
  if (InRange(c, 0xFF01, 0xFF5E)) {
    c = static_cast<char16_t>(c - 0xFEE0);
    variant = kWide;
  } else if (c == 0x3000) {
    c = u' ';
    variant = kWide;
  } else if (InRange(c, 0xFF61, 0xFF9F)) {
    static constexpr char16_t kHalfPunct[] = {0x3002, 0x300C, 0x300D, 0x3001, 0x30FB};
    c = c <= 0xFF65 ? kHalfPunct[c - 0xFF61] : c <= 0xFF9D ? kHalfKana[c - 0xFF66] : c == 0xFF9E ? 0x309B : 0x309C;
    variant = kHalfWidth;
  }
  w.variant = variant;
  switch (c) {
    case u'-':
      w.flags = kIgnorable;
      w.secondary = static_cast<uint16_t>(1 + variant);
      return w;
    case u'\'':
      w.flags = kIgnorable;
      w.secondary = static_cast<uint16_t>(3 + variant);
      return w;
    case u' ':
      w.primary = kBlank << 24;
      return w;
    case u'!':
      w.primary = kExclamation << 24;
      return w;
    default:
      break;
  }
  if (InRange(c, '0', '9')) {
    w.primary = kDigit << 24 | (c - '0');
  } else if (c < 0x80 && !InRange(c, 'a', 'z')) {
    w.primary = kSymbol << 24 | c;  // controls, punctuation and signs: ASCII order
  } else if (IsKanaUnit(c)) {
    return KanaWeight(c, variant);
  } else if (IsKanjiUnit(c)) {
    w.primary = kKanji << 24 | (InRange(c, 0xD800, 0xDFFF) ? 0x10000u + c : c);
  } else if (IsLetterUnit(c)) {
    UnitWeight letter = LetterWeight(c);
    letter.variant = variant;
    return letter;
  } else if (IsOtherScriptLetter(c)) {
    w.primary = kLetter << 24 | (kOtherScript + c);
  } else {
    w.primary = kSymbol << 24 | (kNonAsciiSymbol + c);
    if (c == 0x3099 || c == 0x309A || c == 0x309B || c == 0x309C || InRange(c, 0x300, 0x36F)) {
      w.flags = kModifier;  // alone (at the start, after a hyphen) it sorts as a symbol
      w.secondary = MarkWeight(c);
    }
  }
  return w;
}

std::unique_ptr<CollationTable> BuildTable() {
  auto t = std::make_unique<CollationTable>();
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const auto c = static_cast<char16_t>(u);
    const char16_t folded = FoldCase(c);
    t->fold[u] = folded;
    t->weight[u] = WeightOf(folded);
    if (folded != c || c == 0x130) t->weight[u].flags |= kUpper;
  }
  std::vector<uint32_t> primaries;
  for (const UnitWeight& w : t->weight) {
    if (!(w.flags & kIgnorable)) primaries.push_back(w.primary);
  }
  std::sort(primaries.begin(), primaries.end());
  primaries.erase(std::unique(primaries.begin(), primaries.end()), primaries.end());
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const UnitWeight& w = t->weight[u];
    const auto at = std::lower_bound(primaries.begin(), primaries.end(), w.primary) - primaries.begin();
    t->primaryRank[u] = (w.flags & kIgnorable) ? char16_t{0} : static_cast<char16_t>(at + 1);
  }
  return t;
}

const CollationTable& Table() {
  static const std::unique_ptr<CollationTable> table = BuildTable();
  return *table;
}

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
  while (i < n && (t.weight[s[i]].flags & kIgnorable)) ++i;
  if (i == n) return false;
  const UnitWeight& w = t.weight[s[i++]];
  e.primary = w.primary;
  e.secondary = w.secondary;
  e.variant = w.variant;
  while (i < n && (t.weight[s[i]].flags & kModifier)) e.secondary += t.weight[s[i++]].secondary;
  return true;
}

int Sign(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// The hyphens and apostrophes: each text read as a sequence of tokens, 0 for an
// element and the mark's identity for an ignorable unit, compared in order.
int CompareIgnorables(const CollationTable& t, std::u16string_view a, std::u16string_view b, size_t k) {
  const auto token = [&t](std::u16string_view s, size_t& i) -> uint32_t {
    const UnitWeight& w = t.weight[s[i++]];
    if (w.flags & kIgnorable) return w.secondary;
    while (i < s.size() && (t.weight[s[i]].flags & kModifier)) ++i;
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
  if (((wa.flags | wb.flags) & (kModifier | kIgnorable)) != 0 || wa.primary == wb.primary) return 0;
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
  const CollationTable& t = Table();
  // Equal leading units weigh the same; restart at a unit that begins an element.
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  size_t k = SharedPrefix<false>(a.data(), b.data(), common);
  if (k == a.size() && k == b.size()) return 0;
  if (k < common) {
    if (const int r = FirstDifference(t, a[k], b[k]); r != 0) return r;
  }
  while (k > 0 && ((k < a.size() && (t.weight[a[k]].flags & kModifier)) ||
                   (k < b.size() && (t.weight[b[k]].flags & kModifier)))) {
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
  const auto upper = [&t](char16_t c) -> uint32_t { return (t.weight[c].flags & kUpper) ? 1 : 0; };
  if (const int r = CompareUnits(a, b, k, upper); r != 0) return r;
  return CompareUnits(a, b, k, [](char16_t c) -> uint32_t { return c; });
}

}  // namespace

int CollationPrimaryKey(std::u16string_view text, char16_t* out) {
  const CollationTable& t = Table();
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
    while (i < n && text[i] >= 0x300 && (t.weight[text[i]].flags & kModifier)) ++i;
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
  const CollationTable& t = Table();
  if (t.fold[a[k]] != t.fold[b[k]]) return false;
  return Collate(a, b, false) == 0;
}

int CompareTextNoCase(std::u16string_view a, const char16_t* b, size_t room) {
  const size_t common = std::min(a.size(), room);
  size_t k = SharedPrefix<true>(a.data(), b, common);
  const bool bEnds = k == room || b[k] == 0;
  if (k == a.size() && bEnds) return 0;  // the same units
  if (k < a.size() && !bEnds) {
    if (const int r = FirstDifference(Table(), a[k], b[k]); r != 0) return r;
  }
  size_t length = k;
  while (length < room && b[length] != 0) ++length;
  return Collate(a, std::u16string_view(b, length), false);
}

int CompareText(std::u16string_view a, std::u16string_view b) { return Collate(a, b, true); }

}  // namespace qib
