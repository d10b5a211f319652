// The record list: allocation and growth of its arrays, list order and positions,
// and the selection-chain primitives that delete, restore and partial files use.
#include "storage/recordlist.h"

#include <algorithm>
#include <new>

namespace qib {

namespace {

// Clears the chain to the empty form (head -1, every other entry 0); an unallocated chain of an
// unused selection record stays unallocated.
void EmptyChain(std::vector<int16_t>& chain) {
  std::fill(chain.begin(), chain.end(), int16_t{0});
  if (!chain.empty()) chain[0] = kChainEnd;
}

// Resizes every array to entries + 1, keeping contents; false when memory is short
// (the arrays are then as they were).
bool ResizeArrays(RecordList& list, int entries) {
  // The new arrays are built as copies and swapped in only after every copy and resize has
  // succeeded, so a bad_alloc midway leaves the list's arrays and capacity untouched.
  try {
    std::vector<uint16_t> order(list.order), positions(list.positions), marks(list.marks);
    order.resize(entries + 1, 0);
    positions.resize(entries + 1, 0);
    marks.resize(entries + 1, 0);
    std::array<std::vector<int16_t>, kMaxSelectionRecords> chains;
    for (int i = 0; i < kMaxSelectionRecords; ++i) {
      // An unused selection record keeps its empty chain, and the swap below skips it.
      if (list.selections[i].chain.empty()) continue;
      chains[i] = list.selections[i].chain;
      chains[i].resize(entries + 1, 0);
    }
    list.order.swap(order);
    list.positions.swap(positions);
    list.marks.swap(marks);
    for (int i = 0; i < kMaxSelectionRecords; ++i)
      if (!chains[i].empty()) list.selections[i].chain.swap(chains[i]);
    list.capacity = entries;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

int AllocateRecordList(RecordList& list, int recordCount, int maximum) {
  FreeRecordList(list);
  int n = std::max(0, recordCount);
  // The record count is capped so that count plus the growth step stays within the maximum: with
  // 1000 records and maximum 5000 the capacity is 1400; with maximum 1200 it is min(1000, 800) +
  // 400 = 1200.
  n = std::min(n, std::max(0, maximum - kListGrowth));
  int capacity = std::min(n + kListGrowth, kMaxListEntries);
  try {
    list.order.assign(capacity + 1, 0);
    list.positions.assign(capacity + 1, 0);
    list.marks.assign(capacity + 1, 0);
    // At least selection record A always gets a chain; records from the clamped count onwards are
    // left with empty chains.
    int count = std::clamp(list.selectionCount, 1, kMaxSelectionRecords);
    list.selectionCount = count;
    for (int i = 0; i < kMaxSelectionRecords; ++i) {
      SelectionRecord& s = list.selections[i];
      s.letter[0] = static_cast<char16_t>(u'A' + i);
      s.letter[1] = 0;
      s.count = 0;
      s.chain.clear();
      if (i < count) {
        s.chain.assign(capacity + 1, 0);
        s.chain[0] = kChainEnd;
      }
    }
  } catch (const std::bad_alloc&) {
    // A failed allocation leaves every array empty and the capacity 0, so callers see the 0 result
    // and an empty list.
    FreeRecordList(list);
    return 0;
  }
  list.capacity = capacity;
  // The current index must name a record that has a chain, or CurrentChain would return an empty
  // vector.
  if (list.currentSelection >= list.selectionCount) list.currentSelection = 0;
  return capacity;
}

int GrowRecordList(RecordList& list, int maximum) {
  int limit = std::min(maximum, kMaxListEntries);
  if (list.capacity >= limit) return -1;
  // Growth stops at the limit: capacity 32600 with a maximum of 40000 gives min(33000, 32767) =
  // 32767 entries.
  int entries = std::min(list.capacity + kListGrowth, limit);
  return ResizeArrays(list, entries) ? 0 : -1;
}

int EnsureRecordListCapacity(RecordList& list, int entries) {
  entries = std::min(entries, kMaxListEntries);
  if (list.capacity >= entries) return 0;
  return ResizeArrays(list, entries) ? 0 : -1;
}

int AddSelectionBuffer(RecordList& list, int index) {
  if (index < 0 || index >= kMaxSelectionRecords) return -1;
  SelectionRecord& s = list.selections[index];
  try {
    s.chain.assign(list.capacity + 1, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  s.chain[0] = kChainEnd;
  s.letter[0] = static_cast<char16_t>(u'A' + index);
  s.letter[1] = 0;
  s.count = 0;
  list.selectionCount = std::min(list.selectionCount + 1, kMaxSelectionRecords);
  return 0;
}

void FreeRecordList(RecordList& list) {
  // Swapping with an empty vector releases the memory, which clear() alone would keep; the
  // selection count and current index survive for the next allocation.
  std::vector<uint16_t>().swap(list.order);
  std::vector<uint16_t>().swap(list.positions);
  std::vector<uint16_t>().swap(list.marks);
  for (SelectionRecord& s : list.selections) {
    std::vector<int16_t>().swap(s.chain);
    s.count = 0;
  }
  list.removed.fill(0);
  list.capacity = 0;
  list.listLength = 0;
  list.recordTotal = 0;
  list.selectedCount = 0;
  list.removedDepth = 0;
}

void RebuildListPositions(RecordList& list) {
  if (list.positions.empty()) return;
  int total = std::min<int>(list.recordTotal, list.capacity);
  std::fill(list.positions.begin(), list.positions.begin() + total + 1, uint16_t{0});
  int length = std::min<int>(list.listLength, list.capacity);
  for (int p = 1; p <= length; ++p) {
    int r = list.order[p];
    // Record numbers of 0 or beyond the capacity are skipped, so a damaged order entry cannot
    // index past the positions array.
    if (r > 0 && r <= list.capacity) list.positions[r] = static_cast<uint16_t>(p);
  }
}

void ResetListOrder(RecordList& list) {
  if (list.order.empty()) return;
  int length = std::min<int>(list.listLength, list.capacity);
  for (int p = 0; p <= length; ++p) list.order[p] = static_cast<uint16_t>(p);
}

void ClearSelectionRecords(RecordList& list) {
  for (SelectionRecord& s : list.selections) {
    EmptyChain(s.chain);
    s.count = 0;
  }
  list.selectedCount = 0;
}

bool IsListEntryMarked(const RecordList& list, int position, uint16_t mask) {
  if (position < 1 || position > list.listLength || position > list.capacity) return false;
  // A zero mask counts every valid position as marked.
  if (mask == 0) return true;
  int r = list.order[position];
  return r > 0 && r <= list.capacity && (list.marks[r] & mask) != 0;
}

bool IsInChain(const std::vector<int16_t>& chain, int record) {
  return record > 0 && record < static_cast<int>(chain.size()) && chain[record] != 0;
}

int FindChainTail(const std::vector<int16_t>& chain) {
  if (chain.empty()) return 0;
  int current = 0;
  size_t steps = 0;
  // The step count bounds the walk to size + 1 links, so a cycle cannot loop forever; -1 or 0 ends
  // it. Example: chain[0] = 3, chain[3] = 5, chain[5] = -1 returns 5; an empty chain returns 0.
  while (steps++ <= chain.size()) {
    int next = chain[current];
    if (next <= 0 || next >= static_cast<int>(chain.size())) return current;
    current = next;
  }
  return current;  // a cycle: stop where the walk gave up
}

int AppendToChain(std::vector<int16_t>& chain, int tail, int record) {
  // An out-of-range record or tail changes nothing and returns the tail as given.
  if (record <= 0 || record >= static_cast<int>(chain.size())) return tail;
  if (tail < 0 || tail >= static_cast<int>(chain.size())) return tail;
  chain[tail] = static_cast<int16_t>(record);
  chain[record] = kChainEnd;
  return record;
}

int UnlinkFromChain(std::vector<int16_t>& chain, int record) {
  if (!IsInChain(chain, record)) return 0;
  int current = 0;
  size_t steps = 0;
  while (steps++ <= chain.size()) {
    int next = chain[current];
    if (next == record) {
      // The predecessor takes over the record's link: with 0 -> 3 -> 5 -> -1, unlinking 3 sets
      // chain[0] = 5 and chain[3] = 0; unlinking the tail hands -1 to its predecessor.
      chain[current] = chain[record];
      chain[record] = 0;
      return 1;
    }
    if (next <= 0 || next >= static_cast<int>(chain.size())) break;
    current = next;
  }
  chain[record] = 0;  // not reachable from the head: just drop its entry
  return 1;
}

void RemoveFromAllSelections(RecordList& list, int record) {
  for (int i = 0; i < list.selectionCount && i < kMaxSelectionRecords; ++i) {
    SelectionRecord& s = list.selections[i];
    if (UnlinkFromChain(s.chain, record) == 0) continue;
    // The current selection record's count is kept equal to the list's selected count rather than
    // lowered on its own.
    if (i == list.currentSelection) {
      if (list.selectedCount > 0) --list.selectedCount;
      s.count = list.selectedCount;
    } else if (s.count > 0) {
      --s.count;
    }
  }
}

void RemoveListEntry(RecordList& list, int position) {
  if (position < 1 || position > list.listLength) return;
  // Entries after the position move up one: order 4, 7, 2 with position 2 removed becomes 4, 2 and
  // a zeroed last slot.
  std::copy(list.order.begin() + position + 1, list.order.begin() + list.listLength + 1,
            list.order.begin() + position);
  list.order[list.listLength] = 0;
  --list.listLength;
  RebuildListPositions(list);
}

int InsertListEntry(RecordList& list, int position, int record) {
  if (list.listLength >= list.capacity) return -1;
  // A position below 1 inserts at the front, one beyond the length appends.
  position = std::clamp(position, 1, list.listLength + 1);
  // The full-list check above guarantees listLength + 2 entries exist for the shifted tail.
  std::copy_backward(list.order.begin() + position, list.order.begin() + list.listLength + 1,
                     list.order.begin() + list.listLength + 2);
  list.order[position] = static_cast<uint16_t>(record);
  ++list.listLength;
  RebuildListPositions(list);
  return 0;
}

}  // namespace qib

namespace qib {

int NextSelectedPosition(const RecordList& list, int position) {
  const std::vector<int16_t>& chain = list.CurrentChain();
  if (chain.empty()) return -1;
  int record;
  // Position 0 starts from the chain head, so the first selected, listed record is found.
  if (position == 0) {
    record = chain[0];
  } else {
    if (position < 1 || position > list.listLength) return -1;
    const int at = list.order[static_cast<std::size_t>(position)];
    if (at <= 0 || static_cast<std::size_t>(at) >= chain.size()) return -1;
    // A record that is not selected has entry 0, which the loop below turns into -1.
    record = chain[static_cast<std::size_t>(at)];
  }
  // The guard bounds the walk to the chain size; -1 (end) and 0 both fail the range test and give
  // -1.
  for (std::size_t guard = 0; guard < chain.size(); ++guard) {
    if (record <= 0 || static_cast<std::size_t>(record) >= chain.size() ||
        static_cast<std::size_t>(record) >= list.positions.size())
      return -1;
    const int pos = list.positions[static_cast<std::size_t>(record)];
    // A selected record with list position 0 is not listed and is passed over by following its
    // chain link.
    if (pos >= 1 && pos <= list.listLength) return pos;
    record = chain[static_cast<std::size_t>(record)];
  }
  return -1;
}

}  // namespace qib
