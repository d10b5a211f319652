// Delete and restore of records, single and in bulk, and the recently-removed
// stack of partial-file mode.
#include "storage/deleterestore.h"

#include <algorithm>

#include "core/messageids.h"
#include "core/messages.h"
#include "storage/partialfile.h"
#include "storage/recordstore.h"
#include "storage/storedorder.h"

namespace qib {

namespace {

// Rule between the citation line and the keywords and comment in the restore preview text.
constexpr char16_t kPreviewRule[] = u"\r\n--------------------------------------------------\r\n";

// True when the list holds a partial file's records instead of the whole database; delete and
// restore then work on the list and the recently-removed stack and leave the main file's blocks
// alone.
bool PartialMode(const DatabaseState& state) { return (state.file.stateFlags & kDbPartialMode) != 0; }

// Clears the record's search marks, lowering each remembered search's hit count.
void ClearSearchMarks(DatabaseState& state, int record) {
  RecordList& list = state.list;
  // A number outside 1..capacity is ignored, so the marks array is read only within its room.
  if (record < 1 || record > list.capacity) return;
  uint16_t marks = list.marks[record];
  // Each set bit is a remembered search that counted this record, so the hook is told once per
  // bit: marks 0x0005 call it for slot 0 and slot 2.
  for (int slot = 0; slot < kSearchMarkSlots; ++slot)
    if ((marks & (1u << slot)) && state.hooks.searchHitRemoved) state.hooks.searchHitRemoved(slot);
  list.marks[record] = 0;
}

// Pushes onto the recently-removed stack; the oldest of 101 entries drops out.
void PushRemoved(RecordList& list, int record) {
  // Every entry moves one place toward the end and the last one falls off, so index 0 always holds
  // the newest record; the depth stops growing at kRemovedStackDepthMax.
  std::copy_backward(list.removed.begin(), list.removed.end() - 1, list.removed.end());
  list.removed[0] = static_cast<int16_t>(record);
  list.removedDepth = std::min(list.removedDepth + 1, kRemovedStackDepthMax);
}

// Takes n entries off the top of the stack.
void PopRemoved(RecordList& list, int n) {
  // Asking for more entries than the stack holds pops only those held: depth 3 and n 5 pop 3 and
  // zero the freed tail.
  n = std::clamp(n, 0, list.removedDepth);
  std::copy(list.removed.begin() + n, list.removed.end(), list.removed.begin());
  std::fill(list.removed.end() - n, list.removed.end(), int16_t{0});
  list.removedDepth -= n;
}

// Rewrites the partial file in list order after its list changed.
void RewritePartialList(WindowHandle owner, DatabaseState& state) {
  // The changed flag is set before the write and cleared only when the write returns 0, so a
  // failed write leaves the partial file marked as changed.
  state.file.changeFlags |= kDbPartialChanged;
  if (WritePartialFile(owner, state, state.file.partial, 1, false) == 0) state.file.changeFlags &= ~kDbPartialChanged;
}

// Takes the free-list head back: its order links are zeroed so that a stored order
// loaded later shows it after the ordered records. The record number or -1.
int ReclaimRecord(DatabaseState& state) {
  BlockFile& main = state.file.main;
  // No deleted record to take back when the free count is zero or below.
  if (main.header.freeCount <= 0) return -1;
  int record = ReclaimFreeListHead(main);
  if (record <= 0) return -1;
  WriteOrderLinks(main, record, 0, 0);
  return record;
}

// Reads a reclaimed record and gives it its index keys as a new record: 0, or the
// index upkeep's failure (-1 for a record that cannot be read).
int AddKeysOfRestored(DatabaseState& state, int record) {
  RecordBuffer& scratch = state.buffers->scratch;
  if (ReadRecord(state, scratch, record) < 0) return -1;
  // Marking every field changed makes the upkeep add all of the record's keys; min folds any
  // positive result into 0, so callers see 0 or a failure code.
  scratch.changed = kAllFieldsChanged;
  return std::min(UpdateRecordIndexes(state, scratch, nullptr, record, 1, true), 0);
}

// Builds "authors: title source,year", the rule, then the keywords and the comment, as shown to
// the user before a restore.
std::u16string MakePreviewText(const RecordBuffer& b) {
  std::u16string text;
  text += GetFieldText(b, kFieldAuthors);
  text += u": ";
  text += GetFieldText(b, kFieldTitle);
  text += u" ";
  text += GetFieldText(b, kFieldSource);
  text += u",";
  text += GetFieldText(b, kFieldYear);
  text += kPreviewRule;
  text += u"[Keywords] ";
  text += GetFieldText(b, kFieldKeywords);
  text += u"\n[Comment] ";
  text += GetFieldText(b, kFieldComment);
  return text;
}

}  // namespace

// Position is 1-based in the list. Marks and selections are cleared first in both modes; the
// record is read into the scratch buffer before its block is freed, so that its keys are still
// known for the index removal.
int DeleteRecord(WindowHandle owner, DatabaseState& state, int position) {
  RecordList& list = state.list;
  if (position < 1 || position > list.listLength) return -1;
  const int record = list.order[position];
  RemoveFromAllSelections(list, record);
  ClearSearchMarks(state, record);
  // In partial mode nothing on disk is freed: the record goes onto the recently-removed stack and
  // the partial file is rewritten.
  if (PartialMode(state)) {
    PushRemoved(list, record);
    RemoveListEntry(list, position);
    RewritePartialList(owner, state);
  } else {
    RecordBuffer& scratch = state.buffers->scratch;
    if (ReadRecord(state, scratch, record) == 0) {
      // The stored order is relinked before the block is freed; a failure returns -1 with the
      // block and list entry untouched.
      if (RelinkStoredSortOrder(state, position, 0) < 0) return -1;
      if (FreeBlock(state.file.main, record) == 0) {
        // An index failure is reported, but the record stays deleted and leaves the list.
        if (RemoveRecordIndexes(state, scratch, record) < 0) ShowMessage(owner, kMsgIndexDamaged, kMsgKindOk, 0);
        RemoveListEntry(list, position);
      }
    }
  }
  // Offered by the serial restore as its suggested count.
  state.recentlyDeleted = 1;
  return 0;
}

int DeleteSelectedRecords(WindowHandle owner, DatabaseState& state) {
  RecordList& list = state.list;
  // The list order is copied before the loop so that the list can be rebuilt in one pass from the
  // per-record removed flags, indexed by record number.
  std::vector<int> selected = SelectionInOrder(list);
  if (selected.empty()) return 0;
  const bool partial = PartialMode(state);
  std::vector<uint16_t> copy(list.order.begin() + 1, list.order.begin() + 1 + list.listLength);
  std::vector<uint8_t> removed(static_cast<size_t>(list.capacity) + 1, 0);
  state.recentlyDeleted = 0;
  bool indexTrouble = false;
  RecordBuffer& scratch = state.buffers->scratch;
  for (int record : selected) {
    ClearSearchMarks(state, record);
    // Other selections lose the record one by one; the current one is emptied wholesale after the
    // loop.
    for (int i = 0; i < list.selectionCount; ++i) {
      if (i == list.currentSelection) continue;
      SelectionRecord& other = list.selections[i];
      if (UnlinkFromChain(other.chain, record) && other.count > 0) --other.count;
    }
    if (partial) {
      removed[record] = 1;
      // In partial mode the record always leaves the list but is pushed, and counted as recently
      // deleted, only while the stack has room.
      if (list.removedDepth < kRemovedStackDepthMax) {
        PushRemoved(list, record);
        ++state.recentlyDeleted;
      }
      continue;
    }
    // A record that cannot be read or whose block cannot be freed stays in the list; a relink
    // failure stops the loop, and the records freed so far still leave the list below.
    if (ReadRecord(state, scratch, record) < 0) continue;
    int position = list.positions[record];
    if (position > 0 && RelinkStoredSortOrder(state, position, 1) < 0) break;
    if (FreeBlock(state.file.main, record) < 0) continue;
    removed[record] = 1;
    ++state.recentlyDeleted;
    if (RemoveRecordIndexes(state, scratch, record) < 0) indexTrouble = true;
  }
  if (indexTrouble) ShowMessage(owner, kMsgIndexDamaged, kMsgKindOk, 0);
  // Keeps the surviving records in their order and zeroes the tail: 5, 8, 2 with 8 removed becomes
  // 5, 2 with position 3 set to 0.
  int length = 0;
  for (uint16_t record : copy)
    if (!removed[record]) list.order[++length] = record;
  for (int p = length + 1; p <= list.listLength; ++p) list.order[p] = 0;
  list.listLength = length;
  RebuildListPositions(list);
  // The current selection's chain becomes empty: all zeros and the end mark at its head.
  std::vector<int16_t>& chain = list.CurrentChain();
  std::fill(chain.begin(), chain.end(), int16_t{0});
  if (!chain.empty()) chain[0] = kChainEnd;
  list.selectedCount = 0;
  list.selections[list.currentSelection].count = 0;
  if (partial) RewritePartialList(owner, state);
  return 0;
}

int InsertRecordIntoList(WindowHandle owner, DatabaseState& state, int position, int recordNumber, int insert) {
  RecordList& list = state.list;
  // Only partial mode takes a record in; it must exist in the database and not already have a list
  // position.
  if (!PartialMode(state)) return -1;
  if (recordNumber < 1 || recordNumber > list.recordTotal || recordNumber > list.capacity) {
    ShowMessage(owner, kMsgBadNumber, kMsgKindOk, 0);
    return -1;
  }
  if (list.positions[recordNumber] != 0) {
    ShowMessage(owner, kMsgRecordInPartialFile, kMsgKindOk, 0);
    return -1;
  }
  // A record on the removed stack is taken off it, so a later restore cannot add it a second time.
  for (int i = 0; i < list.removedDepth; ++i) {
    if (list.removed[i] != recordNumber) continue;
    std::copy(list.removed.begin() + i + 1, list.removed.end(), list.removed.begin() + i);
    list.removed.back() = 0;
    --list.removedDepth;
    break;
  }
  // insert 1 places it at `position`; anything else appends it after the last entry.
  if (InsertListEntry(list, insert == 1 ? position : list.listLength + 1, recordNumber) < 0) return -1;
  state.file.changeFlags |= kDbPartialChanged;
  return 0;
}

int GetRestoreCandidate(const DatabaseState& state) {
  // Partial mode restores the newest stack entry; otherwise the free-list head; 0 when there is
  // none.
  if (PartialMode(state) && state.list.removedDepth > 0) return state.list.removed[0];
  if (PartialMode(state)) return 0;
  const BlockFileHeader& header = state.file.main.header;
  return header.freeCount > 0 && header.freeHead > 0 ? header.freeHead : 0;
}

int RestoreDeletedRecord(WindowHandle owner, DatabaseState& state, int position, const RestoreRecordDialog& dialog) {
  RecordList& list = state.list;
  const bool partial = PartialMode(state);
  RecordBuffer& scratch = state.buffers->scratch;
  for (;;) {
    int candidates = partial ? list.removedDepth : state.file.main.header.freeCount;
    int candidate = GetRestoreCandidate(state);
    if (candidates <= 0 || candidate <= 0) return -1;
    if (ReadRecord(state, scratch, candidate) < 0) return -1;
    RestorePreview preview;
    preview.recordNumber = candidate;
    preview.text = MakePreviewText(scratch);
    preview.nextEnabled = candidates > 1;
    int answer = dialog ? dialog(preview) : 0;
    // Next moves the shown record to the bottom of the used stack (7, 4, 9 becomes 4, 9, 7) or
    // rotates the free list on disk, so the next candidate comes to the top.
    if (answer == kRestoreNext) {
      if (candidates < 2) continue;  // a single candidate stays where it is
      if (partial) {
        int top = list.removed[0];
        std::copy(list.removed.begin() + 1, list.removed.begin() + list.removedDepth, list.removed.begin());
        list.removed[list.removedDepth - 1] = static_cast<int16_t>(top);
      } else if (RotateFreeList(state.file.main) < 0) {
        return -1;
      }
      continue;
    }
    if (answer != kRestoreExecute) return -1;
    break;
  }
  // The restored record is the one last shown, since both modes take the top of the stack or the
  // free-list head that the preview read.
  if (partial) {
    int record = list.removed[0];
    PopRemoved(list, 1);
    if (InsertListEntry(list, position, record) < 0) return -1;
    RewritePartialList(owner, state);
  } else {
    int record = ReclaimRecord(state);
    if (record <= 0) return -1;
    if (InsertListEntry(list, position, record) < 0) return -1;
    BeginIndexUpkeepRun(state);
    ReportIndexUpkeepFailure(owner, state, AddKeysOfRestored(state, record));
  }
  state.recentlyDeleted = 0;
  return 0;
}

int RestoreRecentRecords(WindowHandle owner, DatabaseState& state, const RestoreSerialDialog& dialog) {
  RecordList& list = state.list;
  const bool partial = PartialMode(state);
  int deleted = partial ? list.removedDepth : state.file.main.header.freeCount;
  // The dialog gets the number that can come back and the last delete's count, and answers how
  // many to restore; below 0 cancels, and more than can come back counts as 0.
  int n = dialog ? dialog(deleted, state.recentlyDeleted) : -1;
  if (n < 0) return -1;
  if (n > deleted) n = 0;
  if (partial) n = std::min(n, kRemovedStackDepthMax);
  if (n == 0) return -1;
  if (partial) {
    // The newest entries are appended first while the list has room; all n are then popped.
    for (int i = 0; i < n && list.listLength < list.capacity; ++i) list.order[++list.listLength] = list.removed[i];
    PopRemoved(list, n);
    RebuildListPositions(list);
    RewritePartialList(owner, state);
  } else {
    // One message for the whole restore: the index found full, and the index
    // damaged, each at most once.
    BeginIndexUpkeepRun(state);
    bool full = false, damaged = false;
    for (int i = 0; i < n; ++i) {
      // Each pass takes the current free-list head, stopping at the first that cannot be
      // reclaimed.
      int record = ReclaimRecord(state);
      if (record <= 0) break;
      if (list.listLength < list.capacity) list.order[++list.listLength] = static_cast<uint16_t>(record);
      int r = AddKeysOfRestored(state, record);
      // A full index is kept apart from other failures so that each message appears at most once
      // after the loop.
      if (r == kIndexUpkeepFull) full = true;
      else if (r < 0) damaged = true;
    }
    RebuildListPositions(list);
    if (full) ReportIndexUpkeepFailure(owner, state, kIndexUpkeepFull);
    if (damaged) ShowMessage(owner, kMsgIndexDamaged, kMsgKindOk, 0);
  }
  state.recentlyDeleted = 0;
  return 0;
}

}  // namespace qib
