// Import, search, sort, numbering and dictionary settings: defaults, clamps and
// mappings, the exact order of the import writer, the search target repair and
// the history writers that keep removed entries removed.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/settings/settings_test_util.h"

namespace qib {
namespace {

using Import = testing::SettingsFileTest;

// These defaults supply the tags and conversions when the file has none. The single toComma value
// fills both the author and keyword comma fields.
ImportDefaults MedlineDefaults() {
  ImportDefaults d;
  d.tags = {u"AU", u"TI", u"SO", u"DP", u"MH", u"AB", u"TA", u"VI", u"", u"PG", u"", u"", u"", u""};
  d.toSpace = u"";
  d.toComma = u";";
  d.toClear = u"";
  d.transferFormat = u"ATSY";
  return d;
}

void ExpectDefaults(std::u16string_view ini) {
  // The tag name, source template, limitation and source option have no counterpart in
  // ImportDefaults, yet they still read as the values checked below.
  ImportSettings s;
  EXPECT_EQ(GetImportSettings(ini, MedlineDefaults(), s), 0);
  EXPECT_EQ(s.tags[0], u"AU");
  EXPECT_EQ(s.tags[9], u"PG");
  EXPECT_EQ(s.tagName, u"既定値");
  EXPECT_EQ(s.sourceTemplate, u"J V{:}P");
  EXPECT_EQ(s.tagStringent, 1);
  EXPECT_EQ(s.sourceOption, 7);
  EXPECT_EQ(s.limitation, u"空行");
  EXPECT_EQ(s.authorToComma, u";");
  EXPECT_EQ(s.keywordToComma, u";");
  EXPECT_EQ(s.transferFormat, u"ATSY");
  EXPECT_EQ(s.transferSeparator, 0);
  std::u16string tmpl;
  EXPECT_EQ(GetSourceOption(ini, tmpl), 0);
  EXPECT_EQ(tmpl, u"J V{:}P");
  CommandHistory history;
  EXPECT_EQ(GetIndexCommandHistory(ini, history), 0);
  EXPECT_EQ(GetSearchCommandHistory(ini, history), 0);
  SortState sort;
  // Row 0 starts at 9, so the default 0 must be written. With no keys the rows are 0, 6 and 1 with
  // no reverse bits.
  sort.keyRows[0] = 9;
  GetSortMethod(ini, sort, kSortKeyCount, 0);
  EXPECT_EQ(sort.keyRows[0], 0);
  EXPECT_EQ(sort.keyRows[1], 6);
  EXPECT_EQ(sort.keyRows[2], 1);
  EXPECT_EQ(sort.reverseBits, 0);
  EXPECT_EQ(GetUseIdNumber(ini), 0);
  EXPECT_EQ(GetAbbreviationOptions(ini), 1);
  EXPECT_EQ(GetDicService(ini), 0);
}

TEST_F(Import, DefaultsOnMissingAndEmptyFile) {
  ExpectDefaults(ini_);
  EXPECT_FALSE(Exists());
  PutBytes("");
  ExpectDefaults(ini_);
  // The search target is checked last because the file must still be empty afterwards. A missing
  // key reads as kSearchTargetAllFields without any write.
  EXPECT_EQ(GetSearchTarget(ini_), kSearchTargetAllFields);  // a missing key is not written back
  EXPECT_EQ(Bytes(), "");
}

TEST_F(Import, ImportClampsAndTarget) {
  ImportSettings s;
  // SourceOption 12 reads as 4, and SpaceNeglected 11 reads as 0.
  PutAnsi(u"[QibImportFile]\r\nSourceOption=12\r\nImportTarget=5\r\nSpaceNeglected=11\r\nLimitNumber=70000\r\n");
  EXPECT_EQ(GetImportSettings(ini_, MedlineDefaults(), s), 0);
  EXPECT_EQ(s.sourceOption, 4);
  EXPECT_EQ(s.spaceNeglected, 0);
  EXPECT_EQ(s.limitNumber, 0);  // a separator kind outside 0..4 reads as 0
  // Each value is tried for both LimitNumber and QibTransferSeparator. Only 4 survives for
  // LimitNumber, and none of them survives for the separator.
  for (const char16_t* text : {u"4", u"5", u"-1", u"65540"}) {
    PutAnsi(std::u16string(u"[QibImportFile]\r\nLimitNumber=") + text + u"\r\nLimitation=+-+-+-+\r\n"
            u"[QibTransferFile]\r\nQibTransferSeparator=" + text + u"\r\n");
    GetImportSettings(ini_, MedlineDefaults(), s);
    bool four = std::u16string_view(text) == u"4";
    EXPECT_EQ(s.limitNumber, four ? 4 : 0);
    EXPECT_EQ(s.transferSeparator, 0);  // 0..3 only
    EXPECT_TRUE(s.limitation == u"+-+-+-+");  // room for more than six characters
  }
  PutAnsi(u"[QibImportFile]\r\nImportTarget=2\r\nImportMode=1\r\nSpaceNeglected=10\r\n");
  // The return depends on ImportTarget and ImportMode. Target 2 with mode 1 gives 6 and with mode
  // 2 gives 2, while later target 1 with mode 1 gives 5 and target 3 with mode 0 gives 3.
  EXPECT_EQ(GetImportSettings(ini_, MedlineDefaults(), s), 6);
  EXPECT_EQ(s.spaceNeglected, 10);
  PutAnsi(u"[QibImportFile]\r\nImportTarget=2\r\nImportMode=2\r\n");
  EXPECT_EQ(GetImportSettings(ini_, MedlineDefaults(), s), 2);
}

TEST_F(Import, SaveImportSettingsOrderAndTags) {
  PutBytes("");
  ImportSettings s;
  // The settings are first read from an empty file. Every QibImportFile key is then written in a
  // fixed order as CP932, empty ones included, and " AU" is stored without its leading blank.
  GetImportSettings(ini_, MedlineDefaults(), s);
  s.tags[0] = u" AU";
  s.keywordToComma = u",;";
  ASSERT_EQ(SaveImportSettings(ini_, s, 1, 1), 0);
  std::u16string expected =
      u"[QibImportFile]\r\nTagName=既定値\r\nTagComment=\r\nSourceTemplate=J V{:}P\r\n"
      u"Authors=AU\r\nTitle=TI\r\nSource=SO\r\nYear=DP\r\nKeywords=MH\r\nComment=AB\r\nJournal=TA\r\n"
      u"Volume=VI\r\nIssue=\r\nPage=PG\r\nEndPage=\r\nMemo=\r\nNote=\r\nUID=\r\n"
      u"AuthorToSpace=\r\nKeywordToSpace=\r\nAuthorToComma=;\r\nKeywordToComm.=,;\r\nAuthorToClear=\r\n"
      u"KeywordToClear=\r\nMakeAuthor=0\r\nMakeSource=0\r\nTagStringent=1\r\nReadAllData=0\r\nLimitNumber=0\r\n"
      u"SpaceNeglected=0\r\nSourceOption=7\r\nAuthorInitial=0\r\nDelimiter=\r\nLimitation=空行\r\n"
      u"ImportTarget=1\r\nImportMode=1\r\n";
  EXPECT_EQ(Bytes(), EncodeAnsi(expected));
  ImportSettings back;
  EXPECT_EQ(GetImportSettings(ini_, MedlineDefaults(), back), 5);
  EXPECT_EQ(back.tags[0], u"AU");
  EXPECT_EQ(back.keywordToComma, u",;");
  // Both writers change their keys in place. The next read returns 3 for target 3 with mode 0.
  SaveTransferFileSettings(ini_, u"A T S", 2);
  SaveImportTarget(ini_, 3, 0);
  EXPECT_EQ(GetImportSettings(ini_, MedlineDefaults(), back), 3);
  EXPECT_EQ(back.transferFormat, u"A T S");
  EXPECT_EQ(back.transferSeparator, 2);
  std::u16string author, keyword;
  // Both keys are present, so the fallback "x" is not used; this holds even for the empty
  // AuthorToClear.
  GetCommaConversion(ini_, author, keyword, u"x");
  EXPECT_EQ(author, u";");
  EXPECT_EQ(keyword, u",;");
  GetClearConversion(ini_, author, keyword, u"x");
  EXPECT_EQ(author, u"");
}

TEST_F(Import, SearchTargetIsRepairedInTheFile) {
  // An out-of-range SearchTarget reads as kSearchTargetAllFields and is rewritten as 8191, with
  // the other keys kept. 16384 reads as kSearchTargetIndex and the file is left as it was.
  PutAnsi(u"[SearchOption]\r\nSearchTarget=3\r\nIndexCommand1=x\r\n");
  EXPECT_EQ(GetSearchTarget(ini_), kSearchTargetAllFields);
  EXPECT_EQ(Bytes(), "[SearchOption]\r\nSearchTarget=8191\r\nIndexCommand1=x\r\n");
  PutAnsi(u"[SearchOption]\r\nSearchTarget=16384\r\n");
  EXPECT_EQ(GetSearchTarget(ini_), kSearchTargetIndex);
  EXPECT_EQ(Bytes(), "[SearchOption]\r\nSearchTarget=16384\r\n");
}

TEST_F(Import, HistoriesCountAndDoNotResurrect) {
  PutAnsi(u"[SearchOption]\r\nIndexCommand1=a\r\nIndexCommand2=\r\nIndexCommand3=c\r\nIndexCommand4=d\r\n");
  CommandHistory h;
  // The return counts only non-empty entries, but the entries keep their key positions, so h[2]
  // holds "c" from IndexCommand3.
  EXPECT_EQ(GetIndexCommandHistory(ini_, h), 3);
  EXPECT_EQ(h[2], u"c");
  // a, "", c, d saved: the gap closes and the fourth key is emptied.
  ASSERT_EQ(SaveIndexCommandHistory(ini_, 4, h.data()), 0);
  EXPECT_EQ(GetIndexCommandHistory(ini_, h), 3);
  EXPECT_EQ(h[0], u"a");
  EXPECT_EQ(h[1], u"c");
  EXPECT_EQ(h[2], u"d");
  EXPECT_EQ(h[3], u"");
  // Only the first `count` texts are taken.
  const std::u16string texts[] = {u"\"a\" * \"b\"", u"\"new york\"", u"zzz"};
  // With a count of 2 the reader returns 2, and "zzz" is never written.
  SaveSearchCommandHistory(ini_, 2, texts);
  EXPECT_EQ(GetSearchCommandHistory(ini_, h), 2);
  EXPECT_EQ(h[0], texts[0]);  // quotes survive the round trip
  EXPECT_EQ(h[1], texts[1]);
}

TEST_F(Import, SortMethodValidationAndBits) {
  struct Case {
    std::u16string text;
    int r0, r1, r2, reverse, caseFlag;
  };
  // An invalid choice resets all three rows to 0, 6, 1: a row of 13 or -1, a key repeated as 2,2
  // or 7,7, or all three set to 11. SortOption 13 reads as reverse bits 5 with the case flag 1.
  const Case cases[] = {
      {u"SortTarget1=13\r\n", 0, 6, 1, 0, 0},
      {u"SortTarget1=2\r\nSortTarget2=2\r\nSortTarget3=5\r\n", 0, 6, 1, 0, 0},
      {u"SortTarget1=-1\r\n", 0, 6, 1, 0, 0},
      {u"SortTarget1=12\r\nSortTarget2=3\r\nSortTarget3=5\r\nSortOption=13\r\n", 12, 3, 5, 5, 1},
      // One key and "- (Nothing)" twice is a choice the sort dialog accepts.
      {u"SortTarget1=6\r\nSortTarget2=11\r\nSortTarget3=11\r\n", 6, 11, 11, 0, 0},
      {u"SortTarget1=11\r\nSortTarget2=11\r\nSortTarget3=11\r\n", 0, 6, 1, 0, 0},
      {u"SortTarget1=6\r\nSortTarget2=7\r\nSortTarget3=7\r\n", 0, 6, 1, 0, 0},
  };
  for (const auto& c : cases) {
    PutAnsi(u"[SortMethod]\r\n" + c.text);
    SortState sort;
    GetSortMethod(ini_, sort, kSortKeyCount, 0);
    EXPECT_EQ(sort.keyRows[0], c.r0) << ToUtf8(c.text);
    EXPECT_EQ(sort.keyRows[1], c.r1);
    EXPECT_EQ(sort.keyRows[2], c.r2);
    EXPECT_EQ(sort.reverseBits, c.reverse);
    EXPECT_EQ(sort.caseSensitive, c.caseFlag);
  }
  PutBytes("");
  SortState sort;
  sort.keyRows[0] = 4;
  sort.keyRows[1] = 2;
  sort.keyRows[2] = 7;
  sort.reverseBits = 5;
  sort.caseSensitive = 1;
  // The last argument picks SortMethod for 0 and QibFormatSort for 1. Reverse bits 5 with the case
  // flag set are written as SortOption 13, and a default SortState is written as rows 0, 6, 1 with
  // option 0.
  SaveSortMethod(ini_, sort, 0);
  SaveSortMethod(ini_, SortState{}, 1);
  EXPECT_EQ(Bytes(),
            "[SortMethod]\r\nSortTarget1=4\r\nSortTarget2=2\r\nSortTarget3=7\r\nSortOption=13\r\n"
            "[QibFormatSort]\r\nSortTarget1=0\r\nSortTarget2=6\r\nSortTarget3=1\r\nSortOption=0\r\n");
  SortState back;
  GetSortMethod(ini_, back, kSortKeyCount, 0);
  EXPECT_EQ(back.keyRows[2], 7);
  EXPECT_EQ(back.reverseBits, 5);
  GetSortMethod(ini_, back, kSortKeyCount, 1);  // the format flag reads QibFormatSort
  EXPECT_EQ(back.keyRows[0], 0);
  EXPECT_EQ(back.reverseBits, 0);
}

TEST_F(Import, DictionaryAndNumbering) {
  struct Case {
    std::u16string text;
    int options, service;
  };
  const Case cases[] = {
      {u"OutAbbreviation=2\r\n", 0, 0},
      {u"UseAbbreviation=5\r\nOutAbbreviation=1\r\n", 3, 0},
      {u"DicService=-1\r\n", 1, 0},
      {u"DicService=3\r\n", 1, 1},
  };
  for (const auto& c : cases) {
    PutAnsi(u"[Dictionary]\r\n" + c.text);
    EXPECT_EQ(GetAbbreviationOptions(ini_), c.options) << ToUtf8(c.text);
    EXPECT_EQ(GetDicService(ini_), c.service);
  }
  PutBytes("");
  // A service of 7 is stored as 1. Each new section is appended after the ones already written.
  SaveDicService(ini_, 7);
  SaveAbbreviationOptions(ini_, 1, 0);
  SaveUseIdNumber(ini_, 1);
  SaveSourceOption(ini_, u"J Y{;}V", 3);
  EXPECT_EQ(Bytes(),
            "[Dictionary]\r\nDicService=1\r\nUseAbbreviation=1\r\nOutAbbreviation=0\r\n"
            "[NumberingOpton]\r\nUseIDNumber=1\r\n[QibSourceOption]\r\nSourceTemplate=J Y{;}V\r\nSourceOption=3\r\n");
  EXPECT_EQ(GetUseIdNumber(ini_), 1);
}

}  // namespace
}  // namespace qib
