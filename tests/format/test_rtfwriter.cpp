// The RTF output writer: conversion of text into RTF bytes, escapes, character
// classes and their font groups, style tags, paragraph start, font prefixes and
// the segments of a formatted record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/rtfwriter.h"
#include "format/template.h"
#include "storage/recordbuffer.h"
#include "platform/file.h"
#include "platform/text.h"
#include "../platform/temp_folder.h"

namespace qib {
namespace {

// Gives a UTF-8 copy of UTF-16 text, so comparisons and failure messages are readable.
std::string Str(std::u16string_view s) { return ToUtf8(s); }

// Runs ConvertToRtfBytes on a fresh state. greekDeclared defaults to true here, as after
// WriteRtfHeader, so Greek letters take the Greek font group.
std::string Converted(std::u16string_view text, bool greekDeclared = true) {
  RtfWriterState state;
  state.greekDeclared = greekDeclared;
  std::string out;
  ConvertToRtfBytes(state, text, out, 1);
  return out;
}

TEST(RtfWriter, ConvertToRtfBytesTable) {
  struct Case {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"x\u00B2", "x{\\super \\'32}"},
      {u"\u00B9\u00B3", "{\\super \\'31}{\\super \\'33}"},
      {u"10\u207B\u2075", "10{\\super \\'2d}{\\super \\'35}"},
      {u"H\u2082O", "H{\\sub \\'32}O"},
      {u"\u00E9", "\\'e9"},
      {u"caf\u00E9 \u00A9", "caf\\'e9 \\'a9"},
      {u"\u03B1", "{\\loch\\af\\dbch\\af\\hich\\f73 \\'e1}"},
      {u"\u0391\u03CE", "{\\loch\\af\\dbch\\af\\hich\\f73 \\'c1}{\\loch\\af\\dbch\\af\\hich\\f73 \\'fe}"},
      // Beyond the Greek font's letters and the code page: \uN, with what the code
      // page makes of it as the fallback for readers without \u.
      {u"\u03D0", "\\uc1\\u976 ?"},
      {u"Kami\u0144ska Kukie\u0142ka 1\u20135", "Kami\\uc1\\u324 nska Kukie\\uc1\\u322 lka 1\\uc1\\u8211 -5"},
      {u"\u2022", "\\uc1\\u8226 ?"},  // a double-byte fallback would be a run of its own
      {u"\U0001F600", "\\uc1\\u-10179 ?\\uc0\\u-8704 "},  // a pair: one "?" as today
      {u"\u30A2\u4E00\u4E02", "\x83\x41\x88\xea\\uc1\\u19970 ?"},  // kanji outside the code page
      {u"e\u0301", "e"},  // a combining mark stays with its base
      {u"\u8868", "\x95\x5c"},
      {u"plain {text}", "plain {text}"},
  };
  // Each failure names the input text.
  for (const Case& c : cases) EXPECT_EQ(Converted(c.text), c.bytes) << Str(c.text);
}

TEST(RtfWriter, GreekNeedsTheDeclaredFont) {
  // Without a header that declared the Greek font, alpha is a CP932 character.
  EXPECT_EQ(Converted(u"\u03B1", false), "\x83\xbf");
}

// Text longer than kRtfConvertMax gives 0 and an emptied output. Text of exactly that length is
// converted, and its byte count is returned.
TEST(RtfWriter, ConvertRefusesOverlongText) {
  RtfWriterState state;
  std::string out = "old";
  EXPECT_EQ(ConvertToRtfBytes(state, std::u16string(kRtfConvertMax + 1, u'a'), out, 1), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ConvertToRtfBytes(state, std::u16string(kRtfConvertMax, u'a'), out, 1), kRtfConvertMax);
}

// Braces and backslashes are escaped and a backslash before an apostrophe becomes a space. A
// trailing backslash is dropped and a tab becomes a space. A CRLF becomes "\par " only with the
// paragraph flag set, otherwise a space. The return value is the length of the escaped text.
TEST(RtfWriter, EscapeRtfTextTable) {
  struct Case {
    std::u16string text;
    bool paragraph;
    std::u16string out;
  } cases[] = {
      {u"{a}", true, u"\\{a\\}"},
      {u"C:\\data", true, u"C:\\\\data"},
      {u"a{b}\\c", true, u"a\\{b\\}\\\\c"},
      {u"it\\'s", true, u"it 's"},
      {u"end\\", true, u"end"},
      {u"a\tb", true, u"a b"},
      {u"one\r\ntwo", true, u"one\\par two"},
      {u"one\r\ntwo", false, u"one two"},
      {u"a\\\\b", true, u"a\\\\\\\\b"},
  };
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_EQ(EscapeRtfText(c.text, out, c.paragraph), static_cast<int>(c.out.size())) << Str(c.text);
    EXPECT_EQ(Str(out), Str(c.out)) << Str(c.text);
  }
}

// Holds a run reduced to its type and the text it covers, so expected runs can be written as
// literals.
struct RunShape {
  int type;
  std::u16string text;
  bool operator==(const RunShape&) const = default;
};

// Also checks that ParseStyleTags returns the number of runs it appended.
std::vector<RunShape> Runs(std::u16string_view text) {
  std::vector<StyleRun> runs;
  int n = ParseStyleTags(text, runs);
  EXPECT_EQ(n, static_cast<int>(runs.size()));
  std::vector<RunShape> out;
  for (const StyleRun& r : runs) out.push_back({r.type, std::u16string(text.substr(r.start, r.length))});
  return out;
}

// Tags match without regard to case. Plain text is type 0; openings are i 2, b 4, u 8, sup 16 and
// sub 32. A closing is 128 plus the type of the innermost open run: "</b>" after "<I>" is 130 (128
// + 2), not 132. At most four openings stay open at once.
TEST(RtfWriter, ParseStyleTagsTable) {
  struct Case {
    std::u16string text;
    std::vector<RunShape> runs;
  } cases[] = {
      {u"plain", {{0, u"plain"}}},
      {u"<I>a</b>", {{2, u"<I>"}, {0, u"a"}, {130, u"</b>"}}},
      {u"x<sup>2</SUP>y", {{0, u"x"}, {16, u"<sup>"}, {0, u"2"}, {144, u"</SUP>"}, {0, u"y"}}},
      {u"<sub>n</sub>", {{32, u"<sub>"}, {0, u"n"}, {160, u"</sub>"}}},
      {u"<b><u>z</u></b>", {{4, u"<b>"}, {8, u"<u>"}, {0, u"z"}, {136, u"</u>"}, {132, u"</b>"}}},
      // A closing with nothing open, and things that only look like tags, are text.
      {u"a</i>b<x>c<su>", {{0, u"a</i>b<x>c<su>"}}},
      // The fifth opening in a row is text.
      {u"<i><i><i><i><i>x", {{2, u"<i>"}, {2, u"<i>"}, {2, u"<i>"}, {2, u"<i>"}, {0, u"<i>x"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Runs(c.text), c.runs) << Str(c.text);
}

// Forty copies of "a<b>c</b>" would give 160 runs, so the parse stops at kStyleRunMax or one short
// of it.
TEST(RtfWriter, ParseStyleTagsStopsAtFiftyRuns) {
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += u"a<b>c</b>";
  text += u"tail";
  std::vector<StyleRun> runs;
  int n = ParseStyleTags(text, runs);
  EXPECT_LE(n, kStyleRunMax);
  EXPECT_GE(n, kStyleRunMax - 1);
  // The rest of the text, tags and all, is the last plain run and nothing is lost.
  const StyleRun& last = runs.back();
  EXPECT_EQ(last.type, kStylePlain);
  EXPECT_EQ(last.start + last.length, text.size());
}

// Writes through the string sink with no file. The parameters set the double-byte option and the
// citation number used in the refusal text. Also checks that the return value equals the bytes
// appended.
std::string Styled(std::u16string_view text, int outputDoubleByte = 1, int citation = 0) {
  RtfWriterState state;
  state.greekDeclared = true;
  state.outputDoubleByte = outputDoubleByte;
  state.lastCitation = citation;
  std::string out;
  SetRtfOutputString(state, &out);
  int n = WriteRtfStyledText(state, nullptr, text, false, kRtfModeString);
  EXPECT_EQ(n, static_cast<int>(out.size()));
  return out;
}

// Latin text opens a \f0 group, and a run of Japanese opens the multibyte group inside it. Every
// group still open closes at the end, hence "}}". Multibyte bytes are written here as \'hh
// escapes, not raw as in ConvertToRtfBytes. A style tag opens its own group, such as "{\i ",
// before the font group.
TEST(RtfWriter, StyledTextTable) {
  const std::string latin = "{\\loch\\f0 ";
  const std::string multi = "{\\loch\\af\\hich\\af\\dbch\\f23 ";
  struct Case {
    std::u16string text;
    std::string rtf;
  } cases[] = {
      {u"ab", latin + "ab}"},
      {u"ab\u8868", latin + "ab" + multi + "\\'95\\'5c}}"},
      {u"\u8868ab", multi + "\\'95\\'5c" + latin + "ab}}"},
      // Japanese after a style tag still gets its font group.
      {u"<i>\u8868</i>", "{\\i " + multi + "\\'95\\'5c}}"},
      {u"a<b>\u30BD</b>", latin + "a}{\\b " + multi + "\\'83\\'5c}}"},
      // Half-width katakana are single-byte letters in the multibyte font.
      {u"x\uFF76\uFF80", latin + "x" + multi + "\\'b6\\'c0}}"},
      {u"{C:\\d}", latin + "\\{C:\\\\d\\}}"},
      {u"a\r\nb", latin + "a\\par b}"},
      {u"x\u00B2 \u03B1", latin + "x{\\super \\'32} {\\loch\\af\\dbch\\af\\hich\\f73 \\'e1}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Styled(c.text), c.rtf) << Str(c.text);
}

TEST(RtfWriter, LongJapaneseTextIsSplitWhole) {
  // 12,000 Japanese characters take 24,000 bytes: every one is written.
  std::u16string text(12000, u'\u8868');
  std::string rtf = Styled(text);
  std::size_t escapes = 0;
  // The search restarts one byte past each match, so each of the 12,000 escapes is counted once.
  for (std::size_t at = rtf.find("\\'95\\'5c"); at != std::string::npos; at = rtf.find("\\'95\\'5c", at + 1))
    ++escapes;
  EXPECT_EQ(escapes, 12000u);
}

// With the option off, text holding a double-byte character is replaced whole by "[invalid N]",
// where N is the citation number. Text without one is written as usual.
TEST(RtfWriter, DoubleByteTextRefusedWhenTheOptionIsOff) {
  EXPECT_EQ(Styled(u"Title \u8868", 0, 7), "{\\loch\\f0 [invalid 7]}");
  EXPECT_EQ(Styled(u"Title", 0, 7), "{\\loch\\f0 Title}");
}

// The header declares f0, f73 and f23 and marks the Greek font as declared, which
// ConvertToRtfBytes needs for its Greek group.
TEST(RtfWriter, HeaderAndParagraphStart) {
  RtfWriterState state;
  std::string out;
  int n = WriteRtfHeader(state, out);
  EXPECT_EQ(n, static_cast<int>(out.size()));
  EXPECT_EQ(out,
            "{\\rtf1\\ansi {\\fonttbl {\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}"
            "{\\f73\\froman\\fcharset161\\fprq2 Times New Roman Greek;}"
            "{\\f23\\froman\\fcharset128\\fprq1 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}");
  EXPECT_TRUE(state.greekDeclared);

  std::string para;
  SetRtfOutputString(state, &para);
  int written = WriteRtfParagraphStart(state, nullptr, "", 5, 2, kRtfModeString);
  EXPECT_EQ(para, "{\\pard\\plain \\f0\\fs24 \\fi-560\\li560");
  // The count returned adds the first number given (5) to the bytes written.
  EXPECT_EQ(written, 5 + static_cast<int>(para.size()));
  para.clear();
  // The \fs value is twice the font height: 10 gives \fs20, while the default state gives \fs24.
  // The prefix "H" is written ahead of the paragraph group.
  state.fontHeight = 10;
  WriteRtfParagraphStart(state, nullptr, "H", 0, 0, kRtfModeString);
  EXPECT_EQ(para, "H{\\pard\\plain \\f0\\fs20 \\fi-320\\li320");
  para.clear();
  // Two closes write "}}" and the line break writes "\r\n"; each returns 2.
  EXPECT_EQ(WriteRtfGroupClose(state, nullptr, 2, kRtfModeString), 2);
  EXPECT_EQ(WriteRtfLineBreak(state, nullptr, kRtfModeString), 2);
  EXPECT_EQ(para, "}}\r\n");
}

// Leading spaces before an entry are accepted. An entry that is not one leaves the Greek prefix on
// its default number, f73.
TEST(RtfWriter, FontPrefixesFollowTheEntries) {
  RtfWriterState state;
  state.latinEntry = "  {\\f5\\fswiss Arial;}";
  state.greekEntry = "not an entry";
  state.multibyteEntry = "{\\f12\\fnil MS Mincho;}";
  BuildRtfFontPrefixes(state, 1, u"");
  EXPECT_EQ(state.latinPrefix, "{\\loch\\f5 ");
  EXPECT_EQ(state.greekPrefix, "{\\loch\\af\\dbch\\af\\hich\\f73 ");
  EXPECT_EQ(state.multibytePrefix, "{\\loch\\af\\hich\\af\\dbch\\f12 ");
}

// An entry's font number is its own "\f<digits>" word wherever it stands among
// its control words: Word puts its theme-font words first ("{\flomajor\f31500"),
// and a name may follow the number directly. A "\f" inside a nested group is not
// the entry's. An entry without one switches to the class's default number.
TEST(RtfWriter, TheFontNumberIsTheEntrysOwnFWordWhereverItStands) {
  const std::string panose = "{\\*\\panose 02020603050405020304}";
  const std::string mincho = "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9";
  // A negative number, a word outside braces and an empty entry also give no number.
  struct Case {
    std::string entry;
    std::string number;  // "" for none
  } cases[] = {
      {"{\\f5\\fswiss\\fcharset0 Arial;}", "f5"},
      {"  {\\f12\\fnil MS Mincho;}", "f12"},
      {"{\\f3 Liberation Serif;}", "f3"},
      {"{\\f4;}", "f4"},
      {"{\\flomajor\\f31500\\fbidi \\fnil\\fcharset0\\fprq2" + panose + "Arial;}", "f31500"},
      {"{\\fdbmajor\\f31501\\fbidi \\froman\\fcharset128\\fprq1" + panose + mincho + ";}", "f31501"},
      {"{\\fhimajor\\f31502\\fbidi \\fswiss\\fcharset0\\fprq2" + panose + "Calibri Light;}", "f31502"},
      {"{\\fbimajor\\f31503\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}", "f31503"},
      {"{\\flominor\\f31504\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}", "f31504"},
      {"{\\fdbminor\\f31505\\fbidi \\froman\\fcharset128\\fprq1" + panose + mincho + ";}", "f31505"},
      {"{\\fhiminor\\f31506\\fbidi \\fswiss\\fcharset0\\fprq2" + panose + "Calibri;}", "f31506"},
      {"{\\fbiminor\\f31507\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}", "f31507"},
      {"{\\fbidi \\froman\\f7\\fcharset0 Times;}", "f7"},
      {"{\\f0\\fbidi \\froman\\fcharset0\\fprq2" + panose + "Times New Roman;}", "f0"},
      {"{\\froman{\\*\\falt \\f9 Other}\\fcharset0 Theme;}", ""},
      {"{\\flomajor\\fbidi \\fnil\\fcharset0 Arial;}", ""},
      {"{\\f-3\\fnil Minus;}", ""},
      {"\\f5 Bare;", ""},
      {"not an entry", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RtfFontNumber(c.entry, ""), c.number) << c.entry;
    RtfWriterState state;
    state.latinEntry = state.multibyteEntry = state.greekEntry = c.entry;
    BuildRtfFontPrefixes(state, 1, u"");
    // With no number, each class falls back to its own default: f0 for Latin, f23 for multibyte
    // and f73 for Greek.
    const std::string latin = c.number.empty() ? "f0" : c.number;
    const std::string multibyte = c.number.empty() ? "f23" : c.number;
    const std::string greek = c.number.empty() ? "f73" : c.number;
    EXPECT_EQ(state.latinPrefix, "{\\loch\\" + latin + " ") << c.entry;
    EXPECT_EQ(state.multibytePrefix, "{\\loch\\af\\hich\\af\\dbch\\" + multibyte + " ") << c.entry;
    EXPECT_EQ(state.greekPrefix, "{\\loch\\af\\dbch\\af\\hich\\" + greek + " ") << c.entry;
  }
}

// With 0 and a path, the settings come from the file's [RichTextFonts] section. RichTextCharacter
// becomes the Latin entry and FontHeight the height. The multibyte class, given nothing, keeps
// f23.
TEST(RtfWriter, FontPrefixesFromTheSettingsFile) {
  TempFolder temp;
  std::u16string ini = temp.Path("Qib.ini");
  std::string bytes = "[RichTextFonts]\r\nRichTextCharacter={\\f2\\froman Times;}\r\nFontHeight=10\r\n";
  ASSERT_EQ(WriteFileAtomic(ini, bytes), 0);
  RtfWriterState state;
  BuildRtfFontPrefixes(state, 0, ini);
  EXPECT_EQ(state.fontHeight, 10);
  EXPECT_EQ(state.latinEntry, "{\\f2\\froman Times;}");
  EXPECT_EQ(state.latinPrefix, "{\\loch\\f2 ");
  EXPECT_EQ(state.multibytePrefix, "{\\loch\\af\\hich\\af\\dbch\\f23 ");
}

// The file is open for reading only, so each write fails and all three writers return -1.
TEST(RtfWriter, FailedFileWriteGivesMinusOne) {
  TempFolder temp;
  std::u16string path = temp.Path("ro.rtf");
  ASSERT_EQ(WriteFileAtomic(path, "x"), 0);
  File file;
  ASSERT_EQ(file.Open(path, FileOpen::kRead), 0);
  RtfWriterState state;
  EXPECT_EQ(WriteRtfOutput(state, &file, "abc", kRtfModeFile), -1);
  EXPECT_EQ(WriteRtfStyledText(state, &file, u"abc", false, kRtfModeFile), -1);
  EXPECT_EQ(WriteRtfLineBreak(state, &file, kRtfModeFile), -1);
}

// Builds a record holding only authors, title and year, the fields the template below uses.
RecordBuffer Record() {
  RecordBuffer r;
  ClearRecordBuffer(r, 1);
  SetRecordField(r, u"Mangalam H", kFieldAuthors);
  SetRecordField(r, u"The Bio* toolkits.", kFieldTitle);
  SetRecordField(r, u"2002", kFieldYear);
  return r;
}

TEST(RtfWriter, FormatSegmentsOfARecord) {
  CompiledTemplates slots;
  // "%" takes the first number passed (3) and "#" the last (9). <I> and </I> become segments of
  // types 2 and 130, "\T" becomes a tab segment, and the record gives seven segments in all.
  int n = CompileTemplate(slots, u"%. A: <I>T.</I> Y\\T#", 0, 0, false);
  ASSERT_GT(n, 0);
  OutputFormat format;
  std::vector<FormatSegment> segments;
  FormatterContext context;
  RecordBuffer r = Record();
  int count = BuildFormatSegments(context, r, format, segments, slots.list[0].items.data(), n, 3, 9);
  ASSERT_EQ(count, 7);
  EXPECT_EQ(segments[0].type, kSegmentText);
  EXPECT_EQ(Str(segments[0].text), "3. Mangalam H: ");
  EXPECT_EQ(segments[1].type, 2);
  EXPECT_EQ(Str(segments[1].text), "{\\i ");
  // The template's "." after a title ending in "." is dropped.
  EXPECT_EQ(Str(segments[2].text), "The Bio* toolkits.");
  EXPECT_EQ(segments[3].type, 130);
  EXPECT_EQ(Str(segments[3].text), "}");
  EXPECT_EQ(Str(segments[4].text), " 2002");
  EXPECT_EQ(segments[5].type, kSegmentTab);
  EXPECT_EQ(Str(segments[5].text), "\\tab ");
  EXPECT_EQ(Str(segments[6].text), "9");

  RtfWriterState state;
  std::string out;
  SetRtfOutputString(state, &out);
  // Each text segment is wrapped in the Latin font group, and the tab is written bare between
  // them.
  std::vector<FormatSegment> tabbed = {{kSegmentText, u"1."}, {kSegmentTab, u"\\tab "}, {kSegmentText, u"x"}};
  int written = WriteFormatSegments(state, nullptr, tabbed, kRtfModeString);
  EXPECT_EQ(written, static_cast<int>(out.size()));
  EXPECT_EQ(out, "{\\loch\\f0 1.}\\tab {\\loch\\f0 x}");
}

// Items one over kFormatSegmentMax are refused with -1. Exactly kFormatSegmentMax tab items give
// that many segments.
TEST(RtfWriter, TooManySegmentsAreRefused) {
  std::vector<TemplateItem> items(kFormatSegmentMax + 1, TemplateItem{kItemTab, 0, 0});
  OutputFormat format;
  std::vector<FormatSegment> segments;
  FormatterContext context;
  RecordBuffer r = Record();
  EXPECT_EQ(BuildFormatSegments(context, r, format, segments, items.data(), kFormatSegmentMax + 1, 1, 1), -1);
  EXPECT_EQ(BuildFormatSegments(context, r, format, segments, items.data(), kFormatSegmentMax, 1, 1),
            kFormatSegmentMax);
}

}  // namespace
}  // namespace qib
