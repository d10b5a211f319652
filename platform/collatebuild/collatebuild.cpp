// The word-sort weight of every UTF-16 unit, from the character rules: the
// classes and their order, case folding, accents and voiced marks from ICU's
// canonical decompositions, kana by sound. Run at build time only (the generator
// writes the table into the program's source) and by the test that proves the
// compiled table equal to it.
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <vector>

#include "platform/collatetable.h"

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
      w.flags = kCollateIgnorable;
      w.secondary = static_cast<uint16_t>(1 + variant);
      return w;
    case u'\'':
      w.flags = kCollateIgnorable;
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
      w.flags = kCollateModifier;  // alone (at the start, after a hyphen) it sorts as a symbol
      w.secondary = MarkWeight(c);
    }
  }
  return w;
}

}  // namespace

std::unique_ptr<CollationTable> ComputeCollationTable() {
  auto t = std::make_unique<CollationTable>();
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const auto c = static_cast<char16_t>(u);
    const char16_t folded = FoldCase(c);
    t->fold[u] = folded;
    t->weight[u] = WeightOf(folded);
    if (folded != c || c == 0x130) t->weight[u].flags |= kCollateUpper;
  }
  std::vector<uint32_t> primaries;
  for (const UnitWeight& w : t->weight) {
    if (!(w.flags & kCollateIgnorable)) primaries.push_back(w.primary);
  }
  std::sort(primaries.begin(), primaries.end());
  primaries.erase(std::unique(primaries.begin(), primaries.end()), primaries.end());
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const UnitWeight& w = t->weight[u];
    const auto at = std::lower_bound(primaries.begin(), primaries.end(), w.primary) - primaries.begin();
    t->primaryRank[u] = (w.flags & kCollateIgnorable) ? char16_t{0} : static_cast<char16_t>(at + 1);
  }
  return t;
}

void WriteCollationTableSource(const CollationTable& table, std::ostream& out) {
  out << "// Generated at build time by qib_gen_collatetable from platform/collatebuild: do not edit.\n"
         "#include \"platform/collatetable.h\"\n\n"
         "namespace qib {\n\n"
         "const CollationTable kCollationTable = {\n{{\n";
  out << std::hex;
  for (const UnitWeight& w : table.weight) {
    out << "{0x" << w.primary << ",0x" << w.secondary << ',' << static_cast<unsigned>(w.variant) << ','
        << static_cast<unsigned>(w.flags) << "},\n";
  }
  out << "}},\n{{\n";
  const auto units = [&out](const std::array<char16_t, 0x10000>& column) {
    for (size_t u = 0; u < column.size(); ++u) {
      out << "0x" << static_cast<unsigned>(column[u]) << (u % 16 == 15 ? ",\n" : ",");
    }
  };
  units(table.fold);
  out << "}},\n{{\n";
  units(table.primaryRank);
  out << "}}\n};\n\n}  // namespace qib\n";
}

}  // namespace qib
