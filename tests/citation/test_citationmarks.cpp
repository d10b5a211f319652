// Citation marks: the plain-text, LaTeX and RTF-byte machines (paper text to
// entries), registration, numbering with group sorting and ranges, and the UID
// look-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "citation/citationmarks.h"
#include "tests/citation/citation_fixture.h"

namespace qib {
namespace {

using testing::CitationFixture;

struct Got {
  int start, end, flags, record;
  std::u16string text;
  bool operator==(const Got&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Got& g) {
  return os << "{" << g.start << "," << g.end << ",0x" << std::hex << g.flags << std::dec << "," << g.record << ","
            << ToUtf8(g.text) << "}";
}

enum class Machine { kPlain, kLatex, kRtf };

// Runs one machine over a text (one unit per position) in both passes.
CitationTables Collect(CitationFixture& f, std::u16string_view text, Machine machine, int* result = nullptr,
                       char16_t open = u'[', char16_t close = u']') {
  LinkedFileTable linked;
  InitLinkedFileTable(f.db, linked);
  CitationParserContext pc;
  pc.database = &f.db;
  pc.linked = &linked;
  pc.format = &f.Format();
  pc.open = open;
  pc.close = close;
  CitationTables tables;
  int r = 0;
  for (int pass = 0; pass < 2 && r == 0; ++pass) {
    if (pass == 1) tables.Clear();
    CitationParser parser(pc, tables, pass);
    for (std::size_t i = 0; i < text.size() && r == 0; ++i) {
      const int64_t at = static_cast<int64_t>(i);
      switch (machine) {
        case Machine::kPlain: r = parser.ParsePlainTextCitationChar(text[i], at, at + 1); break;
        case Machine::kLatex: r = parser.ParseLatexCitationChar(text[i], at, at + 1); break;
        case Machine::kRtf: r = parser.ScanCitationChar(static_cast<unsigned char>(text[i]), at, at + 1); break;
      }
    }
    if (r == 0) r = parser.Finish(static_cast<int64_t>(text.size()));
  }
  if (result) *result = r;
  return tables;
}

std::vector<Got> Parse(CitationFixture& f, std::u16string_view text, Machine machine, int* result = nullptr,
                       char16_t open = u'[', char16_t close = u']') {
  const CitationTables tables = Collect(f, text, machine, result, open, close);
  std::vector<Got> got;
  for (const CitationEntry& e : tables.entries) {
    got.push_back({static_cast<int>(e.start), static_cast<int>(e.end), e.flags, e.record,
                   std::u16string(tables.EntryText(e))});
  }
  return got;
}

struct MarkCase {
  Machine machine;
  std::u16string text;
  std::vector<Got> entries;
};

TEST(CitationMarks, PaperTextToEntries) {
  const int F = kCiteFlagFound, G = kCiteFlagGroupFirst;
  const MarkCase cases[] = {
      // Two references, one group.
      {Machine::kPlain, u"#1#2 x", {{0, 2, F | G, 1, u"#1"}, {2, 4, F, 2, u"#2"}}},
      // A bracket mark copies its whole text and ends at its bracket.
      {Machine::kPlain, u"[#1 Smith, 1990]", {{0, 16, F | G, 1, u"[#1 Smith, 1990]"}}},
      {Machine::kPlain, u"[#1#2 x]", {{0, 3, F | G, 1, u"[#1"}, {3, 8, F, 2, u"#2 x]"}}},
      // "##" is an escape; seven digits are no mark; six are.
      {Machine::kPlain, u"##5", {{0, 2, kCiteFlagEscapeEntry, 0, u"##"}}},
      {Machine::kPlain, u"#1234567 ", {}},
      {Machine::kPlain, u"#123456 ", {{0, 7, kCiteFlagOutOfRange, 0, u"#123456"}}},
      {Machine::kPlain, u"#x #", {}},
      // Groups: separators keep a group, anything else ends it.
      {Machine::kPlain, u"[#3] and [#1]", {{0, 4, F | G, 3, u"[#3]"}, {9, 13, F | G, 1, u"[#1]"}}},
      {Machine::kPlain, u"[#3], [#1]", {{0, 4, F | G, 3, u"[#3]"}, {6, 10, F, 1, u"[#1]"}}},
      {Machine::kPlain, u"[#3][#1]", {{0, 4, F | G, 3, u"[#3]"}, {4, 8, F, 1, u"[#1]"}}},
      // "?" is unresolved and numbered; "#0" and "#5" are errors that start no group.
      {Machine::kPlain, u"#? ", {{0, 2, kCiteFlagUnresolved | G, 0, u"#?"}}},
      {Machine::kPlain, u"#0, #5, #2", {{0, 2, kCiteFlagOutOfRange, 0, u"#0"}, {4, 6, kCiteFlagNotInList, 5, u"#5"},
                                        {8, 10, F | G, 2, u"#2"}}},
      // A bracket not followed by "#" or "<" is text; an overflowing bracket mark is no reference.
      {Machine::kPlain, u"[x] #1", {{4, 6, F | G, 1, u"#1"}}},
      {Machine::kPlain, u"[#1234567 x] #1", {{13, 15, F | G, 1, u"#1"}}},
      // The open database by its own title, any case; the slot sticks to bare marks.
      {Machine::kPlain, u"[<QDB>#2 a] #3", {{0, 11, F | G, 2, u"[<QDB>#2 a]"}, {12, 14, F, 3, u"#3"}}},
      // LaTeX: one entry per key; the second starts after the comma; the entry ends at "," or "}".
      {Machine::kLatex, u"\\cite{Qdb:1, Qdb:3}", {{0, 12, F | G, 1, u"{Qdb:1}"}, {12, 19, F, 3, u"{Qdb:3}"}}},
      {Machine::kLatex, u"x~\\cite{U2}", {{1, 11, F | G, 2, u"{U2}"}}},
      {Machine::kLatex, u"\\cite[p.~5]{Qdb:4}", {{0, 18, F | G, 4, u"{Qdb:4}"}}},
      {Machine::kLatex, u"\\cite{Qdb:?, nokey}",
       {{0, 12, kCiteFlagUnresolved | G, 0, u"{Qdb:?}"}, {12, 19, kCiteFlagUnresolved, 0, u"{nokey}"}}},
      {Machine::kLatex, u"\\cite{a}, \\cite{U1} x \\cite{U3}",
       {{0, 8, kCiteFlagUnresolved | G, 0, u"{a}"}, {10, 19, F, 1, u"{U1}"}, {22, 31, F | G, 3, u"{U3}"}}},
      {Machine::kLatex, u"\\emph{x} \\cite{Qdb:x1, Qdb:2}", {{22, 29, F | G, 2, u"{Qdb:2}"}}},
      // RTF bytes: five digits at most; a double-byte pair is one ordinary character.
      {Machine::kRtf, u"#12345 ", {{0, 6, kCiteFlagOutOfRange, 12345, u"#12345"}}},
      {Machine::kRtf, u"#123456 ", {}},
      {Machine::kRtf, u"[#1 \x83\x7D] x", {{0, 7, F | G, 1, u"[#1 \x83\x7D]"}}},
      {Machine::kRtf, u"#2\x83\x7D#3", {{0, 2, F | G, 2, u"#2"}, {4, 6, F, 3, u"#3"}}},
  };
  for (const MarkCase& c : cases) {
    CitationFixture f;
    EXPECT_EQ(Parse(f, c.text, c.machine), c.entries) << ToUtf8(c.text);
  }
}

TEST(CitationMarks, BracesWhenChosen) {
  CitationFixture f;
  EXPECT_EQ(Parse(f, u"{#1 Smith, 1990} [#2]", Machine::kPlain, nullptr, u'{', u'}'),
            (std::vector<Got>{{0, 16, kCiteFlagFound | kCiteFlagGroupFirst, 1, u"{#1 Smith, 1990}"},
                              {18, 20, kCiteFlagFound | kCiteFlagGroupFirst, 2, u"#2"}}));
}

TEST(CitationMarks, StopsThePass) {
  struct StopCase {
    Machine machine;
    std::u16string text;
    int message;
  };
  const StopCase cases[] = {
      {Machine::kPlain, u"[<Other>#2]", kMsgCannotUseDatabase},
      {Machine::kLatex, u"\\cite{Other:2}", kMsgCannotUseDatabase},
      {Machine::kLatex, u"\\cite{" + std::u16string(300, u'k') + u"}", -1},
  };
  for (const StopCase& c : cases) {
    CitationFixture f;
    int r = 0;
    Parse(f, c.text, c.machine, &r);
    // A stop with its message is -1; an overlong key, which no message tells, reads as no text.
    EXPECT_EQ(r, c.message >= 0 ? -1 : kParseNotText) << ToUtf8(c.text);
    if (c.message >= 0) {
      ASSERT_EQ(f.Messages().size(), 1u);
    }
  }
  // A UID key without UID keys in the index.
  CitationFixture noUid(false);
  int r = 0;
  Parse(noUid, u"\\cite{U1}", Machine::kLatex, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(noUid.Messages(), (std::vector<std::u16string>{testing::MessageText(kMsgUidNotIndexed)}));
}

TEST(CitationMarks, UidLookUpIsSanitisedAsTheIndexKeepsIt) {
  CitationFixture f;
  testing::Edit(f.db, 4, {{kFieldUid, u"PMID:123"}});
  EXPECT_EQ(FindRecordByUid(f.db, u"PMID:123"), 4);
  EXPECT_EQ(FindRecordByUid(f.db, u"U2"), 2);
  EXPECT_EQ(FindRecordByUid(f.db, u"U9"), 0);
  EXPECT_EQ(FindRecordByUid(f.db, u""), 0);
}

TEST(CitationMarks, UnresolvedUnderSortIsDroppedForBareMarks) {
  CitationFixture f;
  f.Format().SortRequired = 1;
  auto got = Parse(f, u"#? [#?] #1", Machine::kPlain);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, u"[#?]");
  EXPECT_EQ(got[1].text, u"#1");
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>(2, testing::MessageText(kMsgUnnumberedNotSorted))));
}

// ---- numbering ---------------------------------------------------------------

CitationTables Numbered(CitationFixture& f, std::u16string_view text, Machine machine = Machine::kPlain) {
  CitationTables tables = Collect(f, text, machine);
  SortState sort;
  EXPECT_EQ(NumberCitations(nullptr, tables, f.Format(), sort, {}), 0);
  return tables;
}

std::vector<int> Flags(const CitationTables& t) {
  std::vector<int> flags;
  for (const CitationEntry& e : t.entries) flags.push_back(e.flags);
  return flags;
}
std::vector<int> Records(const CitationTables& t) {
  std::vector<int> records;
  for (const CitationEntry& e : t.entries) records.push_back(e.record);
  return records;
}

TEST(CitationNumbering, GroupsSortedWithRanges) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  // Numbers 1-4 are fixed by the first marks; the group cites 4, 1, 2, 3.
  CitationTables t = Numbered(f, u"#1 a #2 b #3 c #4 d #4, #1, #2, #3.");
  const int F = kCiteFlagFound, R = kCiteFlagFound | kCiteFlagRepeat;
  const int E = kCiteFlagGroupFirst | kCiteFlagGroupLast;
  EXPECT_EQ(Records(t), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 0}));
  EXPECT_EQ(Flags(t), (std::vector<int>{F | E, F | E, F | E, F | E, R | kCiteFlagGroupFirst | kCiteFlagRangeFirst,
                                        R | kCiteFlagRangeMiddle, R | kCiteFlagRangeMiddle,
                                        R | kCiteFlagRangeLast | kCiteFlagGroupLast, kCiteFlagTerminator}));
  // The marks keep their places; their texts follow the numbers.
  EXPECT_EQ(t.EntryText(t.entries[4]), u"#1");
  EXPECT_EQ(t.entries[4].start, 20);
}

TEST(CitationNumbering, ShortRunsLargeGroupsAndUnsortableGroups) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  // Two numbers are no range; "#2" cited first is number 1.
  CitationTables two = Numbered(f, u"#1 #2 x #2, #1.");
  EXPECT_EQ(Records(two), (std::vector<int>{1, 2, 1, 2, 0}));
  EXPECT_EQ(Flags(two)[2] & (kCiteFlagRangeFirst | kCiteFlagRangeLast), 0);
  CitationTables swapped = Numbered(f, u"#1 #2 #3, #2.");
  EXPECT_EQ(Records(swapped), (std::vector<int>{1, 2, 2, 3, 0}));
  EXPECT_EQ(Flags(swapped)[2] & (kCiteFlagRangeFirst | kCiteFlagRangeLast), 0);
  // A group with an error is left as it is; the group ends at its last cited entry.
  CitationTables error = Numbered(f, u"#3, #99, #1.");
  EXPECT_EQ(Records(error), (std::vector<int>{3, 99, 1, 0}));
  EXPECT_EQ(Flags(error), (std::vector<int>{kCiteFlagFound | kCiteFlagGroupFirst, kCiteFlagOutOfRange,
                                            kCiteFlagFound | kCiteFlagGroupLast, kCiteFlagTerminator}));
  // 100 references: neither sorted nor ranged.
  std::u16string many;
  for (int i = 0; i < 100; ++i) many += i % 2 ? u"#1 " : u"#2 ";
  CitationTables big = Numbered(f, many);
  EXPECT_EQ(big.entries[0].record, 2);
  for (const CitationEntry& e : big.entries) EXPECT_EQ(e.flags & kCiteFlagRangeFirst, 0);
  // "?" groups are not sorted and their numbers are not used up.
  CitationTables unresolved = Numbered(f, u"#?, #1, #?.");
  EXPECT_EQ(FindCitedRecordIndex(unresolved, 0, 0, 0), 1);
  EXPECT_EQ(FindCitedRecordIndex(unresolved, 0, 0, 0), 3);
  EXPECT_EQ(FindCitedRecordIndex(unresolved, 0, 0, 0), 0);
}

TEST(CitationNumbering, DuplicatedCitationClosesGroups) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Format().CitationMethod = kMethodDuplicated;
  CitationTables t = Numbered(f, u"A #2. B #1. C #2.");
  EXPECT_EQ(Flags(t), (std::vector<int>{kCiteFlagFound | kCiteFlagGroupFirst | kCiteFlagGroupLast,
                                        kCiteFlagFound | kCiteFlagGroupFirst | kCiteFlagGroupLast,
                                        kCiteFlagFound | kCiteFlagListedAgain | kCiteFlagGroupFirst |
                                            kCiteFlagGroupLast,
                                        kCiteFlagTerminator}));
  EXPECT_EQ(t.records, 3);
}

TEST(CitationNumbering, GroupCitationRecordsGroupStarts) {
  CitationFixture f;
  testing::UseFnum(f.Format());
  f.Format().CitationMethod = kMethodGroup;
  // "##" starts no group: its place in the text is no group label.
  CitationTables t = Numbered(f, u"A #1, #2 and #1. ## B #3.");
  EXPECT_EQ(t.records, 4);
  EXPECT_EQ(t.groupStarts, (std::vector<int>{0, 2, 3}));
}

TEST(CitationNumbering, SortFailureStopsWithMessage78) {
  CitationFixture f;
  testing::UseFay(f.Format());
  f.Format().SortRequired = 1;
  CitationTables tables = Collect(f, u"#1 #2", Machine::kPlain);
  SortState sort;
  auto fail = [](std::span<int32_t>, SortState&) { return -1; };
  EXPECT_EQ(NumberCitations(nullptr, tables, f.Format(), sort, fail), -1);
  EXPECT_EQ(f.Messages(), (std::vector<std::u16string>{testing::MessageText(kMsgSortFailed)}));
}

TEST(CitationNumbering, SortWordsConvertBothWays) {
  CitationFormat format;
  for (std::size_t i = 0; i < kSortStateWords; ++i) format.SortState[i] = static_cast<int16_t>(i + 3);
  SortState s = SortStateFromFormat(format);
  EXPECT_EQ(s.keyRows[0], 3);
  EXPECT_EQ(s.reverseBits, 12);
  CitationFormat back;
  SortStateToFormat(s, back);
  EXPECT_TRUE(std::equal(std::begin(back.SortState), std::end(back.SortState), std::begin(format.SortState)));
}

}  // namespace
}  // namespace qib
