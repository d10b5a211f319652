// The text tools' transforms and the date editor's check (see shell/texttools.h).
#include "shell/texttools.h"

#include <unicode/uchar.h>

namespace qib {
namespace {

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Simple ICU mapping of one unit; a result that is not a single non-surrogate BMP unit is dropped,
// and c comes back unchanged.
char16_t MapUnit(char16_t c, bool upper) {
  if (IsSurrogate(c)) return c;
  const UChar32 mapped = upper ? u_toupper(c) : u_tolower(c);
  return mapped >= 0 && mapped <= 0xFFFF && !IsSurrogate(static_cast<char16_t>(mapped)) ? static_cast<char16_t>(mapped)
                                                                                           : c;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A part of one or two digits as a number, -1 otherwise.
int PartValue(std::u16string_view part) {
  // One or two digits only: "05" gives 5, while "123" and "" give -1.
  if (part.empty() || part.size() > 2) return -1;
  int value = 0;
  for (char16_t c : part) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

}  // namespace

// A single instance for the whole run, made on the first call; the commands seed their dialogs
// from it and store accepted choices in it.
TextToolOptions& RunTextToolOptions() {
  static TextToolOptions options;
  return options;
}

std::u16string ChangeTextCase(std::u16string_view text, int mode, bool keepFirst) {
  std::u16string out;
  out.reserve(text.size());
  bool wordStart = true;
  for (char16_t c : text) {
    if (c == u' ') {
      out.push_back(c);
      wordStart = true;
      continue;
    }
    if (mode == kCaseUpper) {
      out.push_back(MapUnit(c, true));
    } else if (wordStart && keepFirst) {
      out.push_back(c);
    } else {
      out.push_back(MapUnit(c, false));
    }
    wordStart = false;
  }
  return out;
}

std::u16string AlignText(std::u16string_view text, int mode) {
  std::u16string out;
  out.reserve(text.size());
  char16_t previous = 0, beforePrevious = 0;  // the last two input units; 0 none
  auto remember = [&previous, &beforePrevious](char16_t c) {
    beforePrevious = previous;
    previous = c;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A lone LF is not matched here and is copied like any other text; "a\r\nb" gives "a b".
    if (mode == kAlignJoinLines && c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      if (previous != u' ') out.push_back(u' ');
      remember(u' ');
      continue;
    }
    // Example: "a   b" gives "a b", but "a.   b" gives "a.  b", since the second blank follows
    // ".".
    if (c == u' ' && previous == u' ' && beforePrevious != u'!' && beforePrevious != u'.' && beforePrevious != u'?') {
      remember(c);
      continue;
    }
    out.push_back(c);
    remember(c);
  }
  return out;
}

DateParts SplitDateText(std::u16string_view date) {
  // Cut to 9 units first: "2024/03/15" becomes "2024/03/1" and splits into "20", "03" and "1".
  date = date.substr(0, std::min<size_t>(date.size(), 9));
  DateParts parts;
  std::u16string* slots[3] = {&parts.year, &parts.month, &parts.day};
  size_t start = 0;
  // A text without slashes fills only the year; "24/" leaves the month and day empty.
  for (int k = 0; k < 3 && start <= date.size(); ++k) {
    size_t slash = date.find(u'/', start);
    std::u16string_view piece = date.substr(start, slash == std::u16string_view::npos ? std::u16string_view::npos
                                                                                       : slash - start);
    *slots[k] = std::u16string(piece.substr(0, 2));
    if (slash == std::u16string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

bool ComposeDateText(std::u16string_view year, std::u16string_view month, std::u16string_view day, std::u16string& out) {
  // Only the year may be empty; an empty month or day gives -1 and fails the check.
  const int y = year.empty() ? 0 : PartValue(year);
  const int m = PartValue(month);
  const int d = PartValue(day);
  if (y < 0 || y > 99 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  // Year "5", month "3" and day "9" give "05/03/09".
  auto two = [](int v) { return std::u16string{static_cast<char16_t>(u'0' + v / 10), static_cast<char16_t>(u'0' + v % 10)}; };
  out = two(y) + u"/" + two(m) + u"/" + two(d);
  return true;
}

std::u16string ResolveEditedDate(const DateParts& typed, bool todayAsDefault, std::u16string_view currentDate,
                                 std::u16string_view today) {
  std::u16string out;
  // Any invalid or missing part drops the whole typed date.
  if (ComposeDateText(typed.year, typed.month, typed.day, out)) return out;
  return std::u16string(todayAsDefault ? today : currentDate);
}

}  // namespace qib
