// Output fonts taken from an RTF document's font table: the entries offered per
// class, names and kept entries, the remembered choices and size, and command 68
// writing RichTextFonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "citation/rtffonts.h"
#include "export/export.h"
#include "format/rtfwriter.h"
#include "platform/codepage.h"
#include "tests/citation/citation_fixture.h"

namespace qib {
namespace {

using testing::CitationFixture;

// "ＭＳ 明朝" in the ANSI code page, as RTF escapes.
constexpr char kMinchoLower[] = "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9";
constexpr char kMinchoUpper[] = "\\'82\\'6C\\'82\\'72 \\'96\\'BE\\'92\\'A9";

std::string Document(const std::string& fonts) { return "{\\rtf1\\ansi{\\fonttbl" + fonts + "}\\pard x\\par}"; }

RtfFontTables Read(const std::string& document, RtfFontChoices& choices, ScriptedMessageBox* boxes = nullptr,
                   int* result = nullptr) {
  RtfWriterState fonts;
  RtfFontTables tables;
  const int r = ReadRtfFontTables(nullptr, document, fonts, u"", tables, choices);
  if (result != nullptr) *result = r;
  return tables;
}

std::vector<std::u16string> Names(const RtfFontTables& tables, int t) {
  std::vector<std::u16string> names;
  for (const RtfFontEntry& e : tables.tables[static_cast<std::size_t>(t)]) names.push_back(DecodeAnsi(e.name));
  return names;
}

TEST(RtfFonts, LatinOnlyDocumentOffersTheCurrentFontsForTheOtherClasses) {
  RtfFontChoices choices;
  RtfFontTables t = Read(Document("{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}"),
                         choices);
  EXPECT_EQ(Names(t, 0), (std::vector<std::u16string>{u"Times New Roman", u"Arial"}));
  ASSERT_EQ(t.tables[1].size(), 1u);
  EXPECT_EQ(t.tables[1][0].entry, RtfWriterState{}.multibyteEntry);
  EXPECT_EQ(Names(t, 1), (std::vector<std::u16string>{u"ＭＳ 明朝"}));
  ASSERT_EQ(t.tables[2].size(), 1u);
  EXPECT_EQ(t.tables[2][0].entry, RtfWriterState{}.greekEntry);
}

TEST(RtfFonts, VerticalFontsAreHiddenAndHexEscapesOfEitherCaseNameTheSameFont) {
  RtfFontChoices choices;
  const std::string fonts = std::string("{\\f1\\fnil\\fcharset128 @") + kMinchoLower + ";}" +
                            "{\\f2\\fnil\\fcharset128 " + kMinchoLower + ";}" + "{\\f3\\fnil\\fcharset128 " +
                            kMinchoUpper + ";}" + "{\\f4\\froman\\fcharset161 Times Greek;}";
  RtfFontTables t = Read(Document(fonts), choices);
  EXPECT_EQ(Names(t, 1), (std::vector<std::u16string>{u"ＭＳ 明朝", u"ＭＳ 明朝"}));
  EXPECT_EQ(t.tables[1][0].entry, std::string("{\\f2\\fnil\\fcharset128 ") + kMinchoLower + ";}");
  EXPECT_EQ(Names(t, 2), (std::vector<std::u16string>{u"Times Greek"}));
}

TEST(RtfFonts, NestedGroupsAreLeftOutOfTheKeptEntry) {
  struct Case {
    std::string group;
    std::string entry;
    std::u16string name;
  } cases[] = {
      {"{\\f1\\froman\\fcharset0\\fprq2{\\*\\panose 0202}Times;}", "{\\f1\\froman\\fcharset0\\fprq2 Times;}", u"Times"},
      {"{\\f2\\fswiss\\fcharset0 Arial{\\*\\falt Helvetica};}", "{\\f2\\fswiss\\fcharset0 Arial;}", u"Arial"},
      {"{\\f3\\fmodern\\fcharset0\r\n Courier;}", "{\\f3\\fmodern\\fcharset0 Courier;}", u"Courier"},
  };
  for (const Case& c : cases) {
    RtfFontChoices choices;
    RtfFontTables t = Read(Document(c.group), choices);
    ASSERT_EQ(t.tables[0].size(), 1u) << c.group;
    EXPECT_EQ(t.tables[0][0].entry, c.entry);
    EXPECT_EQ(DecodeAnsi(t.tables[0][0].name), c.name);
  }
}

TEST(RtfFonts, AnOverlongEntryIsPassedOverAndTheTableReadsOn) {
  RtfFontChoices choices;
  const std::string longEntry = "{\\f1\\froman\\fcharset0 " + std::string(300, 'L') + ";}";
  RtfFontTables t = Read(Document(longEntry + "{\\f2\\froman\\fcharset0 After;}"), choices);
  EXPECT_EQ(Names(t, 0), (std::vector<std::u16string>{u"After"}));
}

TEST(RtfFonts, AtMostNineFontsOfAClassAreTaken) {
  std::string fonts;
  for (int i = 0; i < 12; ++i) fonts += "{\\f" + std::to_string(i) + "\\froman\\fcharset0 F" + std::to_string(i) + ";}";
  RtfFontChoices choices;
  EXPECT_EQ(Read(Document(fonts), choices).tables[0].size(), 9u);
}

TEST(RtfFonts, MalformedTablesEndTheWalkWithoutReadingPastTheText) {
  for (const char* document : {"{\\rtf1{\\fonttbl{\\f0\\fcharset0 Cut", "{\\rtf1{\\fonttbl", "{\\fonttbl}}"}) {
    RtfFontChoices choices;
    int result = 1;
    RtfFontTables t = Read(document, choices, nullptr, &result);
    EXPECT_EQ(result, 0) << document;
    EXPECT_EQ(t.tables[0].size(), 1u) << document;  // the current Latin font only
  }
}

TEST(RtfFonts, ARememberedChoiceBeyondTheTableFallsBackToTheFirst) {
  RtfFontChoices choices;
  choices.chosen = {1, 5, 0};
  Read(Document(std::string("{\\f1\\fnil\\fcharset128 ") + kMinchoLower + ";}{\\f2\\fnil\\fcharset128 Gothic;}" +
                "{\\f3\\froman\\fcharset0 A;}{\\f4\\froman\\fcharset0 B;}"),
       choices);
  EXPECT_EQ(choices.chosen, (std::array<int, 3>{1, 0, 0}));
}

TEST(RtfFonts, NoFontTableIsNotRichText) {
  ScriptedMessageBox boxes;
  RtfFontChoices choices;
  int result = 0;
  Read("{\\rtf1 plain}", choices, &boxes, &result);
  EXPECT_EQ(result, -1);
  testing::ExpectMessages(boxes, {kMsgNotRichText});
}

TEST(RtfFonts, TheDialogsSizeIsTakenOnlyFromNineToSixteen) {
  RtfFontChoices choices;
  RtfFontTables tables = Read(Document("{\\f0\\froman\\fcharset0 A;}{\\f1\\froman\\fcharset0 B;}"), choices);
  for (auto [typed, expected] : {std::pair{17, 12}, std::pair{9, 9}, std::pair{16, 16}, std::pair{8, 12}}) {
    RtfWriterState fonts;
    OutputFontDialogHook dialog = [typed = typed](WindowHandle, OutputFontDialogData& data) {
      data.size = typed;
      data.chosen[0] = 1;
      return 1;
    };
    EXPECT_EQ(ChooseOutputFonts(nullptr, dialog, tables, choices, fonts), 1);
    EXPECT_EQ(fonts.fontHeight, expected) << typed;
    EXPECT_EQ(fonts.latinEntry, "{\\f1\\froman\\fcharset0 B;}");
  }
  EXPECT_EQ(choices.chosen[0], 1);
  RtfWriterState untouched;
  EXPECT_EQ(ChooseOutputFonts(nullptr, [](WindowHandle, OutputFontDialogData&) { return 0; }, tables, choices,
                              untouched),
            0);
  EXPECT_EQ(untouched.latinEntry, RtfWriterState{}.latinEntry);
}

// Command 68 through the file dialog and the settings.
class OutputFontCommand : public ::testing::Test {
 protected:
  int Run(const std::string& name, const std::string& bytes, int answer) {
    if (!bytes.empty()) testing::WriteBytes(f.dir.Native(name), bytes);
    f.fileDialog.Choose(f.dir.File(name));
    OutputFontDialogHook dialog = [answer](WindowHandle, OutputFontDialogData& data) {
      data.chosen = {1, 0, 0};
      data.size = 10;
      return answer;
    };
    return SetOutputFontFromRtf(nullptr, f.folders, dialog, choices, fonts);
  }
  CitationFixture f;
  RtfFontChoices choices;
  RtfWriterState fonts;
};

TEST_F(OutputFontCommand, OkWritesTheSettingsAndTheNextRtfExportUsesThem) {
  const std::string document = Document("{\\f0\\froman\\fcharset0 Times;}{\\f5\\fswiss\\fcharset0 Arial;}");
  ASSERT_EQ(Run("ref.rtf", document, 1), 0);
  RichTextFonts stored;
  EXPECT_EQ(GetRichTextFonts(f.folders.settingsFile, stored), 10);
  EXPECT_EQ(stored.character, "{\\f5\\fswiss\\fcharset0 Arial;}");
  EXPECT_EQ(fonts.latinPrefix, "{\\loch\\f5 ");
  // An RTF export built from the settings declares the chosen entry.
  RtfWriterState next;
  BuildRtfFontPrefixes(next, 0, f.folders.settingsFile);
  std::string header;
  WriteRtfHeader(next, header);
  EXPECT_NE(header.find("{\\f5\\fswiss\\fcharset0 Arial;}"), std::string::npos);
}

TEST_F(OutputFontCommand, CancelOrAWrongFileLeavesTheSettingsAsTheyWere) {
  const std::string document = Document("{\\f5\\fswiss\\fcharset0 Arial;}");
  // The file dialog keeps the kind of paper chosen; after that, Cancel changes nothing.
  EXPECT_EQ(Run("ref.rtf", document, 0), -1);
  const std::string before = f.Read("Qib.ini");
  EXPECT_EQ(Run("ref.rtf", document, 0), -1);
  EXPECT_EQ(f.Read("Qib.ini"), before);
  auto storedFonts = [&] {
    RichTextFonts stored;
    const int height = GetRichTextFonts(f.folders.settingsFile, stored);
    return std::to_string(height) + stored.character + stored.multibyteCharacter + stored.greekCharacter;
  };
  const std::string fontsBefore = storedFonts();
  EXPECT_EQ(Run("ref.txt", document, 1), -1);
  EXPECT_EQ(Run("empty.rtf", "", 1), -1);  // no such file
  EXPECT_EQ(Run("plain.rtf", "{\\rtf1 x}", 1), -1);
  EXPECT_EQ(storedFonts(), fontsBefore);
  testing::ExpectMessages(f.boxes, {kMsgNotRichText, kMsgCannotOpenFile, kMsgNotRichText});
}

}  // namespace
}  // namespace qib
