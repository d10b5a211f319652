// The selection as the search tools and the record lists use it: the walks over
// the current selection chain (the n-th selected record, the next or previous
// one, a record's ordinal), toggling one record and marking the hits of a search.
// Each stands for the selection engine's operation of the same meaning
// (FindNthMarkedPosition, FindNextMarkedPosition and GetMarkedOrdinal with search
// 0, ToggleRecordSelection, SelectFromSearchResult), so that the tools call the
// selection through this one place.
#pragma once
#include "storage/recordlist.h"

namespace qib {

// The list position of the n-th record of the current selection chain (0 when
// that record is not listed), -1 when n <= 0 or there is none.
int NthSelectedPosition(const RecordList& list, int n);
// The position of the record selected after (direction > 0) or before the record
// at `position`; -1 at either end or when that record is not selected.
int NextSelectedPosition(const RecordList& list, int position, int direction);
// The ordinal (from 1) of the record at `position` in selection order, 0 when it
// is not selected.
int SelectedOrdinal(const RecordList& list, int position);
// Whether the record at `position` is in the current selection record.
bool IsSelectedAt(const RecordList& list, int position);
// Toggles the record at `position` in the current selection record (appended at
// the end, or unlinked); 1, or -1 when the position is outside the list.
int ToggleSelectedAt(RecordList& list, int position);
// For the positions in list order, a record carrying search `search`'s bit is
// appended when not selected (select) or unlinked when selected; the count changed.
int MarkSelectionFromSearch(RecordList& list, int search, bool select);

}  // namespace qib
