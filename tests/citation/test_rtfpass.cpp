// Reference lists of RTF papers: marks replaced in place as font groups, the list
// before the paper's last brace or in a separate file, the log, escaped brackets,
// group braces and control words inside marks, Japanese text in hex escapes, and
// papers the reader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "citation/rtfpass.h"
#include "citation/rtfreader.h"
#include "platform/codepage.h"
#include "tests/citation/citation_fixture.h"

namespace qib {
namespace {

using testing::CitationFixture;
using testing::LogHeader;
using testing::MessageText;

const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}{\\info{\\title #2}}\\pard\\plain ";
const std::string kPaper = kHead + "See [#3], [#1]\\par}";

// A fixture run with F-num whose output-font dialog answers OK.
class RtfRun {
 public:
  RtfRun() {
    testing::UseFnum(f.Format());
    f.hooks.outputFonts = [this](WindowHandle, OutputFontDialogData& data) {
      ++fontDialogs;
      (void)data;
      return fontAnswer;
    };
  }
  std::string Run(const std::string& paper, bool separate = false) {
    f.choose = [separate](MakeListDialogData& d) { d.separateList = separate; };
    f.Run("p.rtf", paper);
    last = f.Exists("p2.rtf") ? f.Read("p2.rtf") : std::string();
    if (getenv("QIB_SHOW_RTF")) printf("%s\n", last.c_str());
    return last;
  }
  // Everything the reader passes on as visible text.
  static std::string Visible(const std::string& rtf, int* result = nullptr) {
    std::string text;
    RtfReader reader(rtf, [&](unsigned char b, int64_t, int64_t) {
      text.push_back(static_cast<char>(b));
      return 0;
    });
    const int r = reader.ParseRtf();
    if (result != nullptr) *result = r;
    return text;
  }

  CitationFixture f;
  std::string last;
  int fontAnswer = 1;
  int fontDialogs = 0;
};

TEST(RtfCitationPass, MarksAreReplacedInPlaceAndTheListGoesBeforeTheLastBrace) {
  RtfRun run;
  const std::string out = run.Run(kPaper);
  ASSERT_FALSE(out.empty());
  // The paper's font table gains the multibyte output font it lacks, under the
  // next free number; its own entry stays first.
  std::string prefix = kHead + "See ";
  prefix.insert(prefix.find("}}{\\info") + 1, "{\\f1\\froman\\fcharset128\\fprq1 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}");
  ASSERT_EQ(out.substr(0, prefix.size()), prefix);
  const std::string marks = "{\\loch\\f0 [1,}{\\loch\\f0 2]}\\par";
  EXPECT_EQ(out.substr(prefix.size(), marks.size()), marks);
  EXPECT_NE(out.find("{\\pard\\plain \\f0\\fs24 \\fi-440\\li440"), std::string::npos);
  EXPECT_TRUE(out.ends_with("}}"));
  int parsed = 1;
  const std::string visible = RtfRun::Visible(out, &parsed);
  EXPECT_EQ(parsed, kRtfParseOk);
  EXPECT_NE(out.find("{\\title #2}"), std::string::npos);  // the information block is untouched
  EXPECT_NE(visible.find("See [1,2]\n"), std::string::npos);
  EXPECT_NE(visible.find("REFERENCES"), std::string::npos);
  EXPECT_NE(visible.find("1.\t Lee S: Gamma. Cell 7:100-110,2001\n"), std::string::npos);
  EXPECT_NE(visible.find("2.\t Smith J: Alpha. J Biol 12:1-5,1990\n"), std::string::npos);
  EXPECT_EQ(run.f.Read("p2.log"), LogHeader(run.f, "p.rtf", "p2.rtf") + "[#3] => [1,\r\n[#1] => 2]\r\n");
  EXPECT_EQ(run.f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
  EXPECT_EQ(run.fontDialogs, 1);
  EXPECT_EQ(run.f.Read("p.rtf"), kPaper);
}

TEST(RtfCitationPass, SeparateListLeavesThePaperItsOwnClosingBraces) {
  RtfRun run;
  const std::string out = run.Run(kPaper + "\r\n", true);
  EXPECT_TRUE(out.ends_with("\\par}\r\n"));
  EXPECT_EQ(out.find("\\pard\\plain \\f0"), std::string::npos);
  const std::string list = run.f.Read("p2.txt");
  EXPECT_NE(list.find("Lee S: Gamma. Cell 7:100-110,2001"), std::string::npos);
  EXPECT_NE(list.find("Smith J: Alpha. J Biol 12:1-5,1990"), std::string::npos);
  EXPECT_EQ(run.f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
  // A numbered text with the list apart asks for no fonts.
  EXPECT_EQ(run.fontDialogs, 0);
}

TEST(RtfCitationPass, ProblemsAndSuperscript) {
  {
    RtfRun run;
    const std::string out = run.Run(kHead + "See [#99] and [#1].\\par}");
    EXPECT_NE(out.find("See [record out of range]#99 and {\\loch\\f0 [1]}."), std::string::npos);
    EXPECT_EQ(run.f.Messages(), (std::vector<std::u16string>{MessageText(kMsgBadCitations)}));
  }
  {
    RtfRun run;
    run.f.Format().Text.NumberType = 1;
    run.f.Format().Text.CiteOption = 1;
    const std::string out = run.Run(kHead + "See [#3].\\par}");
    EXPECT_NE(out.find("See {\\super {\\loch\\f0 1}}."), std::string::npos);
  }
}

TEST(RtfCitationPass, EscapedBracesAreReplacedWholeWhenBracesAreBrackets) {
  for (const std::string text : {"See \\{#3\\}.", "See \\'7b#3\\'7d."}) {
    RtfRun run;
    WriteProfileString(u"ClipboardOption", u"UseParenthesis", u"1", run.f.folders.settingsFile);
    WriteProfileString(u"ClipboardOption", u"WriteNumberMode", u"1", run.f.folders.settingsFile);
    const std::string out = run.Run(kHead + text + "\\par}");
    EXPECT_NE(out.find("See {\\loch\\f0 [1]}."), std::string::npos) << text << "\n" << out;
    int parsed = 1;
    RtfRun::Visible(out, &parsed);
    EXPECT_EQ(parsed, kRtfParseOk) << text;
  }
}

TEST(RtfCitationPass, GroupBracesAndControlWordsInsideMarksAreKept) {
  struct Case {
    std::string text;
    std::string visible;
  } cases[] = {
      {"See [#{\\b 3}] now.", "See [1] now."},
      {"See {\\b [#3],} [#1] now.", "See [1,2] now."},
  };
  for (const Case& c : cases) {
    RtfRun run;
    const std::string out = run.Run(kHead + c.text + "\\par}");
    int parsed = 1;
    const std::string visible = RtfRun::Visible(out, &parsed);
    EXPECT_EQ(parsed, kRtfParseOk) << c.text << "\n" << out;
    EXPECT_NE(visible.find(c.visible), std::string::npos) << c.text << "\n" << visible;
    EXPECT_NE(out.find("\\b"), std::string::npos) << c.text;
  }
}

TEST(RtfCitationPass, MarkAfterJapaneseTextInHexEscapesIsFoundAtItsBytes) {
  RtfRun run;
  // "あ" (82 A0) and "い" (82 A2) as escapes, then the mark.
  const std::string out = run.Run(kHead + "\\'82\\'a0\\'82\\'a2[#3]\\'82\\'a0\\par}");
  EXPECT_NE(out.find("\\'82\\'a0\\'82\\'a2{\\loch\\f0 [1]}\\'82\\'a0\\par"), std::string::npos) << out;
}

// LibreOffice writes every Japanese character as "\uN" with a one-byte fallback
// ("\'3f" or "?"), in groups of their own between the Latin runs of a mark.
TEST(RtfCitationPass, JapaneseUnicodeWordsInsideAMarkGoWithTheMark) {
  const std::string head =
      "{\\rtf1\\ansi\\ansicpg932\\uc1\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
      "{\\f1\\fnil\\fcharset128 MS Mincho;}}\\pard\\plain ";
  // がある[#3 著者, 2009]。 / 方法[#1 田中, 1998]と
  const std::string first =
      "{\\dbch\n\\u12364\\'3f\\u12354\\'3f\\u12427\\'3f}{\\loch\n[#3 }{\\dbch\n\\u33879\\'3f\\u32773\\'3f}"
      "{\\loch\n, 2009]}{\\dbch\n\\u12290\\'3f}\n\\par ";
  const std::string second =
      "{\\dbch \\u26041?\\u27861?}{\\loch [#1 }{\\dbch \\u30000?\\u20013?}{\\loch , 1998]}{\\dbch \\u12392?}\\par }";
  RtfRun run;
  const std::string out = run.Run(head + first + second);
  ASSERT_FALSE(out.empty());
  // The notes go with their marks; the text around them, the groups and the
  // other control words stay.
  for (const char* note : {"\\u33879", "\\u32773", "\\u30000", "\\u20013"}) {
    EXPECT_EQ(out.find(note), std::string::npos) << note << "\n" << out;
  }
  EXPECT_NE(out.find("{\\dbch\n\\u12364\\'3f\\u12354\\'3f\\u12427\\'3f}{\\loch\n{\\loch\\f0 [1]}}{\\dbch\n}"
                     "{\\loch\n}{\\dbch\n\\u12290\\'3f}\n\\par "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("{\\dbch \\u26041?\\u27861?}{\\loch {\\loch\\f0 [2]}}{\\dbch }{\\loch }{\\dbch \\u12392?}\\par "),
            std::string::npos)
      << out;
  int parsed = 1;
  RtfRun::Visible(out, &parsed);
  EXPECT_EQ(parsed, kRtfParseOk);
  // The log writes the marks' Japanese as itself.
  EXPECT_EQ(run.f.Read("p2.log"), LogHeader(run.f, "p.rtf", "p2.rtf") +
                                      EncodeAnsi(u"[#3 著者, 2009] => [1]\r\n[#1 田中, 1998] => [2]\r\n"));
  EXPECT_EQ(run.f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
}

// A Unicode word of an ASCII character is that character to the scanner: a mark
// and a database name written that way are read as such, and the whole words go
// with the mark.
TEST(RtfCitationPass, MarkWrittenInUnicodeWordsIsReadAsAMark) {
  RtfRun run;
  const std::string out = run.Run(kHead + "See \\u91?\\u60?\\u81?db>#3] now.\\par}");
  EXPECT_NE(out.find("See {\\loch\\f0 [1]} now."), std::string::npos) << out;
  EXPECT_EQ(run.f.Read("p2.log"), LogHeader(run.f, "p.rtf", "p2.rtf") + "[<Qdb>#3] => [1]\r\n");
}

TEST(RtfCitationPass, RefusedPapersLeaveNoOutputs) {
  struct Case {
    std::string paper;
    int message;
  } cases[] = {
      {"{\\rtf1 {\\fonttbl{\\f0\\fcharset0 T;}} See [#1] \\par", kMsgNotRichText},  // a group left open
      {"{\\rtf1 See [#1]\\par}", kMsgNotRichText},                                  // no font table
      {"{\\rtf1 {\\fonttbl{\\f0\\fcharset0 T;}} See [#1]\\'4g\\par}", kMsgNotRichText},  // a bad hex digit
      {"{\\rtf1 {\\fonttbl{\\f0\\fcharset0 T;}} See [#1]}}", kMsgNotRichText},      // closed once too often
      {kHead + "No marks here.\\par}", kMsgNoCitationNumbers},
      {"", kMsgCannotOpenFile},
  };
  for (const Case& c : cases) {
    RtfRun run;
    run.Run(c.paper);
    EXPECT_FALSE(run.f.Exists("p2.rtf")) << c.paper;
    EXPECT_FALSE(run.f.Exists("p2.log")) << c.paper;
    EXPECT_EQ(run.f.Messages(), (std::vector<std::u16string>{MessageText(c.message)})) << c.paper;
  }
}

// Without any closing brace there is no place for the list: the run ends before
// the font table is read, with no output and no message.
TEST(RtfCitationPass, PaperWithoutAnyClosingBraceEndsTheRunWithoutOutputOrMessage) {
  for (const std::string paper : {"{\\rtf1\\ansi {\\fonttbl{\\f0\\fcharset0 T; See [#1]\\par", "{\\rtf1 See [#1]\\par"}) {
    RtfRun run;
    run.Run(paper);
    EXPECT_FALSE(run.f.Exists("p2.rtf")) << paper;
    EXPECT_FALSE(run.f.Exists("p2.log")) << paper;
    EXPECT_TRUE(run.f.Messages().empty()) << paper;
    EXPECT_EQ(run.fontDialogs, 0) << paper;
    EXPECT_EQ(run.f.Read("p.rtf"), paper);
  }
}

TEST(RtfCitationPass, CancelledFontChoiceEndsTheRunWithNothingWritten) {
  RtfRun run;
  run.fontAnswer = 0;
  run.Run(kPaper);
  EXPECT_FALSE(run.f.Exists("p2.rtf"));
  EXPECT_TRUE(run.f.Messages().empty());
}

TEST(RtfCitationPass, HostilePapersEndCleanly) {
  std::string nested = kHead + std::string(100000, '{') + "[#1]" + std::string(100000, '}') + "\\par}";
  std::string longWord = kHead + "\\" + std::string(1 << 20, 'w') + " [#1]\\par}";
  std::string binPastEnd = kHead + "[#1] \\bin999999 x}";
  for (const std::string& paper : {nested, longWord, binPastEnd}) {
    RtfRun run;
    run.Run(paper);
  }
  RtfRun deep;
  const std::string out = deep.Run(nested);
  int parsed = 1;
  RtfRun::Visible(out, &parsed);
  EXPECT_EQ(parsed, kRtfParseOk);
}

}  // namespace
}  // namespace qib
