// The tagged-text reader: tag matching, record separators, positional tags, the
// field accumulators and the finishing of a record.
#include "import/taggedreader.h"

#include <algorithm>
#include <vector>

#include "storage/dupkey.h"
#include "storage/fields.h"
#include "core/messages.h"
#include "storage/recordbuffer.h"
#include "core/textutil.h"
#include "import/importrun.h"
#include "import/sourcetext.h"

namespace qib {

namespace {

// A line whose first non-blank character is this one counts as a record separator.
constexpr char16_t kCtrlZ = 26;
// AssignCut keeps room - 1 characters, so a journal keeps 255 and an issue 79. The assembled
// Source is cut to 400.
constexpr int kJournalRoom = 256, kPartRoom = 80, kSourceRoom = 400;

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A tag that would run past the end of the line never matches.
bool StartsWithNoCase(std::u16string_view line, size_t at, std::u16string_view tag) {
  if (at + tag.size() > line.size()) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (FoldAscii(line[at + i]) != FoldAscii(tag[i])) return false;
  }
  return true;
}

// Takes at most room - 1 characters of the text.
void AssignCut(std::u16string& to, std::u16string_view text, size_t room) { to.assign(text.substr(0, room - 1)); }

// The page text is cut to 79 characters before the range is expanded.
std::u16string ExpandedPage(std::u16string_view text, int sourceOption) {
  std::u16string in(text.substr(0, kPartRoom - 1)), out;
  ExpandPageRange(in, out, 0, sourceOption);
  return out;
}

// The first run of exactly four digits beginning with 1 or 2, or the whole data.
std::u16string YearOf(std::u16string_view data) {
  // Example: "Spring 1987, 3" gives "1987". In "12345 1999" the five-digit run is skipped and
  // "1999" is returned. "n.d." has no such run and is returned whole.
  for (size_t i = 0; i < data.size();) {
    if (!IsDigit(data[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < data.size() && IsDigit(data[j])) ++j;
    if (j - i == 4 && (data[i] == u'1' || data[i] == u'2')) return std::u16string(data.substr(i, 4));
    i = j;
  }
  return std::u16string(data);
}

// The author joiner is reset for every record because a single-comma Authors line switches it to
// "; " only for the record it occurs in.
void ClearTaggedFields(TaggedReaderState& s) {
  for (std::u16string& a : s.acc) a.clear();
  s.lastCode.fill(0);
  s.journal.clear();
  s.volume.clear();
  s.issue.clear();
  s.firstPage.clear();
  s.lastPage.clear();
  s.joiner = u", ";
}

// The data of an Authors or Keywords line with the method's name characters
// converted (in the state's scratch text); other slots' data as they are.
std::u16string_view ConvertedData(TaggedReaderState& s, int slot, std::u16string_view data) {
  // The returned view points into `s.scratch`, so it is valid only until the scratch text is next
  // written.
  if (slot == 1) {
    s.authorNames.Convert(data, s.scratch);
    return s.scratch;
  }
  if (slot == 5) {
    s.keywordNames.Convert(data, s.scratch);
    return s.scratch;
  }
  return data;
}

// Stores the text of a Source part code (31..35).
void StoreSourcePart(ImportRun& run, int code, std::u16string_view data) {
  // A repeated part line overwrites the earlier one. The volume drops its issue when the option
  // asks, and pages are expanded by the option bits.
  TaggedReaderState& s = run.tagged;
  const int option = run.method.sourceOption;
  switch (code) {
    case kTagJournal: AssignCut(s.journal, data, kJournalRoom); break;
    case kTagVolume: GetVolumeWithoutIssue(data, s.volume, option); break;
    case kTagIssue: AssignCut(s.issue, data, kPartRoom); break;
    case kTagPage: s.firstPage = ExpandedPage(data, option); break;
    case kTagEndPage: s.lastPage = ExpandedPage(data, option); break;
    default: break;
  }
}

int AppendTaggedField(ImportRun& run, std::u16string_view rawData, int code, int current) {
  TaggedReaderState& s = run.tagged;
  const int slot = TagCodeToFieldIndex(code);
  // A code with no accumulator slot leaves the current slot as it was, so continuation lines keep
  // feeding the previous field.
  if (slot <= 0 || slot >= kAccumulatorSlots) return current;
  const size_t room = static_cast<size_t>(AccumulatorRoom(slot));
  std::u16string& acc = s.acc[slot];
  switch (code) {
    case kTagAuthors:
    case kTagKeywords: {
      const std::u16string_view data = ConvertedData(s, slot, rawData);
      const std::u16string_view joiner = slot == 1 ? std::u16string_view(s.joiner) : std::u16string_view(u", ");
      // Authors and keywords always add to what earlier lines gave. The first entry is cut to the
      // room, and a later entry that does not fit with its joiner is dropped whole, never cut.
      if (acc.empty()) {
        acc = data.substr(0, room);
      } else if (acc.size() + joiner.size() + data.size() <= room) {
        acc += joiner;
        acc += data;
      }
      return slot;
    }
    case kTagTitle:
    case kTagSource:
    case kTagComment:
    case kTagMemo:
    case kTagNote:
    case kTagUid:
      // A line of the field being read continues it after a blank. A line of another field
      // replaces that field's text, cut to the room.
      if (slot == current) {
        if (acc.size() + 1 + rawData.size() <= room) {
          acc += u' ';
          acc += rawData;
        }
      } else {
        acc.assign(rawData.substr(0, room));
      }
      return slot;
    case kTagYear:
      acc = YearOf(rawData).substr(0, room - 1);
      return slot;
    // Source part codes and unknown codes are stored elsewhere, and the current slot stays
    // unchanged.
    default:
      return current;
  }
}

void AppendContinuationLine(ImportRun& run, std::u16string_view rawData, int current, int previous) {
  // Slot 0 means the last tagged line fed no field, so the continuation is dropped.
  if (current <= 0 || current != previous || current >= kAccumulatorSlots) return;
  TaggedReaderState& s = run.tagged;
  std::u16string& acc = s.acc[current];
  const size_t room = static_cast<size_t>(AccumulatorRoom(current));
  const std::u16string_view data = ConvertedData(s, current, rawData);
  std::u16string_view separator;
  // No separator goes after an empty text or a trailing blank. Authors not ending in a comma get
  // the joiner: "Smith J" plus "Lee K" gives "Smith J, Lee K", and "Smith J," gives the same
  // through a single blank.
  if (!acc.empty() && acc.back() != u' ') {
    if (current == 1 && acc.back() != u',') separator = s.joiner;
    else separator = u" ";
  }
  // The separator and the data go in together, or not at all.
  if (acc.size() + separator.size() + data.size() > room) return;
  acc += separator;
  acc += data;
}

// Step 1 of finishing: the Source from its parts, when a volume or a page came.
void AssembleTaggedSource(ImportRun& run) {
  TaggedReaderState& s = run.tagged;
  if (s.volume.empty() && s.firstPage.empty()) {
    // Step 2: the Source as read, rebuilt by the compiled template. With
    // MakeSource 2 the rebuild waits for the reform of step 6, which shows it.
    if (run.makeSource == 1 && run.sourceReform != nullptr) {
      std::u16string year;
      const int flags = ReformatSourceString(run.sourceReform->compiled, s.acc[kFieldSource], s.scratch, &year,
                                             run.sourceReform->dictionary);
      // A negative result from a failed dictionary look-up also leaves the Source as read, and the
      // year is cut to 19 characters.
      if (flags > 0 && (flags & kSourceFoundJournal)) {
        s.acc[kFieldSource].assign(std::u16string_view(s.scratch).substr(0, kSourceRoom));
        if (flags & kSourceFoundYear) s.acc[kFieldYear].assign(std::u16string_view(year).substr(0, 19));
      }
    }
    return;
  }
  // Example: journal "Nature", volume "12", issue "3" and pages "45" and "49" give "Nature
  // 12(3):45-49". Without a volume the result is "Nature 45-49", and with neither journal nor
  // volume it is "45-49".
  std::u16string& out = s.scratch;  // built here, then cut into the Source accumulator
  out.assign(s.journal);
  if (!s.volume.empty()) {
    if (!s.journal.empty()) out += u' ';
    out += s.volume;
  }
  // A stored issue is still left out when the drop-issue bit is set.
  if (!s.issue.empty() && !(run.method.sourceOption & kSourceOptionDropIssue)) {
    out += u'(';
    out += s.issue;
    out += u')';
  }
  if (!s.firstPage.empty()) {
    if (!s.volume.empty()) out += u':';
    else if (!s.journal.empty()) out += u' ';
    out += s.firstPage;
    if (!s.lastPage.empty()) {
      out += u'-';
      out += s.lastPage;
    }
  }
  s.acc[kFieldSource].assign(std::u16string_view(out).substr(0, kSourceRoom));
}

int FinishTaggedRecord(ImportRun& run) {
  TaggedReaderState& s = run.tagged;
  RecordBuffer& record = *run.record;
  // The Source is assembled before anything is written, so the accumulator holds the final text
  // when the slots are stored.
  AssembleTaggedSource(run);
  BeginImportRecord(run);
  SetRecordField(record, GetTodayShortDate(), kFieldDate);
  // Author names are rewritten only when the method asks for stripping or initials.
  if (run.method.makeAuthor || run.method.authorInitial)
    s.acc[kFieldAuthors] = NormalizeAuthorList(s.acc[kFieldAuthors], run.method.makeAuthor, run.method.authorInitial);
  int stored = 0;
  // Only these slots are copied from the accumulators, in this order.
  static constexpr int kOrder[] = {1, 2, 3, 4, 5, 6, 10, 11, 12};
  for (int slot : kOrder) {
    std::u16string& text = s.scratch;
    // For the Uid, every blank and every character of the method's clear set is removed.
    if (slot == kFieldUid) text = StripCharacters(s.acc[slot], run.method.uidClear);
    else text.assign(s.acc[slot]);
    if (text.empty()) continue;
    SetRecordField(record, text, GetFieldText(record, slot), slot);
    // The record counts as stored once any slot ends up non-empty in the record, not merely in the
    // accumulator.
    if (!stored && !GetFieldText(record, slot).empty()) stored = 1;
  }
  // Step 6: the stored Source reformed, shown for confirmation with MakeSource 2;
  // a stop asked there ends the import before this record.
  if (stored && run.makeSource && run.sourceReform != nullptr) {
    // Clearing `storing` makes the caller return kReadEnd instead of kReadRecord for this record.
    if (ReformSourceString(run.owner, *run.sourceReform, record, run.makeSource == 2, true) == -2) run.storing = 0;
  }
  return stored;
}

}  // namespace

int TagCodeToFieldIndex(int code) {
  if (code <= 0 || code >= kTagContinuation) return 0;
  // Example: 31 gives 7, 15 gives 11 and 20 gives 2. Codes at or past kTagContinuation give 0.
  return code % 10 != 0 ? code % 10 + 6 : code / 10;
}

int AccumulatorRoom(int slot) {
  if (slot < 0 || slot >= kFieldCount) return 0;
  // The room is twice the field's capacity, and 0 for an index outside the field table.
  return 2 * kFieldCapacity[slot];
}

void TagMatcher::Build(const ImportTagTable& table) {
  entries_.clear();
  for (std::vector<uint8_t>& list : byFirst_) list.clear();
  otherFirst_.clear();
  // The raw texts and codes of entries 1 to 14 are remembered so BuiltFrom can tell whether the
  // table has changed.
  for (int i = 1; i <= 14; ++i) {
    texts_[static_cast<size_t>(i)] = table[static_cast<size_t>(i)].tag;
    codes_[static_cast<size_t>(i)] = table[static_cast<size_t>(i)].code;
  }
  // Entries are added from 14 down to 1 with their tags folded to upper case. Within each
  // first-character bucket the later table entry therefore comes first, and Match stops at the
  // first hit.
  for (int i = 14; i >= 1; --i) {
    const ImportTagEntry& entry = table[static_cast<size_t>(i)];
    if (entry.tag.empty()) continue;
    Entry e{entry.tag, entry.code};
    for (char16_t& c : e.tag) c = FoldAscii(c);
    const auto index = static_cast<uint8_t>(entries_.size());
    const char16_t first = e.tag[0];
    entries_.push_back(std::move(e));
    // ASCII first characters get their own bucket; all others share one list, which is why Match
    // checks the first character again.
    if (first < 128) byFirst_[first].push_back(index);
    else otherFirst_.push_back(index);
  }
  built_ = true;
}

bool TagMatcher::BuiltFrom(const ImportTagTable& table) const {
  if (!built_) return false;
  for (size_t i = 1; i <= 14; ++i) {
    // Any change to a code or tag text of entries 1 to 14 forces a rebuild.
    if (codes_[i] != table[i].code || texts_[i] != table[i].tag) return false;
  }
  return true;
}

int TagMatcher::Match(std::u16string_view line, int tagStringent, int readAllData, int* matched) const {
  size_t p = 0;
  // A leading "*" is skipped before matching, and the blanks after it are counted for the
  // continuation rule.
  if (!line.empty() && line[0] == u'*') p = 1;
  size_t blanks = 0;
  while (p + blanks < line.size() && line[p + blanks] == u' ') ++blanks;
  int result = 0;
  size_t length = 0;
  if (p < line.size()) {
    // Only tags beginning with the line's first character can match; of those
    // the last entry of the table that matches decides.
    const char16_t first = FoldAscii(line[p]);
    for (uint8_t k : first < 128 ? byFirst_[first] : otherFirst_) {
      const Entry& e = entries_[k];
      // A tag longer than what is left of the line is skipped.
      if (e.tag.size() > line.size() - p) continue;
      size_t i = 1;
      while (i < e.tag.size() && FoldAscii(line[p + i]) == e.tag[i]) ++i;
      if (i < e.tag.size() || FoldAscii(line[p]) != e.tag[0]) continue;
      result = e.code;
      length = e.tag.size();
      // With stringent tags a tag directly followed by a letter does not count: tag "TI" on
      // "TITLE" gives 0. The loop still stops, so no other entry is tried.
      if (tagStringent == 1 && p + length < line.size() && IsAsciiLetter(line[p + length])) result = 0;
      break;
    }
  }
  if (matched) *matched = result > 0 ? static_cast<int>(length) : 0;
  // A Title match on a line starting "TIME" is reported as the time tag instead.
  if (result == kTagTitle && StartsWithNoCase(line, p, u"TIME")) return kTagTime;
  if (result == 0) {
    // An untagged line is a continuation when the method reads all data or when it is indented by
    // two or more blanks.
    if (readAllData == 1 || readAllData == 2 || blanks >= 2) return kTagContinuation;
  }
  return result;
}

int MatchTagAtLine(const ImportMethod& method, const ImportTagTable& table, std::u16string_view line, int* matched) {
  // A fresh matcher is built on every call, so nothing is cached between lines.
  TagMatcher matcher;
  matcher.Build(table);
  return matcher.Match(line, method.tagStringent, method.readAllData, matched);
}

bool IsRecordSeparatorLine(std::u16string_view line, int limitNumber, const RecordSeparatorTexts& separators) {
  // An empty or all-blank line always ends a record.
  size_t first = line.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return true;
  if (line[first] == kCtrlZ) return true;
  std::u16string_view head = line.substr(0, 6);
  // A line starting with six hyphens ends a record under every limit number except 1.
  if (limitNumber != 1 && head == u"------") return true;
  if (limitNumber < 1 || limitNumber > 4) return false;
  // Limit numbers 1 to 4 select a separator text whose first six characters must equal the line's
  // first six.
  std::u16string_view separator = std::u16string_view(separators[limitNumber]).substr(0, 6);
  return !separator.empty() && head == separator;
}

int GetPositionalTag(const ImportTagTable& table, int positional, std::u16string_view line, int lineNumber) {
  if (line.empty() || !positional) return 0;
  // The first entry with this line number decides. An empty line or a method without positional
  // tags gives 0.
  for (int i = 1; i <= 14; ++i) {
    if (table[i].line == lineNumber) return table[i].code;
  }
  return 0;
}

// Exactly one comma, so "Smith, J" counts and "Smith, J, Lee, K" does not.
bool HasSingleComma(std::u16string_view line) { return std::count(line.begin(), line.end(), u',') == 1; }

namespace {

// What a character becomes in a name text.
enum NameAction : uint8_t { kNameKeep, kNameSpace, kNameComma, kNameClear, kNameHyphen, kNameBar };

}  // namespace

void NameConverter::Build(int kind, std::u16string_view toSpace, std::u16string_view toComma,
                          std::u16string_view toClear) {
  kind_ = kind;
  toSpace_.assign(toSpace);
  toComma_.assign(toComma);
  toClear_.assign(toClear);
  wideSets_ = false;
  // `wideSets_` records whether any set holds a non-ASCII character; without one, Action keeps
  // such characters without searching the sets.
  for (std::u16string_view set : {toSpace, toComma, toClear}) {
    for (char16_t c : set) wideSets_ = wideSets_ || c >= 128;
  }
  // Actions for all 128 ASCII characters are computed once, so Convert looks them up instead of
  // searching the sets.
  for (char16_t c = 0; c < 128; ++c) ascii_[c] = Action(c);
  built_ = true;
}

bool NameConverter::BuiltFrom(int kind, std::u16string_view toSpace, std::u16string_view toComma,
                              std::u16string_view toClear) const {
  return built_ && kind_ == kind && toSpace_ == toSpace && toComma_ == toComma && toClear_ == toClear;
}

// The sets come first, in their order; then "-" (by the character before it) and "|".
uint8_t NameConverter::Action(char16_t c) const {
  // The sets are searched in order, so a character listed in both the space and the comma set
  // becomes a blank.
  if (c >= 128 && !wideSets_) return kNameKeep;
  if (toSpace_.find(c) != std::u16string::npos) return kNameSpace;
  if (toComma_.find(c) != std::u16string::npos) return kNameComma;
  if (toClear_.find(c) != std::u16string::npos) return kNameClear;
  if (c == u'-') return kNameHyphen;
  if (c == u'|') return kNameBar;
  return kNameKeep;
}

void NameConverter::Convert(std::u16string_view text, std::u16string& out) const {
  // Each input character gives at most one output character, so the output never outgrows the
  // input and is shrunk to what was written.
  out.resize(text.size());
  char16_t* to = out.data();
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c < 128 ? ascii_[c] : Action(c)) {
      case kNameSpace: to[n++] = u' '; break;
      case kNameComma: to[n++] = u','; break;
      case kNameClear: break;
      case kNameHyphen: {
        // For kind 1 a hyphen after a lower-case letter becomes a blank, so "Jean-Paul" gives
        // "Jean Paul" but "J-P" keeps it. For other kinds any non-digit before it does, so "x-ray"
        // gives "x ray" while "1-2" stays. A hyphen in first place is kept.
        const bool blank = i > 0 && (kind_ == 1 ? (text[i - 1] >= u'a' && text[i - 1] <= u'z') : !IsDigit(text[i - 1]));
        to[n++] = blank ? u' ' : c;
        break;
      }
      case kNameBar: to[n++] = u' '; break;
      default: to[n++] = c; break;
    }
  }
  out.resize(n);
}

std::u16string ConvertNameCharacters(std::u16string_view text, int kind, std::u16string_view toSpace,
                                     std::u16string_view toComma, std::u16string_view toClear) {
  NameConverter converter;
  converter.Build(kind, toSpace, toComma, toClear);
  std::u16string out;
  converter.Convert(text, out);
  return out;
}

// Blanks are always removed, besides the characters of `set`.
std::u16string StripCharacters(std::u16string_view text, std::u16string_view set) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u' ' || set.find(c) != std::u16string_view::npos) continue;
    out.push_back(c);
  }
  return out;
}

namespace {

// The split point of a name: the first comma outside quotes; else, with at least
// two blanks outside quotes, the start of the second word; else npos.
size_t FindFamilyNameStart(std::u16string_view name, bool& atComma) {
  // Quotes toggle a state in which commas and blanks are ignored. "Smith, John" gives 5 with
  // `atComma` set. "John Q Public" gives 4, the first blank. "John Smith", with one blank, gives
  // npos.
  bool quoted = false;
  int blanks = 0;
  size_t secondWord = std::u16string_view::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u',') {
      atComma = true;
      return i;
    }
    if (c == u' ') {
      ++blanks;
      if (secondWord == std::u16string_view::npos) secondWord = i;
    }
  }
  atComma = false;
  return blanks >= 2 ? secondWord : std::u16string_view::npos;
}

std::u16string WithoutQuotes(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u'"') out.push_back(c);
  return out;
}

}  // namespace

std::u16string NormalizeAuthorList(std::u16string_view authors, int stripPunctuation, int initialsOnly) {
  if (!stripPunctuation && !initialsOnly) return std::u16string(authors);
  // At most 999 characters of the list are worked on, split into at most 100 names.
  std::u16string work(authors.substr(0, 999));
  char16_t separator = DetectNameSeparator(work.c_str(), 1);
  // Names are rejoined with ", " when the detected separator is a comma or stripping mode 1 is
  // asked for, otherwise with "; ".
  const std::u16string_view joiner = (separator == u',' || stripPunctuation == 1) ? u", " : u"; ";
  std::vector<char16_t> buffer(work.begin(), work.end());
  buffer.push_back(0);
  std::vector<char16_t*> items(101);
  int count = SplitList(buffer.data(), items.data(), 100, separator, 1);
  std::u16string result;
  for (int k = 0; k < count; ++k) {
    std::u16string_view name(items[k]);
    std::u16string entry;
    bool atComma = false;
    size_t split = FindFamilyNameStart(name, atComma);
    // A name with no split point is kept as it is, minus its quotes.
    if (split == std::u16string_view::npos) {
      entry = WithoutQuotes(name);
    } else {
      // The family part keeps its comma only when the split was at a comma and punctuation is not
      // stripped.
      std::u16string_view family = name.substr(0, atComma && !stripPunctuation ? split + 1 : split);
      size_t restStart = split + 1;
      while (restStart < name.size() && name[restStart] == u' ') ++restStart;
      std::u16string_view rest = name.substr(std::min(restStart, name.size()));
      std::u16string rewritten;
      // Example, without stripping and with initials only: "Smith, John A." keeps "Smith," and
      // rewrites "John A." to "JA.", giving "Smith, JA.". With stripping mode 1 it gives "Smith
      // JA". The given part stops growing at 255 characters.
      for (size_t i = 0; i < rest.size() && rewritten.size() < 255; ++i) {
        char16_t c = rest[i];
        // A parenthesised run is copied whole, lower-case letters included; an unclosed "(" takes
        // the rest of the name.
        if (c == u'(') {
          size_t close = rest.find(u')', i);
          size_t end = close == std::u16string_view::npos ? rest.size() : close + 1;
          rewritten += rest.substr(i, end - i);
          i = end - 1;
        } else if ((c >= u'A' && c <= u'Z') || c == u'-') {
          rewritten.push_back(c);
        } else if (c == u'.') {
          if (!stripPunctuation) rewritten.push_back(c);
        } else if (!initialsOnly) {
          rewritten.push_back(c);
        }
      }
      entry = WithoutQuotes(family).substr(0, 255);
      entry += u' ';
      entry += rewritten.substr(0, 255);
    }
    if (k > 0) result += joiner;
    result += entry;
  }
  return result;
}

namespace {

// Compiles the tag table and the name sets of the run's method, unless that was
// done for the same texts already: once per run in practice, yet a method changed
// between records is always read as it stands.
void PrepareTaggedReader(ImportRun& run) {
  TaggedReaderState& s = run.tagged;
  const ImportMethod& m = run.method;
  // Each part is rebuilt only when its inputs differ from those it was built from.
  if (!s.matcher.BuiltFrom(run.tags)) s.matcher.Build(run.tags);
  if (!s.authorNames.BuiltFrom(1, m.authorToSpace, m.authorToComma, m.authorToClear))
    s.authorNames.Build(1, m.authorToSpace, m.authorToComma, m.authorToClear);
  if (!s.keywordNames.BuiltFrom(3, m.keywordToSpace, m.keywordToComma, m.keywordToClear))
    s.keywordNames.Build(3, m.keywordToSpace, m.keywordToComma, m.keywordToClear);
}

}  // namespace

int ParseTaggedRecord(ImportRun& run) {
  TaggedReaderState& s = run.tagged;
  const ImportMethod& m = run.method;
  if (run.db) run.db->list.stampNewRecords = 0;
  PrepareTaggedReader(run);
  ClearTaggedFields(s);
  int fieldCount = 0, current = 0, previous = 0, lineNumber = 0;
  bool started = false;
  // In extraction mode a record is accepted only once a starred Authors or Title line has been
  // seen.
  bool accepted = run.options == nullptr || run.options->extractionMode == 0;
  const bool extraction = !accepted;
  // Up to `spaceNeglected` leading blanks are removed from every line before tags are looked for.
  const size_t neglected = static_cast<size_t>(std::max<int>(0, m.spaceNeglected));
  std::u16string_view line;
  for (;;) {
    int n = ReadImportLine(run.source, line, kEscapesDecoded);
    if (n == kImportLineNotText) {
      ShowMessage(run.owner, kMsgNotTextFile, kMsgKindOk, 0);
      return -1;
    }
    // Any other negative result means the input has ended; the pending record is finished after
    // the loop.
    if (n < 0) break;
    size_t skip = 0;
    while (skip < line.size() && skip < neglected && line[skip] == u' ') ++skip;
    const std::u16string_view text = line.substr(skip);
    ++lineNumber;

    // Positional tags come first. A line taken by line number skips tag matching and never ends a
    // record.
    int code = GetPositionalTag(run.tags, run.positional, text, lineNumber);
    if (code != 0) {
      started = true;
      if (code >= kTagJournal && code <= kTagEndPage) {
        StoreSourcePart(run, code, text);
      } else if (code == kTagContinuation) {
        AppendContinuationLine(run, text, current, previous);
      } else {
        if (code == kTagAuthors && HasSingleComma(text)) s.joiner = u"; ";
        current = previous = AppendTaggedField(run, text, code, current);
        ++fieldCount;
      }
      continue;
    }
    // The line's tag: matched once, before a record starts as after.
    int matched = 0;
    // Before a record starts, lines without a tag, separators included, are skipped.
    if (!started) {
      code = s.matcher.Match(text, m.tagStringent, m.readAllData, &matched);
      if (code <= 0) continue;
      started = true;
    } else if (IsRecordSeparatorLine(text, m.limitNumber, run.separators)) {
      // A finished record returns at once. The return is kReadEnd instead when the reform asked to
      // stop.
      if (accepted && fieldCount > 0 && FinishTaggedRecord(run)) return run.storing ? kReadRecord : kReadEnd;
      // An empty or unaccepted record is dropped and the next one begins.
      ClearTaggedFields(s);
      fieldCount = current = previous = lineNumber = 0;
      started = false;
      accepted = !extraction;
      continue;
    } else {
      code = s.matcher.Match(text, m.tagStringent, m.readAllData, &matched);
    }
    // An untagged line ends the current field, so continuation lines after it are dropped.
    if (code <= 0) {
      current = previous = 0;
      continue;
    }
    size_t q = 0;
    if (!text.empty() && text[0] == u'*') {
      q = 1;
      // In extraction mode a starred Authors or Title line accepts the record.
      if (extraction && (code == kTagAuthors || code == kTagTitle)) accepted = true;
    }
    std::u16string_view data;
    if (code == kTagContinuation) {
      while (q < text.size() && text[q] == u' ') ++q;
      data = text.substr(q);
    } else {
      // The rest of a tag word is skipped too, so a tag "AU" on "AUTHOR: X" passes "THOR" before
      // the data is looked for.
      q += static_cast<size_t>(matched);
      while (q < text.size() && IsAsciiLetter(text[q])) ++q;
      if (q < text.size()) {
        bool found = false;
        // The first character of the method's delimiter, searched from the end of the tag, starts
        // the data after any blanks: with "-", "AU  - Smith" gives "Smith".
        if (!m.delimiter.empty()) {
          size_t d = text.find(m.delimiter[0], q);
          if (d != std::u16string_view::npos) {
            size_t b = d + 1;
            while (b < text.size() && text[b] == u' ') ++b;
            data = text.substr(b);
            found = true;
          }
        }
        if (!found) {
          size_t b = text.size();
          // Without a delimiter hit, blanks, hyphens and colons after the tag are skipped. Under
          // stringent tags with a delimiter set, the line has no data.
          if (m.tagStringent == 0 || m.delimiter.empty()) {
            b = q;
            while (b < text.size() && (text[b] == u' ' || text[b] == u'-' || text[b] == u':')) ++b;
          }
          if (b < text.size()) {
            data = text.substr(b);
          } else if (m.readAllData == 0) {
            current = previous = 0;
            continue;
          } else {
            data = text.substr(q);
            code = kTagContinuation;
          }
        }
      }
    }

    const int slot = TagCodeToFieldIndex(code);
    // A tag seen again for a slot that is not being read, as in a Title, Authors, Title sequence,
    // means two records ran together: the read fails with -1. Authors and keywords may repeat.
    if (code != kTagContinuation && slot != current && slot != 1 && slot != 5 && slot > 0) {
      if (s.lastCode[slot] == code) {
        ShowMessage(run.owner, kMsgBadRecordSeparator, kMsgKindOk, 0);
        return -1;
      }
      s.lastCode[slot] = code;
    }
    if (code >= kTagJournal && code <= kTagEndPage) {
      StoreSourcePart(run, code, data);
      // A source part line keeps the current field open, so later continuation lines still extend
      // it.
      previous = current;
    } else if (code == kTagContinuation) {
      AppendContinuationLine(run, data, current, previous);
      previous = current;
    } else {
      if (code == kTagAuthors && HasSingleComma(text)) s.joiner = u"; ";
      current = previous = AppendTaggedField(run, data, code, current);
      ++fieldCount;
    }
  }
  // At the end of the input the pending record is finished only while storing is still on.
  if (run.storing == 1 && accepted && fieldCount > 0 && FinishTaggedRecord(run)) return kReadRecord | kReadEnd;
  return kReadEnd;
}

}  // namespace qib
