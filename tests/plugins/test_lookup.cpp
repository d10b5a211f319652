// The look-up's reading of a Source into journal, volume and start page.
#include <gtest/gtest.h>

#include "import/pluginrecord.h"
#include "plugins/readlitgrab/lookup.h"
#include "platform/text.h"

namespace qib::lit {
namespace {

// The journal is the text before the volume number, the volume is the digits before ':' or '(',
// and the page follows ':'. Text from the "||" separator onward, an issue in parentheses, a
// trailing bracket group and a trailing period are all dropped. An ideographic space becomes an
// ordinary blank.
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
    // The page marker and the separator are passed in, not fixed.
    SourceParts p = ExtractLookupSourceParts(c.source, u"(pp)", u"||");
    EXPECT_EQ(p.journal, c.journal) << ToUtf8(c.source);
    EXPECT_EQ(p.volume, c.volume) << ToUtf8(c.source);
    EXPECT_EQ(p.page, c.page) << ToUtf8(c.source);
    // With the "(pp)" marker the volume comes back empty, yet hasVolume is still true.
    EXPECT_TRUE(p.hasJournal && p.hasVolume && p.hasPage) << ToUtf8(c.source);
  }
}

TEST(LookupSource, MissingParts) {
  // Once the bracket group is stripped nothing is left, so no journal is found.
  SourceParts p = ExtractLookupSourceParts(u"[only brackets]", u"(pp)", u"||");
  EXPECT_FALSE(p.hasJournal);
  // A colon with nothing after it gives a volume but no start page.
  SourceParts noPage = ExtractLookupSourceParts(u"J Biol 12:", u"(pp)", u"||");
  EXPECT_TRUE(noPage.hasJournal);
  EXPECT_TRUE(noPage.hasVolume);
  EXPECT_FALSE(noPage.hasPage);
}

TEST(LookupSource, BracketGroup) {
  EXPECT_EQ(StripLastBracketGroup(u" A [x [y]] "), u"A [x ]");  // the group of the last "["
  // An unclosed group is removed to the end of the text, and the blank left before it is trimmed.
  EXPECT_EQ(StripLastBracketGroup(u"A [open"), u"A");
}

// The first search joins journal [ta], volume [vi], start page [pg] and year [dp]. For the page,
// only the first number is used, so 1234-40 gives 1234. The narrowing search adds the surname of
// the first author, Smith. A PMID search happens only with kSearchByPmid; a UID without that
// option still yields the journal search.
TEST(LookupQueries, TermsFromTheRecord) {
  struct Case {
    const char16_t* source;
    const char16_t* uid;
    uint32_t options;
    const char16_t* first;   // the first search
    const char16_t* author;  // the narrowing search
    int result;
  } cases[] = {
      {u"J Biol Chem 278(11):1234-40", u"", 0, u"\"J Biol Chem\"[ta] AND 278[vi] AND 1234[pg] AND 2003[dp]",
       u"\"J Biol Chem\"[ta] AND 278[vi] AND 1234[pg] AND 2003[dp] AND Smith[au]", 2},
      {u"J Biol (pp)123-130", u"", 0, u"\"J Biol\"[ta] AND 123[pg] AND 2003[dp]",
       u"\"J Biol\"[ta] AND 123[pg] AND 2003[dp] AND Smith[au]", 2},
      {u"", u"12345678", kSearchByPmid, u"12345678[pmid]", u"", 1},
      {u"J Biol Chem 278:1234", u"12345678", 0, u"\"J Biol Chem\"[ta] AND 278[vi] AND 1234[pg] AND 2003[dp]",
       u"\"J Biol Chem\"[ta] AND 278[vi] AND 1234[pg] AND 2003[dp] AND Smith[au]", 2},
  };
  for (const Case& c : cases) {
    qib::PluginRecordBlock block;
    // Field 1 holds the authors, 3 the Source, 4 the year and 12 the UID.
    block.SetWideText(1, u"Smith J, Jones K");
    block.SetWideText(3, c.source);
    block.SetWideText(4, u"2003");
    block.SetWideText(12, c.uid);
    LookupQueries q = BuildLookupQueries(block.record(), c.options, u"(pp)", u"||");
    EXPECT_EQ(q.result, c.result) << ToUtf8(c.source);
    // Whichever first term was built is compared: the PMID term when present, otherwise the
    // journal term.
    EXPECT_EQ(q.pmidTerm.empty() ? q.journalTerm : q.pmidTerm, c.first) << ToUtf8(c.source);
    EXPECT_EQ(q.authorTerm, c.author) << ToUtf8(c.source);
  }
}

// A missing part gives result 0 and a message that names the part. "[Japanese]" strips to nothing,
// so the journal is missing; "J Biol 12:" lacks a start page.
TEST(LookupQueries, MissingPartsName) {
  qib::PluginRecordBlock block;
  block.SetWideText(3, u"[Japanese]");
  LookupQueries q = BuildLookupQueries(block.record(), 0, u"(pp)", u"||");
  EXPECT_EQ(q.result, 0);
  EXPECT_EQ(q.message, u"元のレコードに誌名(Journal name)が入力されていません");
  block.SetWideText(3, u"J Biol 12:");
  EXPECT_EQ(BuildLookupQueries(block.record(), 0, u"(pp)", u"||").message,
            u"元のレコードに開始ページ(Starting page)が入力されていません");
}

}  // namespace
}  // namespace qib::lit
