// A real word processor reads the papers the RTF citation pass writes: the marks
// replaced, the list before the last brace or in a separate file, a Japanese
// record in Japanese, Japanese notes of marks in a paper LibreOffice wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/rtfwriter.h"
#include "platform/codepage.h"
#include "tests/citation/citation_fixture.h"
#include "tests/office_convert.h"

namespace qib {
namespace {

using testing::CitationFixture;

const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}{\\info{\\title #2}}\\pard\\plain ";

class RtfOffice : public ::testing::Test {
 protected:
  RtfOffice() {
    testing::UseFnum(f.Format());
    f.hooks.outputFonts = [](WindowHandle, OutputFontDialogData&) { return 1; };
    // Record 6, in Japanese.
    testing::Add(f.db, {{kFieldAuthors, u"山田太郎"}, {kFieldTitle, u"表の研究"}, {kFieldSource, u"日本医事新報 12:45-67"},
                        {kFieldYear, u"1985"}});
    soffice = testing::FindProgram("soffice");
  }
  std::u16string Text(const std::string& name) {
    bool ok = false;
    std::string text = testing::ConvertWithOffice(soffice, f.dir.Native(name), f.dir.Native("out"),
                                                  f.dir.Native("profile"), ok);
    EXPECT_TRUE(ok) << name;
    return DecodeUtf8(text);
  }
  CitationFixture f;
  std::string soffice;
};

TEST_F(RtfOffice, WordProcessorReadsTheProcessedPapers) {
  ASSERT_FALSE(soffice.empty()) << "soffice is missing: scripts/setup installs libreoffice-writer-nogui";
  // Japanese text around the marks, written as hex escapes.
  f.Run("p.rtf", kHead + "See [#3], [#1] and \\'95\\'5c[#6].\\par}");
  ASSERT_TRUE(f.Exists("p2.rtf"));
  std::u16string inPaper = Text("p2.rtf");
  EXPECT_NE(inPaper.find(u"See [1,2] and 表[3]."), std::u16string::npos) << ToUtf8(inPaper);
  EXPECT_NE(inPaper.find(u"REFERENCES"), std::u16string::npos);
  EXPECT_NE(inPaper.find(u"1.\t Lee S: Gamma. Cell 7:100-110,2001"), std::u16string::npos) << ToUtf8(inPaper);
  EXPECT_NE(inPaper.find(u"2.\t Smith J: Alpha. J Biol 12:1-5,1990"), std::u16string::npos);
  EXPECT_NE(inPaper.find(u"3.\t 山田太郎: 表の研究. 日本医事新報 12:45-67,1985"), std::u16string::npos);
  EXPECT_EQ(inPaper.find(u"#2"), std::u16string::npos);  // the information block is no text

  CitationFixture& g = f;
  g.choose = [](MakeListDialogData& d) { d.separateList = true; };
  g.boxes.Answer(kIdYes);  // replace the processed paper of the first run
  f.Run("p.rtf", kHead + "See [#3], [#1].\\par}");
  std::u16string apart = Text("p2.rtf");
  EXPECT_NE(apart.find(u"See [1,2]."), std::u16string::npos) << ToUtf8(apart);
  EXPECT_EQ(apart.find(u"REFERENCES"), std::u16string::npos);
}

// A paper LibreOffice wrote (fonts f0-f7) while the settings hold the multibyte
// font of an earlier Word paper (f11): the processed paper's font table gains
// that font under a free number, so the record's Japanese and Greek read as
// themselves.
TEST_F(RtfOffice, FontsOfTheInsertedTextAreDefinedInALibreOfficePaper) {
  ASSERT_FALSE(soffice.empty()) << "soffice is missing: scripts/setup installs libreoffice-writer-nogui";
  RichTextFonts fonts;
  fonts.character = RtfWriterState{}.latinEntry;
  fonts.greekCharacter = RtfWriterState{}.greekEntry;
  const std::string mincho = "\\fbidi \\froman\\fcharset128\\fprq1 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}";
  fonts.multibyteCharacter = "{\\f11" + mincho;
  ASSERT_EQ(SaveRichTextFonts(f.folders.settingsFile, fonts, 12), 0);
  // Record 7: Japanese with Greek letters.
  testing::Add(f.db, {{kFieldAuthors, u"鈴木一郎"}, {kFieldTitle, u"β-カテニンとαヘリックス"},
                      {kFieldSource, u"生化学 8:1-9"}, {kFieldYear, u"2004"}});
  std::string paper = testing::ReadBytes(std::string(QIB_REAL_DATA) + "/rtf/jabref__RtfImporterTest1.rtf");
  const std::size_t hello = paper.find("Hello, World!");
  ASSERT_NE(hello, std::string::npos);
  paper.insert(hello + 13, " See [#7].");
  f.Run("p.rtf", paper);
  ASSERT_TRUE(f.Exists("p2.rtf"));
  const std::string out = f.Read("p2.rtf");
  // The paper's own table, then the font it lacked.
  const std::string table = paper.substr(paper.find("{\\fonttbl"), paper.find("FreeSans;}") + 10 - paper.find("{\\fonttbl"));
  EXPECT_NE(out.find(table + "{\\f8" + mincho + "}"), std::string::npos) << out.substr(0, 800);
  EXPECT_EQ(out.find("\\f11"), std::string::npos);
  const std::u16string text = Text("p2.rtf");
  EXPECT_NE(text.find(u"Hello, World! See [1]."), std::u16string::npos) << ToUtf8(text);
  EXPECT_NE(text.find(u"鈴木一郎: β-カテニンとαヘリックス. 生化学 8:1-9,2004"), std::u16string::npos) << ToUtf8(text);
}

// LibreOffice writes the Japanese of a paper as Unicode words. Its own paper,
// with notes in Japanese inside the marks, processed and read back by it: the
// numbers stand where the marks stood, the text around them stays, and nothing
// of the notes is left.
TEST_F(RtfOffice, JapaneseNotesInsideMarksOfALibreOfficePaperGoWithTheMarks) {
  ASSERT_FALSE(soffice.empty()) << "soffice is missing: scripts/setup installs libreoffice-writer-nogui";
  // Record 7, whose authors are none of the notes' names.
  testing::Add(f.db, {{kFieldAuthors, u"佐藤花子"}, {kFieldTitle, u"方法の研究"}, {kFieldSource, u"医学 3:1-9"},
                      {kFieldYear, u"1998"}});
  testing::WriteBytes(f.dir.Native("written.txt"), "がある[#3 著者, 2009]。\n方法[#7 田中, 1998]と\n");
  ASSERT_EQ(testing::RunProgram({soffice, "-env:UserInstallation=file://" + f.dir.Native("profile"), "--headless",
                                 "--infilter=Text (encoded):UTF8", "--convert-to", "rtf", "--outdir",
                                 f.dir.Native("written"), f.dir.Native("written.txt")}),
            0);
  const std::string paper = f.Read("written/written.rtf");
  ASSERT_NE(paper.find("\\u33879"), std::string::npos) << paper;  // 著 as LibreOffice writes it
  f.Run("p.rtf", paper);
  ASSERT_TRUE(f.Exists("p2.rtf"));
  const std::u16string text = Text("p2.rtf");
  if (getenv("QIB_SHOW_RTF")) printf("%s\n", ToUtf8(text).c_str());
  EXPECT_NE(text.find(u"がある[1]。\n方法[2]と"), std::u16string::npos) << ToUtf8(text);
  for (const std::u16string note : {u"著者", u"田中", u"2009", u"?"}) {
    EXPECT_EQ(text.find(note), std::u16string::npos) << ToUtf8(note) << "\n" << ToUtf8(text);
  }
  EXPECT_NE(text.find(u"2.\t 佐藤花子: 方法の研究. 医学 3:1-9,1998"), std::u16string::npos) << ToUtf8(text);
  EXPECT_NE(f.Read("p2.log").find(EncodeAnsi(u"[#3 著者, 2009] => [1]\r\n[#7 田中, 1998] => [2]\r\n")),
            std::string::npos);
}

// LibreOffice names in its stylesheet an Asian font past its table's end (its
// table ends before the number "\dbch\afN" of its "Normal" style). A Japanese
// paper it wrote, processed and read back by it: the fonts the pass adds take
// other numbers, so the body's Asian font stays what LibreOffice made of the
// paper's own words and does not become the record's Japanese font.
TEST_F(RtfOffice, TheBodyOfALibreOfficePaperKeepsItsAsianFont) {
  ASSERT_FALSE(soffice.empty()) << "soffice is missing: scripts/setup installs libreoffice-writer-nogui";
  testing::WriteBytes(f.dir.Native("written.html"),
                      "<html><head><meta charset=\"utf-8\"></head><body><p>これは日本語の本文です[#6]。</p>"
                      "<p>次の段落も日本語です。</p></body></html>\n");
  ASSERT_EQ(testing::RunProgram({soffice, "-env:UserInstallation=file://" + f.dir.Native("profile"), "--headless",
                                 "--infilter=HTML (StarWriter)", "--convert-to", "rtf", "--outdir",
                                 f.dir.Native("written"), f.dir.Native("written.html")}),
            0);
  const std::string paper = f.Read("written/written.rtf");
  // The numbers the paper names past its table.
  const std::size_t tableEnd = paper.find("}}", paper.find("{\\fonttbl"));
  ASSERT_NE(tableEnd, std::string::npos) << paper;
  std::vector<std::string> past;
  for (std::size_t at = paper.find("\\af", tableEnd); at != std::string::npos; at = paper.find("\\af", at + 3)) {
    std::size_t end = at + 3;
    while (end < paper.size() && paper[end] >= '0' && paper[end] <= '9') ++end;
    const std::string number = paper.substr(at + 3, end - at - 3);
    if (!number.empty() && paper.find("{\\f" + number + "\\") > tableEnd) past.push_back(number);
  }
  ASSERT_FALSE(past.empty()) << paper.substr(0, 1500);
  f.Run("p.rtf", paper);
  ASSERT_TRUE(f.Exists("p2.rtf"));
  const std::string out = f.Read("p2.rtf");
  for (const std::string& number : past) {
    EXPECT_EQ(out.find("{\\f" + number + "\\"), std::string::npos) << number << "\n" << out.substr(0, 1500);
  }
  // LibreOffice's reading of the body's Asian font (that of its default style),
  // in the paper as it wrote it and in the processed paper.
  auto asianFont = [&](const std::string& folder, const std::string& name) {
    EXPECT_EQ(testing::RunProgram({soffice, "-env:UserInstallation=file://" + f.dir.Native("profile"), "--headless",
                                   "--convert-to", "fodt", "--outdir", f.dir.Native(folder), f.dir.Native(name)}),
              0);
    const std::string base = name.substr(name.find_last_of('/') + 1);
    const std::string xml = f.Read(folder + "/" + base.substr(0, base.find('.')) + ".fodt");
    const std::size_t standard = xml.find("<style:style style:name=\"Standard\"");
    EXPECT_NE(standard, std::string::npos) << xml;
    if (standard == std::string::npos) return std::string();
    const std::string style = xml.substr(standard, xml.find("</style:style>", standard) - standard);
    const std::string key = "style:font-name-asian=\"";
    const std::size_t at = style.find(key);
    if (at == std::string::npos) return std::string();
    return style.substr(at + key.size(), style.find('"', at + key.size()) - at - key.size());
  };
  const std::string written = asianFont("readWritten", "written/written.rtf");
  const std::string processed = asianFont("readProcessed", "p2.rtf");
  if (getenv("QIB_SHOW_RTF")) {
    printf("Asian font of the body: \"%s\" as written, \"%s\" processed\n", written.c_str(), processed.c_str());
  }
  EXPECT_EQ(processed, written);
  EXPECT_EQ(processed.find(ToUtf8(u"ＭＳ 明朝")), std::string::npos) << processed;
  const std::u16string text = Text("p2.rtf");
  EXPECT_NE(text.find(u"これは日本語の本文です[1]。"), std::u16string::npos) << ToUtf8(text);
  EXPECT_NE(text.find(u"1.\t 山田太郎: 表の研究. 日本医事新報 12:45-67,1985"), std::u16string::npos) << ToUtf8(text);
}

// A Word paper with a pair of font tables ("{\\upr{\\fonttbl ...}{\\*\\ud{\\fonttbl ...}}}"):
// LibreOffice reads the second table, so the Japanese font the record is
// written in joins both tables under one number, and the record's Japanese reads
// as itself.
TEST_F(RtfOffice, AJapaneseRecordReadsWholeInAWordPaperWithTwoFontTables) {
  ASSERT_FALSE(soffice.empty()) << "soffice is missing: scripts/setup installs libreoffice-writer-nogui";
  std::string paper = testing::ReadBytes(std::string(QIB_REAL_DATA) + "/rtf/rtfparserkit__testUpr.rtf");
  const std::size_t title = paper.find("End User License Agreement");
  ASSERT_NE(title, std::string::npos);
  paper.insert(title + 26, " See [#6].");
  f.Run("p.rtf", paper);
  ASSERT_TRUE(f.Exists("p2.rtf"));
  // Both tables end with the Mincho font under the lowest free number, the
  // second as Word writes its names.
  const std::string out = f.Read("p2.rtf");
  const std::string mincho = "{\\f1\\froman\\fcharset128\\fprq1 ";
  EXPECT_NE(out.find(mincho + "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}{\\*\\ud"),
            std::string::npos)
      << out.substr(0, 4000);
  EXPECT_NE(out.find("Times New Roman;}" + mincho +
                     "\\uc2\\u-211 \\'82\\'6c\\u-205 \\'82\\'72 \\u26126 \\'96\\'be\\u26397 \\'92\\'a9;}}}}"),
            std::string::npos)
      << out.substr(0, 4000);
  const std::u16string text = Text("p2.rtf");
  EXPECT_NE(text.find(u"End User License Agreement See [1]."), std::u16string::npos) << ToUtf8(text);
  EXPECT_NE(text.find(u"1.\t 山田太郎: 表の研究. 日本医事新報 12:45-67,1985"), std::u16string::npos) << ToUtf8(text);
}

}  // namespace
}  // namespace qib
