// Citation-format and output settings: defaults of the current format, the
// citation method, 16-bit fields, the fixed write order, the recent templates,
// the split markers, printer set-up, RTF fonts, output tags and clipboard options.
#include "format/formatsettings.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/settings/settings_test_util.h"

namespace qib {
namespace {

using FormatSettings = testing::SettingsFileTest;

// Checks every reader against a file without the keys: each default value, each return, and
// whether the values the caller preset ("x", 9, "held") are replaced or kept.
void ExpectDefaults(std::u16string_view ini) {
  FormatState state;
  CitationFormat f;
  EXPECT_EQ(GetRecentFormats(ini, state, f), 0);
  EXPECT_EQ(GetCitationFormatSettings(ini, f), 0);
  EXPECT_EQ(SlotText(f.TitleOfList), u"REFERENCES");
  // The default list template is also the first recent format.
  EXPECT_EQ(state.RecentFormatList[0], u"A: T. S,Y\\n");
  EXPECT_EQ(SlotText(f.List.Command), u"A: T. S,Y\\n");
  EXPECT_EQ(GetOutputDoubleByte(state), 1);
  EXPECT_EQ(f.Text.Numbering, 1);
  EXPECT_EQ(f.Text.NumberType, 2);
  EXPECT_EQ(f.Text.CiteType, 0);
  EXPECT_EQ(f.Text.CiteOption, 2);
  EXPECT_EQ(f.Text.AuthorNumber, 2);
  EXPECT_EQ(f.Text.LeadingAuthor, 1);
  EXPECT_EQ(f.Text.StartNumber, 1);
  EXPECT_EQ(SlotText(f.Text.Etal), u"et al");
  EXPECT_EQ(SlotText(f.Text.Jetal), u"その他");
  EXPECT_EQ(SlotText(f.Text.Separator), u",");
  EXPECT_EQ(SlotText(f.Text.JSeparator), u"、");
  EXPECT_EQ(f.List.AuthorNumber, 0);
  EXPECT_EQ(f.SortState[kSortWordTarget2], 6);
  EXPECT_EQ(f.CitationMethod, kMethodNormal);
  FieldSplitMarkers markers;
  markers.author = u"x";
  GetFormatSeparators(ini, markers);
  EXPECT_EQ(markers.author, u"(Ed)");
  EXPECT_EQ(markers.title, u"(In)");
  EXPECT_EQ(markers.source, u"(pp)");
  EXPECT_EQ(markers.general, u"||");
  int paren = 9;
  EXPECT_EQ(GetClipboardOptions(ini, paren), 0);
  EXPECT_EQ(paren, 0);
  PrinterSetup setup;
  setup.title = u"held";
  // The high 16 bits carry PageIndex and the low 16 bits PrintLineHeight, as
  // OutputWritersAndReaders shows with 0x00050002; both default to 1.
  EXPECT_EQ(GetPrinterSetup(ini, setup), (1 << 16) | 1);
  // The title is not read here and keeps what the caller put in.
  EXPECT_EQ(setup.title, u"held");
  // Each margin defaults to 25, the value SavePrinterSetup writes for margins left unset.
  EXPECT_EQ(setup.left + setup.top + setup.right + setup.bottom, 100);
  EXPECT_EQ(GetManuscriptType(ini), 2);
  EXPECT_EQ(GetTheBibliography(ini), 0);
  std::u16string marker;
  GetCitationMarker(ini, marker);
  EXPECT_EQ(marker, u"cite");
  RichTextFonts fonts;
  // The return is the font height, 12 by default.
  EXPECT_EQ(GetRichTextFonts(ini, fonts), 12);
  EXPECT_EQ(fonts.character, "{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}");
  // The Japanese font name is stored as RTF hex escapes of its ANSI bytes.
  EXPECT_EQ(fonts.multibyteCharacter, "{\\f23\\froman\\fcharset128\\fprq1 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}");
  FontDescription font;
  font.faceName = u"x";
  EXPECT_EQ(GetPrinterFont(ini, font), 12);
  EXPECT_EQ(font.faceName, u"Lucida Sans Unicode");
}

TEST_F(FormatSettings, DefaultsOnMissingAndEmptyFile) {
  ExpectDefaults(ini_);
  // Reading a missing file must not create it.
  EXPECT_FALSE(Exists());
  PutBytes("");
  ExpectDefaults(ini_);
  // Reading an empty file writes nothing to it.
  EXPECT_EQ(Bytes(), "");
}

TEST_F(FormatSettings, MethodMarkersAndClamps) {
  // Each value tests a rule: both citation methods on, a ManuscriptType of 0, a one-character
  // FieldSeparator, a Number wider than 16 bits, margins outside 0..100, and out-of-range
  // clipboard, page and font values.
  PutAnsi(u"[CitationMethod]\r\nGroupCitation=1\r\nDuplicatedCitation=1\r\nManuscriptType=0\r\n"
          u"[QibFormatList]\r\nFieldSeparator=|\r\nAuthorSeparator=(x)\r\nNumber=65537\r\n"
          u"[PrinterSetup]\r\nMarginLeft=101\r\nMarginTop=-1\r\nMarginRight=100\r\nPageIndex=8\r\nPrintLineHeight=3\r\n"
          u"[ClipboardOption]\r\nWriteNumberMode=7\r\nUseParenthesis=4\r\n[RichTextFonts]\r\nFontHeight=20\r\n");
  CitationFormat f;
  GetCitationFormatSettings(ini_, f);
  // With both GroupCitation and DuplicatedCitation on, the duplicated method wins.
  EXPECT_EQ(f.CitationMethod, kMethodDuplicated);
  EXPECT_EQ(f.List.Numbering, 1);  // low 16 bits of 65537
  FieldSplitMarkers markers;
  GetFormatSeparators(ini_, markers);
  // A one-character FieldSeparator leaves the default "||"; the two-character "##" is taken in
  // HooksApplyTheSettingsToTheCurrentFormat.
  EXPECT_EQ(markers.general, u"||");
  EXPECT_EQ(markers.author, u"(x)");
  // ManuscriptType 0 reads as the default 2.
  EXPECT_EQ(GetManuscriptType(ini_), 2);
  PrinterSetup setup;
  // PageIndex 8 and PrintLineHeight 3 give page 0 and line height 1.
  EXPECT_EQ(GetPrinterSetup(ini_, setup), 0x00000001);
  // MarginLeft 101 and MarginTop -1 fall back to 25; MarginRight 100 is kept.
  EXPECT_EQ(setup.left, 25);
  EXPECT_EQ(setup.top, 25);
  EXPECT_EQ(setup.right, 100);
  int paren = 0;
  // WriteNumberMode 7 reads as 4, and UseParenthesis 4 reads as 1.
  EXPECT_EQ(GetClipboardOptions(ini_, paren), 4);
  EXPECT_EQ(paren, 1);
  RichTextFonts fonts;
  // FontHeight 20 is not taken; the default 12 comes back.
  EXPECT_EQ(GetRichTextFonts(ini_, fonts), 12);

  PutAnsi(u"[CitationMethod]\r\nGroupCitation=65536\r\nManuscriptType=16\r\n"
          u"[PrinterSetup]\r\nPageIndex=3\r\nPrintLineHeight=2\r\n[ClipboardOption]\r\nWriteNumberMode=-2\r\n");
  GetCitationFormatSettings(ini_, f);
  // GroupCitation 65536 has zero low 16 bits, so the method stays normal.
  EXPECT_EQ(f.CitationMethod, kMethodNormal);
  EXPECT_EQ(GetManuscriptType(ini_), 16);
  // In range, PageIndex 3 and PrintLineHeight 2 give 0x00030002.
  EXPECT_EQ(GetPrinterSetup(ini_, setup), 0x00030002);
  // A negative WriteNumberMode reads as 0.
  EXPECT_EQ(GetClipboardOptions(ini_, paren), 0);
  PutAnsi(u"[CitationMethod]\r\nGroupCitation=3\r\n");
  GetCitationFormatSettings(ini_, f);
  // Nonzero low 16 bits, here 3, turn GroupCitation on.
  EXPECT_EQ(f.CitationMethod, kMethodGroup);
}

TEST_F(FormatSettings, PushRecentFormat) {
  FormatState state;
  state.RecentFormatList[0] = u"a";
  state.RecentFormatList[1] = u"b";
  state.RecentFormatList[2] = u"C";
  state.RecentFormatList[3] = u"d";
  // "c" matches "C" without regard to case: the old entry is taken out, "c" goes to the front, and
  // the entries before the gap shift down to fill it.
  PushRecentFormat(state, u"c");
  EXPECT_EQ(state.RecentFormatList[0], u"c");
  EXPECT_EQ(state.RecentFormatList[1], u"a");
  EXPECT_EQ(state.RecentFormatList[2], u"b");
  EXPECT_EQ(state.RecentFormatList[3], u"d");
  // With no match, the list shifts down one place and its last entry, "d", drops out of the four
  // slots.
  PushRecentFormat(state, u"e");
  EXPECT_EQ(GetRecentFormat(state, 0), u"e");
  EXPECT_EQ(GetRecentFormat(state, 1), u"c");
  EXPECT_EQ(GetRecentFormat(state, 2), u"a");
  EXPECT_EQ(GetRecentFormat(state, 3), u"b");
  // An index past the four slots gives an empty string.
  EXPECT_EQ(GetRecentFormat(state, 4), u"");
  PushRecentFormat(state, std::u16string(100, u'x'));
  // An entry is cut to 79 characters.
  EXPECT_EQ(state.RecentFormatList[0].size(), 79u);
}

// A format with a value in every key the settings keep.
CitationFormat FullFixture() {
  CitationFormat f;
  SetSlotText(f.TitleOfList, u"文献");
  f.SortState[kSortWordTarget1] = 3;
  f.SortState[kSortWordTarget2] = 4;
  f.SortState[kSortWordTarget3] = 12;
  f.SortState[kSortWordReverseBits] = 6;
  f.SortState[kSortWordCaseSensitive] = 1;
  f.SortRequired = 1;
  f.CitationMethod = kMethodGroup;
  f.Text.Numbering = 0;
  f.Text.NumberType = 9;
  f.Text.CiteType = 6;
  f.Text.CiteOption = 7;
  f.Text.AuthorNumber = 3;
  f.Text.LeadingAuthor = 2;
  f.Text.AuthorFlags = 0x3FF;
  f.Text.Punctuation = 0x1F;
  f.Text.StartNumber = 1;
  SetSlotText(f.Text.Command, u"[A Y]");
  SetSlotText(f.DupRecordTemplate, u"# = see above");
  SetSlotText(f.Text.Etal, u" et al.");
  SetSlotText(f.Text.Jetal, u"ほか");
  SetSlotText(f.Text.Separator, u", ");
  SetSlotText(f.Text.JSeparator, u"・");
  f.List.Numbering = 1;
  f.List.NumberType = 2;
  f.List.AuthorNumber = 6;
  f.List.LeadingAuthor = 3;
  f.List.AuthorFlags = 0x21;
  f.List.Punctuation = 2;
  f.List.ToUpper = 0x86;
  // Each exception item gets its own value and command length, so a shifted or swapped key would
  // not compare equal.
  for (int k = 1; k <= kExceptionCount; ++k) {
    f.List.ExceptionItem[k] = static_cast<int16_t>(k * 2);
    SetSlotText(f.List.ExceptionCommand[k], u"A: T " + std::u16string(k, u'x'));
  }
  SetSlotText(f.List.FilterDll, u"Drumlin");
  // Quotes in Etal and edge blanks in the separators check the quoting on save and read.
  SetSlotText(f.List.Etal, u"\"et al\"");
  SetSlotText(f.List.Jetal, u"他");
  SetSlotText(f.List.Separator, u" and ");
  SetSlotText(f.List.JSeparator, u"，");
  return f;
}

TEST_F(FormatSettings, GetSaveGetRoundTrip) {
  FormatState state;
  state.RecentFormatList[1] = u"A (Y) T";
  // OutputDoubleByte 0 differs from the default 1, so losing it in the save would show.
  SetOutputDoubleByte(state, 0);
  CitationFormat f = FullFixture();
  ASSERT_EQ(SaveCitationFormatSettings(ini_, state, f), 0);
  FormatState readState;
  CitationFormat back;
  // Recent formats are read before the other settings, as in ExpectDefaults.
  GetRecentFormats(ini_, readState, back);
  GetCitationFormatSettings(ini_, back);
  EXPECT_EQ(GetOutputDoubleByte(readState), 0);
  EXPECT_EQ(readState.RecentFormatList[1], u"A (Y) T");
  SetSlotText(f.List.Command, u"A: T. S,Y\\n");  // Format1 becomes the [List] Command
  EXPECT_TRUE(back == f);
  EXPECT_EQ(SlotText(back.List.Separator), u" and ");
  EXPECT_EQ(SlotText(back.Text.Etal), u" et al.");
  // Saving what was read writes the same bytes.
  std::string first = Bytes();
  SaveCitationFormatSettings(ini_, readState, back);
  EXPECT_EQ(Bytes(), first);
}

// The [List] Command in use has no key of its own: saving puts it at the front
// of the recent list, so the next start-up reads it back as the list template.
TEST_F(FormatSettings, ListCommandSurvivesARestart) {
  FormatState state;
  state.RecentFormatList[0] = u"a";
  state.RecentFormatList[1] = u"b";
  state.RecentFormatList[2] = u"c";
  state.RecentFormatList[3] = u"d";
  CitationFormat f;
  InitCitationFormat(state, &f, 0);
  SetSlotText(f.List.Command, u"C");
  // Saving pushes "C" to the front; the old "c" at index 2 matches it without regard to case and
  // is removed, so "d" keeps its slot.
  ASSERT_EQ(SaveCitationFormatSettings(ini_, state, f), 0);
  FormatState next;
  CitationFormat back;
  GetRecentFormats(ini_, next, back);
  // GetRecentFormats sets the list command from the first recent format.
  EXPECT_EQ(SlotText(back.List.Command), u"C");
  EXPECT_EQ(next.RecentFormatList[1], u"a");
  EXPECT_EQ(next.RecentFormatList[2], u"b");
  EXPECT_EQ(next.RecentFormatList[3], u"d");

  // Through the hooks of InitCitationFormat, as at start-up.
  SetSlotText(f.List.Command, u"A (Y) T\\n");
  ASSERT_EQ(SaveCitationFormatSettings(ini_, next, f), 0);
  FormatState restarted;
  // The state is pointed at the file, then InitCitationFormat with nullptr and 1 builds
  // CurrentFormat from it, as at start-up.
  UseFormatSettingsFile(restarted, ini_);
  InitCitationFormat(restarted, nullptr, 1);
  EXPECT_EQ(SlotText(restarted.CurrentFormat.List.Command), u"A (Y) T\\n");
  // The earlier front entry "C" has moved to the second slot.
  EXPECT_EQ(restarted.RecentFormatList[1], u"C");
}

TEST_F(FormatSettings, WriteOrderOnEmptyFile) {
  PutBytes("");
  FormatState state;
  CitationFormat f;
  // Defaults read from an empty file are saved back, so the whole written text is known.
  GetRecentFormats(ini_, state, f);
  GetCitationFormatSettings(ini_, f);
  ASSERT_EQ(SaveCitationFormatSettings(ini_, state, f), 0);
  // The expected text fixes the section order, [QibFormatList], [QibFormatSort], [CitationMethod],
  // [QibFormatText], and the key order in each; key names are compared exactly as spelt here.
  std::u16string expected =
      u"[QibFormatList]\r\nTitle=REFERENCES\r\n"
      u"Format1=A: T. S,Y\\n\r\nFormat2=\r\nFormat3=\r\nFormat4=\r\nOutputDoubleByte=1\r\n"
      u"Number=1\r\nNumberType=2\r\nAuthorNumber=0\r\nLeadingAuthor=0\r\nAuthorOption=0\r\nPuctuation=0\r\nToUpper=0\r\n";
  // All ten exception pairs are written, even when zero and empty.
  for (int k = 1; k <= 10; ++k) {
    std::u16string n = FromUtf8(std::to_string(k));
    expected += u"ExceptionFormat" + n + u"=0\r\nExceptionCommand" + n + u"=\r\n";
  }
  expected +=
      u"FilterDll=\r\nEtal=et al\r\nJEtal=その他\r\nSeparator=,\r\nJSeparator=、\r\n"
      u"[QibFormatSort]\r\nSortTarget1=0\r\nSortTarget2=6\r\nSortTarget3=1\r\nSortOption=0\r\nSortSwitch=0\r\n"
      u"[CitationMethod]\r\nGroupCitation=0\r\nDuplicatedCitation=0\r\n"
      u"[QibFormatText]\r\nNumber=1\r\nNumberType=2\r\nCiteType=0\r\nCiteOption=2\r\nAuthorNumber=2\r\n"
      u"LeadingAuthor=1\r\nAuthorOption=0\r\nPuctuation=0\r\nCiteCommand=\r\nDuplicatedRecord=\r\n"
      u"Etal=et al\r\nJEtal=その他\r\nSeparator=,\r\nJSeparator=、\r\n";
  EXPECT_EQ(Bytes(), EncodeAnsi(expected));
}

TEST_F(FormatSettings, EdgeBlankSeparatorsSurviveInCp932) {
  // A leading comment line and a separator quoted for its trailing blank, in a file written in the
  // ANSI code page.
  PutAnsi(u";format\r\n[QibFormatText]\r\nSeparator=\", \"\r\nEtal=et al\r\n");
  CitationFormat f;
  GetCitationFormatSettings(ini_, f);
  EXPECT_EQ(SlotText(f.Text.Separator), u", ");
  // Blanks at both edges around a Japanese character check that quoting holds in that code page.
  SetSlotText(f.Text.JSeparator, u" と ");
  FormatState state;
  SaveCitationFormatSettings(ini_, state, f);
  std::string bytes = Bytes();
  // rfind at 0 checks the file still starts with the comment line and the section header, so
  // saving updates the keys without moving them.
  EXPECT_EQ(bytes.rfind(";format\r\n[QibFormatText]\r\n", 0), 0u);
  CitationFormat back;
  GetCitationFormatSettings(ini_, back);
  EXPECT_EQ(SlotText(back.Text.Separator), u", ");
  EXPECT_EQ(SlotText(back.Text.JSeparator), u" と ");
}

TEST_F(FormatSettings, OutputWritersAndReaders) {
  PutBytes("");
  // The marker fields are author, title, source and general, in that order, as the written keys
  // show.
  SaveFormatSeparators(ini_, FieldSplitMarkers{u"(Eds)", u"(In)", u" pp.", u"##"});
  PrinterSetup setup;
  setup.title = u"Print";
  setup.left = 10;
  // The last two arguments are the line height and the page index, written as PrintLineHeight=2
  // and PageIndex=5.
  SavePrinterSetup(ini_, setup, 2, 5);
  SaveClipboardOptions(ini_, 3, 1);
  SaveManuscriptType(ini_, 16);
  SaveTheBibliography(ini_, 5);
  // SourceSeparator is quoted for its leading blank, TheBibliography 5 is written as 1, and
  // margins left unset are written as 25.
  EXPECT_EQ(Bytes(),
            "[QibFormatList]\r\nAuthorSeparator=(Eds)\r\nTitleSeparator=(In)\r\nSourceSeparator=\" pp.\"\r\n"
            "FieldSeparator=##\r\n[PrinterSetup]\r\nTitle=Print\r\nMarginTop=25\r\nMarginBottom=25\r\n"
            "MarginRight=25\r\nMarginLeft=10\r\nPrintHeader=0\r\nPrintLineHeight=2\r\nPageIndex=5\r\n"
            "[ClipboardOption]\r\nWriteNumberMode=3\r\nUseParenthesis=1\r\n"
            "[CitationMethod]\r\nManuscriptType=16\r\nTheBibliography=1\r\n");
  FieldSplitMarkers markers;
  GetFormatSeparators(ini_, markers);
  EXPECT_EQ(markers.source, u" pp.");
  // Page index 5 comes back in the high 16 bits, line height 2 in the low.
  EXPECT_EQ(GetPrinterSetup(ini_, setup), 0x00050002);
  EXPECT_EQ(setup.left, 10);
}

TEST_F(FormatSettings, FullLengthMarkerSurvivesARestart) {
  // The marker dialog stores up to 15 characters; reading must give all 15 back.
  PutBytes("");
  const std::u16string fifteen = u"<<editors-of>>!";
  ASSERT_EQ(fifteen.size(), 15u);
  SaveFormatSeparators(ini_, FieldSplitMarkers{fifteen, u"(In)", u"(pp)", u"||"});
  FieldSplitMarkers markers;
  GetFormatSeparators(ini_, markers);
  EXPECT_EQ(markers.author, fifteen);
}

TEST_F(FormatSettings, RichTextFontsInAnsiCutAtWholeCharacters) {
  RichTextFonts fonts;
  fonts.character = "{\\f0 Times;}";
  fonts.greekCharacter = "{\\f73 Greek;}";
  fonts.multibyteCharacter = "{\\f23 " + EncodeAnsi(u"ＭＳ 明朝") + ";}";
  ASSERT_EQ(SaveRichTextFonts(ini_, fonts, 10), 0);
  RichTextFonts back;
  EXPECT_EQ(GetRichTextFonts(ini_, back), 10);
  // The Japanese font name comes back whole through the ANSI round trip.
  EXPECT_EQ(back.multibyteCharacter, fonts.multibyteCharacter);
  // 200 kanji are 400 bytes: the entry is cut to whole characters within 256 bytes.
  PutUtf16(u"[RichTextFonts]\r\nRichTextCharacter=a" + std::u16string(200, u'漢') + u"\r\n");
  GetRichTextFonts(ini_, back);
  EXPECT_EQ(back.character.size(), 255u);  // "a" and 127 two-byte characters
  EXPECT_EQ(back.character, "a" + EncodeAnsi(std::u16string(127, u'漢')));
}

TEST_F(FormatSettings, TextTagStrings) {
  // Newline, CitationMarker and ListMarker fill tags 0, 20 and 21; ListMarkerErase 5 reads as 1.
  PutAnsi(u"[TextTagString]\r\nNewline=\\par\r\nCitationMarker=ref\r\nListMarker=lm\r\nListMarkerErase=5\r\n");
  TextTagStrings table;
  table.tags[10] = u"kept";
  table.tags[11] = u"kept too";
  EXPECT_EQ(GetTextTagStrings(ini_, table), 5);
  EXPECT_EQ(table.listMarkerErase, 1);
  EXPECT_EQ(table.tags[0], u"\\par");
  // Tags 10 and 11 keep the caller's values because the file has no keys for them.
  EXPECT_EQ(table.tags[10], u"kept");
  EXPECT_EQ(table.tags[11], u"kept too");
  EXPECT_EQ(table.tags[20], u"ref");
  EXPECT_EQ(table.tags[21], u"lm");
  EXPECT_EQ(table.tags[1], u"");
}

TEST_F(FormatSettings, HooksApplyTheSettingsToTheCurrentFormat) {
  PutAnsi(u"[QibFormatList]\r\nFormat1=A T\r\nTitle=Refs\r\nFieldSeparator=##\r\n");
  FormatState state;
  UseFormatSettingsFile(state, ini_);
  InitCitationFormat(state, nullptr, 1);
  // Title becomes TitleOfList, Format1 becomes the list command, and FieldSeparator becomes the
  // general split marker.
  EXPECT_EQ(SlotText(state.CurrentFormat.TitleOfList), u"Refs");
  EXPECT_EQ(SlotText(state.CurrentFormat.List.Command), u"A T");
  EXPECT_EQ(state.SplitMarkers.general, u"##");
}

// The sort keys: the record's own defaults are 0, 4, 1 (a format made without
// the settings), while a missing QibFormatSort key reads as the settings default
// 0, 6, 1, so the current format at start-up has 0, 6, 1.
TEST_F(FormatSettings, SortKeyDefaultsOfTheRecordAndOfTheSettings) {
  PutBytes("");
  FormatState state;
  UseFormatSettingsFile(state, ini_);
  InitCitationFormat(state, nullptr, 1);
  const CitationFormat& current = state.CurrentFormat;
  EXPECT_EQ(SlotText(current.FormatName), u"標準");
  EXPECT_EQ(current.SortState[kSortWordTarget1], 0);
  EXPECT_EQ(current.SortState[kSortWordTarget2], 6);
  EXPECT_EQ(current.SortState[kSortWordTarget3], 1);
  EXPECT_EQ(current.Text.NumberType, 2);  // the settings default replaces the record's 1
  EXPECT_EQ(SlotText(current.Text.Command), u"");
  EXPECT_EQ(SlotText(current.List.Command), u"A: T. S,Y\\n");
  // Initialising with 1 also leaves EditedFormat equal to the current format.
  EXPECT_TRUE(state.EditedFormat == current);
  EXPECT_EQ(Bytes(), "");  // reading created nothing

  InitCitationFormat(state, nullptr, 0);  // EditedFormat, without the settings
  EXPECT_EQ(SlotText(state.EditedFormat.FormatName), u"＜未定＞");
  EXPECT_EQ(state.EditedFormat.SortState[kSortWordTarget2], 4);
}

}  // namespace
}  // namespace qib
