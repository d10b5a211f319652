// The format definition text: reading a .def file onto a format and writing a
// format as one. Lines are CP932 with CR LF; sections [General], [Sort], [Text]
// and [List] hold "Key=value" lines (the keys are listed in formatlibrary.h).
#include <algorithm>
#include <cctype>

#include "format/citationconst.h"
#include "format/formatlibrary.h"
#include "core/messages.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace qib {

namespace {

// Lines before the first recognised header fall in kNone, and ApplyLine ignores them.
enum class Section { kNone, kGeneral, kSort, kText, kList };

// One key set is shared by all four sections. The two part tables map into the same [Text]/[List]
// keys, so ApplyPartKey needs only the key to pick the field.
enum Key {
  // [General]
  kKeyFormatName, kKeyFormatComment, kKeyTitleOfList, kKeyGroupCitation, kKeyDuplicatedCitation,
  // [Sort]
  kKeySortRequired, kKeyTarget1, kKeyTarget2, kKeyTarget3, kKeyReversed1, kKeyReversed2, kKeyReversed3, kKeyCaseSensitive,
  // [Text] and [List]
  kKeyNumbering, kKeyNumberOrigin, kKeyNumberType, kKeyStartNumber, kKeyCiteType, kKeyCiteOption, kKeyCharPerLine, kKeyHeadSpace,
  kKeyAuthorNumber, kKeyLeadingAuthor, kKeyAuthorAddSpace, kKeyAuthorRemoveSpace, kKeyAuthorReverse, kKeyAuthorFamilyOnly,
  kKeyAuthorWithAnd, kKeyAuthorWithAmp, kKeyAuthorCutWithComma, kKeyAuthorNameInitial, kKeyStartPageOnly, kKeyReformPage,
  kKeyPunctuation, kKeyToUpper, kKeyCommand, kKeyDupRecordTemplate, kKeyExceptionItem, kKeyExceptionCommand, kKeyEtal, kKeyJetal,
  kKeySeparator, kKeyJSeparator,
};

struct KeyName {
  std::u16string_view name;
  Key key;
};

// MatchKey takes the first name that is a prefix of the line. A name listed before a longer name
// that begins with it would therefore hide that longer name. No name in these four tables is a
// prefix of another name in the same table.
constexpr KeyName kGeneralKeys[] = {{u"FormatName", kKeyFormatName}, {u"FormatComment", kKeyFormatComment},
                                    {u"TitleOfList", kKeyTitleOfList}, {u"GroupCitation", kKeyGroupCitation},
                                    {u"DuplicatedCitation", kKeyDuplicatedCitation}};
constexpr KeyName kSortKeys[] = {{u"SortRequired", kKeySortRequired}, {u"Target1", kKeyTarget1},
                                 {u"Target2", kKeyTarget2},           {u"Target3", kKeyTarget3},
                                 {u"Reversed1", kKeyReversed1},       {u"Reversed2", kKeyReversed2},
                                 {u"Reversed3", kKeyReversed3},       {u"CaseSensitive", kKeyCaseSensitive}};
// [Text] accepts CiteType, CiteOption and DupRecordTemplate. It has no CharPerLine, HeadSpace,
// page, ToUpper or exception keys. Those Text words keep the defaults, or the format in hand's
// values for the ones KeepUnexchanged copies.
constexpr KeyName kTextKeys[] = {
    {u"Numbering", kKeyNumbering},       {u"NumberOrigin", kKeyNumberOrigin},
    {u"NumberType", kKeyNumberType},     {u"StartNumber", kKeyStartNumber},
    {u"CiteType", kKeyCiteType},         {u"CiteOption", kKeyCiteOption},
    {u"AuthorNumber", kKeyAuthorNumber}, {u"LeadingAuthor", kKeyLeadingAuthor},
    {u"AuthorAddSpace", kKeyAuthorAddSpace}, {u"AuthorRemoveSpace", kKeyAuthorRemoveSpace},
    {u"AuthorReverse", kKeyAuthorReverse},   {u"AuthorFamilyOnly", kKeyAuthorFamilyOnly},
    {u"AuthorWithAnd", kKeyAuthorWithAnd},   {u"AuthorWith&", kKeyAuthorWithAmp},
    {u"AuthorCutWithComma", kKeyAuthorCutWithComma}, {u"AuthorNameInitial", kKeyAuthorNameInitial},
    {u"Punctuation", kKeyPunctuation},   {u"Command", kKeyCommand},
    {u"DupRecordTemplate", kKeyDupRecordTemplate}, {u"Etal", kKeyEtal},
    {u"Jetal", kKeyJetal},               {u"Separator", kKeySeparator},
    {u"JSeparator", kKeyJSeparator}};
// [List] adds CharPerLine, HeadSpace, the page keys, ToUpper and the numbered exception keys.
// List.CiteType and List.CiteOption come only from KeepUnexchanged.
constexpr KeyName kListKeys[] = {
    {u"Numbering", kKeyNumbering},       {u"NumberOrigin", kKeyNumberOrigin},
    {u"NumberType", kKeyNumberType},     {u"StartNumber", kKeyStartNumber},
    {u"CharPerLine", kKeyCharPerLine},   {u"HeadSpace", kKeyHeadSpace},
    {u"AuthorNumber", kKeyAuthorNumber}, {u"LeadingAuthor", kKeyLeadingAuthor},
    {u"AuthorAddSpace", kKeyAuthorAddSpace}, {u"AuthorRemoveSpace", kKeyAuthorRemoveSpace},
    {u"AuthorReverse", kKeyAuthorReverse},   {u"AuthorFamilyOnly", kKeyAuthorFamilyOnly},
    {u"AuthorWithAnd", kKeyAuthorWithAnd},   {u"AuthorWith&", kKeyAuthorWithAmp},
    {u"AuthorCutWithComma", kKeyAuthorCutWithComma}, {u"AuthorNameInitial", kKeyAuthorNameInitial},
    {u"StartPageOnly", kKeyStartPageOnly}, {u"ReformPage", kKeyReformPage},
    {u"Punctuation", kKeyPunctuation},   {u"ToUpper", kKeyToUpper},
    {u"Command", kKeyCommand},           {u"ExceptionItem", kKeyExceptionItem},
    {u"ExceptionCommand", kKeyExceptionCommand}, {u"Etal", kKeyEtal},
    {u"Jetal", kKeyJetal},               {u"Separator", kKeySeparator},
    {u"JSeparator", kKeyJSeparator}};

// Only ASCII letters fold, so non-ASCII characters in key names compare exactly.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

// Equal length plus a case-blind prefix match gives whole-string equality without case.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The digits of a value, saturated at `most`; "on" is 1, anything else 0.
long DigitsValue(std::u16string_view value, long most) {
  // A leading digit run is read and the rest of the value ignored, each step capped at `most`. For
  // example, "12ab" gives 12, "ON" gives 1, and "-5" or "yes" give 0, so no value read here is
  // negative.
  if (!value.empty() && IsDigit(value[0])) {
    long n = 0;
    for (std::size_t i = 0; i < value.size() && IsDigit(value[i]); ++i) n = std::min(n * 10 + (value[i] - u'0'), most);
    return n;
  }
  return EqualsNoCase(value, u"on") ? 1 : 0;
}

// The cap keeps the result inside int16_t: "99999" is read as 32767.
int16_t NumberValue(std::u16string_view value) { return static_cast<int16_t>(DigitsValue(value, 32767L)); }

// A 16-bit bit set (ToUpper, ExceptionItem), written unsigned: bit 15 reads back.
int16_t BitsValue(std::u16string_view value) {
  // The unsigned cap lets every bit through. For example, "40000" stays 40000 as uint16_t and is
  // stored as the int16_t bit pattern -25536; the writer prints it back as 40000.
  return static_cast<int16_t>(static_cast<uint16_t>(DigitsValue(value, 65535L)));
}

// Only a space counts as a blank here, not a tab.
bool HasEdgeBlank(std::u16string_view text) {
  return !text.empty() && (text.front() == u' ' || text.back() == u' ');
}

// A text value is taken as written. The one exception protects edge blanks, which
// the line reader would drop: a pair of surrounding double quotes whose inside
// begins or ends with a blank is removed. Quotes that are part of a value (a
// CSV-like template "A","T","Y") stay.
std::u16string_view TextValue(std::u16string_view value) {
  // For example, `" et al."` becomes ` et al.`, because its inside starts with a blank.
  // `"A","T","Y"` stays as written, since its inside `A","T","Y` has no edge blank.
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') {
    std::u16string_view inside = value.substr(1, value.size() - 2);
    if (HasEdgeBlank(inside)) return inside;
  }
  return value;
}

// The value as written: quoted only when it begins or ends with a blank.
std::u16string QuoteText(std::u16string_view text) {
  // This is the inverse of TextValue. A value with no edge blank is written bare, so the line
  // reader's blank trimming cannot change it.
  if (!HasEdgeBlank(text)) return std::u16string(text);
  std::u16string out(1, u'"');
  out += text;
  out.push_back(u'"');
  return out;
}

// Comments are multi-line, but a definition value is one line. Backslash, tab and line breaks are
// therefore written as two-character escapes.
std::u16string EscapeComment(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\\') out += u"\\\\";
    else if (c == u'\t') out += u"\\t";
    else if (c == u'\r') {
      out += u"\\n";
      // CR LF, a lone CR and a lone LF all become one "\n", so one line break never yields two.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') out += u"\\n";
    else out.push_back(c);
  }
  return out;
}

std::u16string UnescapeComment(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size()) {
      char16_t n = text[i + 1];
      // "\n" always turns back into CR LF, so a comment with lone LF breaks comes back from a
      // round trip with CR LF breaks. An unknown escape such as "\x" is kept as its two
      // characters.
      if (n == u'n') { out += u"\r\n"; ++i; continue; }
      if (n == u't') { out.push_back(u'\t'); ++i; continue; }
      if (n == u'\\') { out.push_back(u'\\'); ++i; continue; }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Tabs become the two characters "\t". The writer does not reverse this, so a template written
// with a real tab reads back with the escape. It is used for the [List] Command and the exception
// commands only.
std::u16string TemplateValue(std::u16string_view value) {
  std::u16string out;
  for (char16_t c : value) {
    if (c == u'\t') out += u"\\t";
    else out.push_back(c);
  }
  return out;
}

void SetBit(int16_t& word, int bit, bool on) {
  // With `on` false the bits are cleared. This lets a key written "off" undo a default bit.
  word = static_cast<int16_t>(on ? (word | bit) : (word & ~bit));
}

// Applies one key of [Text] or [List] to a part. `index` is the exception number.
void ApplyPartKey(CitationFormat& f, OutputFormat& p, bool list, Key key, int index, std::u16string_view value) {
  // Every key is parsed as a number even when it carries text; text keys just ignore `n`.
  int16_t n = NumberValue(value);
  switch (key) {
    case kKeyNumbering: p.Numbering = n; break;
    case kKeyNumberOrigin: p.NumberOrigin = n; break;
    case kKeyNumberType: p.NumberType = n; break;
    case kKeyStartNumber: p.StartNumber = n; break;
    case kKeyCiteType: p.CiteType = n; break;
    case kKeyCiteOption: p.CiteOption = n; break;
    case kKeyCharPerLine: p.CharPerLine = n; break;
    case kKeyHeadSpace: p.HeadSpace = n; break;
    case kKeyAuthorNumber: p.AuthorNumber = n; break;
    case kKeyLeadingAuthor: p.LeadingAuthor = n; break;
    case kKeyAuthorAddSpace: SetBit(p.AuthorFlags, kAuthorAddSpace, n != 0); break;
    case kKeyAuthorRemoveSpace: SetBit(p.AuthorFlags, kAuthorRemoveSpace, n != 0); break;
    case kKeyAuthorReverse:
      // All three reverse bits are cleared first, so the last AuthorReverse line alone decides.
      // The values are 1 (or "on", or 4 and above): all reversed; 2: first only; 3: all but the
      // first; 0 or "off": none.
      SetBit(p.AuthorFlags, kAuthorReverse | kAuthorReverseFirst | kAuthorReverseRest, false);
      if (n > 0) {
        SetBit(p.AuthorFlags, kAuthorReverse, true);
        if (n == 2) SetBit(p.AuthorFlags, kAuthorReverseFirst, true);
        if (n == 3) SetBit(p.AuthorFlags, kAuthorReverseRest, true);
      }
      break;
    case kKeyAuthorFamilyOnly: SetBit(p.AuthorFlags, kAuthorFamilyOnly, n != 0); break;
    case kKeyAuthorWithAnd: SetBit(p.AuthorFlags, kAuthorWithAnd, n != 0); break;
    case kKeyAuthorWithAmp: SetBit(p.AuthorFlags, kAuthorWithAmp, n != 0); break;
    case kKeyAuthorCutWithComma: SetBit(p.AuthorFlags, kAuthorCutWithComma, n != 0); break;
    case kKeyAuthorNameInitial: SetBit(p.AuthorFlags, kAuthorNameInitial, n != 0); break;
    case kKeyStartPageOnly: SetBit(p.PageFlags, kStartPageOnly, n != 0); break;
    // ReformPage is set only while StartPageOnly is clear. The writer puts StartPageOnly first, so
    // StartPageOnly wins on read-back.
    case kKeyReformPage: SetBit(p.PageFlags, kReformPage, n != 0 && !(p.PageFlags & kStartPageOnly)); break;
    case kKeyPunctuation: p.Punctuation = n; break;
    case kKeyToUpper: p.ToUpper = BitsValue(value); break;
    case kKeyCommand:
      // Only the [List] Command gets tab escaping; the [Text] Command is stored as written.
      SetSlotText(p.Command, list ? TemplateValue(TextValue(value)) : std::u16string(TextValue(value)));
      break;
    // The duplicate-record line lives in the CitationFormat, not in the part, because the stored
    // [Text] part keeps it in its FilterDll slot.
    case kKeyDupRecordTemplate: SetSlotText(f.DupRecordTemplate, TextValue(value)); break;
    // `index` is 1 to 10 here, since ApplyLine rejects any other exception number before calling.
    case kKeyExceptionItem: p.ExceptionItem[index] = BitsValue(value); break;
    case kKeyExceptionCommand: SetSlotText(p.ExceptionCommand[index], TemplateValue(TextValue(value))); break;
    case kKeyEtal: SetSlotText(p.Etal, TextValue(value)); break;
    case kKeyJetal: SetSlotText(p.Jetal, TextValue(value)); break;
    case kKeySeparator: SetSlotText(p.Separator, TextValue(value)); break;
    case kKeyJSeparator: SetSlotText(p.JSeparator, TextValue(value)); break;
    default: break;
  }
}

void ApplyKey(CitationFormat& f, Section section, Key key, int index, std::u16string_view value) {
  // Two on/off keys share one CitationMethod word. "on" selects its method. "off" resets to normal
  // only if that method is the current one, so "GroupCitation=off" leaves an earlier
  // DuplicatedCitation in place. When both are "on", the later line wins.
  int16_t n = NumberValue(value);
  switch (section) {
    case Section::kGeneral:
      switch (key) {
        case kKeyFormatName: SetSlotText(f.FormatName, TextValue(value)); break;
        case kKeyFormatComment: SetSlotText(f.FormatComment, UnescapeComment(TextValue(value))); break;
        case kKeyTitleOfList: SetSlotText(f.TitleOfList, TextValue(value)); break;
        case kKeyGroupCitation:
          if (n) f.CitationMethod = kMethodGroup;
          else if (f.CitationMethod == kMethodGroup) f.CitationMethod = kMethodNormal;
          break;
        case kKeyDuplicatedCitation:
          if (n) f.CitationMethod = kMethodDuplicated;
          else if (f.CitationMethod == kMethodDuplicated) f.CitationMethod = kMethodNormal;
          break;
        default: break;
      }
      break;
    case Section::kSort:
      switch (key) {
        case kKeySortRequired: f.SortRequired = n; break;
        case kKeyTarget1: f.SortState[kSortWordTarget1] = n; break;
        case kKeyTarget2: f.SortState[kSortWordTarget2] = n; break;
        case kKeyTarget3: f.SortState[kSortWordTarget3] = n; break;
        // The Reversed keys only ever set their bit; "off" leaves the bit as it was in the
        // defaults.
        case kKeyReversed1: if (n) f.SortState[kSortWordReverseBits] |= 1; break;
        case kKeyReversed2: if (n) f.SortState[kSortWordReverseBits] |= 2; break;
        case kKeyReversed3: if (n) f.SortState[kSortWordReverseBits] |= 4; break;
        case kKeyCaseSensitive: f.SortState[kSortWordCaseSensitive] = n; break;
        default: break;
      }
      break;
    case Section::kText: ApplyPartKey(f, f.Text, false, key, index, value); break;
    case Section::kList: ApplyPartKey(f, f.List, true, key, index, value); break;
    case Section::kNone: break;
  }
}

Section HeaderSection(std::u16string_view line) {
  std::size_t k = 0;
  while (k < line.size() && (line[k] == u' ' || line[k] == u'\t')) ++k;
  std::u16string_view h = line.substr(k);
  // Leading blanks and tabs are skipped but trailing ones are not, so "[Text] " is not a header.
  // An unrecognised bracket line leaves the current section in force.
  if (EqualsNoCase(h, u"[General]")) return Section::kGeneral;
  if (EqualsNoCase(h, u"[Sort]")) return Section::kSort;
  if (EqualsNoCase(h, u"[Text]")) return Section::kText;
  if (EqualsNoCase(h, u"[List]")) return Section::kList;
  return Section::kNone;
}

template <std::size_t N>
const KeyName* MatchKey(const KeyName (&keys)[N], std::u16string_view line) {
  // A hit only means the line begins with the name. ApplyLine still demands digits or '=' right
  // after it, so "FormatNameX=1" is rejected.
  for (const KeyName& k : keys)
    if (StartsWithNoCase(line, k.name)) return &k;
  return nullptr;
}

// Applies one key line; true when it was recognised.
bool ApplyLine(CitationFormat& f, Section section, std::u16string_view line) {
  // Lines not starting with a letter are skipped, such as indented lines, ";" comments or blank
  // lines. Skipped lines do not count as applied.
  if (line.empty() || !IsLetter(line[0])) return false;
  const KeyName* key = nullptr;
  switch (section) {
    case Section::kGeneral: key = MatchKey(kGeneralKeys, line); break;
    case Section::kSort: key = MatchKey(kSortKeys, line); break;
    case Section::kText: key = MatchKey(kTextKeys, line); break;
    case Section::kList: key = MatchKey(kListKeys, line); break;
    case Section::kNone: return false;
  }
  if (key == nullptr) return false;
  std::size_t k = key->name.size();
  int index = 0;
  if (key->key == kKeyExceptionItem || key->key == kKeyExceptionCommand) {
    std::size_t digits = k;
    while (k < line.size() && IsDigit(line[k]) && k - digits < 3) index = index * 10 + (line[k++] - u'0');
    if (k == digits || index < 1 || index > kExceptionCount) return false;
  }
  while (k < line.size() && line[k] == u' ') ++k;
  // Blanks may surround '=', but a key without '=' is not applied.
  if (k >= line.size() || line[k] != u'=') return false;
  ++k;
  while (k < line.size() && line[k] == u' ') ++k;
  std::u16string_view value = line.substr(k);
  while (!value.empty() && value.back() == u' ') value.remove_suffix(1);
  ApplyKey(f, section, key->key, index, value);
  return true;
}

// ---- writer ---------------------------------------------------------------

class Writer {
 public:
  // Each call emits one "Key=value" line in the ANSI code page with CR LF, collected in memory
  // until Bytes().
  void Header(std::u16string_view name) { Line(name); }
  void Text(std::u16string_view key, std::u16string_view value) { Line(std::u16string(key) + u"=" + QuoteText(value)); }
  void Number(std::u16string_view key, int value) {
    std::u16string v;
    // A negative word is written as 0. Bit-set words are passed as uint16_t so their high bit
    // survives. The do-while writes "0" for zero.
    if (value < 0) value = 0;
    do {
      v.insert(v.begin(), static_cast<char16_t>(u'0' + value % 10));
      value /= 10;
    } while (value > 0);
    Line(std::u16string(key) + u"=" + v);
  }
  void OnOff(std::u16string_view key, bool on) { Line(std::u16string(key) + (on ? u"=on" : u"=off")); }
  std::string Bytes() const { return bytes_; }

 private:
  void Line(std::u16string_view text) {
    bytes_ += EncodeAnsi(text);
    bytes_ += "\r\n";
  }
  std::string bytes_;
};

void WriteAuthorKeys(Writer& w, const OutputFormat& p) {
  int f = p.AuthorFlags;
  w.OnOff(u"AuthorAddSpace", f & kAuthorAddSpace);
  w.OnOff(u"AuthorRemoveSpace", f & kAuthorRemoveSpace);
  // AuthorReverse is omitted when off, and the reader then keeps the default. ReverseFirst
  // outranks ReverseRest when both bits are set.
  if (f & kAuthorReverse) w.Number(u"AuthorReverse", (f & kAuthorReverseFirst) ? 2 : (f & kAuthorReverseRest) ? 3 : 1);
  w.OnOff(u"AuthorFamilyOnly", f & kAuthorFamilyOnly);
  w.OnOff(u"AuthorWithAnd", f & kAuthorWithAnd);
  w.OnOff(u"AuthorWith&", f & kAuthorWithAmp);
  // CutWithComma is written on only together with WithAnd or WithAmp, since it qualifies the comma
  // before "and" or "&".
  w.OnOff(u"AuthorCutWithComma", (f & kAuthorCutWithComma) && (f & (kAuthorWithAnd | kAuthorWithAmp)));
  w.OnOff(u"AuthorNameInitial", f & kAuthorNameInitial);
}

// The keys that open a part, in the writer's order: Numbering, NumberType,
// StartNumber, then CiteType and CiteOption ([Text]) or CharPerLine and HeadSpace
// ([List]), AuthorNumber, LeadingAuthor and the author keys.
void WritePartHead(Writer& w, const OutputFormat& p, bool list) {
  // NumberOrigin is read by both parts but never written.
  w.Number(u"Numbering", p.Numbering);
  w.Number(u"NumberType", p.NumberType);
  w.Number(u"StartNumber", p.StartNumber);
  if (list) {
    w.Number(u"CharPerLine", p.CharPerLine);
    w.Number(u"HeadSpace", p.HeadSpace);
  } else {
    w.Number(u"CiteType", p.CiteType);
    w.Number(u"CiteOption", p.CiteOption);
  }
  w.Number(u"AuthorNumber", p.AuthorNumber);
  w.Number(u"LeadingAuthor", p.LeadingAuthor);
  WriteAuthorKeys(w, p);
}

void WriteTexts(Writer& w, const OutputFormat& p) {
  w.Text(u"Etal", SlotText(p.Etal));
  w.Text(u"Jetal", SlotText(p.Jetal));
  w.Text(u"Separator", SlotText(p.Separator));
  w.Text(u"JSeparator", SlotText(p.JSeparator));
}

// The fields a definition does not carry, taken over from the format in hand.
void KeepUnexchanged(const CitationFormat& from, CitationFormat& to) {
  // These are words that no key reaches, so a read definition does not reset them. The whole
  // List.FilterDll slot is copied, including what lies past its NUL.
  to.LinkWord = from.LinkWord;
  to.Text.RecordId = from.Text.RecordId;
  to.Text.CharPerLine = from.Text.CharPerLine;
  to.Text.HeadSpace = from.Text.HeadSpace;
  to.Text.ToUpper = from.Text.ToUpper;
  to.Text.PageFlags = from.Text.PageFlags;
  to.Text.OutputFlags = from.Text.OutputFlags;
  to.List.RecordId = from.List.RecordId;
  to.List.OutputFlags = from.List.OutputFlags;
  to.List.CiteType = from.List.CiteType;
  to.List.CiteOption = from.List.CiteOption;
  std::copy(std::begin(from.List.FilterDll), std::end(from.List.FilterDll), std::begin(to.List.FilterDll));
}

}  // namespace

int ReadFormatDefinitionText(FormatState& state, std::string_view bytes, CitationFormat& format) {
  // The defaults come from InitCitationFormat, which also rebuilds the state's
  // cite types and split markers: kept aside for a text that holds no format.
  CiteTypeRow citeTypes[kCiteTypeRows];
  // InitCitationFormat below overwrites the state's cite-type table and split markers. They are
  // saved so a text with no format can put them back.
  std::copy(std::begin(state.CiteTypeTable), std::end(state.CiteTypeTable), std::begin(citeTypes));
  const FieldSplitMarkers markers = state.SplitMarkers;
  CitationFormat read;
  // `read` starts from the defaults, so keys absent from the text keep default values rather than
  // those of `format`.
  InitCitationFormat(state, &read, 0);
  KeepUnexchanged(format, read);
  Section section = Section::kNone;
  int applied = 0;
  int result = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    std::string_view raw = bytes.substr(pos, (end == std::string_view::npos ? bytes.size() : end) - pos);
    pos = next;
    // Lines may end in CR LF or LF; the last line needs no terminator.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Reading stops at the first over-long line. Lines applied before it still count and are kept.
    // The stored result then replaces the count when it is negative.
    if (raw.size() > static_cast<std::size_t>(kDefinitionLineMax)) {
      result = kDefinitionBadLine;
      break;
    }
    std::u16string line = DecodeAnsi(raw);
    // A header line only switches the section and is never counted as applied.
    Section header = HeaderSection(line);
    if (header != Section::kNone) {
      section = header;
      continue;
    }
    if (ApplyLine(read, section, line)) ++applied;
  }
  // Applied counts recognised key lines, not headers. A text with headers alone still leaves
  // `format` untouched.
  if (applied == 0) {  // nothing read: the format and the state stay as they were
    std::copy(std::begin(citeTypes), std::end(citeTypes), std::begin(state.CiteTypeTable));
    state.SplitMarkers = markers;
    return 0;
  }
  // Values parsed from text may be out of range, for example NumberType 40 or CharPerLine 5. They
  // are clamped before `format` sees them.
  ValidateCitationFormat(read);
  format = read;
  return result < 0 ? result : applied;
}

std::string WriteFormatDefinitionText(const CitationFormat& f) {
  Writer w;
  w.Header(u"[General]");
  w.Text(u"FormatName", SlotText(f.FormatName));
  w.Text(u"FormatComment", EscapeComment(SlotText(f.FormatComment)));
  w.Text(u"TitleOfList", SlotText(f.TitleOfList));
  // CitationMethod holds a single value, so at most one of these two lines is "on".
  w.OnOff(u"GroupCitation", f.CitationMethod == kMethodGroup);
  w.OnOff(u"DuplicatedCitation", f.CitationMethod == kMethodDuplicated);

  w.Header(u"[Sort]");
  w.OnOff(u"SortRequired", f.SortRequired != 0);
  // The sort keys are written only when sorting is required. Reading such a file leaves Target,
  // Reversed and CaseSensitive at their defaults.
  if (f.SortRequired) {
    w.Number(u"Target1", f.SortState[kSortWordTarget1]);
    w.Number(u"Target2", f.SortState[kSortWordTarget2]);
    w.Number(u"Target3", f.SortState[kSortWordTarget3]);
    w.OnOff(u"Reversed1", f.SortState[kSortWordReverseBits] & 1);
    w.OnOff(u"Reversed2", f.SortState[kSortWordReverseBits] & 2);
    w.OnOff(u"Reversed3", f.SortState[kSortWordReverseBits] & 4);
    w.OnOff(u"CaseSensitive", f.SortState[kSortWordCaseSensitive] != 0);
  }

  const OutputFormat& t = f.Text;
  w.Header(u"[Text]");
  WritePartHead(w, t, false);
  w.Number(u"Punctuation", t.Punctuation);
  w.Text(u"Command", SlotText(t.Command));
  w.Text(u"DupRecordTemplate", SlotText(f.DupRecordTemplate));
  WriteTexts(w, t);

  const OutputFormat& l = f.List;
  w.Header(u"[List]");
  WritePartHead(w, l, true);
  w.OnOff(u"StartPageOnly", l.PageFlags & kStartPageOnly);
  w.OnOff(u"ReformPage", l.PageFlags & kReformPage);
  w.Number(u"Punctuation", l.Punctuation);
  // ToUpper is written as unsigned so bit 15 reads back through BitsValue.
  w.Number(u"ToUpper", static_cast<uint16_t>(l.ToUpper));
  w.Text(u"Command", SlotText(l.Command));
  for (int i = 1; i <= kExceptionCount; ++i) {
    // An exception with no condition word is left out entirely, command included. A command stored
    // under a zero item is therefore lost on write.
    if (l.ExceptionItem[i] == 0) continue;
    // This gives "1" to "9" from the single digit, and "10" for the tenth, matching the
    // up-to-three-digit parse in ApplyLine.
    std::u16string number(1, static_cast<char16_t>(u'0' + i % 10));
    if (i == 10) number = u"10";
    w.Number(u"ExceptionItem" + number, static_cast<uint16_t>(l.ExceptionItem[i]));
    w.Text(u"ExceptionCommand" + number, SlotText(l.ExceptionCommand[i]));
  }
  WriteTexts(w, l);
  return w.Bytes();
}

int ReadFormatDefinitionFile(WindowHandle owner, FormatState& state, std::u16string_view path,
                             CitationFormat& format) {
  std::string bytes;
  // A directory path is refused before any read, with the same message as an unreadable file.
  if (IsDirectory(path) || ReadWholeFile(path, bytes) != kFileOk) {
    ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return kDefinitionCannotOpen;
  }
  int result = ReadFormatDefinitionText(state, bytes, format);
  if (result == 0) {
    // An empty file, or one of other text, holds no format: the user hears of
    // it as a file whose form does not match, and the format in hand is not touched.
    ShowMessage(owner, kMsgFormatFileMismatch, kMsgKindOk, 0);
    return kDefinitionNothingRead;
  }
  // InitCitationFormat rebuilt row 6 from the default `read`. Rebuilding from the format now in
  // hand makes row 6 follow its own in-text template.
  RebuildCiteTypeTable(state, format);
  return result;
}

int WriteFormatDefinitionFile(WindowHandle owner, std::u16string_view path, const CitationFormat& format) {
  FileInfo info;
  // The checks run only when the path exists. A new path goes straight to the write.
  if (GetFileInfo(path, info) == kFileOk) {
    if (info.is_directory) {
      ShowMessage(owner, kMsgDamagedFile, kMsgKindOk, 0);
      return kDefinitionWriteFailed;
    }
    if (info.read_only) {
      std::u16string name(path);
      ShowFormattedMessage(owner, kMsgReadOnlyFile, name.c_str(), -1, nullptr, kMsgKindOk);
      return kDefinitionWriteFailed;
    }
    // Declining the overwrite returns kFormatStoreCancelled, which RunFormatDefinition maps to -1
    // like any failure.
    if (ShowMessage(owner, kMsgOverwriteFile, kMsgKindYesNo, 0) != kIdYes) return kFormatStoreCancelled;
  }
  // The whole text is built first and written in one call, so a failed write leaves no
  // half-written definition.
  if (WriteFileAtomic(path, WriteFormatDefinitionText(format)) != kFileOk) {
    ShowMessage(owner, kMsgCannotOpenFile, kMsgKindOk, 0);
    return kDefinitionWriteFailed;
  }
  return 0;
}

int RunFormatDefinition(WindowHandle owner, FormatState& state, int mode, std::u16string_view path,
                        CitationFormat& format) {
  // Mode 0 reads into `format` and returns 1. Any other mode writes it and returns 0. Both return
  // -1 after a reported failure.
  if (mode == 0) {
    int r = ReadFormatDefinitionFile(owner, state, path, format);
    if (r == kDefinitionCannotOpen || r == kDefinitionNothingRead) return -1;
    ShowMessage(owner, kMsgFormatReadFromText, kMsgKindOk, 0);
    return 1;
  }
  // A format still carrying kUndecidedFormatName, compared without case, is not written; the user
  // is asked to name it first.
  if (EqualsNoCase(SlotText(format.FormatName), kUndecidedFormatName)) {
    ShowMessage(owner, kMsgNameTheFormat, kMsgKindOk, 0);
    return -1;
  }
  int r = WriteFormatDefinitionFile(owner, path, format);
  if (r != 0) return -1;
  ShowMessage(owner, kMsgFormatWrittenToText, kMsgKindOk, 0);
  return 0;
}

}  // namespace qib
