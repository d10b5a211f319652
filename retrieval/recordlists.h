// The found and selected record lists: row n is the n-th record of a remembered
// search in list order, or the n-th record of the current selection chain. Their
// view (top, current and last visible row, count) is the search's SearchSlot or
// the selection engine's SelectionView; reordering and sorting the selection chain.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/messagebox.h"
#include "retrieval/searchmemory.h"
#include "retrieval/selection.h"
#include "retrieval/sort.h"

namespace qib {

struct DatabaseState;
struct RecordBuffer;
struct RecordList;

// What the record lists keep for the run: the link switch.
struct RecordListsState {
  bool linked = false;  // "ﾘｽﾄ画面、ﾚｺｰﾄﾞ画面を連動して動かす"
};

// The list position of row `row` (from 1) of search `search` (0: the selection),
// -1 when there is none (0 for a selected record that is not listed).
int RecordListRowPosition(const RecordList& list, int search, int row);
// The positions of rows first .. first + n - 1 (fewer at the end): one walk.
std::vector<int> RecordListRowPositions(const RecordList& list, int search, int first, int n);
// The rows of a search or selection: its hits, or the selected count.
int RecordListRowCount(const RecordList& list, const SearchMemory& memory, int search);

// The selection form's drop: the record at row `from` moves just before the
// record at row `target` (count + 1: to the end) of the selection chain. Returns
// the moved record's new row, or 0 when nothing moved.
int MoveSelectionRow(RecordList& list, int from, int target);
// The current selection chain in order.
std::vector<int> SelectionChainRecords(const RecordList& list);
// Rebuilds the current selection chain in the given order (count unchanged).
void RebuildSelectionChain(RecordList& list, const std::vector<int>& records);

// Sorts the current selection chain by the keys of `state` (SortRange(1, count)
// over the chain's records) and rebuilds it in the sorted order. Fewer than two
// records: message 79 and -1. Returns SortRecordList's result.
int SortSelectionChain(WindowHandle owner, DatabaseState& database, RecordBuffer& scratch, SortState& state,
                       SortKeyTable& table, const SortOptions& options);

}  // namespace qib
