// The search expression parser on thousands of random and mutated expressions
// made of the language's own pieces (field letters, operators, quotes, brackets,
// apostrophes, the words AND and OR, Japanese text, stray units): it must never
// read outside its text or tables, and must give either a sound tree or one of
// its error codes. Each text is also parsed from a heap copy of exactly its
// length, so the sanitizer sees any read past the terminator.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "storage/recordbuffer.h"
#include "platform/text.h"
#include "retrieval/search.h"

namespace qib {
namespace {

const std::vector<std::u16string>& Pieces() {
  static const std::vector<std::u16string> pieces = {
      u"A:", u"T:", u"S:", u"Y>=", u"Y<", u"L:", u"G==", u"G:", u"U=", u"D:", u"N!:", u"M!=", u"Year>", u"Q:",
      u"!", u"!:", u"!=", u"!x", u"=", u"==", u"<", u"<=", u">", u">=", u":", u"^",
      u"+", u"|", u"||", u"|||", u"*", u"&", u"&&", u" AND ", u" OR ", u" and ", u" Or ", u"AND", u"OR",
      u"(", u")", u"((", u"))", u"\"", u"'", u" ", u"   ", u"\u3000",
      u"smith", u"lee", u"x", u"a+b", u"1990", u"KJ", u"E1", u"[deleted]",
      u"山田", u"細胞の研究", u"ﾃｽﾄ", u"ｶﾞｲﾄﾞ", u"，", u"、", u"Ａ：",
  };
  return pieces;
}

// Seeds that parse; mutations of them reach the deeper paths of the parser.
const std::vector<std::u16string>& Seeds() {
  static const std::vector<std::u16string> seeds = {
      u"A:a + A:b + A:c",
      u"A:a * (A:b + A:c)",
      u"(T:cells + A:smith) * Y<1999",
      u"C:\"war and peace\"",
      u"T:\"a+b\" || L:'yamada'",
      u"G==KJ && Y>=1990",
      u"smith AND lee OR 山田",
      u"A:'lee' + T!:cells * N!=x",
      u"((A:(x)))",
      u"T: \"x + y\" ",
  };
  return seeds;
}

bool IsSearchErrorCode(int code) {
  static const std::set<int> codes = {kSearchErrQuotes,       kSearchErrParentheses,  kSearchErrEmptyValue,
                                      kSearchErrNodeOverflow, kSearchErrTermOverflow, kSearchErrFieldName,
                                      kSearchErrOperator};
  return codes.count(code) != 0;
}

bool IsMatchKind(int kind) {
  static const std::set<int> kinds = {kMatchContains, kMatchWordStart,  kMatchWordEnd,   kMatchWholeWord,
                                      kMatchBegins,   kMatchEqual,      kMatchNotEqual,  kMatchNotContains,
                                      kMatchLess,     kMatchLessEqual,  kMatchGreater,   kMatchGreaterEqual};
  return kinds.count(kind) != 0;
}

// Checks the tree of a successful parse: every node reached exactly once from the
// root, operands added before the node that joins them, every term sound and its
// value a terminated text inside [textBegin, textEnd).
void CheckTree(const SearchRun& run, int root, const char16_t* textBegin, const char16_t* textEnd,
               const std::u16string& source) {
  SCOPED_TRACE(ToUtf8(source));
  ASSERT_GE(root, 0);
  ASSERT_LT(root, run.nodeCount);
  ASSERT_LE(run.nodeCount, kSearchMaxNodes);
  ASSERT_LE(run.termCount, kSearchMaxTerms);
  std::vector<int> reached(run.nodeCount, 0);
  std::vector<int> termUses(run.termCount, 0);
  std::vector<int> stack = {root};
  while (!stack.empty()) {
    const int index = stack.back();
    stack.pop_back();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, run.nodeCount);
    ++reached[index];
    const SearchNode& node = run.nodes[index];
    if (node.kind == kSearchNodeTerm) {
      ASSERT_GE(node.term, 0);
      ASSERT_LT(node.term, run.termCount);
      ++termUses[node.term];
      continue;
    }
    ASSERT_TRUE(node.kind == kSearchNodeAnd || node.kind == kSearchNodeOr);
    ASSERT_LT(node.left, index);
    ASSERT_LT(node.right, index);
    stack.push_back(node.left);
    stack.push_back(node.right);
  }
  for (int count : reached) EXPECT_EQ(count, 1);
  for (int count : termUses) EXPECT_EQ(count, 1);
  for (int t = 0; t < run.termCount; ++t) {
    const SearchTerm& term = run.terms[t];
    EXPECT_GE(term.field, 0);
    EXPECT_LT(term.field, kFieldCount);
    EXPECT_TRUE(IsMatchKind(term.kind)) << term.kind;
    ASSERT_NE(term.value, nullptr);
    ASSERT_GE(term.value, textBegin);
    ASSERT_LT(term.value, textEnd);
    ASSERT_NE(std::find(term.value, textEnd, u'\0'), textEnd);
  }
}

class SearchFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecordBuffer(*english_, 1);
    SetRecordField(*english_, u"Smith J, Lee K", kFieldAuthors);
    SetRecordField(*english_, u"On a+b and \"x + y\"", kFieldTitle);
    SetRecordField(*english_, u"1990", kFieldYear);
    ClearRecordBuffer(*japanese_, 1);
    SetRecordField(*japanese_, u"山田太郎, 鈴木花子", kFieldAuthors);
    SetRecordField(*japanese_, u"細胞の研究 ﾃｽﾄ", kFieldTitle);
    SetRecordField(*japanese_, u"Yamada T, Suzuki H", kFieldList);
    SetGroupFromCodeText(*japanese_, u"KJ");
  }

  std::u16string RandomText(int pieces) {
    std::u16string text;
    for (int i = 0; i < pieces; ++i) {
      if (random_() % 16 == 0) {
        // Now and then any unit at all: controls, lone surrogates, the last ones.
        text += static_cast<char16_t>(1 + random_() % 0xFFFF);
      } else {
        text += Pieces()[random_() % Pieces().size()];
      }
    }
    return text;
  }

  // Up to 16 terms joined by operators, some of them grouped: reaches the node limit.
  std::u16string JoinedTerms() {
    static const std::u16string joins[] = {u"+", u" | ", u"||", u"*", u" & ", u"&&", u" AND ", u" or "};
    static const std::u16string terms[] = {u"A:x", u"smith", u"T:\"a+b\"", u"Y>=1990", u"L:'山田'", u"G==KJ"};
    const int count = 1 + static_cast<int>(random_() % 16);
    std::u16string text;
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += joins[random_() % std::size(joins)];
      const bool group = random_() % 4 == 0;
      if (group) text += u"(";
      text += random_() % 8 == 0 ? RandomText(1) : terms[random_() % std::size(terms)];
      if (group) text += u")";
    }
    return text;
  }

  std::u16string Mutate(std::u16string text) {
    const int edits = 1 + static_cast<int>(random_() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = text.empty() ? 0 : random_() % (text.size() + 1);
      switch (random_() % 3) {
        case 0:
          text.insert(at, Pieces()[random_() % Pieces().size()]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1 + random_() % 3);
          break;
        default:
          if (at < text.size()) text[at] = Pieces()[random_() % Pieces().size()][0];
          break;
      }
    }
    return text;
  }

  // Parses the text as a request with random flags and a random (also unusable)
  // choice for terms without an operator, checks the result, evaluates a tree on
  // both records, and parses the same work text again from an exact-size copy.
  void Check(const std::u16string& text) {
    SearchRequest request;
    std::copy_n(text.begin(), std::min<size_t>(text.size(), kSearchTextCapacity - 1), request.text);
    request.caseSensitive = static_cast<int32_t>(random_() % 2);
    request.wholeWord = static_cast<int32_t>(random_() % 2);
    SearchFieldChoice choice;
    choice.field = static_cast<int>(random_() % 16) - 1;
    choice.operatorIndex = static_cast<int>(random_() % 12) - 1;

    auto run = std::make_unique<SearchRun>();
    const int root = ParseSearchRequest(*run, request, choice);
    ++outcomes_[root >= 0 ? 0 : root];
    if (root < 0) {
      EXPECT_TRUE(IsSearchErrorCode(root)) << root << " for " << ToUtf8(text);
    } else {
      CheckTree(*run, root, run->text, run->text + kSearchTextCapacity, text);
      for (const RecordBuffer* buffer : {english_.get(), japanese_.get()}) {
        EvaluateSearchNode(*run, root, *buffer, request.caseSensitive == 1 ? FindTextExact : FindTextNoCase);
      }
    }

    // The same work text from a heap copy of exactly its length.
    char16_t work[kSearchTextCapacity] = {};
    CopyText(work, request.text, kSearchTextCapacity);
    NormalizeLogicalWords(work);
    std::vector<char16_t> exact(work, work + std::char_traits<char16_t>::length(work) + 1);
    auto second = std::make_unique<SearchRun>();
    second->caseSensitive = request.caseSensitive;
    second->wholeWord = request.wholeWord;
    second->choice = choice;
    const int again = ParseSearchExpression(exact.data(), *second);
    EXPECT_EQ(again, root) << ToUtf8(text);
    if (again >= 0) CheckTree(*second, again, exact.data(), exact.data() + exact.size(), text);
  }

  std::mt19937 random_{20240611};
  std::map<int, int> outcomes_;  // 0: parsed; else the code
  std::unique_ptr<RecordBuffer> english_ = std::make_unique<RecordBuffer>();
  std::unique_ptr<RecordBuffer> japanese_ = std::make_unique<RecordBuffer>();
};

TEST_F(SearchFuzz, RandomExpressionsGiveATreeOrAnErrorCode) {
  for (int i = 0; i < 4000; ++i) Check(RandomText(1 + static_cast<int>(random_() % 40)));
  for (int i = 0; i < 1500; ++i) Check(JoinedTerms());
  // Long texts: beyond the 255 units a request keeps.
  for (int i = 0; i < 200; ++i) Check(RandomText(60 + static_cast<int>(random_() % 60)));
  // The mix reaches every outcome, so the checks above were not all of one kind.
  for (int code : {0, kSearchErrQuotes, kSearchErrParentheses, kSearchErrEmptyValue, kSearchErrNodeOverflow,
                   kSearchErrFieldName, kSearchErrOperator}) {
    EXPECT_GT(outcomes_[code], 0) << code;
  }
}

TEST_F(SearchFuzz, MutatedExpressionsGiveATreeOrAnErrorCode) {
  for (int i = 0; i < 3000; ++i) {
    std::u16string text = Seeds()[random_() % Seeds().size()];
    const int rounds = 1 + static_cast<int>(random_() % 3);
    for (int r = 0; r < rounds; ++r) text = Mutate(text);
    Check(text);
  }
  EXPECT_GT(outcomes_[0], 300);
}

TEST_F(SearchFuzz, AllFieldsExpansionOfRandomTexts) {
  for (int i = 0; i < 1500; ++i) {
    const std::u16string text = RandomText(1 + static_cast<int>(random_() % 12));
    char16_t buffer[kSearchTextCapacity] = {};
    std::copy_n(text.begin(), std::min<size_t>(text.size(), kSearchTextCapacity - 1), buffer);
    ExpandAllFieldsQuery(buffer);
    ASSERT_LT(std::char_traits<char16_t>::length(buffer), static_cast<size_t>(kSearchTextCapacity));
    Check(buffer);
  }
}

TEST(SearchTermTable, A24thTermOverflows) {
  // The node limit stops an expression first, so only a direct call reaches it.
  SearchRun run;
  char16_t text[] = u"A:x";
  run.termCount = kSearchMaxTerms;
  EXPECT_EQ(ParseSearchTerm(text, run), kSearchErrTermOverflow);
  run.termCount = kSearchMaxTerms - 1;
  EXPECT_EQ(ParseSearchTerm(text, run), kSearchMaxTerms - 1);
}

}  // namespace
}  // namespace qib
