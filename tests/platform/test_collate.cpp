// The word-sort order of CompareTextNoCase and CompareText, pinned by one ordered
// table (the key index on disk depends on every step of it), and checked to be a
// consistent total order on random texts.
#include "platform/collate.h"
#include "platform/collatetable.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <random>
#include <string>
#include <vector>

namespace qib {
namespace {

struct Ranked {
  std::u16string text;
  int group;  // texts of one group differ in case alone: equal under CompareTextNoCase
};

// Every text sorts strictly before the next under CompareText; under
// CompareTextNoCase the groups ascend and a group's members compare equal.
const std::vector<Ranked>& OrderTable() {
  static const std::vector<Ranked> table = {
      {u"", 0},
      {u"-", 1},        // hyphens weigh nothing but a tie-break
      {u" ", 2},        // the blank comes first
      {u"\u3000", 3},   // then its wide form
      {u"!", 4},        // "!" before every other non-blank character
      {u"！", 5},
      {u"\t", 6},       // controls and ASCII signs in code order
      {u"\"quoted\"", 7},
      {u"#1", 8},
      {u"(a)", 9},
      {u"@home", 10},
      {u"~", 11},
      {u"§", 12},       // other signs after ASCII, in code order
      {u"①", 13},
      {u"、", 14},
      {u"0", 15},       // digits after signs
      {u"1", 16},
      {u"１", 17},      // full-width: same place, wider after narrower
      {u"10", 18},
      {u"456", 19},
      {u"4567", 20},
      {u"45-67", 21},   // hyphen ignored, then present after absent
      {u"a", 22},       // letters after digits
      {u"A", 22},
      {u"ａ", 23},
      {u"Ａ", 23},
      {u"a b", 24},
      {u"a!", 25},
      {u"ab", 26},
      {u"coop", 27},
      {u"co-op", 28},
      {u"Co-op", 28},
      {u"co'op", 29},
      {u"coopa", 30},
      {u"e", 31},       // accents are a secondary difference: e < è < é < f
      {u"è", 32},
      {u"e\u0301", 33},
      {u"é", 34},
      {u"É", 34},
      {u"resume", 35},
      {u"résumé", 36},
      {u"Résumé", 36},
      {u"resumes", 37},
      {u"smith", 38},
      {u"Smith", 38},
      {u"Ｓｍｉｔｈ", 39},
      {u"Smith J", 40},
      {u"Smith, J", 41},
      {u"Smithson", 42},
      {u"zz", 43},
      {u"α", 44},       // Greek after Latin, case folded
      {u"Α", 44},
      {u"ά", 45},
      {u"β", 46},
      {u"б", 47},       // Cyrillic after Greek, case folded
      {u"Б", 47},
      {u"е", 48},
      {u"ё", 49},
      {u"ж", 50},
      {u"あ", 51},      // kana after letters, by sound: hiragana, katakana, half-width
      {u"ア", 52},
      {u"ｱ", 53},
      {u"ぁ", 54},      // small kana after full-size
      {u"ァ", 55},
      {u"か", 56},
      {u"カ", 57},
      {u"ｶ", 58},
      {u"か\u3099", 59}, // voiced after unvoiced, written with a combining mark
      {u"が", 60},
      {u"ガ", 61},
      {u"ｶﾞ", 62},
      {u"がく", 63},
      {u"き", 64},
      {u"ん", 65},
      {u"ー", 66},
      {u"一", 67},      // kanji after kana, by code
      {u"学会", 68},
      {u"山", 69},
      {u"山田", 70},
      {u"田", 71},
      {u"\U0002000B", 72},  // beyond the BMP after every BMP kanji
  };
  return table;
}

int Sign(int r) { return (r > 0) - (r < 0); }

TEST(Collate, OrderTableCompareText) {
  const auto& t = OrderTable();
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(CompareText(t[i].text, t[i].text), 0) << i;
    for (size_t j = i + 1; j < t.size(); ++j) {
      EXPECT_LT(CompareText(t[i].text, t[j].text), 0) << "row " << i << " before row " << j;
      EXPECT_GT(CompareText(t[j].text, t[i].text), 0) << "row " << j << " after row " << i;
    }
  }
}

TEST(Collate, OrderTableCompareTextNoCase) {
  const auto& t = OrderTable();
  for (size_t i = 0; i < t.size(); ++i) {
    for (size_t j = 0; j < t.size(); ++j) {
      const int expected = Sign(t[i].group - t[j].group);
      EXPECT_EQ(Sign(CompareTextNoCase(t[i].text, t[j].text)), expected) << "rows " << i << ", " << j;
    }
  }
}

TEST(Collate, SortingTheTableReproducesIt) {
  std::vector<std::u16string> texts;
  for (const Ranked& r : OrderTable()) texts.push_back(r.text);
  std::vector<std::u16string> shuffled = texts;
  std::mt19937 rng(7);
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  std::sort(shuffled.begin(), shuffled.end(),
            [](const std::u16string& a, const std::u16string& b) { return CompareText(a, b) < 0; });
  EXPECT_EQ(shuffled, texts);
}

// The table compiled into the program is the one the character rules give, unit
// for unit: every weight field, the folded unit and the primary rank of all 65,536.
TEST(Collate, CompiledTableEqualsTheTableComputedFromTheRules) {
  const std::unique_ptr<CollationTable> computed = ComputeCollationTable();
  int differing = 0;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const UnitWeight& built = kCollationTable.weight[u];
    const UnitWeight& rules = computed->weight[u];
    const bool same = built.primary == rules.primary && built.secondary == rules.secondary &&
                      built.variant == rules.variant && built.flags == rules.flags &&
                      kCollationTable.fold[u] == computed->fold[u] &&
                      kCollationTable.primaryRank[u] == computed->primaryRank[u];
    if (!same && ++differing <= 10) ADD_FAILURE() << "unit U+" << std::hex << u;
  }
  EXPECT_EQ(differing, 0);
}

// The source the generator writes for a table holds every entry of it (a cut or
// misplaced column would move the entries after it).
TEST(Collate, GeneratedSourceSpellsOutEveryEntry) {
  auto table = std::make_unique<CollationTable>();
  table->weight.back() = UnitWeight{0x7012345u, 0x21, 2, kCollateUpper};
  table->fold.back() = u'\uFFFE';
  table->primaryRank.back() = 0x4321;
  std::ostringstream source;
  WriteCollationTableSource(*table, source);
  const std::string text = source.str();
  EXPECT_NE(text.find("const CollationTable kCollationTable = {"), std::string::npos);
  EXPECT_NE(text.find("{0x7012345,0x21,2,4},\n}},"), std::string::npos);
  EXPECT_NE(text.find("0xfffe,\n}},"), std::string::npos);
  EXPECT_NE(text.find("0x4321,\n}}\n};"), std::string::npos);
  // The namespace, the table, three columns of two braces, and 65,536 weights;
  // four commas a weight, one a unit, one after each of the first two columns.
  EXPECT_EQ(std::count(text.begin(), text.end(), '{'), 1 + 1 + 3 * 2 + 0x10000);
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 0x10000 * 4 + 2 * 0x10000 + 2);
}

TEST(Collate, EqualityCases) {
  const struct {
    std::u16string a, b;
    bool equal_no_case;
  } cases[] = {
      {u"Smith J", u"SMITH j", true},
      {u"ÉCOLE", u"école", true},
      {u"ΟΔΟΣ", u"οδοσ", true},
      {u"ΟΔΟΣ", u"οδος", false},  // final sigma is a letter of its own
      {u"МОСКВА", u"москва", true},
      {u"ＡＢＣ", u"ａｂｃ", true},
      {u"ＡＢＣ", u"ABC", false},    // width is kept
      {u"カタカナ", u"かたかな", false},  // kana type is kept
      {u"ｶﾀｶﾅ", u"カタカナ", false},
      {u"co-op", u"coop", false},
      {u"e\u0301", u"é", false},
      {u"ß", u"ss", false},
      {u"İ", u"i", false},
      {u"", u"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareTextNoCase(c.a, c.b) == 0, c.equal_no_case) << ToUtf8(c.a) << " / " << ToUtf8(c.b);
    EXPECT_EQ(CompareText(c.a, c.b) == 0, c.a == c.b);
  }
}

// A mark directly after the common part of two texts belongs to the element before
// it: "ｶﾞ" is one element, so it sorts before "ｶ!" (two elements).
TEST(Collate, MarksJoinTheCharacterBefore) {
  EXPECT_LT(CompareText(u"ｶﾞ", u"ｶ!"), 0);
  EXPECT_LT(CompareText(u"e\u0301", u"e!"), 0);
  EXPECT_LT(CompareTextNoCase(u"xｶﾞ", u"xｶ!"), 0);
  EXPECT_EQ(Sign(CompareText(u"ガ", u"ｶﾞ")), -Sign(CompareText(u"ｶﾞ", u"ガ")));
  // Dotted capital I is an i with a dot, not a letter after z.
  EXPECT_LT(CompareTextNoCase(u"İstanbul", u"j"), 0);
  EXPECT_GT(CompareTextNoCase(u"İstanbul", u"i"), 0);
  // A mark after a hyphen does not reach across it.
  EXPECT_NE(CompareTextNoCase(u"e-\u0301", u"é-"), 0);
}

// The texts of random draws from an alphabet that mixes every rule.
std::vector<std::u16string> RandomTexts(size_t count, unsigned seed) {
  static const std::u16string kAlphabet[] = {
      u"a", u"A", u"á", u"Á", u"b", u"ａ", u"Ａ", u"-", u"'", u" ", u"\u3000", u"!", u"#", u"1", u"１",
      u"e", u"é", u"\u0301", u"ß", u"ẞ", u"α", u"Α", u"ς", u"б", u"Б", u"あ", u"ア", u"ｱ", u"ぁ",
      u"か", u"が", u"ｶ", u"ﾞ", u"\u3099", u"ー", u"山", u"\U0002000B", u"\x01",
  };
  constexpr size_t kLetters = sizeof(kAlphabet) / sizeof(kAlphabet[0]);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<size_t> len(0, 6), pick(0, kLetters - 1);
  std::vector<std::u16string> out;
  out.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    std::u16string s;
    for (size_t n = len(rng); n > 0; --n) s += kAlphabet[pick(rng)];
    out.push_back(std::move(s));
  }
  return out;
}

std::u16string FoldForTest(std::u16string s) {
  for (char16_t& c : s) {
    switch (c) {
      case u'A': c = u'a'; break;
      case u'Á': c = u'á'; break;
      case u'Ａ': c = u'ａ'; break;
      case u'ẞ': c = u'ß'; break;
      case u'Α': c = u'α'; break;
      case u'Б': c = u'б'; break;
      default: break;
    }
  }
  return s;
}

void CheckTotalOrder(int (*compare)(std::u16string_view, std::u16string_view), bool with_case) {
  std::vector<std::u16string> texts = RandomTexts(3000, with_case ? 11 : 12);
  std::sort(texts.begin(), texts.end(),
            [compare](const std::u16string& a, const std::u16string& b) { return compare(a, b) < 0; });
  std::mt19937 rng(5);
  std::uniform_int_distribution<size_t> at(0, texts.size() - 1);
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    const std::u16string &a = texts[i], &b = texts[i + 1];
    ASSERT_LE(compare(a, b), 0) << i;
    ASSERT_EQ(compare(a, b) == 0, with_case ? a == b : FoldForTest(a) == FoldForTest(b)) << i;
  }
  for (int n = 0; n < 20000; ++n) {
    size_t i = at(rng), j = at(rng), k = at(rng);
    if (i > j) std::swap(i, j);
    if (j > k) std::swap(j, k);
    if (i > j) std::swap(i, j);
    const std::u16string &a = texts[i], &b = texts[j], &c = texts[k];
    // Antisymmetry, and transitivity through the sorted position.
    ASSERT_EQ(Sign(compare(a, b)), -Sign(compare(b, a)));
    ASSERT_LE(compare(a, b), 0);
    ASSERT_LE(compare(b, c), 0);
    ASSERT_LE(compare(a, c), 0);
    // Equal exactly when the texts are equal under the function's rule.
    ASSERT_EQ(compare(a, c) == 0, with_case ? a == c : FoldForTest(a) == FoldForTest(c));
    // The case-sensitive order refines the case-insensitive one.
    if (const int r = CompareTextNoCase(a, c); r != 0) {
      ASSERT_EQ(Sign(CompareText(a, c)), Sign(r));
    }
  }
}

// Primary keys decide exactly where they differ. Pairs share random common parts,
// so marks and hyphens fall right after the part both texts have.
TEST(Collate, PrimaryKeysOrderAsTheComparisonsWhereTheyDiffer) {
  const auto primaryKey = [](const std::u16string& s) {
    std::u16string key(s.size() + 1, u'\xFFFF');
    const int n = CollationPrimaryKey(s, key.data());
    EXPECT_EQ(key[static_cast<size_t>(n)], 0);
    key.resize(static_cast<size_t>(n));
    for (char16_t r : key) EXPECT_NE(r, 0);
    return key;
  };
  const auto check = [&](const std::u16string& a, const std::u16string& b) {
    const std::u16string ka = primaryKey(a), kb = primaryKey(b);
    if (ka == kb) return;
    const int expected = ka < kb ? -1 : 1;
    ASSERT_EQ(Sign(CompareText(a, b)), expected) << ToUtf8(a) << " / " << ToUtf8(b);
    ASSERT_EQ(Sign(CompareTextNoCase(a, b)), expected) << ToUtf8(a) << " / " << ToUtf8(b);
  };
  const auto& table = OrderTable();
  int differing = 0;
  for (const Ranked& a : table) {
    for (const Ranked& b : table) {
      check(a.text, b.text);
      if (primaryKey(a.text) != primaryKey(b.text)) ++differing;
    }
  }
  EXPECT_GT(differing, 0);
  const std::vector<std::u16string> parts = RandomTexts(4000, 21);
  for (size_t i = 0; i + 2 < parts.size(); i += 3) {
    check(parts[i], parts[i + 1]);
    check(parts[i] + parts[i + 1], parts[i] + parts[i + 2]);
    check(parts[i + 1] + parts[i], parts[i + 1] + parts[i] + parts[i + 2]);
  }
  // Equal texts apart from case, width, accents or hyphens share their primary key.
  EXPECT_EQ(primaryKey(u"Smith"), primaryKey(u"SMITH"));
  EXPECT_EQ(primaryKey(u"co-op"), primaryKey(u"coop"));
  EXPECT_EQ(primaryKey(u"résumé"), primaryKey(u"resume"));
  EXPECT_EQ(primaryKey(u"e\u0301"), primaryKey(u"e"));
  EXPECT_EQ(primaryKey(u"がく"), primaryKey(u"カク"));
  EXPECT_EQ(primaryKey(u"-\u0301").size(), 1u);  // a mark after a hyphen stands alone
}

// The comparison against a terminated key gives the order of the plain one over
// the key's units before its terminator (at most `room` of them).
TEST(Collate, TerminatedKeysCompareAsTheirTexts) {
  const auto check = [](const std::u16string& a, const std::u16string& b, size_t room) {
    std::u16string stored = b.substr(0, room);
    stored.resize(room + 1, u'\0');  // the terminator, and zeros after a shorter key
    const std::u16string_view cut(stored.data(), std::min(stored.find(u'\0'), room));
    ASSERT_EQ(Sign(CompareTextNoCase(a, stored.data(), room)), Sign(CompareTextNoCase(a, cut)))
        << ToUtf8(a) << " / " << ToUtf8(b) << " room " << room;
  };
  const auto& table = OrderTable();
  for (const Ranked& a : table)
    for (const Ranked& b : table)
      for (size_t room : {size_t{1}, size_t{3}, size_t{25}}) check(a.text, b.text, room);
  const std::vector<std::u16string> parts = RandomTexts(3000, 33);
  for (size_t i = 0; i + 2 < parts.size(); i += 3) {
    check(parts[i], parts[i + 1], 25);
    check(parts[i] + parts[i + 1], parts[i] + parts[i + 2], 25);
    check(parts[i] + parts[i + 1], parts[i] + parts[i + 2], parts[i].size() + 1);
  }
  // A key cut inside a mark sequence, and a key that ends at a stray zero.
  check(u"cafe\u0301s", u"cafe\u0301", 4);
  check(u"a", std::u16string(u"a\0c", 3), 25);
}

TEST(Collate, EqualNoCaseIsTheComparisonsEquality) {
  std::vector<std::u16string> texts;
  for (const Ranked& r : OrderTable()) texts.push_back(r.text);
  const std::vector<std::u16string> random = RandomTexts(600, 34);
  texts.insert(texts.end(), random.begin(), random.end());
  // Case pairs and texts that differ only past a shared start.
  texts.insert(texts.end(), {u"Smith AB", u"SMITH ab", u"smith ab", u"Smith AC", u"Smith A", u"ÉTÉ", u"été",
                             u"ｓｍｉｔｈ", u"ＳＭＩＴＨ", u"a-b", u"a'b", u"ab"});
  for (const std::u16string& a : texts)
    for (const std::u16string& b : texts)
      ASSERT_EQ(EqualTextNoCase(a, b), CompareTextNoCase(a, b) == 0) << ToUtf8(a) << " / " << ToUtf8(b);
}

TEST(Collate, RandomTextsNoCaseFormATotalOrder) { CheckTotalOrder(&CompareTextNoCase, false); }
TEST(Collate, RandomTextsWithCaseFormATotalOrder) { CheckTotalOrder(&CompareText, true); }

}  // namespace
}  // namespace qib
