// Text primitives: copies, truncation, the blank-rule matchers, list splitting,
// number ranges and the Japanese character classes, on mixed Japanese and Latin text.
#include "core/textutil.h"
#include "platform/collate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qib {
namespace {

// A writable NUL-terminated copy of a text, with room to spare.
std::u16string Buffer(std::u16string_view text, size_t extra = 8) {
  // The extra units are NULs, so the copy stays terminated after in-place edits and leaves room
  // for functions that write past the old end.
  std::u16string buffer(text);
  buffer.resize(text.size() + extra, u'\0');
  return buffer;
}

// The copy stops at the first NUL, so whatever follows the terminator in a buffer is ignored.
std::u16string Terminated(const char16_t* text) { return std::u16string(text); }

// At most n-1 units are copied, then a terminator, and the result is the copied count plus one.
// For example, "abc" with n=3 gives "ab" and 3, "" gives 1, and n=10 gives "abc" and 4.
TEST(CopyText, CopiesAtMostNMinusOneUnits) {
  struct Case {
    std::u16string_view source;
    int n;
    std::u16string_view expected;
    int result;
  };
  const Case cases[] = {
      {u"abc", 3, u"ab", 3},       {u"abc", 1, u"", 1},      {u"", 5, u"", 1},
      {u"abc", 4, u"abc", 4},      {u"abc", 10, u"abc", 4},  {u"日本語テキスト", 4, u"日本語", 4},
  };
  for (const Case& c : cases) {
    std::array<char16_t, 16> out;
    out.fill(u'#');
    EXPECT_EQ(CopyText(out.data(), std::u16string(c.source).c_str(), c.n), c.result) << c.n;
    EXPECT_EQ(Terminated(out.data()), c.expected);
    // The guard at max(n,1) must still hold '#', so nothing was written beyond the n units.
    EXPECT_EQ(out[std::max(c.n, 1)], u'#') << "wrote past the bound";
  }
}

// The CP932 pair 83 41 is never split. n=3 leaves room for two bytes, so only "a" is copied and 2
// is returned. n=4 copies the pair and returns 4. n=1 copies nothing and returns 1.
TEST(CopyTextNarrow, NeverEndsInALeadByte) {
  // "aア" in CP932 is 61 83 41: a copy with room for two bytes keeps only "a".
  const char source[] = "a\x83\x41z";
  char out[8];
  std::fill(std::begin(out), std::end(out), '#');
  EXPECT_EQ(CopyTextNarrow(out, source, 3), 2);
  EXPECT_STREQ(out, "a");
  EXPECT_EQ(CopyTextNarrow(out, source, 4), 4);
  EXPECT_STREQ(out, "a\x83\x41");
  EXPECT_EQ(CopyTextNarrow(out, source, 1), 1);
  EXPECT_STREQ(out, "");
}

// PadLeft right-aligns the text in n units and PadRight left-aligns it, both padding with blanks.
// Longer texts keep their first n units. Both return n and write no terminator, so the '#' right
// after the n units stays untouched.
TEST(PaddedCopies, WriteExactlyTheirWidth) {
  struct Case {
    int (*pad)(char16_t*, const char16_t*, int);
    std::u16string_view source;
    int n;
    std::u16string_view written;  // n units, then the untouched guard
  };
  const Case cases[] = {
      {&PadLeft, u"7", 3, u"  7#"},
      {&PadLeft, u"12345", 3, u"123#"},
      {&PadRight, u"山田", 4, u"山田  #"},
      {&PadRight, u"abcdef", 3, u"abc#"},
  };
  for (const Case& c : cases) {
    std::array<char16_t, 8> out;
    out.fill(u'#');
    EXPECT_EQ(c.pad(out.data(), std::u16string(c.source).c_str(), c.n), c.n);
    EXPECT_EQ(std::u16string(out.data(), c.written.size()), c.written);
  }
}

// The last n digits are written right-aligned with a terminator: 123456 in 3 gives "456". A
// negative number prints as 0.
TEST(FormatNumberRight, KeepsTheLastDigits) {
  struct Case {
    int number;
    int n;
    std::u16string_view expected;
  };
  const Case cases[] = {{123456, 3, u"456"}, {5, 2, u" 5"}, {0, 3, u"  0"}, {42, 5, u"   42"}, {-7, 2, u" 0"}};
  for (const Case& c : cases) {
    std::array<char16_t, 8> out;
    out.fill(u'#');
    EXPECT_EQ(FormatNumberRight(out.data(), c.number, c.n), c.n);
    EXPECT_EQ(Terminated(out.data()), c.expected) << c.number;
  }
  std::array<char16_t, 8> out;
  out.fill(u'#');
  // A width of 6 is refused: the result is 0 and the buffer is left untouched, while width 5
  // works.
  EXPECT_EQ(FormatNumberRight(out.data(), 5, 6), 0);
  EXPECT_EQ(out[0], u'#');
}

// Zero and negatives count no digits, and anything from 10000 up counts 5.
TEST(CountDigits, CapsAtFive) {
  const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {7, 1}, {10, 2}, {9999, 4}, {10000, 5}, {2000000, 5}};
  for (auto [number, digits] : cases) EXPECT_EQ(CountDigits(number), digits) << number;
}

// The 10 counts output units: "J. Biol. Chem.; 12,3" without its .,; marks is "J Biol Chem 123",
// cut to "J Biol Che".
TEST(CopyWithoutPunctuation, DropsCommasPeriodsAndSemicolons) {
  std::array<char16_t, 16> out;
  EXPECT_EQ(CopyWithoutPunctuation(out.data(), u"J. Biol. Chem.; 12,3", 10), 10);
  EXPECT_EQ(Terminated(out.data()), u"J Biol Che");
}

// With breakFlag set, the text cut to n units is moved back to its last blank or comma run, and
// the new length is returned. For example, "one two three" with n=9 is "one two t", and the break
// at 7 gives "one two". A run at position 0 is ignored. With \r\n inside the first n units, the
// cut falls back to the blank at 3.
TEST(TruncateText, CutsAtTheLastWordBreak) {
  struct Case {
    std::u16string_view text;
    int n, breakFlag;
    std::u16string_view kept;
    int result;
  };
  const Case cases[] = {
      {u"one two three", 9, 1, u"one two", 7},
      {u"one two three", 9, 0, u"one two t", 9},
      {u"one two", 7, 1, u"one two", 7},  // a text that fits stays whole
      {u"short", 9, 1, u"short", 5},
      {u"abcdefghij", 5, 1, u"abcde", 5},  // no break: the cut stays at n
      {u" abcdefgh", 5, 1, u" abcd", 5},   // a run at position 0 does not count
      {u"one,, two", 8, 1, u"one", 3},     // a run of commas and blanks
      {u"one two\r\nthree", 8, 1, u"one", 3},
      {u"山田 太郎 鈴木", 7, 1, u"山田 太郎", 5},
  };
  for (const Case& c : cases) {
    std::u16string text(c.text);
    EXPECT_EQ(TruncateText(text.data(), c.n, c.breakFlag, 1), c.result) << std::string(c.kept.begin(), c.kept.end());
    EXPECT_EQ(Terminated(text.c_str()), c.kept);
    // With the last argument 0 the same length is returned, but the text keeps all its units.
    std::u16string untouched(c.text);
    EXPECT_EQ(TruncateText(untouched.data(), c.n, c.breakFlag, 0), c.result);
    EXPECT_EQ(untouched, c.text);
  }
}

// 表 is 95 5C in CP932, whose trail byte is a backslash. A cut at 3 would end on the lead byte 95,
// so it moves back to 2.
TEST(TruncateTextNarrow, NeverSplitsAPair) {
  // "ab" then 表 (95 5C): a cut at 3 would leave the lead byte alone.
  char text[] = "ab\x95\x5c" "cd";
  EXPECT_EQ(TruncateTextNarrow(text, 3, 0, 1), 2);
  EXPECT_STREQ(text, "ab");
  char words[] = "one two three";
  EXPECT_EQ(TruncateTextNarrow(words, 9, 1, 1), 7);
  EXPECT_STREQ(words, "one two");
}

// The result is the 1-based start of the first match, or 0 if there is none. A blank in the
// pattern matches a run of blanks in the text, but the text's blanks are never skipped otherwise,
// so "AB" misses "A A  B". Only a-z fold. An empty pattern, or one longer than the text, finds
// nothing.
TEST(Matchers, BlankRule) {
  struct Case {
    std::u16string_view pattern;
    std::u16string_view text;
    bool noCase;
    int position;
  };
  const Case cases[] = {
      {u"A B", u"xa   b", true, 2},
      {u"AB", u"A A  B", false, 0},
      {u"AB", u"A  AB", false, 4},
      {u"A B", u"A   B", false, 1},
      {u"a b", u"A B", false, 0},  // exact is case-sensitive
      {u"NEW YORK", u"in new   york", true, 4},
      {u"東京 大学", u"国立東京   大学", false, 3},
      {u"ÄB", u"äb", true, 0},  // only a-z fold
      {u"", u"abc", false, 0},
      {u"ABC", u"AB", true, 0},
  };
  for (const Case& c : cases) {
    std::u16string pattern(c.pattern), text(c.text);
    MatchFunction match = c.noCase ? &FindTextNoCase : &FindTextExact;
    EXPECT_EQ(match(pattern.c_str(), text.c_str()), c.position)
        << std::string(c.pattern.begin(), c.pattern.end());
  }
}

// The extent is the number of text units covered, including the blanks a pattern blank swallowed:
// "a b" in "xa   b" starts at 2 and covers 5. When there is no match, or the pattern is empty, the
// extent is set to 0.
TEST(Matchers, ExtentCoversTheBlanksTheRuleSkipped) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    bool fold;
    int position;
    int extent;
  } cases[] = {
      {u"a b", u"xa   b", false, 2, 5},
      {u"ab", u"ab ab", false, 1, 2},
      {u"A+B", u"x a+b y", true, 3, 3},
      {u"AB", u"xyz", true, 0, 0},
      {u"", u"abc", false, 0, 0},
      {u"\u5B66 \u4F1A", u"\u65E5\u672C\u5B66  \u4F1A", false, 3, 4},
  };
  for (const Case& c : cases) {
    int extent = -1;
    EXPECT_EQ(FindTextExtent(c.pattern, c.text, c.fold, &extent), c.position);
    EXPECT_EQ(extent, c.extent);
    // The position is the one the plain matchers give.
    if (!c.fold) {
      EXPECT_EQ(FindTextExact(c.pattern, c.text), c.position);
    }
  }
}

// a-z are upper-cased and runs of ASCII blanks collapse to one. Kanji are left as they are.
TEST(Matchers, NormalizeSearchText) {
  std::u16string text = Buffer(u"new   York  京都 x");
  NormalizeSearchText(text.data());
  EXPECT_EQ(Terminated(text.c_str()), u"NEW YORK 京都 X");
}

// FindCharIndex gives a 1-based position, or 0. FindBytes also returns 1-based, but the match must
// start at a 0-based offset no greater than n: "cd" at offset 2 is found with n=2 but not with
// n=1. The match may extend past n, and the search ends at the terminator.
TEST(Matchers, FindCharIndexAndFindBytes) {
  EXPECT_EQ(FindCharIndex(u'語', u"日本語"), 3);
  EXPECT_EQ(FindCharIndex(u'x', u"日本語"), 0);
  EXPECT_EQ(FindBytes("cd", "abcdef", 2), 3);
  EXPECT_EQ(FindBytes("cd", "abcdef", 1), 0);   // must start by offset n
  EXPECT_EQ(FindBytes("ef", "abcdef", 4), 5);   // may run past n
  EXPECT_EQ(FindBytes("", "abc", 3), 0);
  EXPECT_EQ(FindBytes("x", "ab", 10), 0);       // ends at the terminator
}

// Quoted parts are skipped: "and" at 0-based 10 after the closing quote gives 11. An unclosed
// quote hides everything after it.
TEST(Matchers, KeywordOutsideQuotes) {
  EXPECT_EQ(FindKeywordOutsideQuotes(u"AND", u"a and b"), 3);
  EXPECT_EQ(FindKeywordOutsideQuotes(u"AND", u"\"a and b\" x"), 0);
  EXPECT_EQ(FindKeywordOutsideQuotes(u"AND", u"\"a and b\" and"), 11);
  EXPECT_EQ(FindKeywordOutsideQuotes(u"AND", u"x \"and and"), 0);  // unclosed quote ends the search
}

// Each AND or OR outside quotes is overwritten in place with a symbol of the same width, AND as "
// * " and OR as " +", so the text never grows. Words inside longer words, a word at the very end
// ("android or"), and words after an unclosed quote stay as typed.
TEST(Matchers, NormalizeLogicalWords) {
  struct Case {
    std::u16string_view in, out;
  };
  const Case cases[] = {
      {u"a and \"b or c\" OR d", u"a  *  \"b or c\"  + d"},
      {u"癌 AND 治療 or 予後", u"癌  *  治療  + 予後"},
      {u"a and and b", u"a  *   *  b"},
      {u"android or", u"android or"},
      {u"x \"y and z", u"x \"y and z"},
  };
  for (const Case& c : cases) {
    std::u16string text = Buffer(c.in);
    NormalizeLogicalWords(text.data());
    EXPECT_EQ(Terminated(text.c_str()), c.out);
  }
}

// The unit before and/or after the occurrence, as the flags ask, must not be a letter, and kanji
// count as letters. The end is measured from the occurrence, so the whole blank run of "new
// york" is stepped over. The result is nonzero when found.
TEST(FindWholeWord, TestsTheUnitsAroundTheOccurrence) {
  struct Case {
    std::u16string_view pattern, text;
    int flags;
    bool found;
  };
  const int both = kWholeWordBefore | kWholeWordAfter;
  const Case cases[] = {
      {u"CAT", u"concat cat", both, true},
      {u"CAT", u"Cat!", both, true},
      {u"CAT", u"concat", both, false},
      {u"CAT", u"xcat", both, false},
      {u"CAT", u"cats", kWholeWordBefore, true},
      {u"CAT", u"cats", both, false},
      {u"NEW YORK", u"new   york!", both, true},  // the occurrence is longer than the pattern
      {u"NEW YORK", u"new   yorker", both, false},
      {u"東京", u"東京都", both, false},             // kanji count as letters
      {u"東京", u"（東京）", both, true},
  };
  for (const Case& c : cases) {
    std::u16string pattern(c.pattern), text(c.text);
    int result = FindWholeWord(pattern.c_str(), text.c_str(), c.flags, &FindTextNoCase);
    EXPECT_EQ(result != 0, c.found) << std::string(c.text.begin(), c.text.end());
  }
  // "concat cat" gives 2 where only the second occurrence is whole, and "cat!" gives 1.
  EXPECT_EQ(FindWholeWord(u"cat", u"cat!", both, &FindTextExact), 1);
  EXPECT_EQ(FindWholeWord(u"cat", u"concat cat", both, &FindTextExact), 2);
}

// Mode 1 returns ';' when the comma seems to set off initials or titles, as in "Smith, J.", "John
// Smith, M.D.", a leading comma, or a comma at the end. It returns ',' for lists such as "Smith J,
// Jones K" and "John Smith, Jr". Mode 0 gives ',' for "Smith, J.".
TEST(DetectNameSeparator, Mode1) {
  struct Case {
    std::u16string_view text;
    char16_t separator;
  };
  const Case cases[] = {
      {u"Smith J, Jones K", u','}, {u"Smith, J.", u';'},  {u"John Smith, M.D.", u';'},
      {u"山田, 鈴木", u','},        {u"A; B, C", u';'},     {u", Smith", u';'},
      {u"Smith J", u','},           {u"a, b, c", u','},     {u"John Smith , K.", u','},
      {u"John Smith, Jr", u','},    {u"John Smith,", u';'}, {u"john smith, M.", u';'},
  };
  for (const Case& c : cases) {
    std::u16string text(c.text);
    EXPECT_EQ(DetectNameSeparator(text.c_str(), 1), c.separator) << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_EQ(DetectNameSeparator(u"Smith, J.", 0), u',');
}

// The items array holds max+1 pointers, because SplitList also sets the entry after the last item.
// The check below shows that entry is always filled.
std::vector<std::u16string> Split(std::u16string_view list, char16_t separator, int quoteFlag, int max = 10) {
  std::u16string text = Buffer(list);
  std::vector<char16_t*> items(static_cast<size_t>(max) + 1, nullptr);
  int count = SplitList(text.data(), items.data(), max, separator, quoteFlag);
  std::vector<std::u16string> out;
  for (int i = 0; i < count; ++i) out.emplace_back(items[static_cast<size_t>(i)]);
  EXPECT_NE(items[static_cast<size_t>(count)], nullptr);
  return out;
}

// Items are trimmed, inner blank runs collapse to one blank, and empty items are dropped. With
// quoteFlag 0 quotes are removed and protect separators; with 1 they stay but still protect them.
// 、 and ， split even when ';' is the separator, and a full-width blank inside a name is kept.
// max=2 stops after two items.
TEST(SplitList, ItemsOnMixedText) {
  using Items = std::vector<std::u16string>;
  EXPECT_EQ(Split(u",, a ,  b  c,,\"x, y\"", u',', 0), (Items{u"a", u"b c", u"x, y"}));
  EXPECT_EQ(Split(u"a、b，c", u';', 0), (Items{u"a", u"b", u"c"}));
  EXPECT_EQ(Split(u"山田 太郎;　鈴木　花子 ; ; Smith  J", u';', 0), (Items{u"山田 太郎", u"鈴木　花子", u"Smith J"}));
  EXPECT_EQ(Split(u"\"x, y\" z, w", u',', 0), (Items{u"x, y", u"z", u"w"}));
  EXPECT_EQ(Split(u"\"x, y\" z, w", u',', 1), (Items{u"\"x, y\" z", u"w"}));
  EXPECT_EQ(Split(u"a, \"b, c", u',', 0), (Items{u"a", u"b, c"}));  // an unclosed quote runs to the end
  EXPECT_EQ(Split(u"a,b,c,d", u',', 0, 2), (Items{u"a", u"b"}));
  EXPECT_EQ(Split(u"  ,, ", u',', 0), Items{});
}

// For "ab,cd" the comma at 2 becomes a terminator, "cd" sits at 3..4 and its terminator at 5, so
// the bounding entry points to 6.
TEST(SplitList, EntryAfterTheLastItemBoundsIt) {
  std::u16string text = Buffer(u"ab,cd");
  char16_t* items[3] = {};
  ASSERT_EQ(SplitList(text.data(), items, 2, u',', 0), 2);
  EXPECT_EQ(items[0], text.data());
  EXPECT_EQ(items[1], text.data() + 3);
  EXPECT_EQ(items[2], text.data() + 6);  // just past the terminator of the last item
}

struct Range {
  int kind, first, last;
  bool operator==(const Range&) const = default;
};

// The first call passes the text and later calls pass nullptr to continue through the cursor. The
// guard of 50 ends the loop if kind 0 never comes.
std::vector<Range> Ranges(std::u16string_view typed, int maximum) {
  std::u16string text = Buffer(typed);
  NumberRangeCursor cursor;
  std::vector<Range> out;
  char16_t* start = text.data();
  for (int guard = 0; guard < 50; ++guard) {
    Range r{};
    r.kind = NextNumberOrRange(cursor, start, &r.first, &r.last, maximum);
    start = nullptr;
    out.push_back(r);
    if (r.kind == 0) break;
  }
  return out;
}

// Kind 1 is a single number, kind 2 a range and kind 0 the end. An open end ("12-") becomes the
// maximum, and an open start ("-4") becomes 1. Leading commas and '+' are skipped, and 0 or an
// empty text ends at once. An overlong number saturates at 2147483647. 、 separates numbers, and 番
// ends the scan.
TEST(NextNumberOrRange, TypedNumbersAndRanges) {
  using R = std::vector<Range>;
  EXPECT_EQ(Ranges(u"3 5-9, 12-", 20), (R{{1, 3, 3}, {2, 5, 9}, {2, 12, 20}, {0, 0, 0}}));
  EXPECT_EQ(Ranges(u"-4", 20), (R{{2, 1, 4}, {0, 0, 0}}));
  EXPECT_EQ(Ranges(u", 5", 20), (R{{1, 5, 5}, {0, 0, 0}}));
  EXPECT_EQ(Ranges(u"+5", 20), (R{{1, 5, 5}, {0, 0, 0}}));
  EXPECT_EQ(Ranges(u"0", 20), (R{{0, 0, 0}}));
  EXPECT_EQ(Ranges(u"", 20), (R{{0, 0, 0}}));
  EXPECT_EQ(Ranges(u"1、2 番", 20), (R{{1, 1, 1}, {1, 2, 2}, {0, 0, 0}}));
  EXPECT_EQ(Ranges(u"99999999999", 20), (R{{1, 2147483647, 2147483647}, {0, 0, 0}}));
  EXPECT_EQ(Ranges(u"-99999999999", 20), (R{{2, 1, 2147483647}, {0, 0, 0}}));
}

// Passing a new text restarts the cursor. In "7-x 9" the hyphen is followed by no number, so the
// range runs to 30, a terminator is written after "7-", and nothing more is returned.
TEST(NextNumberOrRange, OpenRangeEndsTheScan) {
  std::u16string text = Buffer(u"7- 9");
  NumberRangeCursor cursor;
  int first = 0, last = 0;
  EXPECT_EQ(NextNumberOrRange(cursor, text.data(), &first, &last, 30), 2);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(last, 9);  // strtol skips the blank after the hyphen
  EXPECT_EQ(NextNumberOrRange(cursor, nullptr, &first, &last, 30), 0);
  std::u16string open = Buffer(u"7-x 9");
  EXPECT_EQ(NextNumberOrRange(cursor, open.data(), &first, &last, 30), 2);
  EXPECT_EQ(last, 30);
  EXPECT_EQ(Terminated(open.c_str()), u"7-");  // the scan writes its end into the text
  EXPECT_EQ(NextNumberOrRange(cursor, nullptr, &first, &last, 30), 0);
}

// Quotes are removed in pairs and an unpaired third one stays. The cases count ';', '(' and '，' as
// separators: keeping 2 cuts before '(', while keeping 3 with the last flag 0 blanks the "，d" tail
// instead of ending the text. A lone "/" root keeps its slash.
TEST(TextOperations, QuotesTrimAndCuts) {
  std::u16string a = Buffer(u"\"abc\"");
  EXPECT_EQ(Terminated(RemoveDoubleQuotes(a.data())), u"abc");
  std::u16string b = Buffer(u"\"a\"b\"c");
  EXPECT_EQ(Terminated(RemoveDoubleQuotes(b.data())), u"ab\"c");

  std::u16string t = Buffer(u"  padded text   ");
  EXPECT_EQ(Terminated(TrimSpaces(t.data())), u"padded text");
  std::u16string wide = Buffer(u"　全角　");
  EXPECT_EQ(Terminated(TrimSpaces(wide.data())), u"　全角　");  // only U+0020 is a blank

  std::u16string cut = Buffer(u"a;b(c，d");
  CutAfterNthSeparator(cut.data(), 7, 2, u';', 1);
  EXPECT_EQ(Terminated(cut.c_str()), u"a;b");
  std::u16string blanked = Buffer(u"a;b(c，d");
  CutAfterNthSeparator(blanked.data(), 7, 3, u';', 0);
  EXPECT_EQ(Terminated(blanked.c_str()), u"a;b(c  ");

  std::u16string path = Buffer(u"C:\\data\\");
  RemoveTrailingBackslash(path.data());
  EXPECT_EQ(Terminated(path.c_str()), u"C:\\data");
  std::u16string folder = Buffer(u"/home/u/QibData/");
  RemoveTrailingBackslash(folder.data());
  EXPECT_EQ(Terminated(folder.c_str()), u"/home/u/QibData");
  std::u16string root = Buffer(u"/");
  RemoveTrailingBackslash(root.data());
  EXPECT_EQ(Terminated(root.c_str()), u"/");
}

// The fourth argument is the new length minus the old: "Tokyo" (5) becomes 東京大学 (4), so -1, and
// "Univ" (4) becomes "University" (10), so +6. The result must stay below the capacity, and the
// old text must lie within the field; otherwise -1 is returned and the field is unchanged.
TEST(ReplaceTextInPlace, MovesTheTailOrRefuses) {
  std::u16string field = Buffer(u"Tokyo Univ", 20);
  EXPECT_EQ(ReplaceTextInPlace(field.data(), u"東京大学", 0, 4 - 5, 20), 0);
  EXPECT_EQ(Terminated(field.c_str()), u"東京大学 Univ");
  EXPECT_EQ(ReplaceTextInPlace(field.data(), u"University", 5, 10 - 4, 20), 0);
  EXPECT_EQ(Terminated(field.c_str()), u"東京大学 University");
  // 15 units + 5 would reach a capacity of 20: refused, unchanged.
  EXPECT_EQ(ReplaceTextInPlace(field.data(), u"ABCDEF", 0, 5, 20), -1);
  EXPECT_EQ(Terminated(field.c_str()), u"東京大学 University");
  // An old text that is not inside the field is refused too.
  EXPECT_EQ(ReplaceTextInPlace(field.data(), u"x", 14, -5, 40), -1);
}

// The bounds are inclusive indices into indices, and ordering ignores case, so "Alpha" precedes
// "alpha2" as its prefix.
TEST(SortIndicesByText, AscendsIgnoringCase) {
  const char16_t* texts[] = {u"delta", u"Alpha", u"charlie", u"BRAVO", u"alpha2", u"echo"};
  std::uint16_t indices[] = {0, 1, 2, 3, 4, 5};
  SortIndicesByText(texts, indices, 0, 5);
  std::vector<std::u16string> sorted;
  for (std::uint16_t i : indices) sorted.emplace_back(texts[i]);
  EXPECT_EQ(sorted, (std::vector<std::u16string>{u"Alpha", u"alpha2", u"BRAVO", u"charlie", u"delta", u"echo"}));
}

// 60000 still fits the 16-bit indices. Half the keys are equal, and order is checked pairwise with
// the same case-insensitive comparison.
TEST(SortIndicesByText, LargeInputWithManyEqualKeys) {
  // Many equal keys interleaved with a repeating run.
  constexpr int kCount = 60000;
  std::vector<std::u16string> keys;
  for (int i = 0; i < kCount; ++i) keys.push_back(i % 2 ? u"same" : u"k" + std::u16string(1, char16_t(u'a' + i % 26)));
  std::vector<const char16_t*> texts;
  for (const auto& k : keys) texts.push_back(k.c_str());
  std::vector<std::uint16_t> indices(kCount);
  for (int i = 0; i < kCount; ++i) indices[i] = static_cast<std::uint16_t>(i);
  SortIndicesByText(texts.data(), indices.data(), 0, kCount - 1);
  for (int i = 1; i < kCount; ++i) ASSERT_LE(CompareTextNoCase(texts[indices[i - 1]], texts[indices[i]]), 0) << i;
}

// U+3000 is not a Japanese character but U+3001 is, as are half-width katakana and full-width
// Latin letters; é is not. NextChar advances one UTF-16 unit here.
TEST(CharacterClasses, JapaneseWideAndVowels) {
  EXPECT_FALSE(IsJapaneseChar(u'\u3000'));
  EXPECT_TRUE(IsJapaneseChar(u'\u3001'));
  EXPECT_TRUE(IsJapaneseChar(u'ｱ'));
  EXPECT_TRUE(IsJapaneseChar(u'Ａ'));  // full-width ASCII lies above U+3000
  EXPECT_FALSE(IsJapaneseChar(u'é'));
  EXPECT_TRUE(HasJapaneseChar(u"Smith 山田"));
  EXPECT_FALSE(HasJapaneseChar(u"Smith J"));
  EXPECT_TRUE(IsWideSpace(u"　"));
  EXPECT_TRUE(IsWideComma(u"，"));
  EXPECT_TRUE(IsWideComma(u"、"));
  EXPECT_FALSE(IsWideComma(u","));
  for (char16_t v : std::u16string_view(u"AIUEOaiueo")) EXPECT_TRUE(IsVowel(v));
  EXPECT_FALSE(IsVowel(u'y'));
  EXPECT_EQ(IsDbcsMode(), 1);
  const char16_t* text = u"日本";
  EXPECT_EQ(NextChar(text), text + 1);
}

// The first two units decide the result: 0 forbids a break between them. An empty text or a single
// unit allows one, except a lone opening bracket.
TEST(CharacterClasses, LineBreaks) {
  EXPECT_EQ(CanBreakLineBetween(u"字。"), 0);
  EXPECT_EQ(CanBreakLineBetween(u"「字"), 0);
  EXPECT_EQ(CanBreakLineBetween(u"漢字"), 1);
  EXPECT_EQ(CanBreakLineBetween(u"字"), 1);
  EXPECT_EQ(CanBreakLineBetween(u"字々"), 0);
  EXPECT_EQ(CanBreakLineBetween(u"（"), 0);
  EXPECT_EQ(CanBreakLineBetween(u""), 1);
  // Every opening bracket holds on to what follows; every listed mark holds on to
  // what precedes it; closing brackets and other marks are no part of either list.
  for (char16_t open : std::u16string_view(u"（「『【｛＜［")) {
    const char16_t text[] = {open, u'字', 0};
    EXPECT_EQ(CanBreakLineBetween(text), 0) << int(open);
  }
  for (char16_t mark : std::u16string_view(u"。、，？！々．；：")) {
    const char16_t text[] = {u'字', mark, 0};
    EXPECT_EQ(CanBreakLineBetween(text), 0) << int(mark);
  }
  for (const char16_t* text : {u"字」", u"」字", u"字）", u"字・", u"字ー", u"字,", u"a.", u"字\u3000"}) {
    EXPECT_EQ(CanBreakLineBetween(text), 1) << int(text[1]);
  }
}

// Results fall into bands: units below U+0020 give 0, A-Z and a-z give 1..26, ASCII punctuation
// between letters gives 24, hiragana gives 25..29, katakana gives 29..33, and kanji give 34 and
// up. U+3000, U+3040 and U+4DFF give 100.
TEST(CharacterClasses, LetterPosition) {
  const std::pair<char16_t, int> cases[] = {
      {u'A', 1}, {u'a', 1}, {u'Z', 26}, {u'z', 26}, {u'あ', 25}, {u'一', 34}, {u'\u0001', 0}, {u'\uFFFF', 1},
      {u' ', 1}, {u'ア', 29}, {u'\uFFFE', 56},
      // The edges of every band, and upper-casing beyond ASCII (é counts as É).
      {u'\u001F', 0}, {u'@', 1}, {u'M', 13}, {u'[', 24}, {u'`', 24}, {u'{', 24}, {u'\u0080', 25}, {u'é', 26},
      {u'\u3000', 100}, {u'\u3040', 100}, {u'\u3041', 25}, {u'ん', 29}, {u'\u30A0', 29}, {u'\u30A1', 29},
      {u'ン', 33}, {u'\u4DFF', 100}, {u'\u9FA5', 44},
  };
  for (auto [unit, position] : cases) EXPECT_EQ(GetLetterPosition(unit), position) << int(unit);
}

}  // namespace
}  // namespace qib
