// The record buffer and field layer: the empty-record layout, the storing rules
// and the shift of later fields, the copy modes, group codes, the Source split
// (English and Japanese sources) and the exchange form between instances.
#include "storage/recordbuffer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace qib {
namespace {

// The fixture pins the clock and then clears the buffer, so every test starts from an empty record
// whose Date holds the pinned day.
class RecordBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook must be in place before ClearRecordBuffer runs, because clearing stamps the Date
    // from the clock; with 2024-05-01 fixed, every Date check below expects "24/05/01".
    SetClockHook([] { return LocalTime{2024, 5, 1, 9, 0, 0}; });
    buf_ = std::make_unique<RecordBuffer>();
    ClearRecordBuffer(*buf_, 1);
  }
  // Resetting the hook to an empty function keeps the pinned time from reaching tests outside this
  // fixture.
  void TearDown() override { SetClockHook({}); }
  // A nonzero cutJ drops the " (J)" suffix that a Japanese List otherwise gets, as ListRules shows
  // with "山田太郎".
  std::u16string Get(int field, int cutJ = 0) { return GetRecordFieldText(*buf_, field, markers_, cutJ); }

  std::unique_ptr<RecordBuffer> buf_;
  FieldSplitMarkers markers_;
};

// The fixed fields sit in words 15 to 55: Date takes 9 words (15 to 24), Group 3 (24 to 27),
// Remark 13 (27 to 40) and UID 16 (40 to 56). The packed fields start at word 56, each empty one
// taking a single word, so the end is 65.
TEST_F(RecordBufferTest, EmptyRecordLayout) {
  const int starts[] = {15, 56, 57, 58, 59, 60, 61, 62, 24, 27, 63, 64, 40};
  for (int f = 0; f < kFieldCount; ++f) EXPECT_EQ(buf_->start[f], starts[f]) << f;
  // Words 7 to 14 repeat the starts of the eight packed fields after Authors, from Title through
  // Note, at 57 to 64.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(ImageWord(*buf_, 7 + k), 57 + k);
  EXPECT_EQ(buf_->end, 65);
  EXPECT_EQ(buf_->limit, 16383);
  EXPECT_EQ(Get(kFieldDate), u"24/05/01");
  // Each capacity matches the gap between neighbouring fixed-field starts. For example, Remark at
  // 27 plus 13 gives UID's start of 40.
  const int caps[] = {9, 1000, 500, 400, 20, 1000, 5000, 200, 3, 13, 1000, 5000, 16};
  for (int f = 0; f < kFieldCount; ++f) EXPECT_EQ(buf_->capacity[f], caps[f]);
  EXPECT_EQ(buf_->recordNumber, 0);
  // The overflow start bits are 1 << (k + 1): Title 0x0002 .. Note 0x0100.
  EXPECT_EQ(OverflowStartBit(0), 0x0002);
  EXPECT_EQ(OverflowStartBit(5), 0x0040);
  EXPECT_EQ(OverflowStartBit(7), 0x0100);
  EXPECT_EQ(kOverflowTextBeyond, 0x0080);
}

// The overload that takes a reference writes the normalized text back to the caller. Here
// "24-05-01" returns as "24/05/01".
TEST_F(RecordBufferTest, DateRule) {
  std::u16string date = u"24-05-01";
  SetRecordField(*buf_, date, Get(kFieldDate), kFieldDate);
  EXPECT_EQ(date, u"24/05/01");
  EXPECT_EQ(Get(kFieldDate), u"24/05/01");
  // Date is field 0, so its changed bit is 1 << 0 = 1.
  EXPECT_EQ(buf_->changed, 1);
  // Positions 2 and 5 become '/' and everything after the eighth character is dropped, so
  // "99x12y31extra" is stored as "99/12/31".
  SetRecordField(*buf_, u"99x12y31extra", kFieldDate);
  EXPECT_EQ(Get(kFieldDate), u"99/12/31");
  SetRecordField(*buf_, u"", kFieldDate);
  EXPECT_EQ(Get(kFieldDate), u"");
  // Storing an empty Date zeroes its first word at 15, which leaves a terminator there.
  EXPECT_EQ(ImageWord(*buf_, 15), 0);
}

TEST_F(RecordBufferTest, ListRules) {
  // An English record stores no List and shows its Authors.
  SetRecordField(*buf_, u"Smith J, Jones K", kFieldAuthors);
  // The changed bits are cleared so that the next check sees only the List bit. The List store
  // returns 0 and sets that bit, but it keeps no text.
  buf_->changed = 0;
  EXPECT_EQ(SetRecordField(*buf_, u"Whatever", kFieldList), 0);
  EXPECT_EQ(buf_->changed, 1 << kFieldList);
  EXPECT_EQ(GetFieldText(*buf_, kFieldList), u"");
  EXPECT_EQ(Get(kFieldList), u"Smith J, Jones K");
  // Authors pass through the ANSI code page on the way to the List.
  SetRecordField(*buf_, u"Müller é", kFieldAuthors);
  // The accented letters come back as plain ASCII: "Müller é" reads as "Muller e".
  EXPECT_EQ(Get(kFieldList), u"Muller e");

  // A Japanese record: short Lists get " (J)", long ones are cut before " et al (J)".
  EXPECT_EQ(SetRecordField(*buf_, u"山田太郎, 鈴木花子", kFieldAuthors), 1);
  EXPECT_TRUE(IsJapaneseRecord(*buf_));
  SetRecordField(*buf_, u"山田太郎", kFieldList);
  EXPECT_EQ(Get(kFieldList), u"山田太郎 (J)");
  EXPECT_EQ(Get(kFieldList, 1), u"山田太郎");
  // A List that already ends in "(j)" gets no further " (J)".
  SetRecordField(*buf_, u"Yamada T (j)", kFieldList);
  EXPECT_EQ(Get(kFieldList), u"Yamada T (j)");
  std::u16string names;
  while (names.size() < 197) names += u"山田 太郎, ";
  names.resize(197);
  std::u16string list = names;
  SetRecordField(*buf_, list, Get(kFieldList), kFieldList);
  std::u16string stored = Get(kFieldList);
  EXPECT_LE(stored.size(), 199u);
  ASSERT_GE(stored.size(), 10u);
  EXPECT_EQ(stored.substr(stored.size() - 10), u" et al (J)");
  EXPECT_EQ(stored, list);  // the caller's text is changed in place
  // The cut falls back to a word break before the 189th character.
  EXPECT_NE(stored[stored.size() - 11], u' ');
}

// All ten fields are filled first so that each packed field after Title holds text that must
// survive the shift.
TEST_F(RecordBufferTest, ShrinkingATitleShiftsTheLaterFields) {
  SetRecordField(*buf_, u"Authors", kFieldAuthors);
  SetRecordField(*buf_, u"0123456789", kFieldTitle);
  SetRecordField(*buf_, u"Nature 1: 2", kFieldSource);
  SetRecordField(*buf_, u"1998", kFieldYear);
  SetRecordField(*buf_, u"kw", kFieldKeywords);
  SetRecordField(*buf_, u"comment", kFieldComment);
  SetRecordField(*buf_, u"memo", kFieldMemo);
  SetRecordField(*buf_, u"note", kFieldNote);
  SetRecordField(*buf_, u"Copied", kFieldRemark);
  SetRecordField(*buf_, u"PMID123", kFieldUid);
  std::array<int32_t, kFieldCount> before = buf_->start;
  int endBefore = buf_->end;
  // Title shrinks from 10 to 4 characters. Every packed field after it moves down 6 words, while
  // Date, Authors, Title, Group, Remark and UID keep their starts.
  SetRecordField(*buf_, u"abcd", kFieldTitle);
  for (int f : {kFieldSource, kFieldYear, kFieldKeywords, kFieldComment, kFieldList, kFieldMemo, kFieldNote})
    EXPECT_EQ(buf_->start[f], before[f] - 6) << f;
  for (int f : {kFieldDate, kFieldAuthors, kFieldTitle, kFieldGroup, kFieldRemark, kFieldUid})
    EXPECT_EQ(buf_->start[f], before[f]) << f;
  EXPECT_EQ(buf_->end, endBefore - 6);
  EXPECT_EQ(Get(kFieldSource), u"Nature 1: 2");
  EXPECT_EQ(Get(kFieldNote), u"note");
  EXPECT_EQ(Get(kFieldRemark), u"Copied");
  EXPECT_EQ(Get(kFieldUid), u"PMID123");
  // The words freed at the end are zero.
  for (int w = buf_->end; w < endBefore; ++w) EXPECT_EQ(ImageWord(*buf_, w), 0);
  // Recomputing the end after the shift leaves it where SetRecordField put it.
  EXPECT_EQ(UpdateRecordEnd(*buf_), 4);
  EXPECT_EQ(buf_->end, endBefore - 6);
  // Growing moves them back.
  SetRecordField(*buf_, std::u16string(500, u'T'), kFieldTitle);
  EXPECT_EQ(Get(kFieldTitle).size(), 500u);
  EXPECT_EQ(Get(kFieldMemo), u"memo");
  // Title grows from the original 10 characters to 500, so Source lies 490 words later than at
  // first.
  EXPECT_EQ(buf_->start[kFieldSource], before[kFieldSource] + 490);
}

TEST_F(RecordBufferTest, StoringRules) {
  // Trailing blanks and bars go; a text over the capacity is cut, not trimmed.
  std::u16string t = u"Title  | |";
  SetRecordField(*buf_, t, u"", kFieldTitle);
  EXPECT_EQ(t, u"Title");
  EXPECT_EQ(Get(kFieldTitle), u"Title");
  std::u16string year(25, u'9');
  // The 25 nines are cut at Year's 20 characters. Position 19 keeps its blank, and that blank is
  // not trimmed afterward, so the length stays 20.
  year[19] = u' ';
  SetRecordField(*buf_, year, Get(kFieldYear), kFieldYear);
  EXPECT_EQ(Get(kFieldYear).size(), 20u);
  // Unchanged text stores nothing and sets no bit.
  buf_->changed = 0;
  // The text trims to "Title", which equals the stored text, so nothing is stored, 0 is returned
  // and no changed bit is set.
  EXPECT_EQ(SetRecordField(*buf_, u"Title ", kFieldTitle), 0);
  EXPECT_EQ(buf_->changed, 0);
  // Source: wide spaces become blanks and U+FF70 a hyphen.
  SetRecordField(*buf_, u"医学のあゆみ\u3000195: 12\uFF7015", kFieldSource);
  EXPECT_EQ(Get(kFieldSource), u"医学のあゆみ 195: 12-15");
  // Remark and UID keep 12 and 15 characters.
  SetRecordField(*buf_, u"123456789012345", kFieldRemark);
  EXPECT_EQ(Get(kFieldRemark), u"123456789012");
  SetRecordField(*buf_, u"ABCDEFGHIJKLMNOPQ", kFieldUid);
  EXPECT_EQ(Get(kFieldUid), u"ABCDEFGHIJKLMNO");
  // Authors: the Japanese bit follows the text; unchanged Japanese Authors give 1.
  EXPECT_EQ(SetRecordField(*buf_, u"ﾔﾏﾀﾞ", kFieldAuthors), 1);
  EXPECT_EQ(SetRecordField(*buf_, u"ﾔﾏﾀﾞ", kFieldAuthors), 1);
  EXPECT_EQ(SetRecordField(*buf_, u"Smith", kFieldAuthors), 0);
  EXPECT_FALSE(IsJapaneseRecord(*buf_));
  // Group changes only its bit.
  buf_->changed = 0;
  SetRecordField(*buf_, u"KB", kFieldGroup);
  EXPECT_EQ(buf_->changed, 1 << kFieldGroup);
  // Storing Group text through SetRecordField sets only its changed bit and leaves the record
  // flags word at zero.
  EXPECT_EQ(RecordFlags(*buf_), 0);
}

TEST_F(RecordBufferTest, FullRecordFitsTheImage) {
  // Every packed field gets 50 characters more than its capacity, so each is stored cut at that
  // capacity. List is filled later, once Japanese Authors make it a stored field.
  for (int f : kPackedFields) {
    if (f == kFieldList) continue;
    SetRecordField(*buf_, std::u16string(kFieldCapacity[f] + 50, u'x'), f);
  }
  SetRecordField(*buf_, u"山田", kFieldAuthors);
  SetRecordField(*buf_, std::u16string(300, u'あ'), kFieldList);
  SetRecordField(*buf_, std::u16string(1000, u'y'), kFieldAuthors);
  // Even with every field at its capacity, the record end stays within the image.
  EXPECT_LE(buf_->end, kImageWords);
  EXPECT_EQ(Get(kFieldNote).size(), 5000u);
  EXPECT_EQ(Get(kFieldComment).size(), 5000u);
  EXPECT_EQ(Get(kFieldAuthors).size(), 1000u);
}

TEST_F(RecordBufferTest, CopyModes) {
  SetRecordField(*buf_, u"Nature", kFieldTitle);
  char16_t out[12];
  // Bounded copies keep room for a terminator: a size of 4 yields three characters and returns 4.
  EXPECT_EQ(GetRecordField(*buf_, kFieldTitle, out, 4, kCopyBounded, 0, markers_), 4);
  EXPECT_EQ(std::u16string(out), u"Nat");
  // Padded copies fill exactly n units with no terminator, which is why the result is read with an
  // explicit length.
  EXPECT_EQ(GetRecordField(*buf_, kFieldTitle, out, 8, kCopyPadRight, 0, markers_), 8);
  EXPECT_EQ(std::u16string(out, 8), u"Nature  ");
  EXPECT_EQ(GetRecordField(*buf_, kFieldTitle, out, 8, kCopyPadLeft, 0, markers_), 8);
  EXPECT_EQ(std::u16string(out, 8), u"  Nature");
  // When the text is longer than n, left padding keeps the first n characters rather than the
  // last.
  EXPECT_EQ(GetRecordField(*buf_, kFieldTitle, out, 3, kCopyPadLeft, 0, markers_), 3);
  EXPECT_EQ(std::u16string(out, 3), u"Nat");
  // Date always uses bound 9.
  EXPECT_EQ(GetRecordField(*buf_, kFieldDate, out, 3, kCopyBounded, 0, markers_), 9);
  EXPECT_EQ(std::u16string(out), u"24/05/01");
  // An unknown code writes an empty text.
  EXPECT_EQ(GetRecordField(*buf_, 17, out, 5, kCopyBounded, 0, markers_), 1);
  EXPECT_EQ(out[0], 0);
}

TEST_F(RecordBufferTest, FieldLetters) {
  EXPECT_EQ(GetFieldLetter(0), u'D');
  EXPECT_EQ(GetFieldLetter(12), u'U');
  // A code past the last field gives a blank letter. The code lookups accept lower case and return
  // -1 for an unknown letter.
  EXPECT_EQ(GetFieldLetter(13), u' ');
  EXPECT_EQ(GetFieldCode(u'k'), kFieldKeywords);
  EXPECT_EQ(GetFieldCode(u'G'), kFieldGroup);
  EXPECT_EQ(GetFieldCode(u'X'), -1);
  EXPECT_EQ(GetSourcePartCode(u'p'), kFieldPages);
  EXPECT_EQ(GetSourcePartCode(u'J'), kFieldJournal);
  // A letter that names no Source part gives 0.
  EXPECT_EQ(GetSourcePartCode(u'S'), 0);
}

TEST_F(RecordBufferTest, GroupCodes) {
  // 'K' sets bit 0x0001 and a digit n sets 0x0100 << (n - 1), so "K1" gives 0x0101. The
  // "[deleted]" suffix returns -1 after the flags are set.
  EXPECT_EQ(SetGroupFromCodeText(*buf_, u"K1"), 0);
  EXPECT_EQ(RecordFlags(*buf_), 0x0101);
  EXPECT_EQ(SetGroupFromCodeText(*buf_, u"E1[deleted]"), -1);
  EXPECT_EQ(RecordFlags(*buf_), 0x0100);
  // Type letters map to single bits (J 0x0002, R 0x0004, C 0x0008, B 0x0010, A 0x0020, P 0x0040, L
  // 0x0080). Lower case works, and an unknown letter such as 'X' leaves all bits clear.
  EXPECT_EQ(SetGroupFromCodeText(*buf_, u"kr"), 0);
  EXPECT_EQ(RecordFlags(*buf_), 0x0005);
  EXPECT_EQ(SetGroupFromCodeText(*buf_, u"EX"), 0);
  EXPECT_EQ(RecordFlags(*buf_), 0);

  // Several cases set two type bits. Two bits from C and R read as J, while J with R reads as R.
  // Any nonzero link word adds "[deleted]".
  struct Case {
    uint16_t flags;
    uint16_t link;
    const char16_t* code;
  } cases[] = {
      {0x0000, 0, u"EJ"}, {0x0002, 0, u"EJ"}, {0x0004, 0, u"ER"}, {0x0008, 0, u"EC"},
      {0x0010, 0, u"EB"}, {0x0020, 0, u"EA"}, {0x0040, 0, u"EP"}, {0x0080, 0, u"EL"},
      {0x0101, 0, u"K1"}, {0x0200, 0, u"E2"}, {0x0401, 0, u"K3"}, {0x000C, 0, u"EJ"},
      {0x000C, 5, u"EJ[deleted]"}, {0x0006, 0, u"ER"}, {0x0011, 0xFFFF, u"KB[deleted]"},
  };
  for (const Case& c : cases) {
    SetImageWord(*buf_, kWordFlags, c.flags);
    SetImageWord(*buf_, kWordLink, c.link);
    std::u16string code;
    int length = GetGroupCodeText(*buf_, code);
    EXPECT_EQ(code, c.code) << std::hex << c.flags;
    EXPECT_EQ(length, static_cast<int>(code.size()));
  }

  // A table entry "1:Mine" serves group digit 1. The lookup returns the entry's index, 7, and the
  // display name gets "(J)" because of the 'K'.
  GroupNameTable names;
  names.names[7] = u"1:Mine";
  std::u16string name;
  EXPECT_EQ(GetGroupDisplayName(u"K1", name, &names), 7);
  EXPECT_EQ(name, u"Mine(J)");
  GetGroupDisplayName(u"EP", name, &names);
  EXPECT_EQ(name, u"Presentation");
  // The bare "E" falls back to the Journal type name.
  GetGroupDisplayName(u"E", name, &names);
  EXPECT_EQ(name, u"Journal");
  SetImageWord(*buf_, kWordLink, 0);
  SetImageWord(*buf_, kWordFlags, 0x0011);
  EXPECT_EQ(GetRecordFieldText(*buf_, kFieldGroup, markers_), u"Book(J)");

  // The first argument carries the format's type bits and the second the record's flags. Bit
  // 0x1000 excludes Japanese records and 0x2000 admits only them.
  EXPECT_EQ(FormatAppliesToRecord(0x0002, 0x0000), 1);   // no group bit counts as J
  EXPECT_EQ(FormatAppliesToRecord(0x0002, 0x0004), 0);
  EXPECT_EQ(FormatAppliesToRecord(0x0006, 0x0004), 1);
  EXPECT_EQ(FormatAppliesToRecord(0x1002, 0x0001), 0);   // not for Japanese records
  EXPECT_EQ(FormatAppliesToRecord(0x2002, 0x0000), 0);   // Japanese records only
  EXPECT_EQ(FormatAppliesToRecord(0x2002, 0x0001), 1);
}

// Sources and their parts: journal, volume, issue, pages, location, bracket.
struct SourceCase {
  const char16_t* source;
  int flags;
  const char16_t* journal;
  const char16_t* volume;
  const char16_t* issue;
  const char16_t* pages;
  const char16_t* location;
  const char16_t* bracket;
};
// A bracket that is never closed still yields its text, and in nested brackets the innermost pair
// is taken.
const SourceCase kSourceCases[] = {
      {u"J Biol Chem 12(3): 45-67.", 0, u"J Biol Chem", u"12", u"3", u"45-67", u"", u""},
      {u"J Biol Chem 12(3): 45-67. [Japanese]", 0, u"J Biol Chem", u"12", u"3", u"45-67", u"", u"Japanese"},
      {u"J Biol 12", 0, u"J Biol", u"", u"", u"12", u"", u""},
      {u"Nature", 0, u"Nature", u"", u"", u"", u"", u""},
      {u"Nature:123", 0, u"Nature", u"", u"", u"123", u"", u""},
      {u"J Biol Chem 12 : 45", 0, u"J Biol Chem", u"12", u"", u"45", u"", u""},
      {u"Proc Natl Acad Sci U S A 95(Suppl 2): 1-5", 0, u"Proc Natl Acad Sci U S A", u"95", u"Suppl 2", u"1-5", u"", u""},
      {u"<i>J Biol Chem</i> 12: 45", 0, u"J Biol Chem", u"12", u"", u"45", u"", u""},
      {u"Lancet 1: 2 [Epub", 0, u"Lancet", u"1", u"", u"2", u"", u"Epub"},
      {u"Cell 5: 1 [a [b] c]", 0, u"Cell", u"5", u"", u"1", u"", u"b"},
      {u"日本内科学会雑誌 85(2): 123-130", 0, u"日本内科学会雑誌", u"85", u"2", u"123-130", u"", u""},
      {u"医学のあゆみ\u3000195(4): 12-15", 0x0001, u"医学のあゆみ", u"195", u"4", u"12-15", u"", u""},
      {u"臨床血液 40: 1-5 [英文]", 0x0001, u"臨床血液", u"40", u"", u"1-5", u"", u"英文"},
      {u"Molecular Biology. Wiley (pp) 123-145 || Tokyo", 0x0008, u"Molecular Biology. Wiley (pp)", u"", u"", u"123-145",
       u"Tokyo", u""},
      {u"Molecular Biology. Wiley 123", 0x0008, u"Molecular Biology. Wiley", u"", u"", u"", u"", u""},
      {u"In: Book. Tokyo || 東京 (pp) 5-9", 0x0010, u"In", u"", u"", u"5-9", u"東京", u""},
      // The marker's first unit stands earlier in the text than the marker.
      {u"Ann (Paris) 3: 5 (pp) 7-9", 0, u"Ann (Paris)", u"3", u"", u"7-9", u"", u""},
};

TEST(SourceSplit, TableOfCases) {
  FieldSplitMarkers m;
  for (const SourceCase& c : kSourceCases) {
    std::u16string out;
    // Each part is extracted separately from the whole text, so no state passes between calls.
    auto part = [&](int code) {
      ExtractSourcePart(c.source, out, code, c.flags, m);
      return out;
    };
    // The trace shows the source's length in units, enough to tell the failing row apart.
    SCOPED_TRACE(std::string(c.source, c.source + std::char_traits<char16_t>::length(c.source)).size());
    EXPECT_EQ(part(kFieldJournal), c.journal);
    EXPECT_EQ(part(kFieldVolume), c.volume);
    EXPECT_EQ(part(kFieldIssue), c.issue);
    EXPECT_EQ(part(kFieldPages), c.pages);
    EXPECT_EQ(part(kFieldLocation), c.location);
    EXPECT_EQ(part(kFieldBracket), c.bracket);
  }
  std::u16string out;
  // The unclosed bracket still yields "Epub" here, while the call returns 0.
  EXPECT_EQ(ExtractSourcePart(u"Lancet [Epub", out, kFieldBracket, 0, m), 0);
  EXPECT_EQ(out, u"Epub");
  // Code 12 is no Source part, so the output is emptied.
  EXPECT_EQ(ExtractSourcePart(u"Lancet", out, 12, 0, m), 0);
  EXPECT_EQ(out, u"");
  // Other markers from the settings.
  m.source = u"pp.";
  ExtractSourcePart(u"Book pp. 10-20", out, kFieldPages, 0x0010, m);
  EXPECT_EQ(out, u"10-20");
}

// One parse kept from Source to Source (longer and shorter, with and without
// markers and brackets) gives every part as the table says, in either order.
TEST(SourceSplit, OneParseReusedAcrossSources) {
  FieldSplitMarkers m;
  SourceParse parse;
  std::u16string out;
  // Each part read from the kept parse must equal both the table and a fresh ExtractSourcePart,
  // including the returned length.
  auto check = [&](const SourceCase& c) {
    ParseSource(c.source, m, parse);
    const std::pair<int, const char16_t*> parts[] = {{kFieldJournal, c.journal}, {kFieldVolume, c.volume},
                                                     {kFieldIssue, c.issue},     {kFieldPages, c.pages},
                                                     {kFieldLocation, c.location}, {kFieldBracket, c.bracket}};
    for (const auto& [code, expected] : parts) {
      int length = GetSourcePart(parse, out, code, c.flags);
      EXPECT_EQ(out, expected) << code;
      std::u16string fresh;
      EXPECT_EQ(length, ExtractSourcePart(c.source, fresh, code, c.flags, m)) << code;
    }
  };
  for (const SourceCase& c : kSourceCases) check(c);
  // Running the table backward puts each source after a different neighbour, so leftovers from a
  // longer or shorter previous parse would show.
  for (auto c = std::rbegin(kSourceCases); c != std::rend(kSourceCases); ++c) check(*c);
  // A part that is no part of the Source reads empty from a parse too.
  out = u"x";
  EXPECT_EQ(GetSourcePart(parse, out, 12, 0), 0);
  EXPECT_EQ(out, u"");
}

// Journal, Volume, Issue and Pages are not stored. They are read by splitting the stored Source.
TEST_F(RecordBufferTest, DerivedFieldsThroughGetRecordField) {
  SetRecordField(*buf_, u"J Biol Chem 12(3): 45-67.", kFieldSource);
  EXPECT_EQ(Get(kFieldJournal), u"J Biol Chem");
  EXPECT_EQ(Get(kFieldVolume), u"12");
  EXPECT_EQ(Get(kFieldIssue), u"3");
  EXPECT_EQ(Get(kFieldPages), u"45-67");
  char16_t out[4];
  // Left padding with 4 units keeps the first four characters of "45-67".
  EXPECT_EQ(GetRecordField(*buf_, kFieldPages, out, 4, kCopyPadLeft, 0, markers_), 4);
  EXPECT_EQ(std::u16string(out, 4), u"45-6");
}

TEST_F(RecordBufferTest, ExchangeFormRoundTrip) {
  SetRecordField(*buf_, u"山田太郎", kFieldAuthors);
  SetRecordField(*buf_, u"Title", kFieldTitle);
  SetRecordField(*buf_, u"note", kFieldNote);
  SetRecordField(*buf_, u"UID1", kFieldUid);
  buf_->recordNumber = 42;
  buf_->overflowCount = 2;
  buf_->overflowBlocks[0] = 7;
  buf_->overflowBlocks[1] = 3;
  std::vector<uint8_t> bytes(kRecordBufferBytes);
  // The image is written little-endian at twice the word number, so 山 (U+5C71) at word 56 lands at
  // bytes 112 and 113.
  PackRecordBuffer(*buf_, std::span<uint8_t, kRecordBufferBytes>(bytes.data(), kRecordBufferBytes));
  EXPECT_EQ(bytes[8], 0x01);  // record flags word: Japanese
  EXPECT_EQ(bytes[112], 0x71);  // 山 = U+5C71 at word 56
  EXPECT_EQ(bytes[113], 0x5C);
  EXPECT_EQ(bytes[37104], 42);
  // The start table begins at byte 36864 with 4 bytes per field, and the capacities follow at
  // 36916, which is 36864 + 13 × 4. UID's start is 40 in both buffers.
  EXPECT_EQ(bytes[36864 + 4 * kFieldUid], 40);
  EXPECT_EQ(bytes[36916 + 4 * kFieldComment], 0x88);  // 5000 = 0x1388
  EXPECT_EQ(bytes[36916 + 4 * kFieldComment + 1], 0x13);

  auto copy = std::make_unique<RecordBuffer>();
  auto in = std::span<const uint8_t, kRecordBufferBytes>(bytes.data(), kRecordBufferBytes);
  ASSERT_EQ(UnpackRecordBuffer(in, *copy), 0);
  EXPECT_EQ(copy->start, buf_->start);
  EXPECT_EQ(copy->end, buf_->end);
  EXPECT_EQ(copy->recordNumber, 42);
  EXPECT_EQ(copy->overflowBlocks[1], 3);
  EXPECT_EQ(GetRecordFieldText(*copy, kFieldNote, markers_), u"note");

  // A sender's wrong positions are re-derived; a buffer whose text runs off the image is refused.
  bytes[36864 + 4 * kFieldNote] = 0xFF;
  ASSERT_EQ(UnpackRecordBuffer(in, *copy), 0);
  EXPECT_EQ(copy->start[kFieldNote], buf_->start[kFieldNote]);
  // With every image byte from word 56 onward nonzero, the text runs off the image, so unpacking
  // fails and leaves the copy as an empty record with end 65.
  std::fill(bytes.begin() + 112, bytes.begin() + 32768, 0x41);
  EXPECT_EQ(UnpackRecordBuffer(in, *copy), -1);
  EXPECT_EQ(copy->end, 65);
  bytes[36976] = 31;
  EXPECT_EQ(UnpackRecordBuffer(in, *copy), -1);
}

// Starts outside the image read as empty text and cause no access beyond it.
TEST_F(RecordBufferTest, DamagedStartWordsNeverReadOutsideTheImage) {
  buf_->start[kFieldTitle] = 20000;
  buf_->start[kFieldSource] = -5;
  EXPECT_EQ(Get(kFieldTitle), u"");
  EXPECT_EQ(Get(kFieldJournal), u"");
  SetRecordField(*buf_, u"x", kFieldTitle);  // refused quietly: no valid place to store it
  std::fill(buf_->image.begin() + 56, buf_->image.end(), u'Z');
  buf_->start[kFieldNote] = 16380;
  // A start 4 words before the image end reads just those four words.
  EXPECT_EQ(Get(kFieldNote), u"ZZZZ");
  EXPECT_EQ(UpdateRecordEnd(*buf_), 4);
  // The long Note cannot run the record end past the image.
  SetRecordField(*buf_, u"longer than the image", kFieldNote);
  EXPECT_LE(buf_->end, kImageWords);
}

}  // namespace
}  // namespace qib
