// The RTF reader of the citation pass: what reaches the scanner and at which
// positions, the papers it rejects, raw byte runs, oversized control words and
// hostile nesting.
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
