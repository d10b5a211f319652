// The record output formatter: the item walk of FormatRecord, the written form of
// each field, author lists and name forms, Source punctuation and page ranges,
// the list pieces, the text-tag table and the structured record of write plug-ins.
#include "format/formatter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/citationconst.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "settings/settings.h"

namespace qib {

// The layout is fixed to the byte, so any change to StructuredRecord that moves a field fails to
// compile here. The offsets bound each slot: Title at 3076 and BookTitle at 4076 leave 1000 bytes,
// at most 500 UTF-16 units, for the title.
static_assert(sizeof(StructuredRecord) == kStructuredRecordBytes);
static_assert(offsetof(StructuredRecord, RecordId) == 4);
static_assert(offsetof(StructuredRecord, Authors) == 164);
static_assert(offsetof(StructuredRecord, Editors) == 2164);
static_assert(offsetof(StructuredRecord, ListNames) == 2676);
static_assert(offsetof(StructuredRecord, Title) == 3076);
static_assert(offsetof(StructuredRecord, BookTitle) == 4076);
static_assert(offsetof(StructuredRecord, Journal) == 4588);
static_assert(offsetof(StructuredRecord, Volume) == 5388);
static_assert(offsetof(StructuredRecord, Issue) == 5548);
static_assert(offsetof(StructuredRecord, Pages) == 5708);
static_assert(offsetof(StructuredRecord, Location) == 5868);
static_assert(offsetof(StructuredRecord, Bracket) == 6028);
static_assert(offsetof(StructuredRecord, Links) == 6188);

namespace {

constexpr std::size_t kFieldTextMax = 16383;    // a record field read for output
constexpr std::size_t kSourceTextMax = 399;     // Source and derived parts
// Source punctuation reads at most 396 units, and its result is then cut at kSourceTextMax, 399.
constexpr std::size_t kSourcePunctInput = 396;  // characters ApplySourcePunctuation reads
constexpr std::size_t kNormalizedNameMax = 255; // NormalizeAuthorSpacing result
constexpr std::size_t kNameFormMax = 254;       // ApplyAuthorNameForm result
constexpr std::size_t kReversedNameMax = 999;   // ReverseAuthorName result
constexpr std::size_t kPageRangeMax = 80;       // page ends compared below this length

// Built once on first use, it is returned whenever the context carries no markers.
const FieldSplitMarkers& DefaultMarkers() {
  static const FieldSplitMarkers markers;
  return markers;
}

const FieldSplitMarkers& Markers(const FormatterContext& c) { return c.markers ? *c.markers : DefaultMarkers(); }

bool IsUpperAscii(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLowerAscii(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsJapanese(char16_t c) { return IsJapaneseChar(c); }

// ASCII is tested directly. Only units above 0x7F go to ICU, one UTF-16 unit at a time, so a
// surrogate half never counts as a letter.
bool IsUpperLetter(char16_t c) { return IsUpperAscii(c) || (c > 0x7F && u_isupper(c)); }
bool IsLowerLetter(char16_t c) { return IsLowerAscii(c) || (c > 0x7F && u_islower(c)); }
bool IsLetter(char16_t c) { return IsUpperAscii(c) || IsLowerAscii(c) || (c > 0x7F && u_isalpha(c)); }

void Cut(std::u16string& text, std::size_t max) {
  if (text.size() > max) text.resize(max);
}

int Length(const std::u16string& text) { return static_cast<int>(text.size()); }

// The marker that cuts a field's parts.
std::u16string_view FieldMarker(const FieldSplitMarkers& markers, int field) {
  // Authors, Title and Source each have their own marker; every other field is cut at the general
  // marker.
  switch (field) {
    case kFieldAuthors: return markers.Get(kSplitMarkerAuthor);
    case kFieldTitle: return markers.Get(kSplitMarkerTitle);
    case kFieldSource: return markers.Get(kSplitMarkerSource);
    default: return markers.Get(kSplitMarkerGeneral);
  }
}

// The part of a field's text (part 0 and 1024: whole).
std::u16string_view FieldPart(const FieldSplitMarkers& markers, std::u16string_view text, int part, int field) {
  // Only parts 1 to 3 are cut; any other value, such as 0, yields the whole text.
  if (part != kItemPart1 && part != kItemPart2 && part != kItemPart3) return text;
  std::u16string_view cut = CutFieldPart(text, part, FieldMarker(markers, field));
  // Parts 1 and 2 of the Source are trimmed again at the first general marker and stop before it;
  // part 3 keeps its full text.
  if (field == kFieldSource && part != kItemPart3) cut = CutFirstFieldPart(cut, markers.Get(kSplitMarkerGeneral));
  return cut;
}

// Accepts exactly eight units with '/' at positions 2 and 5 and digits elsewhere: "12/34/56"
// passes, while "12-34-56" and "1/34/56" fail.
bool IsShortDate(std::u16string_view d) {
  if (d.size() != 8) return false;
  for (int i = 0; i < 8; ++i) {
    if (i == 2 || i == 5) {
      if (d[i] != u'/') return false;
    } else if (!IsDigit(d[i])) {
      return false;
    }
  }
  return true;
}

// A backslash is doubled, CR LF or a lone CR or LF becomes the two characters \n, a tab becomes
// \t, and a quotation mark is doubled only for CSV. Other control units below 0x20 and DEL are
// dropped.
void AppendUntagged(std::u16string_view text, std::u16string& out, bool csvQuotes) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'"':
        out += csvQuotes ? u"\"\"" : u"\"";
        break;
      case u'\r':
        out += u"\\n";
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        break;
      case u'\n': out += u"\\n"; break;
      case u'\t': out += u"\\t"; break;
      default:
        if (c >= 0x20 && c != 0x7F) out.push_back(c);
        break;
    }
  }
}

// Digits are gathered backwards in a 24-unit buffer, which holds the 19 digits of any long long
// magnitude, then appended in reverse.
void AppendDecimal(std::u16string& out, long long n) {
  if (n < 0) {
    out.push_back(u'-');
    n = -n;
  }
  char16_t digits[24];
  int k = 0;
  do {
    digits[k++] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (k > 0) out.push_back(digits[--k]);
}

// Source punctuation of `text` written into `out` (cleared first); the final
// period of bit 3 only when `finalPeriod`.
void SourcePunctuationInto(std::u16string_view text, std::u16string& out, int p, bool finalPeriod) {
  // There are two paths. Without the add bit, units are only removed, so the text is rewritten
  // over its own length; with it, periods may be inserted, so the result is built by appending.
  const bool add = (p & kPunctAddSourcePeriod) != 0;
  const bool remove = (p & kPunctRemoveSource) != 0;
  std::size_t n = std::min(text.size(), kSourcePunctInput);
  out.clear();
  if (!add) {
    // Nothing is added, so the text is rewritten in place of its own length.
    out.resize(n);
    char16_t* o = out.data();
    std::size_t w = 0;
    char16_t previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
      char16_t c = text[i];
      if (c == u' ') {
        // Leading blanks are dropped and blank runs keep one blank. With remove set, " J. Biol.,
        // 12" becomes "J Biol 12".
        if (i > 0 && previous != u' ' && w > 0) o[w++] = c;
      } else if (c == u'.' || c == u',') {
        if (!remove) o[w++] = c;
      } else {
        o[w++] = c;
      }
      previous = c;
    }
    out.resize(w);
    Cut(out, kSourceTextMax);
    return;
  }
  // Whether the word just written is made of letters only (an abbreviation).
  auto wordIsLetters = [&out]() {
    // The word runs back to the last blank, parenthesis, colon, comma or semicolon, and an empty
    // word does not count. "Biol" gives true and "12" gives false.
    std::size_t k = out.size();
    while (k > 0 && out[k - 1] != u' ' && out[k - 1] != u'(' && out[k - 1] != u')' && out[k - 1] != u':' &&
           out[k - 1] != u',' && out[k - 1] != u';')
      --k;
    if (k == out.size()) return false;
    for (std::size_t i = k; i < out.size(); ++i)
      if (!IsLetter(out[i])) return false;
    return true;
  };
  char16_t previous = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (c == u' ') {
      if (i > 0 && previous != u' ' && !out.empty()) {
        // A letters-only word gets a period before its blank. With add set, "J Biol 12" becomes
        // "J. Biol. 12." once the final period is added.
        if (add && out.back() != u'.' && wordIsLetters()) out.push_back(u'.');
        out.push_back(u' ');
      }
    } else if (c == u')') {
      if (add && !out.empty() && out.back() != u'.' && wordIsLetters()) out.push_back(u'.');
      out.push_back(c);
    } else if (c == u'.') {
      // In add mode a comma is kept even with remove set, while a period is still removed.
      if (!remove) out.push_back(c);
    } else if (c == u',') {
      if (!remove || add) out.push_back(c);
    } else {
      out.push_back(c);
    }
    previous = c;
  }
  // Trailing blanks are removed before the final period, and no period follows a '.' or ')'. The
  // end is tested again after trimming.
  if (add && finalPeriod && !out.empty() && out.back() != u'.' && out.back() != u')') {
    while (!out.empty() && out.back() == u' ') out.pop_back();
    if (!out.empty() && out.back() != u'.' && out.back() != u')') out.push_back(u'.');
  }
  Cut(out, kSourceTextMax);
}

// The result goes into a fresh buffer and is then swapped in, because SourcePunctuationInto reads
// the text while it writes its output.
void SourcePunctuation(std::u16string& text, int p, bool finalPeriod) {
  std::u16string out;
  out.reserve(std::min(text.size(), kSourcePunctInput) + 16);
  SourcePunctuationInto(text, out, p, finalPeriod);
  text.swap(out);
}

// This is the same final-period step as in SourcePunctuationInto, run on its own so the period can
// follow a page range cut after the punctuation.
void AddFinalSourcePeriod(std::u16string& text, int p) {
  if (!(p & kPunctAddSourcePeriod)) return;
  while (!text.empty() && text.back() == u' ') text.pop_back();
  if (!text.empty() && text.back() != u'.' && text.back() != u')') text.push_back(u'.');
  Cut(text, kSourceTextMax);
}

// The start-page bit wins when both bits are set.
void ApplyPageFlags(std::u16string& text, int pageFlags, bool sourceMode) {
  if (pageFlags & kStartPageOnly) CutToStartPage(text, sourceMode);
  else if (pageFlags & kReformPage) CompressPageRange(text, sourceMode);
}

}  // namespace

// ---- text tags ------------------------------------------------------------

std::u16string_view TextTagTable::Get(int slot) const {
  if (slot < 0 || slot >= kTextTagSlots) return {};
  return SlotText(Tags[slot]);
}

void TextTagTable::Set(int slot, std::u16string_view text) {
  if (slot < 0 || slot >= kTextTagSlots) return;
  SetSlotText(Tags[slot], text);
}

void LoadTextTagTable(std::u16string_view settingsFile, TextTagTable& tags) {
  // The table is reset first, so an empty settings file name leaves every tag empty.
  tags = TextTagTable{};
  if (settingsFile.empty()) return;
  TextTagStrings strings;
  GetTextTagStrings(settingsFile, strings);
  for (int i = 0; i < kTextTagSlots && i < kTextTagCount; ++i) {
    // The subscript start and end slots are never loaded and stay empty.
    if (i == kTagSubScriptStart || i == kTagSubScriptEnd) continue;
    tags.Set(i, strings.tags[static_cast<std::size_t>(i)]);
  }
  tags.ListMarkerErase = strings.listMarkerErase;
}

// Italic, bold and underline codes, plain or plus kTagEnd, select the start or end slot; any other
// code appends nothing.
void AppendDecorationTag(const TextTagTable& tags, std::u16string& out, int code) {
  int slot = -1;
  switch (code) {
    case kTagItalic: slot = kTagItalicStart; break;
    case kTagBold: slot = kTagBoldStart; break;
    case kTagUnderline: slot = kTagUdlineStart; break;
    case kTagItalic + kTagEnd: slot = kTagItalicEnd; break;
    case kTagBold + kTagEnd: slot = kTagBoldEnd; break;
    case kTagUnderline + kTagEnd: slot = kTagUdlineEnd; break;
    default: return;
  }
  out += tags.Get(slot);
}

// ---- Source forms ---------------------------------------------------------

void ApplySourcePunctuation(std::u16string& text, int punctuation) { SourcePunctuation(text, punctuation, true); }

// In source mode a text without a colon is left alone. The cut is made at the last '-' that
// follows a digit: "12:345-349" becomes "12:345", and outside source mode "345-349" becomes "345".
void CutToStartPage(std::u16string& text, bool sourceMode) {
  if (sourceMode && text.find(u':') == std::u16string::npos) return;
  for (std::size_t k = text.size(); k-- > 1;) {
    if (text[k] == u'-' && IsDigit(text[k - 1])) {
      text.resize(k);
      return;
    }
  }
}

// In source mode only the part after the last colon is compressed. Both ends must have the same
// length, below 80, and the end drops the leading units it shares with the start: "123-129" shares
// 2 and becomes "123-9", while "98-102" is unchanged.
void CompressPageRange(std::u16string& text, bool sourceMode) {
  std::size_t start = 0;
  if (sourceMode) {
    std::size_t colon = text.rfind(u':');
    if (colon == std::u16string::npos) return;
    start = colon + 1;
  }
  std::size_t dash = text.find(u'-', start);
  if (dash == std::u16string::npos) return;
  std::u16string_view first(text.data() + start, dash - start);
  std::u16string_view end(text.data() + dash + 1, text.size() - dash - 1);
  if (first.size() != end.size() || first.size() >= kPageRangeMax || end.empty()) return;
  std::size_t same = 0;
  while (same < end.size() && end[same] == first[same]) ++same;
  if (same == end.size()) --same;  // an identical end keeps its last digit
  // This erases the shared units from the end, so "123-123", which shares all 3, keeps one and
  // becomes "123-3".
  text.erase(dash + 1, same);
}

// The text is written back over itself. A blank is skipped when the last written unit is a blank,
// so "ab  cd" becomes "AB CD". A non-ASCII unit is raised by ICU only when it is not a surrogate
// and its upper case stays within 16 bits.
void UpperCaseCollapsed(std::u16string& text) {
  // In place: the result is never longer than the text.
  std::size_t w = 0;
  for (char16_t c : text) {
    if (c == u' ' && w > 0 && text[w - 1] == u' ') continue;
    if (IsLowerAscii(c)) c = static_cast<char16_t>(c - 32);
    else if (c > 0x7F && !(c >= 0xD800 && c <= 0xDFFF)) c = static_cast<char16_t>(u_toupper(c) <= 0xFFFF ? u_toupper(c) : c);
    text[w++] = c;
  }
  text.resize(w);
}

// ---- name forms -----------------------------------------------------------

void NormalizeAuthorSpacing(std::u16string& name, bool initials, bool addSpace) {
  // Quoted or empty names are left as they are. The given part starts after the first comma,
  // otherwise after the last ASCII or wide blank; a name with neither, or with an empty given
  // part, is unchanged.
  if (name.empty() || name.front() == u'"') return;
  std::size_t given;
  std::size_t comma = name.find(u',');
  if (comma != std::u16string::npos) {
    given = comma + 1;
  } else {
    std::size_t k = name.size();
    while (k > 0 && name[k - 1] != u' ' && name[k - 1] != kWideSpace) --k;
    if (k == 0) return;  // no blank
    given = k;
  }
  if (given >= name.size()) return;
  // The given part is rewritten in place (it only loses characters here): blank
  // runs become one blank, and with the initials flag lower-case letters go.
  std::size_t w = given;
  for (std::size_t i = given; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c == u' ' && w > given && name[w - 1] == u' ') continue;
    if (initials && IsLowerLetter(c)) continue;
    name[w++] = c;
  }
  name.resize(w);
  // With addSpace, adjacent capitals are split by a blank, and a period after a capital gets a
  // blank when none follows it. "Smith, JQ" becomes "Smith, J Q" and "Smith, J.Q." becomes "Smith,
  // J. Q.".
  if (addSpace) {
    const std::u16string part = name.substr(given);
    name.resize(given);
    std::size_t first = given;  // where the spaced part starts
    for (std::size_t i = 0; i < part.size(); ++i) {
      char16_t c = part[i];
      if (IsUpperLetter(c) && name.size() > first && IsUpperLetter(name.back())) name.push_back(u' ');
      name.push_back(c);
      if (c == u'.' && i > 0 && IsUpperLetter(part[i - 1]) && i + 1 < part.size() && part[i + 1] != u' ')
        name.push_back(u' ');
    }
  }
  Cut(name, kNormalizedNameMax);
}

// Returns 1 for a quoted name, which is left as it is, and 0 otherwise. With none of the three
// punctuation bits set the name is also left unchanged.
int ApplyAuthorNameForm(std::u16string& name, int punctuation) {
  if (!name.empty() && name.front() == u'"') return 1;
  const bool comma = (punctuation & kPunctCommaPeriod) != 0;
  const bool periods = (punctuation & kPunctPeriodOnly) != 0;
  if (!(punctuation & (kPunctRemoveAuthor | kPunctCommaPeriod | kPunctPeriodOnly))) return 0;
  std::u16string out;
  out.reserve(name.size() + 8);
  std::size_t i = 0;
  std::size_t commaAt = name.find(u',');
  bool hadComma = commaAt != std::u16string::npos;
  // The family part before the comma is copied whole; the comma itself is kept only in
  // comma-period form.
  if (hadComma) {
    out.assign(name, 0, commaAt);
    if (comma) out.push_back(u',');
    i = commaAt + 1;
    while (i < name.size() && name[i] == u' ') out.push_back(name[i++]);
  }
  std::size_t firstInitial = std::u16string::npos;
  while (i < name.size()) {
    char16_t c = name[i];
    if (IsUpperLetter(c)) {
      char16_t next = i + 1 < name.size() ? name[i + 1] : 0;
      // A capital counts as an initial when the text ends after it or it comes before a capital, a
      // blank, ')', ']', '-' or '.'. It gets a period in comma-period or period-only form, and its
      // own period is consumed. "Smith, J Q" becomes "Smith, J. Q." in comma-period form, or
      // "Smith J Q" with remove alone.
      bool initial = next == 0 || IsUpperLetter(next) || next == u' ' || next == u')' || next == u']' ||
                     next == u'-' || next == u'.';
      if (initial) {
        if (firstInitial == std::u16string::npos) firstInitial = out.size();
        out.push_back(c);
        ++i;
        if (comma || periods) out.push_back(u'.');
        if (i < name.size() && name[i] == u'.') ++i;
        continue;
      }
      // An ordinary word: copied up to its end.
      while (i < name.size() && name[i] != u' ' && name[i] != u',' && name[i] != u'.') out.push_back(name[i++]);
      continue;
    }
    if (c == u',' || c == u'.') {
      if (comma || (periods && c == u'.')) out.push_back(c);
    } else if (c == u' ') {
      if (!out.empty() && out.back() != u' ') out.push_back(c);
    } else {
      out.push_back(c);
    }
    ++i;
  }
  // A name without a comma gets one in comma-period form, placed before the last blank ahead of
  // the first initial, unless a Japanese unit comes before that blank. "Smith JQ" becomes "Smith,
  // J.Q.".
  if (!hadComma && comma) {
    std::size_t limit = firstInitial == std::u16string::npos ? out.size() : firstInitial;
    std::size_t blank = limit == 0 ? std::u16string::npos : out.rfind(u' ', limit - 1);
    if (blank != std::u16string::npos && blank > 0 && !IsJapanese(out[blank - 1])) out.insert(blank, 1, u',');
  }
  Cut(out, kNameFormMax);
  name.swap(out);
  return 0;
}

void ReverseAuthorName(std::u16string& name, int index, int authorFlags) {
  // Either restriction bit limits reversal to the first name (index 0) or to the names after it.
  if ((authorFlags & kAuthorReverseFirst) && index != 0) return;
  if ((authorFlags & kAuthorReverseRest) && index == 0) return;
  std::u16string family, given;
  std::size_t comma = name.find(u',');
  if (comma != std::u16string::npos) {
    family = name.substr(0, comma);
    std::size_t g = comma + 1;
    while (g < name.size() && name[g] == u' ') ++g;
    given = name.substr(g);
  } else {
    // Without a comma, the family part ends at the first blank, or at the blank after the last
    // later word that holds a lower-case letter; the final word is never tested. "Smith J" gives
    // "J Smith" and "van Dyke J" gives "J van Dyke".
    std::size_t split = name.find(u' ');
    if (split == std::u16string::npos) return;
    std::size_t wordStart = split + 1;
    for (std::size_t k = split + 1; k < name.size(); ++k) {
      if (name[k] != u' ') continue;
      bool lower = false;
      for (std::size_t w = wordStart; w < k; ++w) lower = lower || IsLowerLetter(name[w]);
      if (lower) split = k;
      wordStart = k + 1;
    }
    family = name.substr(0, split);
    std::size_t g = split;
    while (g < name.size() && name[g] == u' ') ++g;
    given = name.substr(g);
  }
  while (!family.empty() && family.back() == u' ') family.pop_back();
  // A name with nothing after the split keeps only its family part, with trailing blanks removed.
  // A name with no comma and no blank has already returned unchanged.
  std::u16string out = given.empty() ? family : given + u" " + family;
  Cut(out, kReversedNameMax);
  name.swap(out);
}

// Keeps what comes before the first comma, otherwise what comes before the last ASCII or wide
// blank. "Smith, J." and "Smith J" both give "Smith", and "Smith J Q" gives "Smith J".
void KeepFamilyName(std::u16string& name) {
  std::size_t comma = name.find(u',');
  if (comma != std::u16string::npos) {
    name.resize(comma);
    return;
  }
  std::size_t blank = name.find_last_of(u" \u3000");
  if (blank != std::u16string::npos) name.resize(blank);
}

// Appends to `out` rather than replacing it. Wide blanks become ASCII, and a blank is dropped
// after a blank or a Japanese unit, including one already in `out` before the call.
void RemoveAuthorSpaces(std::u16string_view name, std::u16string& out) {
  for (char16_t c : name) {
    if (c == kWideSpace) c = u' ';
    if (c == u' ' && !out.empty() && (out.back() == u' ' || IsJapanese(out.back()))) continue;
    out.push_back(c);
  }
}

// ---- author lists ---------------------------------------------------------

namespace {

// A plain author list: no unit at or above U+3000 (so no wide space, wide comma
// or Japanese character), no quotation mark, semicolon or run of blanks, and not
// exactly one comma. DetectNameSeparator gives such a list ',' (no ';', and its
// one-comma rule does not apply), and SplitList cuts it at every comma, skips the
// blanks before a name, cuts those after it, drops empty names and has no quoted
// name, wide comma, wide space or blank run to deal with: its names are stretches
// of the text itself, found by SplitPlainNames without a copy.
bool IsPlainNameList(std::u16string_view text) {
  const std::size_t n = text.size();
  const char16_t* t = text.data();
  unsigned high = 0;
  unsigned commas = 0;
  unsigned special = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time: the units or-ed, the commas counted per lane (saturating,
  // so that a count of one is never faked), quotation marks, semicolons and blanks
  // after blanks marked.
  if (n >= 9) {
    const __m128i comma = _mm_set1_epi16(u',');
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i semicolon = _mm_set1_epi16(u';');
    const __m128i blank = _mm_set1_epi16(u' ');
    __m128i highs = _mm_setzero_si128();
    __m128i counts = _mm_setzero_si128();
    __m128i marks = _mm_setzero_si128();
    // Units 1 .. 8k: each compared with the unit before it, unit 0 on its own below.
    for (i = 1; i + 8 <= n; i += 8) {
      // Starting at unit 1 keeps the load of the unit before inside the text, and n >= 9 allows at
      // least one full block. The loop leaves i at the first unit the tail loop must still scan.
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i - 1));
      highs = _mm_or_si128(highs, x);
      // Each match lane is 0xFFFF, and the shift by 15 turns it into 1 for that lane's count.
      counts = _mm_adds_epu16(counts, _mm_srli_epi16(_mm_cmpeq_epi16(x, comma), 15));
      marks = _mm_or_si128(marks, _mm_or_si128(_mm_cmpeq_epi16(x, quote), _mm_cmpeq_epi16(x, semicolon)));
      marks = _mm_or_si128(marks, _mm_and_si128(_mm_cmpeq_epi16(x, blank), _mm_cmpeq_epi16(before, blank)));
    }
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), highs);
    for (const uint16_t lane : lanes) high |= lane;
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
    for (const uint16_t lane : lanes) commas += lane;
    // Any set byte in the marks means a quotation mark, semicolon or blank run was seen.
    special = _mm_movemask_epi8(marks) != 0 ? 1u : 0u;
    // Unit 0 has no unit before it, so it is tested here without the blank-run check.
    const unsigned c = t[0];
    high |= c;
    commas += c == u',' ? 1u : 0u;
    special |= (c == u'"' ? 1u : 0u) | (c == u';' ? 1u : 0u);
  }
#endif
  // The units left (all of a short text), each blank also tested against the unit before.
  for (; i < n; ++i) {
    const unsigned c = t[i];
    high |= c;
    commas += c == u',' ? 1u : 0u;
    special |= (c == u'"' ? 1u : 0u) | (c == u';' ? 1u : 0u);
    if (c == u' ' && i > 0 && t[i - 1] == u' ') special = 1;
  }
  // The OR of all units stays below 0x3000 only if every unit does, but the reverse does not hold.
  // Units 0x2000 and 0x1000 together give 0x3000, so such a text takes the general path.
  return high < 0x3000 && special == 0 && commas != 1;
}

// The names of a plain author list (at most `max`), as SplitList gives them.
void SplitPlainNames(std::u16string_view text, std::vector<std::u16string_view>& names, int max) {
  // Blanks and commas before a name are skipped, which drops empty names. A name ends at the next
  // comma or at the end of the text, with its trailing blanks cut: " A B , C," gives "A B" and
  // "C".
  std::size_t p = 0;
  while (static_cast<int>(names.size()) < max) {
    while (p < text.size() && (text[p] == u' ' || text[p] == u',')) ++p;
    if (p >= text.size()) break;
    const std::size_t start = p;
    p += FindEitherUnit(text.data() + p, text.size() - p, u',', u',');
    std::size_t end = p;
    while (end > start && text[end - 1] == u' ') --end;
    names.push_back(text.substr(start, end - start));
    if (p < text.size()) ++p;
  }
}

// Splits the authors (first part at the authors' marker) into at most 100 names,
// viewed in work.names (or, for a plain list, in the authors' own text), and plans
// what is written into work.plan.
void PlanAuthors(std::u16string_view authors, std::u16string_view authorMarker, FormatterWork& work,
                 int authorNumber, int leadingAuthor, bool firstPartCut) {
  std::vector<std::u16string_view>& names = work.nameList;
  std::vector<uint8_t>& japaneseName = work.nameJapanese;
  std::vector<AuthorPlanEntry>& plan = work.plan;
  names.clear();
  japaneseName.clear();
  plan.clear();
  // A count of 0 or less means no limit (999). The leading count is capped at the total count, so
  // it never exceeds authorNumber.
  int n = authorNumber > 0 ? authorNumber : 999;
  int k = leadingAuthor > 0 ? leadingAuthor : 999;
  k = std::min(k, n);
  // A first or second part holds no marker, so cutting it again changes nothing.
  const std::u16string_view list = firstPartCut ? authors : CutFirstFieldPart(authors, authorMarker);
  work.plainNames = IsPlainNameList(list);
  // The names of a plain list view the authors' text itself, so that text must outlive the plan;
  // work.names is not used in that case.
  if (work.plainNames) {
    SplitPlainNames(list, names, kMaxAuthorNames);
    japaneseName.assign(names.size(), 0);  // nothing at or above U+3000
  } else {
    // Otherwise the list is copied into work.names. Each item from SplitList points into that
    // buffer and ends at a zero unit, and the names view it.
    std::u16string& buffer = work.names;
    buffer.assign(list);
    char16_t separator = DetectNameSeparator(buffer.c_str(), 1);
    char16_t* items[kMaxAuthorNames + 1];
    int m = SplitList(buffer.data(), items, kMaxAuthorNames, separator, 1);
    for (int i = 0; i < m; ++i) {
      const char16_t* item = items[i];
      std::size_t length = 0;
      bool jp = false;
      for (; item[length] != 0; ++length) jp = jp || IsJapanese(item[length]);
      names.emplace_back(item, length);
      japaneseName.push_back(jp ? 1 : 0);
    }
  }
  const int m = static_cast<int>(names.size());
  auto japanese = [&japaneseName](int upTo) {  // any of names[0..upTo)
    for (int i = 0; i < upTo; ++i)
      if (japaneseName[static_cast<std::size_t>(i)]) return true;
    return false;
  };
  auto addName = [&](int i) {
    plan.push_back({AuthorPlanEntry::kName, japaneseName[static_cast<std::size_t>(i)] != 0, i});
  };
  // The plan has four cases: one name alone; up to the limit, every name with a joiner before the
  // last; over the limit with a leading count of 1, the first name and et al; otherwise the first
  // k-1 names, a joiner, name k and et al. With authorNumber 3 and leadingAuthor 2, five names
  // give A, joiner, B, et al.
  if (m == 0) return;
  if (m == 1) {
    addName(0);
  } else if (m <= n) {
    for (int i = 0; i < m - 1; ++i) addName(i);
    // The joiner is marked Japanese when any name before the last one is Japanese.
    plan.push_back({AuthorPlanEntry::kJoiner, japanese(m - 1), 0});
    addName(m - 1);
  } else if (k == 1) {
    addName(0);
    plan.push_back({AuthorPlanEntry::kEtal, japanese(1), 0});
  } else {
    for (int i = 0; i < k - 1; ++i) addName(i);
    bool jp = japanese(k - 1);
    plan.push_back({AuthorPlanEntry::kJoiner, jp, 0});
    addName(k - 1);
    plan.push_back({AuthorPlanEntry::kEtal, jp, 0});
  }
}

// Appends the author list as the format writes it, planned in `work`.
void WriteAuthors(std::u16string_view authors, std::u16string_view authorMarker, const OutputFormat& format,
                  bool latexMode, FormatterWork& work, std::u16string& out, bool firstPartCut) {
  PlanAuthors(authors, authorMarker, work, format.AuthorNumber, format.LeadingAuthor, firstPartCut);
  const std::vector<AuthorPlanEntry>& plan = work.plan;
  const int flags = format.AuthorFlags;
  const std::u16string_view separator = SlotText(format.Separator);
  const std::u16string_view jseparator = SlotText(format.JSeparator);
  const std::u16string_view etal = SlotText(format.Etal);
  std::u16string& name = work.name;
  // Without these options a name is written as the splitter left it (it holds no
  // blank runs), unless it is quoted or longer than a normalised name may be.
  const bool nameAsSplit =
      !(flags & (kAuthorNameInitial | kAuthorAddSpace | kAuthorReverse | kAuthorFamilyOnly | kAuthorRemoveSpace)) &&
      !(format.Punctuation & (kPunctRemoveAuthor | kPunctCommaPeriod | kPunctPeriodOnly));
  int nameIndex = 0;
  for (std::size_t e = 0; e < plan.size(); ++e) {
    const AuthorPlanEntry& entry = plan[e];
    if (entry.kind == AuthorPlanEntry::kName) {
      const std::u16string_view split = work.nameList[static_cast<std::size_t>(entry.name)];
      // The fast path also needs the name to have no quotation mark. A plain list holds none, so
      // only other lists are searched.
      if (nameAsSplit && split.size() <= kNormalizedNameMax &&
          (work.plainNames || FindEitherUnit(split.data(), split.size(), u'"', u'"') == split.size())) {
        out += split;
      } else {
        name.assign(split);
        // The general path runs its steps in this order: spacing, punctuation form, quote removal,
        // then reversal or family-only (which quoted names skip), and blank removal last.
        NormalizeAuthorSpacing(name, (flags & kAuthorNameInitial) != 0, (flags & kAuthorAddSpace) != 0);
        int quoted = ApplyAuthorNameForm(name, format.Punctuation);
        if (!name.empty() && name.front() == u'"') quoted = 1;
        name.erase(std::remove(name.begin(), name.end(), u'"'), name.end());
        if (!quoted) {
          if (flags & kAuthorReverse) {
            ReverseAuthorName(name, nameIndex, flags);
            // In comma-period form, a comma that the reversal leaves at the end is dropped.
            if ((format.Punctuation & kPunctCommaPeriod) && !name.empty() && name.back() == u',') name.pop_back();
          } else if (flags & kAuthorFamilyOnly) {
            KeepFamilyName(name);
          }
        }
        if (flags & kAuthorRemoveSpace) RemoveAuthorSpaces(name, out);
        else out += name;
      }
      ++nameIndex;
      // Between two names, the Japanese separator is written alone when the next name is Japanese;
      // otherwise the separator and a blank are written, so "," gives "A, B".
      if (e + 1 < plan.size() && plan[e + 1].kind == AuthorPlanEntry::kName) {
        if (plan[e + 1].japanese) {
          out += jseparator;
        } else {
          out += separator;
          out.push_back(u' ');
        }
      }
    } else if (entry.kind == AuthorPlanEntry::kJoiner) {
      // A Japanese joiner falls back to kDefaultJSeparator when none is set. Otherwise "and" or
      // "&" (escaped as "\&" for LaTeX), optionally after a comma, gives "A, B, and C". With
      // neither flag the plain separator is used.
      if (entry.japanese) {
        out += jseparator.empty() ? std::u16string_view(kDefaultJSeparator) : jseparator;
      } else if (flags & kAuthorWithAnd) {
        if (flags & kAuthorCutWithComma) out.push_back(u',');
        out += u" and ";
      } else if (flags & kAuthorWithAmp) {
        if (flags & kAuthorCutWithComma) out.push_back(u',');
        out += latexMode ? u" \\& " : u" & ";
      } else {
        out += separator;
        out.push_back(u' ');
      }
    } else {
      if (entry.japanese) {
        out += SlotText(format.Jetal);
      } else {
        // A blank goes before et al unless its text starts with a comma: "et al" gives "A et al"
        // and ",et al" gives "A,et al".
        if (etal.empty() || etal.front() != u',') out.push_back(u' ');
        out += etal;
      }
    }
  }
}

}  // namespace

int PlanAuthorList(std::u16string_view authors, std::u16string_view authorMarker,
                   std::vector<std::u16string>& names, std::vector<AuthorPlanEntry>& plan, int authorNumber,
                   int leadingAuthor) {
  FormatterWork work;
  PlanAuthors(authors, authorMarker, work, authorNumber, leadingAuthor, false);
  // The views into the local work are copied into owned strings before the work goes away. The
  // function returns the number of plan entries.
  names.assign(work.nameList.begin(), work.nameList.end());
  plan = work.plan;
  return static_cast<int>(plan.size());
}

void WriteAuthorList(std::u16string_view authors, std::u16string_view authorMarker, const OutputFormat& format,
                     bool latexMode, std::u16string& out) {
  FormatterWork work;
  // The names may be views of the authors' text, which the caller may hold in `out`.
  const std::u16string text(authors);
  WriteAuthors(text, authorMarker, format, latexMode, work, out, false);
}

// ---- field output ---------------------------------------------------------

namespace {

// One field as the format writes it: a view of the record's own text when the
// format leaves it unchanged, else of a work text. Valid until the next call
// with the same work texts or a change of the record.
std::u16string_view FieldOutput(const FormatterContext& context, const RecordBuffer& record,
                                const OutputFormat& format, FormatterWork& w, int part, int field,
                                bool latexMode) {
  const FieldSplitMarkers& markers = Markers(context);
  const int flags = RecordFlags(record);
  const bool whole = (format.OutputFlags & kOutputWholeFields) != 0;
  std::u16string& work = w.field;
  work.clear();
  switch (field) {
    case kFieldJournal:
    case kFieldVolume:
    case kFieldIssue:
    case kFieldPages:
    case kFieldLocation:
    case kFieldBracket: {
      // Journal, Volume, Issue, Pages, Location and Bracket are parts derived from the Source, cut
      // to 399 units before any rule is applied.
      std::u16string& derived = w.source;
      ExtractSourcePart(GetFieldText(record, kFieldSource), derived, field, flags, markers);
      Cut(derived, kSourceTextMax);
      if (field == kFieldJournal) {
        // The journal gets source punctuation with its final period, and upper case when that bit
        // is set. Pages get the page flags with source mode off, so no colon is required.
        SourcePunctuationInto(derived, work, format.Punctuation, true);
        derived.swap(work);
        if (format.ToUpper & (1 << kFieldSource)) UpperCaseCollapsed(derived);
      } else if (field == kFieldPages) {
        ApplyPageFlags(derived, format.PageFlags, false);
      }
      // The part is taken from the derived text, not from the Source.
      work.assign(FieldPart(markers, derived, part, field));
      if (field == kFieldBracket && (format.ToUpper & (1 << kFieldBracket))) UpperCaseCollapsed(work);
      return work;
    }
    case kFieldEmpty:
      // A static literal, so the returned view stays valid.
      return u" ";
    case kFieldDate:
    case kFieldRemark:
      // Date and Remark are returned whole, with no part cut, no upper case and no length cap.
      return GetFieldText(record, field);
    case kFieldGroup:
      GetGroupCodeText(record, work);
      return work;
    default:
      break;
  }
  if (field < 0 || field >= kFieldCount) return {};
  std::u16string list;
  std::u16string_view text;
  if (field == kFieldList) {
    // The List text is built into this local string, so it cannot be returned as a view; a List
    // result is copied into the work text at the end.
    list = GetRecordFieldText(record, field, markers, 0, context.groups);
    text = list;
  } else {
    text = GetFieldText(record, field);
  }
  // A field is read to at most 16383 units.
  text = text.substr(0, std::min(text.size(), kFieldTextMax));
  std::u16string_view partText = FieldPart(markers, text, part, field);
  switch (field) {
    case kFieldAuthors:
      if (whole) return partText;
      WriteAuthors(partText, markers.Get(kSplitMarkerAuthor), format, latexMode, w, work,
                   part == kItemPart1 || part == kItemPart2);
      if (format.ToUpper & (1 << kFieldAuthors)) UpperCaseCollapsed(work);
      return work;
    case kFieldSource: {
      std::u16string& source = w.source;
      if (!whole) {
        // Every bracketed group is removed, then the blanks it left are collapsed below.
        if (FindEitherUnit(partText.data(), partText.size(), u'[', u'[') == partText.size()) {
          source.assign(partText);
        } else {
          source.clear();
          int depth = 0;
          for (char16_t c : partText) {
            if (c == u'[') ++depth;
            else if (c == u']' && depth > 0) --depth;
            else if (depth == 0) source.push_back(c);
          }
        }
        while (!source.empty() && source.back() == u' ') source.pop_back();
      } else {
        source.assign(partText);
      }
      Cut(source, kSourceTextMax);
      // The steps run in a fixed order: punctuation without the final period, upper case, the page
      // rule, then the final period. With add and start-page-only, "J Biol 12:345-349" ends as "J.
      // Biol. 12:345.".
      SourcePunctuationInto(source, work, format.Punctuation, false);
      if (format.ToUpper & (1 << kFieldSource)) UpperCaseCollapsed(work);
      ApplyPageFlags(work, format.PageFlags, true);
      AddFinalSourcePeriod(work, format.Punctuation);
      return work;
    }
    default:
      // Any other field below 16 with its ToUpper bit set is upper-cased; the bit index is the
      // field code.
      if (field < 16 && (format.ToUpper & (1 << field))) {
        work.assign(partText);
        UpperCaseCollapsed(work);
        return work;
      }
      // A List result is copied into the work text below; any other field is returned as a view of
      // the record's text.
      if (!list.empty()) break;
      return partText;
  }
  // A part of the List's own copy: kept in the work text.
  work.assign(partText);
  return work;
}

}  // namespace

int GetFieldOutputText(const FormatterContext& context, const RecordBuffer& record,
                       const OutputFormat& format, std::u16string& work, int part, int field, bool latexMode) {
  FormatterWork w;
  // FieldOutput's views die with the local work, so the text is copied into the caller's string
  // and its length is returned.
  std::u16string_view text = FieldOutput(context, record, format, w, part, field, latexMode);
  work.assign(text);
  return Length(work);
}

int ChooseExceptionFormat(const OutputFormat& format, const CompiledTemplates& templates, int recordFlags) {
  // Exceptions are tried from 1 upward. The first whose condition is nonzero, applies to the
  // record flags and has a compiled template with items wins; 0 means the regular format. The
  // condition is read unsigned, so a stored -1 is tested as 65535.
  for (int i = 1; i <= kExceptionCount; ++i) {
    int condition = static_cast<uint16_t>(format.ExceptionItem[i]);
    if (condition == 0) continue;
    if (!FormatAppliesToRecord(condition, recordFlags)) continue;
    if (templates.list[static_cast<std::size_t>(i)].count > 0) return i;
  }
  return 0;
}

int FormatRecord(const FormatterContext& context, const OutputState& output, const RecordBuffer& record,
                 const OutputFormat& format, std::u16string& text, const TemplateItem* items, int itemCount,
                 int sequence, int citation, bool listMode, bool latexMode) {
  const bool untagged = (format.OutputFlags & kOutputUntagged) != 0;
  const bool csvQuotes = (format.OutputFlags & kOutputCsvQuotes) != 0;
  const TextTagTable& tags = output.Tags;
  FormatterWork& w = output.Work;
  // The text is appended to, never cleared. An allocation failure inside one field shows a message
  // and skips that field; one elsewhere ends the walk, returns 0 and leaves the text as far as it
  // got.
  try {
    for (int k = 0; k < itemCount && items != nullptr; ++k) {
      const TemplateItem& item = items[k];
      switch (item.kind) {
        case kItemField:
        case kItemPart1:
        case kItemPart2:
        case kItemPart3:
        case kItemWholeField: {
          // Items with a nonzero argument write nothing here.
          if (item.argument != 0) break;
          // The whole-fields flag forces part 0, the whole field, for every field item.
          int part = (format.OutputFlags & kOutputWholeFields) ? 0 : item.kind;
          std::u16string_view field;
          try {
            field = FieldOutput(context, record, format, w, part, item.code, latexMode);
          } catch (const std::bad_alloc&) {
            ShowMessage(context.owner, kMsgOutOfMemory, kMsgKindOk, 0);
            break;
          }
          if (untagged) {
            // Untagged dates must have the short form, and anything else is replaced by today's
            // short date. An empty untagged field is written as one blank.
            if (item.code == kFieldDate) {
              if (IsShortDate(field)) text += field;
              else text += GetTodayShortDate();
            } else if (field.empty()) {
              text.push_back(u' ');
            } else {
              AppendUntagged(field, text, csvQuotes);
            }
          } else {
            text += field;
          }
          break;
        }
        case kItemSequence: AppendDecimal(text, sequence); break;
        case kItemCitation: AppendDecimal(text, citation); break;
        case kItemCharCode:
        case kItemLiteral:
          // A literal period is not doubled: one that follows text already ending in '.' is
          // dropped.
          if (item.code == u'.' && !text.empty() && text.back() == u'.') break;
          text.push_back(static_cast<char16_t>(item.code));
          break;
        case kItemTab:
          // In list mode a tab becomes the tab tag and a blank, or nothing when that tag is empty;
          // otherwise it is a real tab.
          if (listMode) {
            std::u16string_view tab = tags.Get(kTagTab);
            if (!tab.empty()) {
              text += tab;
              text.push_back(u' ');
            }
          } else {
            text.push_back(u'\t');
          }
          break;
        // CR LF is always written. In list mode the newline tag and a blank come first when that
        // tag is set.
        case kItemNewLine:
          if (listMode) {
            std::u16string_view newline = tags.Get(kTagNewline);
            if (!newline.empty()) {
              text += newline;
              text.push_back(u' ');
            }
          }
          text += u"\r\n";
          break;
        case kItemTag: AppendDecorationTag(tags, text, item.code); break;
        default: break;
      }
    }
  } catch (const std::bad_alloc&) {
    ShowMessage(context.owner, kMsgOutOfMemory, kMsgKindOk, 0);
    return 0;
  }
  // The cut to kFormattedRecordMax and the returned length include what the text held before the
  // call.
  Cut(text, kFormattedRecordMax);
  return Length(text);
}

// ---- list pieces ----------------------------------------------------------

std::u16string_view PrepareNumberLabel(OutputState& output, const OutputFormat& format, int width,
                                       int openingFlag, int closingFlag, int rangeStartFlag) {
  // The pattern is kept in the output state and the returned view points at it, so it is valid
  // until the next call. The opening text is left out when the format is arranged and openingFlag
  // is 0.
  std::u16string& p = output.NumberLabelPattern;
  p.clear();
  // A style outside 0-9 gives row 0's empty texts; the width still applies.
  const NumberStyleRow& style = GetNumberStyle(format.NumberType);
  const bool arranged = (format.CiteOption & kCiteArranged) != 0;
  if (!(arranged && !openingFlag)) p += style.Opening;
  // Widths 1 to 5 give "%Nd"; any other width gives plain "%d".
  if (width >= 1 && width <= 5) {
    p += u"%";
    p.push_back(static_cast<char16_t>(u'0' + width));
    p += u"d";
  } else {
    p += u"%d";
  }
  // The end text is chosen by precedence: "-" for a range start, else the closing text, else the
  // arranged separator, else the list suffix. With Opening "[" and ListSuffix "]", width 3 gives
  // "[%3d]".
  if (rangeStartFlag) p += u"-";
  else if (closingFlag) p += style.TextClosing;
  else if (arranged) p += style.Separator;
  else p += style.ListSuffix;
  return p;
}

// Only "%d" and "%1d" to "%5d" are replaced. The width pads with leading blanks, so "%3d" with 7
// gives "  7", and any other '%' is copied as it is.
std::u16string FillNumberPattern(std::u16string_view pattern, int number) {
  std::u16string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size()) {
      int width = 0;
      std::size_t j = i + 1;
      if (pattern[j] >= u'1' && pattern[j] <= u'5') width = pattern[j++] - u'0';
      if (j < pattern.size() && pattern[j] == u'd') {
        std::u16string digits;
        AppendDecimal(digits, number);
        for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) out.push_back(u' ');
        out += digits;
        i = j;
        continue;
      }
    }
    out.push_back(pattern[i]);
  }
  return out;
}

void FormatNumberLabel(const OutputState& output, const OutputFormat& format, std::u16string& out, int n) {
  if (format.Numbering <= 0) return;
  std::u16string_view pattern = output.NumberLabelPattern;
  // n counts from 1, so StartNumber 10 and n 1 give 10. Numbering 0 or less writes no label, and
  // with no pattern prepared "%d" is used.
  out += FillNumberPattern(pattern.empty() ? std::u16string_view(u"%d") : pattern, format.StartNumber + n - 1);
}

void FormatSuperscriptNumber(const TextTagTable& tags, std::u16string_view number, std::u16string& out) {
  std::u16string_view start = tags.Get(kTagSuperScriptStart);
  if (start.empty()) {
    out += number;
    return;
  }
  // The start tag is capped at 31 units and the end tag is not. With no start tag the number is
  // written plain.
  out += start.substr(0, 31);
  out += number;
  out += tags.Get(kTagSuperScriptEnd);
}

void FormatListTitle(const TextTagTable& tags, std::u16string_view title, std::u16string& out, bool tagMode) {
  // The title is capped at 255 units. Header and footer are each followed by a blank only when
  // set.
  title = title.substr(0, std::min<std::size_t>(title.size(), 255));
  if (!tagMode) {
    out += title;
    return;
  }
  std::u16string_view header = tags.Get(kTagTitleHeader), footer = tags.Get(kTagTitleFooter);
  if (!header.empty()) {
    out += header;
    out.push_back(u' ');
  }
  out += title;
  if (!footer.empty()) {
    out += footer;
    out.push_back(u' ');
  }
}

void FormatEntryLabel(const TextTagTable& tags, std::u16string_view number, std::u16string& out,
                      std::u16string_view authorYear, bool tagMode, int bracketFlag) {
  // Outside tag mode only the number is written. In tag mode, bracketFlag 1 wraps the number in
  // '[' and ']', and any other value leaves it bare.
  if (!tagMode) {
    out += number;
    return;
  }
  out += tags.Get(kTagNumberHeader);
  out += authorYear;
  if (bracketFlag == 1) out.push_back(u'[');
  out += number;
  if (bracketFlag == 1) out.push_back(u']');
  out += tags.Get(kTagNumberFooter);
  out.push_back(u' ');
}

void FormatListBegin(const TextTagTable& tags, std::u16string& out, bool tagMode, std::u16string_view widestLabel) {
  if (!tagMode) return;
  std::size_t before = out.size();
  out += tags.Get(kTagListHeader);
  out += widestLabel;
  // CR LF is added only when the header or the widest label added something.
  if (out.size() > before) out += u"\r\n";
}

void FormatListEnd(const TextTagTable& tags, std::u16string& out, bool tagMode) {
  if (tagMode) out += tags.Get(kTagListFooter).substr(0, 31);
}

void FormatLineHead(const TextTagTable& tags, std::u16string& out, int flag) {
  std::u16string_view newline = tags.Get(kTagNewline);
  // The newline tag, capped at 31 units, is written only with a positive flag; CR LF always ends
  // the line.
  if (flag > 0 && !newline.empty()) {
    out += newline.substr(0, 31);
    out.push_back(u' ');
  }
  out += u"\r\n";
}

void ExpandNumberMark(std::u16string_view templ, std::u16string& out) {
  out.assign(templ);
  // Only the first '#' becomes "%d".
  std::size_t hash = out.find(u'#');
  if (hash != std::u16string::npos) out.replace(hash, 1, u"%d");
}

int FormatDuplicateRecordLine(std::u16string_view templ, std::u16string& out, int number) {
  // An empty template appends nothing and returns -1. The first '#', else the first "%d", is
  // replaced by the number: "see #" with 12 appends "see 12" and CR LF.
  if (templ.empty()) return -1;
  std::u16string digits;
  AppendDecimal(digits, number);
  std::u16string line(templ);
  std::size_t hash = line.find(u'#');
  if (hash != std::u16string::npos) {
    line.replace(hash, 1, digits);
  } else {
    std::size_t mark = line.find(u"%d");
    if (mark != std::u16string::npos) line.replace(mark, 2, digits);
  }
  out += line;
  out += u"\r\n";
  return 0;
}

int FormatFieldNameHeader(const OutputState& output, std::u16string& out, int itemCount) {
  static constexpr std::u16string_view kNames[] = {u"Date", u"Authors", u"Title", u"Source", u"Year",
                                                    u"Keywords", u"Comment", u"List", u"Group", u"Remark",
                                                    u"Memo", u"Note", u"UID", u"Journal", u"Volume",
                                                    u"Issue", u"Page"};
  // Field names follow template slot 0. itemCount is clamped to 0 through kTemplateSlotItems, and
  // the number of units appended is returned.
  const CompiledTemplate& slot = output.Templates.list[0];
  std::size_t before = out.size();
  int n = std::clamp(itemCount, 0, kTemplateSlotItems);
  for (int k = 0; k < n; ++k) {
    const TemplateItem& item = slot.items[static_cast<std::size_t>(k)];
    switch (item.kind) {
      case kItemWholeField:
        // A field code indexes kNames. Beyond the table only Location and the empty field have
        // names; other codes write nothing.
        if (item.code < std::size(kNames)) out += kNames[item.code];
        else if (item.code == kFieldLocation) out += u"Location";
        else if (item.code == kFieldEmpty) out += u"Dummy";
        break;
      case kItemLiteral:
      case kItemCharCode: out.push_back(static_cast<char16_t>(item.code)); break;
      case kItemTab: out.push_back(u'\t'); break;
      case kItemNewLine: out += u"\r\n"; break;
      default: break;
    }
  }
  return static_cast<int>(out.size() - before);
}

// ---- structured record ----------------------------------------------------

namespace {

// A link line of the Memo: it begins with "LINK:" in any case, or with the
// lower-case web scheme "http://".
bool IsMemoLinkLine(std::u16string_view line) {
  static constexpr std::u16string_view kLinkPrefix = u"LINK:";
  if (line.size() >= kLinkPrefix.size()) {
    bool link = true;
    for (std::size_t i = 0; i < kLinkPrefix.size() && link; ++i) {
      char16_t c = line[i];
      // ASCII lower case is raised before the compare, so "link:" and "Link:" both match.
      if (IsLowerAscii(c)) c = static_cast<char16_t>(c - 32);
      link = c == kLinkPrefix[i];
    }
    if (link) return true;
  }
  return line.starts_with(u"http://");
}

template <std::size_t N>
void Fill(char16_t (&slot)[N], std::u16string_view text) {
  SetSlotText(slot, text);
}

// Names of an author-style text in comma form without quotes, joined by "; ".
std::u16string JoinNames(std::u16string_view text, char16_t separator, int* count) {
  // The text is copied because the items SplitList gives point into the copy and end at a zero
  // unit there. Each name is cut to 255 units, put in comma-period form and stripped of quotation
  // marks: "Smith J, Doe A" split at ',' gives "Smith, J.; Doe, A.".
  std::u16string buffer(text);
  char16_t* items[kMaxAuthorNames + 1] = {};
  int m = SplitList(buffer.data(), items, kMaxAuthorNames, separator, 1);
  if (count) *count = m;
  std::u16string joined;
  for (int i = 0; i < m; ++i) {
    std::u16string name(items[i]);
    Cut(name, 255);
    ApplyAuthorNameForm(name, kPunctCommaPeriod);
    name.erase(std::remove(name.begin(), name.end(), u'"'), name.end());
    if (i > 0) joined += u"; ";
    joined += name;
  }
  return joined;
}

}  // namespace

int BuildStructuredRecord(const FormatterContext& context, std::u16string_view databaseTitle,
                          const RecordBuffer& buffer, int recordNumber, StructuredRecord& record,
                          std::u16string& sourceText) {
  // Zeroing first leaves every slot that is not filled below empty, and AuthorCount 0 unless it is
  // set.
  std::memset(&record, 0, sizeof record);
  const FieldSplitMarkers& markers = Markers(context);
  // The identifier is the database title, a colon and the record number: "Lib" with 42 gives
  // "Lib:42".
  std::u16string id(databaseTitle);
  id.push_back(u':');
  AppendDecimal(id, recordNumber);
  Fill(record.RecordId, id);

  std::u16string_view authors = GetFieldText(buffer, kFieldAuthors);
  std::u16string authorsCopy(authors);
  // The separator is found once over the whole Authors field and used for authors, editors and
  // list names alike.
  char16_t separator = DetectNameSeparator(authorsCopy.c_str(), 1);
  std::u16string_view authorMarker = markers.Get(kSplitMarkerAuthor);
  int count = 0;
  // Authors are the first part at the author marker and editors the second. AuthorCount is the
  // number of names split from the first part.
  Fill(record.Authors, JoinNames(CutFirstFieldPart(authors, authorMarker), separator, &count));
  record.AuthorCount = count;
  Fill(record.Editors, JoinNames(CutSecondFieldPart(authors, authorMarker), separator, nullptr));
  std::u16string list = GetRecordFieldText(buffer, kFieldList, markers, 0, context.groups);
  // The List text is cut to 199 units before its names are split.
  Cut(list, 199);
  Fill(record.ListNames, JoinNames(list, separator, nullptr));

  std::u16string_view title = GetFieldText(buffer, kFieldTitle);
  std::u16string_view titleMarker = markers.Get(kSplitMarkerTitle);
  Fill(record.Title, CutFirstFieldPart(title, titleMarker));
  Fill(record.BookTitle, CutSecondFieldPart(title, titleMarker));

  std::u16string_view source = GetFieldText(buffer, kFieldSource);
  std::u16string_view sourceMarker = markers.Get(kSplitMarkerSource);
  // sourceText receives the Source's first part, and all six parts come from one parse of it.
  sourceText.assign(CutFirstFieldPart(source, sourceMarker));
  std::u16string part;
  const int flags = RecordFlags(buffer);
  // One parse of the Source gives all six of its parts.
  SourceParse parse;
  ParseSource(sourceText, markers, parse);
  GetSourcePart(parse, part, kFieldJournal, flags);
  // Only the journal gets punctuation, with the add-period bit alone, so letters-only words gain
  // periods and the text gets a final one.
  ApplySourcePunctuation(part, kPunctAddSourcePeriod);
  Fill(record.Journal, part);
  GetSourcePart(parse, part, kFieldVolume, flags);
  Fill(record.Volume, part);
  GetSourcePart(parse, part, kFieldIssue, flags);
  Fill(record.Issue, part);
  GetSourcePart(parse, part, kFieldPages, flags);
  Fill(record.Pages, part);
  GetSourcePart(parse, part, kFieldLocation, flags);
  Fill(record.Location, part);
  GetSourcePart(parse, part, kFieldBracket, flags);
  Fill(record.Bracket, part);
  int result = 0;
  std::u16string_view second = CutSecondFieldPart(source, sourceMarker);
  // A nonempty second part of the Source replaces Pages with its piece before the first general
  // marker, and the result becomes 1.
  if (!second.empty()) {
    Fill(record.Pages, CutFirstFieldPart(second, markers.Get(kSplitMarkerGeneral)));
    result = 1;
  }

  // The Memo's link lines: "LINK:" (any case) or "http://" at a line start, at most 99.
  std::u16string_view memo = GetFieldText(buffer, kFieldMemo);
  std::u16string links;
  int linkCount = 0;
  std::size_t pos = 0;
  // Lines end at CR or at LF, so CR LF yields an empty line between them, which is not a link. An
  // empty Memo gives one empty line and no links.
  while (pos <= memo.size() && linkCount < 99) {
    std::size_t end = memo.find_first_of(u"\r\n", pos);
    std::u16string_view line = memo.substr(pos, end == std::u16string_view::npos ? memo.size() - pos : end - pos);
    if (IsMemoLinkLine(line)) {
      if (!links.empty()) links += u"; ";
      links += line;
      ++linkCount;
    }
    if (end == std::u16string_view::npos) break;
    pos = end + 1;
  }
  Fill(record.Links, links);
  return result;
}

}  // namespace qib
