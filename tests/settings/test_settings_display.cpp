// Display and record-window settings: defaults, clamps, exact bytes written, the
// remark and extra-group writers, list layouts, and lines kept byte for byte in
// UTF-16 and CP932 files.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/settings/settings_test_util.h"

namespace qib {
namespace {

using Display = testing::SettingsFileTest;

// Every reader of the group, on whatever file is in place.
void ExpectDefaults(std::u16string_view ini) {
  // Every reader runs on a file that has none of its keys, so each expectation here is the
  // reader's fallback value. The tests call this twice, once with no file and once with an empty
  // one.
  EXPECT_EQ(GetSelectBufferNumber(ini), 2);
  EXPECT_EQ(GetCharacterSetValue(ini), 0);
  EXPECT_EQ(IsSoftKeyEnabled(ini, kKeyCodeReturn), 1);
  EXPECT_EQ(IsSoftKeyEnabled(ini, kKeyCodeTab), 1);
  EXPECT_EQ(GetToolBarOption(ini), 1);
  EXPECT_EQ(GetHeaderOption(ini), 1);
  EXPECT_EQ(GetStatusBarOption(ini), 1);
  EXPECT_EQ(GetTitleBarOption(ini), 1);
  // The colours start non-zero so the test can tell that the reader replaced them with its
  // defaults. The reader still returns 0 although no key exists.
  DisplayColors colors{1, 2, 3, 4};
  EXPECT_EQ(GetDisplayColors(ini, colors), 0);
  EXPECT_EQ(colors.figure, 0x008000);
  EXPECT_EQ(colors.id, 0xA00000);
  EXPECT_EQ(colors.text, 0);
  EXPECT_EQ(colors.background, 0xFFFFFF);
  SelectColors select;
  // With no select colour keys, slot 3 and the current colour both read as 0xC0C0C0.
  GetSelectColors(ini, 1, select);
  EXPECT_EQ(select.colors[3], 0xC0C0C0);
  EXPECT_EQ(select.current, 0xC0C0C0);
  // Face name, height and width start at values unlike the defaults, so each must be overwritten
  // rather than left alone.
  FontDescription font;
  font.faceName = u"x";
  font.height = 1;
  font.width = 9;
  GetDisplayFont(ini, font);
  EXPECT_EQ(font.faceName, u"Lucida Sans Unicode");
  EXPECT_EQ(font.height, -15);
  EXPECT_EQ(font.width, 0);
  EXPECT_EQ(GetLineHeight(ini), 20);
  // The string starts as "x" to show that a missing BitmapFile empties it. The return is 18 here,
  // while a stored BitmapHeight of 10 reads as 15 in ClampsAndMappings.
  std::u16string bitmap = u"x";
  EXPECT_EQ(GetBackgroundBitmap(ini, bitmap), 18);
  EXPECT_EQ(bitmap, u"");
  ListLayouts layouts;
  // With a last argument of 0 the file is read, and the return is the current list, 0 when
  // CurrentList is absent. The built-in layouts format as numbering, five kinds, five widths and a
  // name.
  EXPECT_EQ(GetListDisplayFormats(ini, layouts, 0), 0);
  EXPECT_EQ(FormatListDisplayFormat(layouts[0]), u"0, 101 4 2 0 0, 175 53 1280 0 0, 1: First Author-Year-Title");
  EXPECT_EQ(FormatListDisplayFormat(layouts[3]), u"0, 101 4 10 0 0, 136 53 280 0 0, 4: First Author-Year- Memo");
  EXPECT_EQ(GetShowMemo(ini), 0);
  EXPECT_EQ(GetShowNote(ini), 0);
  EXPECT_EQ(GetShowUID(ini), 0);
  EXPECT_EQ(GetRecordConfirm(ini), 0);
  EXPECT_EQ(IsRichEditControlEnabled(ini), 0);
  RemarkStrings remarks;
  // With no RemarkString section the supplied defaults fill the entries, and the return is still
  // 0.
  EXPECT_EQ(GetRemarkStrings(ini, remarks, {u"Copied", u"Not Copied"}), 0);
  EXPECT_EQ(remarks[1], u"Not Copied");
  // The groups start non-empty so the test sees the reader clear them when no ExtraGroup section
  // exists.
  ExtraGroups groups = {u"a", u"b", u"c"};
  GetExtraGroups(ini, groups, 32);
  EXPECT_EQ(groups[0], u"");
}

// The first pass runs with no file, and the check after it shows that reading never creates one.
// The second pass uses an empty file, which reading leaves at zero bytes.
TEST_F(Display, DefaultsOnMissingAndEmptyFile) {
  ExpectDefaults(ini_);
  EXPECT_FALSE(Exists());
  PutBytes("");
  ExpectDefaults(ini_);
  EXPECT_EQ(Bytes(), "");
}

// Each case writes a one-key file and checks the value the reader maps it to. SelectBufferNumber 0
// falls back to 2, while 9 reads as 4 and 3 is kept. ShowMemo 1 and -3 both read as 2, and 9 reads
// as 6. RecordConfirm 3 reads as 0 but 2 is kept. RichEditControl 1 reads as 0 and 2 as 1.
TEST_F(Display, ClampsAndMappings) {
  struct Case {
    std::u16string section, key, value;
    // Because read is a plain function pointer, every reader in the table must take only the file
    // and return int.
    int (*read)(std::u16string_view);
    int expected;
  };
  const Case cases[] = {
      {u"SelectOption", u"SelectBufferNumber", u"0", GetSelectBufferNumber, 2},
      {u"SelectOption", u"SelectBufferNumber", u"9", GetSelectBufferNumber, 4},
      {u"SelectOption", u"SelectBufferNumber", u"3", GetSelectBufferNumber, 3},
      {u"CharacterSet", u"CharacterSetValue", u"7", GetCharacterSetValue, 0},
      {u"CharacterSet", u"CharacterSetValue", u"4", GetCharacterSetValue, 4},
      {u"RecordDisplay", u"ShowMemo", u"0", GetShowMemo, 0},
      {u"RecordDisplay", u"ShowMemo", u"1", GetShowMemo, 2},
      {u"RecordDisplay", u"ShowMemo", u"-3", GetShowMemo, 2},
      {u"RecordDisplay", u"ShowMemo", u"9", GetShowMemo, 6},
      {u"RecordDisplay", u"ShowMemo", u"4", GetShowMemo, 4},
      {u"RecordDisplay", u"ShowNote", u"5", GetShowNote, 1},
      {u"RecordDisplay", u"RecordConfirm", u"3", GetRecordConfirm, 0},
      {u"RecordDisplay", u"RecordConfirm", u"2", GetRecordConfirm, 2},
      {u"RecordDisplay", u"RichEditControl", u"1", IsRichEditControlEnabled, 0},
      {u"RecordDisplay", u"RichEditControl", u"2", IsRichEditControlEnabled, 1},
      {u"DiplayOption", u"LineHeight", u"0", GetLineHeight, 20},
      {u"DiplayOption", u"LineHeight", u"-4", GetLineHeight, 20},
      {u"DiplayOption", u"LineHeight", u"24", GetLineHeight, 24},
      {u"DiplayOption", u"StatusBar", u"7", GetStatusBarOption, 1},
      {u"DiplayOption", u"TitleBar", u"0", GetTitleBarOption, 0},
  };
  for (const auto& c : cases) {
    // PutUtf16 replaces the whole file on each pass, so no key from an earlier case carries into
    // the next.
    PutUtf16(u"[" + c.section + u"]\r\n" + c.key + u"=" + c.value + u"\r\n");
    EXPECT_EQ(c.read(ini_), c.expected) << ToUtf8(c.key) << "=" << ToUtf8(c.value);
  }
  // This file is written as CP932. The stored path comes back unchanged, and the stored height 10
  // is returned as 15.
  PutAnsi(u"[DiplayOption]\r\nBitmapHeight=10\r\nBitmapFile=/x/pattern.bmp\r\n");
  std::u16string bitmap;
  EXPECT_EQ(GetBackgroundBitmap(ini_, bitmap), 15);
  EXPECT_EQ(bitmap, u"/x/pattern.bmp");
  // A CurrentList of 5 is returned as 0, while 3 is returned as stored.
  PutAnsi(u"[RecordDisplay]\r\nCurrentList=5\r\n");
  ListLayouts layouts;
  EXPECT_EQ(GetListDisplayFormats(ini_, layouts, 0), 0);
  PutAnsi(u"[RecordDisplay]\r\nCurrentList=3\r\n");
  EXPECT_EQ(GetListDisplayFormats(ini_, layouts, 0), 3);
  EXPECT_EQ(GetListDisplayFormats(ini_, layouts, 1), 0);  // reset: the file is not read
}

TEST_F(Display, NegativeColourKeepsTheHeldOne) {
  // A negative stored colour leaves the caller's value in place, and non-negative values such as
  // 255 and 17 are taken. Here SelectColorC corresponds to colors[2], and current comes from
  // SelectColorB=17.
  PutAnsi(u"[DiplayOption]\r\nFigureColor=-1\r\nTextColor=255\r\nSelectColorC=-5\r\nSelectColorB=17\r\n");
  DisplayColors colors;
  colors.figure = 0x123456;
  GetDisplayColors(ini_, colors);
  EXPECT_EQ(colors.figure, 0x123456);
  EXPECT_EQ(colors.text, 255);
  SelectColors select;
  select.colors[2] = 42;
  GetSelectColors(ini_, 1, select);
  EXPECT_EQ(select.colors[2], 42);
  EXPECT_EQ(select.current, 17);
}

TEST_F(Display, SoftKeysAndBarsIgnoreCase) {
  // The section and key names are all lowercase, so lookup ignores case. A tabkey of -1 reads as
  // disabled just as 0 does, and key code 27, which has no entry, reads as enabled.
  PutAnsi(u"[diplayoption]\r\ntoolbar=0\r\n[softkeydefinition]\r\nreturnkey=0\r\ntabkey=-1\r\n");
  EXPECT_EQ(GetToolBarOption(ini_), 0);
  EXPECT_EQ(IsSoftKeyEnabled(ini_, kKeyCodeReturn), 0);
  EXPECT_EQ(IsSoftKeyEnabled(ini_, kKeyCodeTab), 0);
  EXPECT_EQ(IsSoftKeyEnabled(ini_, 27), 1);
}

TEST_F(Display, SaveDisplayFontBytesOnEmptyFile) {
  // On an empty file the writer creates the section and writes FontHeight, FontFaceName and
  // LineHeight in that order with CRLF endings. The width is not written.
  PutBytes("");
  FontDescription font;
  font.faceName = u"MS Gothic";
  font.height = -12;
  ASSERT_EQ(SaveDisplayFont(ini_, font, 18), 0);
  EXPECT_EQ(Bytes(), "[DiplayOption]\r\nFontHeight=-12\r\nFontFaceName=MS Gothic\r\nLineHeight=18\r\n");
}

TEST_F(Display, WritersProduceTheirKeysInOrder) {
  // SaveBackgroundBitmap's keys are added to the existing DiplayOption section after the select
  // colours instead of opening a second section. Each new section is appended at the end, in the
  // order of the first write to it.
  PutBytes("");
  SaveSelectBufferNumber(ini_, 3);
  SaveSoftKeyDefinition(ini_, 0, 1);
  SaveDisplayColors(ini_, DisplayColors{1, 2, 3, 4}, 2);
  // Only the four colours are written; the current value 0 produces no key.
  SaveSelectColors(ini_, SelectColors{{5, 6, 7, 8}, 0});
  // The four values go to ShowRemark, ShowMemo, ShowNote and ShowUID in that order.
  SaveRecordDisplayOptions(ini_, 1, 3, 0, 1);
  SaveBackgroundBitmap(ini_, u"/b.bmp", 20);
  EXPECT_EQ(Bytes(),
            "[SelectOption]\r\nSelectBufferNumber=3\r\n"
            "[SoftKeyDefinition]\r\nReturnKey=0\r\nTabKey=1\r\n"
            "[DiplayOption]\r\nFigureColor=1\r\nIDColor=2\r\nTextColor=3\r\nBackgroundColor=4\r\nListPattern=2\r\n"
            "SelectColorA=5\r\nSelectColorB=6\r\nSelectColorC=7\r\nSelectColorD=8\r\n"
            "BitmapFile=/b.bmp\r\nBitmapHeight=20\r\n"
            "[RecordDisplay]\r\nShowRemark=1\r\nShowMemo=3\r\nShowNote=0\r\nShowUID=1\r\n");
}

TEST_F(Display, RemovedRemarkStaysRemoved) {
  PutBytes("");
  // An empty remark is written as an empty key rather than left out, and all eight RemarkN keys
  // are written, which stops the built-in default from returning on reading.
  ASSERT_EQ(SaveRemarkStrings(ini_, {u"Copied", u""}), 0);
  EXPECT_EQ(Bytes(),
            "[RemarkString]\r\nRemark1=Copied\r\nRemark2=\r\nRemark3=\r\nRemark4=\r\nRemark5=\r\n"
            "Remark6=\r\nRemark7=\r\nRemark8=\r\n");
  RemarkStrings remarks;
  // Remark2 exists but is empty, so the default "Not Copied" is not applied.
  GetRemarkStrings(ini_, remarks, {u"Copied", u"Not Copied"});
  EXPECT_EQ(remarks[0], u"Copied");
  EXPECT_EQ(remarks[1], u"");
  // Non-empty entries close up; texts are cut to 12 characters on reading.
  SaveRemarkStrings(ini_, {u"", u"a", u"", u"b234567890123456"});
  GetRemarkStrings(ini_, remarks, {});
  EXPECT_EQ(remarks[0], u"a");
  EXPECT_EQ(remarks[1], u"b23456789012");
  // Only two non-empty texts were saved, so the third slot is empty even though four texts were
  // passed.
  EXPECT_EQ(remarks[2], u"");
}

TEST_F(Display, ListLayoutText) {
  struct Case {
    std::u16string text;
    int result;
  };
  // A return of 0 accepts the text and -1 rejects it. The second case shows that blanks after
  // commas are optional and that leading blanks of the name are dropped.
  const Case cases[] = {
      {u"1, 101 4 13 2 0, 136 53 200 1280 0, 3: mine", 0},
      {u"0,101 4 2 0 0,175 53 1280 0 0,   spaced name", 0},
      {u"0, 101 4 13 2 0, 136 53 200 1280 0", -1},      // no name
      {u"0, 101 4 13 2 0, 136 53 200 1280 0, ", -1},    // empty name
      {u"2, 101 4 2 0 0, 175 53 1280 0 0, x", -1},      // numbering 0 or 1 only
      {u"0, 101 4 2 0, 175 53 1280 0 0, x", -1},        // four kinds
      {u"0, 101 4 2 0 0 0, 175 53 1280 0 0, x", -1},    // six kinds
      {u"0, 101 -4 2 0 0, 175 53 1280 0 0, x", -1},     // negative
      {u"0 , 101 4 2 0 0, 175 53 1280 0 0, x", -1},     // blank before the comma
      {u"0, 101 4 2 0 0, 175 53 1280 0 99999999999, x", -1},  // does not fit 32 bits
  };
  for (const auto& c : cases) {
    ListLayout layout;
    EXPECT_EQ(ParseListDisplayFormat(c.text, layout), c.result) << ToUtf8(c.text);
  }
  ListLayout layout;
  // A 50-character name is kept to its first 39 characters. Kinds 1 to 5 and widths 6 to 10
  // contain no zeros, so they stay in place.
  ParseListDisplayFormat(u"0, 1 2 3 4 5, 6 7 8 9 10, " + std::u16string(50, u'n'), layout);
  EXPECT_EQ(layout.name.size(), 39u);
  EXPECT_EQ(layout.kinds[4], 5);
  EXPECT_EQ(layout.widths[0], 6);
}

TEST_F(Display, UnparsableListItemGivesBuiltIn) {
  // ListItem3 has no name, so its parse fails and slot 2 gets the built-in text. ListItem1 is
  // valid and fills slot 0.
  PutAnsi(u"[RecordDisplay]\r\nListItem3=0, 101 4 13 2 0, 136 53 200 1280 0\r\n"
          u"ListItem1=1, 1 2 3 4 5, 10 20 30 40 50, mine\r\n");
  ListLayouts layouts;
  GetListDisplayFormats(ini_, layouts, 0);
  EXPECT_EQ(FormatListDisplayFormat(layouts[2]), DefaultListDisplayFormat(2));
  EXPECT_EQ(layouts[0].numbering, 1);
  EXPECT_EQ(layouts[0].name, u"mine");
  // Saved back in the text form, and read again the same.
  ASSERT_EQ(SaveListDisplayFormats(ini_, 4, layouts), 0);
  ListLayouts again;
  EXPECT_EQ(GetListDisplayFormats(ini_, again, 0), 4);
  for (int i = 0; i < kListLayoutCount; ++i)
    EXPECT_EQ(FormatListDisplayFormat(again[i]), FormatListDisplayFormat(layouts[i]));
}

TEST_F(Display, DoubleByteFontBoundedByTheBytesLeft) {
  // The reader appends the CP932 bytes of the stored name to what the string already holds and
  // returns the count of characters appended. When the name does not fit, it returns 0 and leaves
  // the string untouched.
  PutUtf16(u"[DiplayOption]\r\nDoubleByteFont=ＭＳ 明朝\r\n");
  std::string bytes = "abc";
  EXPECT_EQ(GetDoubleByteFont(ini_, bytes, 80), 5);
  EXPECT_EQ(bytes, "abc" + EncodeAnsi(u"ＭＳ 明朝"));
  // 5 characters but 9 bytes: they do not fit in 10 bytes after "abc" and a terminator.
  bytes = "abc";
  EXPECT_EQ(GetDoubleByteFont(ini_, bytes, 10), 0);
  EXPECT_EQ(bytes, "abc");
  EXPECT_EQ(GetDoubleByteFont(ini_, bytes, 5), 0);  // as many characters as the room
  PutUtf16(u"[DiplayOption]\r\nDoubleByteFont=" + std::u16string(79, u'漢') + u"\r\n");
  // Because the string starts empty, all 80 bytes are room, yet nothing is appended.
  bytes.clear();
  EXPECT_EQ(GetDoubleByteFont(ini_, bytes, 80), 0);  // 158 bytes never fit 80
  EXPECT_EQ(bytes, "");
}

TEST_F(Display, UntouchedLinesSurviveInUtf16AndCp932) {
  // The same text is tried once as UTF-16 and once as CP932. The writer must change only the
  // ExtraGroup keys, add ExtraGroup3 as an empty key, and keep the comment, the lowercase section,
  // the blank line and the Other section unchanged.
  const std::u16string text =
      u";comment\r\n[diplayoption]\r\ntoolbar=0\r\n\r\n[ExtraGroup]\r\nExtraGroup1=学会\r\nExtraGroup2=研究会\r\n"
      u"[Other]\r\nkeep=値\r\n";
  for (bool utf16 : {true, false}) {
    utf16 ? PutUtf16(text) : PutAnsi(text);
    ExtraGroups groups;
    GetExtraGroups(ini_, groups, 32);
    EXPECT_EQ(groups[0], u"学会");
    EXPECT_EQ(GetToolBarOption(ini_), 0);
    groups[1] = u"班";
    ASSERT_EQ(SaveExtraGroups(ini_, groups), 0);
    const std::u16string expected =
        u";comment\r\n[diplayoption]\r\ntoolbar=0\r\n\r\n[ExtraGroup]\r\nExtraGroup1=学会\r\nExtraGroup2=班\r\n"
        u"ExtraGroup3=\r\n[Other]\r\nkeep=値\r\n";
    // The expected bytes use the encoding the file started in, so saving keeps the file's
    // encoding.
    EXPECT_EQ(Bytes(), utf16 ? Utf16(expected) : EncodeAnsi(expected)) << (utf16 ? "UTF-16" : "CP932");
  }
}

TEST_F(Display, EdgeBlanksRoundTrip) {
  // No file is put in place first, so the writer creates one. Leading and trailing blanks in the
  // value are kept through saving and reading.
  ASSERT_EQ(SaveTeXSystemCharacter(ini_, u"  $ & "), 0);
  std::u16string out;
  GetTeXSystemCharacter(ini_, out, 32);
  EXPECT_EQ(out, u"  $ & ");
  // The groups hold blank-edged, quoted and empty entries, and comparing the whole array checks
  // each one.
  ExtraGroups groups = {u" 学会 ", u"\"q\"", u""};
  SaveExtraGroups(ini_, groups);
  ExtraGroups back;
  GetExtraGroups(ini_, back, 32);
  EXPECT_EQ(back, groups);
}

}  // namespace
TEST_F(Display, FontHeightOutsideItsRangeReadsAsDefault) {
  // Heights from -100 to 100 other than 0 are taken as stored. Zero and anything outside that
  // range read as the default -15.
  const std::pair<std::u16string_view, int> cases[] = {
      {u"0", -15}, {u"-100", -100}, {u"-101", -15}, {u"100", 100}, {u"101", -15}, {u"40000", -15}, {u"-12", -12}};
  for (const auto& [stored, expected] : cases) {
    PutUtf16(u"[DiplayOption]\r\nFontHeight=" + std::u16string(stored) + u"\r\n");
    FontDescription font;
    GetDisplayFont(ini_, font);
    EXPECT_EQ(font.height, expected) << ToUtf8(stored);
  }
}

// Zero kinds move to the end and carry their widths with them. For example, kinds 101 0 2 0 0 with
// widths 175 53 1280 0 0 become 101 2 0 0 0 with 175 1280 53 0 0. Widths above 16384 are stored as
// 16384.
TEST(ListDisplayFormatShape, WidthsClampedAndGapsClosed) {
  struct Case {
    std::u16string_view text;
    std::u16string_view stored;  // as written back
  };
  const Case cases[] = {
      {u"0, 101 0 2 0 0, 175 53 1280 0 0, gap", u"0, 101 2 0 0 0, 175 1280 53 0 0, gap"},
      {u"0, 0 0 0 4 2, 1 2 3 60 400, front", u"0, 4 2 0 0 0, 60 400 1 2 3, front"},
      {u"1, 2 4 0 0 0, 2147483647 99999 0 0 0, wide", u"1, 2 4 0 0 0, 16384 16384 0 0 0, wide"},
  };
  for (const Case& c : cases) {
    ListLayout layout;
    ASSERT_EQ(ParseListDisplayFormat(c.text, layout), 0);
    EXPECT_EQ(FormatListDisplayFormat(layout), c.stored);
  }
}

}  // namespace qib
