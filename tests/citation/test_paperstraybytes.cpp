// A UTF-8 paper into which one byte of another encoding was pasted, run under
// the Shift-JIS choice: its many multi-byte characters make it UTF-8 text, so
// the marks right after hiragana are found, and the stray byte is copied through
// to the processed paper as it stands.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/citation/citation_fixture.h"

namespace qib {
namespace {

using testing::CitationFixture;
using testing::LogHeader;
using testing::MessageText;

TEST(PaperStrayBytes, Utf8PaperWithAStrayByteIsReadAsUtf8UnderTheShiftJisChoice) {
  struct Case {
    const char* name;
    bool latex;
    std::string paper;
    std::string processed;
    std::string list;  // the separate list (empty: none)
    std::string log;   // the log's citation lines
  };
  const std::string plainList =
      "\r\n\r\n\r\nREFERENCES\r\n1. Smith J: Alpha. J Biol 12:1-5,1990\r\n"
      "2. Clarençon F: Beta. J Chem 3:10-20,1995\r\n3. Lee S: Gamma. Cell 7:100-110,2001\r\n"
      "4. 田中太郎: 日本語の題. 医学 1:1-2,2003\r\n";
  const Case cases[] = {
      {"plain", false, "研究です[#1 田中, 1998]。#2 とか#3 の字#4 caf\xE9.\r\n",
       "研究です[1]。[2] とか[3] の字[4] caf\xE9.\r\n" + plainList, "",
       "[#1 田中, 1998] => [1]\r\n#2 => [2]\r\n#3 => [3]\r\n#4 => [4]\r\n"},
      {"latex", true,
       "\\documentclass{article}\r\n\\begin{document}\r\n日本語です\\cite{Qdb:1}。\\cite{Qdb:2}と字\\cite{Qdb:4} caf\xE9.\r\n"
       "\\end{document}\r\n",
       "\\documentclass{article}\r\n\\begin{document}\r\n日本語です(Smith J, 1990)。(Claren\\c{c}on F, 1995)と字(田中太郎, "
       "2003) caf\xE9.\r\n\\input{paper2.txt} \\par\r\n\\end{document}\r\n",
       "\\noindent  REFERENCES\\par  \r\n\\begin{list}{}{}\r\n"
       "\\item[] Smith J: Alpha. J Biol 12:1-5,1990\\par  \\par \r\n"
       "\\item[] Claren\\c{c}on F: Beta. J Chem 3:10-20,1995\\par  \\par \r\n"
       "\\item[] 田中太郎: 日本語の題. 医学 1:1-2,2003\\par  \\par \r\n\\end{list}\r\n",
       "{Qdb:1} => (Smith J, 1990)\r\n{Qdb:2} => (Claren\\c{c}on F, 1995)\r\n{Qdb:4} => (田中太郎, 2003)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CitationFixture f;
    testing::UseMixedScriptRecords(f, c.latex);
    ASSERT_EQ(f.folders.textEncoding.code, kTextEncodingAnsi);
    ASSERT_FALSE(f.folders.textEncoding.ascii);
    const std::string ext = c.latex ? ".tex" : ".txt";
    f.Run("paper" + ext, c.paper);
    EXPECT_EQ(f.Read("paper2" + ext), c.processed);
    if (!c.list.empty()) EXPECT_EQ(f.Read("paper2.txt"), c.list);
    EXPECT_EQ(f.Read("paper2.log"), LogHeader(f, "paper" + ext, "paper2" + ext) + c.log);
    EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{MessageText(kMsgReferenceListDone)}));
    // The choice stays Shift-JIS for the next paper.
    EXPECT_EQ(f.folders.textEncoding.code, kTextEncodingAnsi);
  }
}

}  // namespace
}  // namespace qib
