// The look-up's reading of a Source into journal, volume and start page.
#include <gtest/gtest.h>

#include "plugins/readlitgrab/lookup.h"
#include "platform/text.h"

namespace qib::lit {
namespace {

TEST(LookupSource, Parts) {
  struct Case {
    const char16_t* source;
    const char16_t* journal;
    const char16_t* volume;
    const char16_t* page;
  } cases[] = {
      {u"J Biol Chem 278(11):1234-40", u"J Biol Chem", u"278", u"1234-40"},
      {u"J Biol Chem 278:1234||extra", u"J Biol Chem", u"278", u"1234"},
      {u"J Biol (pp)123-130", u"J Biol", u"", u"123-130"},
      {u"Nature 577:1-2. [Japanese]", u"Nature", u"577", u"1-2"},
      {u"J\u3000Biol 12:5", u"J Biol", u"12", u"5"},
  };
  for (const Case& c : cases) {
    SourceParts p = ExtractLookupSourceParts(c.source, u"(pp)", u"||");
    EXPECT_EQ(p.journal, c.journal) << ToUtf8(c.source);
    EXPECT_EQ(p.volume, c.volume) << ToUtf8(c.source);
    EXPECT_EQ(p.page, c.page) << ToUtf8(c.source);
    EXPECT_TRUE(p.hasJournal && p.hasVolume && p.hasPage) << ToUtf8(c.source);
  }
}

TEST(LookupSource, MissingParts) {
  SourceParts p = ExtractLookupSourceParts(u"[only brackets]", u"(pp)", u"||");
  EXPECT_FALSE(p.hasJournal);
  SourceParts noPage = ExtractLookupSourceParts(u"J Biol 12:", u"(pp)", u"||");
  EXPECT_TRUE(noPage.hasJournal);
  EXPECT_TRUE(noPage.hasVolume);
  EXPECT_FALSE(noPage.hasPage);
}

TEST(LookupSource, BracketGroup) {
  EXPECT_EQ(StripLastBracketGroup(u" A [x [y]] "), u"A [x ]");  // the group of the last "["
  EXPECT_EQ(StripLastBracketGroup(u"A [open"), u"A");
}

}  // namespace
}  // namespace qib::lit
