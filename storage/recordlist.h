// The record list of an open database: the display order of the records, each
// record's list position, the search marks of the 16 remembered searches, the
// selection records A to D, and the stack of records taken off a partial list.
//
// Every array holds capacity + 1 entries (entry 0 unused by the order and the
// positions). The capacity is the record count plus 400 when a database opens, and
// grows by 400 at a time up to the main file's maximum.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace qib {

constexpr int kListGrowth = 400;             // entries added at allocation and at each growth
constexpr int kRemovedStackSize = 101;       // room of the recently-removed stack
constexpr int kRemovedStackDepthMax = 100;   // deepest the recently-removed stack gets
constexpr int kMaxSelectionRecords = 4;      // selection records A to D
constexpr int kDefaultSelectionRecords = 2;  // default of SelectBufferNumber
constexpr int kSearchMarkSlots = 16;         // remembered searches, one mark bit each
constexpr int16_t kChainEnd = -1;            // last record of a selection chain / empty chain
constexpr int kMaxListEntries = 32767;       // record numbers are 16-bit signed on disk

// One selection record: its letter (a one-letter text), its chain and its count.
// chain[0] is the first selected record (-1 when none), chain[r] the record
// selected after r (-1 the last), 0 when r is not selected.
struct SelectionRecord {
  char16_t letter[2] = {u'A', 0};
  std::vector<int16_t> chain;
  int32_t count = 0;
};

struct RecordList {
  std::vector<uint16_t> order;      // list position -> record number
  std::vector<uint16_t> positions;  // record number -> list position (0 = not listed)
  std::vector<uint16_t> marks;      // record number -> search mark bits
  std::array<int16_t, kRemovedStackSize> removed{};  // records off a partial list, newest first
  int32_t recordTotal = 0;          // the main header's blocks in use
  int32_t listLength = 0;
  int32_t capacity = 0;             // entries the arrays hold (beyond entry 0)
  int32_t maxOverflowBlocks = 0;    // overflow blocks one record may take
  int32_t stampNewRecords = 1;      // 1: new records get today's date
  int32_t mainBlockSize = 0;
  int32_t selectedCount = 0;        // count of the current selection record
  int32_t removedDepth = 0;         // entries on the recently-removed stack
  int32_t selectionCount = kDefaultSelectionRecords;  // selection records in use (1..4)
  int32_t currentSelection = 0;     // index of the current selection record
  std::array<SelectionRecord, kMaxSelectionRecords> selections;

  std::vector<int16_t>& CurrentChain() { return selections[currentSelection].chain; }
  const std::vector<int16_t>& CurrentChain() const { return selections[currentSelection].chain; }
};

// Allocates the arrays for min(recordCount, maximum - 400) + 400 entries (never
// more than kMaxListEntries), zero-filled, each chain empty; returns the capacity,
// or 0 when memory is short (the list is then empty).
int AllocateRecordList(RecordList& list, int recordCount, int maximum);
// Grows every array by 400 entries, never past `maximum`; contents kept. 0, or -1
// when the capacity already is the maximum or memory is short (old arrays kept).
int GrowRecordList(RecordList& list, int maximum);
// Grows the arrays to hold at least `entries` (at most kMaxListEntries) whatever the
// file's maximum; used when a repair finds more blocks than the list was made for.
int EnsureRecordListCapacity(RecordList& list, int entries);
// Makes one more selection record with letter 'A' + index and an empty chain.
int AddSelectionBuffer(RecordList& list, int index);
void FreeRecordList(RecordList& list);
// Every position 0 .. record total becomes 0, then each listed record gets its position.
void RebuildListPositions(RecordList& list);
// The list order becomes 1, 2, ... list length (record order).
void ResetListOrder(RecordList& list);
// Empties every selection chain (entry 0 = -1, others 0) and zeroes the counts.
void ClearSelectionRecords(RecordList& list);
// True when the position is 1 or more and the mask is 0 or the listed record's marks
// share a bit with it.
bool IsListEntryMarked(const RecordList& list, int position, uint16_t mask);

// The list position of the selected record that follows the one at list
// position `position` in selection order (0: the first selected record); a
// selected record that is not listed is passed over. -1 at the end.
int NextSelectedPosition(const RecordList& list, int position);

// ---- Chain helpers used by delete, restore and the partial files ----

// True when the record is in the chain.
bool IsInChain(const std::vector<int16_t>& chain, int record);
// The last record of the chain, 0 when the chain is empty (the entry to link after).
int FindChainTail(const std::vector<int16_t>& chain);
// Appends the record after `tail` (0 = empty chain); returns the new tail.
int AppendToChain(std::vector<int16_t>& chain, int tail, int record);
// Unlinks the record (its predecessor takes over its link); 1 when it was in the chain.
int UnlinkFromChain(std::vector<int16_t>& chain, int record);
// Takes the record out of every selection record it is in, lowering each count
// (the current one's through the list's selected count).
void RemoveFromAllSelections(RecordList& list, int record);
// Removes the list entry at a position (later entries move up), shortens the list
// and rebuilds the positions.
void RemoveListEntry(RecordList& list, int position);
// Inserts a record at a position 1 .. length + 1 (later entries move down),
// lengthens the list and rebuilds the positions; -1 when the list is full.
int InsertListEntry(RecordList& list, int position, int record);

}  // namespace qib
