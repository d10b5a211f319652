// Every settings writer, run one after another on a UTF-16LE file and on a CP932
// file holding comments, unknown keys and odd spacing: after each write the
// byte-order mark (or its absence), every untouched line byte for byte and the
// file's encoding are kept.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/citationformat.h"
#include "format/formatsettings.h"
#include "settings/settings.h"
#include "platform/codepage.h"
#include "tests/settings/settings_test_util.h"

namespace qib {
namespace {

using Writers = testing::SettingsFileTest;

// Pairs a label for the failure trace with a call that writes one group of settings into the given
// file; the test requires that call to return 0.
struct Writer {
  const char* name;
  std::function<int(std::u16string_view)> write;
};

// Builds one call per settings writer, with values that stress the encoding: Japanese and
// half-width text, spaces at the edges, empty entries, quotes, bars and a raw byte string. Each
// rewrite must therefore carry non-ASCII text in the file's own encoding.
std::vector<Writer> EveryWriter() {
  // Static, so the capture-less lambdas below can use it.
  static const std::u16string kJapanese = u"学会";
  return {
      {"SaveSelectBufferNumber", [](std::u16string_view f) { return SaveSelectBufferNumber(f, 3); }},
      {"SaveCharacterSetValue", [](std::u16string_view f) { return SaveCharacterSetValue(f, 4); }},
      {"SaveTeXSystemCharacter", [](std::u16string_view f) { return SaveTeXSystemCharacter(f, u"$&%"); }},
      {"SaveSoftKeyDefinition", [](std::u16string_view f) { return SaveSoftKeyDefinition(f, 0, 1); }},
      {"SaveToolBarOption", [](std::u16string_view f) { return SaveToolBarOption(f, 0); }},
      {"SaveHeaderOption", [](std::u16string_view f) { return SaveHeaderOption(f, 0); }},
      {"SaveStatusBarOption", [](std::u16string_view f) { return SaveStatusBarOption(f, 0); }},
      {"SaveTitleBarOption", [](std::u16string_view f) { return SaveTitleBarOption(f, 0); }},
      {"SaveDisplayColors", [](std::u16string_view f) { return SaveDisplayColors(f, DisplayColors{}, 2); }},
      {"SaveSelectColors", [](std::u16string_view f) { return SaveSelectColors(f, SelectColors{}); }},
      {"SaveDisplayFont",
       [](std::u16string_view f) {
         FontDescription font;
         // A full-width face name with an inner space.
         font.faceName = u"ＭＳ ゴシック";
         return SaveDisplayFont(f, font, 18);
       }},
      {"SaveBackgroundBitmap", [](std::u16string_view f) { return SaveBackgroundBitmap(f, u"/home/u/背景.bmp", 20); }},
      {"SaveListDisplayFormats",
       [](std::u16string_view f) {
         ListLayouts layouts;
         // Each layout is parsed from its built-in default, so the writer receives the layouts a
         // fresh program would use.
         for (int i = 0; i < kListLayoutCount; ++i) ParseListDisplayFormat(DefaultListDisplayFormat(i), layouts[i]);
         return SaveListDisplayFormats(f, 2, layouts);
       }},
      {"SaveRemarkStrings", [](std::u16string_view f) { return SaveRemarkStrings(f, RemarkStrings{u"済", u"", u"未"}); }},
      {"SaveRecordDisplayOptions", [](std::u16string_view f) { return SaveRecordDisplayOptions(f, 1, 3, 1, 0); }},
      {"SaveRecordConfirm", [](std::u16string_view f) { return SaveRecordConfirm(f, 2); }},
      {"SaveExtraGroups", [](std::u16string_view f) { return SaveExtraGroups(f, ExtraGroups{kJapanese, u" edge ", u""}); }},
      {"SaveManuscriptType", [](std::u16string_view f) { return SaveManuscriptType(f, 16); }},
      {"SaveTheBibliography", [](std::u16string_view f) { return SaveTheBibliography(f, 5); }},
      {"SaveFormatSeparators",
       [](std::u16string_view f) { return SaveFormatSeparators(f, FieldSplitMarkers{u"(編)", u"(In)", u"(pp)", u"||"}); }},
      {"SaveRichTextFonts",
       [](std::u16string_view f) { return SaveRichTextFonts(f, RichTextFonts{"{\\f0 Times;}", "{\\f1 Greek;}", "{\\f2 \x82\xa0;}"}, 10); }},
      {"SavePrinterFont", [](std::u16string_view f) { return SavePrinterFont(f, FontDescription{}, 11); }},
      {"SavePrinterSetup",
       [](std::u16string_view f) {
         PrinterSetup setup;
         setup.title = u"文献リスト";
         return SavePrinterSetup(f, setup, 2, 3);
       }},
      {"SaveClipboardOptions", [](std::u16string_view f) { return SaveClipboardOptions(f, 3, 1); }},
      {"SaveImportSettings",
       [](std::u16string_view f) {
         ImportSettings s;
         s.tagComment = u"既定の方法";
         return SaveImportSettings(f, s, 2, 1);
       }},
      {"SaveImportTarget", [](std::u16string_view f) { return SaveImportTarget(f, 1, 0); }},
      {"SaveTransferFileSettings", [](std::u16string_view f) { return SaveTransferFileSettings(f, u"A T S Y", 1); }},
      {"SaveSourceOption", [](std::u16string_view f) { return SaveSourceOption(f, u"J V{:}P", 3); }},
      {"SaveSearchTarget", [](std::u16string_view f) { return SaveSearchTarget(f, kSearchTargetIndex); }},
      {"SaveIndexCommandHistory",
       [](std::u16string_view f) {
         // An empty entry sits between filled ones.
         const std::u16string texts[] = {u"癌", u"", u"cell"};
         return SaveIndexCommandHistory(f, 3, texts);
       }},
      {"SaveSearchCommandHistory",
       [](std::u16string_view f) {
         const std::u16string texts[] = {u"\"a\" * \"b\""};
         return SaveSearchCommandHistory(f, 1, texts);
       }},
      {"SaveSortMethod",
       [](std::u16string_view f) {
         SortState sort;
         // Sets three sort keys, rows 1 to 3; the next entry saves an untouched state with 1
         // instead of 0 as the last argument.
         sort.keyRows[0] = 1;
         sort.keyRows[1] = 2;
         sort.keyRows[2] = 3;
         return SaveSortMethod(f, sort, 0);
       }},
      {"SaveSortMethod (format)", [](std::u16string_view f) { return SaveSortMethod(f, SortState{}, 1); }},
      {"SaveUseIdNumber", [](std::u16string_view f) { return SaveUseIdNumber(f, 1); }},
      {"SaveAbbreviationOptions", [](std::u16string_view f) { return SaveAbbreviationOptions(f, 1, 0); }},
      {"SaveDicService", [](std::u16string_view f) { return SaveDicService(f, 1); }},
      {"SaveMainWindowPlacement",
       [](std::u16string_view f) {
         WindowRect rect{1, 2, 3, 4};
         // No placement, only a rectangle, so the rectangle is written.
         return SaveMainWindowPlacement(f, nullptr, &rect);
       }},
      {"SaveCharTablePosition", [](std::u16string_view f) { return SaveCharTablePosition(f, 5, 6); }},
      {"SaveRecordWindowPlacement",
       [](std::u16string_view f) {
         WindowPlacement window;
         // A default-constructed placement.
         return SaveRecordWindowPlacement(f, &window, 1, 1);
       }},
      {"SaveRecordWindowOptions", [](std::u16string_view f) { return SaveRecordWindowOptions(f, 0, 1); }},
      {"SaveFolderSettings",
       [](std::u16string_view f) { return SaveFolderSettings(f, u"/data/文献/Mylib.qib", u"/b/", u"/docs", u"/links"); }},
      {"SaveDownloadFileFilter", [](std::u16string_view f) { return SaveDownloadFileFilter(f, u"全ﾌｧｲﾙ (*.*)|*.*||"); }},
      {"SaveLinkOption", [](std::u16string_view f) { return SaveLinkOption(f, 1); }},
      {"SaveDisplayFileTree", [](std::u16string_view f) { return SaveDisplayFileTree(f, 0); }},
      {"SaveDisplayAllFile", [](std::u16string_view f) { return SaveDisplayAllFile(f, 0); }},
      {"SaveRecentFiles", [](std::u16string_view f) { return SaveRecentFiles(f, RecentFiles{u"/a/文献.qib", u"/b.qib"}); }},
      {"SaveStartupFile", [](std::u16string_view f) { return SaveStartupFile(f, 1, u"/a/x.qib", u"", false); }},
      {"SaveImportDllOption",
       [](std::u16string_view f) {
         // The text carries a bar of its own, after the one the writer adds.
         const std::u16string text = u"abc|d";
         return SaveImportDllOption(f, u"Medline", 3, &text);
       }},
      {"SavePluginUtilityOption", [](std::u16string_view f) { return SavePluginUtilityOption(f, u"ReadLitgrab", 2, nullptr); }},
      {"SaveDownloadDllOption", [](std::u16string_view f) { return SaveDownloadDllOption(f, u"Litgrab", 4); }},
      {"SaveExportDllOption", [](std::u16string_view f) { return SaveExportDllOption(f, u"Bibtex", 5); }},
      {"SavePluginDllOption", [](std::u16string_view f) { return SavePluginDllOption(f, u"Fix", 6); }},
      {"SaveImportFunction", [](std::u16string_view f) { return SaveImportFunction(f, u"Medline"); }},
      {"SaveDownloadFunction", [](std::u16string_view f) { return SaveDownloadFunction(f, u"Litgrab"); }},
      {"SaveExportFunction", [](std::u16string_view f) { return SaveExportFunction(f, u"Bibtex"); }},
      {"SaveCitationFormatSettings",
       [](std::u16string_view f) {
         FormatState state;
         CitationFormat format;
         // Starts from the initialized format and changes one slot to Japanese text, so the saved
         // format holds non-ASCII.
         InitCitationFormat(state, &format, 0);
         SetSlotText(format.List.Etal, u", 他");
         return SaveCitationFormatSettings(f, state, format);
       }},
  };
}

// The original lines: comments, unknown keys and odd spacing in sections the
// writers use and in one they never touch.
const std::vector<std::u16string> kOriginal = {
    u";top comment 学会",
    u"[DiplayOption]",
    u"; display comment",
    u"Custom = 残す  ",
    u"[QibFormatList]",
    u"Keep=\" spaced \"",
    u"",
    u"[Foreign]",
    u"x=1",
    u"  ;indented comment",
};

// Whether every original line, with its CR LF, is in the bytes, in order.
::testing::AssertionResult LinesSurvive(const std::string& bytes, bool utf16) {
  // Holds the end of the previous match, so each line must be found after the one before it. This
  // enforces the original order while still letting writers insert lines between the originals.
  size_t at = 0;
  for (const auto& line : kOriginal) {
    std::u16string withEnd = line + u"\r\n";
    std::string encoded;
    // Encodes each line exactly as that file holds it: UTF-16LE with the low byte first, or CP932
    // through EncodeAnsi.
    if (utf16) {
      for (char16_t c : withEnd) {
        encoded.push_back(static_cast<char>(c & 0xFF));
        encoded.push_back(static_cast<char>(c >> 8));
      }
    } else {
      encoded = EncodeAnsi(withEnd);
    }
    size_t found = bytes.find(encoded, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "original line " << (&line - kOriginal.data()) << " lost";
    at = found + encoded.size();
  }
  return ::testing::AssertionSuccess();
}

TEST_F(Writers, EveryWriterKeepsUntouchedLinesAndTheEncoding) {
  // Runs the whole list twice, once per encoding. The file is rebuilt only at the start of each
  // pass, so each writer edits what all earlier writers left.
  for (bool utf16 : {true, false}) {
    std::u16string text;
    // Every original line ends in CR LF, as LinesSurvive expects.
    for (const auto& line : kOriginal) text += line + u"\r\n";
    if (utf16) {
      PutUtf16(text);
    } else {
      PutAnsi(text);
    }
    for (const Writer& w : EveryWriter()) {
      SCOPED_TRACE(std::string(w.name) + (utf16 ? " in UTF-16" : " in CP932"));
      // ASSERT ends the test at the first write that fails, skipping the remaining writers and any
      // later encoding pass.
      ASSERT_EQ(w.write(ini_), 0);
      std::string bytes = Bytes();
      // FF FE is the UTF-16LE byte-order mark: a UTF-16 file must keep it and a CP932 file must
      // not gain one.
      bool hasBom = bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0;
      EXPECT_EQ(hasBom, utf16) << "byte-order mark";
      EXPECT_TRUE(LinesSurvive(bytes, utf16));
      if (utf16) {
        // An odd byte count would mean single-byte text was written into the UTF-16 file.
        EXPECT_EQ(bytes.size() % 2, 0u) << "UTF-16 file of an odd length";
      }
    }
    // The Japanese values written read back in either encoding.
    ExtraGroups groups;
    // Read after every writer has run, so the Japanese text and the edge spaces of the second
    // group must have survived all later rewrites.
    GetExtraGroups(ini_, groups, 32);
    EXPECT_EQ(groups[0], u"学会");
    EXPECT_EQ(groups[1], u" edge ");
    FontDescription font;
    GetDisplayFont(ini_, font);
    EXPECT_EQ(font.faceName, u"ＭＳ ゴシック");
    FolderSettings folders;
    GetFolderSettings(ini_, u"/home/u/QibData", folders);
    // Only the folder of the database path is stored, with its trailing slash.
    EXPECT_EQ(folders.initialDir, u"/data/文献/");
    CommandHistory history;
    // The reader returns the number of entries, one here.
    EXPECT_EQ(GetSearchCommandHistory(ini_, history), 1);
    EXPECT_EQ(history[0], u"\"a\" * \"b\"");
  }
}

}  // namespace
}  // namespace qib
