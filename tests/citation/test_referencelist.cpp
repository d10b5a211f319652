// The reference-list writer on its own: exception templates, LaTeX tags and
// escapes, thebibliography labels, "[unsolved]", and the log's warning pass.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "citation/referencelist.h"
#include "citation/textpass.h"
#include "tests/citation/citation_fixture.h"

namespace qib {
namespace {

using testing::CitationFixture;

// Writes the list of cited records `ids` (0 for "?") into a file and returns it.
class ListRun {
 public:
  // Slot 0 of each table is filled before any citation is added: record 0 with no text (-1). The
  // first Cite therefore lands at index 1, and the tables get just one group start, at 0.
  explicit ListRun(CitationFixture& f) : f_(f) {
    tables.ids.push_back(0);
    tables.firstText.push_back(-1);
    tables.groupStarts.push_back(0);
  }
  // The entries are appended in parallel, so ids, firstText and texts stay the same length.
  // firstPosition keeps only the first position, because emplace ignores a repeated record.
  // records still counts every call: twelve cites of records 1 to 4 leave positions 1 to 4 and
  // records at 12.
  void Cite(int record, std::u16string mark) {
    tables.ids.push_back(record);
    tables.firstText.push_back(static_cast<int>(tables.texts.size()));
    tables.texts.push_back(std::move(mark));
    tables.firstPosition.emplace(record, ++tables.records);
  }
  // Create-always truncates list.txt, so each call reads back only this write. A failed open is
  // reported, but the write still runs.
  std::string Write(int mode, bool thebibliography, bool separate = true) {
    CitationOutputFile file;
    file.path = f_.dir.File("list.txt");
    EXPECT_EQ(file.file.Open(file.path, FileOpen::kCreateAlways), kFileOk);
    WriteTo(file, mode, thebibliography, separate);
    file.file.Close();
    return f_.Read("list.txt");
  }
  // Each call starts from a new OutputState. In LaTeX mode the settings' tag table is loaded, the
  // test's overrides in tags are set over it, and the LaTeX defaults are filled last. The LaTeX
  // test shows an override surviving that last step.
  void WriteTo(CitationOutputFile& file, int mode, bool thebibliography, bool separate) {
    output = std::make_unique<OutputState>();
    if (mode == kListModeLatex) {
      LoadTextTagTable(f_.folders.settingsFile, output->Tags);
      for (auto& [slot, text] : tags) output->Tags.Set(slot, text);
      FillLatexTagDefaults(output->Tags, thebibliography);
    }
    // The writer gets a copy of the fixture's format. Changes it makes, such as clearing an empty
    // exception slot, show in run.format but not in f.Format().
    format = f_.Format();
    ReferenceListContext ctx;
    ctx.database = &f_.db;
    ctx.record = &f_.db.buffers->scratch;
    ctx.formats = f_.formats.get();
    ctx.format = &format;
    ctx.output = output.get();
    ctx.tables = &tables;
    ctx.listMode = mode;
    ctx.thebibliography = thebibliography;
    ctx.separateFile = separate;
    ctx.settingsFile = f_.folders.settingsFile;
    ctx.settingsFolder = f_.folders.settingsFolder;
    // result holds the writer's code: 0 on success, otherwise one of the kList failure codes the
    // tests check.
    result = WriteReferenceList(ctx, file);
  }

  CitationTables tables;
  CitationFormat format;
  std::unique_ptr<OutputState> output;
  // Pairs of tag slot and text, applied only in LaTeX mode.
  std::vector<std::pair<int, std::u16string>> tags;
  int result = 0;

 private:
  // Held by reference, so the fixture must outlive the run.
  CitationFixture& f_;
};

// Slots 2 and 5 both match a journal record. Slot 2 comes first and gives "1990. Smith J".
TEST(ReferenceList, FirstMatchingExceptionTemplateWins) {
  CitationFixture f;
  testing::UseFay(f.Format());
  OutputFormat& list = f.Format().List;
  list.ExceptionItem[2] = kGroupJournal;
  SetSlotText(list.ExceptionCommand[2], u"Y. A\\n");
  list.ExceptionItem[5] = kGroupJournal;
  SetSlotText(list.ExceptionCommand[5], u"T only\\n");
  list.ExceptionItem[3] = kGroupJournal;  // empty: switched off for this run
  ListRun run(f);
  run.Cite(1, u"#1");
  EXPECT_EQ(run.Write(kListModeText, false), "REFERENCES\r\n1990. Smith J\r\n");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.format.List.ExceptionItem[3], 0);
  EXPECT_EQ(f.Format().List.ExceptionItem[3], kGroupJournal) << "the format itself is untouched";
}

// The writer's own \textbf braces and the title's inserted tags pass through unescaped. The & in
// the authors and the _ in the title become \& and \_.
TEST(ReferenceList, LatexStyleTagsAndEscapesLeaveInsertedTagsAlone) {
  CitationFixture f;
  testing::Edit(f.db, 1, {{kFieldTitle, u"<b>x</b> and <i>y</i> a_b"}, {kFieldAuthors, u"Smith J, Lee S"}});
  testing::UseFay(f.Format());
  f.Format().List.AuthorFlags = kAuthorWithAmp;
  SetSlotText(f.Format().List.Command, u"<B>A</B>: T\\n");
  ListRun run(f);
  run.tags = {{kTagBoldEnd, u"}\\/"}};
  run.Cite(1, u"#1");
  EXPECT_EQ(run.Write(kListModeLatex, false),
            "\\noindent  REFERENCES\\par  \r\n\\begin{list}{}{}\r\n"
            "\\item[] \\textbf{Smith J \\& Lee S}\\/: \\textbf{x}\\/ and \\textit{y} a\\_b\\par  \\par \r\n"
            "\\end{list}\r\n");
}

// Each citation gets its own \bibitem, keyed by its in-text text without braces. For example, i =
// 11 cites record 4, giving \bibitem{k11} Delta.
TEST(ReferenceList, ThebibliographyLabels) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  SetSlotText(f.Format().List.Command, u"T\\n");
  ListRun run(f);
  for (int i = 0; i < 12; ++i) run.Cite(1 + i % 4, u"{k" + FromUtf8(std::to_string(i)) + u"}");
  const std::string list = run.Write(kListModeLatex, true);
  EXPECT_TRUE(list.starts_with("\\begin{thebibliography}{99}\r\n\\bibitem{k0} Alpha\r\n\\bibitem{k1} Beta\r\n"))
      << list;
  EXPECT_TRUE(list.ends_with("\\bibitem{k11} Delta\r\n\\end{thebibliography}\r\n")) << list;

  // Author-year: the label from the in-text template, in square brackets.
  testing::UseFay(f.Format());
  SetSlotText(f.Format().List.Command, u"T\\n");
  // A fresh run, so the tables hold only this one citation.
  ListRun ay(f);
  ay.Cite(1, u"{Qdb:1}");
  EXPECT_EQ(ay.Write(kListModeLatex, true),
            "\\begin{thebibliography}{99999}\r\n\\bibitem[Smith J, 1990]{Qdb:1} Alpha\r\n\\end{thebibliography}\r\n");
}

// With separate false the list follows three line breaks. The unresolved citation of record 0
// still takes number 2 and prints as [unsolved].
TEST(ReferenceList, UnsolvedAndLineHeadsInsideThePaper) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  ListRun run(f);
  run.Cite(2, u"#2");
  run.Cite(0, u"#?");
  EXPECT_EQ(run.Write(kListModeText, false, false),
            "\r\n\r\n\r\nREFERENCES\r\n1. Brown K: Beta. J Chem 3:10-20,1995\r\n2.[unsolved]\r\n");
}

TEST(ReferenceList, BadMainTemplateAndUnreadableRecord) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  SetSlotText(f.Format().List.Command, u"A {unclosed");
  ListRun bad(f);
  bad.Cite(1, u"#1");
  bad.Write(kListModeText, false);
  EXPECT_EQ(bad.result, kListBadTemplate);
  EXPECT_EQ(f.Messages().back(), testing::MessageText(kMsgNoFormatText));

  testing::UseFnum(f.Format());
  ListRun missing(f);
  // Record 5000 cannot be read, so the writer stops with kListReadFailed.
  missing.Cite(5000, u"#5000");
  missing.Write(kListModeText, false);
  EXPECT_EQ(missing.result, kListReadFailed);
  EXPECT_EQ(f.Messages().back(), testing::MessageText(kMsgReadFailed));
}

TEST(ReferenceList, FailedWriteIsReported) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  ListRun run(f);
  run.Cite(1, u"#1");
  CitationOutputFile file;  // never opened: every write fails
  // WriteTo is called directly, skipping the open that Write does.
  run.WriteTo(file, kListModeText, false, true);
  EXPECT_EQ(run.result, kListWriteFailed);
  EXPECT_EQ(f.Messages().back(), testing::MessageText(kMsgTextWriteFailed));
}

// Lines for records 12 and 15 give the same text once the brackets and the trailing separator are
// set aside, so they make one warning that lists both records. The empty results of #3 and #4 add
// none.
TEST(CitationLogWarnings, GeneratedTextsAndKeys) {
  testing::TempDir dir;
  CitationOutputFile file;
  file.path = dir.File("x.log");
  ASSERT_EQ(file.file.Open(file.path, FileOpen::kCreateAlways), kFileOk);
  CitationLog log;
  log.file = &file;
  log.on = true;
  LinkedFileTable linked;
  linked.titles[0] = u"Qdb";
  linked.used = 1;
  // The header must be written, returning 0, before any citation line.
  ASSERT_EQ(WriteCitationLogHeader(log, u"/p.txt", u"/p2.txt", linked), 0);
  WriteCitationLogLine(log, u"{#12 Smith}", u"(Smith, 1990)", 12);
  WriteCitationLogLine(log, u"#15", u"(Smith, 1990)", 15);
  WriteCitationLogLine(log, u"#12", u"Smith, 1990; ", 12);
  WriteCitationLogLine(log, u"#3", u"", 3);
  WriteCitationLogLine(log, u"#4", u"", 4);
  EXPECT_EQ(CheckCitationLogWarnings(log, 5), 1);
  file.file.Close();
  const std::string text = testing::ReadBytes(dir.Native("x.log"));
  // One warning: the two lines of record 12 count once.
  EXPECT_TRUE(text.ends_with("#4 => \r\n\r\n[warnings]\r\nSame citation = Smith, 1990\r\n\t#12, 15\r\n")) << text;
  // Nothing logged since: nothing to check.
  EXPECT_EQ(CheckCitationLogWarnings(log, 5), 0);
}

// Only order is permuted, over the inclusive range 0 to 4, and texts stays put. For the same
// letter, lower case sorts first, so b comes before B, and the two a's end up adjacent.
TEST(CitationLogWarnings, SortStringIndicesOrdersByText) {
  std::vector<std::u16string> texts = {u"b", u"B", u"a", u"c", u"a"};
  std::vector<int> order = {0, 1, 2, 3, 4};
  SortStringIndices(texts, order, 0, 4);
  std::vector<std::u16string> sorted;
  for (int i : order) sorted.push_back(texts[static_cast<std::size_t>(i)]);
  EXPECT_EQ(sorted, (std::vector<std::u16string>{u"a", u"a", u"b", u"B", u"c"}));
}

}  // namespace
}  // namespace qib
