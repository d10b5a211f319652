// The record image and RecordBuffer, and the field layer: storing rules, reading
// with the copy modes, group codes and the split of the Source into its parts.
// The image and buffer layouts are laid out in storage/recordbuffer.h, field by field.
#include "storage/recordbuffer.h"

#include <algorithm>
#include <cstring>

#include "storage/blockfile.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "platform/codepage.h"

namespace qib {

namespace {

// Room of each fixed slot in words, terminator included, so a slot keeps one unit less than its
// number. A zero marks a field that is not held in a fixed slot.
constexpr int kFixedSlotRoom[kFieldCount] = {9, 0, 0, 0, 0, 0, 0, 0, 3, 13, 0, 0, 16};
// A Japanese record's stored List is shaped by these four limits in ApplyJapaneseListRule.
constexpr int kListJapaneseMax = 199;        // a List holding "(J)" is kept up to this length
constexpr int kListAppendMax = 195;          // a List without "(J)" gets " (J)" up to this length
constexpr int kListCutLength = 189;          // longer Lists are cut here before " et al (J)"
constexpr int kListAnsiBytes = 200;          // room of the ANSI form of a derived List
// ReplacePackedField leaves the image untouched when the new text is longer or shorter than the
// old by more than this many units.
constexpr int kMaxFieldShift = 5001;         // a larger length change stores nothing
constexpr size_t kSourcePartMax = 79;        // pages and location parts
constexpr size_t kSourceTextMax = 399;       // the Source without its bracketed groups
constexpr size_t kPagesMax = 19;             // pages parsed from the colon form
constexpr int kDerivedBound = 400;           // bound of GetRecordFieldText for derived parts

// True for the fields packed one after another from kWordPacked: Authors through Note, leaving out
// Group and Remark. Only these move when an earlier packed field changes length.
bool IsPackedField(int field) {
  return field >= kFieldAuthors && field <= kFieldNote && field != kFieldGroup && field != kFieldRemark;
}

bool IsBlankOrWide(char16_t c) { return c == u' ' || c == kWideSpace; }

// Writes a text in one of the three copy modes; returns the output advance.
int EmitText(char16_t* out, std::u16string_view src, int bound, int mode) {
  // Nothing is written without an output or room. In the two pad modes exactly `bound` units are
  // written and the text is cut to fit. In bounded mode at most bound - 1 units are written,
  // followed by a terminator, and the return counts the terminator: "abcdef" with bound 5 gives
  // "abcd" and 5.
  if (bound <= 0 || out == nullptr) return 0;
  if (mode == kCopyPadRight) {
    size_t n = std::min(src.size(), static_cast<size_t>(bound));
    std::copy_n(src.data(), n, out);
    std::fill(out + n, out + bound, u' ');
    return bound;
  }
  if (mode == kCopyPadLeft) {
    if (src.size() >= static_cast<size_t>(bound)) {
      std::copy_n(src.data(), bound, out);
    } else {
      size_t pad = bound - src.size();
      std::fill(out, out + pad, u' ');
      std::copy(src.begin(), src.end(), out + pad);
    }
    return bound;
  }
  size_t n = std::min(src.size(), static_cast<size_t>(bound - 1));
  std::copy_n(src.data(), n, out);
  out[n] = 0;
  return static_cast<int>(n) + 1;
}

// Length of the text at word w, stopping at the terminator or at `room` units.
int TextLengthAt(const RecordBuffer& buffer, int w, int room) {
  // FindEitherUnit with both units zero gives the index of the first terminator, or the whole span
  // when none is found. The scan never passes the image's end, whatever room is asked for.
  if (w < 0 || w >= kImageWords) return 0;
  int stop = std::min(kImageWords, w + room);
  if (stop <= w) return 0;
  return static_cast<int>(FindEitherUnit(buffer.image.data() + w, static_cast<std::size_t>(stop - w), 0, 0));
}

void WriteSlot(RecordBuffer& buffer, int word, int room, std::u16string_view text) {
  // Keeps at most room - 1 units and zero-fills the rest of the slot, so the slot always ends in a
  // terminator and leaves nothing of a longer earlier text.
  size_t n = std::min(text.size(), static_cast<size_t>(room - 1));
  std::copy_n(text.data(), n, buffer.image.begin() + word);
  std::fill(buffer.image.begin() + word + n, buffer.image.begin() + word + room, char16_t{0});
}

// Replaces a packed field in place and moves every later field by the length change.
void ReplacePackedField(RecordBuffer& buffer, int field, std::u16string_view text) {
  // Only a start inside the packed area is accepted. For example, old length 5 and new length 8
  // give d = 3: everything after the old terminator, up to the record's end, moves 3 words right.
  // Then the new text and its terminator are written, and each later packed field's start goes up
  // by 3.
  int start = buffer.start[field];
  if (start < kWordPacked || start >= kImageWords) return;
  int oldLength = TextLengthAt(buffer, start, kImageWords);
  int newLength = static_cast<int>(text.size());
  int d = newLength - oldLength;
  if (d > kMaxFieldShift || d < -kMaxFieldShift) return;
  // The end is never taken before the field's own terminator, so the moved tail can't start past
  // it.
  int end = std::clamp(buffer.end, start + oldLength + 1, kImageWords);
  if (end + d > kImageWords) return;  // a damaged record never grows past its image
  auto image = buffer.image.begin();
  int tail = start + oldLength + 1;
  if (d > 0) {
    std::copy_backward(image + tail, image + end, image + end + d);
  } else if (d < 0) {
    // When the field shrinks, the tail moves left and the words it leaves behind are zeroed, so no
    // stale text follows the new end.
    std::copy(image + tail, image + end, image + tail + d);
    std::fill(image + end + d, image + end, char16_t{0});
  }
  std::copy(text.begin(), text.end(), image + start);
  buffer.image[start + newLength] = 0;
  buffer.end = end + d;
  // Only packed fields after this one shift. Fixed slots keep their words.
  for (int f = field + 1; f <= kFieldNote; ++f) {
    if (IsPackedField(f)) buffer.start[f] += d;
  }
}

bool ContainsNoCase(std::u16string_view text, std::u16string_view pattern) {
  // Folds ASCII lower case only, so "(j)" matches "(J)". Other characters must match exactly.
  auto up = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
  if (pattern.size() > text.size()) return false;
  for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < pattern.size() && up(text[i + k]) == up(pattern[k])) ++k;
    if (k == pattern.size()) return true;
  }
  return false;
}

// The List rule of a Japanese record.
void ApplyJapaneseListRule(std::u16string& text) {
  // A List already marked "(J)" is kept as it is when it is 199 units or less. An unmarked one of
  // 195 units or less gets " (J)" added. Anything longer is cut through TruncateText and ends in "
  // et al (J)". A negative result from TruncateText counts as zero.
  bool hasMark = ContainsNoCase(text, u"(J)");
  if (hasMark && text.size() <= static_cast<size_t>(kListJapaneseMax)) return;
  if (!hasMark && text.size() <= static_cast<size_t>(kListAppendMax)) {
    text += u" (J)";
    return;
  }
  int kept = TruncateText(text.data(), kListCutLength, 1, 1);
  text.resize(static_cast<size_t>(std::max(kept, 0)));
  text += u" et al (J)";
}

// The List shown for a record that is not Japanese: the Authors through the ANSI
// code page, as the list columns show them.
std::u16string DerivedList(std::u16string_view authors, int bound) {
  // The Authors are cut to bound - 1 units first, so the result fits a bounded copy of `bound`
  // units.
  std::u16string_view cut = authors.substr(0, std::min(authors.size(), static_cast<size_t>(std::max(bound - 1, 0))));
  // ASCII goes through the code page unchanged: no need to convert it.
  if (std::all_of(cut.begin(), cut.end(), [](char16_t c) { return c < 0x80; })) return std::u16string(cut);
  std::string ansi = EncodeAnsi(cut);
  // When the ANSI form would need 200 bytes or more, the cut text is returned without the round
  // trip.
  if (ansi.size() >= static_cast<size_t>(kListAnsiBytes)) return std::u16string(cut);
  return DecodeAnsi(ansi);
}

// End of a blank-tolerant match of `pattern` at text position pos (0-based).
size_t MatchEnd(std::u16string_view text, size_t pos, std::u16string_view pattern) {
  // Walks the pattern's length through the text. After each blank in the pattern, except a leading
  // one, any run of blanks in the text is skipped, so "et  al" matches "et al" and ends after its
  // last character. When the text runs out, the text's size is returned.
  size_t t = pos;
  bool skipBlanks = false;
  for (size_t k = 0; k < pattern.size(); ++k) {
    if (skipBlanks) {
      while (t < text.size() && text[t] == u' ') ++t;
      skipBlanks = false;
    }
    if (t >= text.size()) return text.size();
    if (pattern[k] == u' ' && k > 0) skipBlanks = true;
    ++t;
  }
  return t;
}

// Finds a marker with the blank-tolerant exact search: the 0-based start and end
// of the first occurrence, or npos.
size_t FindMarker(const std::u16string& text, std::u16string_view marker, size_t* endOut) {
  // An empty marker is never found.
  if (marker.empty()) return std::u16string::npos;
  // An occurrence begins with the marker's first unit itself: the search starts
  // where that unit first stands, unless a zero (the text's end) comes first.
  const size_t from = FindEitherUnit(text.data(), text.size(), marker[0], 0);
  // When the marker's first unit does not appear before the end, the marker can't occur, and
  // FindTextExact is not called.
  if (from == text.size() || text[from] == 0) return std::u16string::npos;
  std::u16string pattern(marker);
  int p = FindTextExact(pattern.c_str(), text.c_str() + from);
  // FindTextExact's result is taken as 1-based within the text from `from`. Zero or less means no
  // match.
  if (p <= 0) return std::u16string::npos;
  size_t start = from + static_cast<size_t>(p - 1);
  if (endOut) *endOut = MatchEnd(text, start, marker);
  return start;
}

// Drops only ASCII blanks. Wide spaces stay.
std::u16string_view SkipLeadingBlanks(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  return text.substr(i);
}

// The text after a marker (ending at `from`), leading blanks skipped, up to a later
// marker at `next` (npos: none), cut before it as every field part is cut.
std::u16string_view PartBetweenMarkers(std::u16string_view text, size_t from, size_t next) {
  // When there is no later marker, or it stands before `from`, the part runs to the text's end.
  // Otherwise its end comes from FieldPartEndBefore and is never taken before the part's start.
  size_t start = from;
  while (start < text.size() && text[start] == u' ') ++start;
  size_t end = text.size();
  if (next != std::u16string_view::npos && next >= from) end = std::max(start, FieldPartEndBefore(text, start, next));
  return text.substr(start, end - start);
}

// A part that follows a marker: at most 79 characters, without the blanks that
// stood before the next marker.
int AssignMarkedPart(std::u16string_view part, std::u16string& out) {
  // The 79-unit cut comes before the trailing blanks are trimmed, so a part can come out shorter
  // than 79 even when the input was longer.
  part = part.substr(0, std::min(part.size(), kSourcePartMax));
  while (!part.empty() && part.back() == u' ') part.remove_suffix(1);
  out.assign(part);
  return static_cast<int>(out.size());
}

void RemoveStyleTags(std::u16string& text) {
  static constexpr std::u16string_view kTags[] = {u"<i>", u"</i>", u"<b>", u"</b>", u"<u>", u"</u>",
                                                  u"<sup>", u"</sup>", u"<sub>", u"</sub>"};
  // A text without '<' can hold no tag, and the ten searches are skipped.
  if (FindEitherUnit(text.data(), text.size(), u'<', u'<') == text.size()) return;
  for (std::u16string_view tag : kTags) {
    // Searching again from the same position after an erase also removes tags that stood next to
    // each other, such as "<i><i>".
    for (size_t p = text.find(tag); p != std::u16string::npos; p = text.find(tag, p)) text.erase(p, tag.size());
  }
}

// Removes every [...] group (nested brackets counted; an unclosed one runs to the end).
void RemoveBracketGroups(std::u16string_view text, std::u16string& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    // The text up to the next "[" is kept whole, then the group is skipped.
    const size_t open = i + FindEitherUnit(text.data() + i, text.size() - i, u'[', u'[');
    out.append(text.substr(i, open - i));
    int depth = 0;
    for (i = open; i < text.size(); ++i) {
      if (text[i] == u'[') {
        ++depth;
      } else if (text[i] == u']' && --depth == 0) {
        ++i;
        break;
      }
    }
  }
  // The result is capped at 399 units after the groups are removed.
  if (out.size() > kSourceTextMax) out.resize(kSourceTextMax);
}

}  // namespace

// ---- Buffer set-up ----

void InitRecordBuffer(RecordBuffer& buffer) {
  // Starts and capacities come from the default tables. Existing image words are not cleared here;
  // ClearRecordBuffer zeroes the image before calling this.
  for (int f = 0; f < kFieldCount; ++f) {
    buffer.start[f] = kDefaultStartWords[f];
    buffer.capacity[f] = kFieldCapacity[f];
  }
  buffer.limit = kImageTextLimitWord;
  // The image carries its own table of start words for eight fields, copied from the starts just
  // set.
  for (int k = 0; k < 8; ++k) buffer.image[kWordStartTable + k] = static_cast<char16_t>(buffer.start[kStartTableFields[k]]);
  buffer.overflowCount = 0;
  buffer.overflowBlocks.fill(0);
  // A new record's Date is today's short date, and the end is then recomputed from the Note.
  WriteSlot(buffer, kWordDate, kFixedSlotRoom[kFieldDate], GetTodayShortDate());
  UpdateRecordEnd(buffer);
}

void ClearRecordBuffer(RecordBuffer& buffer, int clearMask) {
  buffer.image.fill(0);
  RestartClearedRecordBuffer(buffer, clearMask);
}

// For an image that is already zeroed. Only clearMask 1 also clears the changed bits; any other
// mask keeps them.
void RestartClearedRecordBuffer(RecordBuffer& buffer, int clearMask) {
  buffer.recordNumber = 0;
  InitRecordBuffer(buffer);
  if (clearMask == 1) buffer.changed = 0;
}

int UpdateRecordEnd(RecordBuffer& buffer) {
  // Note is taken as the last packed field, so the record ends one word past its terminator. The
  // start is clamped into the image, so a damaged start can't read outside it.
  int start = std::clamp(buffer.start[kFieldNote], 0, kImageWords - 1);
  int length = TextLengthAt(buffer, start, kImageWords);
  buffer.end = std::min(start + length + 1, kImageWords);
  return length;
}

std::u16string_view GetFieldText(const RecordBuffer& buffer, int field) {
  // Group has no text of its own and gives an empty view, as do unknown codes and starts outside
  // the image.
  if (field < 0 || field >= kFieldCount || field == kFieldGroup) return {};
  int start = buffer.start[field];
  if (start < 0 || start >= kImageWords) return {};
  // A fixed slot is read to at most room - 2 units. A packed field is read up to its terminator.
  int room = kFixedSlotRoom[field] != 0 ? kFixedSlotRoom[field] - 1 : kImageWords;
  int length = TextLengthAt(buffer, start, room);
  return std::u16string_view(buffer.image.data() + start, static_cast<size_t>(length));
}

// ---- Storing ----

int SetRecordField(RecordBuffer& buffer, std::u16string& text, std::u16string_view oldText, int field) {
  // Text longer than the field's capacity is cut and kept as cut. Shorter text loses trailing
  // blanks and '|'. The comparison is made after this, so trimming alone never counts as a change.
  if (field < 0 || field >= kFieldCount) return 0;
  size_t capacity = static_cast<size_t>(kFieldCapacity[field]);
  if (text.size() > capacity) {
    text.resize(capacity);
  } else {
    while (!text.empty() && (text.back() == u' ' || text.back() == u'|')) text.pop_back();
  }
  if (text == oldText) {
    // Unchanged Authors of a Japanese record still return 1, as a change of Japanese Authors does.
    return (field == kFieldAuthors && IsJapaneseRecord(buffer)) ? 1 : 0;
  }
  // The field's changed bit is set before the switch, so the fields that return early below still
  // count as changed.
  buffer.changed |= 1 << field;
  int result = 0;
  switch (field) {
    case kFieldDate:
      // The third and sixth units are forced to '/', for example "24-05-01" becomes "24/05/01".
      // The slot keeps 8 of them.
      if (text.size() > 2) text[2] = u'/';
      if (text.size() > 5) text[5] = u'/';
      WriteSlot(buffer, kWordDate, kFixedSlotRoom[kFieldDate], text);
      return 0;
    case kFieldAuthors:
      // The Japanese flag follows the new Authors. Because the List case below checks this flag,
      // Authors must be stored before List for a Japanese List to be kept.
      if (HasJapaneseChar(text.c_str())) {
        buffer.image[kWordFlags] |= kRecordJapanese;
        result = 1;
      } else {
        buffer.image[kWordFlags] &= static_cast<char16_t>(~kRecordJapanese);
      }
      break;
    case kFieldSource:
      for (char16_t& c : text) {
        // The Source keeps plain blanks and hyphens, so the parser's blank and colon scans see one
        // kind of each.
        if (c == kWideSpace) c = u' ';
        else if (c == u'\uFF70') c = u'-';
      }
      break;
    case kFieldList:
      // A record that is not Japanese stores no List. Reading it derives one from the Authors.
      if (!IsJapaneseRecord(buffer)) return 0;  // derived from the Authors
      ApplyJapaneseListRule(text);
      break;
    case kFieldGroup:
      return 0;  // the group is set through SetGroupFromCodeText
    case kFieldRemark:
      WriteSlot(buffer, kWordRemark, kFixedSlotRoom[kFieldRemark], text);
      return 0;
    case kFieldUid:
      WriteSlot(buffer, kWordUid, kFixedSlotRoom[kFieldUid], text);
      return 0;
    default:
      break;
  }
  ReplacePackedField(buffer, field, text);
  return result;
}

int SetRecordField(RecordBuffer& buffer, std::u16string_view text, int field) {
  // Convenience form: the old text is read from the buffer, and the caller's text is copied so the
  // trimming does not touch it.
  std::u16string copy(text);
  std::u16string old(GetFieldText(buffer, field));
  return SetRecordField(buffer, copy, old, field);
}

// ---- Reading ----

int GetRecordField(const RecordBuffer& buffer, int field, char16_t* out, int bound, int copyMode, int cutJ,
                   const FieldSplitMarkers& markers, const GroupNameTable* groups) {
  // The Date is always copied with its capacity as bound, whatever the caller passes.
  if (field == kFieldDate) bound = kFieldCapacity[kFieldDate];
  std::u16string derived;
  std::u16string_view text;
  switch (field) {
    case kFieldList:
      if (!IsJapaneseRecord(buffer)) {
        derived = DerivedList(GetFieldText(buffer, kFieldAuthors), bound);
        text = derived;
      } else {
        text = GetFieldText(buffer, kFieldList);
        if (cutJ) {
          // With cutJ, the text is cut before the unit that precedes "(J)", usually its blank, so
          // "Sato et al (J)" reads "Sato et al". A "(J)" in the first two units is left in place.
          size_t p = text.find(u"(J)");
          if (p != std::u16string_view::npos && p >= 2) text = text.substr(0, p - 1);
        }
      }
      break;
    case kFieldGroup: {
      std::u16string code;
      GetGroupCodeText(buffer, code);
      GetGroupDisplayName(code, derived, groups);
      text = derived;
      break;
    }
    case kFieldJournal:
    case kFieldVolume:
    case kFieldIssue:
    case kFieldPages:
    case kFieldLocation:
    case kFieldBracket:
      // The six Source parts are split from the stored Source each time they are read. None of
      // them is stored.
      ExtractSourcePart(GetFieldText(buffer, kFieldSource), derived, field, RecordFlags(buffer), markers);
      text = derived;
      break;
    default:
      text = GetFieldText(buffer, field);  // empty for unknown codes
      break;
  }
  return EmitText(out, text, bound, copyMode);
}

std::u16string GetRecordFieldText(const RecordBuffer& buffer, int field, const FieldSplitMarkers& markers, int cutJ,
                                  const GroupNameTable* groups) {
  bool stored = field >= 0 && field < kFieldCount && field != kFieldGroup;
  // Stored fields get their capacity plus a terminator as bound. Group and the derived parts get
  // 400. The bounded copy returns length + 1, hence n - 1 below.
  int bound = stored ? kFieldCapacity[field] + 1 : kDerivedBound;
  std::u16string out(static_cast<size_t>(bound), u'\0');
  int n = GetRecordField(buffer, field, out.data(), bound, kCopyBounded, cutJ, markers, groups);
  out.resize(static_cast<size_t>(std::max(n - 1, 0)));
  return out;
}

// ---- Field letters ----

char16_t GetFieldLetter(int field) {
  return (field >= 0 && field < kFieldCount) ? kFieldLetters[field] : u' ';
}

int GetFieldCode(char16_t letter) {
  // ASCII lower case is folded. The zero letter is never matched. An unknown letter gives -1.
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - 32);
  for (int f = 0; f < kFieldCount; ++f) {
    if (kFieldLetters[f] == letter && letter != 0) return f;
  }
  return -1;
}

int GetSourcePartCode(char16_t letter) {
  if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - 32);
  // The i-th part letter maps to the code kFieldJournal + i. Unlike GetFieldCode, an unknown
  // letter gives 0.
  for (int i = 0; i < 4; ++i) {
    if (kSourcePartLetters[i] == letter && letter != 0) return kFieldJournal + i;
  }
  return 0;
}

// ---- Group codes ----

int GetGroupCodeText(const RecordBuffer& buffer, std::u16string& out) {
  uint16_t flags = RecordFlags(buffer);
  out.clear();
  // The code is 'K' or 'E' for the Japanese flag, then a group letter, then the deleted mark when
  // the link word is non-zero.
  out.push_back((flags & kRecordJapanese) ? u'K' : u'E');
  uint16_t groups = flags & kGroupNonJournalBits;
  char16_t letter = u'J';
  // A letter other than 'J' is chosen only when exactly one non-journal group bit is set. No bits,
  // or several, give 'J'.
  for (int g = 1; g < kGroupCount; ++g) {
    if (groups == (kGroupJournal << g)) letter = kGroupLetters[g];
  }
  out.push_back(letter);
  if (buffer.image[kWordLink] != 0) out += kDeletedMark;
  return static_cast<int>(out.size());
}

int GetGroupDisplayName(std::u16string_view code, std::u16string& out, const GroupNameTable* groups) {
  static const GroupNameTable kDefaults;
  const GroupNameTable& table = groups ? *groups : kDefaults;
  // An unknown or missing letter picks row 0. When several rows share a letter, the last one wins.
  int index = 0;
  if (code.size() >= 2) {
    char16_t letter = code[1];
    if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - 32);
    for (int g = 0; g < kGroupCount; ++g) {
      if (kGroupLetters[g] == letter) index = g;
    }
  }
  std::u16string_view name = table.names[static_cast<size_t>(index)];
  // For example, a user group held as "3:Reviews" shows as "Reviews". Japanese codes then get
  // "(J)".
  if (index >= 7) {  // user groups are held as "n:name"; the short form drops "n:"
    size_t colon = name.find(u':');
    if (colon != std::u16string_view::npos) name = name.substr(colon + 1);
  }
  out.assign(name);
  if (!code.empty() && (code[0] == u'K' || code[0] == u'k')) out += u"(J)";
  return static_cast<int>(out.size());
}

int SetGroupFromCodeText(RecordBuffer& buffer, std::u16string_view code) {
  uint16_t flags = 0;
  if (!code.empty() && (code[0] == u'K' || code[0] == u'k')) flags |= kRecordJapanese;
  if (code.size() >= 2) {
    char16_t letter = code[1];
    if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - 32);
    for (int g = 0; g < kGroupCount; ++g) {
      if (kGroupLetters[g] == letter) flags |= static_cast<uint16_t>(kGroupJournal << g);
    }
  }
  // The whole flag word is replaced, so flag bits not named by the code are cleared. The link word
  // is not touched; -1 only reports that the code ends in the deleted mark.
  buffer.image[kWordFlags] = flags;
  return (code.size() >= 2 && code.substr(2) == kDeletedMark) ? -1 : 0;
}

int FormatAppliesToRecord(int formatFlags, int recordFlags) {
  // A record with no non-journal group bit counts as a journal record. For example, flags holding
  // only the Japanese bit match a format whose groups include kGroupJournal, unless that format
  // excludes Japanese records.
  bool japanese = (recordFlags & kRecordJapanese) != 0;
  if ((formatFlags & kFormatNotJapanese) && japanese) return 0;
  if ((formatFlags & kFormatJapaneseOnly) && !japanese) return 0;
  int recordGroups = recordFlags & kGroupAllBits;
  if ((recordFlags & kGroupNonJournalBits) == 0) recordGroups |= kGroupJournal;
  return (formatFlags & recordGroups & kGroupAllBits) != 0 ? 1 : 0;
}

// ---- The Source and its parts ----

int SplitBracketPart(std::u16string_view text, std::u16string& out) {
  out.clear();
  // Takes the last '[' and its matching ']'. "Ann [Suppl [2]] 5" gives "Suppl [2]". An unclosed
  // bracket puts the rest of the text in `out` but returns 0.
  size_t open = text.rfind(u'[');
  if (open == std::u16string_view::npos) return 0;
  int depth = 0;
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == u'[') {
      ++depth;
    } else if (text[i] == u']') {
      if (depth == 0) {
        out.assign(text.substr(open + 1, i - open - 1));
        return static_cast<int>(out.size());
      }
      --depth;
    }
  }
  out.assign(text.substr(open + 1));
  return 0;
}

std::u16string_view CutBeforePosition(std::u16string_view text, size_t pos) {
  return pos == std::u16string_view::npos ? text : text.substr(0, std::min(pos, text.size()));
}

int ExtractVolumeOrIssue(std::u16string_view text, std::u16string& out, int part) {
  out.clear();
  // Splits on the last '(': "12(3)" gives volume "12" and issue "3". Without '(' the whole text is
  // the volume and the issue is empty. Only one trailing blank is removed.
  size_t open = text.rfind(u'(');
  std::u16string_view piece;
  if (open == std::u16string_view::npos) {
    if (part == kFieldVolume) piece = text;
  } else if (part == kFieldVolume) {
    piece = text.substr(0, open);
  } else {
    size_t close = text.find(u')', open + 1);
    if (close != std::u16string_view::npos) piece = text.substr(open + 1, close - open - 1);
  }
  if (!piece.empty() && piece.back() == u' ') piece.remove_suffix(1);
  out.assign(piece);
  return static_cast<int>(out.size());
}

namespace {
bool IsSourcePart(int part) {
  return part == kFieldJournal || part == kFieldVolume || part == kFieldIssue || part == kFieldPages ||
         part == kFieldLocation || part == kFieldBracket;
}
}  // namespace

void ParseSource(std::u16string_view source, const FieldSplitMarkers& markers, SourceParse& parse) {
  constexpr size_t npos = SourceParse::npos;
  std::u16string& text = parse.text;
  // Works on a copy cut to the Source capacity and without style tags. All positions saved in
  // `parse` refer to this copy or to `parse.rest`.
  text.assign(source.substr(0, std::min(source.size(), static_cast<size_t>(kFieldCapacity[kFieldSource]))));
  RemoveStyleTags(text);

  parse.sourceEnd = parse.fieldEnd = 0;
  parse.sourcePos = FindMarker(text, markers.source, &parse.sourceEnd);
  parse.fieldPos = FindMarker(text, markers.general, &parse.fieldEnd);

  // Journal, volume, issue and pages come only from the text before the general marker, with
  // bracket groups removed. The view then drops leading blanks and trailing blanks and periods;
  // viewStart and viewEnd record it inside `rest`.
  RemoveBracketGroups(CutBeforePosition(text, parse.fieldPos), parse.rest);
  const std::u16string_view rest = parse.rest;
  std::u16string_view view = SkipLeadingBlanks(rest);
  if (!view.empty() && view.back() == u' ') view.remove_suffix(1);
  while (!view.empty() && (view.back() == u' ' || view.back() == u'.')) view.remove_suffix(1);
  parse.viewStart = static_cast<size_t>(view.data() - rest.data());
  parse.viewEnd = parse.viewStart + view.size();

  // The last colon parts the pages from journal, volume and issue; the last blank
  // run before it (parenthesised groups skipped) parts the journal from the volume.
  const size_t colon = view.rfind(u':');
  // Example: "J Biol Chem 12(3): 45-50" has its colon at 17. Blank runs start at 1, 6 and 11, and
  // the last one (11 to 12) is kept. "(3)" is skipped whole, so the journal is "J Biol Chem", the
  // volume and issue come from "12(3)", and the pages are "45-50".
  const size_t scanEnd = colon == npos ? view.size() : colon;
  size_t runStart = npos, runEnd = 0;
  for (size_t i = 0; i < scanEnd;) {
    char16_t c = view[i];
    if (c == u'(') {
      size_t close = view.find(u')', i + 1);
      // A '(' without a ')' before the colon ends the scan, so blanks inside it are never taken as
      // the journal's end.
      i = (close == npos || close >= scanEnd) ? scanEnd : close + 1;
      continue;
    }
    if (IsBlankOrWide(c)) {
      size_t j = i;
      while (j < scanEnd && IsBlankOrWide(view[j])) ++j;
      if (j == colon) break;  // a blank right before the colon ends the scan
      runStart = i;
      runEnd = j;
      i = j;
      continue;
    }
    ++i;
  }
  parse.colon = colon;
  parse.runStart = runStart;
  parse.runEnd = runEnd;
}

int GetSourcePart(const SourceParse& parse, std::u16string& out, int part, int recordFlags) {
  constexpr size_t npos = SourceParse::npos;
  out.clear();
  if (!IsSourcePart(part)) return 0;
  const std::u16string_view text = parse.text;
  // Pages after the source marker come first and are taken even for groups marked as having no
  // pages. The part runs until the general marker.
  if (part == kFieldPages && parse.sourcePos != npos)
    return AssignMarkedPart(PartBetweenMarkers(text, parse.sourceEnd, parse.fieldPos), out);
  if (part == kFieldPages && (recordFlags & kGroupNoPagesBits)) return 0;
  if (part == kFieldLocation) {
    if (parse.fieldPos == npos) return 0;
    return AssignMarkedPart(PartBetweenMarkers(text, parse.fieldEnd, parse.sourcePos), out);
  }
  if (part == kFieldBracket) return SplitBracketPart(CutBeforePosition(text, parse.fieldPos), out);

  const std::u16string_view view =
      std::u16string_view(parse.rest).substr(parse.viewStart, parse.viewEnd - parse.viewStart);
  const size_t colon = parse.colon;
  const size_t scanEnd = colon == npos ? view.size() : colon;
  std::u16string_view piece;
  switch (part) {
    case kFieldJournal:
      if (parse.runStart != npos) piece = view.substr(0, parse.runStart);
      else piece = view.substr(0, scanEnd);
      if (piece.size() > kSourceTextMax) piece = piece.substr(0, kSourceTextMax);
      break;
    case kFieldPages:
      if (colon != npos) piece = SkipLeadingBlanks(view.substr(colon + 1));
      else if (parse.runStart != npos) piece = SkipLeadingBlanks(view.substr(parse.runEnd));
      if (piece.size() > kPagesMax) piece = piece.substr(0, kPagesMax);
      break;
    default: {  // volume and issue
      // Volume and issue exist only with a colon. They are taken from after the last blank run, or
      // from the view's start when there is none, up to the colon.
      if (colon == npos) return 0;
      size_t from = parse.runStart == npos ? colon : parse.runEnd;
      return ExtractVolumeOrIssue(view.substr(from, colon - from), out, part);
    }
  }
  out.assign(piece);
  return static_cast<int>(out.size());
}

int ExtractSourcePart(std::u16string_view source, std::u16string& out, int part, int recordFlags,
                      const FieldSplitMarkers& markers) {
  out.clear();
  if (!IsSourcePart(part)) return 0;
  // Parses the whole Source for a single part. Callers that need several parts can call
  // ParseSource once and GetSourcePart for each.
  SourceParse parse;
  ParseSource(source, markers, parse);
  return GetSourcePart(parse, out, part, recordFlags);
}

// ---- Exchange form ----

namespace {
// Byte offsets of the packed buffer after the image words. The start and capacity tables each take
// 4 bytes per field, which is 52 bytes between them.
constexpr int kOffScratch = 32768;
constexpr int kOffStart = 36864;
constexpr int kOffCapacity = 36916;
constexpr int kOffEnd = 36968;
constexpr int kOffLimit = 36972;
constexpr int kOffOverflowCount = 36976;
constexpr int kOffOverflowBlocks = 36980;
constexpr int kOffReserved = 37100;
constexpr int kOffRecordNumber = 37104;
constexpr int kOffChanged = 37108;

void StoreInt32(uint8_t* p, int32_t v) {
  // Little-endian, byte by byte, so the packed form does not depend on the host's byte order.
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
int32_t LoadInt32(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}
}  // namespace

void PackRecordBuffer(const RecordBuffer& buffer, std::span<uint8_t, kRecordBufferBytes> out) {
  uint8_t* p = out.data();
  // Every image word is packed little-endian, followed by the scratch bytes and then the tables.
  for (int w = 0; w < kImageWords; ++w) StoreInt16(p + 2 * w, buffer.image[w]);
  std::copy(buffer.scratch.begin(), buffer.scratch.end(), p + kOffScratch);
  for (int f = 0; f < kFieldCount; ++f) {
    StoreInt32(p + kOffStart + 4 * f, buffer.start[f]);
    StoreInt32(p + kOffCapacity + 4 * f, buffer.capacity[f]);
  }
  StoreInt32(p + kOffEnd, buffer.end);
  StoreInt32(p + kOffLimit, buffer.limit);
  StoreInt32(p + kOffOverflowCount, buffer.overflowCount);
  for (int i = 0; i < kMaxOverflowBlocks; ++i) StoreInt32(p + kOffOverflowBlocks + 4 * i, buffer.overflowBlocks[i]);
  StoreInt32(p + kOffReserved, buffer.reserved);
  StoreInt32(p + kOffRecordNumber, buffer.recordNumber);
  StoreInt32(p + kOffChanged, buffer.changed);
}

int UnpackRecordBuffer(std::span<const uint8_t, kRecordBufferBytes> in, RecordBuffer& buffer) {
  const uint8_t* p = in.data();
  for (int w = 0; w < kImageWords; ++w) buffer.image[w] = static_cast<char16_t>(LoadUint16(p + 2 * w));
  std::copy(p + kOffScratch, p + kOffScratch + kScratchBytes, buffer.scratch.begin());
  // Capacities and the text limit are set from the constants rather than read from the packed
  // bytes. Only the changed bits of real fields are kept.
  for (int f = 0; f < kFieldCount; ++f) buffer.capacity[f] = kFieldCapacity[f];
  buffer.limit = kImageTextLimitWord;
  buffer.reserved = LoadInt32(p + kOffReserved);
  buffer.recordNumber = LoadInt32(p + kOffRecordNumber);
  buffer.changed = LoadInt32(p + kOffChanged) & kAllFieldsChanged;
  buffer.overflowCount = LoadInt32(p + kOffOverflowCount);
  for (int i = 0; i < kMaxOverflowBlocks; ++i) buffer.overflowBlocks[i] = LoadInt32(p + kOffOverflowBlocks + 4 * i);
  // The positions are the sender's: re-derive them from the packed texts.
  bool ok = buffer.overflowCount >= 0 && buffer.overflowCount <= kMaxOverflowBlocks &&
            buffer.recordNumber >= 0 && buffer.recordNumber <= kMaxBlockNumber;
  // The packed texts are walked one after another from kWordPacked. Each field starts one word
  // past the previous terminator. A text that reaches the image's end, a bad overflow count or a
  // bad record number fails the whole buffer.
  int w = kWordPacked;
  for (int field : kPackedFields) {
    if (!ok || w >= kImageWords) {
      ok = false;
      break;
    }
    buffer.start[field] = w;
    int length = TextLengthAt(buffer, w, kImageWords);
    if (w + length >= kImageWords) ok = false;
    w += length + 1;
  }
  buffer.start[kFieldDate] = kWordDate;
  buffer.start[kFieldGroup] = kWordGroup;
  buffer.start[kFieldRemark] = kWordRemark;
  buffer.start[kFieldUid] = kWordUid;
  if (!ok) {
    // A failed buffer is left as an empty record with no changed bits, and -1 is returned.
    ClearRecordBuffer(buffer, 1);
    return -1;
  }
  // The end is derived from the Note rather than read from the packed value.
  UpdateRecordEnd(buffer);
  return 0;
}

}  // namespace qib
