// FindSplitMarker: where a marker occurs, found case-folding ASCII letters and
// with a blank of the marker (after its first character) matching a run of
// blanks; texts without the marker's first character, or with it but no match,
// find nothing. A table of markers and texts.
#include <gtest/gtest.h>

#include <string>

#include "core/splitmarkers.h"
#include "platform/text.h"

namespace qib {
namespace {

struct MarkerCase {
  std::u16string text;
  std::u16string marker;
  std::size_t start;
  std::size_t length;
};

TEST(FindSplitMarker, Table) {
  constexpr std::size_t npos = std::u16string_view::npos;
  const MarkerCase cases[] = {
      {u"Smith A (Ed) Jones B", u"(Ed)", 8, 4},
      {u"Smith A (ed) Jones B", u"(Ed)", 8, 4},
      {u"Smith A (ED) Jones B", u"(ed)", 8, 4},
      {u"Smith A, Jones B", u"(Ed)", npos, 0},     // no '(' at all
      {u"Smith (A) (E) (Ed", u"(Ed)", npos, 0},     // '(' but no match
      {u"Title In Book", u"in", 6, 2},              // a letter first: either case starts a match
      {u"Title IN Book", u"In", 6, 2},
      {u"Title of Book", u"In", npos, 0},
      {u"J Biol 12: 3-4 || more", u"||", 15, 2},
      {u"J Biol 12: 3-4 | more", u"||", npos, 0},
      {u"a  and   so b", u"and so", 3, 8},          // a marker blank matches a blank run
      {u"a and  so b", u"and  so", 2, 7},           // the marker's own blank run counts as one
      {u"abc", u"", npos, 0},
      {u"abc", std::u16string(1, u'\0') + u"b", npos, 0},
      {u"", u"(Ed)", npos, 0},
      {u"\u7530\u4E2D\uFF08\u7DE8\uFF09", u"\uFF08\u7DE8\uFF09", 2, 3},
  };
  for (const MarkerCase& c : cases) {
    const MarkerHit hit = FindSplitMarker(c.text, c.marker);
    EXPECT_EQ(hit.start, c.start) << ToUtf8(c.text) << " / " << ToUtf8(c.marker);
    if (c.start != npos) {
      EXPECT_EQ(hit.length, c.length) << ToUtf8(c.text) << " / " << ToUtf8(c.marker);
    }
  }
}

}  // namespace
}  // namespace qib
