// The tagged-text reader over small texts: a full record, the tag-line table,
// repeated tags, separators, positional tags, extraction, accumulator bounds,
// name conversion and author normalisation.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "import/taggedreader.h"
#include "tests/import/import_test_util.h"

using namespace qib;
using namespace qib::testing;

namespace {

TEST(TaggedReader, FullRecord) {
  FixedToday today;
  // The indented line continues the title, joined with a blank. Repeated AU and MH lines join with
  // ", ".
  ReaderRun r(Lines({u"TI  - A study", u"      of mice.", u"AU  - Smith J", u"AU  - Doe A", u"TA  - J Biol",
                     u"VI  - 12(3)", u"PG  - 123-5", u"DP  - 2004 Jan 15", u"MH  - Mice", u"MH  - Liver",
                     u"AB  - Text."}));
  // Option 3 drops the issue from "12(3)" and expands "123-5".
  r.run->method.sourceOption = 3;
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldAuthors), u"Smith J, Doe A");
  EXPECT_EQ(r.Field(kFieldTitle), u"A study of mice.");
  EXPECT_EQ(r.Field(kFieldSource), u"J Biol 12:123-125");
  EXPECT_EQ(r.Field(kFieldYear), u"2004");
  EXPECT_EQ(r.Field(kFieldKeywords), u"Mice, Liver");
  EXPECT_EQ(r.Field(kFieldComment), u"Text.");
  // Date is not taken from DP. It comes from the fixed today.
  EXPECT_EQ(r.Field(kFieldDate), u"24/05/01");
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadEnd);
}

TEST(TaggedReader, IssueKeptWithoutDropBitAndPagesLeftWithoutExpandBit) {
  ReaderRun r(Lines({u"TI  - T", u"TA  - J Biol", u"VI  - 12(3)", u"PG  - 123-5"}));
  r.run->method.sourceOption = 0;
  // Moves the Issue entry onto the IP tag. The separate "IP  - 3" is then merged back into the
  // Source as "12(3)".
  r.run->tags[FindTagEntry(r.run->tags, u"Issue")].tag = u"IP";
  r.run->source.clipboard = Lines({u"TI  - T", u"TA  - J Biol", u"VI  - 12", u"IP  - 3", u"PG  - 123-5"});
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldSource), u"J Biol 12(3):123-5");
}

struct LineCase {
  const char16_t* line;
  int stringent;
  int expected;
};

TEST(TaggedReader, MatchTagAtLineTable) {
  ReaderRun r(u"");
  // Stringent matching wants the short padded tag form. Only relaxed matching takes "AUTHORS:",
  // "TIME -" and "MHDA-". A leading "*" and lower case still match. Six leading blanks make a
  // continuation, while a single blank does not. A bare tag with nothing after it still matches.
  const LineCase cases[] = {
      {u"AU  - Smith", 1, kTagAuthors},      {u"AUTHORS: X", 1, 0},
      {u"AUTHORS: X", 0, kTagAuthors},       {u"TIME - 10:00", 1, 0},
      {u"TIME - 10:00", 0, kTagTime},        {u"MHDA- x", 1, 0},
      {u"MHDA- x", 0, kTagKeywords},         {u"*TI  - starred", 1, kTagTitle},
      {u"      more text", 1, kTagContinuation}, {u" one blank", 1, 0},
      {u"ti  - lower case", 1, kTagTitle},   {u"AU", 1, kTagAuthors},
      {u"XX  - other", 1, 0},                {u"", 1, 0},
  };
  for (const LineCase& c : cases) {
    r.run->method.tagStringent = static_cast<int16_t>(c.stringent);
    EXPECT_EQ(MatchTagAtLine(r.run->method, r.run->tags, c.line), c.expected) << ToUtf8(c.line);
  }
  // With readAllData set, an unknown tag line is kept as a continuation instead of being refused.
  r.run->method.readAllData = 1;
  EXPECT_EQ(MatchTagAtLine(r.run->method, r.run->tags, u"XX  - other"), kTagContinuation);
}

TEST(TaggedReader, RelaxedAuthorsLineAndYearForms) {
  struct Case {
    const char16_t* line;
    int field;
    const char16_t* value;
  } cases[] = {
      {u"AUTHORS: X", kFieldAuthors, u"X"},
      {u"DP  - 0123 1998", kFieldYear, u"1998"},
      {u"DP  - Spring", kFieldYear, u"Spring"},
      {u"DP  - 12345 2001", kFieldYear, u"2001"},
  };
  for (const Case& c : cases) {
    ReaderRun r(Lines({u"TI  - T", c.line}));
    r.run->method.tagStringent = 0;
    EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
    EXPECT_EQ(r.Field(c.field), c.value) << ToUtf8(c.line);
  }
}

TEST(TaggedReader, SecondTitleAfterAbstractFailsWith136) {
  ScriptedMessageBox boxes;
  // The first record ends at the blank line. The second holds "Second", then meets another TI
  // after AB with no separator. That read fails with -1 and the bad-separator message.
  ReaderRun r(Lines({u"TI  - First", u"AU  - A", u"", u"TI  - Second", u"AB  - Text", u"TI  - Again"}));
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldTitle), u"First");
  EXPECT_EQ(ParseTaggedRecord(*r.run), -1);
  ExpectMessages(boxes, {kMsgBadRecordSeparator});
}

TEST(TaggedReader, IgnoredLineDropsItsContinuation) {
  // AD has no field, so its wrapped line must not be appended to the title.
  ReaderRun r(Lines({u"TI  - Title", u"AD  - Somewhere", u"      wrapped address", u"AU  - A"}));
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldTitle), u"Title");
  EXPECT_EQ(r.Field(kFieldAuthors), u"A");
}

TEST(TaggedReader, SeparatorsByLimitNumber) {
  // records read, or -1 when the second title is taken as a repeated tag
  struct Case {
    int limit;
    const char16_t* separator;
    int records;
  } cases[] = {
      {1, u"-------", 2}, {0, u"------", 2}, {0, u"======", -1}, {2, u"======", 2}, {4, u"+-+-+-", 2},
  };
  for (const Case& c : cases) {
    ReaderRun r(Lines({u"TI  - One", c.separator, u"TI  - Two"}));
    r.run->method.limitNumber = static_cast<int16_t>(c.limit);
    r.run->separators[4] = u"+-+-+-";
    ScriptedMessageBox boxes;
    int records = 0;
    for (;;) {
      int flags = ParseTaggedRecord(*r.run);
      if (flags < 0) records = -1;
      if (flags < 0 || (flags & kReadRecord) == 0) break;
      ++records;
    }
    EXPECT_EQ(records, c.records) << c.limit << " " << ToUtf8(c.separator);
  }
}

TEST(TaggedReader, EmptyRecordBetweenTwoIsSkipped) {
  // The record whose title is only "|" is passed over, and the next read returns "Two".
  ReaderRun r(Lines({u"TI  - One", u"", u"TI  - |", u"", u"TI  - Two"}));
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldTitle), u"One");
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldTitle), u"Two");
}

TEST(TaggedReader, PositionalTagTakesLineThree) {
  ReaderRun r(Lines({u"first line", u"second line", u"The title", u"", u"a", u"b", u"Other title"}));
  // "#n" tags take the nth line of each blank-line-delimited record. Retag rebuilds the table and
  // marks the run positional.
  r.run->method.tags[1] = u"#3";  // Title
  r.run->method.tags[0] = u"#1";  // Authors
  r.Retag();
  ASSERT_EQ(r.run->positional, 1);
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldTitle), u"The title");
  EXPECT_EQ(r.Field(kFieldAuthors), u"first line");
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldTitle), u"Other title");
}

TEST(TaggedReader, ExtractionTakesOnlyStarredRecords) {
  ReaderRun r(Lines({u"TI  - Plain", u"", u"*TI  - Marked", u"", u"TI  - Plain again"}));
  // In extraction mode, only records whose tag line starts with "*" are returned. The star is not
  // kept in the field.
  r.options.extractionMode = 1;
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldTitle), u"Marked");
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadEnd);
}

TEST(TaggedReader, FullAuthorNamesJoinWithSemicolon) {
  ReaderRun r(Lines({u"FAU - Smith, John", u"FAU - Doe, Jane", u"TI  - T"}));
  // Full author names keep their commas, so separate lines join with "; " instead.
  r.run->method.tags[0] = u"FAU";
  r.Retag();
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldAuthors), u"Smith, John; Doe, Jane");
}

TEST(TaggedReader, ManyAuthorLinesStayInsideTheAccumulator) {
  std::u16string text = u"TI  - T\n";
  // 50000 author lines fill the accumulator. The Authors field stops at exactly 1000 characters,
  // and the title is still read.
  for (int i = 0; i < 50000; ++i) text += u"AU  - Author N\n";
  ReaderRun r(text);
  EXPECT_EQ(ParseTaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldAuthors).size(), 1000u);
  EXPECT_EQ(r.Field(kFieldTitle), u"T");
}

TEST(TaggedReader, NameCharacterConversion) {
  // Hyphens and "|" become blanks, ";" becomes ",", and the characters in the third argument
  // become blanks. Characters in the fifth argument are removed.
  EXPECT_EQ(ConvertNameCharacters(u"Jean-Pierre|X;Y#", 1, u"#", u";", u""), u"Jean Pierre X,Y ");
  // Mode 3 keeps the hyphen in "3-D" while turning the other hyphen into a blank.
  EXPECT_EQ(ConvertNameCharacters(u"User-Computer 3-D", 3, u"", u";", u""), u"User Computer 3-D");
  EXPECT_EQ(ConvertNameCharacters(u"A.B.", 1, u"", u"", u"."), u"AB");
  // Blanks and the listed characters are all removed.
  EXPECT_EQ(StripCharacters(u" 12 3-4 ", u"-"), u"1234");
}

TEST(TaggedReader, AuthorNormalisation) {
  struct Case {
    const char16_t* in;
    int strip, initials;
    const char16_t* out;
  } cases[] = {
      {u"Smith, John; Doe, Jane", 0, 0, u"Smith, John; Doe, Jane"},
      {u"Smith, John; Doe, Jane", 1, 1, u"Smith J, Doe J"},
      {u"Smith, J.; Doe, K.", 1, 0, u"Smith J, Doe K"},
      {u"Smith, John Paul", 0, 1, u"Smith, JP"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeAuthorList(c.in, c.strip, c.initials), c.out) << ToUtf8(c.in);
}

}  // namespace
