// The MEDLINE record parser; the tag table and the storing rules are laid out in
// medline.h and below.
#include "plugins/common/medline.h"

#include <array>
#include <cstring>

namespace qib::lit {
namespace {

// Line prefixes by slot 1..17 (empty: unused slot).
constexpr std::array<std::string_view, kMedlineSlotCount + 1> kPrefixes = {
    "", "AU  -", "TI  -", "SO  -", "DP  -", "MH  -", "AB  -", "", "", "", "AD  -", "", "PMID-",
    "TA  -", "VI  -", "IP  -", "PG  -", "FAU -"};
// Text put between an existing value and an appended one, by slot.
constexpr std::array<std::string_view, kMedlineSlotCount + 1> kSeparators = {
    "", ", ", " ", " ", "", ", ", " ", "", "", "", " ", "", " ", "", "", "", "", "; "};

// Indices into the PluginRecord field arrays where parsed values are stored; FieldOfSlot maps tag
// slots onto them, and kSource and kYear are written directly.
constexpr int kAuthors = 1, kTitle = 2, kSource = 3, kYear = 4, kKeywords = 5, kComment = 6, kMemo = 10,
              kUid = 12;

// Slots with their own handling in StoreMedlineField (source, date and the journal parts) and any
// other slot give -1, which FieldUsable rejects, so nothing is stored for them here.
int FieldOfSlot(int slot) {
  switch (slot) {
    case kSlotAuthor: return kAuthors;
    case kSlotTitle: return kTitle;
    case kSlotMesh: return kKeywords;
    case kSlotAbstract: return kComment;
    case kSlotAffiliation: return kMemo;
    case kSlotPmid: return kUid;
    default: return -1;
  }
}

// ASCII-only helpers: bytes of multi-byte UTF-8 sequences lie outside both letter ranges and pass
// unchanged, whether char is signed or not.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Case-insensitive, so "au  -" matches "AU  -"; a line shorter than the prefix never matches.
bool PrefixEqualsNoCase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(line[i]) != Upper(prefix[i])) return false;
  return true;
}

std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

// Room counts a terminator, like the C buffers it mirrors, so at most room - 1 bytes are kept:
// room 256 keeps up to 255 bytes, cut on a character boundary.
std::string BoundedCopy(std::string_view text, size_t room) {
  return std::string(text.substr(0, Utf8CutLength(text, room - 1)));
}

// A positive capacity is required because the setters compute capacity - 1 as their byte limit.
bool FieldUsable(const PluginRecord& record, int field) {
  return field >= 0 && field < QIB_PLUGIN_FIELD_COUNT && record.text[field] != nullptr && record.capacity[field] > 0;
}

}  // namespace

// For example, fullAuthor with addPeriod gives 1 | 64 = 65, while addPeriod alone gives 0.
uint32_t ComposeParserOptions(const ParserOptionBoxes& b) {
  uint32_t word = 0;
  if (b.fullAuthor) {
    word |= kUseFullAuthor;
    if (b.removeSpace) word |= kRemoveInitialSpace;
    if (b.addPeriod) word |= kAddInitialPeriod;
    if (b.toInitial) word |= kFullNameToInitial;
  }
  if (b.issue) word |= kIssueInParenthesis;
  if (b.mesh) word |= kMeshToKeywords;
  if (b.affiliation) word |= kAffiliationToMemo;
  if (b.pmid) word |= kPmidToUid;
  return word;
}

// Steps back from maxBytes while the byte there is a continuation byte (10xxxxxx), so the cut
// falls just before a lead byte. For the two bytes C3 A9 with maxBytes 1, text[1] is a
// continuation byte and the result is 0.
size_t Utf8CutLength(std::string_view text, size_t maxBytes) {
  if (maxBytes >= text.size()) return text.size();
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// A positive stored length wins, capped at capacity - 1; otherwise the buffer is scanned for its
// terminator, but no further than capacity - 1 bytes.
std::string_view NarrowFieldText(const PluginRecord& record, int field) {
  if (!FieldUsable(record, field)) return {};
  const char* text = static_cast<const char*>(record.text[field]);
  size_t room = static_cast<size_t>(record.capacity[field]);
  size_t n = 0;
  if (record.length[field] > 0) {
    n = std::min(static_cast<size_t>(record.length[field]), room - 1);
  } else {
    while (n < room - 1 && text[n] != 0) ++n;
  }
  return {text, n};
}

// memmove is used so text may overlap the field's own buffer, as a view from NarrowFieldText does.
int SetNarrowField(PluginRecord& record, int field, std::string_view text) {
  if (!FieldUsable(record, field)) return 0;
  char* out = static_cast<char*>(record.text[field]);
  size_t n = Utf8CutLength(text, static_cast<size_t>(record.capacity[field]) - 1);
  std::memmove(out, text.data(), n);
  out[n] = 0;
  record.length[field] = static_cast<int32_t>(n);
  return static_cast<int>(n);
}

// With capacity 10, a stored length of 6 and the separator ", ", the room is 9; the separator
// brings the length to 8, so only 1 byte of the value is taken. When the separator alone does not
// fit, the field is left untouched.
int AppendNarrowField(PluginRecord& record, int field, std::string_view separator, std::string_view value) {
  if (!FieldUsable(record, field)) return 0;
  char* out = static_cast<char*>(record.text[field]);
  size_t length = NarrowFieldText(record, field).size();
  size_t room = static_cast<size_t>(record.capacity[field]) - 1;
  if (length + separator.size() > room) return 0;
  std::memcpy(out + length, separator.data(), separator.size());
  length += separator.size();
  size_t n = Utf8CutLength(value, room - length);
  std::memcpy(out + length, value.data(), n);
  length += n;
  out[length] = 0;
  record.length[field] = static_cast<int32_t>(length);
  return static_cast<int>(n);
}

// A line starting with a blank continues the current tag only if it has five leading blanks and a
// tag is open; other indented lines are unknown (0). Tag prefixes are tried in slot order and
// empty table entries are skipped.
int ClassifyMedlineLine(std::string_view line, int currentSlot) {
  if (!line.empty() && line[0] == ' ') {
    return (line.size() >= 5 && line.substr(0, 5) == "     " && currentSlot > 0) ? kSlotContinuation : 0;
  }
  for (int slot = 1; slot <= kMedlineSlotCount; ++slot) {
    if (!kPrefixes[slot].empty() && PrefixEqualsNoCase(line, kPrefixes[slot])) return slot;
  }
  return 0;
}

// For "Smith, John A" with addPeriod and toInitial: the comma part and its blank are copied; "ohn"
// is dropped; the blank gets a period first; "A" is kept and gets the final period, giving "Smith,
// J. A.". Names of 256 bytes or more, and names without a comma, are not reformatted.
std::string FormatFullAuthor(uint32_t options, std::string_view name) {
  if (name.size() >= kLongNameBytes) return BoundedCopy(name, kFullAuthorNameRoom);
  if ((options & kNameOptionBits) == 0) return std::string(name);
  size_t comma = name.find(',');
  if (comma == std::string_view::npos) return std::string(name);
  bool junior = false;
  // Only a trailing "Jr" counts. Its small r is held back so toInitial cannot drop it, and junior
  // later forces the closing period, giving "Jr.".
  size_t jr = name.find("Jr");
  if (jr != std::string_view::npos && jr + 2 == name.size()) {
    name.remove_suffix(1);  // the final r comes back at the end
    junior = true;
  }
  const bool removeSpace = options & kRemoveInitialSpace;
  const bool addPeriod = options & kAddInitialPeriod;
  const bool toInitial = options & kFullNameToInitial;
  std::string out(name.substr(0, comma + 1));
  size_t i = comma + 1;
  // The blank after the comma is copied as is. Otherwise it would be treated as a word break, and
  // toInitial with addPeriod would put a period after the comma.
  if (i < name.size() && name[i] == ' ') out += name[i++];
  for (; i < name.size(); ++i) {
    char c = name[i];
    char before = name[i - 1];
    if (c == ' ' || c == '-') {
      // A period closes a word when it was reduced to an initial (toInitial) or already ends in a
      // capital letter.
      if (addPeriod && (toInitial || IsCapital(before))) out += '.';
      // removeSpace drops blanks, except after a full first name ending in a small letter when
      // names are not reduced: "Smith, J A" becomes "Smith, JA", but "Smith, John A" keeps its
      // blank.
      if (c == ' ' && removeSpace) {
        if (!toInitial && IsSmall(before)) out += c;
      } else {
        out += c;
      }
    } else if (toInitial && IsSmall(c)) {
      // dropped: only the initial stays
    } else {
      out += c;
    }
  }
  if (junior) out += 'r';
  if (addPeriod && (toInitial || (!out.empty() && IsCapital(out.back())) || junior)) out += '.';
  return BoundedCopy(out, kFullAuthorNameRoom);
}

// The first name is only cut. Later names are joined with "; " while the list stays under 1000
// bytes; a name that would reach that size is dropped and not counted in nameCount.
void AddFullAuthor(MedlineParserState& state, std::string_view name) {
  std::string formatted = FormatFullAuthor(state.options, name);
  if (state.fullAuthors.empty()) {
    state.fullAuthors = BoundedCopy(formatted, kFullAuthorNameRoom);
  } else {
    if (state.fullAuthors.size() + 2 + formatted.size() >= kFullAuthorListRoom) return;
    state.fullAuthors += "; ";
    state.fullAuthors += formatted;
  }
  ++state.nameCount;
}

// Text after a semicolon is ignored. A last page shorter than the first borrows the first page's
// leading characters: first "123", last "9" adds "12", giving "123-129".
std::string ExpandMedlinePageRange(std::string_view pages) {
  size_t semicolon = pages.find(';');
  if (semicolon != std::string_view::npos) pages = pages.substr(0, semicolon);
  size_t hyphen = pages.find('-');
  if (hyphen == std::string_view::npos) return BoundedCopy(pages, kSourcePartRoom);
  std::string_view first = pages.substr(0, hyphen);
  std::string_view last = pages.substr(hyphen + 1);
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  std::string result(first);
  result += '-';
  if (last.size() < first.size() && first.size() < 19) result += first.substr(0, first.size() - last.size());
  result += last;
  return BoundedCopy(result, kSourcePartRoom);
}

// Runs when a record closes, after the SO value has been stored. Only when journal, volume and
// pages are all present does it replace the Source field, and only if the whole text fits, for
// example "J Biol 12(3):123-129"; otherwise the SO value stays. The record count is not changed.
void ComposeMedlineSource(MedlineParserState& state, PluginRecord& record) {
  std::string pages = ExpandMedlinePageRange(state.pages);
  if (state.journal.empty() || state.volume.empty() || pages.empty() || !FieldUsable(record, kSource)) return;
  std::string source = state.journal + " " + state.volume;
  if ((state.options & kIssueInParenthesis) && !state.issue.empty()) source += "(" + state.issue + ")";
  source += ":" + pages;
  if (source.size() < static_cast<size_t>(record.capacity[kSource])) SetNarrowField(record, kSource, source);
}

void StoreMedlineField(MedlineParserState& state, PluginRecord& record, std::string_view value, int slot,
                       bool continuation) {
  const uint32_t o = state.options;
  // Tags the user did not opt into are dropped before anything is stored. This also leaves the
  // buffered issue empty when parentheses are off.
  if ((slot == kSlotMesh && !(o & kMeshToKeywords)) || (slot == kSlotAffiliation && !(o & kAffiliationToMemo)) ||
      (slot == kSlotPmid && !(o & kPmidToUid)) || (slot == kSlotIssue && !(o & kIssueInParenthesis))) {
    return;
  }
  switch (slot) {
    case kSlotFullAuthor:
      if (o & kUseFullAuthor) AddFullAuthor(state, value);
      return;
    case kSlotSource:
      if (!FieldUsable(record, kSource)) return;
      // A tag line, or a continuation arriving while the field is still empty, replaces the field.
      // Only a tag line adds to the count, so a wrapped SO value counts once.
      if (!continuation || record.length[kSource] <= 0) {
        SetNarrowField(record, kSource, value);
        if (!continuation) ++record.count;
      } else {
        // A wrapped SO line is appended, as far as the field has room.
        AppendNarrowField(record, kSource, kSeparators[kSlotSource], value);
      }
      return;
    case kSlotDate:
      // At most the first four bytes of the DP value are kept, cut on a character boundary.
      SetNarrowField(record, kYear, value.substr(0, Utf8CutLength(value, 4)));
      ++record.count;
      return;
    // Journal parts are only buffered for ComposeMedlineSource; a continuation line replaces the
    // buffered value rather than extending it.
    case kSlotJournal: state.journal = BoundedCopy(value, kSourcePartRoom); return;
    case kSlotVolume: state.volume = BoundedCopy(value, kSourcePartRoom); return;
    case kSlotIssue: state.issue = BoundedCopy(value, kSourcePartRoom); return;
    case kSlotPages: state.pages = BoundedCopy(value, kSourcePartRoom); return;
    default: break;
  }
  int field = FieldOfSlot(slot);
  if (!FieldUsable(record, field)) return;
  // The first value sets the field and counts it. Repeated tags and continuation lines are
  // appended with the slot's separator (", " for authors and MeSH, " " for title, abstract and
  // affiliation). A value that does not fit in full is dropped entirely, unlike Source, which is
  // cut.
  if (record.length[field] <= 0) {
    SetNarrowField(record, field, value);
    ++record.count;
    return;
  }
  std::string_view separator = kSeparators[slot];
  size_t length = static_cast<size_t>(record.length[field]);
  if (length + value.size() + separator.size() < static_cast<size_t>(record.capacity[field])) {
    AppendNarrowField(record, field, separator, value);
  }
}

int ParseMedlineLine(MedlineParserState& state, std::string_view line, PluginRecord& record) {
  // A carriage return (or a zero byte) ends the line's text.
  size_t end = line.find_first_of(std::string_view("\r\0", 2));
  if (end != std::string_view::npos) line = line.substr(0, end);
  // An empty line closes an open record: full names replace the AU authors, the source is
  // composed, and the per-record buffers are cleared before the next record starts.
  if (state.inRecord && line.empty()) {
    state.inRecord = false;
    state.slot = 0;
    if ((state.options & kUseFullAuthor) && !state.fullAuthors.empty()) {
      // A list holding a single full name is stored with a trailing "; ".
      if (state.nameCount == 1) state.fullAuthors += "; ";
      SetNarrowField(record, kAuthors, state.fullAuthors);
    }
    ComposeMedlineSource(state, record);
    state.fullAuthors.clear();
    state.nameCount = 0;
    state.journal.clear();
    state.volume.clear();
    state.issue.clear();
    state.pages.clear();
    // The result is 1 only if at least one counted field was stored. The count is reset for the
    // next record, but the field texts are not cleared here.
    if (record.count > 0) {
      record.count = 0;
      return 1;
    }
    return 0;
  }
  int kind = ClassifyMedlineLine(line, state.slot);
  // Outside a record, untagged lines are skipped and the first tag line opens a record.
  // Continuation lines cannot open one, since slot is 0 after a close.
  if (!state.inRecord) {
    if (kind <= 0) return 0;
    state.inRecord = true;
  }
  // An unknown line inside a record resets the slot, so its indented continuation lines are
  // ignored too.
  if (kind == 0) {
    state.slot = 0;
    return 0;
  }
  std::string_view value;
  bool continuation = kind == kSlotContinuation;
  if (continuation) {
    value = SkipBlanks(line);
  } else {
    state.slot = kind;
    // Tag lines matched a five-byte prefix, so substr(5) is in range; the value starts after any
    // further blanks.
    value = SkipBlanks(line.substr(5));
  }
  // The service wraps long values after a blank; the blank belongs to the joint.
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  // A continuation line is stored under state.slot, the slot of the last tag line, so it follows
  // that tag's storing rules.
  StoreMedlineField(state, record, value, state.slot, continuation);
  return 0;
}

// Lines are split on line feeds, and parsing stops at the first line that completes a record; any
// text after it is not read. A record whose text lacks a closing empty line is closed by the final
// empty-line call; when no record is open, that call returns 0.
int ParseMedlineRecord(MedlineParserState& state, std::string_view text, PluginRecord& record) {
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    int r = ParseMedlineLine(state, line, record);
    if (r > 0) return r;
  }
  return ParseMedlineLine(state, std::string_view(), record);
}

}  // namespace qib::lit
