// The text tools' transforms and the date editor's check, without widgets.
#include "shell/texttools.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace qib {
namespace {

TEST(TextTools, ChangeTextCase) {
  struct Case {
    int mode;
    bool keepFirst;
    std::u16string in, out;
  };
  // keepFirst leaves each word's first letter as it stands and lowers the rest, so WHO IS becomes
  // Who Is while wHO iS stays lower; the size check shows each unit maps to exactly one, leaving
  // ß, ﬁ and a surrogate pair as they are.
  const Case cases[] = {
      {kCaseLower, true, u"WHO IS", u"Who Is"},
      {kCaseLower, true, u"wHO iS", u"who is"},
      {kCaseLower, false, u"WHO IS", u"who is"},
      {kCaseUpper, false, u"ab cD", u"AB CD"},
      {kCaseUpper, true, u"ab cD", u"AB CD"},          // keep-first counts in mode 1 only
      {kCaseLower, true, u"  ÄBC\r\nDEF", u"  Äbc\r\ndef"},  // a line break starts no word
      {kCaseUpper, false, u"éàß ﬁ ǆ", u"ÉÀß ﬁ Ǆ"},   // ß and ﬁ have no one-unit upper case
      {kCaseLower, false, u"ΑΒΓ АБВ", u"αβγ абв"},
      {kCaseUpper, false, std::u16string(u"a") + char16_t(0xD842) + char16_t(0xDFB7), std::u16string(u"A") + char16_t(0xD842) + char16_t(0xDFB7)},
      {kCaseLower, false, u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeTextCase(c.in, c.mode, c.keepFirst), c.out) << ToUtf8(c.in);
    EXPECT_EQ(ChangeTextCase(c.in, c.mode, c.keepFirst).size(), c.in.size());
  }
}

TEST(TextTools, AlignText) {
  struct Case {
    int mode;
    std::u16string in, out;
  };
  // Keep-breaks folds each run of spaces to one, but after . ! or ? it keeps two; join-lines turns
  // each line break, with any empty lines and spaces around it, into one space, or two after a
  // full stop.
  const Case cases[] = {
      {kAlignKeepBreaks, u"a  b", u"a b"},
      {kAlignKeepBreaks, u"x.  y", u"x.  y"},
      {kAlignKeepBreaks, u"x.   y", u"x.  y"},
      {kAlignKeepBreaks, u"x!    y? z", u"x!  y? z"},
      {kAlignJoinLines, u"a \r\nb", u"a b"},
      {kAlignJoinLines, u"a\r\nb", u"a b"},
      {kAlignJoinLines, u"a\r\n\r\nb", u"a b"},
      {kAlignKeepBreaks, u"a\r\n\r\nb", u"a\r\n\r\nb"},
      {kAlignJoinLines, u"end.\r\n next", u"end.  next"},
      {kAlignKeepBreaks, u"   a", u" a"},
  };
  for (const Case& c : cases) EXPECT_EQ(AlignText(c.in, c.mode), c.out) << ToUtf8(c.in);
}

TEST(TextTools, DateEditorCheck) {
  // The year part is cut to two characters, so 1999/12 gives 19, and a missing day is empty.
  DateParts p = SplitDateText(u"24/5/01");
  EXPECT_EQ(p.year, u"24");
  EXPECT_EQ(p.month, u"5");
  EXPECT_EQ(p.day, u"01");
  p = SplitDateText(u"1999/12");
  EXPECT_EQ(p.year, u"19");
  EXPECT_EQ(p.month, u"12");
  EXPECT_EQ(p.day, u"");
  EXPECT_EQ(SplitDateText(u"").year, u"");

  struct Case {
    std::u16string year, month, day;
    bool valid;
    std::u16string out;
  };
  // Each part is padded to two digits and an empty year becomes 00; a month outside 1 to 12, a day
  // outside 1 to 31, an empty month, a non-digit or a three-digit year is refused.
  const Case cases[] = {
      {u"5", u"7", u"3", true, u"05/07/03"}, {u"", u"1", u"31", true, u"00/01/31"},
      {u"99", u"12", u"1", true, u"99/12/01"}, {u"1", u"13", u"1", false, u""},
      {u"1", u"0", u"1", false, u""},          {u"1", u"1", u"0", false, u""},
      {u"1", u"1", u"32", false, u""},         {u"1a", u"1", u"1", false, u""},
      {u"1", u"", u"1", false, u""},           {u"123", u"1", u"1", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_EQ(ComposeDateText(c.year, c.month, c.day, out), c.valid) << ToUtf8(c.year + u"/" + c.month + u"/" + c.day);
    if (c.valid) EXPECT_EQ(out, c.out);
  }
  // A valid edit wins; an invalid one falls back to the third argument when the flag is false and
  // to the fourth when it is true.
  EXPECT_EQ(ResolveEditedDate({u"5", u"7", u"3"}, true, u"01/01/01", u"24/05/01"), u"05/07/03");
  EXPECT_EQ(ResolveEditedDate({u"5", u"13", u"3"}, false, u"01/01/01", u"24/05/01"), u"01/01/01");
  EXPECT_EQ(ResolveEditedDate({u"5", u"13", u"3"}, true, u"01/01/01", u"24/05/01"), u"24/05/01");
}

}  // namespace
}  // namespace qib
