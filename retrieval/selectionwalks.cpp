// Walks and toggles over the current selection chain.
#include "retrieval/selectionwalks.h"

#include "retrieval/searchmemory.h"

namespace qib {
namespace {

// Positions count from 1 and are bounded by both listLength and the order array; 0 means no
// record, and every caller treats it as not selected.
int RecordAt(const RecordList& list, int position) {
  if (position < 1 || position > list.listLength || position >= static_cast<int>(list.order.size())) return 0;
  return list.order[position];
}

int PositionOf(const RecordList& list, int record) {
  return record >= 1 && record < static_cast<int>(list.positions.size()) ? list.positions[record] : 0;
}

bool Selected(const std::vector<int16_t>& chain, int record) {
  return record >= 1 && record < static_cast<int>(chain.size()) && chain[record] != 0;
}

}  // namespace

int NthSelectedPosition(const RecordList& list, int n) {
  const std::vector<int16_t>& chain = list.CurrentChain();
  // The walk starts at the head record chain[0], and each record's slot holds the next record; any
  // link outside 1..size-1 ends the chain.
  if (n <= 0 || chain.empty()) return -1;
  int record = chain[0];
  // A chain is never longer than its array: a damaged one cannot loop forever.
  for (int step = 1; record > 0 && record < static_cast<int>(chain.size()) && step <= static_cast<int>(chain.size());
       ++step) {
    // For n = 3 this returns the record reached after two hops from the head; that record's
    // position is 0 when it is not in the list.
    if (step == n) return PositionOf(list, record);
    record = chain[record];
  }
  return -1;
}

int NextSelectedPosition(const RecordList& list, int position, int direction) {
  const std::vector<int16_t>& chain = list.CurrentChain();
  const int record = RecordAt(list, position);
  if (!Selected(chain, record)) return -1;
  if (direction > 0) {
    // Forward is one hop along the link, with -1 when the link ends the chain.
    const int next = chain[record];
    return next > 0 && next < static_cast<int>(chain.size()) ? PositionOf(list, next) : -1;
  }
  // Backward needs a scan, because links only point forward: the head has no predecessor, and any
  // other record's predecessor is the slot linking to it.
  if (!chain.empty() && chain[0] == record) return -1;
  for (int r = 1; r < static_cast<int>(chain.size()); ++r)
    if (chain[r] == record) return PositionOf(list, r);
  return -1;
}

int SelectedOrdinal(const RecordList& list, int position) {
  const std::vector<int16_t>& chain = list.CurrentChain();
  const int record = RecordAt(list, position);
  if (!Selected(chain, record)) return 0;
  int r = chain[0];
  // The step bound stops a damaged chain that loops.
  for (int ordinal = 1; r > 0 && r < static_cast<int>(chain.size()) && ordinal <= static_cast<int>(chain.size());
       ++ordinal) {
    if (r == record) return ordinal;
    r = chain[r];
  }
  return 0;
}

bool IsSelectedAt(const RecordList& list, int position) {
  return Selected(list.CurrentChain(), RecordAt(list, position));
}

int ToggleSelectedAt(RecordList& list, int position) {
  const int record = RecordAt(list, position);
  std::vector<int16_t>& chain = list.CurrentChain();
  // This also rejects position 0 and out-of-range positions.
  if (record < 1 || record >= static_cast<int>(chain.size())) return -1;
  if (chain[record] != 0) {
    // The count drops only when UnlinkFromChain reports that it removed the record.
    if (UnlinkFromChain(chain, record) == 1) list.selectedCount -= 1;
  } else {
    AppendToChain(chain, FindChainTail(chain), record);
    list.selectedCount += 1;
  }
  // The stored selection's count is kept equal to selectedCount after each change.
  list.selections[list.currentSelection].count = list.selectedCount;
  return 1;
}

int MarkSelectionFromSearch(RecordList& list, int search, bool select) {
  const uint16_t bit = SearchBit(search);
  std::vector<int16_t>& chain = list.CurrentChain();
  if (bit == 0 || chain.empty()) return 0;
  int changed = 0;
  const auto carries = [&](int record) {
    return record >= 1 && record < static_cast<int>(list.marks.size()) && (list.marks[record] & bit) != 0;
  };
  if (select) {
    int tail = FindChainTail(chain);
    // Hits are appended in list order, and the returned tail is carried forward.
    for (int position = 1; position <= list.listLength && position < static_cast<int>(list.order.size());
         ++position) {
      const int record = list.order[position];
      // Records that are already selected or out of range are skipped, so each record is counted
      // once.
      if (record < 1 || record >= static_cast<int>(chain.size()) || !carries(record) || chain[record] != 0) continue;
      tail = AppendToChain(chain, tail, record);
      list.selectedCount += 1;
      ++changed;
    }
  } else {
    // One pass along the chain unlinks every listed hit (each unlink by itself
    // would walk the chain again).
    int previous = 0;
    int record = chain[0];
    for (size_t steps = 0; record > 0 && record < static_cast<int>(chain.size()) && steps < chain.size(); ++steps) {
      // The next link is read before the record's slot is cleared.
      const int next = chain[record];
      // Only listed hits are unlinked; unlisted ones stay selected. previous = 0 makes chain[0]
      // take the new head.
      if (carries(record) && PositionOf(list, record) > 0) {
        chain[previous] = static_cast<int16_t>(next);
        chain[record] = 0;
        list.selectedCount -= 1;
        ++changed;
      } else {
        previous = record;
      }
      record = next;
    }
  }
  list.selections[list.currentSelection].count = list.selectedCount;
  return changed;
}

}  // namespace qib
