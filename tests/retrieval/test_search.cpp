// Search expressions: parse trees, parser codes, value cleaning, the all-fields
// expansion, and hits over a small database of English and Japanese records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/messages.h"
#include "storage/readahead.h"
#include "storage/recordlist.h"
#include "platform/progress.h"
#include "platform/scripted_hooks.h"
#include "platform/text.h"
#include "retrieval/search.h"
#include "tests/retrieval/fixture_db.h"

namespace qib {
namespace {

// root is ParseSearchRequest's return value: the index of the root node, or a parser error code.
struct Parsed {
  int root = 0;
  std::string nodes;  // "T0 T1 OR(0,1) ..." in table order
  std::vector<SearchTerm> terms;
  std::vector<std::u16string> values;
};

// Copies at most kSearchTextCapacity - 1 units, leaving the last slot of the request text for the
// terminator.
Parsed Parse(const std::u16string& text, int caseSensitive = 0, int wholeWord = 0,
             SearchFieldChoice choice = {}) {
  SearchRequest request;
  std::copy_n(text.begin(), std::min<size_t>(text.size(), kSearchTextCapacity - 1), request.text);
  request.caseSensitive = caseSensitive;
  request.wholeWord = wholeWord;
  SearchRun run;
  Parsed parsed;
  parsed.root = ParseSearchRequest(run, request, choice);
  // Writes the node table in order: a term node as "T" plus its term index, and an operator node
  // as OR or AND with the indexes of its two child nodes.
  for (int i = 0; i < run.nodeCount; ++i) {
    const SearchNode& node = run.nodes[i];
    if (!parsed.nodes.empty()) parsed.nodes += ' ';
    if (node.kind == kSearchNodeTerm) {
      parsed.nodes += "T" + std::to_string(node.term);
    } else {
      parsed.nodes += (node.kind == kSearchNodeOr ? "OR(" : "AND(") + std::to_string(node.left) + "," +
                      std::to_string(node.right) + ")";
    }
  }
  for (int i = 0; i < run.termCount; ++i) {
    parsed.terms.push_back(run.terms[i]);
    parsed.values.emplace_back(run.terms[i].value);
  }
  return parsed;
}

// Makes count copies of "A:x" joined by the operator, to reach the parser's node limit.
std::u16string Terms(int count, const std::u16string& join) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += join;
    text += u"A:x";
  }
  return text;
}

// "*" and AND bind tighter than "+" and OR. Equal operators group from the left. Redundant
// parentheses and surrounding blanks add no nodes, and the operator words are read regardless of
// case.
TEST(SearchParse, PrecedenceAndGrouping) {
  struct Case {
    const char16_t* text;
    const char* nodes;
    int root;
  };
  const Case cases[] = {
      {u"A:a + A:b + A:c", "T0 T1 OR(0,1) T2 OR(2,3)", 4},
      {u"A:a * A:b + A:c", "T0 T1 AND(0,1) T2 OR(2,3)", 4},
      {u"A:a * (A:b + A:c)", "T0 T1 T2 OR(1,2) AND(0,3)", 4},
      {u"(A:a + A:b) * A:c", "T0 T1 OR(0,1) T2 AND(2,3)", 4},
      {u"A:a + A:b * A:c", "T0 T1 T2 AND(1,2) OR(0,3)", 4},
      {u"((A:a))", "T0", 0},
      {u"  A:a  ", "T0", 0},
      {u"A:a and A:b OR A:c", "T0 T1 AND(0,1) T2 OR(2,3)", 4},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.text);
    EXPECT_EQ(parsed.root, c.root) << ToUtf8(c.text);
    EXPECT_EQ(parsed.nodes, c.nodes) << ToUtf8(c.text);
  }
}

// Each spelling must produce the same node string and the same values as the symbol form.
TEST(SearchParse, OperatorSpellingsGiveTheSameTree) {
  const Parsed plus = Parse(u"A:x + T:y");
  for (const char16_t* text : {u"A:x | T:y", u"A:x || T:y", u"A:x OR T:y", u"A:x or T:y"}) {
    const Parsed other = Parse(text);
    EXPECT_EQ(other.nodes, plus.nodes) << ToUtf8(text);
    EXPECT_EQ(other.values, plus.values) << ToUtf8(text);
  }
  const Parsed star = Parse(u"A:x * T:y");
  for (const char16_t* text : {u"A:x & T:y", u"A:x && T:y", u"A:x AND T:y"}) {
    const Parsed other = Parse(text);
    EXPECT_EQ(other.nodes, star.nodes) << ToUtf8(text);
    EXPECT_EQ(other.values, star.values) << ToUtf8(text);
  }
}

TEST(SearchParse, ErrorCodes) {
  struct Case {
    std::u16string text;
    int code;
  };
  const Case cases[] = {
      {u"T:\"x", kSearchErrQuotes},
      {u"A:x + T:\"y", kSearchErrQuotes},
      {u"(A:x", kSearchErrParentheses},
      {u"A:x)", kSearchErrParentheses},
      {u"", kSearchErrEmptyValue},
      {u"   ", kSearchErrEmptyValue},
      {u"A:", kSearchErrEmptyValue},
      {u"A:x + ", kSearchErrEmptyValue},
      {u"()", kSearchErrEmptyValue},
      {u"A:\"\"", kSearchErrEmptyValue},
      {Terms(13, u"+"), kSearchErrNodeOverflow},
      {Terms(13, u"*"), kSearchErrNodeOverflow},
      {u"Q:x", kSearchErrFieldName},
      {u":x", kSearchErrFieldName},
      {u"A!x", kSearchErrOperator},
      {u"Q!x", kSearchErrOperator},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text).root, c.code) << ToUtf8(c.text);
  // Twelve terms make 12 term nodes plus 11 operator nodes, 23 in all, so the root is node 22.
  // Thirteen terms would need 25 nodes and overflow.
  EXPECT_EQ(Parse(Terms(12, u"+")).root, 22);
  EXPECT_EQ(Parse(Terms(12, u" AND ")).root, 22);
}

// Here A is field 1, T is 2, Y is 4, L is 7 and G is 8. "Year", "Y" and "Yes" all give field 4.
// Values are uppercased unless caseSensitive is set, and quotes, surrounding apostrophes and
// parentheses are stripped from the value.
TEST(SearchParse, TermsAndValues) {
  struct Case {
    std::u16string text;
    int caseSensitive, wholeWord;
    int field, kind;
    std::u16string value;
  };
  const Case cases[] = {
      {u"Year>=1990", 0, 0, 4, kMatchGreaterEqual, u"1990"},
      {u"Y>=1990", 0, 0, 4, kMatchGreaterEqual, u"1990"},
      {u"Yes>=1990", 0, 0, 4, kMatchGreaterEqual, u"1990"},
      {u"y<2000", 0, 0, 4, kMatchLess, u"2000"},
      {u"Y<=2000", 0, 0, 4, kMatchLessEqual, u"2000"},
      {u"Y>2000", 0, 0, 4, kMatchGreater, u"2000"},
      {u"T^cell", 0, 0, 2, kMatchContains, u"CELL"},
      {u"T=cell", 0, 0, 2, kMatchBegins, u"CELL"},
      {u"T==cell", 0, 0, 2, kMatchEqual, u"CELL"},
      {u"T!=cell", 0, 0, 2, kMatchNotEqual, u"CELL"},
      {u"T!:cell", 0, 0, 2, kMatchNotContains, u"CELL"},
      {u"T:\"x + y\"", 0, 0, 2, kMatchContains, u"X + Y"},
      {u"T:\"a:b\"", 0, 0, 2, kMatchContains, u"A:B"},
      {u"T: \"a  b\" ", 0, 0, 2, kMatchContains, u"A B"},
      {u"A:Smith", 1, 0, 1, kMatchContains, u"Smith"},
      {u"A:'lee'", 0, 0, 1, kMatchWholeWord, u"LEE"},
      {u"A:'lee", 0, 0, 1, kMatchWordStart, u"LEE"},
      {u"A:lee'", 0, 0, 1, kMatchWordEnd, u"LEE"},
      {u"A:lee", 0, 1, 1, kMatchWholeWord, u"LEE"},
      {u"A:'3d'", 0, 0, 1, kMatchWordEnd, u"3D"},
      {u"A:'3-'", 0, 0, 1, kMatchContains, u"3-"},
      {u"A=='lee'", 0, 0, 1, kMatchEqual, u"LEE"},
      {u"A:(lee)", 0, 0, 1, kMatchContains, u"LEE"},
      {u"G==kj", 0, 0, 8, kMatchEqual, u"KJ"},
      {u"G:E1[deleted]", 0, 0, 8, kMatchContains, u"E1"},
      {u"smith", 0, 0, 1, kMatchContains, u"SMITH"},
      {u"L:山田", 0, 0, 7, kMatchContains, u"山田"},
      // Blanks around the operator; the whole-word option beats a lone apostrophe.
      {u"A : lee", 0, 0, 1, kMatchContains, u"LEE"},
      {u"A:'lee", 0, 1, 1, kMatchWholeWord, u"LEE"},
      {u"A='lee'", 0, 0, 1, kMatchBegins, u"LEE"},
      // The operator is looked for only before the first quotation mark: this is a
      // term without an operator, on the chosen field A.
      {u"T\"x:y\"", 0, 0, 1, kMatchContains, u"T\"X:Y"},
      // A group value ends at its first unit that is no letter and not 1, 2 or 3.
      {u"G: kj x", 0, 0, 8, kMatchContains, u"KJ"},
      {u"G==e3-", 0, 0, 8, kMatchEqual, u"E3"},
  };
  // Every case must parse to a single term whose node is the root, 0.
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.text, c.caseSensitive, c.wholeWord);
    ASSERT_EQ(parsed.root, 0) << ToUtf8(c.text);
    ASSERT_EQ(parsed.terms.size(), 1u);
    EXPECT_EQ(parsed.terms[0].field, c.field) << ToUtf8(c.text);
    EXPECT_EQ(parsed.terms[0].kind, c.kind) << ToUtf8(c.text);
    EXPECT_EQ(parsed.values[0], c.value) << ToUtf8(c.text);
  }
}

// A term without an operator takes its field from the choice, and its match kind from
// SearchOperatorKind of the choice's second member: {2, 2} gives Equal and {4, 5} gives Less.
// Out-of-range indexes such as 99 fall back to Contains.
TEST(SearchParse, TermsWithoutOperatorTakeTheChoice) {
  const Parsed title = Parse(u"cell", 0, 0, SearchFieldChoice{2, 2});
  ASSERT_EQ(title.root, 0);
  EXPECT_EQ(title.terms[0].field, 2);
  EXPECT_EQ(title.terms[0].kind, kMatchEqual);
  const Parsed less = Parse(u"2000", 0, 0, SearchFieldChoice{4, 5});
  EXPECT_EQ(less.terms[0].kind, kMatchLess);
  EXPECT_EQ(SearchOperatorKind(4), kMatchNotEqual);
  EXPECT_EQ(SearchOperatorKind(99), kMatchContains);
}

TEST(SearchParse, AllFieldsExpansion) {
  // The buffer starts zeroed, so the expanded text is terminated wherever the expansion stops.
  const auto expand = [](const std::u16string& text) {
    char16_t buffer[kSearchTextCapacity] = {};
    std::copy(text.begin(), text.end(), buffer);
    ExpandAllFieldsQuery(buffer);
    return std::u16string(buffer);
  };
  // Eleven fields in this order. Date and Group are not among them.
  EXPECT_EQ(expand(u"smith"),
            u"A:smith+T:smith+S:smith+Y:smith+K:smith+C:smith+L:smith+R:smith+M:smith+N:smith+U:smith");
  // The longer the text, the more trailing fields are dropped to fit the buffer. Twenty units keep
  // U, 21 drop U, 22 still keep N, and 23 end with the M term.
  const std::u16string t20(20, u'a'), t21(21, u'a'), t22(22, u'a'), t23(23, u'a'), t25(25, u'a');
  // At 20 units the U term is last: "+U:" starts 23 units before the end.
  EXPECT_EQ(expand(t20).find(u"+U:"), expand(t20).size() - 3 - 20);
  EXPECT_EQ(expand(t21).find(u"+U:"), std::u16string::npos);
  EXPECT_NE(expand(t22).find(u"+N:"), std::u16string::npos);
  EXPECT_EQ(expand(t22).find(u"+U:"), std::u16string::npos);
  EXPECT_EQ(expand(t23).find(u"+N:"), std::u16string::npos);
  EXPECT_EQ(expand(t23).substr(expand(t23).size() - 25), u"M:" + t23);
  // Only the first 25 characters are searched.
  EXPECT_EQ(expand(std::u16string(40, u'b')).substr(0, 27), u"A:" + std::u16string(25, u'b'));
  // The text goes in unchanged: "a+b" makes 22 terms of its own and overflows.
  EXPECT_EQ(Parse(expand(u"a+b")).root, kSearchErrNodeOverflow);
}

// ---- Searching a database ----

// Fixture S: English records 1, 2, 3, 5 and the Japanese record 4.
std::vector<fixture::Record> FixtureS() {
  return {
      {.authors = u"Lee, J.", .title = u"Cells in culture", .source = u"J Cell Biol 12: 1-9", .year = u"1999",
       .keywords = u"culture, mitosis", .uid = u"100", .date = u"24/05/01"},
      {.authors = u"Fleet, K.", .title = u"More cells", .source = u"Nature 5: 10-20", .year = u"2005",
       .remark = u"check", .memo = u"LINK:http://x", .note = u"note on peace", .uid = u"9"},
      {.authors = u"Smith J, Doe K", .title = u"On a+b and more", .year = u"1995", .keywords = u"algebra",
       .comment = u"Notes on war and peace", .date = u"23/12/31"},
      {.authors = u"山田太郎, 鈴木花子", .title = u"細胞の研究", .year = u"1980", .list = u"Yamada T, Suzuki H"},
      {.authors = u"SMITH, A.", .title = u"Peaceful cells", .group = u"EB"},
  };
}

// Each test searches FixtureS. Hits lists the records that carry the given mark bit.
class SearchDb : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db_.ok()); }

  // count picks the search's mark bit as 1 << count: 0 gives bit 1, 1 gives bit 2, 2 gives bit 4.
  // narrowing limits the search to the records of the search before it.
  int Run(const std::u16string& text, int count = 0, int narrowing = 0, int caseSensitive = 0, int wholeWord = 0,
          ProgressWindow* progress = nullptr) {
    SearchRequest request;
    std::copy_n(text.begin(), std::min<size_t>(text.size(), kSearchTextCapacity - 1), request.text);
    request.count = count;
    request.narrowing = narrowing;
    request.caseSensitive = caseSensitive;
    request.wholeWord = wholeWord;
    return RunExpressionSearch(nullptr, db_.state(), db_.buffer(), request, SearchFieldChoice{}, progress);
  }
  std::vector<int> Hits(uint16_t bit) {
    std::vector<int> hits;
    const RecordList& list = db_.state().list;
    for (int n = 1; n <= list.recordTotal; ++n) {
      if ((list.marks[n] & bit) != 0) hits.push_back(n);
    }
    return hits;
  }

  ScriptedMessageBox boxes_;
  fixture::Database db_{FixtureS()};
};

// For example, "A:lee" also hits "Fleet" unless whole words are asked for. A record with no year
// (record 5) counts as less than any year. "C:war and peace" finds nothing without quotes, while
// the quoted form finds record 3.
TEST_F(SearchDb, HitsPerOperatorAndField) {
  struct Case {
    const char16_t* text;
    int caseSensitive, wholeWord;
    std::vector<int> hits;
  };
  const Case cases[] = {
      {u"A:'lee'", 0, 0, {1}},
      {u"A:lee", 0, 0, {1, 2}},
      {u"A:lee", 0, 1, {1}},
      {u"A:lee'", 0, 0, {1}},
      {u"A:'lee", 0, 0, {1}},
      {u"smith", 0, 0, {3, 5}},
      {u"A:Smith", 1, 0, {3}},
      {u"A:smith", 1, 0, {}},
      {u"Y<2000", 0, 0, {1, 3, 4, 5}},
      {u"Y<=1995", 0, 0, {3, 4, 5}},
      {u"Y>1995", 0, 0, {1, 2}},
      {u"Y>=1990 * A:smith", 0, 0, {3}},
      {u"Y==1999", 0, 0, {1}},
      {u"Y!=1999", 0, 0, {2, 3, 4, 5}},
      {u"T=more", 0, 0, {2}},
      {u"T!:cells", 0, 0, {3, 4}},
      {u"L:yamada", 0, 0, {4}},
      {u"L:smith", 0, 0, {3, 5}},
      {u"A:山田", 0, 0, {4}},
      {u"T:細胞", 0, 0, {4}},
      {u"L:'suzuki h'", 0, 0, {4}},
      {u"G==KJ", 0, 0, {4}},
      {u"G==EJ", 0, 0, {1, 2, 3}},
      {u"G:eb", 0, 0, {5}},
      {u"C:\"war and peace\"", 0, 0, {3}},
      {u"C:war and peace", 0, 0, {}},
      {u"T:\"a+b\"", 0, 0, {3}},
      {u"T:cells + A:smith", 0, 0, {1, 2, 3, 5}},
      {u"(T:cells + A:smith) * Y<1999", 0, 0, {3, 5}},
      {u"T:peace", 0, 0, {5}},
      {u"T:'peace'", 0, 0, {}},
      {u"C:war and", 0, 0, {3}},
      {u"C:\"war    and\"", 0, 0, {3}},
      {u"C:peace and war", 0, 0, {}},
      {u"T^cell", 0, 0, {1, 2, 5}},
      {u"S:nature", 0, 0, {2}},
      {u"S=j cell", 0, 0, {1}},
      {u"K:mitosis", 0, 0, {1}},
      {u"K:'algebra'", 0, 0, {3}},
      {u"D==24/05/01", 0, 0, {1}},
      {u"D:/12/", 0, 0, {3}},
      {u"D==20/02/29", 0, 0, {2, 4, 5}},  // the fixture's "today"
      {u"R:check", 0, 0, {2}},
      {u"M:link", 0, 0, {2}},
      {u"N:peace", 0, 0, {2}},
      {u"U==9", 0, 0, {2}},
      {u"U<50", 0, 0, {1, 3, 4, 5}},  // string order: "100" before "50", the empty UIDs too
  };
  // The return value is the hit count, and bit 1 must hold exactly the listed records.
  for (const Case& c : cases) {
    const int hits = Run(c.text, 0, 0, c.caseSensitive, c.wholeWord);
    EXPECT_EQ(hits, static_cast<int>(c.hits.size())) << ToUtf8(c.text);
    EXPECT_EQ(Hits(1), c.hits) << ToUtf8(c.text);
  }
  EXPECT_TRUE(boxes_.calls().empty());
}

// Expands the query the way an all-fields find does, then runs it as an expression.
TEST_F(SearchDb, AllFieldsSearch) {
  const auto run = [&](const char16_t* text, int wholeWord) {
    SearchRequest request;
    CopyText(request.text, text, kSearchTextCapacity);
    ExpandAllFieldsQuery(request.text);
    request.wholeWord = wholeWord;
    return RunExpressionSearch(nullptr, db_.state(), db_.buffer(), request, SearchFieldChoice{}, nullptr);
  };
  EXPECT_EQ(run(u"peace", 0), 3);
  EXPECT_EQ(Hits(1), (std::vector<int>{2, 3, 5}));
  // Whole words only: "Peaceful" no longer counts.
  EXPECT_EQ(run(u"peace", 1), 2);
  EXPECT_EQ(Hits(1), (std::vector<int>{2, 3}));
  // Date and Group are never searched.
  EXPECT_EQ(run(u"24/05", 0), 0);
  EXPECT_EQ(run(u"KJ", 0), 0);
  EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(SearchDb, NarrowingSearchesOnlyTheLastHits) {
  ASSERT_EQ(Run(u"A:lee", 0), 2);
  // Count 1 with narrowing writes bit 2, and only among the records of the last search, 1 and 2.
  // Bit 1 from that search is unchanged.
  EXPECT_EQ(Run(u"Y<2000", 1, 1), 1);
  EXPECT_EQ(Hits(2), std::vector<int>{1});
  EXPECT_EQ(Hits(1), (std::vector<int>{1, 2}));
  // Without a remembered search narrowing has no effect.
  EXPECT_EQ(Run(u"Y<2000", 0, 1), 4);
}

TEST_F(SearchDb, ParserErrorsLeaveTheMarksAlone) {
  RecordList& list = db_.state().list;
  // Gives each record a distinct mark pattern, so any write to the marks shows up in the
  // comparison.
  for (int n = 1; n <= list.recordTotal; ++n) list.marks[n] = static_cast<uint16_t>(0x8003 | (n << 4));
  const std::vector<uint16_t> before = list.marks;
  struct Case {
    std::u16string text;
    int code;
    int message;  // the message ShowSearchSyntaxError shows
  };
  const Case cases[] = {
      {u"T:\"x", kSearchErrQuotes, 116},    {u"(A:x", kSearchErrParentheses, 117},
      {u"", kSearchErrEmptyValue, 13},        {Terms(13, u"+"), kSearchErrNodeOverflow, 109},
      {u"Q:x", kSearchErrFieldName, 111},     {u"A!x", kSearchErrOperator, 112},
  };
  for (const Case& c : cases) {
    boxes_.ClearCalls();
    // Each error code comes back as the result, one message box is shown, and no mark changes.
    EXPECT_EQ(Run(c.text, 2), c.code) << ToUtf8(c.text);
    EXPECT_EQ(list.marks, before) << ToUtf8(c.text);
    ASSERT_EQ(boxes_.calls().size(), 1u) << ToUtf8(c.text);
    EXPECT_EQ(boxes_.calls()[0].text, LoadMessageText(c.message)) << ToUtf8(c.text);
  }
  // Term overflow has its own message, 110, which differs from the node overflow's 109.
  EXPECT_EQ(SearchSyntaxErrorMessage(kSearchErrTermOverflow), 110);
}

TEST_F(SearchDb, NewBitStartsClearAndOtherBitsStay) {
  RecordList& list = db_.state().list;
  list.marks[2] |= 0x0004;  // a stale bit of search 3, on a record that does not match
  list.marks[1] |= 0x0001;
  // Count 2 writes bit 4: the stale bit on record 2 is cleared, and record 1's bit 1 is left as it
  // was.
  ASSERT_EQ(Run(u"A:smith", 2), 2);
  EXPECT_EQ(Hits(4), (std::vector<int>{3, 5}));
  EXPECT_EQ(Hits(1), std::vector<int>{1});
  // A count with no free bit writes nothing.
  EXPECT_EQ(Run(u"A:smith", 16), kSearchErrRead);
}

TEST_F(SearchDb, UnlistedRecordsAreSkipped) {
  RecordList& list = db_.state().list;
  // With record 3 out of the list, "A:smith" finds only record 5, even though record 3 matches.
  RemoveListEntry(list, list.positions[3]);
  EXPECT_EQ(Run(u"A:smith"), 1);
  EXPECT_EQ(Hits(1), std::vector<int>{5});
}

TEST_F(SearchDb, ReadFailureLeavesNoStaleHits) {
  ASSERT_EQ(Run(u"A:smith + A:lee", 0), 4);
  // Cut the main file inside record 4: records 1..3 still read, record 4 fails.
  const auto size = std::filesystem::file_size(db_.mainPath());
  std::filesystem::resize_file(db_.mainPath(), size - 2 * 4096 + 16);
  // The failing search leaves no bit-2 mark on any record, and bit 1 from the first search stays
  // as it was.
  EXPECT_EQ(Run(u"A:smith + A:lee", 1), kSearchErrRead);
  EXPECT_TRUE(Hits(2).empty());
  EXPECT_EQ(Hits(1), (std::vector<int>{1, 2, 3, 5}));
  // The next search on the same bit sees only its own hits.
  EXPECT_EQ(Run(u"Y==1999", 1), kSearchErrRead);
  RemoveListEntry(db_.state().list, db_.state().list.positions[4]);
  RemoveListEntry(db_.state().list, db_.state().list.positions[5]);
  // Once records 4 and 5 are out of the list, nothing reads the cut part of the file and the
  // search succeeds.
  EXPECT_EQ(Run(u"Y==1999", 1), 1);
  EXPECT_EQ(Hits(2), std::vector<int>{1});
}

// With five records the position moves 20 points per record, and 100 is reported once more at the
// end.
TEST_F(SearchDb, ProgressEveryPercentAndAtTheEnd) {
  ScriptedProgress progress;
  std::unique_ptr<ProgressWindow> window = OpenProgressWindow(nullptr, u"searching");
  ASSERT_EQ(Run(u"A:smith", 0, 0, 0, 0, window.get()), 2);
  // Destroying the window records the close event checked below.
  window.reset();
  EXPECT_EQ(progress.Positions(), (std::vector<int>{20, 40, 60, 80, 100, 100}));
  ASSERT_GE(progress.calls().size(), 2u);
  EXPECT_EQ(progress.calls()[progress.calls().size() - 2].text, u"100%");
  EXPECT_EQ(progress.calls().back().event, ScriptedProgress::Event::kClose);
}

// Read system calls this process has made so far (the kernel's own count).
long ReadCallsSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long value = 0;
  // The file is a list of name and value pairs, read one pair at a time.
  while (io >> name >> value) {
    if (name == "syscr:") return value;
  }
  return -1;
}

// A search walks the records in ascending number and reads the main file a window
// of consecutive blocks at a time: far fewer reads than records, and the hits
// are those of each record's own text.
TEST(SearchReads, TheMainFileIsReadInRunsOfBlocks) {
  ScriptedMessageBox boxes;
  constexpr int kRecords = 600;
  const std::vector<fixture::Record> records = fixture::GenerateRecords(kRecords, 3);
  fixture::Database db(records);
  ASSERT_TRUE(db.ok());
  int expected = 0;
  for (const fixture::Record& record : records) {
    std::u16string upper = record.authors;
    // Uppercases ASCII letters only, to match the case-insensitive contains search when counting
    // the expected hits.
    for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    if (upper.find(u"KAMO") != std::u16string::npos) ++expected;
  }
  ASSERT_GT(expected, 0);
  SearchRequest request;
  const std::u16string text = u"A:kamo";
  std::copy(text.begin(), text.end(), request.text);
  // Only the reads made by the search itself are counted.
  const long before = ReadCallsSoFar();
  ASSERT_GE(before, 0);
  EXPECT_EQ(RunExpressionSearch(nullptr, db.state(), db.buffer(), request, SearchFieldChoice{}, nullptr), expected);
  const long reads = ReadCallsSoFar() - before;
  // The number of main-file blocks one read-ahead window holds.
  const int perWindow = kReadAheadBytes / db.state().file.main.header.blockSize;
  ASSERT_GT(perWindow, 1);
  // Allows one read per window, rounded up, plus two. With 8 blocks per window, for example, 600
  // records allow 75 + 2 = 77 reads.
  EXPECT_LE(reads, (kRecords + perWindow - 1) / perWindow + 2) << reads << " reads for " << kRecords << " records";
}

}  // namespace
}  // namespace qib
