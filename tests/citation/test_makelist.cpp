// The reference-list run end to end: papers in, processed papers, lists and logs
// out, byte for byte, through MakeCitationList with scripted dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/codepage.h"
#include "tests/citation/citation_fixture.h"

namespace qib {
namespace {

using testing::CitationFixture;
using testing::LogHeader;
using testing::MessageText;

const std::string kNumPaper = "A #3 and [#1 Smith, 1990], #2#4. B ##5 C #3.\r\n";
const std::string kNumList =
    "\r\n\r\n\r\nREFERENCES\r\n1. Lee S: Gamma. Cell 7:100-110,2001\r\n2. Smith J: Alpha. J Biol 12:1-5,1990\r\n"
    "3. Brown K: Beta. J Chem 3:10-20,1995\r\n4. Kim H: Delta. Nature 1:1-2,2003\r\n";
const std::string kNumLog = "#3 => [1]\r\n[#1 Smith, 1990] => [2-\r\n#2 => \r\n#4 => 4]\r\n#3 => [1]\r\n";

TEST(MakeCitationList, NumberedPlainTextPaper) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Run("paper.txt", kNumPaper);
  EXPECT_EQ(f.Read("paper2.txt"), "A [1] and [2-4]. B #5 C [1].\r\n" + kNumList);
  EXPECT_EQ(f.Read("paper2.log"), LogHeader(f, "paper.txt", "paper2.txt") + kNumLog);
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
  EXPECT_EQ(f.Read("paper.txt"), kNumPaper);
  EXPECT_FALSE(f.Exists("paper3.txt"));
}

TEST(MakeCitationList, Utf16PaperWithMarkGivesUtf16Outputs) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.choose = [](MakeListDialogData& d) { d.separateList = true; };
  f.Run("paper.txt", testing::Utf16Bytes(kNumPaper), 1);
  EXPECT_EQ(f.Read("paper2.txt"), testing::Utf16Bytes("A [1] and [2-4]. B #5 C [1].\r\n"));
  EXPECT_EQ(f.listFileName, u"paper3.txt");
  EXPECT_EQ(f.listFileEncoding, kOutputUtf16);
  // The separate list has no line heads before its title.
  EXPECT_EQ(f.Read("paper3.txt"), testing::Utf16Bytes(kNumList.substr(6)));
  EXPECT_EQ(f.Read("paper2.log"), testing::Utf16Bytes(LogHeader(f, "paper.txt", "paper2.txt") + kNumLog));
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
}

TEST(MakeCitationList, Utf16ChosenForAnAnsiPaperGivesAnsiOutputs) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Run("paper.txt", kNumPaper, 1);
  EXPECT_EQ(f.Read("paper2.txt"), "A [1] and [2-4]. B #5 C [1].\r\n" + kNumList);
  EXPECT_EQ(f.Read("paper2.log"), LogHeader(f, "paper.txt", "paper2.txt") + kNumLog);
}

// A paper written in UTF-8 and the same paper in Shift-JIS: the marks right after
// a hiragana, a katakana, a kanji, "。" and "、" are all taken (the last byte of
// each of those characters in UTF-8 is a Shift-JIS lead byte), and the processed
// paper, the list and the log are the same texts, each in the paper's own
// encoding. The UTF-8 paper keeps an accented name and a character beyond the
// BMP; the Shift-JIS paper has no form for them. Each run starts from a choice a
// user can leave behind (UTF-16 from an export, ASCII or UTF-8 from an import,
// Shift-JIS) and confirms the paper dialog with its box as it starts: the
// two-entry box shows UTF-16 or else Shift-JIS, and that is what the run uses.
// The plain-text paper in UTF-16 with its mark is read as UTF-16 under the
// UTF-16 choice.
TEST(MakeCitationList, PaperInUtf8AndInShiftJisGivesTheSameTextsInItsOwnEncoding) {
  struct Case {
    const char* name;
    bool latex;
    std::string paper;      // UTF-8 source form
    std::string processed;  // the processed paper (UTF-8 source form)
    std::string list;       // the separate list (empty: none)
    std::string log;        // the log's citation lines
  };
  const std::string plainPaper =
      "研究です[#1 田中, 1998]。#2 とか#3 の字#4 😀#2 Ç テキスト#3 は、#1.\r\n";
  const std::string plainList =
      "\r\n\r\n\r\nREFERENCES\r\n1. Smith J: Alpha. J Biol 12:1-5,1990\r\n"
      "2. Clarençon F: Beta. J Chem 3:10-20,1995\r\n3. Lee S: Gamma. Cell 7:100-110,2001\r\n"
      "4. 田中太郎: 日本語の題. 医学 1:1-2,2003\r\n";
  const std::string texPaper =
      "\\documentclass{article}\r\n\\begin{document}\r\n日本語です\\cite{Qdb:1}。\\cite{Qdb:2}と字\\cite{Qdb:4}、"
      "テキスト\\cite{Qdb:1}.\r\n\\end{document}\r\n";
  const Case cases[] = {
      {"plain", false, plainPaper,
       "研究です[1]。[2] とか[3] の字[4] 😀[2] Ç テキスト[3] は、[1].\r\n" + plainList, "",
       "[#1 田中, 1998] => [1]\r\n#2 => [2]\r\n#3 => [3]\r\n#4 => [4]\r\n#2 => [2]\r\n#3 => [3]\r\n#1 => [1]\r\n"},
      {"latex", true, texPaper,
       "\\documentclass{article}\r\n\\begin{document}\r\n日本語です(Smith J, 1990)。(Claren\\c{c}on F, 1995)と字(田中太郎, "
       "2003)、テキスト(Smith J, 1990).\r\n\\input{paper2.txt} \\par\r\n\\end{document}\r\n",
       "\\noindent  REFERENCES\\par  \r\n\\begin{list}{}{}\r\n"
       "\\item[] Smith J: Alpha. J Biol 12:1-5,1990\\par  \\par \r\n"
       "\\item[] Claren\\c{c}on F: Beta. J Chem 3:10-20,1995\\par  \\par \r\n"
       "\\item[] 田中太郎: 日本語の題. 医学 1:1-2,2003\\par  \\par \r\n\\end{list}\r\n",
       "{Qdb:1} => (Smith J, 1990)\r\n{Qdb:2} => (Claren\\c{c}on F, 1995)\r\n{Qdb:4} => (田中太郎, 2003)\r\n"
       "{Qdb:1} => (Smith J, 1990)\r\n"},
  };
  struct Encoding {
    const char* name;
    std::string (*encode)(std::string_view);
    bool utf16;  // read as UTF-16: a plain-text paper under the UTF-16 choice only
  };
  const Encoding encodings[] = {
      {"utf8", [](std::string_view t) { return std::string(t); }, false},
      {"utf8 with mark", [](std::string_view t) { return "\xEF\xBB\xBF" + std::string(t); }, false},
      // A Latin-1 "é" pasted into the paper's first sentence: it is copied through
      // as it stands, and the rest still reads as UTF-8.
      {"utf8 with a stray byte",
       [](std::string_view t) {
         std::string s(t);
         if (const size_t at = s.find("です"); at != std::string::npos) s.insert(at + 3, "\xE9");
         return s;
       },
       false},
      {"shift-jis", [](std::string_view t) { return EncodeAnsi(FromUtf8(t)); }, false},
      {"utf16 with mark", testing::Utf16Bytes, true},
  };
  struct Choice {
    const char* name;
    TextEncoding held;      // left in force by an earlier dialog
    TextEncoding shown;     // what the paper dialog's box shows, and the run uses
  };
  const Choice choices[] = {
      {"shift-jis chosen", {kTextEncodingAnsi, false}, {kTextEncodingAnsi, false}},
      {"utf16 left by an export", {kTextEncodingUtf16, false}, {kTextEncodingUtf16, false}},
      {"ascii left by an import", {kTextEncodingAnsi, true}, {kTextEncodingAnsi, false}},
      {"utf8 left by an import", {kTextEncodingUtf8, false}, {kTextEncodingAnsi, false}},
  };
  for (const Case& c : cases) {
    CitationFixture f;
    testing::UseMixedScriptRecords(f, c.latex);
    const std::string ext = c.latex ? ".tex" : ".txt";
    for (const Choice& choice : choices) {
      for (const Encoding& e : encodings) {
        if (e.utf16 && (c.latex || choice.held.code != kTextEncodingUtf16)) continue;
        SCOPED_TRACE(std::string(c.name) + ", " + e.name + ", " + choice.name);
        f.boxes.ClearCalls();
        for (const std::string& out : {"paper2" + ext, std::string("paper2.txt"), std::string("paper2.log")})
          std::filesystem::remove(f.dir.Native(out));
        f.folders.textEncoding = choice.held;
        f.Run("paper" + ext, e.encode(c.paper), -1);  // the box as it starts
        EXPECT_EQ(f.Read("paper2" + ext), e.encode(c.processed));
        if (!c.list.empty()) {
          EXPECT_EQ(f.Read("paper2.txt"), e.encode(c.list));
        }
        EXPECT_EQ(f.Read("paper2.log"), e.encode(LogHeader(f, "paper" + ext, "paper2" + ext) + c.log));
        EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
        EXPECT_EQ(f.folders.textEncoding.code, choice.shown.code);
        EXPECT_EQ(f.folders.textEncoding.ascii, choice.shown.ascii);
      }
    }
  }
}

// A paper that starts with the UTF-8 mark is read as UTF-8 even where one stray
// byte keeps it from being well-formed: the stray byte is copied as it stands,
// and a mark with a Japanese note after it is replaced. The UTF-8 choice an
// import left behind is one the paper dialog's box cannot show: confirming the
// dialog puts the entry it shows, Shift-JIS, in force.
TEST(MakeCitationList, Utf8MarkedPaperIsReadAsUtf8AndKeepsAStrayByte) {
  const std::string cases[] = {"paper.txt", "paper.tex"};
  for (const std::string& paper : cases) {
    SCOPED_TRACE(paper);
    CitationFixture f;
    testing::UseFnum(f.Format());
    testing::Edit(f.db, 4, {{kFieldAuthors, u"田中太郎"}});
    f.folders.textEncoding = TextEncoding{kTextEncodingUtf8, false};
    const bool latex = paper.ends_with(".tex");
    const std::string text = latex ? "\xEF\xBB\xBF" "caf\xE9 です\\cite{Qdb:4}.\\end{document}\r\n"
                                   : "\xEF\xBB\xBF" "caf\xE9 です[#4 田中, 1998].\r\n";
    f.Run(paper, text, -1);
    const std::string processed = f.Read(latex ? "paper2.tex" : "paper2.txt");
    EXPECT_TRUE(processed.starts_with("\xEF\xBB\xBF" "caf\xE9 です[1].")) << processed;
    EXPECT_NE(processed.find(" 田中太郎: Delta."), std::string::npos) << processed;
    EXPECT_EQ(f.folders.textEncoding.code, kTextEncodingAnsi);
    EXPECT_FALSE(f.folders.textEncoding.ascii);
  }
}

const std::string kTexPaper =
    "\\documentclass{article}\r\n\\begin{document}\r\nText~\\cite{Qdb:1, Qdb:3} and \\cite{Qdb:2}.\r\n"
    "\\end{document}\r\n";

TEST(MakeCitationList, AuthorYearLatexPaper) {
  CitationFixture f;
  testing::UseFay(f.Format());
  f.Run("paper.tex", kTexPaper);
  EXPECT_EQ(f.Read("paper2.tex"),
            "\\documentclass{article}\r\n\\begin{document}\r\n"
            "Text(Smith J, 1990; Lee S, 2001) and (Brown K, 1995).\r\n\\par  \r\n\\par  \r\n\\par  \r\n"
            "\\noindent  REFERENCES\\par  \r\n\\begin{list}{}{}\r\n"
            "\\item[] Smith J: Alpha. J Biol 12:1-5,1990\\par  \\par \r\n"
            "\\item[] Lee S: Gamma. Cell 7:100-110,2001\\par  \\par \r\n"
            "\\item[] Brown K: Beta. J Chem 3:10-20,1995\\par  \\par \r\n"
            "\\end{list}\r\n\\end{document}\r\n");
  EXPECT_EQ(f.Read("paper2.log"), LogHeader(f, "paper.tex", "paper2.tex") +
                                      "{Qdb:1} => (Smith J, 1990; \r\n{Qdb:3} => Lee S, 2001)\r\n"
                                      "{Qdb:2} => (Brown K, 1995)\r\n");
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
  EXPECT_EQ(f.dialogSeen.commonHelpTopic, 421);
  EXPECT_TRUE(f.dialogSeen.thebibliographyEnabled);
}

TEST(MakeCitationList, Thebibliography) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  SetSlotText(f.Format().List.Command, u"A: T. S,Y\\n");
  f.choose = [](MakeListDialogData& d) { d.thebibliography = true; };
  const std::string paper = "\\begin{document}\r\nSee~\\cite{U1, U3}.\r\n\\end{document}\r\n";
  f.Run("paper.tex", paper);
  EXPECT_EQ(f.Read("paper2.tex"),
            "\\begin{document}\r\nSee~\\cite{U1, U3}.\r\n\\begin{thebibliography}{9}\r\n"
            "\\bibitem{U1} Smith J: Alpha. J Biol 12:1-5,1990\r\n\\bibitem{U3} Lee S: Gamma. Cell 7:100-110,2001\r\n"
            "\\end{thebibliography}\r\n\\end{document}\r\n");
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgBibliographyNumbering),
                                                       MessageText(kMsgReferenceListDone)}));
  // Once per program run.
  f.boxes.ClearCalls();
  f.Run("paper.tex", paper);
  f.boxes.Answer(kIdYes);
  EXPECT_EQ(f.Messages().back(), MessageText(kMsgReferenceListDone));
  EXPECT_EQ(f.session.thebibliographyRuns, 2);
}

struct ErrorCase {
  std::string paper;
  std::string processed;
  std::vector<int> messages;
};

TEST(MakeCitationList, ErrorCitations) {
  const ErrorCase cases[] = {
      {"X #99 and #5 and #0.\r\n",
       "X [record 99 out of range] and [record 5 deleted] and [number out of range].\r\n",
       {kMsgBadCitations}},
      {"See #1, #99 here. Then #2.",
       "See [1], [record 99 out of range] here. Then [2].\r\n\r\n\r\nREFERENCES\r\n"
       "1. Smith J: Alpha. J Biol 12:1-5,1990\r\n2. Brown K: Beta. J Chem 3:10-20,1995\r\n",
       {kMsgBadCitations, kMsgReferenceListDone}},
  };
  for (const ErrorCase& c : cases) {
    CitationFixture f;
    testing::UseFnum(f.Format());
    f.Run("paper.txt", c.paper);
    EXPECT_EQ(f.Read("paper2.txt"), c.processed) << c.paper;
    std::vector<std::u16string> expected;
    for (int m : c.messages) expected.push_back(MessageText(m));
    EXPECT_EQ(f.Messages(), expected) << c.paper;
  }
}

TEST(MakeCitationList, SameAuthorYearForDifferentRecordsIsWarned) {
  CitationFixture f;
  testing::Edit(f.db, 4, {{kFieldAuthors, u"Smith J"}, {kFieldYear, u"1990"}});
  testing::UseFay(f.Format());
  f.Run("paper.txt", "See [#1 a] and [#4 b]. Also [#1 x] and #1.\r\n");
  const std::string log = f.Read("paper2.log");
  EXPECT_TRUE(log.ends_with("\r\n[warnings]\r\nSame citation = Smith J, 1990\r\n\t#1, #4\r\n") ||
              log.ends_with("\r\n[warnings]\r\nSame citation = Smith J, 1990\r\n\t#4, #1\r\n"))
      << log;
  EXPECT_EQ(log.find("Same citation", log.find("Same citation") + 1), std::string::npos) << log;
  EXPECT_EQ(f.Messages().back(), MessageText(kMsgSameAuthorText));
}

// The log of a UTF-8 paper is read back as UTF-8: the warning names the Japanese
// author-year text as it was generated.
TEST(MakeCitationList, Utf8LogIsReadBackForItsWarnings) {
  CitationFixture f;
  testing::Edit(f.db, 1, {{kFieldAuthors, u"田中太郎"}});
  testing::Edit(f.db, 4, {{kFieldAuthors, u"田中太郎"}, {kFieldYear, u"1990"}});
  testing::UseFay(f.Format());
  f.Run("paper.txt", "田中の説[#1 a]と別の説[#4 b]。\r\n");
  const std::string log = f.Read("paper2.log");
  EXPECT_TRUE(log.ends_with("\r\n[warnings]\r\nSame citation = 田中太郎, 1990\r\n\t#1, #4\r\n") ||
              log.ends_with("\r\n[warnings]\r\nSame citation = 田中太郎, 1990\r\n\t#4, #1\r\n"))
      << log;
  EXPECT_EQ(f.Messages().back(), MessageText(kMsgSameAuthorText));
}

TEST(MakeCitationList, SameRecordCitedTwoWaysIsNoWarning) {
  CitationFixture f;
  testing::UseFay(f.Format());
  f.Run("paper.txt", "[#1 x] and #1.\r\n");
  EXPECT_EQ(f.Read("paper2.log").find("[warnings]"), std::string::npos);
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
}

TEST(MakeCitationList, OutputNames) {
  struct NameCase {
    std::u16string paper, processed, log, list;
  };
  const NameCase cases[] = {
      {u"/d/Paper.TEX", u"/d/Paper2.TEX", u"/d/Paper2.log", u"/d/Paper2.txt"},
      {u"/d/notes.txt", u"/d/notes2.txt", u"/d/notes2.log", u"/d/notes3.txt"},
      {u"/d/a.rtf", u"/d/a2.rtf", u"/d/a2.log", u"/d/a2.txt"},
      {u"/d/x.log", u"/d/x2.log", u"/d/x2.log", u"/d/x3.log"},
  };
  for (const NameCase& c : cases) {
    CitationOutputNames names;
    ASSERT_EQ(MakeCitationOutputNames(c.paper, names), 0);
    EXPECT_EQ(names.processed, c.processed);
    EXPECT_EQ(names.log, c.log);
    EXPECT_EQ(names.list, c.list);
  }
}

// Runs that end before any output is made leave the folder as it was.
TEST(MakeCitationList, RefusedRunsMakeNothing) {
  struct RefusedCase {
    std::string paper;
    std::string bytes;
    int message;
  };
  const RefusedCase cases[] = {
      {"x.log", "#1\r\n", kMsgDamagedFile},
      {"X.LOG", "#1\r\n", kMsgDamagedFile},
  };
  for (const RefusedCase& c : cases) {
    CitationFixture f;
    testing::UseFnum(f.Format());
    f.Run(c.paper, c.bytes);
    EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(c.message)})) << c.paper;
    EXPECT_EQ(f.Read(c.paper), c.bytes);
    EXPECT_EQ(f.makeListCalls, 0);
    int files = 0;
    for (const auto& e : testing::fs::directory_iterator(f.dir.path())) {
      const std::string n = e.path().filename().string();
      if (n != c.paper && n.rfind("Qdb.", 0) != 0 && n != "Qib.ini") ++files;
    }
    EXPECT_EQ(files, 0) << c.paper;
  }
}

TEST(MakeCitationList, CancelledDialogAndNoToBackupMakeNothing) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.makeListAnswer = 0;
  f.Run("paper.txt", kNumPaper);
  EXPECT_FALSE(f.Exists("paper2.txt"));
  EXPECT_FALSE(f.Exists("paper2.log"));
  EXPECT_TRUE(f.Messages().empty());

  // An existing processed paper: No to message 123 keeps it as it is.
  f.makeListAnswer = 1;
  testing::WriteBytes(f.dir.Native("paper2.txt"), "mine");
  f.boxes.Answer(kIdNo);
  f.Choose("paper.txt");
  MakeCitationList(nullptr, f.db, *f.formats, f.folders, f.outputHooks, f.hooks, f.session);
  EXPECT_EQ(f.Read("paper2.txt"), "mine");
  EXPECT_FALSE(f.Exists("paper2.log"));
  EXPECT_EQ(f.Read("paper.txt"), kNumPaper);
  // Yes replaces it.
  f.boxes.Answer(kIdYes);
  f.Choose("paper.txt");
  MakeCitationList(nullptr, f.db, *f.formats, f.folders, f.outputHooks, f.hooks, f.session);
  EXPECT_EQ(f.Read("paper2.txt"), "A [1] and [2-4]. B #5 C [1].\r\n" + kNumList);
}

TEST(MakeCitationList, PapersThatStopThePassStayUnchanged) {
  struct StopCase {
    std::string paper;
    std::string bytes;
    std::vector<int> messages;
  };
  const std::string longKey(300, 'k');
  const StopCase cases[] = {
      {"nul.txt", std::string("A #1\0 B\r\n", 9), {kMsgNotTextFile}},
      {"vt.txt", "A #1\v\r\n", {kMsgNotTextFile}},
      {"esc.txt", "A #1\x1b\r\n", {kMsgNotTextFile}},
      {"key.tex", "\\cite{" + longKey + "}\r\n\\end{document}\r\n", {kMsgNotTextFile}},
      {"other.txt", "See [<Other>#2].\r\n", {kMsgCannotUseDatabase}},  // its own message alone
      {"none.txt", "No marks at all.\r\n", {kMsgNoCitationNumbers}},
  };
  for (const StopCase& c : cases) {
    CitationFixture f;
    testing::UseFnum(f.Format());
    f.Run(c.paper, c.bytes);
    ASSERT_EQ(f.Messages().size(), c.messages.size()) << c.paper;
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      if (c.messages[i] == kMsgCannotUseDatabase) {
        EXPECT_EQ(f.Messages()[i], testing::Formatted(kMsgCannotUseDatabase, u"Other")) << c.paper;
      } else {
        EXPECT_EQ(f.Messages()[i], MessageText(c.messages[i])) << c.paper;
      }
    }
    EXPECT_EQ(f.Read(c.paper), c.bytes) << c.paper;
  }
}

// Form feeds are page breaks, as word processors and PDF text extraction write
// them: real plain-text papers holding them complete, each form feed copied to
// the processed paper where it stood.
TEST(MakeCitationList, FormFeedsOfRealPapersPassToTheProcessedPaper) {
  for (const char* name : {"parscit__sample1.txt", "parscit__sample2.txt", "parscit__E06-1050.txt"}) {
    std::string paper = testing::ReadBytes(std::string(QIB_REAL_DATA) + "/papers/" + name);
    const std::size_t formFeed = paper.find('\f');
    ASSERT_NE(formFeed, std::string::npos) << name;
    paper.insert(formFeed, " [#3]");
    paper += "\r\nSee [#1].\r\n";
    CitationFixture f;
    testing::UseFnum(f.Format());
    f.Run("paper.txt", paper);
    EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)})) << name;
    const std::string out = f.Read("paper2.txt");
    ASSERT_GE(out.size(), formFeed + 5) << name;
    EXPECT_EQ(out.substr(0, formFeed + 5), paper.substr(0, formFeed) + " [1]\f") << name;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), std::count(paper.begin(), paper.end(), '\f')) << name;
    EXPECT_NE(out.find("\r\nSee [2].\r\n"), std::string::npos) << name;
  }
  // A LaTeX paper too.
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Run("ff.tex", "A \\cite{U1}.\f\r\n\\end{document}\r\n");
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
  EXPECT_TRUE(f.Read("ff2.tex").starts_with("A [1].\f\r\n"));
}

TEST(MakeCitationList, EscapeIsAcceptedInLatex) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Run("esc.tex", "A \x1b\\cite{Qdb:1}.\r\n\\end{document}\r\n");
  EXPECT_EQ(f.Messages().back(), MessageText(kMsgReferenceListDone));
  EXPECT_TRUE(f.Read("esc2.tex").starts_with("A \x1b[1].\r\n"));
}

// "\\\\" is an escaped backslash (a LaTeX line break): the second backslash never
// starts a command, so "\\\\cite{U1}" cites nothing; a third one does.
TEST(MakeCitationList, LatexEscapedBackslashStartsNoCommand) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Run("paper.tex", "\\begin{document}\r\nA \\\\cite{U1} B \\\\\\cite{U3} C~\\cite{U2}.\r\n\\end{document}\r\n");
  const std::string out = f.Read("paper2.tex");
  EXPECT_EQ(out.substr(0, out.find("\r\n", 18) + 2),
            "\\begin{document}\r\nA \\\\cite{U1} B \\\\[1] C[2].\r\n");
}

// An unresolved key inside a sorted group still closes the group it is in.
TEST(MakeCitationList, UnresolvedKeyInASortedGroupClosesIt) {
  struct Case {
    const char* marks;
    const char* expected;
  } cases[] = {
      {"\\cite{U3}, \\cite{NOPE}", "[1,[unsolved]]"},
      {"\\cite{NOPE}, \\cite{U3}", "[[unsolved],1]"},
      {"\\cite{U3}, \\cite{NOPE}, \\cite{U1}", "[1,[unsolved],2]"},
  };
  for (const Case& c : cases) {
    CitationFixture f;
    testing::UseFnum(f.Format());
    f.Format().SortRequired = 1;
    f.Format().SortState[kSortWordTarget1] = 3;  // first author
    f.Run("paper.tex", std::string("\\begin{document}\r\nSee ") + c.marks + ".\r\n\\end{document}\r\n");
    const std::string out = f.Read("paper2.tex");
    EXPECT_NE(out.find(std::string("See ") + c.expected + ".\r\n"), std::string::npos) << c.marks << "\n" << out;
  }
}

// A bracket mark runs to its closing bracket, as the grammar says; when the text
// it ignores reads as another mark, the log's [warnings] names the mark and the
// run ends saying so.
TEST(MakeCitationList, BracketMarkSwallowingAMarkIsWarned) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Run("paper.txt", "A [#1 bracket never closes.\r\nNext line [#2]. B [#4, #3] C [#2 Smith, 1990].\r\n");
  const std::string processed = f.Read("paper2.txt");
  EXPECT_EQ(processed.substr(0, processed.find("\r\n\r\n")), "A [1]. B [2] C [3].");
  const std::string log = f.Read("paper2.log");
  EXPECT_NE(log.find("\r\n[warnings]\r\nIgnored in mark = [#1 bracket never closes.  Next line [#2]\r\n"
                     "Ignored in mark = [#4, #3]\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Ignored in mark = [#2 Smith"), std::string::npos);
  EXPECT_EQ(f.Messages(),
            (std::vector<std::u16string>{MessageText(kMsgReferenceListDone), MessageText(kMsgIgnoredMarkText)}));
}

TEST(MakeCitationList, BracketMarkIgnoringTable) {
  struct Case {
    const char16_t* mark;
    bool warned;
  } cases[] = {
      {u"[#1 Smith, 1990]", false}, {u"[#4#5]", false},  {u"[#4, #5]", true},     {u"[#1 see [2]", true},
      {u"[<Other>#2 x]", false},    {u"[#? later]", false}, {u"[#12 #x]", false}, {u"[#1 page #3]", true},
      {u"#3", false},               {u"[#1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(BracketMarkIgnoresAMark(c.mark, u'[', u']'), c.warned) << ToUtf8(c.mark);
}

// A run that fails leaves every existing output as it was and no new file: a
// LaTeX paper citing a UID without a UID index shows message 288 alone, and the
// log of an earlier run of paper.txt (the same paper2.log) survives it.
TEST(MakeCitationList, FailedRunLeavesEarlierOutputsAndNoNewFiles) {
  CitationFixture f(false);  // no UID index
  testing::UseFnum(f.Format());
  f.Run("paper.txt", kNumPaper);
  const std::string log = f.Read("paper2.log");
  ASSERT_FALSE(log.empty());
  f.boxes.ClearCalls();
  f.Run("paper.tex", "\\begin{document}\r\nSee \\cite{X}.\r\n\\end{document}\r\n");
  EXPECT_EQ(f.Messages(), std::vector<std::u16string>{MessageText(kMsgUidNotIndexed)});
  EXPECT_FALSE(f.Exists("paper2.tex"));
  EXPECT_EQ(f.Read("paper2.log"), log);
  for (const auto& entry : std::filesystem::directory_iterator(f.dir.Native("")))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// A processed paper and list of an earlier run are replaced only by a run that
// succeeds.
TEST(MakeCitationList, EarlierOutputsAreReplacedOnlyOnSuccess) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  testing::WriteBytes(f.dir.Native("paper2.txt"), "older processed paper");
  f.boxes.Answer(kIdYes);  // replace it
  f.Run("paper.txt", "No marks at all.\r\n");
  EXPECT_EQ(f.Read("paper2.txt"), "older processed paper");
  f.boxes.Answer(kIdYes);
  f.Run("paper.txt", kNumPaper);
  EXPECT_EQ(f.Read("paper2.txt"), "A [1] and [2-4]. B #5 C [1].\r\n" + kNumList);
}

TEST(MakeCitationList, OwnTitleResolvesToTheOpenDatabase) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Run("paper.txt", "See [<qdb>#2] and #3.\r\n");
  EXPECT_TRUE(f.Read("paper2.txt").starts_with("See [1] and [2].\r\n")) << f.Read("paper2.txt");
}

TEST(MakeCitationList, GroupCitationWritesNoLog) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Format().CitationMethod = kMethodGroup;
  f.Run("paper.txt", "A #1, #2 and #3.\r\n");
  EXPECT_FALSE(f.dialogSeen.logEnabled);
  EXPECT_FALSE(f.Exists("paper2.log"));
  // The group's label stands for all its marks; the list heads each group.
  EXPECT_EQ(f.Read("paper2.txt"),
            "A [1],  and [2].\r\n\r\n\r\n\r\nREFERENCES\r\n[Group 1.]\r\n Smith J: Alpha. J Biol 12:1-5,1990\r\n"
            " Brown K: Beta. J Chem 3:10-20,1995\r\n[Group 2.]\r\n Lee S: Gamma. Cell 7:100-110,2001\r\n");
}

TEST(MakeCitationList, DuplicatedCitationKeepsTheTextBetweenMarks) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Format().CitationMethod = kMethodDuplicated;
  SetSlotText(f.Format().DupRecordTemplate, u"see #");
  f.Run("paper.txt", "A #2. B #1. C #2.\r\n");
  EXPECT_EQ(f.Read("paper2.txt"),
            "A [1]. B [2]. C [3].\r\n\r\n\r\n\r\nREFERENCES\r\n1. Brown K: Beta. J Chem 3:10-20,1995\r\n"
            "2. Smith J: Alpha. J Biol 12:1-5,1990\r\n3.see 1\r\n");
}

TEST(MakeCitationList, EmptyListTemplateWarnsAndGoesOn) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  SetSlotText(f.Format().List.Command, u"");
  f.Run("paper.txt", "A #1.\r\n");
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgNoFormatText),
                                                       MessageText(kMsgNoFormatText)}));
  // The list fails before it writes anything: a failed run leaves no output.
  EXPECT_FALSE(f.Exists("paper2.txt"));
  EXPECT_FALSE(f.Exists("paper2.log"));
}

TEST(MakeCitationList, SortStateAndFormatComeBackAfterTheRun) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Format().Text.Numbering = 1;
  f.db.order.sort.keyRows[0] = 7;
  f.db.order.sort.last = 4;
  const SortState before = f.db.order.sort;
  const CitationFormat format = f.Format();
  f.Run("paper.txt", "A #1.\r\n");
  EXPECT_EQ(f.db.order.sort.keyRows[0], before.keyRows[0]);
  EXPECT_EQ(f.db.order.sort.last, before.last);
  EXPECT_EQ(f.Format(), format) << "the list's digit count stays in the run";
  f.makeListAnswer = 0;
  f.Run("paper.txt", "A #1.\r\n");
  EXPECT_EQ(f.db.order.sort.keyRows[0], before.keyRows[0]);
}

TEST(MakeCitationList, SortedAuthorYearList) {
  CitationFixture f;
  testing::UseFay(f.Format());
  f.Format().SortRequired = 1;
  f.Format().SortState[kSortWordTarget1] = 3;  // first author
  f.Format().SortState[kSortWordTarget2] = 6;  // year
  f.Format().SortState[kSortWordTarget3] = 0;
  f.Run("paper.txt", "A #3, #1 and #2.\r\n");
  EXPECT_EQ(f.Read("paper2.txt"),
            "A (Lee S, 2001; Smith J, 1990) and (Brown K, 1995).\r\n\r\n\r\n\r\nREFERENCES\r\n"
            "Brown K: Beta. J Chem 3:10-20,1995\r\nLee S: Gamma. Cell 7:100-110,2001\r\n"
            "Smith J: Alpha. J Biol 12:1-5,1990\r\n");
}

}  // namespace
}  // namespace qib

namespace qib {
namespace {

// The paper changed on disk while the pass runs: the outputs are those of the
// paper as it was read.
enum class Change { kNone, kTruncate, kExtend, kDelete };

void ChangePaper(const std::string& path, Change change) {
  switch (change) {
    case Change::kNone: break;
    case Change::kTruncate: testing::fs::resize_file(path, 3); break;
    case Change::kExtend: {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out << " #4 [#2 x] #1#3 ##\r\n";
      break;
    }
    case Change::kDelete: testing::fs::remove(path); break;
  }
}

struct Outputs {
  std::string processed, log;
  std::vector<std::u16string> messages;
};

Outputs RunChanged(bool latex, Change change) {
  CitationFixture f;
  const std::string paper = latex ? "paper.tex" : "paper.txt";
  const std::string path = f.dir.Native(paper);
  if (latex) {
    testing::UseFay(f.Format());
    f.hooks.latexOption = [&](WindowHandle, std::u16string&) {
      ChangePaper(path, change);  // while the list is written
      return 1;
    };
  } else {
    testing::UseFnum(f.Format());
    f.Format().SortRequired = 1;
    f.Format().SortState[kSortWordTarget1] = 3;
  }
  const std::u16string unresolved = LoadMessageText(kMsgUnnumberedNotSorted);
  MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest& request) {
    if (request.text == unresolved) ChangePaper(path, change);  // while collecting
    return kIdOk;
  });
  f.Run(paper, latex ? "See \\cite{Qdb:3, Qdb:1} and \\cite{U2}.\r\n\\end{document}\r\n"
                     : "A [#? x] and #3, #1. B #2.\r\n");
  SetMessageBoxHook(previous);
  return {f.Read(latex ? "paper2.tex" : "paper2.txt"), f.Read("paper2.log"), {}};
}

TEST(MakeCitationList, PaperChangedDuringThePassGivesTheOutputsOfThePaperAsRead) {
  for (bool latex : {false, true}) {
    const Outputs reference = RunChanged(latex, Change::kNone);
    ASSERT_NE(reference.processed.find(latex ? "\\item[] Lee S" : "[unsolved]"), std::string::npos)
        << reference.processed;
    ASSERT_NE(reference.log.find("[citations]"), std::string::npos);
    for (Change change : {Change::kTruncate, Change::kExtend, Change::kDelete}) {
      const Outputs changed = RunChanged(latex, change);
      // The log names the same folder under another temporary path; compare after it.
      EXPECT_EQ(changed.processed, reference.processed) << latex << static_cast<int>(change);
      EXPECT_EQ(changed.log.substr(changed.log.find("[citations]")),
                reference.log.substr(reference.log.find("[citations]")))
          << latex << static_cast<int>(change);
    }
  }
}

}  // namespace
}  // namespace qib

namespace qib {
namespace {

TEST(MakeCitationList, CancelledFormatEditorEndsTheRun) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  int shown = 0;
  f.outputHooks.formatFirst = [&](WindowHandle, FormatState&, CitationFormat&, bool) {
    ++shown;
    return 0;
  };
  f.Run("paper.txt", kNumPaper);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(f.fileDialog.calls().size(), 0u);
  EXPECT_FALSE(f.Exists("paper2.txt"));
}

TEST(MakeCitationList, AuthorYearThebibliographyLabelsAndMessage285) {
  CitationFixture f;
  testing::UseFay(f.Format());
  f.choose = [](MakeListDialogData& d) { d.thebibliography = true; };
  f.Run("paper.tex", "See~\\cite{Qdb:2}.\r\n\\end{document}\r\n");
  EXPECT_EQ(f.Messages().front(), MessageText(kMsgBibliographyCitationForm));
  EXPECT_EQ(f.Read("paper2.tex"),
            "See~\\cite{Qdb:2}.\r\n\\begin{thebibliography}{99999}\r\n"
            "\\bibitem[Brown K, 1995]{Qdb:2} Brown K: Beta. J Chem 3:10-20,1995\r\n\\end{thebibliography}\r\n"
            "\\end{document}\r\n");
}

TEST(MakeCitationList, SeparateLatexListIsInputAtTheLastMarker) {
  CitationFixture f;
  testing::UseFay(f.Format());
  f.choose = [](MakeListDialogData& d) { d.separateList = true; };
  f.Run("x.tex", "\\end{document} #1 \\cite{Qdb:1}.\r\n\\end{document}\r\n");
  EXPECT_EQ(f.Read("x2.tex"), "\\end{document} #1 (Smith J, 1990).\r\n\\input{x2.txt} \\par\r\n\\end{document}\r\n");
  EXPECT_EQ(f.Read("x2.txt"),
            "\\noindent  REFERENCES\\par  \r\n\\begin{list}{}{}\r\n\\item[] Smith J: Alpha. J Biol 12:1-5,1990\\par  "
            "\\par \r\n\\end{list}\r\n");
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
}

}  // namespace
}  // namespace qib

namespace qib {
namespace {

TEST(MakeCitationList, OutputNamingThePaperThroughALinkIsRefused) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  testing::fs::create_symlink(f.dir.Native("paper.txt"), f.dir.Native("paper2.txt"));
  f.Run("paper.txt", kNumPaper);
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgDamagedFile)}));
  EXPECT_EQ(f.Read("paper.txt"), kNumPaper);
  EXPECT_TRUE(testing::fs::is_symlink(f.dir.Native("paper2.txt")));
}

TEST(MakeCitationList, LatexPaperWithoutMarkerGetsTheListAtTheEnd) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Run("p.tex", "See \\cite{Qdb:2}.");
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgLatexListPlaceUnknown),
                                                       MessageText(kMsgReferenceListDone)}));
  EXPECT_EQ(f.Read("p2.tex"),
            "See [1].\\par  \r\n\\par  \r\n\\par  \r\n\\noindent  REFERENCES\\par  \r\n\\begin{list}{}{}\r\n"
            "\\item[1.]  Brown K: Beta. J Chem 3:10-20,1995\\par  \\par \r\n\\end{list}\r\n");
}

}  // namespace
}  // namespace qib
