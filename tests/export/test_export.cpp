// Export and send on a real database: the "TransferFile" text, formatted and
// untagged files in ANSI and UTF-16, CSV, RTF files and the clipboard, layouts,
// wrapping, labels, deleted records, and the hostile cases (broken records,
// refused targets, cancels, long Japanese fields).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/exportformat.h"
#include "format/template.h"
#include "storage/deleterestore.h"
#include "core/messages.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "tests/export/export_fixture.h"

namespace qib {
namespace {

namespace fs = std::filesystem;

// Builds the expected transfer text of record 3 after a header: each field on its own CRLF line,
// then a blank line ending the record. Compared with Record3, the source's double space comes out
// single, the keyword tab is written as the two characters \t, the comment's CRLF as \n and its
// backslash doubled; the authors line shows again after the comment, and two lines of one space
// come before the UID.
std::u16string Transfer3(std::u16string_view header) {
  std::u16string text(header);
  text += u"\r\n24/05/01\r\nMangalam H\r\nThe Bio* toolkits--a brief overview.\r\nBrief Bioinform 3:296-302\r\n"
          u"2002\r\nHumans\\tInternet\r\nLine one\\nC:\\\\data\r\nMangalam H\r\nER\r\nr1\r\n \r\n \r\n12230038\r\n"
          u"\r\n";
  return text;
}

// True when message `number` was shown (its text begins the box's text).
bool Shown(const ScriptedMessageBox& boxes, int number) {
  // Message texts can hold % placeholders that the box fills in, so only the part before the first
  // % is compared as a prefix; with no %, find gives npos and substr keeps the whole text.
  std::u16string text = LoadMessageText(number);
  std::u16string head = text.substr(0, text.find(u'%'));
  for (const MessageBoxRequest& r : boxes.calls())
    if (r.text.compare(0, head.size(), head) == 0) return true;
  return false;
}

// The export tests share ExportFixture's database, folders, formats and state.
class Export : public ExportFixture {};

TEST_F(Export, SendCurrentRecordWritesTheTransferText) {
  AddRecords(3);
  ScriptedClipboard clipboard;
  context_.currentPosition = PositionOf(3);
  // ANSI is set before the send so the check after it shows the encoding the send forced for the
  // clipboard was put back.
  folders_.textEncoding = TextEncoding{kTextEncodingAnsi, false};
  EXPECT_GT(SendRecords(context_, state_, kTargetCurrent), 0);
  ASSERT_TRUE(clipboard.content.has_text);
  EXPECT_FALSE(clipboard.content.has_rtf);
  EXPECT_EQ(ToUtf8(clipboard.content.text), ToUtf8(Transfer3(u"TransferFile 1 3 " + path_)));
  // The encoding forced for the clipboard comes back.
  EXPECT_EQ(folders_.textEncoding.code, kTextEncodingAnsi);
}

// MakeCurrentRecordTransferText builds the same text as SendRecords into a string; the clipboard
// is preset to "keep" so that it being untouched and set_calls staying 0 show it was never
// written.
TEST_F(Export, DraggedRecordTextIsTheSendTextWithoutTheClipboard) {
  AddRecords(3);
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  clipboard.content.text = u"keep";
  context_.currentPosition = PositionOf(3);
  std::u16string text;
  EXPECT_GT(MakeCurrentRecordTransferText(context_, state_, text), 0);
  EXPECT_EQ(ToUtf8(text), ToUtf8(Transfer3(u"TransferFile 1 3 " + path_)));
  EXPECT_EQ(clipboard.set_calls, 0);
  EXPECT_EQ(clipboard.content.text, u"keep");
  context_.currentPosition = 0;  // no current record: nothing
  EXPECT_EQ(MakeCurrentRecordTransferText(context_, state_, text), 0);
}

// A database with no records and no current record: both the send and an export of all records
// return 0 and leave the clipboard as it was.
TEST_F(Export, NothingToSendLeavesTheClipboard) {
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  clipboard.content.text = u"keep";
  context_.currentPosition = 0;  // an empty database has no current record
  EXPECT_EQ(SendCurrentRecord(context_, state_), 0);
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, true, false}), 0);
  EXPECT_EQ(clipboard.set_calls, 0);
  EXPECT_EQ(clipboard.content.text, u"keep");
}

// Select appends 9 then 5, so the header lists the selection after the path in that order, even
// when only the current record is sent. Sending the selection gives count 2 and first record 9,
// and the bodies follow selection order, not record order.
TEST_F(Export, SendHeaderListsTheSelectionInOrder) {
  AddRecords(9);
  Select({9, 5});
  ScriptedClipboard clipboard;
  context_.currentPosition = PositionOf(3);
  // Current record sent: count 1, but the selection follows the path.
  EXPECT_GT(SendRecords(context_, state_, kTargetCurrent), 0);
  EXPECT_EQ(ToUtf8(clipboard.content.text), ToUtf8(Transfer3(u"TransferFile 1 3 " + path_ + u" 9 5")));
  // The drag's send is the same text.
  clipboard.content = {};
  EXPECT_GT(SendCurrentRecord(context_, state_), 0);
  EXPECT_EQ(ToUtf8(clipboard.content.text), ToUtf8(Transfer3(u"TransferFile 1 3 " + path_ + u" 9 5")));
  // The selection sent: records 9 then 5.
  clipboard.content = {};
  EXPECT_GT(SendRecords(context_, state_, kTargetSelection), 0);
  std::u16string text = clipboard.content.text;
  std::u16string header = u"TransferFile 2 9 " + path_ + u" 9 5\r\n24/05/01\r\nAuthor9 A\r\n";
  EXPECT_EQ(ToUtf8(text.substr(0, header.size())), ToUtf8(header));
  EXPECT_NE(text.find(u"Author5 A"), std::u16string::npos);
  EXPECT_LT(text.find(u"Author9 A"), text.find(u"Author5 A"));
}

// Formatted output is a REFERENCES heading, a blank line and numbered entries, with the source's
// double space written single. Each run starts from BeginExport with the current format. Choosing
// encoding index 1 in the save dialog writes UTF-16LE with an FF FE byte order mark and stores the
// UTF-16 choice in folders_.textEncoding.
TEST_F(Export, FormattedTextFileAnsiAndUtf16) {
  AddRecords(3);
  context_.currentPosition = PositionOf(3);
  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;
  const std::u16string expected =
      u"REFERENCES\r\n\r\n1. Mangalam H: The Bio* toolkits--a brief overview. Brief Bioinform 3:296-302,2002\r\n";

  BeginExport(state_, formats_.CurrentFormat);
  dialogs.Choose(dir_.File("out.txt"));
  folders_.textEncoding = TextEncoding{};
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, false, false}), 0);
  EXPECT_EQ(ReadFile("out.txt"), EncodeAnsi(expected));
  EXPECT_TRUE(boxes.calls().empty());  // a formatted ANSI file asks nothing

  BeginExport(state_, formats_.CurrentFormat);
  ScriptedFileDialog::Answer utf16{1, dir_.File("out16.txt")};
  utf16.encodingIndex = 1;
  dialogs.Push(utf16);
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, false, false}), 0);
  EXPECT_EQ(folders_.textEncoding.code, kTextEncodingUtf16);
  EXPECT_EQ(ReadFile("out16.txt"), "\xFF\xFE" + Utf16Bytes(expected));
}

// The ANSI file holds the Japanese text as code page 932 bytes; the é, which has no such byte,
// comes out as a plain e.
TEST_F(Export, AnsiFileHoldsCp932AndBestFit) {
  AddRecord({{kFieldAuthors, u"山田太郎"}, {kFieldTitle, u"表の研究 café"}, {kFieldSource, u"医学 1:2-3"},
             {kFieldYear, u"2001"}});
  context_.currentPosition = 1;
  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;
  BeginExport(state_, formats_.CurrentFormat);
  dialogs.Choose(dir_.File("jp.txt"));
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, false, false}), 0);
  std::string bytes = ReadFile("jp.txt");
  EXPECT_NE(bytes.find("\x95\x5c"), std::string::npos);  // 表
  EXPECT_NE(bytes.find("cafe"), std::string::npos);
  EXPECT_NE(DecodeAnsi(bytes).find(u"山田太郎: 表の研究 cafe. 医学"), std::u16string::npos);

  // An untagged ANSI file asks message 266 first; Yes writes.
  boxes.Answer(kIdYes);
  dialogs.Choose(dir_.File("jp_untagged.txt"));
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetCurrent, false, false}), 0);
  EXPECT_TRUE(Shown(boxes, kMsgNotUnicodeContinue));
  EXPECT_NE(ReadFile("jp_untagged.txt").find("\x95\x5c"), std::string::npos);
}

TEST_F(Export, UntaggedLayoutsEndEveryRecord) {
  struct Case {
    int options;
    std::u16string letters;
    std::u16string layout;
  } cases[] = {
      {kLayoutNewline, u"DAT", u"D\\nA\\nT\\n\\n"},
      {kLayoutTab, u"DAT", u"D\\tA\\tT\\n"},
      {kLayoutBar | kLayoutIncludeDeleted, u"DAT", u"D|A|T\\n"},
      {kLayoutCsv | kLayoutFieldNames, u"DAT", u"\"D\",\"A\",\"T\"\\n"},
      {7, u"D", u"\"D\"\\n"},  // separator kind 3 with include-deleted
  };
  // The low two bits of options choose the separator kind and the rest are flags. For the last
  // case 7 & 3 gives 3, the kind that quotes each letter, and the include-deleted flag is set too.
  // The built layout also becomes the format's Command slot text.
  for (const Case& c : cases) {
    SetExportLayout(state_, c.options, c.letters);
    EXPECT_EQ(ToUtf8(state_.layout), ToUtf8(c.layout));
    EXPECT_EQ(ToUtf8(SlotText(state_.format.Command)), ToUtf8(c.layout));
    EXPECT_EQ(state_.separator, c.options & 3);
    EXPECT_EQ(state_.includeDeleted, (c.options & kLayoutIncludeDeleted) != 0);
    EXPECT_EQ(state_.fieldNames, (c.options & kLayoutFieldNames) != 0);
  }
  // Never more than 75 characters, and the record still ends.
  SetExportLayout(state_, kLayoutCsv, std::u16string(40, u'T'));
  EXPECT_LE(state_.layout.size(), 75u);
  EXPECT_EQ(ToUtf8(state_.layout.substr(state_.layout.size() - 3)), "\"\\n");
}

// Each field is quoted, inner quotes are doubled and a comma inside quotes stays. The second
// record was saved without a date and shows the same date as the first. A single Yes answers the
// untagged ANSI question of the first run.
TEST_F(Export, CsvQuotesFieldsAndWritesNames) {
  AddRecord({{kFieldDate, u"24/05/01"}, {kFieldAuthors, u"Smith, J"}, {kFieldTitle, u"He said \"hi\""}});
  AddRecord({{kFieldAuthors, u"Lee K"}, {kFieldTitle, u"Two"}});
  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;
  boxes.Answer(kIdYes);
  SetExportLayout(state_, kLayoutCsv, u"DAT");
  dialogs.Choose(dir_.File("out.csv"));
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetAll, false, false}), 0);
  EXPECT_EQ(ReadFile("out.csv"), "\"24/05/01\",\"Smith, J\",\"He said \"\"hi\"\"\"\r\n\"24/05/01\",\"Lee K\",\"Two\"\r\n");
  EXPECT_EQ(dialogs.calls().back().defaultExtension, u"csv");

  // This time out.csv exists, so two Yes answers are queued: one for the overwrite question,
  // checked below, and one for the ANSI question.
  boxes.Answer(kIdYes);
  boxes.Answer(kIdYes);
  SetExportLayout(state_, kLayoutCsv | kLayoutFieldNames, u"DAT");
  dialogs.Choose(dir_.File("out.csv"));
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetAll, false, false}), 0);
  std::string csv = ReadFile("out.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n") + 2), "\"Date\",\"Authors\",\"Title\"\r\n");
  EXPECT_TRUE(Shown(boxes, kMsgOverwriteFile));
}

// The untagged layout's include-deleted and field-names flags must not reach formatted text:
// deleted record 2 stays out, no item names are written and the text still begins with the
// heading.
TEST_F(Export, FlagsOfTheUntaggedLayoutLeaveFormattedTextAlone) {
  AddRecords(2);
  DeleteRecord(nullptr, db_, PositionOf(2));
  SetExportLayout(state_, kLayoutNewline | kLayoutIncludeDeleted | kLayoutFieldNames, u"DAT");
  BeginExport(state_, formats_.CurrentFormat);
  ScriptedClipboard clipboard;
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, true, false}), 0);
  std::u16string text = clipboard.content.text;
  EXPECT_EQ(text.find(u"Author2"), std::u16string::npos);
  EXPECT_EQ(text.find(u"Date"), std::u16string::npos);
  EXPECT_EQ(text.find(u"REFERENCES"), 0u);
}

// With include-deleted the header counts three records from record 1 though the list holds two;
// the deleted record is written with the group line shown, and record 3 with its ER group.
TEST_F(Export, IncludeDeletedWritesEveryRecordNumber) {
  AddRecords(3);
  ASSERT_EQ(0, DeleteRecord(nullptr, db_, PositionOf(2)));
  ASSERT_EQ(db_.list.listLength, 2);
  ScriptedClipboard clipboard;
  SetExportLayout(state_, kLayoutNewline | kLayoutIncludeDeleted, u"ATG");
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetAll, true, false}), 0);
  std::u16string text = clipboard.content.text;
  EXPECT_EQ(ToUtf8(text.substr(0, text.find(u"\r\n"))), ToUtf8(u"TransferFile 3 1 " + path_));
  EXPECT_NE(text.find(u"Author2 A\r\nTitle 2\r\nEJ[deleted]\r\n\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"Mangalam H\r\nThe Bio* toolkits--a brief overview.\r\nER\r\n\r\n"), std::u16string::npos);
  // Without the flag the deleted record stays out.
  SetExportLayout(state_, kLayoutNewline, u"ATG");
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetAll, true, false}), 0);
  EXPECT_EQ(clipboard.content.text.find(u"Author2"), std::u16string::npos);
}

TEST_F(Export, ClipboardTextAndRtfInOneCall) {
  AddRecords(3);
  context_.currentPosition = PositionOf(3);
  ScriptedClipboard clipboard;
  BeginExport(state_, formats_.CurrentFormat);
  // The encoding is reset to its default before the run and reads ANSI after it.
  folders_.textEncoding = TextEncoding{};
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, true, true}), 0);
  EXPECT_EQ(clipboard.set_calls, 1);
  ASSERT_TRUE(clipboard.content.has_text);
  ASSERT_TRUE(clipboard.content.has_rtf);
  EXPECT_EQ(clipboard.content.text.find(u"REFERENCES\r\n\r\n1. Mangalam H"), 0u);
  EXPECT_EQ(clipboard.content.rtf.rfind("{\\rtf1\\ansi {\\fonttbl ", 0), 0u);
  EXPECT_NE(clipboard.content.rtf.find("Mangalam H"), std::string::npos);
  EXPECT_EQ(folders_.textEncoding.code, kTextEncodingAnsi);

  // RTF only beside formatted text.
  clipboard.content = {};
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetCurrent, true, true}), 0);
  EXPECT_FALSE(clipboard.content.has_rtf);
}

// Formatted text writes the decoration tags the user set in the settings, to a
// file and to the clipboard alike; untagged text never does.
TEST_F(Export, FormattedTextWritesTheDecorationTagsOfTheSettings) {
  AddRecords(3);
  context_.currentPosition = PositionOf(3);
  const std::pair<const char16_t*, const char16_t*> tags[] = {
      {u"ItalicStart", u"<i>"}, {u"ItalicEnd", u"</i>"}, {u"BoldStart", u"{\\bf "},
      {u"BoldEnd", u"}"},       {u"UdlineStart", u"_"},  {u"UdlineEnd", u"_"}};
  // Writes the six tag texts into the TextTagString section of the settings file the export reads.
  for (const auto& [key, text] : tags) WriteProfileString(u"TextTagString", key, text, folders_.settingsFile);
  const std::u16string expected = u"<i>Mangalam H</i>: {\\bf The Bio* toolkits--a brief overview.} _2002_\r\n";
  ScriptedFileDialog dialogs;
  ScriptedClipboard clipboard;
  ScriptedMessageBox boxes;
  folders_.textEncoding = TextEncoding{};

  BeginExport(state_, formats_.CurrentFormat);
  // The format's Command text marks authors italic, title bold and year underlined, so the
  // expected line shows each tag text from the settings around those fields.
  SetSlotText(state_.format.Command, u"<I>A</I>: <B>T</B> <U>Y</U>\\n");
  dialogs.Choose(dir_.File("out.txt"));
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, false, false}), 0);
  EXPECT_NE(ReadFile("out.txt").find(EncodeAnsi(expected)), std::string::npos) << ReadFile("out.txt");

  // The RTF beside it writes the decorations as RTF, never the tag texts.
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, true, true}), 0);
  EXPECT_NE(clipboard.content.text.find(expected), std::u16string::npos) << ToUtf8(clipboard.content.text);
  ASSERT_TRUE(clipboard.content.has_rtf);
  EXPECT_EQ(clipboard.content.rtf.find("<i>"), std::string::npos) << clipboard.content.rtf;
  EXPECT_NE(clipboard.content.rtf.find("Mangalam H"), std::string::npos);

  // A tag changed in the settings is taken by the next export.
  WriteProfileString(u"TextTagString", u"ItalicStart", u"\\textit{", folders_.settingsFile);
  WriteProfileString(u"TextTagString", u"ItalicEnd", u"}", folders_.settingsFile);
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, true, false}), 0);
  EXPECT_NE(clipboard.content.text.find(u"\\textit{Mangalam H}: {\\bf "), std::u16string::npos)
      << ToUtf8(clipboard.content.text);

  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetCurrent, true, false}), 0);
  EXPECT_EQ(clipboard.content.text.find(u"\\textit{"), std::u16string::npos);
  EXPECT_TRUE(boxes.calls().empty());
}

// The tab layout puts only the line on the clipboard. The newline layout adds a TransferFile
// header with count 1 and record 2, and here no selection list follows the path.
TEST_F(Export, ClipboardHeaderOnlyForTheNewLineLayout) {
  AddRecords(3);
  context_.currentPosition = PositionOf(3);
  Select({2});
  ScriptedClipboard clipboard;
  SetExportLayout(state_, kLayoutTab, u"AT");
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetCurrent, true, false}), 0);
  EXPECT_EQ(ToUtf8(clipboard.content.text), "Mangalam H\tThe Bio* toolkits--a brief overview.\r\n");

  SetExportLayout(state_, kLayoutNewline, u"AT");
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetSelection, true, false}), 0);
  EXPECT_EQ(ToUtf8(clipboard.content.text), ToUtf8(u"TransferFile 1 2 " + path_ + u"\r\nAuthor2 A\r\nTitle 2\r\n\r\n"));
}

TEST_F(Export, RtfFileIsAnsiWithoutByteOrderMark) {
  AddRecords(3);
  context_.currentPosition = PositionOf(3);
  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;
  BeginExport(state_, formats_.CurrentFormat);
  // Numbering off, so the entries carry no labels.
  state_.format.Numbering = 0;
  // UTF-16 is chosen and the extension is upper case, yet the file must still be ANSI RTF with no
  // byte order mark, ending in "}}".
  ScriptedFileDialog::Answer answer{1, dir_.File("list.RTF")};
  answer.encodingIndex = 1;  // UTF-16 chosen
  dialogs.Push(answer);
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, false, false}), 0);
  std::string rtf = ReadFile("list.RTF");
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi {\\fonttbl {\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}{\\f73", 0), 0u);
  EXPECT_EQ(rtf.substr(rtf.size() - 2), "}}");
  EXPECT_NE(rtf.find("REFERENCES\\par \\par "), std::string::npos);
  EXPECT_NE(rtf.find("The Bio* toolkits--a brief overview. Brief Bioinform"), std::string::npos);
}

TEST_F(Export, RtfOnlyForTheRtfExtension) {
  struct Case {
    std::u16string path;
    bool rtf;
  } cases[] = {{u"/a/list.rtf", true},   {u"/a/LIST.Rtf", true},       {u"/rtfdir/out.txt", false},
               {u"/a/artful.txt", false}, {u"/a/x.rtf.txt", false},     {u"/a/rtf", false},
               {u"/a.rtf/b", false},      {u"/a/x.rtfx", false}};
  // Only a last path part ending in ".rtf" counts, in any letter case; "rtf" elsewhere in the
  // path, inside a word or before another extension does not.
  for (const Case& c : cases) EXPECT_EQ(IsRtfPath(c.path), c.rtf) << ToUtf8(c.path);
}

// With twelve records the labels are right-aligned to two columns, so 1 and 9 get a leading space
// and 12 none.
TEST_F(Export, NumberedLabelsAlignAndRecordIds) {
  AddRecords(12);
  ScriptedClipboard clipboard;
  BeginExport(state_, formats_.CurrentFormat);
  ASSERT_NE(state_.format.Numbering, 0);
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, true, false}), 0);
  std::u16string text = clipboard.content.text;
  EXPECT_NE(text.find(u"\r\n 1. Author1 A"), std::u16string::npos);
  EXPECT_NE(text.find(u"\r\n 9. Author9 A"), std::u16string::npos);
  EXPECT_NE(text.find(u"\r\n12. Author12 A"), std::u16string::npos);

  BeginExport(state_, formats_.CurrentFormat);
  // RecordId adds the record number as "[#7]" after the label; the only entry exported is still
  // labelled 1.
  state_.format.RecordId = 1;
  context_.currentPosition = PositionOf(7);
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, true, false}), 0);
  EXPECT_NE(clipboard.content.text.find(u"1. [#7] Author7 A"), std::u16string::npos);
}

TEST_F(Export, WrapExportText) {
  std::u16string entry;
  while (entry.size() < 100) entry += u"word ";
  // The entry ends as exactly 100 characters with a period, long enough for three lines of at most
  // 40.
  entry.resize(99);
  entry += u".";
  std::u16string text = entry;
  // Returns the new length. Continuation lines start with CRLF and four spaces; the space at a
  // break stays at the end of the line before, which is why joining the lines without the indent
  // gives back the entry.
  int n = WrapExportText(text, 40, 4);
  EXPECT_EQ(n, static_cast<int>(text.size()));
  std::vector<std::u16string> lines;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(u"\r\n", start);
    lines.push_back(text.substr(start, end == std::u16string::npos ? end : end - start));
    if (end == std::u16string::npos) break;
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 40u);
    if (i > 0) {
      EXPECT_EQ(lines[i].substr(0, 4), u"    ");
      EXPECT_NE(lines[i][4], u' ');
    }
  }
  std::u16string restored = lines[0] + lines[1].substr(4) + lines[2].substr(4);
  EXPECT_EQ(ToUtf8(restored), ToUtf8(entry));

  std::u16string unchanged = entry;
  // A width of 0 wraps nothing and returns 0, leaving the text as it was.
  EXPECT_EQ(WrapExportText(unchanged, 0, 4), 0);
  EXPECT_EQ(unchanged, entry);

  // A word longer than a line is cut; a line feed ends a line without a break.
  std::u16string table[][2] = {
      {u"abcdefghij", u"abcd\r\n  ef\r\n  gh\r\n  ij"},
      {u"ab\r\ncd ef gh", u"ab\r\ncd \r\n  ef \r\n  gh"},
      {u"abcd.,;", u"abc\r\n  d.,\r\n  ;"},
  };
  // At width 5 and indent 2 the lines hold at most four characters: "abcdefghij" is cut into abcd,
  // ef, gh and ij. A CRLF already in the text starts a new line and resets the count. In the third
  // row the first line stops at abc so the next begins d.,, not with a period.
  for (auto& c : table) {
    std::u16string t = c[0];
    WrapExportText(t, 5, 2);
    EXPECT_EQ(ToUtf8(t), ToUtf8(c[1])) << ToUtf8(c[0]);
  }
}

TEST_F(Export, WrapWithTheIndentAsWideAsTheLineEnds) {
  std::u16string text = u"one two three four five six seven eight nine ten eleven twelve";
  WrapExportText(text, 40, 40);
  std::u16string restored;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, u"\r\n") == 0) {
      // Skips the CR, the LF and the 40 indent spaces: 1 + 40 here plus the loop's own step makes
      // 42, so the result shows no text is lost even when the indent is as wide as the line.
      i += 1 + 40;
      continue;
    }
    restored.push_back(text[i]);
  }
  EXPECT_EQ(ToUtf8(restored), "one two three four five six seven eight nine ten eleven twelve");
}

TEST_F(Export, FormattedWrapFromTheFormat) {
  AddRecord({{kFieldAuthors, u"Smith JD, Brown FHC, Lee K, Adams Z"},
             {kFieldTitle, u"A rather long title about the growth of cells in culture"},
             {kFieldSource, u"J Biol Chem 12:45-67"}, {kFieldYear, u"1999"}});
  context_.currentPosition = 1;
  ScriptedClipboard clipboard;
  BeginExport(state_, formats_.CurrentFormat);
  // The format's width and indent drive wrapping of formatted text just as WrapExportText's
  // arguments do.
  state_.format.CharPerLine = 40;
  state_.format.HeadSpace = 4;
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, true, false}), 0);
  std::u16string text = clipboard.content.text.substr(std::u16string(u"REFERENCES\r\n\r\n").size());
  EXPECT_NE(text.find(u"\r\n    "), std::u16string::npos);
  // The text ends with CRLF, so the last find still succeeds and end never becomes npos inside
  // this loop.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(u"\r\n", start);
    EXPECT_LE(end - start, 40u);
    start = end + 2;
  }
}

// ---- hostile cases ------------------------------------------------------------------

TEST_F(Export, BrokenOverflowChainStopsAfterTheFirstRecord) {
  // The 300-line comment is too long for the main file and goes to the overflow file; cutting that
  // file to zero breaks only the second record.
  AddRecord(PlainRecord(1));
  std::u16string longComment;
  for (int i = 0; i < 300; ++i) longComment += u"Comment line of some length.\r\n";
  testing::Fields second = PlainRecord(2);
  second.push_back({kFieldComment, longComment});
  AddRecord(second);
  AddRecord(PlainRecord(3));
  // Cut the overflow file: the second record's chain is gone.
  std::error_code ec;
  fs::resize_file(dir_.Native("Papers.ovf"), 0, ec);
  ASSERT_FALSE(ec);

  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;
  BeginExport(state_, formats_.CurrentFormat);
  dialogs.Choose(dir_.File("out.txt"));
  // The file export returns -1 and shows the read failure; record 1 is already in the file and
  // record 3 never follows, so the export stops at the broken record.
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, false, false}), -1);
  EXPECT_TRUE(Shown(boxes, kMsgReadFailed));
  std::string bytes = ReadFile("out.txt");
  EXPECT_NE(bytes.find("Author1 A"), std::string::npos);
  EXPECT_EQ(bytes.find("Author3 A"), std::string::npos);

  // To the clipboard nothing is put.
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  clipboard.content.text = u"before";
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, true, false}), -1);
  EXPECT_EQ(clipboard.content.text, u"before");
  EXPECT_EQ(clipboard.set_calls, 0);
}

TEST_F(Export, RefusedTargets) {
  AddRecords(3);
  context_.currentPosition = 1;
  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;

  // A read-only file: message 5.
  std::u16string ro = dir_.File("ro.txt");
  // Written, then made read-only for everyone, so the export must refuse it and keep "old".
  ASSERT_EQ(0, WriteFileAtomic(ro, "old"));
  fs::permissions(dir_.Native("ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  BeginExport(state_, formats_.CurrentFormat);
  dialogs.Choose(ro);
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, false, false}), -1);
  EXPECT_TRUE(Shown(boxes, kMsgReadOnlyFile));
  EXPECT_EQ(ReadFile("ro.txt"), "old");

  // A file in a missing folder: message 120 when the file is opened.
  boxes.ClearCalls();
  dialogs.Choose(dir_.File("missing/out.txt"));
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, false, false}), -1);
  EXPECT_TRUE(Shown(boxes, kMsgCannotOpenFile));

  // A folder: message 125.
  boxes.ClearCalls();
  // A folder named like a text file.
  fs::create_directory(dir_.Native("folder.txt"));
  dialogs.Choose(dir_.File("folder.txt"));
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetCurrent, false, false}), -1);
  EXPECT_TRUE(Shown(boxes, kMsgDamagedFile));
}

TEST_F(Export, NoOrCancelLeavesTheOldFileAndClipboard) {
  AddRecords(3);
  context_.currentPosition = 1;
  std::u16string target = dir_.File("old.txt");
  ASSERT_EQ(0, WriteFileAtomic(target, "old contents"));
  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;
  ScriptedClipboard clipboard;
  clipboard.content.has_text = true;
  clipboard.content.text = u"keep";

  // No at message 69.
  dialogs.Choose(target);
  // Untagged ANSI output to an existing file asks the overwrite question first, then message 266;
  // the queued answers follow that order.
  boxes.Answer(kIdNo);
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetCurrent, false, false}), 0);
  // Yes at 69, No at 266.
  dialogs.Choose(target);
  boxes.Answer(kIdYes);
  boxes.Answer(kIdNo);
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetCurrent, false, false}), 0);
  EXPECT_TRUE(Shown(boxes, kMsgNotUnicodeContinue));
  // Cancel in the save dialog.
  dialogs.Cancel();
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetCurrent, false, false}), 0);

  EXPECT_EQ(ReadFile("old.txt"), "old contents");
  EXPECT_EQ(clipboard.content.text, u"keep");
  EXPECT_EQ(clipboard.set_calls, 0);
}

TEST_F(Export, LongJapaneseFieldsAreNotCut) {
  // 4999 units each, so the cases check that neither field is shortened on the way out.
  std::u16string comment(4999, u'表');
  std::u16string note(4999, u'能');
  AddRecord({{kFieldAuthors, u"山田太郎"}, {kFieldTitle, u"研究"}, {kFieldComment, comment}, {kFieldNote, note}});
  context_.currentPosition = 1;
  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;
  boxes.Answer(kIdYes);
  // Only the comment and the note are written; the file is decoded from ANSI for the check.
  SetExportLayout(state_, kLayoutNewline, u"CN");
  dialogs.Choose(dir_.File("long.txt"));
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportUntagged, kTargetCurrent, false, false}), 0);
  std::u16string text = DecodeAnsi(ReadFile("long.txt"));
  EXPECT_NE(text.find(comment + u"\r\n" + note + u"\r\n\r\n"), std::u16string::npos);
}

TEST_F(Export, ProgressWindowTitleAndSteps) {
  AddRecords(20);
  ScriptedClipboard clipboard;
  ScriptedProgress progress;
  BeginExport(state_, formats_.CurrentFormat);
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, true, false}), 0);
  ASSERT_FALSE(progress.calls().empty());
  // Writing to the clipboard titles the progress window with kMsgWritingClipboard; with 20 records
  // the steps start at 10 and end at 100.
  EXPECT_EQ(progress.calls().front().text, LoadMessageText(kMsgWritingClipboard));
  std::vector<int> steps = progress.Positions();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), 100);
  EXPECT_EQ(steps.front(), 10);
}

TEST_F(Export, RecordPluginFailureShownOnce) {
  AddRecords(3);
  int calls = 0;
  OutputHooks hooks;
  hooks.recordPlugin.load = [](WindowHandle, const RecordBuffer&, const OutputFormat&) { return 1; };
  // The call fails on the first record; one call in all shows it is not tried again for the
  // others, and the export still returns more than 0.
  hooks.recordPlugin.call = [&](RecordBuffer&, int, int, std::u16string&) {
    ++calls;
    return -1;
  };
  int unloads = 0;
  hooks.recordPlugin.unload = [&] { ++unloads; };
  context_.outputHooks = &hooks;
  ScriptedClipboard clipboard;
  ScriptedMessageBox boxes;
  BeginExport(state_, formats_.CurrentFormat);
  EXPECT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, true, false}), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(unloads, 1);  // a failed plug-in is unloaded at the end all the same
  EXPECT_EQ(boxes.calls().size(), 1u);
  EXPECT_TRUE(Shown(boxes, kMsgUnsuitablePlugin));
}

TEST_F(Export, DryRunMeasuresWhatIsWritten) {
  AddRecords(5);
  Select({4, 1});
  state_.target = kTargetSelection;
  state_.kind = kExportFormatted;
  BeginExport(state_, formats_.CurrentFormat);
  // A dry run measuring the export; BeginExport is called again before the real write so both runs
  // start from the same state. The text size is counted in UTF-16 units and the RTF size in bytes.
  int size = SizeExportBuffer(state_, context_, kExportOutputText);
  std::u16string text;
  ExportSink sink;
  sink.encoding = kTextEncodingUtf16;
  sink.text = &text;
  BeginExport(state_, formats_.CurrentFormat);
  EXPECT_EQ(WriteRecordsAsText(state_, context_, sink, 1, 0, kExportOutputText), size);
  EXPECT_EQ(static_cast<int>(text.size()), size);
  EXPECT_LT(text.find(u"Author4"), text.find(u"Author1"));

  BeginExport(state_, formats_.CurrentFormat);
  int bytes = SizeExportBuffer(state_, context_, kExportOutputRtf);
  std::string rtf;
  sink.rtf = &rtf;
  BeginExport(state_, formats_.CurrentFormat);
  EXPECT_EQ(WriteRecordsAsText(state_, context_, sink, 1, 0, kExportOutputRtf), bytes);
  EXPECT_EQ(static_cast<int>(rtf.size()), bytes);
}

TEST_F(Export, SpecialFormatWithoutPluginWritesNothing) {
  AddRecords(2);
  ScriptedFileDialog dialogs;
  // Without write plug-ins the special export returns 0 and never opens the save dialog.
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportSpecial, kTargetAll, false, false}), 0);
  EXPECT_TRUE(dialogs.calls().empty());

  // A plug-in that is there writes each record.
  WritePluginHooks plugins;
  int unloads = 0;
  // choose returns 0 and writeRecord writes one line per record; the export returns the record
  // count, 2, and unloads the plug-ins once.
  plugins.choose = [](WindowHandle, const RecordBuffer&, std::u16string&) { return 0; };
  plugins.writeRecord = [](File& file, const RecordBuffer&, int number, const StructuredRecord&,
                           std::u16string_view, int) {
    std::string line = "record " + std::to_string(number) + "\n";
    return file.Write(line.data(), line.size()) == static_cast<int64_t>(line.size()) ? 0 : -1;
  };
  plugins.unload = [&] { ++unloads; };
  context_.writePlugins = &plugins;
  dialogs.Choose(dir_.File("special.txt"));
  EXPECT_EQ(ExportRecords(context_, state_, ExportChoices{kExportSpecial, kTargetAll, false, false}), 2);
  EXPECT_EQ(ReadFile("special.txt"), "record 1\nrecord 2\n");
  EXPECT_EQ(unloads, 1);
}

TEST_F(Export, PreviewRtfOfOneRecord) {
  AddRecords(3);
  RecordBuffer record;
  ASSERT_EQ(0, ReadRecord(db_, record, 3));
  OutputFormat format = formats_.CurrentFormat.List;
  std::string rtf;
  FormatterContext formatter;
  RtfWriterState writer;
  // 12 is written as the entry's label, as the checks for "12." and the two-digit indent show; the
  // return value equals the RTF length.
  int n = FormatRecordWithExportFormat(formatter, nullptr, format, record, writer, rtf, 12, 3);
  EXPECT_EQ(n, static_cast<int>(rtf.size()));
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi ", 0), 0u);
  EXPECT_NE(rtf.find("\\fi-560\\li560"), std::string::npos);  // two digits of label
  EXPECT_NE(rtf.find("12."), std::string::npos);
  EXPECT_NE(rtf.find("\\tab "), std::string::npos);
  EXPECT_EQ(rtf.substr(rtf.size() - 2), "}}");
}

TEST(ExportTarget, InitialTarget) {
  // Any selected record makes the selection the first target, whatever the last one was; with
  // none, a last target of selection falls back to the current record and all stays all.
  EXPECT_EQ(InitialExportTarget(kTargetCurrent, 2), kTargetSelection);
  EXPECT_EQ(InitialExportTarget(kTargetAll, 1), kTargetSelection);
  EXPECT_EQ(InitialExportTarget(kTargetSelection, 0), kTargetCurrent);
  EXPECT_EQ(InitialExportTarget(kTargetAll, 0), kTargetAll);
}

}  // namespace
}  // namespace qib
