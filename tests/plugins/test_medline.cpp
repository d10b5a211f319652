// The MEDLINE record parser: tag lines, continuations, author lists, name forms,
// Source and page forms, and the real exports of the shared data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "import/pluginrecord.h"
#include "plugins/common/medline.h"
#include "tests/plugins/eutils_test_data.h"

namespace qib::lit {
namespace {

// Indices of the record fields these tests read, out of the 13 slots from 0 to 12.
constexpr int kAuthors = 1, kTitle = 2, kSource = 3, kYear = 4, kKeywords = 5, kComment = 6, kMemo = 10,
              kUid = 12;

struct Parsed {
  int result = 0;
  std::string field[13];
};

// A new block and parser state on each call, so nothing carries over from one parse to the next.
Parsed Parse(const std::string& text, uint32_t options) {
  PluginRecordBlock block;
  MedlineParserState state;
  state.options = options;
  Parsed p;
  p.result = ParseMedlineRecord(state, text, block.record());
  for (int k = 0; k < 13; ++k) p.field[k] = std::string(NarrowFieldText(block.record(), k));
  return p;
}

// A continuation line, indented by six blanks, is joined to the previous value with one blank. The
// PMID reaches the UID field only with kPmidToUid.
TEST(MedlineParser, PmidTitleAndContinuation) {
  const std::string text = "PMID- 123\nTI  - A study\n      of mice\n\n";
  Parsed with = Parse(text, kPmidToUid);
  EXPECT_EQ(with.result, 1);
  EXPECT_EQ(with.field[kTitle], "A study of mice");
  EXPECT_EQ(with.field[kUid], "123");
  Parsed without = Parse(text, 0);
  EXPECT_EQ(without.result, 1);
  EXPECT_EQ(without.field[kUid], "");
}

// Trailing blanks on a wrapped line do not double the joining blank, and a trailing blank on the
// last line is also removed.
TEST(MedlineParser, WrappedLinesJoinWithOneBlank) {
  Parsed p = Parse("TI  - Cell motility by \n      deformability \nAU  - Smith J \n\n", 0);
  EXPECT_EQ(p.field[kTitle], "Cell motility by deformability");
  EXPECT_EQ(p.field[kAuthors], "Smith J");
}

// The end of the text ends the last line and the record even without a line feed.
TEST(MedlineParser, RecordWithoutFinalLineFeedIsRead) {
  Parsed p = Parse("PMID- 7\nTI  - Last line\n      kept", kPmidToUid);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.field[kTitle], "Last line kept");
}

// A CR before the LF is not kept in the value.
TEST(MedlineParser, CarriageReturnsAndZeroBytesEndLines) {
  Parsed p = Parse("PMID- 9\r\nTI  - Windows\r\n      lines\r\n\r\n", kPmidToUid);
  EXPECT_EQ(p.field[kTitle], "Windows lines");
  EXPECT_EQ(p.field[kUid], "9");
  // The length of 27 keeps the bytes after the zero byte in the string. The zero ends its line
  // there, yet the next line is still read.
  Parsed zero = Parse(std::string("TI  - Cut\0here\nAB  - Kept\n\n", 27), 0);
  EXPECT_EQ(zero.field[kTitle], "Cut");
  EXPECT_EQ(zero.field[kComment], "Kept");
}

// AU lines are joined with ", ". With kUseFullAuthor, the FAU names are used instead, separated by
// "; ". Without the option, FAU lines are ignored whatever their order.
TEST(MedlineParser, AuthorLists) {
  struct Case {
    const char* lines;
    uint32_t options;
    const char* authors;
  } cases[] = {
      {"AU  - Smith J\nAU  - Jones K\n", 0, "Smith J, Jones K"},
      {"AU  - Smith J\nFAU - Smith, John\n", kUseFullAuthor, "Smith, John; "},
      {"AU  - Smith J\nFAU - Smith, John\nAU  - Jones K\nFAU - Jones, Karen\n", kUseFullAuthor,
       "Smith, John; Jones, Karen"},
      {"FAU - Smith, John\nAU  - Smith J\n", 0, "Smith J"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(std::string("PMID- 1\n") + c.lines + "\n", c.options);
    EXPECT_EQ(p.field[kAuthors], c.authors) << c.lines;
  }
}

TEST(MedlineParser, FullNameForms) {
  // kFullNameToInitial turns given names into initials, kAddInitialPeriod puts '.' after each
  // initial, and kRemoveInitialSpace drops the blank between initials.
  const uint32_t all = kRemoveInitialSpace | kAddInitialPeriod | kFullNameToInitial;
  struct Case {
    const char* name;
    uint32_t options;
    const char* expected;
  } cases[] = {
      {"Smith, John Alan", all, "Smith, J.A."},
      {"Smith, John Alan", kAddInitialPeriod | kFullNameToInitial, "Smith, J. A."},
      {"Smith, J A", kRemoveInitialSpace, "Smith, JA"},
      {"Smith, John Alan", kRemoveInitialSpace, "Smith, John Alan"},
      {"Dupont, Jean-Paul", kAddInitialPeriod | kFullNameToInitial, "Dupont, J.-P."},
      {"Smith, J A", kAddInitialPeriod, "Smith, J. A."},
      {"Smith, John Jr", kAddInitialPeriod | kFullNameToInitial, "Smith, J. Jr."},
      {"Consortium", all, "Consortium"},
      {"Smith, John", 0, "Smith, John"},
  };
  // The cases show that a hyphen between given names is kept (J.-P.), that "Jr" is treated like an
  // initial and gets a period, and that a name without a comma is left as it is.
  for (const Case& c : cases) EXPECT_EQ(FormatFullAuthor(c.options, c.name), c.expected) << c.name;
}

TEST(MedlineParser, LongNamesAndFullListStayBounded) {
  std::string longName = "Surname, " + std::string(400, 'a');
  // A given name of 400 'a's is cut to kFullAuthorNameRoom - 1 bytes.
  EXPECT_EQ(FormatFullAuthor(kFullNameToInitial, longName).size(), kFullAuthorNameRoom - 1);
  MedlineParserState state;
  state.options = kUseFullAuthor;
  // 200 names must stay within the list's room while more than 10 of them are still counted.
  for (int i = 0; i < 200; ++i) AddFullAuthor(state, "Name" + std::to_string(i) + ", Given");
  EXPECT_LT(state.fullAuthors.size(), kFullAuthorListRoom);
  EXPECT_GT(state.nameCount, 10);
}

// The Source is built as "TA VI:PG", with "(IP)" only under kIssueInParenthesis and only the first
// page range before ';'. An SO line, when present, is used in place of the built form even
// alongside TA, with its continuation lines joined.
TEST(MedlineParser, SourceForms) {
  struct Case {
    const char* lines;
    uint32_t options;
    const char* source;
  } cases[] = {
      {"TA  - J Biol\nVI  - 12\nIP  - 3\nPG  - 123-9\n", kIssueInParenthesis, "J Biol 12(3):123-129"},
      {"TA  - J Biol\nVI  - 12\nIP  - 3\nPG  - 123-9\n", 0, "J Biol 12:123-129"},
      {"TA  - J Biol\nVI  - 12\nPG  - e1234\n", 0, "J Biol 12:e1234"},
      {"TA  - J Biol\nVI  - 12\nPG  - 123-9; 140\n", 0, "J Biol 12:123-129"},
      {"TA  - J Biol\nVI  - 12\nPG  - S12-S15\n", 0, "J Biol 12:S12-S15"},
      {"SO  - J Biol. 2004;12:1.\nVI  - 12\nPG  - 1\n", 0, "J Biol. 2004;12:1."},
      {"TA  - J Biol\nSO  - J Biol. 2004 Dec 27.\n", 0, "J Biol. 2004 Dec 27."},
      {"SO  - Nature. 2020 Jan\n      1;577(7788):1-2. doi:\n      10.1038/x.\n", 0,
       "Nature. 2020 Jan 1;577(7788):1-2. doi: 10.1038/x."},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(std::string("PMID- 1\nTI  - T\n") + c.lines + "\n", c.options);
    EXPECT_EQ(p.field[kSource], c.source) << c.lines;
  }
}

// A shortened end page takes its missing leading digits from the start page, so 123-9 gives 129
// and 1234-40 gives 1240. Ranges with letters, single pages and an end already complete are left
// as they are.
TEST(MedlineParser, PageRanges) {
  struct Case {
    const char* pages;
    const char* expected;
  } cases[] = {{"123-9", "123-129"}, {"123-9; 140", "123-129"}, {"S12-S15", "S12-S15"}, {"e1234", "e1234"},
               {"1234-40", "1234-1240"}, {"99-101", "99-101"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(ExpandMedlinePageRange(c.pages), c.expected) << c.pages;
}

// The year is the first four characters of DP, and AB always goes to the comment. MH lines reach
// the keywords, joined with ", ", only with kMeshToKeywords, and AD reaches the memo only with
// kAffiliationToMemo.
TEST(MedlineParser, OptionalTagsAndYear) {
  const std::string text =
      "PMID- 5\nDP  - 2004 Dec 27\nMH  - Mice\nMH  - Humans\nAD  - Dept A,\n      Tokyo.\nAB  - Abstract\n"
      "      goes on.\n\n";
  Parsed none = Parse(text, 0);
  EXPECT_EQ(none.field[kYear], "2004");
  EXPECT_EQ(none.field[kKeywords], "");
  EXPECT_EQ(none.field[kMemo], "");
  EXPECT_EQ(none.field[kComment], "Abstract goes on.");
  Parsed all = Parse(text, kMeshToKeywords | kAffiliationToMemo);
  EXPECT_EQ(all.field[kKeywords], "Mice, Humans");
  EXPECT_EQ(all.field[kMemo], "Dept A, Tokyo.");
}

TEST(MedlineParser, UnknownTagEndsTheCurrentTagAndLeadingTextIsIgnored) {
  // Prose before the first tag is skipped. The unknown XX tag ends the title, so the continuation
  // line after it is not added to the title.
  Parsed p = Parse("some prose\n\nTI  - Title\nXX  - anything\n      not title\n\n", 0);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.field[kTitle], "Title");
  MedlineParserState state;
  PluginRecordBlock block;
  // An empty line on its own returns 0.
  EXPECT_EQ(ParseMedlineLine(state, "", block.record()), 0);
}

TEST(MedlineParser, FieldCapacitiesKeepWholeUtf8Characters) {
  // Title has room for 499 bytes: a value of 2-byte characters is cut before a split.
  std::string title;
  for (int i = 0; i < 300; ++i) title += "\xC3\xBC";  // ü
  Parsed p = Parse("TI  - " + title + "\n\n", 0);
  EXPECT_EQ(p.field[kTitle].size(), 498u);
  // Utf8CutLength returning the full 498 shows that the kept text ends on a character boundary.
  EXPECT_EQ(Utf8CutLength(p.field[kTitle], 498), 498u);
}

TEST(MedlineParser, RealExportRecord) {
  std::string text = test::RealDataFile("medline/bioruby__20146148_modified.medline");
  ASSERT_FALSE(text.empty());
  // The options turn the real PMID into the UID, MeSH headings into keywords and the issue into
  // parentheses.
  Parsed p = Parse(text, kPmidToUid | kMeshToKeywords | kIssueInParenthesis);
  EXPECT_EQ(p.result, 1);
  EXPECT_FALSE(p.field[kTitle].empty());
  EXPECT_FALSE(p.field[kAuthors].empty());
  EXPECT_EQ(p.field[kUid], "20146148");
  EXPECT_EQ(p.field[kYear].size(), 4u);
  EXPECT_NE(p.field[kSource].find(':'), std::string::npos);
}

}  // namespace
}  // namespace qib::lit
