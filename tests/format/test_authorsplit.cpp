// The formatter's split of an author list into names against the plain rule:
// DetectNameSeparator on the list, then SplitList with quoted names kept. Plain
// lists (ASCII, not one comma, no quote, semicolon or blank run) are split without
// a copy, every other list through SplitList itself; both must give the same names,
// Japanese marks and plan. A table of edge cases (empty names, blanks at the ends,
// tabs and line breaks, one comma, semicolons, quotes, blank runs at the edges of
// the eight-unit steps of the plain test, wide commas and spaces, Japanese and
// accented names, more than 100 names) and random lists over the characters that
// matter; and whole author lists as the default list format writes them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "format/citationconst.h"
#include "format/citationformat.h"
#include "format/formatter.h"
#include "core/textutil.h"
#include "platform/text.h"

namespace qib {
namespace {

std::vector<std::u16string> ReferenceNames(std::u16string_view authors) {
  std::u16string buffer(authors);
  const char16_t separator = DetectNameSeparator(buffer.c_str(), 1);
  std::vector<char16_t*> items(kMaxAuthorNames + 1);
  const int count = SplitList(buffer.data(), items.data(), kMaxAuthorNames, separator, 1);
  return std::vector<std::u16string>(items.begin(), items.begin() + count);
}

std::string Show(const std::vector<std::u16string>& names) {
  std::string out;
  for (const std::u16string& name : names) out += "[" + ToUtf8(name) + "]";
  return out;
}

// The names and plan of PlanAuthorList against the reference names; the Japanese
// marks of the plan's names against the names' own characters.
void CheckSplit(const std::u16string& authors) {
  SCOPED_TRACE("authors \"" + ToUtf8(authors) + "\"");
  std::vector<std::u16string> names;
  std::vector<AuthorPlanEntry> plan;
  PlanAuthorList(authors, u"(Ed)", names, plan, 0, 0);
  const std::vector<std::u16string> expected = ReferenceNames(authors);
  ASSERT_EQ(Show(names), Show(expected));
  for (const AuthorPlanEntry& entry : plan) {
    if (entry.kind != AuthorPlanEntry::kName) continue;
    EXPECT_EQ(entry.japanese, HasJapaneseChar(expected[static_cast<size_t>(entry.name)].c_str()));
  }
}

TEST(AuthorSplit, EdgeCases) {
  std::u16string many;
  for (int i = 0; i < 120; ++i) many += u"Name" + FromUtf8(std::to_string(i)) + u" A, ";
  const std::u16string cases[] = {
      u"",
      u"Smith AB",
      u"Smith AB, Jones C",  // one comma: the separator rule decides
      u"Smith AB, Jones C, Lee D",
      u"SMITH, J",
      u"Smith A,Jones B,Lee C,",
      u",,, Smith A ,, , Jones B ,",
      u"   Smith A, Jones B, Lee C   ",
      u"Smith\tA, Jones\r\nB, Lee C",
      u"Smith A; Jones B; Lee C",
      u"Smith A; Jones B, Lee C, Kim D",
      u"\"Smith, A\", Jones B, Lee C",
      u"Smith A, \"Jones, B, C\" X, Lee C",
      u"Smith  A, Jones B, Lee C",          // blank run at 5
      u"Smith A  , Jones B, Lee C",         // blank run at 7 and 8
      u"Smith AB  Jones B, Lee C, Kim D",   // blank run at 8 and 9
      u"Smith ABCDEFGH  , Jones B, Lee C",  // blank run at 15 and 16
      u"Lee A, Kim B, Park C, Choi  D",     // blank run at the end of the last step
      u"Lee A, Kim B, Park C, Choi D  ",
      u"Lee A, Kim B\uFF0C Park C, Choi D",
      u"Lee A, Kim B, Park\u3000C, Choi D",
      u"M\u00FCller K, \u00D6lz B, Dvo\u0159\u00E1k A",
      u"\u7530\u4E2D \u592A\u90CE, \u9234\u6728 \u82B1\u5B50, Smith A",
      u"\uFF8A\uFF9D Taro, Smith A, Lee B",  // half-width katakana
      u"a, b, c, d, e, f, g, h, i, j, k",
      many,
  };
  for (const std::u16string& authors : cases) CheckSplit(authors);
}

TEST(AuthorSplit, RandomLists) {
  const char16_t units[] = {u'A', u'b', u' ', u' ', u',', u',', u';', u'"', u'.', u'\t', u'\u3000', u'\uFF0C',
                            u'\u00E9', u'\u3042'};
  std::mt19937 random(11);
  for (int round = 0; round < 4000; ++round) {
    std::u16string authors;
    const int length = static_cast<int>(random() % 40);
    // Mostly the characters of a plain list, so that both ways are taken often.
    const int alphabet = round % 2 == 0 ? 6 : static_cast<int>(std::size(units));
    for (int i = 0; i < length; ++i) authors.push_back(units[random() % alphabet]);
    CheckSplit(authors);
  }
}

// The default list format's author list: names joined by the separator and a blank.
TEST(AuthorSplit, WrittenAsTheDefaultListFormatWritesThem) {
  FormatState state;
  CitationFormat format;
  InitCitationFormat(state, &format, 0);
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Smith AB, Jones C, Lee D", u"Smith AB, Jones C, Lee D"},
      {u" Smith AB ,,Jones C,  Lee D,", u"Smith AB, Jones C, Lee D"},
      {u"Smith AB", u"Smith AB"},
      {u"", u""},
      {u"Smith A; Jones B; Lee C", u"Smith A, Jones B, Lee C"},
      {u"Smith  A, Jones B, Lee C", u"Smith A, Jones B, Lee C"},
  };
  for (const auto& [authors, expected] : cases) {
    std::u16string out = u"<";
    WriteAuthorList(authors, u"(Ed)", format.List, false, out);
    EXPECT_EQ(ToUtf8(out), "<" + ToUtf8(expected)) << ToUtf8(authors);
    // The authors may be a view of the output itself.
    std::u16string self = authors;
    WriteAuthorList(self, u"(Ed)", format.List, false, self);
    EXPECT_EQ(ToUtf8(self), ToUtf8(authors + expected));
  }
}

}  // namespace
}  // namespace qib
