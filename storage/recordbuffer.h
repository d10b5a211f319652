// The record image, the in-memory RecordBuffer and the field layer through which
// every other module sets and reads record fields: the storing rules, the group
// code, and the split of the Source into journal, volume, issue, pages, location
// and bracketed part.
//
// Record image (16-bit words, little-endian on disk; main-file block N holds the
// first block-size bytes of record N's image):
//   0      free-list link while deleted, 0 while live
//   1, 2   previous and next record of the stored order (0 none)
//   3      reserved 0
//   4      record flags: 0x0001 Japanese, group bits 0x0002..0x0400 (storage/fields.h)
//   5      overflow flags: 0 when all fits the main block; else 1 << (k + 1) for
//          Title..Note (k = 0..7) starting beyond it, and 0x0080 when the text ends beyond it
//   6      first overflow block (0 none)
//   7..14  start words of Title, Source, Year, Keywords, Comment, List, Memo, Note
//   15..23 Date (8 characters + terminator)
//   24..26 Group slot, always 0
//   27..39 Remark (12 + terminator)
//   40..55 UID (15 + terminator)
//   56..   Authors, Title, Source, Year, Keywords, Comment, List, Memo, Note, each
//          ending in a zero word, no gaps; zeros after Note. Text ends at word 16384.
//
// RecordBuffer as sent between instances (37,112 bytes, little-endian):
//   0..32767      record image
//   32768..36863  overflow-block scratch
//   36864..36915  13 x int32 start word of each field, in field-code order
//   36916..36967  13 x int32 capacity of each field
//   36968         int32 end of text (word just after Note's terminator)
//   36972         int32 limit (word of image byte 32766)
//   36976         int32 overflow block count
//   36980..37099  30 x int32 overflow blocks in chain order
//   37100         int32 reserved
//   37104         int32 record number (0 = new)
//   37108         int32 changed-fields mask (bit i = field i)
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "storage/fields.h"
#include "core/splitmarkers.h"
#include "storage/storageconst.h"

namespace qib {

// ---- Record image word positions ----
constexpr int kWordLink = 0;           // free-list link
constexpr int kWordPrevious = 1;       // stored order: previous record
constexpr int kWordNext = 2;           // stored order: next record
constexpr int kWordReserved = 3;       // 0
constexpr int kWordFlags = 4;          // record flags
constexpr int kWordOverflowFlags = 5;  // overflow flags
constexpr int kWordFirstOverflow = 6;  // first overflow block
constexpr int kWordStartTable = 7;     // 7..14: start words of Title .. Note
constexpr int kWordDate = 15;          // Date slot
constexpr int kWordGroup = 24;         // Group slot (always zero)
constexpr int kWordRemark = 27;        // Remark slot
constexpr int kWordUid = 40;           // UID slot
constexpr int kWordPacked = 56;        // first packed field (Authors)
constexpr int kImageTextLimitWord = kImageTextLimitByte / 2;  // limit entry of a buffer
constexpr uint16_t kOverflowTextBeyond = 0x0080;  // text ends beyond the main block

// Overflow flag of the k-th start-table field (k = 0 Title .. 7 Note): 1 << (k + 1).
constexpr uint16_t OverflowStartBit(int k) { return static_cast<uint16_t>(1u << (k + 1)); }

// Packed fields in storage order.
inline constexpr int kPackedFields[9] = {kFieldAuthors, kFieldTitle, kFieldSource, kFieldYear,
                                         kFieldKeywords, kFieldComment, kFieldList, kFieldMemo,
                                         kFieldNote};
// Fields whose start words image words 7..14 hold, in that order.
inline constexpr int kStartTableFields[8] = {kFieldTitle, kFieldSource, kFieldYear, kFieldKeywords,
                                             kFieldComment, kFieldList, kFieldMemo, kFieldNote};
// Start words of an empty record, in field-code order.
inline constexpr int kDefaultStartWords[kFieldCount] = {15, 56, 57, 58, 59, 60, 61, 62,
                                                        24, 27, 63, 64, 40};

// Copy modes of GetRecordField.
constexpr int kCopyBounded = 0;     // at most bound - 1 units and a terminator
constexpr int kCopyPadRight = 1;    // left-justified, blank-filled to exactly bound units
constexpr int kCopyPadLeft = 2;     // right-justified in exactly bound units

// One record in memory. The image is kept as UTF-16 units: words 0..14 are numbers
// (read them with ImageWord), the rest is text.
struct RecordBuffer {
  std::array<char16_t, kImageWords> image{};
  std::array<uint8_t, kScratchBytes> scratch{};
  std::array<int32_t, kFieldCount> start{};     // start word of each field
  std::array<int32_t, kFieldCount> capacity{};  // capacity of each field
  int32_t end = 0;                 // word just after Note's terminator
  int32_t limit = 0;               // word of image byte 32766
  int32_t overflowCount = 0;       // overflow blocks the record occupies
  std::array<int32_t, kMaxOverflowBlocks> overflowBlocks{};  // in chain order
  int32_t reserved = 0;
  int32_t recordNumber = 0;        // 0 = a new record not yet stored
  int32_t changed = 0;             // bit i = field i changed
};

// Image word w as a number (w < 16384).
inline uint16_t ImageWord(const RecordBuffer& buffer, int w) { return buffer.image[w]; }
inline void SetImageWord(RecordBuffer& buffer, int w, uint16_t value) { buffer.image[w] = value; }
inline uint16_t RecordFlags(const RecordBuffer& buffer) { return buffer.image[kWordFlags]; }
inline bool IsJapaneseRecord(const RecordBuffer& buffer) {
  return (buffer.image[kWordFlags] & kRecordJapanese) != 0;
}

// Sets the default start words and capacities, the limit, the end of text, image
// words 7..14, no overflow blocks, and today's date in the Date slot. Leaves the
// record number and the changed mask alone.
void InitRecordBuffer(RecordBuffer& buffer);
// Zeroes the image, sets the record number to 0, runs InitRecordBuffer, and clears
// the changed mask when clearMask is 1.
void ClearRecordBuffer(RecordBuffer& buffer, int clearMask);
// ClearRecordBuffer without the zeroing, for a buffer whose image nothing has
// written since its last clear: the same buffer for far less work.
void RestartClearedRecordBuffer(RecordBuffer& buffer, int clearMask);
// Sets the end of text just after Note's terminator; returns Note's length.
int UpdateRecordEnd(RecordBuffer& buffer);

// The stored text of field 0..12 (Group gives an empty text): a view into the
// image, valid until the buffer changes. Empty for any other code.
std::u16string_view GetFieldText(const RecordBuffer& buffer, int field);

// Stores a field. `text` is changed in place: cut to the capacity, or trailing
// blanks and '|' removed, Source wide spaces and U+FF70 converted. When the result
// equals oldText nothing is stored. Otherwise the field's changed bit is set and
// the field rule applies (Date slashes, Authors' Japanese bit, List rules, the
// fixed slots); a packed field is replaced in place and the later fields move.
// Returns 1 when the Authors field was set and the record is Japanese, or when the
// text is unchanged, the field is Authors and the record is Japanese; else 0.
int SetRecordField(RecordBuffer& buffer, std::u16string& text, std::u16string_view oldText, int field);
// The same with the field's current text as the old text.
int SetRecordField(RecordBuffer& buffer, std::u16string_view text, int field);

// Group names by group index 0..9 ("Journal" .. "Letter", then "1:name", "2:name",
// "3:name"; empty when the user group has no name). The record window owns the
// live table; the defaults hold the built-in names and no user groups.
struct GroupNameTable {
  std::array<std::u16string, kGroupCount> names = {
      u"Journal", u"Review", u"Chapter", u"Book", u"Abstract", u"Presentation", u"Letter",
      u"", u"", u""};
};

// Copies one field out and returns the count by which the output advances: for
// copy mode 0 the units copied plus one (CopyText), for modes 1 and 2 the bound.
// `out` must hold bound units. Date always uses bound 9. Field 8 writes the group's
// display name, fields 13..16, 19 and 20 the derived parts of the Source. List of
// a non-Japanese record: the Authors, cut to the bound and passed through the ANSI
// code page; of a Japanese record the List, with cutJ ended before a "(J)" at the
// third character or later. Any other code writes an empty text.
int GetRecordField(const RecordBuffer& buffer, int field, char16_t* out, int bound, int copyMode,
                   int cutJ, const FieldSplitMarkers& markers, const GroupNameTable* groups = nullptr);
// The whole field as a string (copy mode 0 with the field's capacity as bound,
// 400 for the derived parts and the group name).
std::u16string GetRecordFieldText(const RecordBuffer& buffer, int field, const FieldSplitMarkers& markers,
                                  int cutJ = 0, const GroupNameTable* groups = nullptr);

// The letter of field 0..12, a blank otherwise.
char16_t GetFieldLetter(int field);
// 0..12 for a letter of "DATSYKCLGRMNU" in either case, -1 otherwise.
int GetFieldCode(char16_t letter);
// 13..16 for J, V, I, P in either case, 0 otherwise.
int GetSourcePartCode(char16_t letter);

// The two-letter group code (K or E, then J R C B A P L 1 2 3), with "[deleted]"
// appended when image word 0 is not 0. Returns its length.
int GetGroupCodeText(const RecordBuffer& buffer, std::u16string& out);
// The display name of the group the code's second letter names (J when absent),
// short form (user groups without their "n:" prefix), "(J)" appended for K.
// Returns the length.
int GetGroupDisplayName(std::u16string_view code, std::u16string& out, const GroupNameTable* groups = nullptr);
// Sets the record flags word from a code text: Japanese bit for a first letter K,
// one group bit from the second letter. -1 when the text after the two letters is
// exactly "[deleted]", else 0.
int SetGroupFromCodeText(RecordBuffer& buffer, std::u16string_view code);
// Whether a format with the given flags applies to a record with the given flags:
// 0 or 1.
int FormatAppliesToRecord(int formatFlags, int recordFlags);

// Writes the derived part (13..16, 19, 20) of a Source text into `out` and returns
// its length (for part 20 without a closing "]", the rest of the text is written
// and 0 returned). recordFlags are the record's flags word (groups C, B, P, L have
// no pages without the source marker). Any other part writes an empty text.
int ExtractSourcePart(std::u16string_view source, std::u16string& out, int part, int recordFlags,
                      const FieldSplitMarkers& markers);

// A Source split once for any number of its derived parts: ParseSource fills it,
// GetSourcePart reads one part out of it exactly as ExtractSourcePart gives that
// part. A caller that parses many Sources keeps one, so its texts' room is reused.
struct SourceParse {
  static constexpr size_t npos = std::u16string::npos;
  std::u16string text;                   // the Source, at most its capacity, style tags removed
  std::u16string rest;                   // text before the field marker, bracketed groups removed
  size_t sourcePos = npos, sourceEnd = 0;  // the source marker in text
  size_t fieldPos = npos, fieldEnd = 0;    // the field marker in text
  size_t viewStart = 0, viewEnd = 0;     // rest without its outer blanks and final full stops
  size_t colon = npos;                   // the last colon, in the view
  size_t runStart = npos, runEnd = 0;    // the blank run that parts the journal from the volume
};
void ParseSource(std::u16string_view source, const FieldSplitMarkers& markers, SourceParse& parse);
int GetSourcePart(const SourceParse& parse, std::u16string& out, int part, int recordFlags);

// Steps of ExtractSourcePart, exposed for the importers' source tools.
// The text inside the last "[" and its matching "]" (nested brackets counted);
// returns its length, 0 when there is no "]" (out then holds the rest of the text).
int SplitBracketPart(std::u16string_view text, std::u16string& out);
// The text up to (not including) position pos, or the whole text when pos is npos.
std::u16string_view CutBeforePosition(std::u16string_view text, size_t pos);
// The volume (part 14) or issue (part 15) of the text between the journal and the
// last colon. Returns the length.
int ExtractVolumeOrIssue(std::u16string_view text, std::u16string& out, int part);

// The buffer in its 37,112-byte exchange form.
void PackRecordBuffer(const RecordBuffer& buffer, std::span<uint8_t, kRecordBufferBytes> out);
// Reads a buffer received from another instance. Every start word is checked
// against the image and the packed order, the capacities reset to the table, and
// the end of text and limit re-derived. 0, or -1 for an inconsistent buffer
// (the target is then cleared to an empty record).
int UnpackRecordBuffer(std::span<const uint8_t, kRecordBufferBytes> in, RecordBuffer& buffer);

}  // namespace qib
