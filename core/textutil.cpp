// Text primitives: copies, truncation, the blank-rule matchers, list splitting,
// typed number ranges and the character classes of Japanese text.
#include "core/textutil.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/collate.h"

namespace qib {
namespace {

size_t Length(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c; }

bool IsBlankOrComma(char16_t c) { return c == u' ' || c == u','; }

// Letters are judged by ICU's u_isalpha, so a Japanese or accented letter next to an occurrence
// also stops FindWholeWord from taking it as a whole word.
bool IsLetter(char16_t c) { return u_isalpha(c) != 0; }

bool IsWideCommaUnit(char16_t c) { return c == kWideComma || c == kIdeographicComma; }

// One comparison of the blank-rule matchers at one start position: the length of
// the text the pattern matched there, or -1. With fold, a-z of the text are
// upper-cased before comparison.
int MatchAt(const char16_t* pattern, const char16_t* text, bool fold) {
  // The pattern is compared as it stands and only the text is folded, so with fold the pattern
  // must already be upper-case. Trace: pattern "A B", text "a   b", fold: 'A' matches, the blank
  // matches and, being past position 0, lets the next step skip the run, 'B' matches at 4, result
  // 5. A text ending early fails on its terminator, so no read goes past it.
  int t = 0;
  bool skipBlanks = false;
  for (int p = 0; pattern[p] != 0; ++p) {
    if (skipBlanks) {
      while (text[t] == u' ') ++t;
      skipBlanks = false;
    }
    char16_t unit = fold ? UpperAscii(text[t]) : text[t];
    if (unit == 0 || unit != pattern[p]) return -1;
    if (pattern[p] == u' ' && p > 0) skipBlanks = true;
    ++t;
  }
  return t;
}

// The 1-based start of the first match, or 0 for none; an empty pattern is never found.
int FindWithBlankRule(const char16_t* pattern, const char16_t* text, bool fold) {
  if (pattern[0] == 0) return 0;
  for (int start = 0; text[start] != 0; ++start)
    if (MatchAt(pattern, text + start, fold) >= 0) return start + 1;
  return 0;
}

// The byte length of the prefix of a byte text that holds at most n bytes without
// splitting a double-byte pair.
int WholePairsPrefix(const char* text, int n) {
  // A lead byte right before the terminator counts as one byte. With n 2 and text "a" followed by
  // a two-byte pair, the pair would end at 3, so the prefix stops at 1.
  int i = 0;
  while (i < n && text[i] != 0) {
    bool pair = IsAnsiLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != 0;
    int step = pair ? 2 : 1;
    if (i + step > n) break;
    i += step;
  }
  return i;
}

// The cut of TruncateText once the kept length is known: the start of the last run
// of blanks and commas inside the kept part (not at position 0), else the kept length.
template <typename Unit>
int BreakBefore(const Unit* text, int kept) {
  // Finds the start of the last blank or comma run, never index 0. Trace: "abc de" kept 6 gives 3.
  // A text with no such run before the cut is cut hard at `kept`.
  for (int i = kept - 1; i > 0; --i)
    if (IsBlankOrComma(static_cast<char16_t>(text[i])) && !IsBlankOrComma(static_cast<char16_t>(text[i - 1])))
      return i;
  return kept;
}

template <typename Unit>
int FinishTruncation(Unit* text, int kept, int breakFlag, int cutFlag) {
  // With cutFlag other than 1 the text is left untouched and only the cut is returned.
  int cut = kept;
  if (breakFlag == 1) {
    if (cut > 0 && text[cut - 1] == '\r') --cut;
    cut = BreakBefore(text, cut);
  }
  if (cutFlag == 1) text[cut] = 0;
  return cut;
}

// strtol over a UTF-16 text as the tokenizer sees it: leading white space, a sign,
// decimal digits, looking at no more than 20 units; the value is clamped to
// +/-2147483647. `consumed` receives the units read (0 when no number was read).
long ReadLong(const char16_t* text, int& consumed) {
  // `consumed` includes the leading white space and the sign. Clamping at each digit keeps value *
  // 10 inside long long, so "99999999999" gives 2147483647. A sign without digits, like "-x",
  // reads as no number.
  constexpr int kLookedAt = 20;
  constexpr long long kLimit = 2147483647;
  int i = 0;
  consumed = 0;
  auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (i < kLookedAt && space(text[i])) ++i;
  bool negative = false;
  if (i < kLookedAt && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int digitsStart = i;
  long long value = 0;
  while (i < kLookedAt && text[i] >= u'0' && text[i] <= u'9') {
    value = std::min(kLimit, value * 10 + (text[i] - u'0'));
    ++i;
  }
  if (i == digitsStart) return 0;
  consumed = i;
  return static_cast<long>(negative ? -value : value);
}

bool IsOpeningBracket(char16_t c) {
  static constexpr char16_t kOpening[] = u"\uFF08\u300C\u300E\u3010\uFF5B\uFF1C\uFF3B";
  return std::u16string_view(kOpening).find(c) != std::u16string_view::npos;
}

bool IsNoBreakBefore(char16_t c) {
  static constexpr char16_t kClosing[] = u"\u3002\u3001\uFF0C\uFF1F\uFF01\u3005\uFF0E\uFF1B\uFF1A";
  return std::u16string_view(kClosing).find(c) != std::u16string_view::npos;
}

}  // namespace

// ---- Copies ----

int CopyText(char16_t* destination, const char16_t* source, int n) {
  // Copies at most n - 1 units and always writes a terminator, so the destination needs a unit
  // even when n is 0; returns the units written, terminator included.
  int count = 0;
  while (count < n - 1 && source[count] != 0) {
    destination[count] = source[count];
    ++count;
  }
  destination[count] = 0;
  return count + 1;
}

int CopyTextNarrow(char* destination, const char* source, int n) {
  // Stops before a double-byte pair that would pass n - 1 bytes, so the copy never ends on half a
  // character.
  int count = n > 1 ? WholePairsPrefix(source, n - 1) : 0;
  std::memcpy(destination, source, static_cast<size_t>(count));
  destination[count] = 0;
  return count + 1;
}

// The destination needs n + 1 units, since n kept units are followed by a terminator. Returns the
// kept length without it: "A.B, C" gives "AB C" and 4.
int CopyWithoutPunctuation(char16_t* destination, const char16_t* source, int n) {
  int count = 0;
  // Every unit is written and a dropped one is written over by the next: no
  // branch on the punctuation, which comes at random in author lists.
  for (; *source != 0 && count < n; ++source) {
    const char16_t c = *source;
    destination[count] = c;
    count += (c != u',' && c != u'.' && c != u';') ? 1 : 0;
  }
  destination[count] = 0;
  return count;
}

// Writes exactly n units and no terminator; a longer source is cut at n.
int PadRight(char16_t* destination, const char16_t* source, int n) {
  int i = 0;
  for (; i < n && source[i] != 0; ++i) destination[i] = source[i];
  for (; i < n; ++i) destination[i] = u' ';
  return n;
}

// Right-aligns in exactly n units with no terminator: "42" with n 5 gives "   42". A source longer
// than n keeps its first n units.
int PadLeft(char16_t* destination, const char16_t* source, int n) {
  if (n <= 0) return n;
  int length = static_cast<int>(Length(source));
  int fill = std::max(0, n - length);
  std::fill(destination, destination + fill, u' ');
  std::copy(source, source + (n - fill), destination + fill);
  return n;
}

// A zero or negative number prints "0". Digits beyond the width are lost from the left, so 12345
// in width 3 gives "345". The destination needs n + 1 units; a width above 5 writes nothing and
// returns 0.
int FormatNumberRight(char16_t* destination, int number, int n) {
  if (n > 5) return 0;
  if (n < 0) n = 0;
  std::fill(destination, destination + n, u' ');
  destination[n] = 0;
  int value = number > 0 ? number : 0;
  int position = n;
  do {
    if (position == 0) break;
    destination[--position] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  return n;
}

// Counts at most 5 digits, so 123456 gives 5; 0 and negatives give 0.
int CountDigits(int number) {
  if (number <= 0) return 0;
  int digits = 1;
  while (number >= 10 && digits < 5) {
    number /= 10;
    ++digits;
  }
  return digits;
}

// ---- Truncation ----

int TruncateText(char16_t* text, int n, int breakFlag, int cutFlag) {
  // Returns the length when nothing is cut, else the cut. Trace: "Smith, John" with n 8 keeps
  // "Smith, J"; with breakFlag 1 the break is sought backwards and the cut lands at 5, before the
  // comma, giving "Smith".
  int length = static_cast<int>(Length(text));
  // A text that fits whole is left alone, even one exactly n units long.
  if (length <= n) return length;
  return FinishTruncation(text, std::max(n, 0), breakFlag, cutFlag);
}

// The same rule on byte text, with the kept length first drawn back so no double-byte pair is
// split.
int TruncateTextNarrow(char* text, int n, int breakFlag, int cutFlag) {
  int length = static_cast<int>(std::strlen(text));
  if (length <= n) return length;
  return FinishTruncation(text, WholePairsPrefix(text, std::max(n, 0)), breakFlag, cutFlag);
}

// ---- Search primitives ----

int FindCharIndex(char16_t unit, const char16_t* text) {
  // 1-based index of the first occurrence, 0 for none or for unit 0.
  if (unit == 0) return 0;
  for (int i = 0; text[i] != 0; ++i)
    if (text[i] == unit) return i + 1;
  return 0;
}

// Exact byte comparison without the blank rule. Starts are tried at 0..n, but a match begun there
// may run past n.
int FindBytes(const char* pattern, const char* text, int n) {
  if (pattern[0] == 0) return 0;
  for (int i = 0; i <= n && text[i] != 0; ++i) {
    int k = 0;
    while (pattern[k] != 0 && text[i + k] == pattern[k]) ++k;
    if (pattern[k] == 0) return i + 1;
  }
  return 0;
}

int FindTextExact(const char16_t* pattern, const char16_t* text) { return FindWithBlankRule(pattern, text, false); }

// Only the text is folded, so the pattern must come upper-case, as NormalizeSearchText makes it.
int FindTextNoCase(const char16_t* pattern, const char16_t* text) { return FindWithBlankRule(pattern, text, true); }

// The extent is the matched text length, longer than the pattern where blank runs were skipped; it
// stays 0 when nothing is found.
int FindTextExtent(const char16_t* pattern, const char16_t* text, bool fold, int* extent) {
  *extent = 0;
  if (pattern[0] == 0) return 0;
  for (int start = 0; text[start] != 0; ++start) {
    const int matched = MatchAt(pattern, text + start, fold);
    if (matched >= 0) {
      *extent = matched;
      return start + 1;
    }
  }
  return 0;
}

// Works in place because the output is never longer than the input. Each blank run, a leading one
// included, becomes one blank, and a-z are upper-cased.
char16_t* NormalizeSearchText(char16_t* text) {
  char16_t* out = text;
  for (const char16_t* in = text; *in != 0; ++in) {
    if (*in == u' ' && out > text && out[-1] == u' ') continue;
    *out++ = UpperAscii(*in);
  }
  *out = 0;
  return text;
}

// A quoted stretch is skipped whole. After an opening quote with no closing one nothing further is
// found. The keyword must be upper-case, since only the text is folded.
int FindKeywordOutsideQuotes(const char16_t* keyword, const char16_t* text) {
  if (keyword[0] == 0) return 0;
  for (int start = 0; text[start] != 0; ++start) {
    if (text[start] == u'"') {
      int close = FindCharIndex(u'"', text + start + 1);
      if (close == 0) return 0;
      start += close;  // onto the closing mark; the loop steps past it
      continue;
    }
    if (MatchAt(keyword, text + start, true) >= 0) return start + 1;
  }
  return 0;
}

// Each replacement has the same length as its word, so it overwrites in place without moving the
// text. Matching is folded, so " and " is rewritten too. The outer loop repeats until neither word
// is found; the replacements hold no letters, so it ends.
char16_t* NormalizeLogicalWords(char16_t* expression) {
  struct Rewrite {
    const char16_t* word;
    const char16_t* replacement;
  };
  static constexpr Rewrite kRewrites[] = {{u" AND ", u"  *  "}, {u" OR ", u"  + "}};
  for (bool changed = true; changed;) {
    changed = false;
    for (const Rewrite& rewrite : kRewrites) {
      int position = FindKeywordOutsideQuotes(rewrite.word, expression);
      if (position == 0) continue;
      std::copy(rewrite.replacement, rewrite.replacement + Length(rewrite.replacement), expression + position - 1);
      changed = true;
    }
  }
  return expression;
}

// The occurrence is checked against the letters on either side. When it is rejected, the search
// resumes at its start plus the pattern length.
int FindWholeWord(const char16_t* pattern, const char16_t* text, int flags, MatchFunction match) {
  int patternLength = static_cast<int>(Length(pattern));
  if (patternLength == 0) return 0;
  int stretch = 0;
  while (true) {
    int result = match(pattern, text + stretch);
    if (result <= 0) return 0;
    int start = stretch + result - 1;
    // The occurrence may be longer than the pattern where the blank rule skipped
    // blanks, so its real end is measured for the test after it.
    int matched = -1;
    // The true match length is known only for the two blank-rule matchers, identified by address.
    // Any other matcher is taken to match exactly the pattern's length.
    if (match == &FindTextExact) matched = MatchAt(pattern, text + start, false);
    else if (match == &FindTextNoCase) matched = MatchAt(pattern, text + start, true);
    int end = start + (matched >= 0 ? matched : patternLength);
    bool ok = true;
    if ((flags & kWholeWordBefore) && start > 0 && IsLetter(text[start - 1])) ok = false;
    if (ok && (flags & kWholeWordAfter) && text[end] != 0 && IsLetter(text[end])) ok = false;
    if (ok) return result;
    stretch = start + patternLength;
    if (stretch > static_cast<int>(Length(text))) return 0;
  }
}

// ---- Other text operations ----

char16_t DetectNameSeparator(const char16_t* text, int mode) {
  // With one comma, decides whether that comma sits inside a single name ("Smith John, J.": only
  // initials, dots and hyphens follow, giving ';') or divides names (giving ','). "Smith, J."
  // gives ';' because no capitalized word ends in a blank before the comma; a blank right before
  // the comma, or Japanese text before it, gives ','.
  if (mode != 1) return u',';
  // One pass: a semicolon anywhere decides at once; otherwise the commas count.
  int commas = 0;
  int comma = -1;
  for (int i = 0; text[i] != 0; ++i) {
    if (text[i] == u';') return u';';
    if (text[i] == u',') {
      if (commas++ == 0) comma = i;
    }
  }
  if (commas != 1) return u',';
  if (comma == 0) return u';';
  for (int i = 0; i < comma; ++i)
    if (IsJapaneseChar(text[i])) return u',';
  int counted = 0;
  int lastBlank = -1;
  int wordStart = 0;
  for (int i = 0; i < comma; ++i) {
    if (text[i] != u' ') continue;
    if (u_isupper(text[wordStart])) ++counted;
    lastBlank = i;
    wordStart = i + 1;
  }
  if (counted == 0) return u';';
  if (lastBlank == comma - 1) return u',';
  const char16_t* rest = text + comma + 1;
  while (*rest == u' ') ++rest;
  for (; *rest != 0; ++rest)
    if (!(u_isupper(*rest) || *rest == u'.' || *rest == u'-')) return u',';
  return u';';
}

// In place: terminators overwrite separators, so items point into the text. `items` needs max + 1
// entries. Wide commas always separate too. Trailing blanks are trimmed, empty items dropped, and
// blank runs inside items collapsed. With quoteFlag 0 a quoted item loses its quotes and ends at
// the closing quote; otherwise it keeps them and runs to the next separator.
int SplitList(char16_t* text, char16_t** items, int max, char16_t separator, int quoteFlag) {
  auto isSeparator = [separator](char16_t c) { return c == separator || IsWideCommaUnit(c); };
  auto isSkipped = [&](char16_t c) { return c == u' ' || c == kWideSpace || isSeparator(c); };
  char16_t* p = text;
  int count = 0;
  while (count < max) {
    while (*p != 0 && isSkipped(*p)) ++p;
    if (*p == 0) break;
    char16_t* start = p;
    char16_t* end = nullptr;  // where the item's text ends
    if (*p == u'"') {
      char16_t* close = p + 1;
      while (*close != 0 && *close != u'"') ++close;
      if (quoteFlag == 0) {
        start = p + 1;
        end = close;
        p = *close != 0 ? close + 1 : close;
      } else {
        char16_t* q = *close != 0 ? close + 1 : close;
        while (*q != 0 && !isSeparator(*q)) ++q;
        end = q;
        p = *q != 0 ? q + 1 : q;
      }
    } else {
      char16_t* q = p;
      while (*q != 0 && !isSeparator(*q)) ++q;
      end = q;
      p = *q != 0 ? q + 1 : q;
    }
    while (end > start && (end[-1] == u' ' || end[-1] == kWideSpace)) --end;
    *end = 0;
    if (end > start) items[count++] = start;
  }
  // The entry after the last item bounds its region: just past the scan.
  items[count] = *p == 0 ? p + 1 : p;
  for (int i = 0; i < count; ++i) {
    char16_t* out = items[i];
    for (const char16_t* in = items[i]; *in != 0; ++in) {
      if (*in == u' ' && in[1] == u' ') continue;
      *out++ = *in;
    }
    *out = 0;
  }
  return count;
}

// Pass the text to start and nullptr to continue. Returns 1 for a number, 2 for a range and 0 at
// the end. Zeros and other units are skipped. With maximum 20, "2, 5-8, 10-" yields 2..2, 5..8,
// 10..20, then 0. A lone "-5" means 1..5. An open range writes a terminator into the text.
int NextNumberOrRange(NumberRangeCursor& cursor, char16_t* text, int* first, int* last, int maximum) {
  *first = 0;
  *last = 0;
  if (text != nullptr) {
    cursor.position = text;
    cursor.more = 1;
  } else if (cursor.more == 0 || cursor.position == nullptr) {
    return 0;
  }
  int consumed = 0;
  long value = 0;
  while (true) {
    value = ReadLong(cursor.position, consumed);
    if (value != 0) break;
    if (*cursor.position == 0) {
      cursor.more = 0;
      return 0;
    }
    ++cursor.position;
  }
  cursor.position += consumed;
  if (value < 0) {
    *first = 1;
    *last = static_cast<int>(-value);
    return 2;
  }
  *first = static_cast<int>(value);
  *last = *first;
  while (*cursor.position == u' ') ++cursor.position;
  if (*cursor.position == 0) {
    cursor.more = 0;
    return 1;
  }
  if (*cursor.position != u'-') return 1;
  ++cursor.position;
  long upper = ReadLong(cursor.position, consumed);
  if (upper != 0) {
    *last = static_cast<int>(upper);
    cursor.position += consumed;
  } else {
    *last = maximum;
    cursor.more = 0;
    *cursor.position = 0;
  }
  return 2;
}

// Returns a pointer past a leading quote and deletes only the next quote by shifting the rest
// left. "\"abc\" d" reads "abc d" from the returned pointer.
char16_t* RemoveDoubleQuotes(char16_t* text) {
  char16_t* start = text[0] == u'"' ? text + 1 : text;
  int close = FindCharIndex(u'"', start);
  if (close != 0) {
    char16_t* mark = start + close - 1;
    std::memmove(mark, mark + 1, (Length(mark + 1) + 1) * sizeof(char16_t));
  }
  return start;
}

// Besides `separator`, '(' and wide commas count. Mode 1 ends the text at the nth one; any other
// mode blanks the field up to `length`. "A, B (C)" with n 2 and ',' becomes "A, B ".
void CutAfterNthSeparator(char16_t* text, int length, int n, char16_t separator, int mode) {
  if (n <= 0) return;
  int seen = 0;
  for (int i = 0; i < length && text[i] != 0; ++i) {
    char16_t c = text[i];
    if (c != separator && c != u'(' && !IsWideCommaUnit(c)) continue;
    if (++seen < n) continue;
    if (mode == 1) text[i] = 0;
    else std::fill(text + i, text + length, u' ');
    return;
  }
}

void RemoveTrailingBackslash(char16_t* path) {
  size_t length = Length(path);
  // Folder paths here use '/', so a final slash counts too; a lone "/" (the root) stays.
  if (length == 0) return;
  if (path[length - 1] == u'\\' || (path[length - 1] == u'/' && length > 1)) path[length - 1] = 0;
}

// The old text is the newLength - delta units at `position`. Growth must leave room for the
// terminator. The tail moves before the copy so the new text cannot overwrite it. Trace: "abc def"
// with "wxyz" at 0 and delta 1 gives "wxyz def".
int ReplaceTextInPlace(char16_t* fieldText, const char16_t* newText, int position, int delta, int capacity) {
  int fieldLength = static_cast<int>(Length(fieldText));
  int newLength = static_cast<int>(Length(newText));
  int oldLength = newLength - delta;
  // An old text that does not lie inside the field text would move memory that is
  // not the field's: refuse it like a change that does not fit.
  if (position < 0 || oldLength < 0 || position + oldLength > fieldLength) return -1;
  if (delta > 0 && fieldLength + delta >= capacity) return -1;
  char16_t* tail = fieldText + position + oldLength;
  std::memmove(fieldText + position + newLength, tail, (Length(tail) + 1) * sizeof(char16_t));
  std::memcpy(fieldText + position, newText, static_cast<size_t>(newLength) * sizeof(char16_t));
  return 0;
}

// Only ' ' counts. Trailing blanks are overwritten in place, but leading ones are only stepped
// over, so callers must use the returned pointer.
char16_t* TrimSpaces(char16_t* text) {
  size_t length = Length(text);
  while (length > 0 && text[length - 1] == u' ') text[--length] = 0;
  while (*text == u' ') ++text;
  return text;
}

void SortIndicesByText(const char16_t* const* texts, std::uint16_t* indices, int low, int high) {
  QuickSortIndices(
      indices, low, high, [texts](std::uint16_t k) { return std::u16string_view(texts[k]); },
      [](std::u16string_view a, std::u16string_view b) { return CompareTextNoCase(a, b); });
}

// ---- Character classes ----

int IsDbcsMode() { return 1; }

// Steps one UTF-16 unit, so a surrogate pair takes two steps.
const char16_t* NextChar(const char16_t* position) { return position + 1; }
char16_t* NextChar(char16_t* position) { return position + 1; }

bool HasJapaneseChar(const char16_t* text) {
  for (; *text != 0; ++text)
    if (IsJapaneseChar(*text)) return true;
  return false;
}

// Only ASCII a, e, i, o, u in either case; 'Y' is not a vowel.
bool IsVowel(char16_t unit) {
  switch (UpperAscii(unit)) {
    case u'A': case u'I': case u'U': case u'E': case u'O': return true;
    default: return false;
  }
}

bool IsWideSpace(const char16_t* position) { return *position == kWideSpace; }

bool IsWideComma(const char16_t* position) { return IsWideCommaUnit(*position); }

// 0 forbids a break after position[0], either because it is an opening bracket or because
// position[1] may not start a line; the end of the text allows a break.
int CanBreakLineBetween(const char16_t* position) {
  if (position[0] == 0) return 1;
  if (IsOpeningBracket(position[0])) return 0;
  if (position[1] == 0) return 1;
  return IsNoBreakBefore(position[1]) ? 0 : 1;
}

// Maps a unit to a rough position from 1 to 100 for an alphabet bar, after ICU upper-casing. Each
// capital letter is 400 wide: 'A' gives 340, so 1, and 'Z' gives 10340, so 10340 * 100 / 40959 + 1
// = 26. Control units give 0.
int GetLetterPosition(char16_t unit) {
  if (unit <= 0x1F) return 0;
  UChar32 upper = u_toupper(unit);
  // An upper case outside the 16-bit range falls back to the unit itself.
  unsigned u = upper >= 0 && upper <= 0xFFFF ? static_cast<unsigned>(upper) : unit;
  long v;
  if (u <= 0x40) v = (u - 0x1F) * 10L;
  else if (u <= 0x5A) v = (u - 0x41) * 400L + 340;
  else if (u <= 0x7A) v = (u - 0x5B) * 10L + 9740;
  else if (u <= 0x3040) v = (u - 0x7B) * 10L + 9800;
  else if (u <= 0x30A0) v = (u - 0x3041) * 20L + 9860;
  else if (u <= 0x4DFF) v = (u - 0x30A1) * 20L + 11740;
  else if (u <= 0xFFFE) v = (u - 0x4E00) / 5 + 13620;
  else return 1;
  return static_cast<int>(std::min(100L, v * 100 / 40959 + 1));
}

}  // namespace qib
