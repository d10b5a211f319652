// The RTF reader of the citation pass: what reaches the scanner and at which
// positions, the papers it rejects, raw byte runs, oversized control words and
// hostile nesting, Unicode words and their fallbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "citation/rtfreader.h"

namespace qib {
namespace {

struct Tapped {
  std::string text;
  std::vector<std::pair<int64_t, int64_t>> spans;
  int result = 0;
};

Tapped Tap(std::string_view paper) {
  Tapped t;
  RtfReader reader(paper, [&](unsigned char byte, int64_t start, int64_t end) {
    t.text.push_back(static_cast<char>(byte));
    t.spans.emplace_back(start, end);
    return 0;
  });
  t.result = reader.ParseRtf();
  return t;
}

TEST(RtfReader, OnlyVisibleTextReachesTheScannerWithItsConstructsSpan) {
  const std::string paper =
      "{\\rtf1{\\fonttbl{\\f0 #1;}}{\\*\\zz #2}{\\pict #3}{\\info{\\title #9}}\\'23\\'34 \\{#5\\}\\par #6}";
  Tapped t = Tap(paper);
  EXPECT_EQ(t.result, kRtfParseOk);
  EXPECT_EQ(t.text, "#4 {#5}\n#6");
  // "#" comes from "\'23": its span starts at the backslash and covers the escape.
  const std::size_t hex = paper.find("\\'23");
  EXPECT_EQ(t.spans[0], std::make_pair(static_cast<int64_t>(hex), static_cast<int64_t>(hex + 4)));
  // "{" from "\{" starts at its backslash.
  const std::size_t brace = paper.find("\\{");
  EXPECT_EQ(t.spans[3], std::make_pair(static_cast<int64_t>(brace), static_cast<int64_t>(brace + 2)));
  // "\par " is one construct, its blank included.
  const std::size_t par = paper.find("\\par");
  EXPECT_EQ(t.spans[7], std::make_pair(static_cast<int64_t>(par), static_cast<int64_t>(par + 5)));
  // A plain byte is its own span.
  EXPECT_EQ(t.spans[8].first, static_cast<int64_t>(par + 5));
  EXPECT_EQ(t.spans[8].second, static_cast<int64_t>(par + 6));
}

TEST(RtfReader, RejectedPapers) {
  struct Case {
    const char* paper;
    int result;
  } cases[] = {
      {"{\\rtf1 a", kRtfParseBad},        // a group left open
      {"{\\rtf1 a}}", kRtfParseBad},      // closed once too often
      {"{\\rtf1 \\'4g}", kRtfParseBad},   // a bad hex digit
      {"{\\rtf1 \\'4\\{0}", kRtfParseBad},  // an escape cut short by markup
      {"{\\rtf1 \\'4}", kRtfParseBad},
      {"{\\rtf1 a\\", kRtfParseEndInWord},
      {"{\\rtf1 \\par", kRtfParseEndInWord},
      {"{\\rtf1 \\fs-", kRtfParseEndInWord},
      {"{\\rtf1 a}", kRtfParseOk},
      {"", kRtfParseOk},
  };
  for (const Case& c : cases) EXPECT_EQ(Tap(c.paper).result, c.result) << c.paper;
}

TEST(RtfReader, RawBytesAreNotScanned) {
  EXPECT_EQ(Tap("{\\rtf1 \\bin5 #1#2xy}").text, "y");
  // Raw bytes may hold braces and backslashes.
  EXPECT_EQ(Tap("{\\rtf1 \\bin3 {\\}y}").text, "y");
  // A count of 0 or less reads no raw bytes.
  EXPECT_EQ(Tap("{\\rtf1 \\bin-5 ab}").text, "ab");
  EXPECT_EQ(Tap("{\\rtf1 \\bin0 ab}").text, "ab");
  // A picture's raw bytes are passed over too: its binary data is never read as RTF.
  Tapped pict = Tap("{\\rtf1 {\\pict \\bin4 }}{{}z}");
  EXPECT_EQ(pict.result, kRtfParseOk);
  EXPECT_EQ(pict.text, "z");
  // A run that reaches past the end swallows the closing brace: the paper is rejected.
  EXPECT_EQ(Tap("{\\rtf1 a\\bin99 b}").result, kRtfParseBad);
  EXPECT_EQ(Tap("{\\rtf1 a\\bin99 b}").text, "a");
}

TEST(RtfReader, OversizedControlWordsAndParametersAreReadAndDropped) {
  // 40 letters (none of them a known word) and a 25-digit parameter.
  std::string paper = "{\\rtf1 \\" + std::string(40, 'q') + " a\\fs" + std::string(25, '9') + " b}";
  Tapped t = Tap(paper);
  EXPECT_EQ(t.result, kRtfParseOk);
  EXPECT_EQ(t.text, "ab");
  // A known word followed by more letters is another word.
  EXPECT_EQ(Tap("{\\rtf1 \\parx c}").text, "c");
  // A control word of a megabyte.
  std::string huge = "{\\rtf1 \\" + std::string(1 << 20, 'k') + " d}";
  EXPECT_EQ(Tap(huge).text, "d");
}

TEST(RtfReader, SkippedDestinations) {
  // "\*" before an unknown word skips its group; before a known one nothing more.
  EXPECT_EQ(Tap("{\\rtf1 {\\*\\unknown x}{\\*\\par y}z}").text, "\nyz");
  // An unknown word without "\*" is passed over and its text read.
  EXPECT_EQ(Tap("{\\rtf1 {\\unknown x}}").text, "x");
  // Properties and hex escapes inside skipped groups change nothing.
  EXPECT_EQ(Tap("{\\rtf1 {\\fonttbl\\'zz\\b}w}").result, kRtfParseOk);
  EXPECT_EQ(Tap("{\\rtf1 {\\fonttbl\\'zz\\b}w}").text, "w");
  // CR and LF of the file are no text; "\tab" and the quotes are.
  EXPECT_EQ(Tap("{\\rtf1 a\r\nb\\tab c\\ldblquote d\\rdblquote}").text, "ab\tc\"d\"");
}

TEST(RtfReader, DeepNestingNeedsNoRecursion) {
  std::string paper = "{\\rtf1 ";
  paper += std::string(100000, '{') + "#1" + std::string(100000, '}') + "}";
  Tapped t = Tap(paper);
  EXPECT_EQ(t.result, kRtfParseOk);
  EXPECT_EQ(t.text, "#1");
  // Cut inside the groups.
  EXPECT_EQ(Tap(paper.substr(0, 150000)).result, kRtfParseBad);
}

// What reaches the sinks when the caller takes Unicode characters: each "\uN"
// once, as a unit in brackets, its fallback nowhere.
struct TappedUnicode {
  std::u16string text;
  std::vector<std::pair<int64_t, int64_t>> spans;  // of the Unicode characters
  int result = 0;
};

TappedUnicode TapUnicode(std::string_view paper) {
  TappedUnicode t;
  RtfReader reader(
      paper, [&](unsigned char byte, int64_t, int64_t) { t.text.push_back(byte); return 0; },
      [&](char16_t unit, int64_t start, int64_t end) {
        t.text += u'<';
        t.text.push_back(unit);
        t.text += u'>';
        t.spans.emplace_back(start, end);
        return 0;
      });
  t.result = reader.ParseRtf();
  return t;
}

TEST(RtfReader, UnicodeWordsReachTheUnicodeSinkOnceWithoutTheirFallback) {
  struct Case {
    const char* paper;
    std::u16string text;
  } cases[] = {
      // LibreOffice's form: a hex-escaped "?" after each word, \uc1 by default.
      {"{\\rtf1 a{\\dbch\n\\u33879\\'3f\\u32773\\'3f}b}", u"a<著><者>b"},
      {"{\\rtf1\\uc1 \\u33879?\\u32773 ?c}", u"<著><者>c"},
      // Negative values stand for value + 65536.
      {"{\\rtf1 \\u-32768?\\u-1?}", u"<\u8000><\uffff>"},
      // \uc2: two fallback bytes, as a Shift-JIS pair; a group restores the count.
      {"{\\rtf1 {\\uc2 \\u33879\\'92\\'98x}\\u32773?y}", u"<著>x<者>y"},
      {"{\\rtf1\\uc0 \\u33879?}", u"<著>?"},
      // CR and LF of the file are no fallback; a brace or another control word
      // ends the fallback early and is read as usual.
      {"{\\rtf1 \\u33879\r\n?z}", u"<著>z"},
      {"{\\rtf1 {\\u33879}z}", u"<著>z"},
      {"{\\rtf1 \\uc3 \\u33879?\\par z}", u"<著>\nz"},
      // Inside a skipped destination nothing is read, the fallback included.
      {"{\\rtf1 {\\fonttbl \\u33879?}{\\*\\zz \\u33879?}z}", u"z"},
      // "\u" without a number is the table's property word.
      {"{\\rtf1 \\u z}", u"z"},
  };
  for (const Case& c : cases) {
    TappedUnicode t = TapUnicode(c.paper);
    EXPECT_EQ(t.result, kRtfParseOk) << c.paper;
    EXPECT_EQ(t.text, c.text) << c.paper;
  }
  // The span of a character runs from its backslash over its fallback.
  const std::string paper = "{\\rtf1 a\\u33879\\'3f\\u32773 ?b}";
  TappedUnicode t = TapUnicode(paper);
  const std::size_t first = paper.find("\\u33879"), second = paper.find("\\u32773");
  ASSERT_EQ(t.spans.size(), 2u);
  EXPECT_EQ(t.spans[0], std::make_pair(static_cast<int64_t>(first), static_cast<int64_t>(second)));
  EXPECT_EQ(t.spans[1], std::make_pair(static_cast<int64_t>(second), static_cast<int64_t>(paper.find('b'))));
  // A bad escape where the fallback stands is still refused.
  EXPECT_EQ(TapUnicode("{\\rtf1 \\u33879\\'4g}").result, kRtfParseBad);
  // Without a Unicode sink the fallback is what reads as text.
  EXPECT_EQ(Tap("{\\rtf1 a\\u33879\\'3fb}").text, "a?b");
}

TEST(RtfReader, SinkStopsTheParse) {
  RtfReader reader("{\\rtf1 abc}", [](unsigned char byte, int64_t, int64_t) { return byte == 'b' ? 1 : 0; });
  EXPECT_EQ(reader.ParseRtf(), kRtfParseBad);
}

TEST(RtfReader, ReadingAndSteppingBack) {
  RtfReader reader("ab", {});
  unsigned char c = 0;
  EXPECT_EQ(reader.ReadRtfByte(c, 0), -1);  // nothing before the start
  EXPECT_EQ(reader.ReadRtfByte(c, 1), 0);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(reader.ReadRtfByte(c, 1), 0);
  EXPECT_EQ(reader.ReadRtfByte(c, 1), -1);
  EXPECT_EQ(reader.ReadRtfByte(c, 0), 0);
  EXPECT_EQ(c, 'b');
  EXPECT_EQ(reader.position(), 1);
}

TEST(RtfReader, ListPointIsAfterTheLastClosingBrace) {
  EXPECT_EQ(FindRtfListPoint("{\\rtf1 x}\r\n"), 9);
  EXPECT_EQ(FindRtfListPoint("{\\rtf1 x"), 0);
  EXPECT_EQ(FindRtfListPoint(""), 0);
}

}  // namespace
}  // namespace qib
