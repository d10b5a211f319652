// CP932 and UTF-8 conversions: Microsoft's table, the code page's substitutes for
// undefined bytes and unmappable characters, and round trips of mixed text.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qib {
namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

struct CodeCase {
  const char* name;
  std::u16string text;
  std::string bytes;
};

// Characters whose code differs between Microsoft's CP932 and JIS-based tables,
// plus the classes of characters a record holds.
TEST(Codepage, MicrosoftTableBothWays) {
  const CodeCase cases[] = {
      {"backslash is 5C", u"\\", Bytes({0x5C})},
      {"tilde is 7E", u"~", Bytes({0x7E})},
      {"wave dash", u"\uFF5E", Bytes({0x81, 0x60})},
      {"nearly equal (NEC row 13 form)", u"\u2252", Bytes({0x81, 0xE0})},
      {"IBM extension kanji", u"\u7E8A", Bytes({0xFA, 0x5C})},
      {"full-width minus", u"\uFF0D", Bytes({0x81, 0x7C})},
      {"half-width katakana", u"ｱｲｳﾞｰ", Bytes({0xB1, 0xB2, 0xB3, 0xDE, 0xB0})},
      {"table trail byte 5C", u"表ソ", Bytes({0x95, 0x5C, 0x83, 0x5C})},
      {"circled digit", u"①", Bytes({0x87, 0x40})},
      {"user-defined area", u"\uE000", Bytes({0xF0, 0x40})},
      {"mixed", u"山田 太郎, Smith J. 学会誌 (2024)",
       Bytes({0x8E, 0x52, 0x93, 0x63, 0x20, 0x91, 0xBE, 0x98, 0x59, 0x2C, 0x20, 'S', 'm', 'i', 't', 'h',
              0x20, 'J', '.', 0x20, 0x8A, 0x77, 0x89, 0xEF, 0x8E, 0x8F, 0x20, '(', '2', '0', '2', '4', ')'})},
      {"empty", u"", ""},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(EncodeAnsi(c.text), c.bytes) << c.name;
    EXPECT_EQ(DecodeAnsi(c.bytes), c.text) << c.name;
    EXPECT_EQ(AnsiLength(c.text), c.bytes.size()) << c.name;
  }
}

TEST(Codepage, UndefinedBytesDecodeToMiddleDot) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"single 80, A0, FD-FF", Bytes({0x80, 'a', 0xA0, 0xFD, 0xFE, 0xFF}), u"・a・・・・"},
      {"undefined pair is one character", Bytes({0x85, 0x40, 'x'}), u"・x"},
      {"lone lead byte at the end", Bytes({'a', 0x82}), u"a・"},
      {"lead byte before a line end keeps the line end", Bytes({0x82, 0x0D, 0x0A}), u"・\r\n"},
      {"lead byte before 7F", Bytes({0x82, 0x7F}), u"・\x7F"},
      {"lead byte takes a lead-range trail", Bytes({0x82, 0x82, 0xA0}), u"ｂ・"},
      {"lead byte before a blank", Bytes({0x82, 0x20, 0x82, 0xA0}), u"・ あ"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeAnsi(c.bytes), c.text) << c.name;
}

TEST(Codepage, BestFitThenDefaultChar) {
  const CodeCase cases[] = {
      {"accented Latin-1", u"Éléonore Müller, Ångström, Ñandú, Çà", "Eleonore Muller, Angstrom, Nandu, Ca"},
      {"Latin Extended-A", u"Dvořák, Łukasz, Şahin", "Dvorak, Lukasz, Sahin"},
      {"yen sign is 5C", u"¥100", Bytes({0x5C, '1', '0', '0'})},
      {"no-break space and soft hyphen", u"a\u00A0b\u00ADc", "a b-c"},
      {"en dash", u"1\u20132", "1-2"},
      {"micro sign becomes Greek mu", u"\u00B5m", Bytes({0x83, 0xCA, 'm'})},
      {"composed before mapping", u"e\u0301te\u0301", "ete"},
      {"kana with combining voiced mark", u"\u304B\u3099", Bytes({0x82, 0xAA})},
      {"mark that composes with nothing", u"x\u0301", "x?"},
      {"unmappable", u"\u0E01\u20AC", "??"},
      {"surrogate pair is one default char", u"a\U0001F600b", "a?b"},
      {"unpaired surrogates", std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00), "a?b?"},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(EncodeAnsi(c.text), c.bytes) << c.name;
    EXPECT_EQ(AnsiLength(c.text), c.bytes.size()) << c.name;
  }
}

TEST(Codepage, BoundedEncodingCutsAtWholeCharacters) {
  const std::u16string text = u"ab学会c";  // 61 62 8A77 89EF 63
  const struct {
    size_t room;
    std::string bytes;
  } cases[] = {
      {0, ""},
      {2, "ab"},
      {3, "ab"},  // the lead byte of 学 alone would not do
      {4, Bytes({'a', 'b', 0x8A, 0x77})},
      {5, Bytes({'a', 'b', 0x8A, 0x77})},
      {7, Bytes({'a', 'b', 0x8A, 0x77, 0x89, 0xEF, 'c'})},
      {100, Bytes({'a', 'b', 0x8A, 0x77, 0x89, 0xEF, 'c'})},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeAnsiBounded(text, c.room), c.bytes) << c.room;
}

TEST(Codepage, EveryDefinedPairRoundTrips) {
  // Every pair that decodes to a character other than U+30FB must encode back to a
  // code that decodes to the same character (duplicates like NEC/IBM kanji pick one).
  int defined = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsAnsiLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair = Bytes({lead, trail});
      const std::u16string text = DecodeAnsi(pair);
      ASSERT_EQ(text.size(), 1u);
      if (text[0] == kUndefinedByteChar && pair != Bytes({0x81, 0x45})) continue;
      ++defined;
      EXPECT_EQ(DecodeAnsi(EncodeAnsi(text)), text) << std::hex << lead << ' ' << trail;
    }
  }
  EXPECT_GT(defined, 9000);
}

// Text below U+0080 comes back from the code page unchanged, every unit alone and
// all of them in one text (the List of a record that is not Japanese relies on it).
TEST(Codepage, AsciiRoundTripsUnchanged) {
  std::u16string all;
  for (char16_t c = 1; c < 0x80; ++c) {
    const std::u16string one(1, c);
    EXPECT_EQ(EncodeAnsi(one), std::string(1, static_cast<char>(c))) << static_cast<int>(c);
    EXPECT_EQ(DecodeAnsi(EncodeAnsi(one)), one) << static_cast<int>(c);
    all += c;
  }
  EXPECT_EQ(DecodeAnsi(EncodeAnsi(all)), all);
}

TEST(Codepage, LeadBytes) {
  for (int b = 0; b < 256; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsAnsiLeadByte(static_cast<unsigned char>(b)), lead) << b;
  }
}

TEST(Codepage, Utf8) {
  EXPECT_EQ(EncodeUtf8(u"学会 é \U0001F600"), "\xE5\xAD\xA6\xE4\xBC\x9A \xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(DecodeUtf8("\xE5\xAD\xA6\xE4\xBC\x9A \xC3\xA9 \xF0\x9F\x98\x80"), u"学会 é \U0001F600");
  const struct {
    const char* name;
    std::string bytes;
    std::u16string text;
  } bad[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated sequence at the end", "a\xE5\xAD", u"a\uFFFD\uFFFD"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"invalid byte", "\xFF", u"\uFFFD"},
      {"empty", "", u""},
  };
  for (const auto& c : bad) EXPECT_EQ(DecodeUtf8(c.bytes), c.text) << c.name;
}


// Other Windows code pages read character by character, each with the bytes it
// took; one the platform does not convert reads as the ANSI code page.
TEST(Codepage, OtherCodePagesDecodeWithTheirByteCounts) {
  struct Case {
    const char* name;
    int codePage;
    std::string bytes;
    std::u16string text;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {"Windows-1252", 1252, "\xDC" "ber", u"\u00DCber", {1, 1, 1, 1}},
      {"Greek", 1253, "\xE1\xE2", u"\u03B1\u03B2", {1, 1}},
      {"Cyrillic", 1251, "\xC0", u"\u0410", {1}},
      {"Shift-JIS", 932, "\x93\xFA" "a\x96\x7B", u"\u65E5a\u672C", {2, 1, 2}},
      {"Big5", 950, "\xA4\xA4", u"\u4E2D", {2}},
      {"UTF-8 beyond the BMP", 65001, "\xF0\x9F\x98\x80!", u"\U0001F600!", {4, 0, 1}},
      {"a byte the code page lacks", 1252, "\x81" "a", u"\uFFFDa", {1, 1}},
      {"no such code page", 99999, "\x93\xFA", u"\u65E5", {2}},
      // Hebrew and Vietnamese hold a letter back for a combining mark that may follow.
      {"Vietnamese letters", 1258, "Times New Roman;", u"Times New Roman;",
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"Hebrew letters", 1255, "\xE0\xE1\xE2;", u"\u05D0\u05D1\u05D2;", {1, 1, 1, 1}},
      {"a letter composed with its accent", 1258, "a\xEC" "b", u"\u00E1b", {2, 1}},
      {"an accent no letter takes", 1258, "T\xEC", u"T\u0301", {1, 1}},
      {"a letter composed with two marks", 1255, "\xF9\xCC\xD1\xE0", u"\uFB2C\u05D0", {3, 1}},
      {"a held letter before a byte the code page lacks", 1255, "\xE0\xFF", u"\u05D0\uFFFD", {1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> lengths;
    EXPECT_EQ(DecodeCodePage(c.bytes, c.codePage, &lengths), c.text) << c.name;
    EXPECT_EQ(lengths, c.lengths) << c.name;
  }
  EXPECT_TRUE(IsCodePageSupported(1252));
  EXPECT_TRUE(IsCodePageSupported(932));
  EXPECT_FALSE(IsCodePageSupported(99999));
}

}  // namespace
}  // namespace qib
