// The sort commands: the program-wide sort descriptor (the open database's
// SortState) with its kept copy, the sort dialog's range and key checks, the
// sort by example, the header-click sort that flips its column's direction, the
// record-number order of the number column, clearing a sort, and the warning
// before sorting a long list.
#pragma once
#include <functional>
#include <string>

#include "retrieval/selection.h"
#include "retrieval/sort.h"
#include "storage/database.h"

namespace qib {

constexpr int kSortWarningRecords = 3000;  // listed records above which a sort warns

// Range choices of the sort dialog.
constexpr int kSortRangeAll = 0;           // "全ﾚｺｰﾄﾞ"
constexpr int kSortRangeToCurrent = 1;     // "先頭から現在のﾚｺｰﾄﾞまで"
constexpr int kSortRangeFromCurrent = 2;   // "現在のﾚｺｰﾄﾞから最後まで"
constexpr int kSortRangeTyped = 3;         // "整列範囲を入力"

// PrepareSortRange results.
constexpr int kSortRangeCancelled = -1;
constexpr int kSortRangeBad = -2;
constexpr int kSortKeysRepeated = -3;

// What the sort commands keep for the run of the program.
struct SortCommandState {
  SortState kept;            // SaveSortState's copy
  bool headerMode = false;   // the dialog edits a caller's copy, or a header click sorts
  bool numberOrder = false;  // which way the next number-column click orders the list
  bool warning = true;       // the sort warning is shown (not saved)
};

// At every open or create: the keys and options from section SortMethod; on the
// first open of the run (generation 0) also the started, OK and sorted flags
// cleared and the range 1 .. 0; auto-save from the main header's flag 0x01.
void LoadSortSettings(DatabaseState& db, std::u16string_view settingsFile, int generation);
// Copies the database's SortState into the kept copy and returns it; the other
// puts the kept copy back.
SortState SaveSortState(const DatabaseState& db, SortCommandState& state);
void RestoreSortState(DatabaseState& db, const SortCommandState& state);

// The keys are usable when key 1 differs from key 2 and key 3 from both, except
// that keys 2 and 3 may both be "- (Nothing)".
bool AreSortKeysDistinct(const SortState& sort);
// The range of a choice into `sort` (0 all, 1 to the current row, 2 from it, 3
// typed in the number dialog: message 313 and 89; any other value all). 0;
// kSortRangeCancelled; kSortRangeBad (first or last outside 1 .. list length, or
// first not below last); kSortKeysRepeated.
int PrepareSortRange(const RecordList& list, int currentRow, int choice, const NumberSeriesDialog& numbers,
                     SortState& sort);

// The keys of example 1, 2 or 3 of QibGetSortSample into `sort` (case cleared).
void GetSortSample(int choice, SortState& sort);

// QibSetSort: edits `sort` (keys, reverse bits, case) and the auto-save flag, and
// gives the range choice; false when cancelled.
using SetSortDialog = std::function<bool(SortState& sort, bool headerMode, bool& autoSave, int& rangeChoice)>;
// The sort dialog on the database's SortState: message 79 (0) for fewer than 2
// listed records; the case flag is reset first; OK goes through PrepareSortRange
// (message 83 or 80 refuses). 1 when confirmed (the OK flag set), else 0.
int ShowSetSortDialog(WindowHandle owner, DatabaseState& db, SortCommandState& state, int currentRow,
                      const SetSortDialog& dialog, const NumberSeriesDialog& numbers,
                      std::u16string_view settingsFile);
// The dialog in header-click mode on a copy of `descriptor`, copied back on OK.
int EditSortSettings(WindowHandle owner, DatabaseState& db, SortCommandState& state, SortState& descriptor,
                     const SetSortDialog& dialog);

// The header-click sort: the database's SortState becomes `descriptor` with the
// range 1 .. list length and the flags cleared, the list is sorted (behind a
// progress window only when asked), and the descriptor's reverse bits are
// flipped between 0 and 1, so the next click sorts the other way. SortRecordList's
// result.
int RunSortWithSettings(WindowHandle owner, DatabaseState& db, RecordBuffer& scratch, SortKeyTable& table,
                        const SortOptions& options, SortState& descriptor, bool withProgress);

// Clears the sort: in partial-file mode message 68, on a list not sorted message
// 77 (both only when asked); when asked, message 81 must be confirmed. The list
// goes back to record order (the deleted-chain check, repaired when broken), the
// sorted and number-order flags are cleared. 1 cleared, 0 not.
int ClearSortOrder(WindowHandle owner, DatabaseState& db, SortCommandState& state, bool ask);

// The number-column click. Partial-file mode: the list ascends by record number,
// then a set flag is cleared (ascending stays) and a clear one reverses the list
// and is set; the partial file is marked changed. Otherwise the list is rebuilt in
// record order; a set flag is cleared and the list reversed and marked sorted, a
// clear one is set and the list marked not sorted.
void ToggleRecordNumberOrder(WindowHandle owner, DatabaseState& db, SortCommandState& state);

// CheckSortWarning: 1 run ("実行(&E)", `suppress` the check box), -1 cancelled.
using SortWarningDialog = std::function<int(bool& suppress)>;
// 0 not shown (the warning is off or at most 3000 records listed), 1 go on (the
// warning stays on unless the box was ticked), -1 cancelled.
int ShowSortWarning(SortCommandState& state, int listed, const SortWarningDialog& dialog);

}  // namespace qib
