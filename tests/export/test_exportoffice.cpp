// A real word processor reads the RTF that export writes: LibreOffice turns
// list.rtf into plain text, which must read as the UTF-16 text export of the
// same records, Japanese, accented and Greek letters intact.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "citation/rtffonts.h"
#include "format/rtfwriter.h"
#include "platform/codepage.h"
#include "tests/export/export_fixture.h"
#include "tests/office_convert.h"

namespace qib {
namespace {

// Lines split at LF (a CR before it dropped), trailing empty lines removed.
std::vector<std::u16string> Lines(std::u16string_view text) {
  // Lines end only at LF, so a lone CR inside a line stays part of it.
  std::vector<std::u16string> lines;
  std::u16string line;
  for (char16_t c : text) {
    if (c == u'\n') {
      // Only a CR directly before the LF is dropped, so CRLF and LF text split the same way.
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // The text after the last LF is kept even with no LF after it, so "a\nb" gives "a" and "b".
  lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

class ExportOffice : public ExportFixture {};

TEST_F(ExportOffice, WordProcessorReadsTheRtfExport) {
  std::string soffice = testing::FindProgram("soffice");
  // The test needs the real program and fails instead of skipping when it is absent.
  ASSERT_FALSE(soffice.empty()) << "soffice is missing: scripts/setup installs libreoffice-writer-nogui";

  AddRecord(Record3(), u"ER");
  // The Japanese record mixes kanji, kana, an ideographic comma and half-width katakana.
  AddRecord({{kFieldAuthors, u"山田太郎、鈴木花子"}, {kFieldTitle, u"表の研究: ソフトと能力 ｶﾀｶﾅ"},
             {kFieldSource, u"日本医事新報 12: 45-67"}, {kFieldYear, u"1985"}});
  // Braces and a backslash must come through as text, not as RTF control words.
  AddRecord({{kFieldAuthors, u"Müller K"}, {kFieldTitle, u"Café culture and the α-helix {x} C:\\data"},
             {kFieldSource, u"J Chem 3:1-9"}, {kFieldYear, u"2001"}});
  // Letters outside both code pages come back through \uN.
  AddRecord({{kFieldAuthors, u"Kamińska A, Kukiełka B"}, {kFieldTitle, u"Pages 1–5 • 日本の研究 丂 😀"},
             {kFieldSource, u"Pol J 2:3-4"}, {kFieldYear, u"2010"}});

  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;
  // Encoding index 1 is the same index the round-trip test picks for UTF-16.
  ScriptedFileDialog::Answer utf16{1, dir_.File("list.rtf")};
  utf16.encodingIndex = 1;
  dialogs.Push(utf16);
  BeginExport(state_, formats_.CurrentFormat);
  // Both exports turn numbering off after BeginExport, so the RTF and the text list the records
  // alike and can be compared line by line.
  state_.format.Numbering = 0;
  ASSERT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, false, false}), 0);
  std::string rtf = ReadFile("list.rtf");
  // rfind with position 0 is a starts-with test: the font table must open with f0 Times New Roman
  // followed by an f73 entry.
  ASSERT_EQ(rtf.rfind("{\\rtf1\\ansi {\\fonttbl {\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}{\\f73", 0), 0u);

  // The same records as UTF-16 text.
  dialogs.Push(ScriptedFileDialog::Answer{1, dir_.File("list.txt"), -1, 1});
  BeginExport(state_, formats_.CurrentFormat);
  state_.format.Numbering = 0;
  ASSERT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, false, false}), 0);
  std::string utf16Bytes = ReadFile("list.txt");
  // The text export must start with the FF FE byte order mark; decoding starts after it.
  ASSERT_EQ(utf16Bytes.substr(0, 2), "\xFF\xFE");
  std::u16string expected;
  // Byte pairs are read little-endian, so 41 00 gives u'A'. The i + 1 bound drops an odd trailing
  // byte, and 😀 stays a surrogate pair, as in the UTF-16 that DecodeUtf8 returns.
  for (std::size_t i = 2; i + 1 < utf16Bytes.size(); i += 2)
    expected.push_back(static_cast<char16_t>(static_cast<unsigned char>(utf16Bytes[i]) |
                                             (static_cast<unsigned char>(utf16Bytes[i + 1]) << 8)));

  bool converted = false;
  std::u16string text = DecodeUtf8(testing::ConvertWithOffice(soffice, dir_.Native("list.rtf"), dir_.Native("out"),
                                                              dir_.Native("profile"), converted));
  ASSERT_TRUE(converted);

  std::vector<std::u16string> got = Lines(text);
  std::vector<std::u16string> want = Lines(expected);
  ASSERT_EQ(want.size(), 6u);  // title, empty line, four records
  // The full converted text is printed when the line counts differ.
  ASSERT_EQ(got.size(), want.size()) << ToUtf8(text);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(ToUtf8(got[i]), ToUtf8(want[i]));
  // These searches do not depend on line layout, so a failure names the script that was lost.
  EXPECT_NE(text.find(u"表の研究"), std::u16string::npos);
  EXPECT_NE(text.find(u"Café"), std::u16string::npos);
  EXPECT_NE(text.find(u"α-helix"), std::u16string::npos);
  EXPECT_NE(text.find(u"Kamińska A, Kukiełka B"), std::u16string::npos);
  EXPECT_NE(text.find(u"1–5 • 日本の研究 丂 😀"), std::u16string::npos);
}

// The output fonts chosen from a Japanese Word document are its theme fonts
// ("\flomajor\f31500", "\fdbmajor\f31501 ＭＳ 明朝"): the export switches to
// them by their numbers, and LibreOffice reads the Japanese as itself.
TEST_F(ExportOffice, WordProcessorReadsJapaneseInTheWordThemeFontChosen) {
  std::string soffice = testing::FindProgram("soffice");
  ASSERT_FALSE(soffice.empty()) << "soffice is missing: scripts/setup installs libreoffice-writer-nogui";
  // The Word-style RTF is built by hand so the fonts dialog sees a Japanese document whose font
  // table holds both a plain f11 entry and theme entries.
  const std::string panose = "{\\*\\panose 02020609040205080304}";
  const std::string mincho = "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9{\\*\\falt MS Mincho};}";
  const std::string themeMincho = "{\\fdbmajor\\f31501\\fbidi \\froman\\fcharset128\\fprq1" + panose + mincho;
  const std::string word =
      "{\\rtf1\\adeflang1025\\ansi\\ansicpg932\\uc2\\adeff0\\deff0\\stshfdbch31505\\stshfloch31506{\\fonttbl"
      "{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
      "{\\f11\\fbidi \\fmodern\\fcharset128\\fprq1" + panose + mincho +
      "{\\flomajor\\f31500\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}" +
      themeMincho +
      "{\\fhimajor\\f31502\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0302020204030204}Calibri Light;}}"
      "\\pard\\plain \\f0 x\\par}";
  // WriteFileAtomic returns 0 on success.
  ASSERT_EQ(WriteFileAtomic(dir_.File("word.rtf"), word), 0);
  ScriptedFileDialog dialogs;
  ScriptedMessageBox boxes;
  // The scripted dialog answers the font-source question with the Word document.
  dialogs.Choose(dir_.File("word.rtf"));
  RtfFontChoices choices;
  RtfWriterState fonts;
  OutputFontDialogHook theme = [](WindowHandle, OutputFontDialogData& data) {
    // f11 and the theme entry f31501 carry the same name, so the name alone cannot tell them
    // apart.
    EXPECT_EQ(data.names[1], (std::vector<std::u16string>{u"ＭＳ 明朝", u"ＭＳ 明朝"}));
    data.chosen = {1, 1, 0};  // the theme fonts \flomajor and \fdbmajor
    return 1;
  };
  // The hook replaces the font dialog; its choices become the prefixes that open Latin and
  // multibyte runs.
  ASSERT_EQ(SetOutputFontFromRtf(nullptr, folders_, theme, choices, fonts), 0);
  EXPECT_EQ(fonts.latinPrefix, "{\\loch\\f31500 ");
  EXPECT_EQ(fonts.multibytePrefix, "{\\loch\\af\\hich\\af\\dbch\\f31501 ");
  // Export reads its fonts through context_.rtf, so the chosen prefixes apply to the next export.
  context_.rtf = &fonts;

  AddRecord({{kFieldAuthors, u"山田太郎、鈴木花子"}, {kFieldTitle, u"表の研究: ソフトと能力 ｶﾀｶﾅ"},
             {kFieldSource, u"日本医事新報 12: 45-67"}, {kFieldYear, u"1985"}});
  AddRecord({{kFieldAuthors, u"Smith J"}, {kFieldTitle, u"Alpha and 漢字"}, {kFieldSource, u"J Biol 12:1-5"},
             {kFieldYear, u"1990"}});
  dialogs.Choose(dir_.File("theme.rtf"));
  BeginExport(state_, formats_.CurrentFormat);
  state_.format.Numbering = 0;
  ASSERT_GT(ExportRecords(context_, state_, ExportChoices{kExportFormatted, kTargetAll, false, false}), 0);
  const std::string rtf = ReadFile("theme.rtf");
  // The header declares the chosen entry, and the Japanese runs switch to its number.
  EXPECT_NE(rtf.find("{\\fdbmajor\\f31501\\fbidi \\froman\\fcharset128\\fprq1 \\'82\\'6c"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\loch\\af\\hich\\af\\dbch\\f31501 \\'8e\\'52"), std::string::npos) << rtf;  // 山
  // No run may switch font by the theme keyword; runs use the number f31501.
  EXPECT_EQ(rtf.find("\\dbch\\fdbmajor"), std::string::npos);

  bool converted = false;
  const std::u16string text = DecodeUtf8(testing::ConvertWithOffice(
      soffice, dir_.Native("theme.rtf"), dir_.Native("out"), dir_.Native("profile"), converted));
  ASSERT_TRUE(converted);
  // Lines are searched anywhere in the output, so other lines do not affect the check. Each record
  // reads as "Authors: Title. Source,Year".
  const std::vector<std::u16string> lines = Lines(text);
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"山田太郎、鈴木花子: 表の研究: ソフトと能力 ｶﾀｶﾅ. 日本医事新報 12: 45-67,1985"),
            lines.end())
      << ToUtf8(text);
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"Smith J: Alpha and 漢字. J Biol 12:1-5,1990"), lines.end())
      << ToUtf8(text);
}

}  // namespace
}  // namespace qib
