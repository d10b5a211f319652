// Sorting a stretch of record ids by up to three keys of the 22-row sort key
// table. Each record's keys are built once into a flat key record; the records
// are sorted in chunks of 16384 / n records (quicksort per chunk, in place) and
// the sorted chunks are merged. A blank first key sorts last whatever the direction.
//
// Key record: n units as the chunk size counts it, n = sum of the three working
// lengths + 6 (the record id, three terminators, one spare unit), held to 138 by
// shortening the longest keys; each key is at most its working length. A key
// after a "- (Nothing)" key stays empty.
//
// In memory a key record holds only what its keys need, packed: the record id
// (int32, low unit first), a header of what the comparisons need (the length of
// each key, whether key 1 is blank, where keys 2 and 3 start in the primary area
// and that area's length), the primary collation key of each key
// (CollationPrimaryKey), zero-terminated one after the other and zero-filled to a
// multiple of 4 units, then the key texts, each zero-terminated, one after the
// other. A record takes its own length (BuildSortKeys returns it), never more than
// the layout's stride, so the key area of a sort is as large as its keys.
//
// The first key whose primary keys differ is ordered by them alone, found 4 units
// at a time; keys before it with equal primary keys and different texts go through
// the full text comparison. Every comparison gives the result the text
// comparisons give, so the order is the same to the last tie.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "storage/sortstate.h"
#include "core/splitmarkers.h"
#include "platform/messagebox.h"
#include "retrieval/retrievalconst.h"

namespace qib {

struct DatabaseState;
struct RecordBuffer;
struct GroupNameTable;
class ProgressWindow;

// One row of the sort key table.
struct SortKeyRow {
  const char16_t* name = u"";
  int16_t field = -1;         // field code (derived fields included), -1 none
  int16_t mode = 0;           // kSortModeFirst, kSortModeWhole, kSortModeNumber, kSortModeLast
  int16_t length = 0;         // key length
  int16_t workingLength = 0;  // length for the sort in hand (reset to `length` by every sort)
};

// The 22 sort keys: rows 0..12 are offered in the sort dialogs in this order,
// 13..21 serve other callers (citation formats).
struct SortKeyTable {
  std::array<SortKeyRow, kSortKeyRows> rows;
  SortKeyTable();  // the rows with their starting working lengths (row 15: 32)
};

// The key layout of one sort, from the SortState's rows and the working lengths.
struct SortKeyLayout {
  int keyCount = 0;                // keys built: up to (not including) the first "- (Nothing)"
  std::array<int, 3> rows{};       // key rows
  std::array<int, 3> working{};    // working length of each key
  int units = 0;                   // n, the units one key record counts for the chunk size
  int caseSensitive = 0;
  int reverseBits = 0;
  int primaryUnits = 0;  // the most units a record's primary area takes (a multiple of 4)
  int stride = 0;        // the most units a key record takes
};

// Reads record `id` of another open database (id >= 65536: slot x 65536 + number)
// into the buffer: 0, or negative when it cannot be read.
using SortRecordReader = std::function<int(int32_t id, RecordBuffer& buffer)>;

struct SortOptions {
  // With a progress window: "%d%%" per chunk and "100%" at the end, and the sort
  // keys are written to section SortMethod of `settingsFile` after a success.
  ProgressWindow* progress = nullptr;
  // A failed sort puts the list back in record order (outside partial-file mode).
  bool restoreOnFailure = false;
  SortRecordReader readForeign;              // none: such ids fail to read
  const GroupNameTable* groups = nullptr;    // group names of the Group key (none: built-in)
  std::u16string settingsFile;               // the settings file (empty: none written)
};

// Resets every working length to its length, lays out the keys of `state` and
// shortens the longest keys (60, 58, ... by 2) until n <= 138. Returns n, or -1
// when a key row lies outside the table.
int PrepareSortKeys(const SortState& state, SortKeyTable& table, SortKeyLayout& layout);

// Where a packed key record keeps its header (after the two units of the id) and its
// primary area (on a group of 4 units), in units from the record's start. The
// header's units: the three key lengths, the flags, where keys 2 and 3 start in the
// primary area, and the area's length.
constexpr int kSortKeyHeaderStart = 2;
constexpr int kSortKeyPrimaryStart = 12;

// Fills one key record and its comparison keys from the record in `buffer`, with
// `id` as its record id, at `keyRecord` (room for layout.stride units). Returns the
// units the record takes, a multiple of 4; only those are written.
int BuildSortKeys(char16_t* keyRecord, int32_t id, const RecordBuffer& buffer, const SortKeyLayout& layout,
                  const SortKeyTable& table, const FieldSplitMarkers& markers,
                  const GroupNameTable* groups = nullptr);
// The record id of a key record.
int32_t SortKeyRecordId(const char16_t* keyRecord);
// Key `key` (0..2) of a key record, zero-terminated right after the view (a key
// not built is empty).
std::u16string_view SortKeyText(const char16_t* keyRecord, int key);

// The blank test on two first keys: 1 when at least one is blank (only blanks or
// empty) and `result` is decided (both blank 0, only B -1, only A +1), else 0.
int CompareBlankKeys(const char16_t* firstKeyA, const char16_t* firstKeyB, int* result);
// Compare two key records built by BuildSortKeys with `layout` (case-sensitive or
// ignoring case): blank test on key 1, then keys 1, 2, 3 (those built), each
// negated by its reverse bit; the layout's case flag is not consulted.
int CompareSortKeysCase(const char16_t* keyA, const char16_t* keyB, const SortKeyLayout& layout);
int CompareSortKeysNoCase(const char16_t* keyA, const char16_t* keyB, const SortKeyLayout& layout);
// Hoare quicksort of key-record pointers keys[low..high] (not stable).
void QuickSortKeysCase(const char16_t** keys, int low, int high, const SortKeyLayout& layout);
void QuickSortKeysNoCase(const char16_t** keys, int low, int high, const SortKeyLayout& layout);

// The stretch of an id array a sort orders, first .. last inclusive. It has no
// default: every caller names the range it sorts, so a sort never runs on a range
// left over from another list.
struct SortRange {
  SortRange(int firstPosition, int lastPosition) : first(firstPosition), last(lastPosition) {}
  int first;
  int last;
};

// Sorts ids[range.first .. range.last] in place by the state's keys, case flag and
// reverse bits; the range is recorded in the state's first and last positions. Ids
// below 65536 are records of `database`, read into `scratch`; others go through
// options.readForeign. Returns 0; -1 refused (a range that is not first < last
// inside the array and within 16 bits: message 79; a key row outside the table:
// message 13; more than 256 chunks or no memory: message 0); -2 a record read
// failed (message 3); -3 the merge failed. A failure shows message 82, with
// restoreOnFailure lists the live records in record order (outside partial-file
// mode) and shows message 78; the ids stay as they were and the sorted flag is
// cleared. A success sets the sorted flag and, in partial-file mode, marks the
// partial list changed.
int SortRecordList(WindowHandle owner, DatabaseState& database, RecordBuffer& scratch, std::span<int32_t> ids,
                   SortRange range, SortState& state, SortKeyTable& table, const SortOptions& options);

// The list sort of the sort commands, with the database's own SortState
// (database.order.sort): the list order is sorted over the range the sort dialog
// put into that state (its first and last positions) behind a progress
// window (message 76) with restore-on-failure; on success it goes back into the
// list, the positions are rebuilt and the order is stored when auto-save is on. A
// failed sort is never stored. Returns SortRecordList's result (-1 also when the
// progress window cannot be opened; options.progress is not used).
int RunInteractiveSort(WindowHandle owner, DatabaseState& database, RecordBuffer& scratch, SortKeyTable& table,
                       const SortOptions& options);

// Orders array[first .. last] (16-bit record numbers) ascending: the record-number
// order of a partial file.
void SortRecordNumbers(uint16_t* array, int first, int last);

}  // namespace qib
