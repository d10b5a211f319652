// The untagged and CSV reader: CSV conversion, escapes, the tab layout with
// Source parts, the newline layout's date rule and end of input.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "import/untaggedreader.h"
#include "tests/import/import_test_util.h"

using namespace qib;
using namespace qib::testing;

namespace {

// Each case runs ConvertCsvLine with room for 1000 units, far more than any case needs, so only
// the conversion rules show. Commas become tabs. The quotes around a field are dropped, and a
// doubled quote inside one becomes a single quote. An empty field followed by a comma becomes one
// blank, but a trailing comma leaves only a tab. A raw tab inside a field is written as a
// backslash and a t.
TEST(UntaggedReader, ConvertCsvLineTable) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"05/01/23,\"Smith, J\",\"A \"\"quoted\"\" word\",,1999", u"05/01/23\tSmith, J\tA \"quoted\" word\t \t1999"},
      {u",,", u" \t \t"},
      {u"a\tb,\"c\td\"", u"a\\tb\tc\\td"},
      {u"\"x\"", u"x"},
      {u"last,", u"last\t"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string out;
    int length = ConvertCsvLine(c.in, out, 1000);
    // The return value is the length of the converted text, so it must equal the size of `out`.
    EXPECT_EQ(length, static_cast<int>(out.size()));
    EXPECT_EQ(out, c.out) << ToUtf8(c.in);
  }
}

// Each lone comma becomes a blank plus a tab, so 16000 commas give 32000 units, which fits in
// 32767. 20000 commas would give 40000, but the room of 100 caps both the returned length and the
// text.
TEST(UntaggedReader, ConvertCsvLineStaysInsideItsRoom) {
  std::u16string out;
  EXPECT_LE(ConvertCsvLine(std::u16string(16000, u','), out, 32767), 32767);
  EXPECT_EQ(out.size(), 32000u);
  EXPECT_LE(ConvertCsvLine(std::u16string(20000, u','), out, 100), 100);
  EXPECT_LE(out.size(), 100u);
}

TEST(UntaggedReader, UnescapeOnce) {
  EXPECT_EQ(UnescapeFieldText(u"a\\tb"), u"a\tb");
  EXPECT_EQ(UnescapeFieldText(u"\\\\textit"), u"\\textit");  // an exported "\textit" keeps its backslash
  EXPECT_EQ(UnescapeFieldText(u"x\\ny"), u"x\r\ny");
  EXPECT_EQ(UnescapeFieldText(u"\\q"), u"\\q");
  EXPECT_EQ(UnescapeFieldText(u"end\\"), u"end");
}

// Each letter of readerOrder names the field for one tab-separated column. The J, V and P columns
// are joined into Source, and with sourceOption 2 the short page end 5 is expected to read 125,
// after the start page 123.
TEST(UntaggedReader, TabLayoutWithSourceParts) {
  ReaderRun r(u"05/01/23\tSmith J\tA title\tJ Biol\t12\t123-5\t1999\n");
  r.run->readerOrder = u"DATJVPY";
  r.run->readerSeparator = kUntaggedTab;
  r.run->method.sourceOption = 2;
  EXPECT_EQ(ParseUntaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldSource), u"J Biol 12:123-125");
  EXPECT_EQ(r.Field(kFieldYear), u"1999");
  EXPECT_EQ(r.Field(kFieldDate), u"05/01/23");
}

// Both passes must unescape the same bytes alike. The file pass reads through the opened file on
// run->source. The clipboard pass leaves source.kind alone and reads the ReaderRun's own text.
TEST(UntaggedReader, TabInsideAFieldReadsBackFromFileAndClipboard) {
  // Exported as "\t" and "\\": back as a tab and one backslash.
  TempDir dir;
  // In these bytes, "A\\tB" is a backslash and a t between A and B, and "\\\\textit" is two
  // backslashes before textit.
  const std::string text = "05/01/23\tA\\tB\tT \\\\textit\n";
  WriteFileBytes(dir.Native("t.txt"), text);
  for (int source : {kSourceFile, kSourceClipboard}) {
    ReaderRun r(DecodeUtf8(text));
    r.run->readerOrder = u"DAT";
    r.run->readerSeparator = kUntaggedTab;
    if (source == kSourceFile) {
      r.run->source.kind = kSourceFile;
      ASSERT_EQ(r.run->source.file.Open(dir.File("t.txt"), FileOpen::kRead), kFileOk);
    }
    EXPECT_EQ(ParseUntaggedRecord(*r.run), kReadRecord);
    EXPECT_EQ(r.Field(kFieldAuthors), u"A\tB");
    EXPECT_EQ(r.Field(kFieldTitle), u"T \\textit");
  }
}

// With one field per line, a first line in the order DATS that is not a date is expected to be
// read as Authors, with everything after it shifted one field on. The same line with the order DTA
// is a bad date.
TEST(UntaggedReader, NewlineLayoutDateRuleAndLastRecordWithoutEmptyLine) {
  ScriptedMessageBox boxes;
  DatabaseState db;  // only the list's stamp flag is used
  ReaderRun r(u"2005-01-23\nSmith J\nA title\n");
  r.run->db = &db;
  r.run->readerOrder = u"DATS";
  EXPECT_EQ(ParseUntaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldAuthors), u"2005-01-23");
  EXPECT_EQ(r.Field(kFieldTitle), u"Smith J");
  EXPECT_EQ(db.list.stampNewRecords, 1);  // the record gets today's date when stored

  // A final line with no newline after it still ends the record and is read whole.
  ReaderRun last(u"05/01/23\nAuthor\nTitle");
  last.run->readerOrder = u"DAT";
  EXPECT_EQ(ParseUntaggedRecord(*last.run), kReadRecord);
  EXPECT_EQ(last.Field(kFieldTitle), u"Title");

  // A failed parse returns -1; each of these two failures shows one message, checked in order at
  // the end.
  ReaderRun bad(u"2005-01-23\nTitle\n");
  bad.run->readerOrder = u"DTA";
  EXPECT_EQ(ParseUntaggedRecord(*bad.run), -1);
  // Four lines for a three-letter order is not untagged text.
  ReaderRun tooMany(u"05/01/23\nA\nT\nextra\n");
  tooMany.run->readerOrder = u"DAT";
  EXPECT_EQ(ParseUntaggedRecord(*tooMany.run), -1);
  ExpectMessages(boxes, {kMsgBadDateForm, kMsgNotUntagged});
}

// Each call reads one record up to its empty line, and the next call goes on from there, so the
// second record's Source replaces the first's.
TEST(UntaggedReader, EmptyLineAfterSourcePartsEndsOnlyThatRecord) {
  ReaderRun r(u"J Biol\n12\n1-5\n\nOther J\n3\n9\n\n");
  r.run->readerOrder = u"JVP";
  EXPECT_EQ(ParseUntaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldSource), u"J Biol 12:1-5");
  EXPECT_EQ(ParseUntaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.Field(kFieldSource), u"Other J 3:9");
}

TEST(UntaggedReader, DeletedGroupSetsTheMark) {
  // No readerOrder is set here. After the TransferFile header line, the "[deleted]" text on a
  // later line is expected to set deleteMark while the title is still taken from the third line.
  ReaderRun r(u"TransferFile 1 1 /x/a.qib\n05/01/23\nA\nT\nS\n2001\n \n \n \nEJ[deleted]\n \n \n \n \n\n");
  EXPECT_EQ(ParseUntaggedRecord(*r.run), kReadRecord);
  EXPECT_EQ(r.run->deleteMark, 1);
  EXPECT_EQ(r.Field(kFieldTitle), u"T");
}

}  // namespace
