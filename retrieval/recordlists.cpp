// Rows of the found and selected record lists, and the selection chain's
// reordering by drag and by sort.
#include "retrieval/recordlists.h"

#include <algorithm>

#include "core/messageids.h"
#include "core/messages.h"
#include "storage/database.h"

namespace qib {

int RecordListRowPosition(const RecordList& list, int search, int row) {
  return FindNthMarkedPosition(list, row, search);
}

std::vector<int> RecordListRowPositions(const RecordList& list, int search, int first, int n) {
  std::vector<int> rows;
  // A first row below 1 or a non-positive n gives an empty list.
  if (first < 1 || n <= 0) return rows;
  if (search > 0) {
    // One search finds the first row; each later row is the next marked position after the
    // previous one, stopping at a non-positive result.
    int position = FindNthMarkedPosition(list, first, search);
    while (position > 0 && static_cast<int>(rows.size()) < n) {
      rows.push_back(position);
      position = FindNextMarkedPosition(list, position, search, 1);
    }
    return rows;
  }
  const std::vector<int16_t>& chain = list.CurrentChain();
  if (chain.empty()) return rows;
  int record = chain[0];
  int row = 1;
  // chain[0] holds the first record, and chain[r] holds the record after r. The walk stops at 0 or
  // an out-of-range link, and the step bound ends a looping chain after chain.size() steps.
  for (size_t steps = 0; record > 0 && record < static_cast<int>(chain.size()) && steps < chain.size(); ++steps) {
    if (row >= first) {
      // A record with no entry in positions gives 0.
      rows.push_back(record < static_cast<int>(list.positions.size()) ? list.positions[record] : 0);
      if (static_cast<int>(rows.size()) >= n) break;
    }
    ++row;
    record = chain[record];
  }
  return rows;
}

int RecordListRowCount(const RecordList& list, const SearchMemory& memory, int search) {
  if (search == 0) return list.selectedCount;
  const SearchSlot* slot = GetSearchSlot(memory, search);
  // A search with no slot counts as having no rows.
  return slot != nullptr ? slot->hits : 0;
}

std::vector<int> SelectionChainRecords(const RecordList& list) {
  std::vector<int> records;
  const std::vector<int16_t>& chain = list.CurrentChain();
  if (chain.empty()) return records;
  int record = chain[0];
  for (size_t steps = 0; record > 0 && record < static_cast<int>(chain.size()) && steps < chain.size(); ++steps) {
    records.push_back(record);
    record = chain[record];
  }
  return records;
}

void RebuildSelectionChain(RecordList& list, const std::vector<int>& records) {
  std::vector<int16_t>& chain = list.CurrentChain();
  if (chain.empty()) return;
  // Each record's old link is cleared first, so no stale link remains in the rebuilt chain.
  for (int record : records)
    if (record > 0 && record < static_cast<int>(chain.size())) chain[record] = 0;
  int tail = 0;
  chain[0] = kChainEnd;
  // AppendToChain returns the new tail, which the next record is linked after.
  for (int record : records) tail = AppendToChain(chain, tail, record);
}

int MoveSelectionRow(RecordList& list, int from, int target) {
  std::vector<int> records = SelectionChainRecords(list);
  const int count = static_cast<int>(records.size());
  target = std::clamp(target, 1, count + 1);
  if (from < 1 || from > count || target == from) return 0;
  const int moved = records[from - 1];
  records.erase(records.begin() + (from - 1));
  // Rows after the dragged one move up by one once it is taken out.
  const int insertAt = target > from ? target - 2 : target - 1;
  records.insert(records.begin() + insertAt, moved);
  RebuildSelectionChain(list, records);
  return insertAt + 1;
}

int SortSelectionChain(WindowHandle owner, DatabaseState& database, RecordBuffer& scratch, SortState& state,
                       SortKeyTable& table, const SortOptions& options) {
  std::vector<int> records = SelectionChainRecords(database.list);
  const int count = static_cast<int>(records.size());
  if (count < 2) {
    ShowMessage(owner, kMsgNotSortable, kMsgKindOk, 0);
    return -1;
  }
  // The ids are 1-based with slot 0 unused, matching SortRange(1, count).
  std::vector<int32_t> ids(static_cast<size_t>(count) + 1, 0);
  for (int i = 0; i < count; ++i) ids[static_cast<size_t>(i) + 1] = records[static_cast<size_t>(i)];
  const int result = SortRecordList(owner, database, scratch, ids, SortRange(1, count), state, table, options);
  // On failure the chain is left in its old order.
  if (result < 0) return result;
  for (int i = 0; i < count; ++i) records[static_cast<size_t>(i)] = ids[static_cast<size_t>(i) + 1];
  RebuildSelectionChain(database.list, records);
  return result;
}

}  // namespace qib
